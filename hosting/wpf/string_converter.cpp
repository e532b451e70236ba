/*
 * Converts a managed value's text to wide text, testing for null before reading the string.
 */
#include "hosting/wpf/string_converter.h"

#include "foundation/strings/managed_text.h"

WexoPlatform::WexoStringW WStringConverter::ConvertBack(const Platform::Clr::Value& text) {
    if (text.IsNull()) return {};
    return WexoPlatform::FromManaged(text.Get<std::u16string>());
}
