// Helpers a test host uses to call dispatch objects.
#pragma once

#include <com/ocidl.h>

#include <string>
#include <vector>

namespace axtest {

// Owns a VARIANT.
struct Var {
    // Each helper sets vt together with the union member it selects, because the destructor's
    // VariantClear picks what to free by vt.
    VARIANT v;
    Var() { VariantInit(&v); }
    // VariantCopy clears its destination first, so v must be a valid empty VARIANT before the
    // copy.
    Var(const Var& o) { VariantInit(&v); VariantCopy(&v, &o.v); }
    Var& operator=(const Var& o) { VariantCopy(&v, &o.v); return *this; }
    ~Var() { VariantClear(&v); }
    static Var i4(LONG x) { Var r; r.v.vt = VT_I4; r.v.lVal = x; return r; }
    static Var ui4(ULONG x) { Var r; r.v.vt = VT_UI4; r.v.ulVal = x; return r; }
    static Var r8(double x) { Var r; r.v.vt = VT_R8; r.v.dblVal = x; return r; }
    // VARIANT_TRUE is -1, not 1, so the bool is mapped rather than stored directly.
    static Var boolean(bool x) { Var r; r.v.vt = VT_BOOL; r.v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return r; }
    static Var date(DATE x) { Var r; r.v.vt = VT_DATE; r.v.date = x; return r; }
    static Var bstr(const char16_t* s) { Var r; r.v.vt = VT_BSTR; r.v.bstrVal = SysAllocString(s); return r; }
    // The explicit count lets the string carry embedded zeros.
    static Var bstrLen(const char16_t* s, UINT n) { Var r; r.v.vt = VT_BSTR; r.v.bstrVal = SysAllocStringLen(s, n); return r; }
    static Var nullBstr() { Var r; r.v.vt = VT_BSTR; r.v.bstrVal = nullptr; return r; }
    // The added reference balances the Release that VariantClear performs, so the caller keeps its
    // own.
    static Var dispatch(IDispatch* d) { Var r; r.v.vt = VT_DISPATCH; r.v.pdispVal = d; if (d) d->AddRef(); return r; }
    // Takes the array.
    static Var array(VARTYPE element, SAFEARRAY* sa) { Var r; r.v.vt = VT_ARRAY | element; r.v.parray = sa; return r; }
    // VariantClear leaves by-reference data alone, so target stays the caller's and must outlive
    // every copy of this Var.
    static Var byRef(VARTYPE type, void* target) { Var r; r.v.vt = VT_BYREF | type; r.v.byref = target; return r; }
};

inline std::u16string text(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

inline DISPID idOf(IDispatch* d, const char16_t* name)
{
    // The HRESULT is dropped, so a failed lookup shows only as DISPID_UNKNOWN.
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    d->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    return id;
}

// Arguments in natural order; flags DISPATCH_METHOD unless given.
inline HRESULT invoke(IDispatch* d, DISPID id, std::vector<Var>& args, Var* result = nullptr, UINT* argErr = nullptr,
                      WORD flags = DISPATCH_METHOD)
{
    std::vector<VARIANT> reversed;
    // IDispatch takes arguments last to first: f(a, b, c) passes c at index 0, and argErr counts
    // in that order too. These are shallow copies that must not be cleared, since args still owns
    // the contents.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.push_back(it->v);
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A property put must name its new value DISPID_PROPERTYPUT. Named arguments come first in the
    // array, so the last element of args is the value.
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    EXCEPINFO info{};
    if (result)
        VariantClear(&result->v); // an [out] value: the callee does not free what was there
    const HRESULT hr = d->Invoke(id, IID_NULL, 0, flags, &params, result ? &result->v : nullptr, &info, argErr);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    // By-reference targets may have been written: copy the headers back (the arguments own them).
    for (std::size_t i = 0; i < args.size(); ++i)
        args[i].v = reversed[reversed.size() - 1 - i];
    return hr;
}

inline HRESULT call(IDispatch* d, const char16_t* name, std::vector<Var> args, Var* result = nullptr,
                    UINT* argErr = nullptr)
{
    return invoke(d, idOf(d, name), args, result, argErr);
}

// The caller owns the returned array; passing it to Var::array with VT_BSTR hands it over, strings
// included.
inline SAFEARRAY* bstrArray(const std::vector<const char16_t*>& items)
{
    SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        static_cast<BSTR*>(sa->pvData)[i] = SysAllocString(items[i]);
    return sa;
}

} // namespace axtest
