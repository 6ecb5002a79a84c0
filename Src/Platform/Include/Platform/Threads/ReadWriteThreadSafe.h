#pragma once
// One hold of a pz::ReadWriteSync that knows its kind, so that code handed the hold can upgrade,
// downgrade and release it without tracking the kind itself.
#include <Platform/Threads/ReadWriteSync.h>

namespace pz {

class ReadWriteThreadSafe {
public:
    struct PRWSync {
        PRWSync() = default;
        PRWSync(const PRWSync&) = delete;
        PRWSync& operator=(const PRWSync&) = delete;
        ~PRWSync() { Release(); }

        // Releases a hold taken before, then takes sync's.
        void LockForRead(ReadWriteSync& sync)
        {
            Release();
            sync.LockForRead();
            m_pSync = &sync;
            m_bWrite = false;
        }
        void LockForWrite(ReadWriteSync& sync)
        {
            Release();
            sync.LockForWrite();
            m_pSync = &sync;
            m_bWrite = true;
        }
        // Not atomic: another writer may get in between (see ReadWriteSync).
        void ToWrite()
        {
            if (m_pSync && !m_bWrite) {
                m_pSync->UnlockForReadLockForWrite();
                m_bWrite = true;
            }
        }
        void ToRead()
        {
            if (m_pSync && m_bWrite) {
                m_pSync->UnlockForWriteLockForRead();
                m_bWrite = false;
            }
        }
        void Release()
        {
            if (m_pSync)
                m_pSync->Unlock();
            m_pSync = nullptr;
            m_bWrite = false;
        }
        bool IsHeld() const { return m_pSync != nullptr; }
        bool IsWrite() const { return m_bWrite; }

        ReadWriteSync* m_pSync = nullptr;
        bool m_bWrite = false;
    };
};

} // namespace pz
