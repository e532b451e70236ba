#include "foundation/core/delegate.h"

namespace WexoUtils {

// Two words, copied as such: the host passes delegates by value across the interface.
static_assert(sizeof(Delegate<int(int)>) == 2 * sizeof(void*));

}  // namespace WexoUtils
