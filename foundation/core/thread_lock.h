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

    void AcquireExclusive() { m_lock.lock(); }
    void ReleaseExclusive() { m_lock.unlock(); }
    void AcquireShared() { m_lock.lock_shared(); }
    void ReleaseShared() { m_lock.unlock_shared(); }

private:
    std::shared_mutex m_lock;
};

// Holds the lock exclusively for its lifetime.
class WEXO_EXPORT WriteLock {
public:
    explicit WriteLock(ThreadLock& lock) : m_lock(&lock) { m_lock->AcquireExclusive(); }
    explicit WriteLock(ThreadLock* lock) : WriteLock(*lock) {}
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock() { m_lock->ReleaseExclusive(); }

private:
    ThreadLock* m_lock;
};

// Holds the lock shared for its lifetime.
class WEXO_EXPORT ReadLock {
public:
    explicit ReadLock(ThreadLock& lock) : m_lock(&lock) { m_lock->AcquireShared(); }
    explicit ReadLock(ThreadLock* lock) : ReadLock(*lock) {}
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    ~ReadLock() { m_lock->ReleaseShared(); }

private:
    ThreadLock* m_lock;
};

// Base of objects that guard their own state.
class WEXO_EXPORT Lockable {
public:
    ThreadLock& GetLock() const noexcept { return m_lock; }

protected:
    Lockable() = default;
    Lockable(const Lockable&) = delete;
    Lockable& operator=(const Lockable&) = delete;
    ~Lockable() = default;

private:
    mutable ThreadLock m_lock;
};
