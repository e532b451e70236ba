#include "hosting/wpf/string_converter.h"

#include "platform/clr/managed_string.h"

WexoPlatform::WexoStringW WStringConverter::ConvertBack(const Platform::Clr::Value& text) {
    if (text.IsNull()) return {};
    const std::wstring wide = Platform::Clr::FromManaged(text.Get<std::u16string>());
    return WexoPlatform::WexoStringW(wide.data(), static_cast<int32_t>(wide.size()));
}
