// Binary record input and output: a small interface over a byte source or sink, its form over a
// stream, and a reader of exact byte counts and length-prefixed strings.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/streams/stream.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoUtils::Serialization {

class WEXO_EXPORT IBaseIO {
public:
    virtual ~IBaseIO() = default;
    virtual bool Read(void* data, uint64_t size, uint64_t& read) = 0;
    virtual bool ReadExact(void* data, uint64_t size) = 0;
    virtual bool WriteCounted(const void* data, uint64_t size, uint64_t& written) = 0;
    virtual bool Write(const void* data, uint64_t size) = 0;
    virtual uint64_t GetPosition() = 0;
    virtual uint64_t Seek(int64_t offset, uint32_t origin) = 0;
};

// Works on the given stream; a stream that cannot seek is written through a memory stream whose
// bytes reach it on Flush (or, as a fallback, when this object is destroyed).
class WEXO_EXPORT StreamIO : public IBaseIO {
public:
    explicit StreamIO(Stream stream);
    ~StreamIO() override;
    StreamIO(const StreamIO&) = delete;
    StreamIO& operator=(const StreamIO&) = delete;

    bool Read(void* data, uint64_t size, uint64_t& read) override;
    bool ReadExact(void* data, uint64_t size) override;
    bool WriteCounted(const void* data, uint64_t size, uint64_t& written) override;
    bool Write(const void* data, uint64_t size) override;
    uint64_t GetPosition() override;
    uint64_t Seek(int64_t offset, uint32_t origin) override;

    // Copies what was written since the last flush into a non-seekable target and answers
    // whether all of it arrived; true at once when there is no such target. Bytes already flushed
    // can no longer change in the target.
    bool Flush();

private:
    Stream stream_;
    Stream target_;
    uint64_t flushed_ = 0;  // bytes of the working stream already in the target
};

class WEXO_EXPORT BufferedReader {
public:
    explicit BufferedReader(IBaseIO* io) : io_(io) {}

    // Reads exactly `size` bytes; once a read has failed every later call answers false.
    bool Read(void* data, uint64_t size);
    // A 32-bit little-endian count of UTF-16LE units, then the units; the text ends at the first
    // NUL unit. A count beyond what the source holds fails without allocating for it; on failure
    // `out` is left empty.
    bool ReadString(WexoPlatform::WexoStringT<wchar_t>& out);

    bool IsGood() const { return good_; }

private:
    IBaseIO* io_;
    bool good_ = true;
    std::vector<uint8_t> lookAhead_;
};

}  // namespace WexoUtils::Serialization
