#include <Platform/Threads/ReadMostlySync.h>

#include <thread>

namespace pz {

int ReadMostlySync::ThreadSlot()
{
    static std::atomic<uint32> next{0};
    thread_local const int slot = int(next.fetch_add(1, std::memory_order_relaxed) % uint32(kSlots));
    return slot;
}

void ReadMostlySync::lock()
{
    m_writer.lock();
    // Sequentially consistent against the readers' count-then-look: either the reader sees the
    // flag and steps back, or the writer sees its count and waits for it.
    m_writing.store(true, std::memory_order_seq_cst);
    for (TSlot& slot : m_slots)
        while (slot.m_readers.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
}

void ReadMostlySync::unlock()
{
    m_writing.store(false, std::memory_order_release);
    m_writer.unlock();
}

void ReadMostlySync::lock_shared()
{
    std::atomic<int32>& readers = m_slots[ThreadSlot()].m_readers;
    for (;;) {
        readers.fetch_add(1, std::memory_order_seq_cst);
        if (!m_writing.load(std::memory_order_seq_cst))
            return;
        readers.fetch_sub(1, std::memory_order_release);
        // Blocks while the writer holds; the writer that follows it, if any, is met on the retry.
        std::lock_guard<std::mutex> wait(m_writer);
    }
}

void ReadMostlySync::unlock_shared() { m_slots[ThreadSlot()].m_readers.fetch_sub(1, std::memory_order_release); }

} // namespace pz
