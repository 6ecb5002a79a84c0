#pragma once
// Base of classes that expose one or more locks by index, so that callers can lock a section of
// the object with the scoped guard PSync without knowing which lock guards it.
#include <Platform/Threads/ThreadSync.h>

namespace pz {

template <class TSync>
class ThreadSafeSection {
public:
    virtual ~ThreadSafeSection() = default;

    // The lock that guards section index.
    virtual TSync* GetSync(int index) const = 0;

    // Holds the section's lock for its lifetime.
    class PSync {
    public:
        // wait false: one try; IsLocked tells whether it succeeded.
        PSync(const ThreadSafeSection* section, int index, bool wait = true)
        {
            TSync* sync = section ? section->GetSync(index) : nullptr;
            if (sync && sync->StartSync(wait))
                m_pSync = sync;
        }
        ~PSync()
        {
            if (m_pSync)
                m_pSync->StopSync();
        }
        PSync(const PSync&) = delete;
        PSync& operator=(const PSync&) = delete;

        bool IsLocked() const { return m_pSync != nullptr; }

    private:
        TSync* m_pSync = nullptr; // null when nothing is held
    };
};

} // namespace pz
