/*
 * Checks the automation primitives without a server or a Qt object: BSTR lengths, structure sizes
 * and error values, GUID text, and who owns the contents of a SAFEARRAY or VARIANT. Each test
 * builds its own values and shares no state with the others. The array test hands its array to a
 * VARIANT half way, after which clearing the VARIANT frees it.
 */
#include <com/oleauto.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

TEST(ComBasics, NullAndEmptyTextStayApart)
{
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    // Null and empty both report length 0, so only the pointer tells them apart.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    BSTR s = SysAllocStringLen(u"ab\0c", 4); // embedded zero kept by length
    EXPECT_EQ(SysStringLen(s), 4u);
    // Four units of two bytes make 8; the terminator read at s[4] is not counted.
    EXPECT_EQ(SysStringByteLen(s), 8u);
    EXPECT_EQ(s[4], 0);
    SysFreeString(s);
    SysFreeString(empty);
    SysFreeString(nullptr);
}

TEST(ComBasics, LayoutsAreWindowsOnes)
{
    EXPECT_EQ(sizeof(VARIANT), 24u);
    // The type tag and reserved words fill the first 8 bytes, ahead of the union.
    EXPECT_EQ(offsetof(VARIANT, dblVal), 8u);
    EXPECT_EQ(sizeof(SAFEARRAY), 32u);
    EXPECT_EQ(sizeof(GUID), 16u);
    EXPECT_EQ(sizeof(VARIANT_BOOL), 2u);
    EXPECT_EQ(VARIANT_TRUE, -1);
    EXPECT_EQ(static_cast<unsigned>(DISP_E_TYPEMISMATCH), 0x80020005u);
    EXPECT_EQ(static_cast<unsigned>(RPC_E_WRONG_THREAD), 0x8001010Eu);
    EXPECT_EQ(static_cast<unsigned>(HRESULT_FROM_WIN32(5)), 0x80070005u);
}

TEST(ComBasics, GuidTextRoundTrip)
{
    const GUID g{0x6F1C2B7A, 0x0D34, 0x4E59, {0x9A, 0x21, 0x3C, 0x5D, 0x7E, 0x8F, 0x90, 0x12}};
    WCHAR buf[CHARS_IN_GUID];
    ASSERT_EQ(StringFromGUID2(g, buf, CHARS_IN_GUID), CHARS_IN_GUID);
    EXPECT_EQ(std::u16string(buf), u"{6F1C2B7A-0D34-4E59-9A21-3C5D7E8F9012}");
    // One unit short of the terminator gives 0, not a cut-off text.
    EXPECT_EQ(StringFromGUID2(g, buf, CHARS_IN_GUID - 1), 0);
    GUID back{};
    ASSERT_EQ(CLSIDFromString(u"{6f1c2b7a-0d34-4e59-9a21-3c5d7e8f9012}", &back), S_OK);
    EXPECT_EQ(back, g);
    for (const char16_t* bad : {u"6F1C2B7A-0D34-4E59-9A21-3C5D7E8F9012", u"{6F1C2B7A-0D34-4E59-9A21-3C5D7E8F901}",
                                u"{6F1C2B7A-0D34-4E59-9A21-3C5D7E8F901G}", u"{6F1C2B7A+0D34-4E59-9A21-3C5D7E8F9012}",
                                u"{6F1C2B7A-0D34-4E59-9A21-3C5D7E8F90122}", u""})
        EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
}

TEST(ComBasics, SafeArraysKeepTypeBoundsAndOwnTheirElements)
{
    SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 1, 3);
    ASSERT_NE(sa, nullptr);
    VARTYPE vt = 0;
    ASSERT_EQ(SafeArrayGetVartype(sa, &vt), S_OK);
    EXPECT_EQ(vt, VT_BSTR);
    EXPECT_TRUE(sa->fFeatures & FADF_BSTR);
    LONG lo = 0, hi = 0;
    EXPECT_EQ(SafeArrayGetLBound(sa, 1, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(sa, 1, &hi), S_OK);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    EXPECT_EQ(SafeArrayGetLBound(sa, 2, &lo), DISP_E_BADINDEX);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(sa, &data), S_OK);
    static_cast<BSTR*>(data)[0] = SysAllocString(u"one");
    // The lock taken by SafeArrayAccessData blocks destruction and must be undone before the
    // VARIANT can free the array.
    EXPECT_EQ(SafeArrayDestroy(sa), DISP_E_ARRAYISLOCKED);
    SafeArrayUnaccessData(sa);

    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_ARRAY | VT_BSTR;
    // From here the VARIANT owns sa, so VariantClear frees it and no SafeArrayDestroy follows.
    a.parray = sa;
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    ASSERT_NE(b.parray, sa);
    EXPECT_EQ(std::u16string(static_cast<BSTR*>(b.parray->pvData)[0]), u"one");
    // Only slot 0 was filled; the copy keeps the others null.
    EXPECT_EQ(static_cast<BSTR*>(b.parray->pvData)[1], nullptr);
    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(VariantClear(&b), S_OK);
    EXPECT_EQ(b.vt, VT_EMPTY);

    // Pairs are element count, then lower bound: 2 by 3 elements of 4 bytes.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 0}};
    SAFEARRAY* grid = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(SafeArrayGetDim(grid), 2u);
    EXPECT_EQ(SafeArrayGetElemsize(grid), 4u);
    SafeArrayDestroy(grid);
    EXPECT_EQ(SafeArrayCreateVector(VT_HRESULT, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_UI1, 0, 0xFFFFFFFFu), nullptr);
}

} // namespace
