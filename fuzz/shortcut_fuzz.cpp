// Shortcut files are outside input: reading must stay inside the bytes whatever they hold.
#include <cstddef>
#include <cstdint>

#include "foundation/io/shortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SystemIO::ShellLink::ReadTarget(data, size);
    return 0;
}
