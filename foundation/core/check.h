// Checked preconditions, beside the log: WEXO_CHECK(condition) holds in every build;
// WEXO_DCHECK(condition) is checked only in builds without NDEBUG and otherwise not evaluated.
// A failed check writes a FATAL line naming the condition (log destinations and standard error)
// and aborts the process.
#pragma once

#include "platform/export.h"

namespace WexoUtils {

[[noreturn]] WEXO_EXPORT void CheckFailed(const char* file, int line, const char* condition);

}  // namespace WexoUtils

#define WEXO_CHECK(condition) \
    ((condition) ? (void)0 : ::WexoUtils::CheckFailed(__FILE__, __LINE__, #condition))

#ifdef NDEBUG
#define WEXO_DCHECK(condition) ((void)sizeof(!(condition)))
#else
#define WEXO_DCHECK(condition) WEXO_CHECK(condition)
#endif
