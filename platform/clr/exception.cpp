#include "platform/clr/exception.h"

#include "platform/clr/managed_string.h"
#include "platform/win/utf8.h"

namespace Platform::Clr {

Exception::Exception(std::u16string message, HRESULT hresult)
    : message_(std::move(message)),
      utf8_(Win32::WideToUtf8(FromManaged(message_))),
      hresult_(hresult) {}

}  // namespace Platform::Clr
