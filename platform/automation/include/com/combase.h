// Stands in for the COM base: HRESULT and its codes, GUIDs, IUnknown, class factories and
// CoCreateInstance. Layouts and numeric values are those of 64-bit Windows. A class is found
// through the registry of w32 (HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32) and its server is
// loaded by the registered absolute path only.
#pragma once

#include <w32/windef.h>

using HRESULT = LONG;
using SCODE = LONG;

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define W32_HR(v) static_cast<HRESULT>(static_cast<ULONG>(v))

#define S_OK W32_HR(0x00000000)
#define S_FALSE W32_HR(0x00000001)
#define E_NOTIMPL W32_HR(0x80004001)
#define E_NOINTERFACE W32_HR(0x80004002)
#define E_POINTER W32_HR(0x80004003)
#define E_ABORT W32_HR(0x80004004)
#define E_FAIL W32_HR(0x80004005)
#define E_UNEXPECTED W32_HR(0x8000FFFF)
#define E_ACCESSDENIED W32_HR(0x80070005)
#define E_HANDLE W32_HR(0x80070006)
#define E_OUTOFMEMORY W32_HR(0x8007000E)
#define E_INVALIDARG W32_HR(0x80070057)
#define CLASS_E_NOAGGREGATION W32_HR(0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE W32_HR(0x80040111)
#define REGDB_E_READREGDB W32_HR(0x80040150)
#define REGDB_E_WRITEREGDB W32_HR(0x80040151)
#define REGDB_E_CLASSNOTREG W32_HR(0x80040154)
#define CO_E_CLASSSTRING W32_HR(0x800401F3)
#define CO_E_DLLNOTFOUND W32_HR(0x800401F8)
#define CO_E_ERRORINDLL W32_HR(0x800401F9)
#define RPC_E_DISCONNECTED W32_HR(0x80010108)
#define RPC_E_WRONG_THREAD W32_HR(0x8001010E)

// A Win32 error code as an HRESULT.
#define HRESULT_FROM_WIN32(x)                                                                                      \
    (static_cast<LONG>(x) <= 0 ? static_cast<HRESULT>(x)                                                          \
                               : W32_HR((static_cast<ULONG>(x) & 0x0000FFFF) | (7u << 16) | 0x80000000u))

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPCLSID = CLSID*;

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

#define IID_NULL (GUID{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}})
#define IID_IUnknown (GUID{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}})
#define IID_IClassFactory (GUID{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}})

// Interfaces are classes of pure virtual functions with no destructor, so the vtable holds
// exactly the interface's entries in declaration order.
struct IUnknown {
    virtual HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG WINAPI AddRef() = 0;
    virtual ULONG WINAPI Release() = 0;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
    virtual HRESULT WINAPI CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT WINAPI LockServer(BOOL fLock) = 0;
};

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | 0x10)

#define CHARS_IN_GUID 39

using LPFNGETCLASSOBJECT = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using LPFNCANUNLOADNOW = HRESULT(WINAPI*)();

extern "C" {
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case); returns the characters written with
// the terminator, 0 when the buffer is short.
int WINAPI StringFromGUID2(REFGUID rguid, LPWSTR lpsz, int cchMax);
// Braces required; CO_E_CLASSSTRING for anything else.
HRESULT WINAPI CLSIDFromString(LPCWSTR lpsz, LPCLSID pclsid);
HRESULT WINAPI IIDFromString(LPCWSTR lpsz, IID* lpiid);
// HKEY_CLASSES_ROOT\<ProgID>\CLSID.
HRESULT WINAPI CLSIDFromProgID(LPCWSTR lpszProgID, LPCLSID lpclsid);

// In-process servers only (the registered InprocServer32 path, which must be absolute).
HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
// Frees the servers loaded by the calls above whose DllCanUnloadNow answers S_OK.
void WINAPI CoFreeUnusedLibraries();
}
