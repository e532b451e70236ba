#include "foundation/core/any.h"

namespace WexoUtils {

// The buffer holds the table pointer of an in-place holder and a value of up to 8 bytes, or the
// pointer to a heap holder; the heap flag follows it.
static_assert(sizeof(Any::DataBuffer) == 24);
static_assert(sizeof(Any::Holder<double, true, true>) == Any::DataBuffer::kSize);
static_assert(Any::DataBuffer::kInPlace<double> && !Any::DataBuffer::kInPlace<GUID>);

}  // namespace WexoUtils
