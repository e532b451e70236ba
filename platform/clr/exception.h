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
constexpr HRESULT COR_E_MISSINGMETHOD = static_cast<HRESULT>(0x80131513);
constexpr HRESULT COR_E_TARGETINVOCATION = static_cast<HRESULT>(0x80131604);
constexpr HRESULT COR_E_FILENOTFOUND = static_cast<HRESULT>(0x80070002);
constexpr HRESULT COR_E_FILELOAD = static_cast<HRESULT>(0x80131621);
constexpr HRESULT COR_E_BADIMAGEFORMAT = static_cast<HRESULT>(0x8007000B);
constexpr HRESULT COR_E_TYPELOAD = static_cast<HRESULT>(0x80131522);
constexpr HRESULT COR_E_NOTSUPPORTED = static_cast<HRESULT>(0x80131515);
constexpr HRESULT COR_E_ARGUMENTOUTOFRANGE = static_cast<HRESULT>(0x80131502);
constexpr HRESULT COR_E_SYSTEM = static_cast<HRESULT>(0x80131501);
constexpr HRESULT COR_E_INVALIDCAST = static_cast<HRESULT>(0x80004002);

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
    explicit IOException(std::u16string message, HRESULT hresult = COR_E_IO)
        : Exception(std::move(message), hresult) {}
};

class WEXO_EXPORT FileNotFoundException : public IOException {
public:
    explicit FileNotFoundException(std::u16string message)
        : IOException(std::move(message), COR_E_FILENOTFOUND) {}
};

// A file that was found but could not be loaded; the code tells why when the loader knows.
class WEXO_EXPORT FileLoadException : public IOException {
public:
    explicit FileLoadException(std::u16string message, HRESULT hresult = COR_E_FILELOAD)
        : IOException(std::move(message), hresult) {}
};

class WEXO_EXPORT BadImageFormatException : public Exception {
public:
    explicit BadImageFormatException(std::u16string message)
        : Exception(std::move(message), COR_E_BADIMAGEFORMAT) {}
};

class WEXO_EXPORT TypeLoadException : public Exception {
public:
    explicit TypeLoadException(std::u16string message)
        : Exception(std::move(message), COR_E_TYPELOAD) {}
};

class WEXO_EXPORT NotSupportedException : public Exception {
public:
    explicit NotSupportedException(std::u16string message)
        : Exception(std::move(message), COR_E_NOTSUPPORTED) {}
};

class WEXO_EXPORT MissingMethodException : public Exception {
public:
    explicit MissingMethodException(std::u16string message)
        : Exception(std::move(message), COR_E_MISSINGMETHOD) {}
};

// What a member called through reflection threw, kept whole.
class WEXO_EXPORT TargetInvocationException : public Exception {
public:
    // `inner` is the exception in flight (std::current_exception()).
    TargetInvocationException(std::u16string message, std::exception_ptr inner);
    const std::exception_ptr& Inner() const noexcept { return inner_; }
    // The inner exception when it is one of the runtime's, else null.
    const Exception* InnerException() const noexcept { return innerException_; }

private:
    std::exception_ptr inner_;
    const Exception* innerException_ = nullptr;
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

class WEXO_EXPORT ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(std::u16string message)
        : ArgumentException(std::move(message), COR_E_ARGUMENTOUTOFRANGE) {}
};

// An object that is not of the type a cast asked for.
class WEXO_EXPORT InvalidCastException : public Exception {
public:
    explicit InvalidCastException(std::u16string message)
        : Exception(std::move(message), COR_E_INVALIDCAST) {}
};

class WEXO_EXPORT InvalidDataException : public Exception {
public:
    // Without a text of its own: the runtime's default message, so what() never comes empty.
    InvalidDataException() : InvalidDataException(u"Found invalid data while decoding.") {}
    explicit InvalidDataException(std::u16string message)
        : Exception(std::move(message), COR_E_INVALIDDATA) {}
};

}  // namespace Platform::Clr
