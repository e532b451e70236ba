// zlib's deflate and inflate under the library's own names, for the host's other modules. Each
// passes its arguments to zlib unchanged and answers zlib's result. The stream is zlib's z_stream:
// callers include <zlib.h> for it; this header only names it, so it builds without zlib's headers.
#pragma once

#include "platform/export.h"

extern "C" {

struct z_stream_s;

// deflateInit_: deflate with the zlib wrapper (window bits 15), memory level 8, default strategy.
WEXO_EXPORT int Vtz_deflateInit_(z_stream_s* stream, int level, const char* version,
                                 int streamSize);
WEXO_EXPORT int Vtz_deflate(z_stream_s* stream, int flush);
WEXO_EXPORT int Vtz_deflateEnd(z_stream_s* stream);
// inflateInit2_ with window bits 15: zlib-wrapped data.
WEXO_EXPORT int Vtz_inflateInit_(z_stream_s* stream, const char* version, int streamSize);
WEXO_EXPORT int Vtz_inflate(z_stream_s* stream, int flush);
WEXO_EXPORT int Vtz_inflateEnd(z_stream_s* stream);

}  // extern "C"
