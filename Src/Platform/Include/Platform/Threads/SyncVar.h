#pragma once
// A value guarded by its own lock; every assignment wakes the threads that wait for the value to
// change (a transfer's state, a download's progress, a stop flag).
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/WaitCondition.h>
#include <chrono>

namespace pz {

template <class T>
class SyncVar {
public:
    SyncVar() : m_Value() {}
    explicit SyncVar(const T& value) : m_Value(value) {}
    SyncVar(const SyncVar&) = delete;
    SyncVar& operator=(const SyncVar&) = delete;

    // A copy of the value, taken under the lock.
    T Get() const
    {
        bool held = m_Sync.StartSync(true);
        T copy = m_Value;
        if (held)
            m_Sync.StopSync();
        return copy;
    }

    // Replaces the value and wakes every waiter, which tests its predicate again.
    SyncVar& operator=(const T& value)
    {
        bool held = m_Sync.StartSync(true);
        m_Value = value;
        m_Cond.SignalAll();
        if (held)
            m_Sync.StopSync();
        return *this;
    }

    // Runs change(value) under the lock, then wakes every waiter: for changes of several members
    // at once, or that read what they replace.
    template <class Change>
    void Update(Change change)
    {
        bool held = m_Sync.StartSync(true);
        change(m_Value);
        m_Cond.SignalAll();
        if (held)
            m_Sync.StopSync();
    }

    // Blocks until pred(value) holds. Threads waiting at once may wait for different values.
    template <class Pred>
    void WaitUntil(Pred pred) const
    {
        bool held = m_Sync.StartSync(true);
        while (!pred(m_Value))
            m_Cond.Wait(m_Sync);
        if (held)
            m_Sync.StopSync();
    }

    // As WaitUntil, for at most ms milliseconds in all; true when the time ran out with pred
    // still false.
    template <class Pred>
    bool WaitUntilTimeout(Pred pred, uint32 ms) const
    {
        // Wakes for other values must not extend the limit, so it is counted on a steady clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        bool held = m_Sync.StartSync(true);
        bool timedOut = false;
        while (!pred(m_Value)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || m_Cond.WaitTimeout(m_Sync, static_cast<uint32>(left.count()))) {
                timedOut = !pred(m_Value);
                break;
            }
        }
        if (held)
            m_Sync.StopSync();
        return timedOut;
    }

    // Threads blocked in a wait right now: for tests and benchmarks that hand a change only to
    // a waiter already blocked.
    int32 GetWaitersCount() const { return m_Cond.GetWaitersCount(); }

private:
    mutable WaitCondition m_Cond; // signalled on every assignment
    T m_Value;
    mutable ThreadSync m_Sync; // guards the value and the registration of waiters
};

} // namespace pz
