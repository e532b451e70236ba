/*
 * Exercises the variant functions and the BSTR functions under them. The small helpers build a
 * value of a chosen kind and read back its text, so the conversion cases fit in one table. The
 * other tests follow ownership: copies must be separate strings, conversion in place must work,
 * and lengths must count embedded NULs.
 */
#include "platform/win/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

std::wstring AsText(const VARIANT& v, HRESULT* hr = nullptr) {
    VARIANT out;
    VariantInit(&out);
    HRESULT r = VariantChangeType(&out, &v, 0, VT_BSTR);
    if (hr) *hr = r;
    std::wstring text =
        SUCCEEDED(r) ? std::wstring(out.bstrVal, SysStringLen(out.bstrVal)) : L"<failed>";
    // Needed on both paths: after a failure out is still VT_EMPTY, so clearing it frees nothing.
    VariantClear(&out);
    return text;
}

VARIANT Make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

// type_identity_t keeps value out of type deduction, so F comes from the field alone and an int
// literal such as -7 converts to the SHORT of iVal.
template <typename F>
VARIANT Make(VARTYPE vt, F VARIANT::*field, std::type_identity_t<F> value) {
    VARIANT v = Make(vt);
    v.*field = value;
    return v;
}

}  // namespace

TEST(Variant, ToText) {
    struct Case {
        VARIANT v;
        std::wstring text;
    } cases[] = {
        {Make(VT_EMPTY), L""},
        {Make(VT_I4, &VARIANT::lVal, 42), L"42"},
        {Make(VT_I2, &VARIANT::iVal, -7), L"-7"},
        {Make(VT_I8, &VARIANT::llVal, -9000000000LL), L"-9000000000"},
        {Make(VT_UI4, &VARIANT::ulVal, 4000000000u), L"4000000000"},
        {Make(VT_R8, &VARIANT::dblVal, 1.5), L"1.5"},
        {Make(VT_R8, &VARIANT::dblVal, 0.1), L"0.1"},
        {Make(VT_R8, &VARIANT::dblVal, 1.0 / 3), L"0.333333333333333"},
        {Make(VT_R8, &VARIANT::dblVal, 1e20), L"1E+20"},
        {Make(VT_R4, &VARIANT::fltVal, 0.1f), L"0.1"},
        {Make(VT_BOOL, &VARIANT::boolVal, VARIANT_TRUE), L"True"},
        {Make(VT_BOOL, &VARIANT::boolVal, VARIANT_FALSE), L"False"},
    };
    for (const auto& c : cases) EXPECT_EQ(AsText(c.v), c.text) << c.v.vt;

    HRESULT hr;
    EXPECT_EQ(AsText(Make(VT_NULL), &hr), L"<failed>");
    EXPECT_EQ(hr, DISP_E_TYPEMISMATCH);
    // 77 is not a kind the variant code knows, so it is refused as a bad type, while VT_NULL is a
    // known kind without text.
    EXPECT_EQ(AsText(Make(77), &hr), L"<failed>");
    EXPECT_EQ(hr, DISP_E_BADVARTYPE);
}

TEST(Variant, CopyClearAndInPlace) {
    const wchar_t withNul[] = {L'a', L'\0', L'b'};
    VARIANT s = Make(VT_BSTR);
    s.bstrVal = SysAllocStringLen(withNul, 3);
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &s), S_OK);
    // Different pointers show that the characters were duplicated; the comparison of three
    // characters shows that the copy did not stop at the NUL.
    EXPECT_NE(copy.bstrVal, s.bstrVal);
    EXPECT_EQ(std::wstring(copy.bstrVal, SysStringLen(copy.bstrVal)), std::wstring(withNul, 3));
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);

    // Converting in place frees what the source held.
    VARIANT n = Make(VT_I4);
    n.lVal = 5;
    ASSERT_EQ(VariantChangeType(&n, &n, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::wstring(n.bstrVal), L"5");
    // Source and target are the same VARIANT and the kind does not change, so the string stays in
    // place and is freed once below.
    ASSERT_EQ(VariantChangeType(&s, &s, 0, VT_BSTR), S_OK);
    VariantClear(&n);
    VariantClear(&s);
    VARIANT i = Make(VT_I4);
    // Numbers convert to text or to their own kind, but not to one another.
    EXPECT_EQ(VariantChangeType(&i, &i, 0, VT_R8), DISP_E_TYPEMISMATCH);
}

TEST(Bstr, Functions) {
    BSTR b = SysAllocString(L"hello");
    EXPECT_EQ(SysStringLen(b), 5u);
    EXPECT_EQ(SysStringByteLen(b), 5u * sizeof(wchar_t));
    // Reallocation from the string's own characters.
    ASSERT_TRUE(SysReAllocStringLen(&b, b + 1, 3));
    EXPECT_EQ(std::wstring(b), L"ell");
    // A null source keeps the old characters: "ell" grows to five with two NULs behind it.
    ASSERT_TRUE(SysReAllocStringLen(&b, nullptr, 5));
    EXPECT_EQ(std::wstring(b, 5), std::wstring(L"ell\0\0", 5));
    SysFreeString(b);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    BSTR zero = SysAllocStringLen(nullptr, 2);
    EXPECT_EQ(std::wstring(zero, 2), std::wstring(2, L'\0'));
    SysFreeString(zero);
}
