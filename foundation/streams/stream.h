// The owning handle of one IStream (any implementation) with a boolean convenience interface:
// whole-range reads and writes, seeking, sizes, capability tests, the last error text, cloning
// and copying into another stream in 64 KB blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/com.h"

namespace WexoUtils {

class WEXO_EXPORT Stream {
public:
    Stream() = default;
    // Adds a reference when addRef is set, else adopts the caller's.
    Stream(IStream* stream, bool addRef);
    Stream(const Stream& other);
    Stream(Stream&& other) noexcept;
    ~Stream();
    Stream& operator=(const Stream& other);
    // Safe when both handles hold the same stream, and for a self-move.
    Stream& operator=(Stream&& other) noexcept;

    // Releases the held stream and adopts the given pointer's reference.
    void Attach(IStream* stream);
    operator IStream*() const { return stream_; }
    explicit operator bool() const { return stream_ != nullptr; }

    // Reads until the range is full or the stream delivers nothing; `read` holds the count.
    bool Read(void* data, uint64_t size, uint64_t& read);
    bool ReadExact(void* data, uint64_t size);
    // Writes until done or a call writes less than asked; `written` holds the count.
    bool WriteCounted(const void* data, uint64_t size, uint64_t& written);
    bool Write(const void* data, uint64_t size);

    // The new position, 0 on failure.
    uint64_t Seek(int64_t offset, uint32_t origin);
    uint64_t GetPosition();
    bool SeekToBegin();
    uint64_t GetSize();
    uint64_t GetRemainingSize();
    bool SetSize(uint64_t size);

    bool CanSeek();
    bool CanRead();
    bool CanWrite();
    WexoPlatform::WexoStringT<wchar_t> GetLastErrorMessage();

    // The stream's own clone, or a second handle to this stream when it cannot clone.
    Stream Clone();

    // The rest of this stream into dest. A short write fails the copy.
    bool CopyTo(IStream* dest, uint64_t* copied);
    // Up to count bytes into dest; without `copied` the result is true only when all came.
    bool CopyBytesTo(IStream* dest, uint64_t count, uint64_t* copied);
    bool CopyToStream(Stream dest);
    // Appends up to count bytes to `bytes`; on failure `bytes` keeps its old size.
    bool ReadAppend(std::vector<uint8_t>& bytes, uint64_t count);

private:
    bool StatNoName(STATSTG& stat);

    IStream* stream_ = nullptr;
};

}  // namespace WexoUtils
