// A colour scheme's XAML text comes from the host: any text is read or refused with the parse
// exception, never a crash or another failure.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/clr/managed_string.h"
#include "platform/win/utf8.h"
#include "platform/wpf/xaml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = Platform::Clr::ToManaged(
        Platform::Win32::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size)));
    try {
        Platform::Wpf::XamlReader::Load(text);
    } catch (const Platform::Wpf::XamlParseException&) {
    }
    return 0;
}
