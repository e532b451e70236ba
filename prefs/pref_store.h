// What a host gives the preference registry: a store of value texts by key, and a source of
// texts that override built-in defaults. Keys and values cross as wide text.
#pragma once

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoPref {

class WEXO_EXPORT IValueReader {
public:
    virtual ~IValueReader();
    // True when the store has the key; text is then filled.
    virtual bool Read(const WexoPlatform::WexoStringW& key, WexoPlatform::WexoStringW& text) = 0;
};

class WEXO_EXPORT IValueWriter {
public:
    virtual ~IValueWriter();
    virtual void Write(const WexoPlatform::WexoStringW& key,
                       const WexoPlatform::WexoStringW& text) = 0;
};

class WEXO_EXPORT IValueStore : public IValueReader, public IValueWriter {};

class WEXO_EXPORT IDefaultTextSource {
public:
    virtual ~IDefaultTextSource();
    // True when the key has an overriding default text; text is then filled.
    virtual bool Get(const WexoPlatform::WexoStringW& key, WexoPlatform::WexoStringW& text) = 0;
};

}  // namespace WexoPref
