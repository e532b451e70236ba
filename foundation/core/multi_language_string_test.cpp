/*
 * Checks the language map, its text form and the managed wrapper. Most checks compare the complete
 * content as an ordered list of pairs, so an entry too many shows up as well as a wrong text.
 * Fixed tables cover the known shapes of text, and a seeded random test covers mixtures of the
 * characters that the text form treats specially.
 */
#include "foundation/core/multi_language_string.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/managed_multi_language_string.h"
#include "platform/clr/exception.h"

namespace {

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

// Copies by length and not up to a NUL, so nothing in the string is hidden from a comparison.
std::wstring S(const WexoPlatform::WexoStringW& s) {
    return {s.GetString(), static_cast<size_t>(s.GetLength())};
}

// Keeps the order of the map, sorted by code with the default first, so expected lists must be
// written in that order.
Entries EntriesOf(const MultiLanguageString& m) {
    Entries out;
    for (const auto& [code, text] : m.GetMap()) out.emplace_back(S(code), S(text));
    return out;
}

// Follows one object through a series of changes; each step relies on the content left by the one
// before.
TEST(MultiLanguageString, SetAndGet) {
    MultiLanguageString m;
    m.SetLangString(L"EN", L"Hello");
    EXPECT_EQ(EntriesOf(m), (Entries{{L"", L"Hello"}, {L"en", L"Hello"}}));
    EXPECT_EQ(S(m.GetLangString(L"fr")), L"Hello");
    EXPECT_EQ(S(m.GetLangStringOnly(L"fr")), L"");
    EXPECT_TRUE(m.HasLangString(L"En"));
    EXPECT_FALSE(m.HasLangString(L"fr"));

    m.SetLangString(L"en", L"Hi");  // the default equalled the English text and follows it
    EXPECT_EQ(EntriesOf(m), (Entries{{L"", L"Hi"}, {L"en", L"Hi"}}));
    // A new language leaves the default alone: "Hi" is not the text "de" had before.
    m.SetLangString(L"de", L"Hallo");
    EXPECT_EQ(EntriesOf(m), (Entries{{L"", L"Hi"}, {L"de", L"Hallo"}, {L"en", L"Hi"}}));
    EXPECT_EQ(S(m.GetLangString(L"DE")), L"Hallo");
    EXPECT_EQ(S(m.GetDefaultLangString()), L"Hi");

    m.SetLangString(L"en", L"");  // erases English and the default that followed it
    EXPECT_EQ(EntriesOf(m), (Entries{{L"de", L"Hallo"}}));
    // without a default, the smallest code answers
    EXPECT_EQ(S(m.GetLangString(L"fr")), L"Hallo");
    // Asking for the default falls back to the smallest code in the same way as asking for an
    // unknown language.
    EXPECT_EQ(S(m.GetDefaultLangString()), L"Hallo");

    m.SetDefaultLangString(L"Plain");
    m.SetLangString(L"de", L"Neu");  // the default differed, so it stays
    EXPECT_EQ(EntriesOf(m), (Entries{{L"", L"Plain"}, {L"de", L"Neu"}}));
    // Erasing the default leaves the languages in place, though the two are linked in the other
    // direction.
    m.SetDefaultLangString(L"");
    EXPECT_EQ(EntriesOf(m), (Entries{{L"de", L"Neu"}}));

    EXPECT_EQ(S(MultiLanguageString().GetLangString(L"en")), L"");
}

// b and c are read after being moved from on purpose: the class leaves them empty, which std::map
// alone does not promise. d held "de" before the assignment and must lose it.
TEST(MultiLanguageString, CopyAndMove) {
    MultiLanguageString a;
    a.SetLangString(L"en", L"x");
    MultiLanguageString b = a;
    EXPECT_EQ(b, a);
    MultiLanguageString c = std::move(b);
    EXPECT_EQ(c, a);
    EXPECT_TRUE(b.GetMap().empty());
    MultiLanguageString d;
    d.SetLangString(L"de", L"y");
    d = std::move(c);
    EXPECT_EQ(d, a);
    EXPECT_TRUE(c.GetMap().empty());
}

// The pairs are set in the order listed. "en" alone also creates the default, hence two entries in
// the result. The default x:[y]; has the shape of a list, so it is written as :[x:[y\];]; with its
// bracket escaped, while [x]; has no colon and stays plain.
TEST(MultiLanguageString, ToString) {
    struct Case {
        Entries set;
        std::wstring want;
    } cases[] = {
        {{{L"", L"Plain"}}, L"Plain"},
        {{{L"en", L"Hi"}}, L":[Hi];en:[Hi];"},
        {{{L"", L"d"}, {L"en", L"a]b\\c"}}, L":[d];en:[a\\]b\\\\c];"},
        {{}, L""},
        // a default that reads back as a list keeps the list form
        {{{L"", L"x:[y];"}}, L":[x:[y\\];];"},
        {{{L"", L"[x];"}}, L"[x];"},
    };
    for (const auto& c : cases) {
        MultiLanguageString m;
        for (const auto& [code, text] : c.set) m.SetLangString(code.c_str(), text.c_str());
        EXPECT_EQ(S(m.ToString()), c.want);
    }
}

// A list that gives only "en" also gains a default, because entries are stored through
// SetLangString. "en:[];" is well formed but holds an empty text, so nothing is kept. In the last
// case the escaped bracket does not close the value, and the list has no end.
TEST(MultiLanguageString, Parse) {
    struct Case {
        const wchar_t* text;
        Entries want;
    } cases[] = {
        {L"en:[Hello];", {{L"", L"Hello"}, {L"en", L"Hello"}}},
        {L"EN:[a\\]b];", {{L"", L"a]b"}, {L"en", L"a]b"}}},
        {L":[x];de:[y];", {{L"", L"x"}, {L"de", L"y"}}},
        {L"en:[a\\\\];", {{L"", L"a\\"}, {L"en", L"a\\"}}},
        {L":[x:[y\\];];", {{L"", L"x:[y];"}}},
        {L"en:[];", {}},
        {L"", {}},
        // malformed: the whole text becomes the default
        {L"Hello", {{L"", L"Hello"}}},
        {L"[x];", {{L"", L"[x];"}}},
        {L"en:[x]", {{L"", L"en:[x]"}}},
        {L"en:[x];de:y];", {{L"", L"en:[x];de:y];"}}},
        {L"en:[x]y];", {{L"", L"en:[x]y];"}}},
        {L"en:[x\\];", {{L"", L"en:[x\\];"}}},
    };
    for (const auto& c : cases) {
        MultiLanguageString m;
        // Old content that must be gone afterwards, also when the new text is malformed or empty.
        m.SetLangString(L"fr", L"old");
        m.Parse(c.text);
        EXPECT_EQ(EntriesOf(m), c.want) << c.text;
    }
    MultiLanguageString m;
    m.Parse(L"en:[Hello];");
    EXPECT_EQ(S(m.ToString()), L":[Hello];en:[Hello];");
}

// Every value that holds a default text whenever it holds anything (as values built by
// SetLangString do) reads back from its text form.
TEST(MultiLanguageString, RoundTripsThroughItsTextForm) {
    // A fixed seed repeats the same values on each run with one standard library; another library
    // may draw differently from the distributions.
    std::mt19937 random(20240601);
    // Nine characters, indexes 0 to 8, mostly those with a meaning in the text form. The closing
    // NUL is not drawn.
    const wchar_t alphabet[] = L"ab:[];\\x ";
    auto text = [&](int maxLength) {
        std::wstring s;
        // At least one character, since an empty text would erase an entry instead of setting it.
        const int n = std::uniform_int_distribution<int>(1, maxLength)(random);
        for (int i = 0; i < n; ++i) {
            s += alphabet[std::uniform_int_distribution<int>(0, 8)(random)];
        }
        return s;
    };
    // Brackets are allowed in a code, but a colon would end it early on reading. The codes are in
    // lower case, the form in which they are stored.
    const wchar_t* codes[] = {L"en", L"de", L"fr-ca", L"x]", L"a[b"};
    // Texts with the outer shape of a list. Six random characters rarely form one, so about a
    // quarter of the non-empty rounds take their default from here.
    const std::wstring shaped[] = {L"x:[y];", L"a:[b];c:[d];", L"\\:[\\];", L"k:[v]];"};
    for (int round = 0; round < 500; ++round) {
        MultiLanguageString m;
        const int entries = std::uniform_int_distribution<int>(0, 3)(random);
        // The default is set before the languages, so the value is one that the text form can
        // carry. A code drawn twice keeps its later text.
        if (entries > 0) {
            const bool listShaped = std::uniform_int_distribution<int>(0, 3)(random) == 0;
            m.SetDefaultLangString(
                (listShaped ? shaped[std::uniform_int_distribution<int>(0, 3)(random)] : text(6))
                    .c_str());
        }
        for (int i = 1; i < entries; ++i) {
            m.SetLangString(codes[std::uniform_int_distribution<int>(0, 4)(random)],
                            text(6).c_str());
        }
        MultiLanguageString back;
        back.Parse(m.ToString());
        // Stops at the first round that differs and prints its text form, from which the case can
        // be rebuilt.
        ASSERT_EQ(back, m) << S(m.ToString());
    }
}

// Takes the wrapper through its life: changes, a copy, then disposal.
TEST(ManagedMultiLanguageString, WrapsANativeValue) {
    WexoInterop::MultiLanguageString managed;
    managed.SetLangString(u"EN", u"Hello");
    // The count 10 is 5 + 1 + 4, which keeps the NUL inside the managed string; without it the
    // literal would end at "Hallo" before the wrapper saw it.
    managed.SetLangString(u"de", std::u16string(u"Hallo\0rest", 10));  // read up to the NUL
    EXPECT_EQ(managed.GetLangString(u"fr"), u"Hello");
    EXPECT_EQ(managed.GetLangStringOnly(u"de"), u"Hallo");
    EXPECT_EQ(managed.GetDefaultLangString(), u"Hello");
    EXPECT_TRUE(managed.HasLangString(u"En"));
    EXPECT_EQ(managed.ToString(), u":[Hello];de:[Hallo];en:[Hello];");

    // One character outside the 16-bit range, a surrogate pair in UTF-16, must survive the trip in
    // both directions.
    managed.SetDefaultLangString(u"\U0001F600");
    EXPECT_EQ(managed.GetDefaultLangString(), u"\U0001F600");
    EXPECT_EQ(S(managed.GetMultLangStr()->GetDefaultLangString()), L"\U0001F600");

    managed.Parse(u"fr:[Salut];");
    EXPECT_EQ(managed.GetLangString(u"fr"), u"Salut");

    WexoInterop::MultiLanguageString copy(*managed.GetMultLangStr());
    EXPECT_EQ(*copy.GetMultLangStr(), *managed.GetMultLangStr());
    // Equal content at different addresses: each wrapper deletes its own native object.
    EXPECT_NE(copy.GetMultLangStr(), managed.GetMultLangStr());

    managed.Dispose();
    managed.Dispose();  // a second Dispose does nothing
    EXPECT_EQ(managed.GetMultLangStr(), nullptr);
    // Caught by hand because the HRESULT is checked too; ADD_FAILURE reports the case where
    // nothing is thrown.
    try {
        managed.SetLangString(u"en", u"x");
        ADD_FAILURE() << "a disposed object accepted a call";
    } catch (const Platform::Clr::InvalidOperationException& e) {
        EXPECT_EQ(e.HResult(), Platform::Clr::COR_E_INVALIDOPERATION);
    }
    EXPECT_THROW(managed.ToString(), Platform::Clr::InvalidOperationException);
}

}  // namespace
