// The MD5 digest (RFC 1321) of the rest of a stream, read in blocks of 1,024 bytes.
#pragma once

#include <cstdint>

#include "foundation/streams/stream.h"
#include "platform/export.h"

// Takes the stream over: it is released and the handle emptied in every case. False for an
// empty handle or a failed read, the digest then undefined.
WEXO_EXPORT bool ComputeStreamMd5(WexoUtils::Stream& stream, uint8_t (&digest)[16]);
