/*
 * Initialises, clears and copies VARIANTs, releasing or duplicating what a value owns according to
 * its type tag. By-reference variants are borrowed, so clearing frees nothing behind them and
 * copying shares the pointer. Arrays go through the SAFEARRAY functions, which call back here for
 * elements that are variants. The assertions at the end fix the structure layouts at compile time.
 */
#include <com/oleauto.h>

#include <cstring>

extern "C" {

void WINAPI VariantInit(VARIANTARG* pvarg)
{
    if (!pvarg)
        return;
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANTARG* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    if (vt & VT_BYREF) {
        // The referenced value belongs to the caller.
    } else if (vt & VT_ARRAY) {
        if (pvarg->parray) {
            // A locked array fails here, before the reset, so the variant keeps owning it.
            const HRESULT hr = SafeArrayDestroy(pvarg->parray);
            if (FAILED(hr))
                return hr;
        }
    } else {
        switch (vt) {
        case VT_BSTR:
            SysFreeString(pvarg->bstrVal);
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (pvarg->punkVal)
                pvarg->punkVal->Release();
            break;
        default:
            break;
        }
    }
    // Resetting the tag makes a second clear harmless.
    VariantInit(pvarg);
    return S_OK;
}

HRESULT WINAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc)
{
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    // The duplicate is completed before the destination is touched, so a failed allocation leaves
    // the old value in place.
    VARIANT copy;
    std::memcpy(&copy, pvargSrc, sizeof copy);
    const VARTYPE vt = pvargSrc->vt;
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            copy.parray = nullptr;
            if (pvargSrc->parray) {
                const HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
                if (FAILED(hr))
                    return hr;
            }
        } else if (vt == VT_BSTR) {
            copy.bstrVal = pvargSrc->bstrVal ? SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal))
                                             : nullptr;
            if (pvargSrc->bstrVal && !copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && copy.punkVal) {
            // The bitwise copy shares the interface pointer and needs a reference of its own.
            copy.punkVal->AddRef();
        }
    }
    const HRESULT hr = VariantClear(pvargDest);
    // The destination may hold a locked array; the duplicate is then given back.
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    // Ownership moves with the bytes, so the local copy must not be cleared.
    std::memcpy(pvargDest, &copy, sizeof copy);
    return S_OK;
}

} // extern "C"

static_assert(sizeof(VARIANT) == 24, "VARIANT has the 64-bit Windows size");
// ComObject::deliver takes the address of lVal as the address of the value, whatever its type.
static_assert(offsetof(VARIANT, lVal) == 8, "VARIANT's value starts at offset 8");
static_assert(sizeof(SAFEARRAY) == 32, "SAFEARRAY has the 64-bit Windows size");
static_assert(offsetof(SAFEARRAY, pvData) == 16, "SAFEARRAY's data pointer is at offset 16");
static_assert(sizeof(DISPPARAMS) == 24, "DISPPARAMS has the 64-bit Windows size");
static_assert(sizeof(EXCEPINFO) == 64, "EXCEPINFO has the 64-bit Windows size");
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
