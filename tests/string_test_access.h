// Test access to the string's block and a string manager that stands for another module's.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/strings/wexo_string.h"

namespace WexoPlatform::details {

struct StringTestAccess {
    template <typename T>
    static StringDataHeader* Header(const WexoStringT<T>& s) {
        return s.GetDataHeader();
    }
    // Makes a string that holds the given reference to data.
    template <typename T>
    static WexoStringT<T> Adopt(StringDataHeader* data) {
        // A default string already holds a reference to its nil block. That block is read before
        // Attach, since afterwards GetDataHeader would give the new one, and its reference is
        // given back by hand.
        WexoStringT<T> s;
        StringDataHeader* nil = s.GetDataHeader();
        s.Attach(data);
        WexoStringT<T>::Release(nil);
        return s;
    }
};

}  // namespace WexoPlatform::details

namespace WexoTest {

using WexoPlatform::details::IStringManager;
using WexoPlatform::details::StringDataHeader;
using WexoPlatform::details::StringTestAccess;

template <typename T>
StringDataHeader* HeaderOf(const WexoPlatform::WexoStringT<T>& s) {
    return StringTestAccess::Header(s);
}

template <typename T>
int32_t RefCount(const WexoPlatform::WexoStringT<T>& s) {
    return HeaderOf(s)->refCount.load();
}

// Takes back the reference that GetNilString added, so the count ends where it was and the pointer
// owns nothing: use it to compare, not to release.
inline StringDataHeader* LibraryNil() {
    StringDataHeader* nil = WexoPlatform::details::StringManager::Instance().GetNilString();
    nil->refCount.fetch_sub(1);
    return nil;
}

// Another module's string manager: its own nil block and blocks that record it.
class OtherManager final : public IStringManager {
public:
    OtherManager() = default;
    OtherManager(const OtherManager&) = delete;
    OtherManager& operator=(const OtherManager&) = delete;
    ~OtherManager() = default;

    // Each call adds a reference that the caller owns; Nil() adds none.
    StringDataHeader* GetNilString() noexcept override {
        nil_.header.refCount.fetch_add(1);
        return &nil_.header;
    }
    StringDataHeader* Nil() { return &nil_.header; }

    template <typename T>
    WexoPlatform::WexoStringT<T> Make(const T* text, int32_t length) {
        // Room for the terminator too: a length of 3 takes 4 characters after the header.
        void* block = std::malloc(sizeof(StringDataHeader) + (length + 1) * sizeof(T));
        // The count starts at 1, the one reference that Adopt hands to the string without adding
        // another.
        auto* header = new (block) StringDataHeader{{1}, length, length, this};
        if (length) std::memcpy(header->Chars<T>(), text, length * sizeof(T));
        header->Chars<T>()[length] = T(0);
        return StringTestAccess::Adopt<T>(header);
    }
    // The string points into this manager, so it must be gone before the manager is.
    template <typename T>
    WexoPlatform::WexoStringT<T> MakeNil() {
        return StringTestAccess::Adopt<T>(GetNilString());
    }

private:
    struct {
        StringDataHeader header{{1}, 0, 0, nullptr};
        wchar_t terminator = 0;
    } nil_{{{1}, 0, 0, this}, 0};
};

}  // namespace WexoTest
