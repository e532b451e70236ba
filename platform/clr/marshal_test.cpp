/*
 * Uses a fake COM object that counts its references to show that a ComObject takes exactly one and
 * returns it with the last managed reference.
 */
#include "platform/clr/marshal.h"

#include <gtest/gtest.h>

#include "platform/clr/exception.h"
#include "platform/clr/type.h"

namespace {

using namespace Platform::Clr;

// Counts its references; answers IUnknown unless told not to.
struct FakeUnknown : IUnknown {
    // The test's own reference, so a count of 2 means the ComObject holds one.
    ULONG refs = 1;
    int releases = 0;
    bool answers = true;
    HRESULT QueryInterface(REFIID riid, void** out) override {
        *out = nullptr;
        if (!answers || !IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
        *out = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        // Only counts and never deletes, as the tests keep the fake on the stack and read it after
        // the release.
        ++releases;
        return --refs;
    }
};

TEST(ClrMarshal, AComObjectHoldsOneReferenceAndReleasesItOnce) {
    FakeUnknown unknown;
    Ref<Object> object = Marshal::GetObjectForIUnknown(&unknown);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetType().FullName(), u"System.__ComObject");
    EXPECT_EQ(RefCast<ComObject>(object)->GetIUnknown(), &unknown);
    EXPECT_EQ(unknown.refs, 2u);
    Ref<Object> copy = object;
    object.reset();
    // copy still keeps the ComObject alive. Its type has no finaliser, so resetting copy destroys
    // it at once.
    EXPECT_EQ(unknown.releases, 0);
    copy.reset();
    EXPECT_EQ(unknown.releases, 1);
    EXPECT_EQ(unknown.refs, 1u);
}

TEST(ClrMarshal, NoObjectWithoutIUnknownAndNullIsRefused) {
    FakeUnknown unknown;
    unknown.answers = false;
    EXPECT_EQ(Marshal::GetObjectForIUnknown(&unknown), nullptr);
    // A refused query adds no reference, so none may be released either.
    EXPECT_EQ(unknown.refs, 1u);
    EXPECT_THROW(Marshal::GetObjectForIUnknown(nullptr), ArgumentNullException);
}

}  // namespace
