#include "support/SdkDataTree.h"
#include <API/Error.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Engine/SDK/SDKObject.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <pthread.h>
#include <thread>

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using qortest::SdkArgs;

void ReleaseSdk()
{
    if (qor::SDKPtr)
        static_cast<qorImpl::CSdk*>(qor::SDKPtr)->Release();
}

// Each test starts with no SDK and no platform, and leaves none behind.
class SdkStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qor::SDKPtr, nullptr);
        ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
        qortest::MakeSdkDataTree(m_Dir / "phone");
        m_Args.phone = m_Dir / "phone";
        m_Args.mmc = m_Dir / "phone";
    }
    void TearDown() override
    {
        ReleaseSdk();
        if (pz::Platform::GetPlatformDataPtr())
            pz::Platform::Uninitialize(false);
    }
    qortest::FileScratch m_Dir;
    SdkArgs m_Args;
};

TEST_F(SdkStartupTest, VersionsWithTheSameMajorAreAccepted)
{
    const struct {
        const char* version;
        int result;
    } cases[] = {{"qorSDK/1.0", 0}, {"qorSDK/1.7", 0}, {"other/1", 0}, {"qorSDK/2.0", -39}, {"qorSDK/0.9", -39},
                 {"qorSDK-1.0", -15}, {"", -15}};
    for (const auto& c : cases) {
        SdkArgs args = m_Args;
        args.version = c.version;
        const auto made = args.Create();
        EXPECT_EQ(made.second, c.result) << c.version;
        EXPECT_EQ(made.first != nullptr, c.result == 0) << c.version;
        EXPECT_EQ(qor::SDKPtr, made.first) << c.version;
        ReleaseSdk();
        EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr) << c.version;
    }
}

TEST_F(SdkStartupTest, ASecondCreateReturnsTheSdkAndChangesNothing)
{
    const auto first = m_Args.Create();
    ASSERT_EQ(first.second, 0);
    const pz::TLanguageCode language = qorImpl::SDK::GetUILanguage();
    SdkArgs other;
    other.phone = m_Dir / "elsewhere";
    other.language = "deu";
    const auto second = qor::CreateSDKInstance(qor::String("qorSDK/1.0"), 7, qor::String(other.phone.c_str()),
                                               qor::String(""), qor::Listener<qor::ITimerService>(), qor::DSP_Both,
                                               qor::String("deu"), qor::String(""), true,
                                               qor::Listener<qor::IApiCallLogger>(),
                                               qor::Listener<qor::IProgressListener>(), nullptr);
    EXPECT_EQ(second.first, first.first);
    EXPECT_EQ(second.second, -5);
    EXPECT_FALSE(qor::TypedApiError<int>::useExceptions);
    EXPECT_EQ(qorImpl::SDK::GetUILanguage().m_Language, language.m_Language);
    EXPECT_FALSE(fs::exists(other.phone));
}

TEST_F(SdkStartupTest, TwoEmptyPathsAreRefusedOneIsEnough)
{
    SdkArgs none = m_Args;
    none.phone.clear();
    none.mmc.clear();
    EXPECT_EQ(none.Create(), std::make_pair(static_cast<qor::ISdk*>(nullptr), -15));
    EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);

    SdkArgs phoneOnly = m_Args;
    phoneOnly.mmc.clear();
    phoneOnly.policy = qor::DSP_Phone;
    EXPECT_EQ(phoneOnly.Create().second, 0);
}

// A root through a regular file cannot be written (the tests may run as root).
TEST_F(SdkStartupTest, WriteTestsFollowThePolicy)
{
    qortest::WriteText(m_Dir / "file", "x");
    const std::string bad = m_Dir / "file/root";
    const struct {
        qor::EDataSavePolicy policy;
        bool badPhone, badMmc, equal;
        bool refused;
    } cases[] = {
        {qor::DSP_MemoryCard, true, false, false, false}, {qor::DSP_MemoryCard, false, true, false, true},
        {qor::DSP_Phone, true, false, false, true},       {qor::DSP_Phone, false, true, false, false},
        {qor::DSP_Both, true, false, false, true},        {qor::DSP_Both, false, true, false, true},
        {qor::DSP_Default, false, true, false, true},     {qor::DSP_MemoryCard, true, true, true, true},
        {qor::DSP_Phone, true, true, true, true},
    };
    for (const auto& c : cases) {
        SdkArgs args = m_Args;
        args.policy = c.policy;
        args.phone = c.badPhone ? bad : m_Args.phone;
        args.mmc = c.badMmc ? bad : (c.equal ? args.phone : std::string(m_Dir / "card"));
        const int result = args.Create().second;
        EXPECT_EQ(result == -8, c.refused) << c.policy << " " << c.badPhone << c.badMmc << " gave " << result;
        if (result == -8) {
            EXPECT_EQ(qor::SDKPtr, nullptr);
            EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr) << "the core is released";
        }
        ReleaseSdk();
    }
}

TEST_F(SdkStartupTest, FoldersUnderEachWritableRootAndNoTestFileLeft)
{
    m_Args.mmc = m_Dir / "card";
    m_Args.policy = qor::DSP_Both;
    ASSERT_EQ(m_Args.Create().second, 0);
    const char* const folders[] = {"Data",           "Data/AudioRes", "Data/Maps",           "Data/Res",
                                   "Data/Acq",       "Data/Update",   "Data/Temporary",      "Data/Temporary/Tiles",
                                   "Data/Landmarks", "Data/SceneRes", "Data/Tracks"};
    for (const std::string root : {m_Args.phone, m_Args.mmc}) {
        for (const char* folder : folders)
            EXPECT_TRUE(fs::is_directory(fs::path(root) / folder)) << root << " " << folder;
        EXPECT_FALSE(fs::exists(fs::path(root) / "Data/Tiles")) << root;
        EXPECT_FALSE(fs::exists(fs::path(root) / "__xqtestRW__")) << root;
    }
    EXPECT_TRUE(fs::is_directory(fs::path(m_Args.phone) / "XQcrashlogs"));
    EXPECT_FALSE(fs::exists(fs::path(m_Args.mmc) / "XQcrashlogs"));
    EXPECT_FALSE(fs::exists(fs::path(m_Args.phone) / "Data/XQcrashlogs"));
}

TEST_F(SdkStartupTest, LanguagesDefaultToEnglishAndBadOnesFail)
{
    const struct {
        const char* language;
        const char* speech;
        int result;
        const char* ui;
    } cases[] = {{"", "", 0, "eng"}, {"deu", "", 0, "deu"}, {"de", "fr", 0, "deu"}, {"!!", "", -15, nullptr}};
    for (const auto& c : cases) {
        qortest::RecordingProgress progress;
        SdkArgs args = m_Args;
        args.language = c.language;
        args.ttsLanguage = c.speech;
        args.progress = &progress;
        const auto made = args.Create();
        EXPECT_EQ(made.second, c.result) << c.language;
        if (c.ui) {
            char text[16];
            qorImpl::SDK::GetUILanguage().ToString(text);
            EXPECT_EQ(std::string(text).substr(0, 3), c.ui) << c.language;
        } else {
            EXPECT_EQ(qor::SDKPtr, nullptr);
            EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
        }
        EXPECT_EQ(progress.m_Events, (std::vector<std::string>{"start", "complete " + std::to_string(c.result)}))
            << c.language;
        ReleaseSdk();
    }
}

TEST_F(SdkStartupTest, AMissingResourceFailsBeforeTheListenerHears)
{
    fs::remove(fs::path(m_Args.phone) / "Data/Res/Weather.proto");
    qortest::RecordingProgress progress;
    m_Args.progress = &progress;
    EXPECT_EQ(m_Args.Create(), std::make_pair(static_cast<qor::ISdk*>(nullptr), -36));
    EXPECT_TRUE(progress.m_Events.empty());
    EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
}

// Allocations of a creation refused in turn, spread over the whole creation (each refused run is
// slow): each failure is clean and the next create works.
TEST_F(SdkStartupTest, RefusedAllocationsFailCleanly)
{
    int failures = 0;
    for (uint64 k = 1, next = 2; k < 10000000; std::swap(k, next), next += k) {
        qortest::RecordingProgress progress;
        SdkArgs args = m_Args;
        args.progress = &progress;
        std::pair<qor::ISdk*, int> made;
        uint64 refused = 0;
        {
            // Twice: once the host hooks are in, the memory manager retries a refused request.
            pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(k);
            plan.count = 2;
            qortest::ScopedHeapFaults faults(plan);
            made = args.Create();
            refused = faults.Refused();
        }
        if (made.second == 0) {
            ReleaseSdk();
            // Past the last allocation of a creation; a refusal before it was made good.
            if (refused == 0)
                break;
            continue;
        }
        ++failures;
        EXPECT_EQ(made.first, nullptr) << k;
        EXPECT_EQ(qor::SDKPtr, nullptr) << k;
        if (pz::Platform::GetPlatformDataPtr()) {
            // The platform start failed: reported by every create until a full stop.
            EXPECT_EQ(made.second, -14) << k;
            EXPECT_EQ(args.Create().second, -14) << k;
            pz::Platform::Uninitialize(false);
        } else if (!progress.m_Events.empty()) {
            EXPECT_EQ(progress.m_Events, (std::vector<std::string>{"start", "complete " + std::to_string(made.second)}))
                << k;
        }
        const auto again = args.Create();
        ASSERT_EQ(again.second, 0) << "after refusing allocation " << k << " (" << made.second << ")";
        ReleaseSdk();
        ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr) << k;
    }
    EXPECT_GT(failures, 5);
}

TEST_F(SdkStartupTest, ReleaseRunsTheCleanUpsOnceInOrderAfterTheServices)
{
    static std::vector<std::string> seen;
    seen.clear();
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_EQ(m_Args.Create().second, 0) << cycle;
        qor::SDKPtr->RegisterAPICleanup([] { seen.push_back(sdk_internal::TCollection::Get() ? "first+" : "first"); });
        qor::SDKPtr->RegisterAPICleanup([] { seen.push_back(qor::SDKPtr ? "second" : "second-"); });
        qorImpl::CSdk* sdk = static_cast<qorImpl::CSdk*>(qor::SDKPtr);
        sdk->Release();
        EXPECT_EQ(qor::SDKPtr, nullptr);
        EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
        ReleaseSdk();
    }
    ASSERT_EQ(seen.size(), 200u);
    EXPECT_EQ(seen[0], "first");
    EXPECT_EQ(seen[1], "second");
    EXPECT_EQ(seen[198], "first");
    EXPECT_EQ(seen[199], "second");
}

TEST_F(SdkStartupTest, ATickInsideATickFiresNoTimerAndTheTickerIsTheApiThread)
{
    qortest::RecordingHostTimer host;
    m_Args.timer = &host;
    ASSERT_EQ(m_Args.Create().second, 0);
    ASSERT_NE(host.m_pListener, nullptr);
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(false);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(qorImpl::SDK::CanTickTimer());

    int inner = 0, later = 0;
    bool couldTick = true;
    uint64 ticker = 0;
    // The shots' procedures live on the platform's heap: gone before the platform is.
    {
    pz::procedure<void> first([&] {
        couldTick = qorImpl::SDK::CanTickTimer();
        qorImpl::SDK::TickTimer();
        inner = later;
    });
    pz::procedure<void> second([&] { ++later; });
    ASSERT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(first, &inner), timer, __FILE__, __LINE__));
    ASSERT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(second, &later), timer, __FILE__, __LINE__));

    // The host ticks from its own thread: that thread becomes the API thread.
    std::thread hostThread([&] {
        ticker = static_cast<uint64>(pthread_self());
        host.m_pListener->onTimer();
    });
    hostThread.join();
    }
    EXPECT_FALSE(couldTick);
    EXPECT_EQ(inner, 0) << "the nested tick ran a timer";
    EXPECT_EQ(later, 1);
    const bool registered = !host.m_Starts.empty();
    EXPECT_EQ(pz::Platform::GetPlatformData()->m_MainThreadId == ticker, registered);
    EXPECT_TRUE(qorImpl::SDK::CanTickTimer());
    // Before the host goes: the release tells it to forget the listener.
    ReleaseSdk();
    EXPECT_EQ(host.m_pListener, nullptr);
}

TEST_F(SdkStartupTest, HostNoticesActOncePerChange)
{
    ASSERT_EQ(m_Args.Create().second, 0);
    auto* sdk = static_cast<qorImpl::CSdk*>(qor::SDKPtr);
    sdk_internal::TCollection* r = sdk->GetRegistry();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_ForegroundState, 1u);
    EXPECT_EQ(r->m_DataSavePolicy, qor::DSP_MemoryCard);
    sdk->NotifyBackgroundEvent(qor::BE_Background);
    sdk->NotifyBackgroundEvent(qor::BE_Background);
    EXPECT_EQ(r->m_ForegroundState, 0u);
    qorImpl::SDK::TickTimer();
    sdk->NotifyBackgroundEvent(qor::BE_Foreground);
    EXPECT_EQ(r->m_ForegroundState, 1u);
    sdk->NotifyMemoryCardEvent(qor::MMC_Removed);
    EXPECT_EQ(r->m_MemoryCardState, 1u);
    sdk->Release(static_cast<qor::IShared*>(nullptr));
    sdk->Release();
    EXPECT_EQ(qor::SDKPtr, nullptr);
}

} // namespace
