/*
 * Gives positioned reads and writes over several kinds of storage: a memory buffer, caller memory,
 * and vectors held by reference or copied. SingleBufferBase checks the range and copies the bytes,
 * asking the concrete kind for its size, growth and pointers; MemBuffer instead hands both
 * operations to its active buffer. Reads past the end come back short but succeed, while writes
 * past the end first have to grow the storage.
 */
#include "foundation/streams/data_container.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace WexoUtils::DataContainer {

namespace {

// `position` is a byte offset and is not checked here; ReadAt and WriteAt ask only for positions
// inside the data. An empty vector gives null, so no offset is added to a null pointer.
template <typename T>
const uint8_t* StartOf(const std::vector<T>& vector, uint64_t position) {
    return vector.empty() ? nullptr : reinterpret_cast<const uint8_t*>(vector.data()) + position;
}

}  // namespace

Base::~Base() = default;

ULONG Base::Release() {
    // The count is kept in a local because `refs_` no longer exists after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT SingleBufferBase::ReadAt(void* destination, uint64_t length, uint64_t position,
                                 uint64_t* read) {
    const uint64_t size = Size();
    uint64_t n = 0;
    // This test keeps the subtraction from wrapping. With size 10, position 8 and length 5, two
    // bytes are read; at or past the end the result is zero bytes and S_OK.
    if (position < size) {
        n = std::min(length, size - position);
        if (n) {
            const uint8_t* source = GetReadPointer(position);
            if (!source) return E_FAIL;
            std::memcpy(destination, source, n);
        }
    }
    if (read) *read = n;
    return S_OK;
}

HRESULT SingleBufferBase::WriteAt(const void* source, uint64_t length, uint64_t position,
                                  uint64_t* written) {
    // An empty write does not grow the storage, even at a position past the end.
    if (length == 0) return S_OK;
    // The end of the range must exist and fit before anything is touched.
    if (position > UINT64_MAX - length) return STG_E_MEDIUMFULL;
    const uint64_t end = position + length;
    // Writing 2 bytes at position 6 of a 4-byte vector resizes it to 8, and bytes 4 and 5 become
    // zero. A write that fits never changes the size.
    if (end > Size() && !Resize(end)) return STG_E_MEDIUMFULL;
    // Must come after Resize, which may move the storage and leave an earlier pointer dangling.
    uint8_t* target = GetWritePointer(position);
    if (!target) return E_FAIL;
    if (written) *written = length;
    std::memcpy(target, source, length);
    return S_OK;
}

// ---- memory buffer ----

MemBuffer::MemBuffer(uint64_t capacity, bool readOnly) : active_(&buffer_), readOnly_(readOnly) {
    if (capacity) buffer_.Reserve(capacity);
}

MemBuffer::~MemBuffer() = default;

HRESULT MemBuffer::ReadAt(void* destination, uint64_t length, uint64_t position, uint64_t* read) {
    uint64_t n = 0;
    if (!active_->Read(destination, length, &n, position)) return E_FAIL;
    if (read) *read = n;
    return S_OK;
}

HRESULT MemBuffer::WriteAt(const void* source, uint64_t length, uint64_t position,
                           uint64_t* written) {
    if (length == 0) return S_OK;
    // Also keeps the sum below from wrapping, where it picks the error: a failed write reaching
    // past the current size reports a full medium, one inside it a plain failure.
    if (position > UINT64_MAX - length) return STG_E_MEDIUMFULL;
    // Without a count the buffer writes all or nothing.
    if (!active_->Write(source, length, nullptr, position, true))
        return position + length > active_->Size() ? STG_E_MEDIUMFULL : E_FAIL;
    if (written) *written = length;
    return S_OK;
}

bool MemBuffer::Resize(uint64_t size) { return active_->Resize(size); }

uint64_t MemBuffer::Size() { return active_->Size(); }

// ---- caller-backed and copied kinds ----

ConstBuffer::ConstBuffer(const void* data, uint64_t length)
    : data_(static_cast<const uint8_t*>(data)), length_(data ? length : 0) {}

const uint8_t* ConstBuffer::GetReadPointer(uint64_t position) {
    // Null data was given length 0 by the constructor, so this test covers it too.
    return length_ ? data_ + position : nullptr;
}

template <typename T>
const uint8_t* ConstVectorRef<T>::GetReadPointer(uint64_t position) {
    return StartOf(*vector_, position);
}

template <typename T>
bool VectorRef<T>::Resize(uint64_t size) {
    if (size > 0x7FFFFFFFFFFFFFFFull) return false;
    try {
        // If memory runs out, the vector keeps its old contents and the false answer becomes
        // STG_E_MEDIUMFULL in WriteAt.
        vector_->resize(static_cast<size_t>(size), T(0));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

template <typename T>
const uint8_t* VectorRef<T>::GetReadPointer(uint64_t position) {
    return StartOf(*vector_, position);
}

template <typename T>
uint8_t* VectorRef<T>::GetWritePointer(uint64_t position) {
    return const_cast<uint8_t*>(StartOf(*vector_, position));
}

template <typename T>
const uint8_t* ConstVectorCopy<T>::GetReadPointer(uint64_t position) {
    return StartOf(vector_, position);
}

// The member templates are defined in this source file, so other files can link only against the
// element types listed here. All are one byte wide, which lets element counts serve as byte sizes.
template class ConstVectorRef<unsigned char>;
template class VectorRef<unsigned char>;
template class VectorRef<char>;
template class ConstVectorCopy<unsigned char>;

}  // namespace WexoUtils::DataContainer
