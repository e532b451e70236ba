// Saving images by MIME type: the encoder is found by its MIME type, "image/jpeg" gets quality
// 95, and an image the encoder refuses is saved again as a 24-bit copy.
#pragma once

#include <vector>

#include "foundation/imaging/image.h"
#include "foundation/streams/stream.h"
#include "platform/export.h"

namespace WexoUtils {

// The class id of the first encoder whose MIME type equals the text, ASCII case ignored.
WEXO_EXPORT bool GetEncoderClsid(const wchar_t* mimeType, CLSID& clsid);

// Encodes the image and writes the file into the stream; false (and nothing written) when the
// stream is empty, no encoder has the MIME type or encoding fails.
WEXO_EXPORT bool SaveImageToStream(Gdiplus::Image* image, const wchar_t* mimeType, Stream stream);

namespace details {

// Encodes into out (appended only on success); the stream-taking entry point writes these bytes.
WEXO_EXPORT bool SaveImageToBuffer(Gdiplus::Image* image, const wchar_t* mimeType,
                                   std::vector<BYTE>& out);

}  // namespace details

}  // namespace WexoUtils
