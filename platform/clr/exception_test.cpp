/*
 * Checks that the runtime's exceptions keep their message in both encodings, report their result
 * codes when caught through the base class, and preserve a wrapped exception. Two tests walk
 * tables of cases. The last throws inside a try block, because TargetInvocationException takes the
 * exception in flight from std::current_exception().
 */
#include "platform/clr/exception.h"

#include <gtest/gtest.h>

#include <functional>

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
        {std::u16string(1, static_cast<char16_t>(0xD800)) + u"x",
         "\xEF\xBF\xBDx"},  // a lone surrogate
    };
    for (const auto& c : cases) {
        const Exception e(c.message);
        // c.what is a std::string, so this compares text and not pointers.
        EXPECT_EQ(e.what(), c.what);
        EXPECT_EQ(e.Message(), c.message);
    }
}

TEST(ClrException, TheFamilyCarriesTheRuntimeResultCodes) {
    using namespace Platform::Clr;
    // The expected codes are written as numbers and not as the COR_E_ constants, so a changed
    // constant makes its case fail here.
    struct Case {
        std::function<void()> raise;
        HRESULT hresult;
    } cases[] = {
        {[] { throw InvalidOperationException(u""); }, static_cast<HRESULT>(0x80131509)},
        {[] { throw ArgumentException(u""); }, static_cast<HRESULT>(0x80070057)},
        {[] { throw ArgumentNullException(u""); }, static_cast<HRESULT>(0x80004003)},
        {[] { throw ArgumentOutOfRangeException(u""); }, static_cast<HRESULT>(0x80131502)},
        {[] { throw MissingMethodException(u""); }, static_cast<HRESULT>(0x80131513)},
        {[] { throw FileNotFoundException(u""); }, static_cast<HRESULT>(0x80070002)},
        {[] { throw FileLoadException(u""); }, static_cast<HRESULT>(0x80131621)},
        {[] { throw FileLoadException(u"", static_cast<HRESULT>(0x80131515)); },
         static_cast<HRESULT>(0x80131515)},
        {[] { throw BadImageFormatException(u""); }, static_cast<HRESULT>(0x8007000B)},
        {[] { throw TypeLoadException(u""); }, static_cast<HRESULT>(0x80131522)},
        {[] { throw NotSupportedException(u""); }, static_cast<HRESULT>(0x80131515)},
        {[] { throw TargetInvocationException(u"", nullptr); }, static_cast<HRESULT>(0x80131604)},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            // Reached only when raise() returns normally; without it a case that throws nothing
            // would pass.
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.HResult(), c.hresult);
        }
    }
    // An argument-null refusal is caught as an argument refusal, a missing file as an I/O one.
    EXPECT_THROW(throw ArgumentNullException(u"x"), ArgumentException);
    EXPECT_THROW(throw FileNotFoundException(u"x"), IOException);
}

TEST(ClrException, TargetInvocationKeepsTheInnerException) {
    using namespace Platform::Clr;
    try {
        try {
            throw FileNotFoundException(u"missing.dll");
        } catch (...) {
            throw TargetInvocationException(u"outer", std::current_exception());
        }
    } catch (const TargetInvocationException& e) {
        // ASSERT leaves the test on null, before the next line dereferences the pointer.
        ASSERT_NE(e.InnerException(), nullptr);
        // The handler that caught the inner exception has already ended; the exception_ptr inside
        // e is what keeps the object behind this pointer alive.
        EXPECT_EQ(e.InnerException()->Message(), u"missing.dll");
        EXPECT_THROW(std::rethrow_exception(e.Inner()), FileNotFoundException);
    }
    try {
        throw std::runtime_error("plain");
    } catch (...) {
        // std::runtime_error does not derive from Exception, so the constructor's catch-all leaves
        // the typed pointer null, while Inner() still rethrows the original.
        const TargetInvocationException e(u"outer", std::current_exception());
        EXPECT_EQ(e.InnerException(), nullptr);
        EXPECT_THROW(std::rethrow_exception(e.Inner()), std::runtime_error);
    }
}

}  // namespace
