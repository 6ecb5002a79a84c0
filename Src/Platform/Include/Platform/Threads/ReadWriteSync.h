#pragma once
// Read/write lock: many readers or one writer, with writers preferred on release and, unless
// readers may pass, also over newly arriving readers, so a steady flow of readers cannot starve a writer.
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/WaitCondition.h>

namespace pz {

class ReadWriteSync {
public:
    // readersMayPass: new readers go ahead of waiting writers (one engine user wants that; the
    // rest pass false).
    explicit ReadWriteSync(bool readersMayPass = false);
    ReadWriteSync(const ReadWriteSync&) = delete;
    ReadWriteSync& operator=(const ReadWriteSync&) = delete;

    // Read holds are counted, not owned: a thread may take several and releases each with Unlock.
    void LockForRead();
    // False while a writer holds the lock or any writer waits, whatever the mode.
    bool TryLockForRead();
    // Not re-entrant: a writer that takes a read or write hold again deadlocks.
    void LockForWrite();
    bool TryLockForWrite();
    // Releases one hold of either kind (the state decides which); nothing on a free lock. The last
    // hold going wakes one waiting writer, or else every waiting reader.
    void Unlock();

    // Downgrade and upgrade release first and then retake, so they are not atomic: a waiter may be
    // woken between, but the converting thread tests the state before it can run.
    void UnlockForWriteLockForRead();
    // Waits until every other reader has left.
    void UnlockForReadLockForWrite();

private:
    // Both take their hold with m_Sync held, waiting as long as needed.
    void TakeRead();
    void TakeWrite();

    ThreadSync m_Sync; // guards the state and the registration of waiters in both conditions
    WaitCondition m_ReadersCond;
    WaitCondition m_WritersCond;
    bool m_bWritersFirst;
    int32 m_nState = 0; // 0 free, n > 0 read holds, -1 written
};

} // namespace pz
