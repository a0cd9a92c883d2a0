/*
 * Keeps each BSTR in one malloc block of a four-byte length, the characters and a zero terminator;
 * callers hold a pointer to the characters, so freeing and measuring step back four bytes to reach
 * the block's start.
 */
#include <com/oleauto.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The byte length is kept in the four bytes before the characters, as the layout requires.
BSTR allocate(UINT len)
{
    // Keeps the byte count within the 32-bit prefix; the 8 leaves room for prefix and terminator,
    // 6 bytes together. A len of 3 stores 6 and allocates 12 bytes.
    if (len > (std::numeric_limits<UINT>::max() - 8) / sizeof(OLECHAR))
        return nullptr;
    const std::size_t bytes = len * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(DWORD) + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const DWORD stored = static_cast<DWORD>(bytes);
    std::memcpy(block, &stored, sizeof stored);
    auto* text = reinterpret_cast<BSTR>(block + sizeof(DWORD));
    text[len] = 0;
    return text;
}

} // namespace

extern "C" {

BSTR WINAPI SysAllocStringLen(const OLECHAR* psz, UINT len)
{
    BSTR s = allocate(len);
    if (!s)
        return nullptr;
    if (psz)
        std::memcpy(s, psz, len * sizeof(OLECHAR));
    else
        std::memset(s, 0, len * sizeof(OLECHAR));
    return s;
}

BSTR WINAPI SysAllocString(const OLECHAR* psz)
{
    if (!psz)
        return nullptr;
    UINT len = 0;
    while (psz[len])
        ++len;
    return SysAllocStringLen(psz, len);
}

void WINAPI SysFreeString(BSTR bstr)
{
    if (bstr)
        std::free(reinterpret_cast<unsigned char*>(bstr) - sizeof(DWORD));
}

// Reads the stored length instead of scanning, so embedded zeros count and the terminator does
// not.
UINT WINAPI SysStringByteLen(BSTR bstr)
{
    if (!bstr)
        return 0;
    DWORD bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(bstr) - sizeof(DWORD), sizeof bytes);
    return bytes;
}

UINT WINAPI SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

} // extern "C"
