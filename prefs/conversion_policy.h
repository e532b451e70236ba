// Conversions between preference values and the texts a store keeps: "1"/"0" for booleans, the
// text itself for wide strings.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/core/any.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoPref::Detail {

// Thrown when a text does not convert; carries nothing.
class BadConversion {};

// Values of another type than the policy's throw std::bad_cast.
class WEXO_EXPORT IConversionPolicy {
public:
    virtual ~IConversionPolicy();
    virtual WexoPlatform::WexoStringW ToText(const WexoUtils::Any& value) const = 0;
    // Throws BadConversion for a text the type has no value for.
    virtual WexoUtils::Any FromText(const WexoPlatform::WexoStringW& text) const = 0;
    virtual std::unique_ptr<IConversionPolicy> Clone() const = 0;
    virtual bool ToInteger(const WexoUtils::Any& value, std::uint32_t& out) const = 0;
    virtual bool FromInteger(std::int32_t in, WexoUtils::Any& out) const = 0;
};

// A type without an integer form: both integer conversions answer false and store nothing.
template <class T>
class IConversionPolicyImpl : public IConversionPolicy {
public:
    bool ToInteger(const WexoUtils::Any& value, std::uint32_t&) const override {
        value.Get<T>();
        return false;
    }
    bool FromInteger(std::int32_t, WexoUtils::Any&) const override { return false; }
};

template <class T>
class ConversionPolicy;

template <>
class WEXO_EXPORT ConversionPolicy<bool> final : public IConversionPolicy {
public:
    WexoPlatform::WexoStringW ToText(const WexoUtils::Any& value) const override;
    // Exactly "1" or "0".
    WexoUtils::Any FromText(const WexoPlatform::WexoStringW& text) const override;
    std::unique_ptr<IConversionPolicy> Clone() const override;
    bool ToInteger(const WexoUtils::Any& value, std::uint32_t& out) const override;
    bool FromInteger(std::int32_t in, WexoUtils::Any& out) const override;
};

template <>
class WEXO_EXPORT ConversionPolicy<WexoPlatform::WexoStringW> final
    : public IConversionPolicyImpl<WexoPlatform::WexoStringW> {
public:
    WexoPlatform::WexoStringW ToText(const WexoUtils::Any& value) const override;
    WexoUtils::Any FromText(const WexoPlatform::WexoStringW& text) const override;
    std::unique_ptr<IConversionPolicy> Clone() const override;
};

}  // namespace WexoPref::Detail
