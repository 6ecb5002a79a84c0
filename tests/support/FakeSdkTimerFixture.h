#pragma once
// A fake SDK on a running platform whose test thread is the API thread: the test ticks the main
// timer by hand to run what other threads posted to it.
#include "support/FakeSdkFixture.h"
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

namespace qortest {

class FakeSdkTimerTest : public FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_timer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_timer, nullptr);
    }
    // One host tick: every due engine timer and posted shot runs.
    void Tick() { m_timer->TimerEvent(); }

    pz::MultiTimer* m_timer = nullptr;
};

} // namespace qortest
