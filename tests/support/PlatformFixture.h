#pragma once
// Fixtures for tests that need a running platform, and a scoped fault plan for the heap.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qortest {

// What runs before each PlatformTest stops its platform, in every test of the program: process-wide
// state of the layers above that lives on the platform's heap and that no SDK's release lets go in
// these tests. Inline, so that a header can register from any program, linked with this fixture
// or not (a benchmark's).
inline std::vector<void (*)()>& ReleasesBeforeEachPlatformStop()
{
    static std::vector<void (*)()> releases;
    return releases;
}
// Registers release once, however often asked.
inline void ReleaseBeforeEachPlatformStop(void (*release)())
{
    std::vector<void (*)()>& releases = ReleasesBeforeEachPlatformStop();
    if (std::find(releases.begin(), releases.end(), release) == releases.end())
        releases.push_back(release);
}

// The threads the process has now (/proc/self/task).
std::size_t ThreadCount();

// Starts the platform before each test and stops it after.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    pz::MemMgr* Mem() const;
};

// Makes the C heap refuse requests while it lives.
class ScopedHeapFaults {
public:
    explicit ScopedHeapFaults(const pz::MemMgr::PFaultPlan& plan) { pz::MemMgr::SetFaultPlan(&plan); }
    // Refuses every request of at least minSize bytes.
    static pz::MemMgr::PFaultPlan AtLeast(unsigned long minSize)
    {
        pz::MemMgr::PFaultPlan plan;
        plan.minSize = minSize;
        return plan;
    }
    // Refuses only the k-th request (1-based) counted from now.
    static pz::MemMgr::PFaultPlan Kth(uint64 k)
    {
        pz::MemMgr::PFaultPlan plan;
        plan.skip = k - 1;
        plan.count = 1;
        return plan;
    }
    // Refuses the k-th request and the next: a host that can compact memory has a refused request
    // asked once more.
    static pz::MemMgr::PFaultPlan KthAndItsRetry(uint64 k)
    {
        pz::MemMgr::PFaultPlan plan = Kth(k);
        plan.count = 2;
        return plan;
    }
    // Refuses nothing: the requests are only counted.
    static pz::MemMgr::PFaultPlan CountOnly()
    {
        pz::MemMgr::PFaultPlan plan;
        plan.skip = ~0ull;
        return plan;
    }
    ~ScopedHeapFaults() { pz::MemMgr::SetFaultPlan(nullptr); }
    uint64 Refused() const { return pz::MemMgr::GetRefusedCount(); }
    uint64 Requests() const { return pz::MemMgr::GetRequestCount(); }
};

// Each heap request of an operation refused in turn: step k refuses only the k-th request made
// while its Refusing() guard lives, and the sweep ends after the first step that was refused
// nothing (the operation then ran whole). Set-up and checks stay outside the guard:
//   for (RefusalSweep sweep; sweep.Next();) { set up; { auto refusing = sweep.Refusing(); op(); } check; }
class RefusalSweep {
public:
    class TRefusing {
    public:
        explicit TRefusing(RefusalSweep& sweep) : m_sweep(sweep), m_plan(ScopedHeapFaults::Kth(sweep.m_step))
        {
            pz::MemMgr::SetFaultPlan(&m_plan);
        }
        TRefusing(const TRefusing&) = delete;
        TRefusing& operator=(const TRefusing&) = delete;
        ~TRefusing()
        {
            m_sweep.m_lastRefused = pz::MemMgr::GetRefusedCount();
            pz::MemMgr::SetFaultPlan(nullptr);
            if (m_sweep.m_lastRefused > 0)
                ++m_sweep.m_refusedSteps;
        }

    private:
        RefusalSweep& m_sweep;
        const pz::MemMgr::PFaultPlan m_plan;
    };

    // Moves to the next step; false once a step was refused nothing.
    bool Next()
    {
        if (m_step > 0 && m_lastRefused == 0)
            return false;
        ++m_step;
        m_lastRefused = 0;
        return true;
    }
    TRefusing Refusing() { return TRefusing(*this); }
    // The request refused in this step, counted from 1.
    uint64 Step() const { return m_step; }
    // Steps in which a request was refused: 0 means the operation asked the heap for nothing.
    uint64 RefusedSteps() const { return m_refusedSteps; }

private:
    uint64 m_step = 0;
    uint64 m_lastRefused = 0;
    uint64 m_refusedSteps = 0;
};

} // namespace qortest
