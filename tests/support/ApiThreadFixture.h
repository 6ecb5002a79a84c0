#pragma once
// For tests of work carried to the API thread: the platform runs, the test thread (which started
// it) is the API thread, and the test ticks the main timer by hand.
#include "support/PlatformFixture.h"
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

namespace qortest {

class ApiThreadTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pTimer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_pTimer, nullptr);
    }
    // One host tick: every due engine timer and posted shot runs.
    void Tick() { m_pTimer->TimerEvent(); }

    pz::MultiTimer* m_pTimer = nullptr;
};

} // namespace qortest
