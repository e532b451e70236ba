// For one scope, the calling thread loses the power to pass over file permissions (what root
// has by default), so permission faults show as they do for any user; restored afterwards.
#pragma once

#include <linux/capability.h>

namespace WexoTest {

class WithoutAccessOverride {
public:
    WithoutAccessOverride();
    ~WithoutAccessOverride();
    WithoutAccessOverride(const WithoutAccessOverride&) = delete;
    WithoutAccessOverride& operator=(const WithoutAccessOverride&) = delete;

    // The permissions bind now (false when the system refused to drop the override).
    bool Active() const { return active_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
    bool active_ = false;
};

}  // namespace WexoTest
