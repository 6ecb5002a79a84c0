/*
 * Checks when the resource updater asks for new data, what it does with the result, and which
 * resources the SDK requires or has built in. The fixture puts a resource root and a data root
 * into a scratch folder, and a fake online controller with an application listener behind the
 * updater. A test then spoils one condition, lays out files or calls the finish callback itself,
 * so no test waits for a server. The updater is made at its first use because its constructor
 * already moves earlier downloads into place: files have to be there before. What a transfer
 * thread reports reaches the application only when the test ticks.
 */
#include "Platform/IO/FileTestUtil.h"
#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/FakeSdkServices.h"
#include <Engine/ApiImpl/SDKHooks.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKResources.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/System.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace SDKResources_test {

namespace {

using qortest::U16;

// The application's side of the updater: it answers whether updates are allowed and records the
// ready notice. The other callbacks play no part here.
class AppOffboard : public qor::IOffboardListener {
public:
    void onConnectionStatusUpdated(bool) override {}
    void onWorldwideRoadMapSupportDisabled(EReason) override {}
    void onWorldwideRoadMapSupportStatus(EStatus) override {}
    bool isResourcesUpdateAllowed() override { return m_bAllowed; }
    void onResourcesReadyToDeploy() override
    {
        ++m_nReady;
        // Kept so that a test can tell a notice given on the ticking thread from one given on the
        // transfer's thread.
        m_ReadyThread = std::this_thread::get_id();
    }
    bool m_bAllowed = true;
    int m_nReady = 0;
    std::thread::id m_ReadyThread;
};

class SdkResourcesTest : public qortest::ApiThreadTest {
public:
    void SetUp() override
    {
        // The base goes first: the paths below are set on the platform data, which has to exist by
        // then.
        ApiThreadTest::SetUp();
        // Two separate roots, so that a test can tell whether a file is looked for under both.
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(U16(m_Dir / "res").c_str(), true,
                                                                             U16(m_Dir / "data").c_str(), true));
        Online();
    }
    // Every condition of a check holding.
    void Online()
    {
        // Fetched anew each time, as one case takes the services away altogether.
        m_pOnline = m_Registry.UseOnlineServices();
        // Service 10 is the one the updater needs. The offline case lists 9 and 11 instead, so a
        // neighbour's number is not enough.
        m_pOnline->m_Online = {10};
        m_pOnline->m_NetworkType = 0;
        m_pOnline->m_Urls[10] = "https://res.example/v1";
        m_App.m_bAllowed = true;
        m_pOnline->SetOffboardListener(qor::Listener<qor::IOffboardListener>(&m_App));
    }
    void TearDown() override
    {
        // The updater goes before the online services and the platform it was working with.
        m_pUpdater.reset();
        // The settings live on the platform heap: gone before the platform is.
        m_Registry.UseOnlineServices(false);
        pz::Platform::StopMainTimer();
        ApiThreadTest::TearDown();
    }
    // The path is relative to the scratch folder, so it must start with "res/" or "data/" to land
    // in one of the two roots. Missing parent folders are made.
    void Make(const std::string& rel, const std::string& text = "x")
    {
        std::filesystem::create_directories(std::filesystem::path(m_Dir / rel).parent_path());
        qortest::WriteText(m_Dir / rel, text);
    }
    // Made at the first call and kept for the test. Construction has effects on the files, so Make
    // comes before this.
    sdk_internal::CResourceUpdater& Updater()
    {
        if (!m_pUpdater)
            m_pUpdater.reset(new sdk_internal::CResourceUpdater());
        return *m_pUpdater;
    }
    // GetReqURL answers null when no request may be sent; a std::string cannot be built from null,
    // so that answer gets a text of its own.
    std::string Url()
    {
        const char* url = Updater().GetReqURL();
        return url ? url : "<null>";
    }

    // Declared first and therefore destroyed last, after everything that may still use files in
    // it.
    qortest::FileScratch m_Dir;
    qortest::ScopedRegistry m_Registry;
    // Renewed by each Online(). After UseOnlineServices(false) it must not be used until Online()
    // ran again.
    qortest::FakeOnlineServices* m_pOnline = nullptr;
    AppOffboard m_App;
    std::unique_ptr<sdk_internal::CResourceUpdater> m_pUpdater;
};

TEST_F(SdkResourcesTest, RequestUrlOnlyWhenEveryConditionHolds)
{
    const std::string url = "https://res.example/v1/res_upd/" + std::to_string(sdk_resources::GetAppResId());
    EXPECT_EQ(sdk_resources::GetAppResId(), 13u) << "the OS type number";
    EXPECT_EQ(Url(), url);
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the fixture
        // comes in as the argument.
        void (*spoil)(SdkResourcesTest&);
    } cases[] = {
        {"service offline", [](SdkResourcesTest& t) { t.m_pOnline->m_Online = {9, 11}; }},
        {"network type 1", [](SdkResourcesTest& t) { t.m_pOnline->m_NetworkType = 1; }},
        {"listener refuses", [](SdkResourcesTest& t) { t.m_App.m_bAllowed = false; }},
        {"no listener", [](SdkResourcesTest& t) { t.m_pOnline->SetOffboardListener({}); }},
        {"no service URL", [](SdkResourcesTest& t) { t.m_pOnline->m_Urls.clear(); }},
        {"no controller", [](SdkResourcesTest& t) { t.m_Registry.UseOnlineServices(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything is put right before each case, so exactly one condition is missing when the
        // URL is asked for.
        Online();
        c.spoil(*this);
        // The same updater answers throughout, so the conditions are looked at on each call and
        // not once at construction.
        EXPECT_EQ(Url(), "<null>");
    }
}

// ResourceUpdateFinish takes the number of new resources and an error. The test passes 0 with
// error 5 for a failed check and 0 with 0 for a good one without news; only the good one sets the
// time that holds back the next request.
TEST_F(SdkResourcesTest, GoodCheckHoldsTheNextOneBackUntilTheBackground)
{
    sdk_internal::CResourceUpdater& u = Updater();
    EXPECT_EQ(u.GetLastCheck().GetTime(), 0);
    {
        qortest::ScopedCaptureLog log;
        u.ResourceUpdateFinish(0, 5);
        EXPECT_EQ(log.Matching("No application resource updates ( err 5 ) !").size(), 1u);
    }
    EXPECT_EQ(u.GetLastCheck().GetTime(), 0) << "a failed check does not count";
    // No time was stored, so the next request may go out at once.
    EXPECT_NE(Url(), "<null>");

    // A lower bound taken just before the call, as the exact time stored cannot be known.
    pz::Time before;
    before.SetUniversalTime();
    u.ResourceUpdateFinish(0, 0);
    EXPECT_GE(u.GetLastCheck().GetTime(), before.GetTime());
    EXPECT_EQ(Url(), "<null>") << "seven hours must pass";
    // Forgets the stored time, which lifts the wait without seven hours having to pass.
    u.ResetLastCheck();
    EXPECT_NE(Url(), "<null>");
}

TEST_F(SdkResourcesTest, ReadyResourcesReachTheApplicationAtTheNextTick)
{
    sdk_internal::CResourceUpdater& u = Updater();
    qortest::ScopedCaptureLog log;
    // Finishes on a thread of its own, as a transfer would, with two new resources and no error.
    std::thread transfer([&] { u.ResourceUpdateFinish(2, 0); });
    // Joined before the checks, so the log line is there and a notice given on that thread would
    // already have been counted.
    transfer.join();
    EXPECT_EQ(log.Matching("2 new application resources ready !").size(), 1u);
    EXPECT_EQ(m_App.m_nReady, 0) << "never on the transfer thread";
    // The notice waits for the tick and is then given on the thread that ticks, here the test's.
    Tick();
    EXPECT_EQ(m_App.m_nReady, 1);
    EXPECT_EQ(m_App.m_ReadyThread, std::this_thread::get_id());
}

TEST_F(SdkResourcesTest, ConstructionAppliesEarlierDownloads)
{
    Make("res/Data/Res/Icon.db", "old");
    // The part after ResDownload/ repeats the path under the resource root, which tells where the
    // file belongs.
    Make("res/Data/Temporary/ResDownload/Data/Res/Icon.db", "new");
    qortest::ScopedCaptureLog log;
    // The constructor does the work: the old file is replaced before any request is made.
    sdk_internal::CResourceUpdater& u = Updater();
    EXPECT_EQ(qortest::ReadText(m_Dir / "res/Data/Res/Icon.db"), "new");
    EXPECT_EQ(log.Matching("New resource update success : ").size(), 1u);
    EXPECT_EQ(u.GetReqId(), 0xA000000u);
    EXPECT_EQ(static_cast<qorImpl::TOffboardDataTransferStatistics*>(u.GetTransferStats())->GetServiceGroup(), 10u);
    ASSERT_EQ(u.GetUpdater().GetResourceFolders().size(), 1u);
    EXPECT_EQ(qortest::U8(u.GetUpdater().GetResourceFolders()[0].GetString()), "Data/Res/");
}

TEST_F(SdkResourcesTest, RequiredExceptionsTakeTheCertificateBundleFirst)
{
    // Reads the range anew at each call and copies it, since the hook below changes its contents.
    auto list = [this] {
        const auto range = Updater().GetRequiredExceptions();
        return std::vector<uint32_t>(range.first, range.second);
    };
    EXPECT_EQ(list(), (std::vector<uint32_t>{0, 1, 3, 4, 5, 6, 8, 10, 11, 12, 14, 15, 16}));
    // The HTTP layer's hook, from a thread of its own.
    sdk_internal::CExternalFunctions hooks{qor::Listener<qor::ITimerService>()};
    // Called through the base class, as the HTTP layer knows it, and joined so that the change is
    // complete before the list is read again.
    std::thread([&hooks] { static_cast<pz::ExternalFunctions&>(hooks).SSLNeedCacertBundleResource(); }).join();
    // Only the first place changes, from 0 to 9; the other twelve numbers and their order stay.
    EXPECT_EQ(list(), (std::vector<uint32_t>{9, 1, 3, 4, 5, 6, 8, 10, 11, 12, 14, 15, 16}));
}

TEST_F(SdkResourcesTest, CheckResourcesStopsAtTheFirstMissingOne)
{
    // In the order in which the check goes through them; the loop below relies on it.
    const char* const resources[] = {"Data/Res/Translations.proto", "Data/Res/Icon.db",
                                     "Data/Res/Countries.proto",    "Data/Res/MapScheme.proto",
                                     "Data/Res/Traffic.proto",      "Data/Res/Renderer/Fonts2.chf",
                                     "Data/Res/Renderer/Font-2.sys", "Data/SceneRes/Basic1.style",
                                     "Data/Res/Weather.proto"};
    // The same nine as the log names them, with backslashes and with the pattern in place of the
    // one style file.
    const char* const logged[] = {"Data\\Res\\Translations.proto", "Data\\Res\\Icon.db",
                                  "Data\\Res\\Countries.proto",    "Data\\Res\\MapScheme.proto",
                                  "Data\\Res\\Traffic.proto",      "Data\\Res\\Renderer\\Fonts2.chf",
                                  "Data\\Res\\Renderer\\Font-2.sys", "Data\\SceneRes\\Basic*.style",
                                  "Data\\Res\\Weather.proto"};
    // Found under either root.
    std::vector<std::string> paths;
    // Even places go under res, odd ones under data, so a check that looked under one root only
    // would fail.
    for (size_t i = 0; i < 9; ++i) {
        paths.push_back(m_Dir / ((i % 2 ? "data/" : "res/") + std::string(resources[i])));
        Make((i % 2 ? "data/" : "res/") + std::string(resources[i]));
    }
    EXPECT_TRUE(sdk_resources::CheckResources());
    // With number 3 missing, files 3 and 8 are both away and the log must name number 3 alone. For
    // the last one there is nothing later to take away.
    for (size_t missing = 0; missing < 9; ++missing) {
        SCOPED_TRACE(resources[missing]);
        // The last one goes too: only the first missing one is named.
        const std::vector<size_t> gone = missing == 8 ? std::vector<size_t>{8} : std::vector<size_t>{missing, 8};
        // Renamed, not deleted, so the same file can be put back for the next round.
        for (size_t i : gone)
            std::filesystem::rename(paths[i], paths[i] + ".gone");
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(sdk_resources::CheckResources());
        const auto lines = log.Matching("Resource not found: ");
        // Fatal, because the lines after it read the first entry.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find(std::string("Resource not found: ") + logged[missing]), std::string::npos)
            << lines[0].text;
        EXPECT_EQ(lines[0].level, pz::Log::eFatal);
        // Back in place before the next round, which must start from a complete set.
        for (size_t i : gone)
            std::filesystem::rename(paths[i] + ".gone", paths[i]);
    }
    // The style is a pattern: any Basic*.style will do.
    std::filesystem::rename(paths[7], m_Dir / "data/Data/SceneRes/BasicNight.style");
    EXPECT_TRUE(sdk_resources::CheckResources());
}

TEST_F(SdkResourcesTest, BuiltInContentItems)
{
    // The variant is process-wide, so it is put back at the end for the tests that follow.
    const uint32_t kept = pz::TAppVariant::GetAppVariant();
    pz::TAppVariant::SetAppVariant(pz::TAppVariant::kDefaultVariant);
    const struct {
        unsigned id, type;
        bool builtIn;
    } cases[] = {{333, 2, true}, {275, 6, true}, {2, 333, false}, {276, 6, false}, {333, 6, false}};
    // An item is the pair of id and type, in that order: 333 with 2 is built in, the swapped 2
    // with 333 is not, and neither is 333 with the type of another item.
    for (const auto& c : cases) {
        EXPECT_EQ(sdk_resources::IsResource(c.id, c.type), c.builtIn) << c.id << "," << c.type;
        EXPECT_EQ(qorImpl::SDK::IsSDKResource(c.id, c.type), c.builtIn);
    }
    // This variant selects another table. It holds 276 with 6, which was refused above, and shares
    // 333 with 2.
    pz::TAppVariant::SetAppVariant(0xFEFFFF);
    EXPECT_TRUE(sdk_resources::IsResource(276, 6)) << "the other table's third item";
    EXPECT_TRUE(sdk_resources::IsResource(333, 2));
    EXPECT_FALSE(sdk_resources::IsResource(2, 333));
    pz::TAppVariant::SetAppVariant(kept);
}

} // namespace

} // namespace SDKResources_test
} // namespace
