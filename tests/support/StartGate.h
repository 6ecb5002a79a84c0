#pragma once
// Lets a number of threads start together, so that what they do next overlaps: each Arrive
// blocks until all parties have arrived.
#include <condition_variable>
#include <mutex>

namespace qortest {

class StartGate {
public:
    explicit StartGate(int parties) : m_nWaiting(parties) {}
    void Arrive()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (--m_nWaiting == 0)
            m_Open.notify_all();
        m_Open.wait(lock, [&] { return m_nWaiting == 0; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Open;
    int m_nWaiting;
};

} // namespace qortest
