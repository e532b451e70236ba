#include "foundation/core/ref_counted.h"

namespace WexoUtils {

// Everything here is inline; the layout of the count base is fixed by what bind states and
// weak-pointer blocks expect.
static_assert(sizeof(details::RefCountBase) == 8);

}  // namespace WexoUtils
