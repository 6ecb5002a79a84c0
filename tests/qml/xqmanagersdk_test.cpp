#include "support/QmlSdkDataTree.h"
#include "support/SpinEvents.h"
#include <xqmanager.h>

#include <API/SdkSettings.h>
#include <Engine/ApiImpl/CString.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {
namespace xqmanagersdk_test {

using Qorvane::XqManager;

// In a child: the engine's own SDK over a data tree, made by the first lock holder; the host's
// ticks run the engine's timers and the token reaches the online services. Exits 0 when all
// holds, after the manager released the SDK at process end.
void StartTheEngine()
{
    qortest::UseSdkDataTreeForQml();
    qortest::ScopedMapListStorage storage;
    ::setenv("QOR_TOKEN", "tok-42", 1);
    {
        // Made before anything else: creates the manager and the SDK.
        Qorvane::ServicesManagerLocker locker;
    }
    std::string failure;
    const std::shared_ptr<XqManager> manager = XqManager::instance();
    if (!qor::SDKPtr || manager->manager() != qor::SDKPtr)
        failure += " no SDK;";
    if (!manager->isActive())
        failure += " the engine started no timer;";
    qorImpl::CString token;
    if (qor::SDKPtr && qor::SDKPtr->SdkSettings())
        qor::SDKPtr->SdkSettings()->GetAppAuthorization(token);
    if (token.ConvertToString(0, -1).find("tok-42") == std::string::npos)
        failure += " token '" + token.ConvertToString(0, -1) + "';";
    int shots = 0;
    {
        // On the platform's heap: freed before the SDK takes the platform down.
        pz::procedure<void> shot([&shots] { ++shots; });
        pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(shot, &shots), pz::Platform::GetMainTimer(false),
                                  __FILE__, __LINE__);
        qortest::SpinUntil([&shots] { return shots > 0; });
    }
    if (shots != 1)
        failure += " the ticks ran " + std::to_string(shots) + " engine timers;";
    std::fprintf(stderr, "%s\n", failure.c_str());
    // exit, not _Exit: the manager's static goes and releases the SDK.
    std::exit(failure.empty() ? 0 : 1);
}

TEST(XqManagerSdkDeathTest, TheFirstLockHolderStartsTheEngineWhichTheTicksDrive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartTheEngine(), ::testing::ExitedWithCode(0), "");
}

} // namespace xqmanagersdk_test
} // namespace
