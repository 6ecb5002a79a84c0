#pragma once
// Busy-waiting lock for holds of a few instructions, where a sleeping mutex costs more than the
// spin. Not recursive: a second StartSync(true) by the holder spins forever, so never nest it.
#include <Platform/Types.h>
#include <atomic>

namespace pz {

class SpinThreadSync {
public:
    SpinThreadSync() = default;
    SpinThreadSync(const SpinThreadSync&) = delete;
    SpinThreadSync& operator=(const SpinThreadSync&) = delete;

    // wait: spins, never yielding or sleeping, until held; true. Otherwise one try.
    bool StartSync(bool wait = true);
    // Frees the lock, whoever holds it; true.
    bool StopSync();
    // True while anyone, the caller included, holds the lock.
    bool IsSyncStart() const;

private:
    std::atomic<int32> m_nLock{0}; // 0 = free, 1 = held
};

} // namespace pz
