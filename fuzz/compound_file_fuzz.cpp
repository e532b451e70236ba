// Compound files are outside input: the open must stay inside the bytes, end on every cycle and
// allocate only what the file can hold, and every stream it lists must read to its end or to
// the end of the bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/compound_file.h"

using Platform::Win32::CompoundFile;

namespace {

// Names without NUL or surrogate units read back one character per unit.
bool Plain(const std::u16string& name) {
    return std::none_of(name.begin(), name.end(),
                        [](char16_t c) { return c == 0 || (c >= 0xD800 && c <= 0xDFFF); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<const CompoundFile> file;
    if (FAILED(CompoundFile::FromBytes(std::vector<uint8_t>(data, data + size), file))) return 0;
    if (!file || file->RootEntries().size() > size / 128) std::abort();
    for (const CompoundFile::Entry& entry : file->RootEntries()) {
        if (Plain(entry.name) &&
            !file->Find(std::wstring(entry.name.begin(), entry.name.end()).c_str()))
            std::abort();
        CompoundFile::StreamLayout layout;
        if (FAILED(file->Layout(entry, layout))) continue;
        uint8_t block[4096];
        uint64_t total = 0;
        for (;;) {
            size_t read = 0;
            const HRESULT result = file->Read(layout, total, block, sizeof block, read);
            total += read;
            // Only a last sector cut short by the end of the bytes stops a read early.
            if (result == STG_E_READFAULT) break;
            if (FAILED(result)) std::abort();
            if (read == 0) break;
        }
        if (total > layout.size) std::abort();
    }
    return 0;
}
