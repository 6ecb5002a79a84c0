#pragma once
// Fixtures for tests that need a running platform, and a scoped fault plan for the heap.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>
#include <gtest/gtest.h>

namespace qortest {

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

} // namespace qortest
