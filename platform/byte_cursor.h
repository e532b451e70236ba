// Little-endian reading and writing of binary records. The reader is bounded by its window: a
// read past the end fails, and the failure sticks, so a parser checks Failed() once at the end of
// a record instead of after every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/export.h"

namespace WexoUtils {

class WEXO_EXPORT ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // After a failure every read answers 0 and copies nothing, and the position stays put.
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    uint64_t ReadU64();
    // Copies all `n` bytes to `out`, or none when fewer remain.
    void ReadBytes(void* out, size_t n);
    // Moving past the end fails as a read does; the end itself is a valid position.
    void Skip(size_t n);
    void Seek(size_t pos);

    size_t Tell() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool Failed() const { return failed_; }
    // The window's bytes, for searching (a terminator, say) before reading.
    const uint8_t* Data() const { return data_; }

    // A reader over `n` bytes from `pos` of this window; a failed, empty one when they do not fit.
    ByteReader Window(size_t pos, size_t n) const;

private:
    // The next `n` bytes, consumed, or nullptr (and the failure set) when they do not fit.
    const uint8_t* Take(size_t n);
    uint64_t ReadLE(size_t n);

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool failed_ = false;
};

class WEXO_EXPORT ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void WriteU8(uint8_t v) { out_.push_back(v); }
    void WriteU16(uint16_t v) { WriteLE(v, 2); }
    void WriteU32(uint32_t v) { WriteLE(v, 4); }
    void WriteU64(uint64_t v) { WriteLE(v, 8); }
    void WriteBytes(const void* data, size_t n);
    // Overwrites bytes already written, at `pos` from the start of the vector (a size or an
    // offset known only later); throws std::out_of_range when they were not written yet.
    void PatchU16(size_t pos, uint16_t v) { PatchLE(pos, v, 2); }
    void PatchU32(size_t pos, uint32_t v) { PatchLE(pos, v, 4); }

    size_t Tell() const { return out_.size(); }

private:
    void WriteLE(uint64_t v, size_t n);
    void PatchLE(size_t pos, uint64_t v, size_t n);

    std::vector<uint8_t>& out_;
};

}  // namespace WexoUtils
