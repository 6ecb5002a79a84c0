#pragma once
// Reader-writer lock for data read on many threads at once and written seldom: each reader counts
// itself in a slot of its own cache line, so readers on different threads write no shared line
// and run side by side; a writer raises a flag and waits until every slot has drained. Writers
// go first: a reader that meets the flag steps back and waits for the writer.
//
// The member names are the standard library's, so that std::shared_lock and std::unique_lock
// hold it. Neither hold is re-entrant: a reader that reads again while a writer waits deadlocks.
#include <Platform/Types.h>

#include <atomic>
#include <mutex>

namespace pz {

class ReadMostlySync {
public:
    ReadMostlySync() = default;
    ReadMostlySync(const ReadMostlySync&) = delete;
    ReadMostlySync& operator=(const ReadMostlySync&) = delete;

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

private:
    // Threads take slots in turn; more threads than slots share them, which stays correct.
    static constexpr int kSlots = 32;
    // 128 bytes apart: two slots never share a 64-byte line, however the lock itself is aligned
    // (the engine's allocator does not honour over-alignment).
    struct TSlot {
        std::atomic<int32> m_readers{0};
        char m_pad[128 - sizeof(std::atomic<int32>)];
    };

    static int ThreadSlot();

    TSlot m_slots[kSlots];
    std::atomic<bool> m_writing{false};
    // Orders the writers; a reader that stepped back waits on it for the writer to finish.
    std::mutex m_writer;
};

} // namespace pz
