// Signature objects: one constant object per type, compared by a run-time type test so that a
// host module's own copy of runtime_type<T>::signature equals the library's.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "platform/export.h"

class IDataContext;

class WEXO_EXPORT runtime_type_base {
public:
    virtual ~runtime_type_base();
    virtual bool operator!=(const runtime_type_base& other) const;
    // True exactly when other is the signature of the same type, wherever it was made.
    virtual bool operator==(const runtime_type_base& other) const = 0;
    virtual bool is_const() const = 0;
    virtual bool is_function() const = 0;
    // The signature of the type without const; itself for a type that is not const.
    virtual const runtime_type_base& remove_const() const = 0;

protected:
    constexpr runtime_type_base() = default;
    runtime_type_base(const runtime_type_base&) = delete;
    runtime_type_base& operator=(const runtime_type_base&) = delete;
};

template <class T>
class runtime_type final : public runtime_type_base {
public:
    static const runtime_type signature;

    bool operator==(const runtime_type_base& other) const override {
        return typeid(other) == typeid(runtime_type);
    }
    bool is_const() const override { return std::is_const_v<T>; }
    bool is_function() const override { return std::is_function_v<T>; }
    const runtime_type_base& remove_const() const override {
        return runtime_type<std::remove_const_t<T>>::signature;
    }

private:
    constexpr runtime_type() = default;
};

// Constant-initialised, so load-time code may compare signatures in any order.
template <class T>
constinit const runtime_type<T> runtime_type<T>::signature{};
