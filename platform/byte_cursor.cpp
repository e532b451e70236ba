/*
 * Moves a bounded cursor over little-endian bytes, and appends or patches such bytes in a vector.
 * Reads and skips go through Take, so one bounds check and one sticky flag serve them, while Seek
 * and Window check for themselves.
 */
#include "platform/byte_cursor.h"

#include <cstring>
#include <stdexcept>

namespace WexoUtils {

const uint8_t* ByteReader::Take(size_t n) {
    // Compares with what is left instead of adding to pos_, so a huge n cannot wrap around and
    // pass.
    if (failed_ || n > size_ - pos_) {
        failed_ = true;
        return nullptr;
    }
    const uint8_t* at = data_ + pos_;
    pos_ += n;
    return at;
}

uint64_t ByteReader::ReadLE(size_t n) {
    const uint8_t* p = Take(n);
    if (!p) return 0;
    uint64_t v = 0;
    // Goes from the last byte to the first: the bytes 03 04 give 0x0403.
    for (size_t i = n; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

uint8_t ByteReader::ReadU8() { return static_cast<uint8_t>(ReadLE(1)); }
uint16_t ByteReader::ReadU16() { return static_cast<uint16_t>(ReadLE(2)); }
uint32_t ByteReader::ReadU32() { return static_cast<uint32_t>(ReadLE(4)); }
uint64_t ByteReader::ReadU64() { return ReadLE(8); }

void ByteReader::ReadBytes(void* out, size_t n) {
    if (const uint8_t* p = Take(n); p && n) std::memcpy(out, p, n);
}

void ByteReader::Skip(size_t n) { Take(n); }

void ByteReader::Seek(size_t pos) {
    if (failed_ || pos > size_)
        failed_ = true;
    else
        pos_ = pos;
}

ByteReader ByteReader::Window(size_t pos, size_t n) const {
    if (pos > size_ || n > size_ - pos) {
        ByteReader empty;
        empty.failed_ = true;
        return empty;
    }
    return ByteReader(data_ + pos, n);
}

void ByteWriter::WriteBytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
}

void ByteWriter::WriteLE(uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::PatchLE(size_t pos, uint64_t v, size_t n) {
    // Checked before the loop, so a throw leaves the vector unchanged.
    if (pos > out_.size() || n > out_.size() - pos)
        throw std::out_of_range("patch outside the bytes written");
    for (size_t i = 0; i < n; ++i) out_[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace WexoUtils
