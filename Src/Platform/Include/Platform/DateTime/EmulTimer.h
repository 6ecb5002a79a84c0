#pragma once
// The timer engine code uses: no tick source of its own, it runs on a multi-timer (null = the
// platform's main timer) whenever its period has elapsed at a base tick. A tick notifies the
// observers, then runs the registered procedure. SingleShot posts a procedure to run once on a
// self-destroying timer; CancelSingleShot drops pending ones by key.
#include <Platform/DateTime/Timer.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

namespace pz {

class MultiTimer;

class EmulTimer : public Timer {
public:
    // A procedure with its cancel key; a null key means the procedure's own identity.
    class TSingleShotProc : public procedure<void> {
    public:
        TSingleShotProc() = default;
        TSingleShotProc(const procedure<void>& proc, const void* pKey) : procedure<void>(proc), m_pKey(pKey) {}
        ~TSingleShotProc() override = default;
        const void* obj_ref() const override { return m_pKey ? m_pKey : procedure<void>::obj_ref(); }

        const void* m_pKey = nullptr;
    };

    // Posts at the call site, recording the caller's file and line in the timer's name.
    class _SingleShotMaker {
    public:
        _SingleShotMaker(const char* file, unsigned long line) : m_File(file), m_Line(line) {}
        // Null key: the procedure's identity. Runs on the main timer.
        bool operator()(unsigned int nDelay, procedure<void> proc, const void* pKey = nullptr) const;

    private:
        const char* m_File;
        unsigned long m_Line;
    };

    // Mix-in whose destruction cancels the pending single shots keyed by the T object.
    template <class T> class CancellableSingleShot {
    public:
        ~CancellableSingleShot() { EmulTimer::CancelSingleShot(static_cast<const void*>(static_cast<T*>(this))); }
    };

    explicit EmulTimer(MultiTimer* pMultiTimer);
    // Unregisters: safe on the ticking thread, also from inside its own tick.
    ~EmulTimer() override;

    // Registers (or updates in place when already registered); false without a multi-timer or
    // when the registration is refused.
    bool Start(uint32 nPeriod, bool flag, bool bSingleShot) override;
    // Stop then Start: the timer moves to the end of the firing order.
    bool Restart(uint32 nPeriod, bool flag, bool bSingleShot) override;
    void Stop() override;
    bool IsRunning() const override { return GetPeriod() != kStopped; }
    void TimerEvent() override;
    // A timer owned through shared_ptr returns itself, so that ticks hold it alive.
    virtual shared_ptr<EmulTimer> GetSafeRef() const { return shared_ptr<EmulTimer>(); }

    // m_pMultiTimer, or the main timer (not started here; null when there is none).
    MultiTimer* GetMultiTimer() const;
    void RegisterCallback(procedure<void> proc);
    void UnregisterCallback();
    const char* GetName() const { return m_Name.GetPtr(); }

    // Runs proc once, nDelay ms from now, on pMultiTimer (null = main timer). False when it
    // cannot be posted (also while that multi-timer is not started); proc is then released uncalled.
    static bool SingleShot(unsigned int nDelay, const TSingleShotProc& proc, MultiTimer* pMultiTimer, const char* file,
                           unsigned long line);
    static void CancelSingleShot(const void* pKey);
    static void CancelSingleShot(MultiTimer* pMultiTimer, const void* pKey);
    template <class P> static void SingleShotProcWrapper(P proc) { (void)proc(); }

private:
    friend class MultiTimer;
    void SetPeriodByMultiTimer(uint32 nPeriod) { SetPeriod(nPeriod); }

    TSingleShotProc m_Proc;
    MultiTimer* m_pMultiTimer;
    int64 m_nLastTick = 0;
    bool m_bSelfOwned = false;
    // A self-owned shot already off its multi-timer (firing or cancelled): its end needs no walk
    // over the timers.
    bool m_bUnlinked = false;
    ThreadSync m_Sync;
    TextA<64> m_Name;
};

} // namespace pz
