#pragma once
// Waits for the final report of an asynchronous data provider operation (a grab, a bulk
// download), running the main timer meanwhile as the API thread would: retries of refused
// requests and released objects go through its shots. The deadline only bounds a hang.
#include <DataProvider/DataProviderTypes.h>
#include <Platform/DateTime/MultiTimer.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qorbench {

class AsyncOpWait {
public:
    // Lives while this object does: the operation must have finished before it goes.
    dp::TAsyncOpCallback Callback()
    {
        return dp::TAsyncOpCallback([this](dp::TAsyncOpStatus status, int value) {
            if (status != dp::eAsyncOpFinished)
                return;
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bDone = true;
            m_nResult = value;
            m_Cv.notify_all();
        });
    }
    // False when no final report came within two minutes.
    bool Wait(pz::MultiTimer* timer, int& result)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!m_Cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return m_bDone; })) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            lock.unlock();
            if (timer)
                timer->TimerEvent();
            lock.lock();
        }
        result = m_nResult;
        return true;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    bool m_bDone = false;
    int m_nResult = 0;
};

} // namespace qorbench
