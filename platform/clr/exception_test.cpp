#include "platform/clr/exception.h"

#include <gtest/gtest.h>

namespace {

using Platform::Clr::Exception;

TEST(ClrException, WhatIsTheMessageInUtf8) {
    struct Case {
        std::u16string message;
        std::string what;
    } cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"caf\u00e9 \u20ac", "caf\xC3\xA9 \xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
        {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},  // a lone surrogate
    };
    for (const auto& c : cases) {
        const Exception e(c.message);
        EXPECT_EQ(e.what(), c.what);
        EXPECT_EQ(e.Message(), c.message);
    }
}

}  // namespace
