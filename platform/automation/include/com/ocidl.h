// Stands in for connection points: an object's outgoing (event) interfaces, to which a host
// attaches sinks (its own IDispatch) with Advise.
#pragma once

#include <com/oleauto.h>

#define CONNECT_E_NOCONNECTION W32_HR(0x80040200)
#define CONNECT_E_ADVISELIMIT W32_HR(0x80040201)
#define CONNECT_E_CANNOTCONNECT W32_HR(0x80040202)

#define IID_IConnectionPointContainer                                                                             \
    (GUID{0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}})
#define IID_IConnectionPoint (GUID{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}})
#define IID_IProvideClassInfo (GUID{0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}})

struct IConnectionPointContainer;
// Enumerators are not offered: EnumConnections and EnumConnectionPoints answer E_NOTIMPL.
struct IEnumConnections;
struct IEnumConnectionPoints;

struct IConnectionPoint : IUnknown {
    virtual HRESULT WINAPI GetConnectionInterface(IID* pIID) = 0;
    virtual HRESULT WINAPI GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
    virtual HRESULT WINAPI Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
    virtual HRESULT WINAPI Unadvise(DWORD dwCookie) = 0;
    virtual HRESULT WINAPI EnumConnections(IEnumConnections** ppEnum) = 0;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT WINAPI EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
    virtual HRESULT WINAPI FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};
