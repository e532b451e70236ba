// Test support: a resources service that knows nothing and counts the calls that reach it;
// tests override the slots they answer.
#pragma once

#include "themes/resources/resources.h"

namespace WexoTest {

// Every override adds one to the same counter, so a test can check whether any call got this far.
// A slot overridden in a derived class drops out of the count unless it increments calls itself.
class FakeResources : public Framework::Internal::IResources {
public:
    using WexoStringW = WexoPlatform::WexoStringW;
    using ResourceID = Framework::Resources::ResourceID;

    WexoStringW GetString(const WexoStringW&, std::uint32_t) override {
        return Count<WexoStringW>();
    }
    ResourceID GetIcon(const WexoStringW&) override { return Count<ResourceID>(); }
    ResourceID GetCursor(const WexoStringW&) override { return Count<ResourceID>(); }
    WexoStringW GetTaggedString(const WexoStringW&) override { return Count<WexoStringW>(); }
    WexoStringW GetTaggedStringHeaderFirst(const WexoStringW&) override {
        return Count<WexoStringW>();
    }
    WexoStringW GetLegacyStringKey(WexoStringW, std::uint32_t) override {
        return Count<WexoStringW>();
    }
    void RegisterLegacyModule(const wchar_t*, HMODULE) override { ++calls; }
    void UnregisterLegacyModule(const wchar_t*) override { ++calls; }
    void RegisterLegacyResources(const wchar_t*, const Framework::Internal::LegacyResourceEntry*,
                                 std::uint32_t, std::uint32_t) override {
        ++calls;
    }

    // A plain int without a lock, so the count holds only while calls come from one thread at a
    // time.
    int calls = 0;

private:
    template <class T>
    T Count() {
        // T() value-initialises the result, so a scalar type comes back as zero and a class type
        // as its default.
        ++calls;
        return T();
    }
};

}  // namespace WexoTest
