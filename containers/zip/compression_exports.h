// zlib's deflate and inflate under the library's own names, for the host's other modules. Each
// passes its arguments to zlib unchanged and answers zlib's result.
#pragma once

#include <zlib.h>

#include "platform/export.h"

extern "C" {

// deflateInit_: deflate with the zlib wrapper (window bits 15), memory level 8, default strategy.
WEXO_EXPORT int Vtz_deflateInit_(z_streamp stream, int level, const char* version, int streamSize);
WEXO_EXPORT int Vtz_deflate(z_streamp stream, int flush);
WEXO_EXPORT int Vtz_deflateEnd(z_streamp stream);
// inflateInit2_ with window bits 15: zlib-wrapped data.
WEXO_EXPORT int Vtz_inflateInit_(z_streamp stream, const char* version, int streamSize);
WEXO_EXPORT int Vtz_inflate(z_streamp stream, int flush);
WEXO_EXPORT int Vtz_inflateEnd(z_streamp stream);

}  // extern "C"
