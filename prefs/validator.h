// Validators decide whether a new preference value may clear its entry's holds-default state.
#pragma once

#include <memory>

#include "foundation/core/any.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoPref {

class WEXO_EXPORT Validator {
public:
    virtual ~Validator();
    virtual bool Validate(const WexoUtils::Any& value, const WexoUtils::Any& other) const = 0;
    virtual std::unique_ptr<Validator> Clone() const = 0;
};

// Reads both values as T (std::bad_cast for another type) and asks the typed check.
template <class T>
class BaseValidator : public Validator {
public:
    bool Validate(const WexoUtils::Any& value, const WexoUtils::Any& other) const override {
        return Validate(value.Get<T>(), other.Get<T>());
    }
    virtual bool Validate(const T& value, const T& other) const = 0;
};

// Accepts every pair.
template <class T>
class NullValidator final : public BaseValidator<T> {
public:
    using BaseValidator<T>::Validate;
    bool Validate(const T&, const T&) const override { return true; }
    std::unique_ptr<Validator> Clone() const override { return std::make_unique<NullValidator>(); }
};

extern template class NullValidator<bool>;
extern template class NullValidator<WexoPlatform::WexoStringW>;

}  // namespace WexoPref
