// A slim reader/writer lock with scoped exclusive and shared guards, and a base class that gives
// an object its own lock. Not reentrant: a thread must not take it again, in either mode, while
// it holds it.
#pragma once

#include <shared_mutex>

#include "platform/export.h"

class WEXO_EXPORT ThreadLock {
public:
    ThreadLock() = default;
    ThreadLock(const ThreadLock&) = delete;
    ThreadLock& operator=(const ThreadLock&) = delete;

    void AcquireExclusive() { lock_.lock(); }
    void ReleaseExclusive() { lock_.unlock(); }
    void AcquireShared() { lock_.lock_shared(); }
    void ReleaseShared() { lock_.unlock_shared(); }

private:
    std::shared_mutex lock_;
};

// Holds the lock exclusively for its lifetime.
class WEXO_EXPORT WriteLock {
public:
    explicit WriteLock(ThreadLock& lock) : lock_(&lock) { lock_->AcquireExclusive(); }
    explicit WriteLock(ThreadLock* lock) : WriteLock(*lock) {}
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock() { lock_->ReleaseExclusive(); }

private:
    ThreadLock* lock_;
};

// Holds the lock shared for its lifetime.
class WEXO_EXPORT ReadLock {
public:
    explicit ReadLock(ThreadLock& lock) : lock_(&lock) { lock_->AcquireShared(); }
    explicit ReadLock(ThreadLock* lock) : ReadLock(*lock) {}
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    ~ReadLock() { lock_->ReleaseShared(); }

private:
    ThreadLock* lock_;
};

// Base of objects that guard their own state.
class WEXO_EXPORT Lockable {
public:
    ThreadLock& GetLock() const noexcept { return lock_; }

protected:
    Lockable() = default;
    Lockable(const Lockable&) = delete;
    Lockable& operator=(const Lockable&) = delete;
    ~Lockable() = default;

private:
    mutable ThreadLock lock_;
};
