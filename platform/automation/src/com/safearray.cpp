/*
 * Creates, copies, queries, locks and destroys SAFEARRAYs. An array is two heap blocks: the
 * descriptor with its type prefix, and the element data. The stored element type decides how
 * elements are copied and released, so strings are duplicated and interface pointers are reference
 * counted. Calls that access and unaccess the data must be paired, because destruction is refused
 * while the lock count is not zero.
 */
#include <com/oleauto.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The descriptor is preceded by 16 bytes whose last four hold the element type.
constexpr std::size_t kPrefix = 16;

// Zero marks a type that cannot be an element; SafeArrayCreate answers it with null.
ULONG elementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
        return 8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

USHORT featuresOf(VARTYPE vt)
{
    USHORT f = FADF_HAVEVARTYPE;
    switch (vt) {
    case VT_BSTR:
        f |= FADF_BSTR;
        break;
    case VT_DISPATCH:
        f |= FADF_DISPATCH;
        break;
    case VT_UNKNOWN:
        f |= FADF_UNKNOWN;
        break;
    case VT_VARIANT:
        f |= FADF_VARIANT;
        break;
    default:
        break;
    }
    return f;
}

VARTYPE storedType(const SAFEARRAY* psa)
{
    VARTYPE vt = 0;
    DWORD raw = 0;
    // Reads the four bytes directly before the descriptor, so psa must have the prefix that
    // SafeArrayCreate lays down.
    std::memcpy(&raw, reinterpret_cast<const unsigned char*>(psa) - sizeof(DWORD), sizeof raw);
    vt = static_cast<VARTYPE>(raw);
    return vt;
}

ULONG elementCount(const SAFEARRAY* psa, bool* overflow)
{
    unsigned long long n = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        n *= psa->rgsabound[d].cElements;
        // Checked after each factor: both operands then fit in 32 bits and the 64-bit product
        // cannot wrap. Bounds of 65536 by 65536 give 2^32, one more than ULONG holds, and are
        // reported as overflow.
        if (n > std::numeric_limits<ULONG>::max()) {
            *overflow = true;
            return 0;
        }
    }
    *overflow = false;
    return static_cast<ULONG>(n);
}

// Releases what the elements own but leaves the stale pointers in place, so the data block has to
// be freed or refilled afterwards. Numeric types fall through to the default and need no work.
void clearElements(SAFEARRAY* psa, ULONG count)
{
    const VARTYPE vt = storedType(psa);
    for (ULONG i = 0; i < count; ++i) {
        void* element = static_cast<unsigned char*>(psa->pvData) + std::size_t(i) * psa->cbElements;
        switch (vt) {
        case VT_BSTR:
            SysFreeString(*static_cast<BSTR*>(element));
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            // One cast serves both types because IDispatch derives from IUnknown.
            if (auto* unk = *static_cast<IUnknown**>(element))
                unk->Release();
            break;
        case VT_VARIANT:
            VariantClear(static_cast<VARIANT*>(element));
            break;
        default:
            break;
        }
    }
}

} // namespace

extern "C" {

SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound)
{
    const ULONG size = elementSize(vt);
    if (size == 0 || cDims == 0 || cDims > 64 || !rgsabound)
        return nullptr;
    // SAFEARRAY already contains one bound, so only the others add to its size: three dimensions
    // take 32 + 2 * 8 = 48 bytes.
    const std::size_t descriptor = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<unsigned char*>(std::calloc(1, kPrefix + descriptor));
    if (!block)
        return nullptr;
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
    const DWORD raw = vt;
    // The type goes into the last four bytes of the prefix, where storedType looks for it.
    std::memcpy(block + kPrefix - sizeof(DWORD), &raw, sizeof raw);
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = featuresOf(vt);
    psa->cbElements = size;
    // Bounds are stored with the last dimension first, as on Windows.
    for (UINT d = 0; d < cDims; ++d)
        psa->rgsabound[d] = rgsabound[cDims - 1 - d];
    bool overflow = false;
    const ULONG count = elementCount(psa, &overflow);
    // Data is limited to 2^31 bytes. The count is widened first so that the product is not cut to
    // 32 bits.
    if (overflow || static_cast<unsigned long long>(count) * size > (1ull << 31)) {
        std::free(block);
        return nullptr;
    }
    // An empty array still gets room for one element, so a null pointer here means that the
    // allocation failed. The zero fill makes string and interface elements start as null.
    psa->pvData = std::calloc(count ? count : 1, size);
    if (!psa->pvData) {
        std::free(block);
        return nullptr;
    }
    if (vt == VT_VARIANT)
        for (ULONG i = 0; i < count; ++i)
            VariantInit(static_cast<VARIANT*>(psa->pvData) + i);
    return psa;
}

SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa)
        return S_OK;
    // A locked array is left completely intact; VariantClear passes this failure on to its caller.
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    bool overflow = false;
    const ULONG count = elementCount(psa, &overflow);
    if (psa->pvData) {
        // Elements go before the block, since the pointers to release are read from it.
        clearElements(psa, overflow ? 0 : count);
        std::free(psa->pvData);
    }
    // The allocation began kPrefix bytes before the descriptor, and free needs that address.
    std::free(reinterpret_cast<unsigned char*>(psa) - kPrefix);
    return S_OK;
}

HRESULT WINAPI SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut)
{
    if (!ppsaOut)
        return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa)
        return S_OK;
    const VARTYPE vt = storedType(psa);
    SAFEARRAYBOUND bounds[64];
    // Turns the bounds back into caller order because SafeArrayCreate reverses them again: stored
    // {c, b, a} is passed as {a, b, c} and stored as {c, b, a}. The 64 entries match the limit on
    // dimensions there.
    for (USHORT d = 0; d < psa->cDims; ++d)
        bounds[d] = psa->rgsabound[psa->cDims - 1 - d];
    SAFEARRAY* copy = SafeArrayCreate(vt, psa->cDims, bounds);
    if (!copy)
        return E_OUTOFMEMORY;
    bool overflow = false;
    const ULONG count = elementCount(psa, &overflow);
    for (ULONG i = 0; i < count; ++i) {
        const void* from = static_cast<const unsigned char*>(psa->pvData) + std::size_t(i) * psa->cbElements;
        void* to = static_cast<unsigned char*>(copy->pvData) + std::size_t(i) * copy->cbElements;
        switch (vt) {
        case VT_BSTR: {
            // The length comes from the string's own prefix, so embedded nulls are copied too.
            BSTR s = *static_cast<const BSTR*>(from);
            *static_cast<BSTR*>(to) = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
            break;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            IUnknown* unk = *static_cast<IUnknown* const*>(from);
            if (unk)
                unk->AddRef();
            *static_cast<IUnknown**>(to) = unk;
            break;
        }
        case VT_VARIANT:
            // The target was initialised to VT_EMPTY by SafeArrayCreate, so the clearing that
            // VariantCopy does first has nothing to free.
            VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
            break;
        default:
            std::memcpy(to, from, psa->cbElements);
            break;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

UINT WINAPI SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT WINAPI SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT WINAPI SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt)
{
    if (!psa || !pvt)
        return E_INVALIDARG;
    if (!(psa->fFeatures & FADF_HAVEVARTYPE))
        return E_INVALIDARG;
    *pvt = storedType(psa);
    return S_OK;
}

HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound)
{
    if (!psa || !plLbound)
        return E_INVALIDARG;
    // Dimensions count from 1 in the caller's order, the reverse of the stored one: with three
    // dimensions, nDim 1 reads rgsabound[2].
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound)
{
    if (!psa || !plUbound)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    // The upper bound is inclusive: lower bound 1 with 5 elements gives 5, and an empty dimension
    // gives one less than its lower bound.
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
    *plUbound = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (!psa || !ppvData)
        return E_INVALIDARG;
    // The lock keeps SafeArrayDestroy from freeing the data while the caller holds the raw
    // pointer.
    ++psa->cLocks;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    // An unmatched call is refused, as the unsigned count would otherwise wrap and leave the array
    // locked.
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

} // extern "C"
