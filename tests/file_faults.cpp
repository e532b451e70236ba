/*
 * Injects errors into file calls: the constructor makes its object the active one and installs
 * Fault, which counts calls in that object and picks the error, and the destructor removes the
 * hook before clearing the pointer Fault follows.
 */
#include "tests/file_faults.h"

#include <algorithm>
#include <stdexcept>

#include "platform/win/file_api.h"

namespace WexoTest {

namespace {

FileFaults* g_active = nullptr;

int Fault(Platform::Win32::FileCall call, size_t& size) {
    FileFaults& f = *g_active;
    if (call == Platform::Win32::FileCall::Sync) return ++f.syncs == f.failingSync ? EIO : 0;
    if (call == Platform::Win32::FileCall::Close) return ++f.closes == f.failingClose ? EIO : 0;
    if (call == Platform::Win32::FileCall::Rename) {
        if (f.crossDeviceRenames == 0) return 0;
        --f.crossDeviceRenames;
        return EXDEV;
    }
    if (++f.writes == f.failingWrite) return f.writeError;
    if (size > 0 && f.byteBudget == 0) return f.writeError;
    // With 10 bytes left, a write of 16 shrinks to 10 and succeeds; the next nonempty write fails.
    size = static_cast<size_t>(std::min<uint64_t>(size, f.byteBudget));
    if (f.byteBudget != UINT64_MAX) f.byteBudget -= size;
    return 0;
}

}  // namespace

FileFaults::FileFaults() {
    if (g_active) throw std::logic_error("FileFaults: one at a time");
    g_active = this;
    Platform::Win32::SetFileFaultHook(&Fault);
}

FileFaults::~FileFaults() {
    Platform::Win32::SetFileFaultHook(nullptr);
    g_active = nullptr;
}

}  // namespace WexoTest
