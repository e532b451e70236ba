/*
 * Task memory comes straight from the C heap.
 */
#include "platform/win/com.h"

#include <cstdlib>

// malloc(0) may return null, which would look like a failed allocation.
void* CoTaskMemAlloc(size_t cb) { return std::malloc(cb == 0 ? 1 : cb); }

void CoTaskMemFree(void* pv) { std::free(pv); }
