// Reference-counted byte containers under the memory streams: a caller's fixed array, a caller's
// vector, a private copy, or a growable memory buffer. Several streams may share one container.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/memory/buffer.h"
#include "platform/export.h"
#include "platform/win/types.h"

namespace WexoUtils::DataContainer {

class WEXO_EXPORT Base {
public:
    virtual ~Base();
    virtual HRESULT ReadAt(void* destination, uint64_t length, uint64_t position,
                           uint64_t* read) = 0;
    // Writes past the end grow the container; STG_E_MEDIUMFULL when it cannot hold the range.
    virtual HRESULT WriteAt(const void* source, uint64_t length, uint64_t position,
                            uint64_t* written) = 0;
    virtual bool Resize(uint64_t size) = 0;
    virtual uint64_t Size() = 0;
    virtual bool IsReadOnly() = 0;

    ULONG AddRef() { return ++refs_; }
    ULONG Release();

protected:
    Base() = default;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

private:
    ULONG refs_ = 1;
};

// Containers whose bytes lie in one contiguous array.
class WEXO_EXPORT SingleBufferBase : public Base {
public:
    // The byte at position; null when the container is empty.
    virtual const uint8_t* GetReadPointer(uint64_t position) = 0;
    // Null for the read-only kinds.
    virtual uint8_t* GetWritePointer(uint64_t position) = 0;

    HRESULT ReadAt(void* destination, uint64_t length, uint64_t position, uint64_t* read) override;
    HRESULT WriteAt(const void* source, uint64_t length, uint64_t position,
                    uint64_t* written) override;
};

// A growable memory buffer of its own.
class WEXO_EXPORT MemBuffer : public Base {
public:
    explicit MemBuffer(uint64_t capacity = 0, bool readOnly = false);
    ~MemBuffer() override;

    HRESULT ReadAt(void* destination, uint64_t length, uint64_t position, uint64_t* read) override;
    HRESULT WriteAt(const void* source, uint64_t length, uint64_t position,
                    uint64_t* written) override;
    bool Resize(uint64_t size) override;
    uint64_t Size() override;
    bool IsReadOnly() override { return readOnly_; }

    Memory::Buffer* GetBuffer() { return active_; }

private:
    Memory::Buffer buffer_;
    Memory::Buffer* active_;
    bool readOnly_;
};

// A caller's bytes, read-only; the caller keeps them alive.
class WEXO_EXPORT ConstBuffer : public SingleBufferBase {
public:
    ConstBuffer(const void* data, uint64_t length);

    bool Resize(uint64_t) override { return false; }
    uint64_t Size() override { return length_; }
    bool IsReadOnly() override { return true; }
    const uint8_t* GetReadPointer(uint64_t position) override;
    uint8_t* GetWritePointer(uint64_t) override { return nullptr; }

private:
    const uint8_t* data_;
    uint64_t length_;
};

// A caller's vector, read-only; the caller keeps it alive and unmoved.
template <typename T>
class WEXO_EXPORT ConstVectorRef : public SingleBufferBase {
public:
    explicit ConstVectorRef(const std::vector<T>* vector) : vector_(vector) {}

    bool Resize(uint64_t) override { return false; }
    uint64_t Size() override { return vector_->size(); }
    bool IsReadOnly() override { return true; }
    const uint8_t* GetReadPointer(uint64_t position) override;
    uint8_t* GetWritePointer(uint64_t) override { return nullptr; }

private:
    const std::vector<T>* vector_;
};

// A caller's vector, read-write; writes past the end grow it with zero bytes.
template <typename T>
class WEXO_EXPORT VectorRef : public SingleBufferBase {
public:
    explicit VectorRef(std::vector<T>* vector) : vector_(vector) {}

    bool Resize(uint64_t size) override;
    uint64_t Size() override { return vector_->size(); }
    bool IsReadOnly() override { return false; }
    const uint8_t* GetReadPointer(uint64_t position) override;
    uint8_t* GetWritePointer(uint64_t position) override;

private:
    std::vector<T>* vector_;
};

// A private copy, read-only.
template <typename T>
class WEXO_EXPORT ConstVectorCopy : public SingleBufferBase {
public:
    explicit ConstVectorCopy(std::vector<T>&& bytes) : vector_(std::move(bytes)) {}

    bool Resize(uint64_t) override { return false; }
    uint64_t Size() override { return vector_.size(); }
    bool IsReadOnly() override { return true; }
    const uint8_t* GetReadPointer(uint64_t position) override;
    uint8_t* GetWritePointer(uint64_t) override { return nullptr; }

private:
    std::vector<T> vector_;
};

extern template class WEXO_EXPORT ConstVectorRef<unsigned char>;
extern template class WEXO_EXPORT VectorRef<unsigned char>;
extern template class WEXO_EXPORT VectorRef<char>;
extern template class WEXO_EXPORT ConstVectorCopy<unsigned char>;

}  // namespace WexoUtils::DataContainer
