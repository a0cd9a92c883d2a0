// The fixture server loaded the way a host loads a server: by its absolute path.
#pragma once

#include "dispatch_support.h"

#include <com/olectl.h>
#include <w32/libloader.h>

#include <gtest/gtest.h>

namespace axtest {

inline const GUID kShapeClsid{0x6F1C2B7A, 0x0D34, 0x4E59, {0x9A, 0x21, 0x3C, 0x5D, 0x7E, 0x8F, 0x90, 0x12}};
inline const GUID kShapeEvents{0x6F1C2B7A, 0x0D34, 0x4E59, {0x9A, 0x21, 0x3C, 0x5D, 0x7E, 0x8F, 0x90, 0x14}};
inline const GUID kDataClsid{0x6F1C2B7A, 0x0D34, 0x4E59, {0x9A, 0x21, 0x3C, 0x5D, 0x7E, 0x8F, 0x90, 0x21}};
inline const GUID kHiddenClsid{0x6F1C2B7A, 0x0D34, 0x4E59, {0x9A, 0x21, 0x3C, 0x5D, 0x7E, 0x8F, 0x90, 0x31}};

template <class Fn>
Fn entry(const char* name)
{
    HMODULE module = LoadLibraryA(AXSERVER_FIXTURE_SERVER);
    EXPECT_NE(module, nullptr) << AXSERVER_FIXTURE_SERVER;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A new object of a class of the fixture server, through its class object.
inline IDispatch* create(const GUID& clsid)
{
    auto getClassObject = entry<LPFNGETCLASSOBJECT>("DllGetClassObject");
    IClassFactory* factory = nullptr;
    if (FAILED(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    IDispatch* object = nullptr;
    factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
    factory->Release();
    return object;
}

} // namespace axtest
