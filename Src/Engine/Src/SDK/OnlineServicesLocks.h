#pragma once
// Scoped holds of the controller's read/write lock.
#include <Platform/Threads/ReadWriteSync.h>

namespace online_services_detail {

class TSharedLock {
public:
    explicit TSharedLock(pz::ReadWriteSync& lock) : m_Lock(lock) { m_Lock.LockForRead(); }
    ~TSharedLock() { m_Lock.Unlock(); }
    TSharedLock(const TSharedLock&) = delete;
    TSharedLock& operator=(const TSharedLock&) = delete;

private:
    pz::ReadWriteSync& m_Lock;
};

class TExclusiveLock {
public:
    explicit TExclusiveLock(pz::ReadWriteSync& lock) : m_Lock(lock) { m_Lock.LockForWrite(); }
    ~TExclusiveLock() { m_Lock.Unlock(); }
    TExclusiveLock(const TExclusiveLock&) = delete;
    TExclusiveLock& operator=(const TExclusiveLock&) = delete;

private:
    pz::ReadWriteSync& m_Lock;
};

} // namespace online_services_detail
