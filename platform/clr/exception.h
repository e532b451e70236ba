// Exceptions of the managed runtime model, each carrying its runtime result code and a message
// as managed (UTF-16) text.
#pragma once

#include <exception>
#include <string>

#include "platform/export.h"
#include "platform/win/types.h"

namespace Platform::Clr {

constexpr HRESULT COR_E_EXCEPTION = static_cast<HRESULT>(0x80131500);
constexpr HRESULT COR_E_INVALIDOPERATION = static_cast<HRESULT>(0x80131509);
constexpr HRESULT COR_E_INVALIDDATA = static_cast<HRESULT>(0x80131503);
constexpr HRESULT COR_E_IO = static_cast<HRESULT>(0x80131620);

class WEXO_EXPORT Exception : public std::exception {
public:
    explicit Exception(std::u16string message, HRESULT hresult = COR_E_EXCEPTION);
    const std::u16string& Message() const noexcept { return message_; }
    HRESULT HResult() const noexcept { return hresult_; }
    // The message as UTF-8.
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::string utf8_;
    HRESULT hresult_;
};

class WEXO_EXPORT IOException : public Exception {
public:
    explicit IOException(std::u16string message) : Exception(std::move(message), COR_E_IO) {}
};

class WEXO_EXPORT InvalidOperationException : public Exception {
public:
    explicit InvalidOperationException(std::u16string message)
        : Exception(std::move(message), COR_E_INVALIDOPERATION) {}
};

class WEXO_EXPORT ArgumentException : public Exception {
public:
    explicit ArgumentException(std::u16string message, HRESULT hresult = E_INVALIDARG)
        : Exception(std::move(message), hresult) {}
};

class WEXO_EXPORT ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::u16string message)
        : ArgumentException(std::move(message), E_POINTER) {}
};

class WEXO_EXPORT InvalidDataException : public Exception {
public:
    explicit InvalidDataException(std::u16string message)
        : Exception(std::move(message), COR_E_INVALIDDATA) {}
};

}  // namespace Platform::Clr
