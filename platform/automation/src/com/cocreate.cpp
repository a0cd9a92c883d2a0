// Finding and loading in-process servers through the registry of w32.
#include <com/combase.h>

#include <w32/error.h>
#include <w32/libloader.h>
#include <w32/winreg.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// A library held in servers() under its registered path, so classes registered with the same path
// share one module. canUnloadNow is null when the library lacks that export.
struct LoadedServer {
    HMODULE module = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
};

std::mutex& serversLock()
{
    static std::mutex m;
    return m;
}

std::map<std::u16string, LoadedServer>& servers()
{
    static auto* s = new std::map<std::u16string, LoadedServer>; // lives past exit: servers stay loaded
    return *s;
}

// The default (or named) REG_SZ value of HKCR\<path>; false when it is missing or no text.
bool readString(const std::u16string& path, const char16_t* name, std::u16string* out)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD bytes = 0;
    bool ok = RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ;
    if (ok) {
        // The first query gave the size in bytes. The spare character keeps the buffer non-empty
        // even for a value of zero bytes. Stored terminators are stripped below: 6 bytes holding
        // "/a" and its zero become 3 characters, then 2.
        std::u16string text(bytes / sizeof(char16_t) + 1, u'\0');
        ok = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &bytes) ==
             ERROR_SUCCESS;
        text.resize(bytes / sizeof(char16_t));
        while (!text.empty() && text.back() == u'\0')
            text.pop_back();
        *out = text;
    }
    RegCloseKey(key);
    return ok;
}

std::u16string guidText(REFGUID g)
{
    WCHAR buf[CHARS_IN_GUID];
    StringFromGUID2(g, buf, CHARS_IN_GUID);
    return buf;
}

// Turns a class identifier into its library's DllGetClassObject, loading the library at the first
// request for its path and reusing the module afterwards.
HRESULT loadServer(REFCLSID rclsid, LPFNGETCLASSOBJECT* entry)
{
    std::u16string path;
    if (!readString(u"CLSID\\" + guidText(rclsid) + u"\\InprocServer32", u"", &path) || path.empty())
        return REGDB_E_CLASSNOTREG;
    // Only the absolute path that registration wrote; never a name searched for.
    if (path.front() != u'/')
        return CO_E_DLLNOTFOUND;
    // Held across lookup, load and insertion, so two threads asking for the same path cannot both
    // load it and add an entry.
    std::lock_guard<std::mutex> lock(serversLock());
    auto it = servers().find(path);
    if (it == servers().end()) {
        HMODULE module = LoadLibraryW(path.c_str());
        if (!module)
            return CO_E_DLLNOTFOUND;
        LoadedServer s;
        s.module = module;
        s.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "DllCanUnloadNow")));
        it = servers().emplace(path, s).first;
    }
    *entry = reinterpret_cast<LPFNGETCLASSOBJECT>(
        reinterpret_cast<void (*)()>(GetProcAddress(it->second.module, "DllGetClassObject")));
    // Without the export the call fails, but the module keeps its entry in servers(), so a later
    // request finds it there and does not load it again.
    return *entry ? S_OK : CO_E_ERRORINDLL;
}

} // namespace

extern "C" {

HRESULT WINAPI CLSIDFromProgID(LPCWSTR lpszProgID, LPCLSID lpclsid)
{
    if (!lpszProgID || !lpclsid)
        return E_INVALIDARG;
    std::u16string text;
    if (!readString(std::u16string(lpszProgID) + u"\\CLSID", u"", &text))
        return CO_E_CLASSSTRING;
    return CLSIDFromString(text.c_str(), lpclsid);
}

HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Tests a single bit, so CLSCTX_ALL passes, while CLSCTX_LOCAL_SERVER alone (0x4 & 0x1 is 0)
    // ends here before the registry is read.
    if (!(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    LPFNGETCLASSOBJECT entry = nullptr;
    const HRESULT hr = loadServer(rclsid, &entry);
    if (FAILED(hr))
        return hr;
    return entry(rclsid, riid, ppv);
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(nullptr, riid, ppv);
    // The class object was needed for one creation only; its reference is given back whether or
    // not CreateInstance succeeded, and that call's result is what the caller gets.
    factory->Release();
    return hr;
}

void WINAPI CoFreeUnusedLibraries()
{
    std::lock_guard<std::mutex> lock(serversLock());
    for (auto it = servers().begin(); it != servers().end();) {
        // Compares with S_OK exactly, because S_FALSE also counts as success under SUCCEEDED. A
        // server without the export is never freed here.
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
            FreeLibrary(it->second.module);
            // Erasing invalidates the iterator, so the loop continues from the one erase returns
            // and advances by itself only for servers it keeps.
            it = servers().erase(it);
        } else {
            ++it;
        }
    }
}

} // extern "C"
