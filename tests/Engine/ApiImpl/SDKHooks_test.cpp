/*
 * Drives CExternalFunctions and CLogHook against fakes and compares what reaches the host, or what
 * comes back, with exact values. Both hooks are built either from a raw pointer or from a
 * qor::Listener around a shared_ptr, and the tests cover how each behaves once the listener's
 * target has gone. The remaining tests swap services in a ScopedRegistry, which the hooks consult
 * at call time, so a test can query the same hooks object before and after a service appears.
 */
#include "support/ApiThreadFixture.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/SDKHooks.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SDKHooks_test {

namespace {

using sdk_internal::CExternalFunctions;
using sdk_internal::CLogHook;

// Writes each callback into m_Calls as text, so one vector comparison checks the calls, their
// arguments and their order, and also proves that no other call was made.
class RecordingTimerService : public qor::ITimerService {
public:
    void onRegisterListener(qor::ITimerListener*) override { m_Calls.push_back("register"); }
    void onUnregisterListener() override { m_Calls.push_back("unregister"); }
    int onStartTimer(int ms) override
    {
        m_Calls.push_back("start " + std::to_string(ms));
        return m_StartResult;
    }
    void onStopTimer() override { m_Calls.push_back("stop"); }

    // What the host answers to a start. The hooks take 0 as success; the failure test sets -1.
    int m_StartResult = 0;
    std::vector<std::string> m_Calls;
};

// Only the addresses matter: the hooks never touch the timers they are handed.
pz::MultiTimer* TimerAt(int n) { return reinterpret_cast<pz::MultiTimer*>(0x1000 * n); }

using Calls = std::vector<std::string>;

TEST(SDKHooksTimer, OneMainTimerAtATimeAndOnlyItStops)
{
    // Declared outside the inner block so that it outlives the hooks, whose destruction adds the
    // final "unregister".
    RecordingTimerService host;
    {
        CExternalFunctions hooks(&host);
        EXPECT_TRUE(hooks.IsExternalTimerAvailable());
        EXPECT_TRUE(hooks.StartExternalTimer(25, TimerAt(1)));
        EXPECT_FALSE(hooks.IsExternalTimerAvailable());
        // A second timer is refused without asking the host, the same one too.
        EXPECT_FALSE(hooks.StartExternalTimer(50, TimerAt(2)));
        EXPECT_FALSE(hooks.StartExternalTimer(50, TimerAt(1)));
        // Neither a stop for a timer that isn't the registered one nor a stop for null may reach
        // the host or free the slot, so the log still holds just "start 25".
        hooks.StopExternalTimer(TimerAt(2));
        hooks.StopExternalTimer(nullptr);
        EXPECT_EQ(host.m_Calls, (Calls {"start 25"}));
        hooks.StopExternalTimer(TimerAt(1));
        // The first stop emptied the slot, so this repeat adds no second "stop" to the log.
        hooks.StopExternalTimer(TimerAt(1));
        EXPECT_TRUE(hooks.IsExternalTimerAvailable());
        EXPECT_TRUE(hooks.StartExternalTimer(10, TimerAt(2)));
    }
    // Timer 2 was still running when the hooks were destroyed: that gives "unregister" without a
    // "stop" before it. No "register" appears either, as construction from a raw pointer doesn't
    // call it.
    EXPECT_EQ(host.m_Calls, (Calls {"start 25", "stop", "start 10", "unregister"}));
}

TEST(SDKHooksTimer, AFailedStartKeepsTheTimerRegistered)
{
    RecordingTimerService host;
    // A non-zero answer makes StartExternalTimer return false, yet the timer keeps the slot. The
    // start for timer 2 is therefore refused without a host call, and timer 1 must still be
    // stopped to free the slot.
    host.m_StartResult = -1;
    CExternalFunctions hooks(&host);
    EXPECT_FALSE(hooks.StartExternalTimer(25, TimerAt(1)));
    EXPECT_FALSE(hooks.StartExternalTimer(25, TimerAt(2)));
    EXPECT_FALSE(hooks.IsExternalTimerAvailable());
    hooks.StopExternalTimer(TimerAt(1));
    EXPECT_EQ(host.m_Calls, (Calls {"start 25", "stop"}));
}

TEST(SDKHooksTimer, AGoneTimerServiceIsNeverCalled)
{
    auto host = std::make_shared<RecordingTimerService>();
    std::weak_ptr<RecordingTimerService> watch = host;
    Calls seen;
    {
        CExternalFunctions hooks {qor::Listener<qor::ITimerService>(host)};
        EXPECT_TRUE(hooks.IsExternalTimerAvailable());
        // Copied now because the log dies with the host. It is empty, so neither construction from
        // a listener nor the availability query calls the service.
        seen = host->m_Calls;
        host.reset();
        // Expiry here proves that the listener inside the hooks holds no strong reference;
        // otherwise the checks below would run against a live service.
        ASSERT_TRUE(watch.expired());
        EXPECT_FALSE(hooks.IsExternalTimerAvailable());
        EXPECT_FALSE(hooks.StartExternalTimer(25, TimerAt(1)));
        hooks.StopExternalTimer(TimerAt(1));
    }
    EXPECT_TRUE(seen.empty());

    // A listener that never had a target gives the same answers as one whose target has gone.
    CExternalFunctions none {qor::Listener<qor::ITimerService>()};
    EXPECT_FALSE(none.IsExternalTimerAvailable());
    EXPECT_FALSE(none.StartExternalTimer(25, TimerAt(1)));
}

class SDKHooksTickTest : public qortest::ApiThreadTest {
};

TEST_F(SDKHooksTickTest, TheHostTickRunsTheRegisteredMainTimerOnly)
{
    RecordingTimerService host;
    CExternalFunctions hooks(&host);
    int runs = 0;
    pz::procedure<void> shot([&runs]() { ++runs; });
    // With a delay of 0 the shot is due at once, so a tick that reached m_pTimer would run it.
    // That is what gives the zero count after the first onTimer its meaning.
    ASSERT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(shot, &runs), m_pTimer, __FILE__, __LINE__));
    hooks.onTimer();
    EXPECT_EQ(runs, 0);
    // The recording host only notes the interval and never ticks by itself, so the test calls
    // onTimer by hand.
    ASSERT_TRUE(hooks.StartExternalTimer(10, m_pTimer));
    hooks.onTimer();
    EXPECT_EQ(runs, 1);
    hooks.StopExternalTimer(m_pTimer);
}

// Platform strings and the SDK settings need the platform heap.
class SDKHooksOnlineTest : public qortest::PlatformTest {
};

TEST_F(SDKHooksOnlineTest, ControllerNetworkTypesMapToTheFoundations)
{
    qortest::ScopedRegistry registry;
    CExternalFunctions hooks {qor::Listener<qor::ITimerService>()};
    EXPECT_EQ(hooks.GetNetworkType(), 0) << "no controller";
    qortest::FakeOnlineServices& online = *registry.UseOnlineServices();
    // Controller type 0 becomes 1 and 1 becomes 2; the other values tried, including a negative
    // one, fall back to 0, the same answer as with no controller.
    const struct {
        int controller;
        int expected;
    } cases[] = {{0, 1}, {1, 2}, {5, 0}, {2, 0}, {-1, 0}};
    for (const auto& c : cases) {
        online.m_NetworkType = c.controller;
        EXPECT_EQ(hooks.GetNetworkType(), c.expected) << "controller type " << c.controller;
    }
}

TEST_F(SDKHooksOnlineTest, OnlineSettingsComeFromTheControllerOrAreNeutral)
{
    qortest::ScopedRegistry registry;
    CExternalFunctions hooks {qor::Listener<qor::ITimerService>()};
    // Marker values: with no controller GetProxyInfo returns 0 and must leave both output
    // arguments as they were. With a controller, kind 0 overwrites them with an empty host and
    // port 0. It comes last in the loop, so it has to clear "proxy.test" and 3128 from the pass
    // before.
    pz::StringA host("untouched");
    unsigned int port = 7;
    EXPECT_EQ(hooks.GetProxyInfo(host, port), 0);
    EXPECT_STREQ(host.GetString(), "untouched");
    EXPECT_EQ(port, 7u);
    EXPECT_FALSE(hooks.IsSslDisabled());
    EXPECT_EQ(hooks.DefHttpAuthorization().GetLength(), 0u);
    EXPECT_EQ(hooks.GetPublicIp().GetLength(), 0u);

    qortest::FakeOnlineServices& online = *registry.UseOnlineServices();
    // The controller's kind passes on as it is: 1 SOCKS, 2 HTTP, 3 HTTPS, 0 no proxy.
    for (int kind : {1, 2, 3, 0}) {
        online.m_ProxyKind = kind;
        EXPECT_EQ(hooks.GetProxyInfo(host, port), kind);
        EXPECT_STREQ(host.GetString(), kind ? "proxy.test" : "");
        EXPECT_EQ(port, kind ? 3128u : 0u);
    }
    EXPECT_TRUE(hooks.IsSslDisabled());
    EXPECT_STREQ(hooks.DefHttpAuthorization().GetString(), "Bearer t0ken");
    EXPECT_STREQ(hooks.GetPublicIp().GetString(), "10.1.2.3");
}

// The provider's records live on the platform's heap.
class SDKHooksClock : public qortest::PlatformTest {};

TEST_F(SDKHooksClock, PositionTimeOnlyFromALiveDeviceProviderWithAPosition)
{
    qortest::ScopedRegistry registry;
    qortest::FakePositionService positions;
    qortest::FakePositionProvider provider;
    CExternalFunctions hooks {qor::Listener<qor::ITimerService>()};
    // Microseconds of a millisecond fix.
    const int64_t kFix = 1700000000123000;
    enum Setup { eNoService, eNoProvider, eNoPosition, eOtherType, eLive };
    const struct {
        Setup setup;
        bool positionTime;
    } cases[] = {{eNoService, false}, {eNoProvider, false}, {eNoPosition, false}, {eOtherType, false}, {eLive, true}};
    // Every pass sets the service, provider, type and position afresh, so each failing case breaks
    // exactly one condition and inherits nothing from the previous pass.
    for (const auto& c : cases) {
        registry.Lend(registry.m_pPositionService, c.setup == eNoService ? nullptr : &positions);
        positions.m_pProvider = c.setup == eNoProvider ? nullptr : &provider;
        // Type 0 is the one whose position time is accepted; a provider of type 1 is passed over
        // even though it has a position.
        provider.m_Type = c.setup == eOtherType ? 1 : 0;
        // The fake takes milliseconds, 1700000000123, while GetTime gives microseconds,
        // 1700000000123000.
        provider.m_Position = c.setup == eNoPosition ? nullptr : pz::shared_ptr<esm::datatypes::IPosition>(qortest::FakeImprovedPosition(kFix / 1000));
        if (c.positionTime) {
            EXPECT_EQ(hooks.GetCurrentUTC(true).GetTime(), kFix);
            EXPECT_EQ(hooks.GetCurrentUTC(false).GetTime(), kFix);
            continue;
        }
        // With true, only position time will do, and its absence gives 0. With false, the system
        // clock stands in; its exact value can't be predicted, so it is bracketed between two
        // readings.
        EXPECT_EQ(hooks.GetCurrentUTC(true).GetTime(), 0) << "setup " << c.setup;
        pz::Time before;
        before.SetUniversalTime();
        const int64_t now = hooks.GetCurrentUTC(false).GetTime();
        pz::Time after;
        after.SetUniversalTime();
        EXPECT_GE(now, before.GetTime()) << "setup " << c.setup;
        EXPECT_LE(now, after.GetTime()) << "setup " << c.setup;
    }
}

TEST(SDKHooksServices, MemoryReportsReachTheDebugServiceAndTheLanguageTheRegistry)
{
    CExternalFunctions hooks {qor::Listener<qor::ITimerService>()};
    // No registry has been set up by this test yet: the two reports need only return, and the
    // language reads as 0.
    hooks.RAMAllocHit("nowhere.cpp", 1, 2);
    hooks.MaxRAMAllocThresholdHit(3);
    EXPECT_EQ(hooks.GetInterfaceLanguage().m_Language, 0);

    qortest::ScopedRegistry registry;
    qortest::FakeDebug debug;
    registry.Lend(registry.m_pDebug, &debug);
    // The letters are packed with the first in the lowest byte: 0x64 'd', 0x65 'e', 0x75 'u'.
    registry.m_UILanguage.m_Language = 0x756564; // "deu"
    hooks.RAMAllocHit("Tiles.cpp", 42, 4096);
    hooks.MaxRAMAllocThresholdHit(1u << 30);
    EXPECT_EQ(debug.m_Hits, (std::vector<std::string> {"Tiles.cpp:42:4096", "max:1073741824"}));
    EXPECT_EQ(hooks.GetInterfaceLanguage().m_Language, 0x756564);
    EXPECT_FALSE(hooks.LowMemory());
}

class SDKHooksCurlTest : public qortest::PlatformTest {
};

TEST_F(SDKHooksCurlTest, OneShareWhileItLivesAndStaysValid)
{
    CExternalFunctions hooks {qor::Listener<qor::ITimerService>()};
    // The hooks keep no strong reference to the share, so the caller's pointer is what keeps it
    // alive, and a second request during that time returns the same object.
    pz::shared_ptr<pz::CurlShareData> first = hooks.GetCurlShareData();
    ASSERT_TRUE(first);
    EXPECT_NE(first->GetHandle(), nullptr) << "handed out initialised";
    EXPECT_EQ(hooks.GetCurlShareData().get(), first.get());

    // An invalidated share is replaced even while someone still holds it. Keeping first alive also
    // stops its address from being reused, which makes the pointer comparison below reliable.
    first->Invalidate();
    pz::shared_ptr<pz::CurlShareData> second = hooks.GetCurlShareData();
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_TRUE(second->IsValid());

    pz::weak_ptr<pz::CurlShareData> gone = second;
    second.reset();
    ASSERT_TRUE(gone.expired());
    pz::shared_ptr<pz::CurlShareData> third = hooks.GetCurlShareData();
    ASSERT_TRUE(third);
    // Only validity is checked, not a new address, since the allocator may place the third share
    // where the second one was.
    EXPECT_TRUE(third->IsValid());
    EXPECT_EQ(hooks.GetCurlShareData().get(), third.get());
}

class RecordingLogger : public qor::IApiCallLogger {
public:
    void onLog(int level, char* text, unsigned int length) override
    {
        // Builds the string from the given length rather than up to a terminator, so a line cut
        // short by its length is recorded that way.
        m_Lines.push_back(std::to_string(level) + " " + std::string(text, length));
    }
    int onGetLogLevel() const override { return 3; }
    bool onUseSystemLogging() const override { return false; }
    std::vector<std::string> m_Lines;
};

// Leaves onUseSystemLogging to the base class, so the test can see the interface's default, which
// is true.
class DefaultLogger : public qor::IApiCallLogger {
public:
    void onLog(int, char*, unsigned int) override {}
    int onGetLogLevel() const override { return 1; }
};

TEST(SDKLogHook, LinesReachALiveLoggerAndAGoneOneSilencesTheLog)
{
    char line[] = "W text";
    RecordingLogger raw;
    CLogHook byPointer(&raw);
    byPointer.Log(3, line, 6);
    EXPECT_EQ(raw.m_Lines, (std::vector<std::string> {"3 W text"}));
    EXPECT_EQ(byPointer.GetLogLevel(), 3);
    EXPECT_FALSE(byPointer.UseSystemLog());
    EXPECT_FALSE(byPointer.InsertTimePrefixInSystemLogging());

    auto shared = std::make_shared<RecordingLogger>();
    CLogHook byWeak {qor::Listener<qor::IApiCallLogger>(shared)};
    // Length 1 of "W text" must arrive as "W", which shows that the length is passed through.
    byWeak.Log(4, line, 1);
    EXPECT_EQ(shared->m_Lines, (std::vector<std::string> {"4 W"}));
    std::weak_ptr<RecordingLogger> watch = shared;
    shared.reset();
    ASSERT_TRUE(watch.expired());
    // With the logger gone the line is dropped, the level reads as silent and system logging falls
    // back to true.
    byWeak.Log(4, line, 6);
    EXPECT_EQ(byWeak.GetLogLevel(), pz::Log::kSilent);
    // Pins the number itself as well, so a changed value of kSilent would fail here.
    EXPECT_EQ(byWeak.GetLogLevel(), 6);
    EXPECT_TRUE(byWeak.UseSystemLog());

    DefaultLogger plain;
    CLogHook defaults(&plain);
    EXPECT_TRUE(defaults.UseSystemLog()) << "the host keeps the default";
    EXPECT_EQ(defaults.GetLogLevel(), 1);
}

} // namespace

} // namespace SDKHooks_test
} // namespace
