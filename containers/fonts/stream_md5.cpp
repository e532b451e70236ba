/*
 * Hashes what is left of a stream block by block with libcrypto, holding the stream locally so
 * that it is released on every way out.
 */
#include "containers/fonts/stream_md5.h"

#include <openssl/evp.h>

#include <memory>

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

bool ComputeStreamMd5(WexoUtils::Stream& stream, uint8_t (&digest)[16]) {
    const WexoUtils::Stream source = std::move(stream);
    stream = WexoUtils::Stream();
    if (!source) return false;
    // Freeing the context clears the working state.
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return false;
    IStream* const input = source;
    unsigned char buffer[1024];
    for (;;) {
        ULONG filled = 0;
        // A read may deliver less than asked without being at the end, so reads repeat until the
        // block is full or one returns zero bytes. The short last block is still hashed, and the
        // next round, which gets nothing, ends the loop.
        while (filled < sizeof buffer) {
            ULONG read = 0;
            if (FAILED(input->Read(buffer + filled, sizeof buffer - filled, &read))) return false;
            if (read == 0) break;
            if (read > sizeof buffer - filled) return false;  // a count past what was asked
            filled += read;
        }
        if (filled == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer, filled) != 1) return false;
    }
    unsigned int length = 0;
    return EVP_DigestFinal_ex(context.get(), digest, &length) == 1 && length == 16;
}
