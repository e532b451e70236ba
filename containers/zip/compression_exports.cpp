/*
 * Forwards each call to zlib; the version text and structure size come from the caller, so zlib's
 * check at initialisation covers the headers the caller was built with, not this module's.
 */
#include "containers/zip/compression_exports.h"

#include <zlib.h>

extern "C" {

int Vtz_deflateInit_(z_streamp stream, int level, const char* version, int streamSize) {
    return deflateInit_(stream, level, version, streamSize);
}

int Vtz_deflate(z_streamp stream, int flush) { return deflate(stream, flush); }

int Vtz_deflateEnd(z_streamp stream) { return deflateEnd(stream); }

int Vtz_inflateInit_(z_streamp stream, const char* version, int streamSize) {
    return inflateInit2_(stream, MAX_WBITS, version, streamSize);
}

int Vtz_inflate(z_streamp stream, int flush) { return inflate(stream, flush); }

int Vtz_inflateEnd(z_streamp stream) { return inflateEnd(stream); }

}  // extern "C"
