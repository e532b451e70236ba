// Saving images by MIME type: the encoder is found by its MIME type, "image/jpeg" gets quality
// 95, and an image the encoder refuses is saved again as a 24-bit copy.
#pragma once

#include <vector>

#include "foundation/imaging/image.h"
#include "platform/export.h"

namespace WexoUtils {

// The class id of the first encoder whose MIME type equals the text, ASCII case ignored.
WEXO_EXPORT bool GetEncoderClsid(const wchar_t* mimeType, CLSID& clsid);

namespace details {

// Encodes into out (appended only on success); the stream-taking entry point writes these bytes.
WEXO_EXPORT bool SaveImageToBuffer(Gdiplus::Image* image, const wchar_t* mimeType,
                                   std::vector<BYTE>& out);

}  // namespace details

}  // namespace WexoUtils
