#include "tests/access_override.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace WexoTest {

namespace {

constexpr unsigned kOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

}  // namespace

WithoutAccessOverride::WithoutAccessOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    if ((saved_[0].effective & kOverrides) == 0) {
        active_ = true;  // nothing to drop
        return;
    }
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    // Only the effective set: the permitted set keeps them, so they can be taken back.
    reduced[0].effective &= ~kOverrides;
    changed_ = active_ = syscall(SYS_capset, &header_, reduced) == 0;
}

WithoutAccessOverride::~WithoutAccessOverride() {
    if (changed_) syscall(SYS_capset, &header_, saved_);
}

}  // namespace WexoTest
