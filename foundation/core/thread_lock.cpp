#include "foundation/core/thread_lock.h"

// The lock and its guards are inline; this unit keeps the component's one source file.
static_assert(sizeof(WriteLock) == sizeof(void*) && sizeof(ReadLock) == sizeof(void*));
