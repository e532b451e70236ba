/*
 * Shares one counted block between an owner and its weak references. The owner sets the block's
 * flag on destruction, references test it, and the last count dropped deletes the block.
 */
#include "foundation/core/weak_ptr.h"

namespace WexoUtils::details {

namespace {

void ReleaseBlock(WeakFlagBlock* block) noexcept {
    if (block && block->ReleaseRefImpl()) delete block;
}

}  // namespace

WeakReference::WeakReference(const WeakReference& other) noexcept : block_(other.block_) {
    if (block_) block_->AddRefImpl();
}

WeakReference& WeakReference::operator=(const WeakReference& other) noexcept {
    // Counting up first keeps the block alive when both sides already share it, self-assignment
    // included.
    if (other.block_) other.block_->AddRefImpl();
    ReleaseBlock(std::exchange(block_, other.block_));
    return *this;
}

WeakReference& WeakReference::operator=(WeakReference&& other) noexcept {
    if (this != &other) ReleaseBlock(std::exchange(block_, std::exchange(other.block_, nullptr)));
    return *this;
}

bool WeakReference::IsValid() const noexcept {
    return block_ && block_->invalidated.load(std::memory_order_acquire) == 0;
}

void WeakReference::Reset() noexcept { ReleaseBlock(std::exchange(block_, nullptr)); }

WeakReferenceOwner::WeakReferenceOwner() : block_(new WeakFlagBlock) {}

WeakReferenceOwner::~WeakReferenceOwner() {
    // The flag must be set before the owner's count is dropped, as that may delete the block.
    block_->invalidated.exchange(1, std::memory_order_acq_rel);
    ReleaseBlock(block_);
}

WeakReference WeakReferenceOwner::GetRef() const noexcept {
    // The returned reference adopts a count instead of adding one, so it is added here.
    block_->AddRefImpl();
    return WeakReference(block_);
}

}  // namespace WexoUtils::details
