#include "platform/clr/exception.h"

#include "platform/clr/managed_string.h"
#include "platform/win/utf8.h"

namespace Platform::Clr {

Exception::Exception(std::u16string message, HRESULT hresult)
    : message_(std::move(message)),
      utf8_(Win32::WideToUtf8(FromManaged(message_))),
      hresult_(hresult) {}

TargetInvocationException::TargetInvocationException(std::u16string message,
                                                     std::exception_ptr inner)
    : Exception(std::move(message), COR_E_TARGETINVOCATION), inner_(std::move(inner)) {
    // inner_ keeps the thrown object where it is, so a pointer to it stays good.
    if (!inner_) return;
    try {
        std::rethrow_exception(inner_);
    } catch (const Exception& e) {
        innerException_ = &e;
    } catch (...) {
    }
}

}  // namespace Platform::Clr
