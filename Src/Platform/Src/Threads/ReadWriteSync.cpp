#include <Platform/Threads/ReadWriteSync.h>

namespace pz {

ReadWriteSync::ReadWriteSync(bool readersMayPass) : m_bWritersFirst(!readersMayPass) {}

void ReadWriteSync::TakeRead()
{
    // In writers-first mode a waiting writer holds back new readers even while only readers hold
    // the lock; otherwise readers pass it.
    while (m_nState < 0 || (m_bWritersFirst && m_WritersCond.GetWaitersCount() != 0))
        m_ReadersCond.Wait(m_Sync);
    ++m_nState;
}

void ReadWriteSync::TakeWrite()
{
    while (m_nState != 0)
        m_WritersCond.Wait(m_Sync);
    m_nState = -1;
}

void ReadWriteSync::LockForRead()
{
    m_Sync.StartSync(true);
    TakeRead();
    m_Sync.StopSync();
}

bool ReadWriteSync::TryLockForRead()
{
    m_Sync.StartSync(true);
    bool ok = m_nState >= 0 && m_WritersCond.GetWaitersCount() == 0;
    if (ok)
        ++m_nState;
    m_Sync.StopSync();
    return ok;
}

void ReadWriteSync::LockForWrite()
{
    m_Sync.StartSync(true);
    TakeWrite();
    m_Sync.StopSync();
}

bool ReadWriteSync::TryLockForWrite()
{
    m_Sync.StartSync(true);
    bool ok = m_nState == 0;
    if (ok)
        m_nState = -1;
    m_Sync.StopSync();
    return ok;
}

void ReadWriteSync::Unlock()
{
    m_Sync.StartSync(true);
    if (m_nState != 0) {
        if (m_nState < 0)
            m_nState = 0;
        else
            --m_nState;
        // One writer goes before all readers, in both modes.
        if (m_nState == 0) {
            if (m_WritersCond.GetWaitersCount() != 0)
                m_WritersCond.Signal();
            else if (m_ReadersCond.GetWaitersCount() != 0)
                m_ReadersCond.SignalAll();
        }
    }
    m_Sync.StopSync();
}

// m_Sync is held across the release and the retake, so the converting thread tests the state
// before any thread the release woke; a woken writer that finds the lock taken waits again.
void ReadWriteSync::UnlockForWriteLockForRead()
{
    m_Sync.StartSync(true);
    Unlock();
    TakeRead();
    m_Sync.StopSync();
}

void ReadWriteSync::UnlockForReadLockForWrite()
{
    m_Sync.StartSync(true);
    Unlock();
    TakeWrite();
    m_Sync.StopSync();
}

} // namespace pz
