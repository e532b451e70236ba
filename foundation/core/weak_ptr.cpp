#include "foundation/core/weak_ptr.h"

namespace WexoUtils::details {

namespace {

void ReleaseBlock(WeakFlagBlock* block) noexcept {
    if (block && block->ReleaseRefImpl()) delete block;
}

}  // namespace

WeakReference::WeakReference(const WeakReference& other) noexcept : m_block(other.m_block) {
    if (m_block) m_block->AddRefImpl();
}

WeakReference& WeakReference::operator=(const WeakReference& other) noexcept {
    if (other.m_block) other.m_block->AddRefImpl();
    ReleaseBlock(std::exchange(m_block, other.m_block));
    return *this;
}

WeakReference& WeakReference::operator=(WeakReference&& other) noexcept {
    if (this != &other) ReleaseBlock(std::exchange(m_block, std::exchange(other.m_block, nullptr)));
    return *this;
}

bool WeakReference::IsValid() const noexcept {
    return m_block && m_block->invalidated.load(std::memory_order_acquire) == 0;
}

void WeakReference::Reset() noexcept { ReleaseBlock(std::exchange(m_block, nullptr)); }

WeakReferenceOwner::WeakReferenceOwner() : m_block(new WeakFlagBlock) {}

WeakReferenceOwner::~WeakReferenceOwner() {
    m_block->invalidated.exchange(1, std::memory_order_acq_rel);
    ReleaseBlock(m_block);
}

WeakReference WeakReferenceOwner::GetRef() const noexcept {
    m_block->AddRefImpl();
    return WeakReference(m_block);
}

}  // namespace WexoUtils::details
