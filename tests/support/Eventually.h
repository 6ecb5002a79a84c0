#pragma once
// Helpers for tests that watch other threads.
#include <Platform/Threads/ThreadSync.h>
#include <chrono>
#include <thread>

namespace qortest {

// Polls until pred holds; the limit only bounds a failing run. pred is called once per poll, so
// it may take a lock when it succeeds.
template <class Pred> bool Eventually(Pred pred, int limitMs = 5000)
{
    for (int i = 0;; ++i) {
        if (pred())
            return true;
        if (i >= limitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Whether another thread could take the lock right now.
inline bool TakenElsewhere(pz::ThreadSync& sync)
{
    bool taken = false;
    std::thread([&] {
        taken = sync.StartSync(false);
        if (taken)
            sync.StopSync();
    }).join();
    return taken;
}

} // namespace qortest
