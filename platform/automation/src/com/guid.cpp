/*
 * Converts GUIDs to and from their braced text form. Writing emits upper-case digits field by
 * field; reading checks length and punctuation first, then decodes each hex group through a digit
 * helper that takes either case. CLSID and IID parsing share one path, and the caller's GUID is
 * assigned only after the whole string has decoded.
 */
#include <com/combase.h>

namespace {

int hexValue(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool readHex(LPCWSTR s, int digits, unsigned long long* out)
{
    unsigned long long v = 0;
    for (int i = 0; i < digits; ++i) {
        const int h = hexValue(s[i]);
        if (h < 0)
            return false;
        // Appends the digit as the low nibble: "1F" gives 1, then 0x1F.
        v = v << 4 | static_cast<unsigned>(h);
    }
    *out = v;
    return true;
}

} // namespace

extern "C" {

int WINAPI StringFromGUID2(REFGUID g, LPWSTR lpsz, int cchMax)
{
    // CHARS_IN_GUID includes the terminating null, so room for the 38 visible characters alone is
    // refused.
    if (!lpsz || cchMax < CHARS_IN_GUID)
        return 0;
    static const char digits[] = "0123456789ABCDEF";
    int n = 0;
    auto put = [&](unsigned long long v, int count) {
        for (int i = count - 1; i >= 0; --i)
            lpsz[n++] = static_cast<WCHAR>(digits[(v >> (4 * i)) & 0xF]);
    };
    lpsz[n++] = u'{';
    put(g.Data1, 8);
    lpsz[n++] = u'-';
    put(g.Data2, 4);
    lpsz[n++] = u'-';
    put(g.Data3, 4);
    lpsz[n++] = u'-';
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    lpsz[n++] = u'-';
    for (int i = 2; i < 8; ++i)
        put(g.Data4[i], 2);
    lpsz[n++] = u'}';
    lpsz[n++] = 0;
    return n;
}

HRESULT WINAPI CLSIDFromString(LPCWSTR s, LPCLSID pclsid)
{
    if (!pclsid)
        return E_INVALIDARG;
    if (!s)
        return CO_E_CLASSSTRING;
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    int len = 0;
    // The bound stops the scan on overlong text, which then fails the length test below.
    while (s[len] && len < CHARS_IN_GUID)
        ++len;
    if (len != CHARS_IN_GUID - 1 || s[0] != u'{' || s[37] != u'}' || s[9] != u'-' || s[14] != u'-' ||
        s[19] != u'-' || s[24] != u'-')
        return CO_E_CLASSSTRING;
    GUID g{};
    unsigned long long v = 0;
    if (!readHex(s + 1, 8, &v))
        return CO_E_CLASSSTRING;
    g.Data1 = static_cast<DWORD>(v);
    if (!readHex(s + 10, 4, &v))
        return CO_E_CLASSSTRING;
    g.Data2 = static_cast<WORD>(v);
    if (!readHex(s + 15, 4, &v))
        return CO_E_CLASSSTRING;
    g.Data3 = static_cast<WORD>(v);
    // Starts of the digit pairs; the step from 22 to 25 skips the hyphen at 24.
    const int offsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!readHex(s + offsets[i], 2, &v))
            return CO_E_CLASSSTRING;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    *pclsid = g;
    return S_OK;
}

HRESULT WINAPI IIDFromString(LPCWSTR lpsz, IID* lpiid) { return CLSIDFromString(lpsz, lpiid); }

} // extern "C"
