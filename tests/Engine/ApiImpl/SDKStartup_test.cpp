/*
 * Starts and releases the real SDK over a small data tree and checks what each creation returns,
 * what it leaves on disk and in the process, and in which order the release takes it apart.
 * Creation goes through SdkArgs, whose fields a test changes before it calls Create; the answer is
 * a pair of the SDK pointer and a code, 0 for success. One group makes each start-up step fail by
 * replacing the callback that makes its service, another refuses heap requests one after the
 * other. SDK, platform and service callbacks are process-wide, so each test has to release what it
 * started. Objects allocated from the platform's heap must be gone before that release, hence the
 * inner blocks.
 */
#include "support/PlatformFixture.h"
#include "support/SdkDataTree.h"
#include "support/SdkServiceRecord.h"
#include <API/Error.h>
#include <Engine/ApiImpl/LocalizationImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/Prompt.h>
#include <Engine/SDK/SDKHttp.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Engine/SDK/SDKObject.h>
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Utils/Platform.h>
#include <Sphere/Layers/StyleSizeFactors.h>
#include <Sphere/MapSchemeResource.h>

#include <pthread.h>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include <filesystem>
#include <gtest/gtest.h>

namespace {
namespace SDKStartup_test {

namespace {

namespace fs = std::filesystem;
using qortest::SdkArgs;

// Does nothing without an SDK, so a test may release early and TearDown can still call it again.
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
        // Fatal: with an SDK or a platform left over, a creation here would not be a first one.
        ASSERT_EQ(qor::SDKPtr, nullptr);
        ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
        qortest::MakeSdkDataTree(m_Dir / "phone");
        m_Args.phone = m_Dir / "phone";
        // By default both roots are the same folder; tests that need a separate card change this.
        m_Args.mmc = m_Dir / "phone";
    }
    void TearDown() override
    {
        ReleaseSdk();
        // A failed start of the platform can leave it behind without an SDK, so it is stopped
        // separately.
        if (pz::Platform::GetPlatformDataPtr())
            pz::Platform::Uninitialize(false);
    }
    // Declared first and so destroyed last, once the other members no longer use files in it.
    qortest::FileScratch m_Dir;
    SdkArgs m_Args;
    qortest::ScopedMapListStorage m_MapStorage;
};

// The world map step opens the tree's world map over its two region maps, and the database is
// the process-wide reader until the SDK goes.
TEST_F(SdkStartupTest, TheWorldMapDatabaseIsOpenAndTheProcessWideReader)
{
    ASSERT_EQ(m_Args.Create().second, 0);
    {
        // Let go before the SDK takes the platform down.
        const pz::shared_ptr<CWorldMapDB> world = qorImpl::SDK::GetMapMgr();
        ASSERT_TRUE(world);
        EXPECT_TRUE(world->IsOpen());
        EXPECT_EQ(qortest::FileNameOf(qortest::Utf8(world->GetWorldMapPath().GetString())), "WM_1_0.map");
        ASSERT_NE(world->GetStorage()->GetMapList(), nullptr);
        EXPECT_EQ(world->GetStorage()->GetMapList()->GetRegionCount(), 2u);
        // The same object through its base class, not a second reader on the same file.
        EXPECT_EQ(DBReader::GetDBReaderSingleton().get(), static_cast<DBReader::CDBReader*>(world.get()));
    }
    // Released here and not in TearDown, to show that it works once the block has let go of the
    // database.
    ReleaseSdk();
}

// The map scheme is made on first use by the SDK's create callback, which loads the file through
// the process-wide instance. A file that does not load ends in one message, not in the callback
// entering itself again.
TEST_F(SdkStartupTest, TheMapSchemeLoadsOnFirstUseAndABrokenFileEndsInOneMessage)
{
    const std::string file = (fs::path(m_Dir / "phone") / "Data/Res/MapScheme.proto").string();
    mapschemewriter::TMapScheme description;
    description.schemes.emplace_back();
    description.schemes.back().id = std::string("default-day");
    // Replaces the tree's own file with one scheme, whose id the test can recognise after loading.
    qortest::WriteText(file, mapschemewriter::WriteMapScheme(description));
    ASSERT_EQ(m_Args.Create().second, 0);
    {
        // Held in a block because the scheme must be let go before the SDK is released.
        const pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = qorImpl::SDK::GetMapScheme();
        ASSERT_TRUE(scheme);
        EXPECT_STREQ(scheme->GetDefScheme().GetId().GetString(), "default-day");
        EXPECT_EQ(mapcustomization::CMapSchemeResource::Instance(nullptr), scheme);
    }
    ReleaseSdk();
    // The release drops the process-wide instance too. A scheme that stayed would hide the broken
    // file written next.
    EXPECT_FALSE(mapcustomization::CMapSchemeResource::Instance(nullptr));

    // Text that is no map scheme; the start-up succeeds all the same, since a scheme that cannot
    // be loaded is not fatal.
    qortest::WriteText(file, "xq_mapscheme");
    qortest::RecordingLogger logger;
    SdkArgs args = m_Args;
    args.logger = &logger;
    ASSERT_EQ(args.Create().second, 0);
    // Counts the lines that hold the message, so that two reports can be told from one.
    const auto reports = [&logger]() {
        size_t n = 0;
        for (const auto& line : logger.m_Lines)
            n += line.second.find("<SDK><GetMapScheme> Cannot load map scheme resource from") != std::string::npos;
        return n;
    };
    // The start-up's generic categories ask first; the message comes once whoever asks.
    EXPECT_FALSE(qorImpl::SDK::GetMapScheme());
    // Start-up has asked once already and this test asks again, but the failure is reported a
    // single time.
    EXPECT_EQ(reports(), 1u);
    ReleaseSdk();
}

// The first load selects the SDK's language; a file whose names cannot be had in it is still
// kept, with the one message.
TEST_F(SdkStartupTest, TheMapSchemeIsNamedInTheSdkLanguageAndAFailedSelectionIsReported)
{
    const std::string file = (fs::path(m_Dir / "phone") / "Data/Res/MapScheme.proto").string();
    mapschemewriter::TMapScheme description;
    description.schemes.emplace_back();
    description.schemes.back().id = std::string("default-day");
    // With translations the name comes out in German and nothing is reported; without them the
    // name is empty and there is one report.
    const struct {
        bool translations;
        const char* name;
        size_t reports;
    } cases[] = {{true, "Tag", 0}, {false, "", 1}};
    for (const auto& c : cases) {
        // The description is reused, so the translations of the round before are taken out first.
        description.translations.reset();
        if (c.translations) {
            // French stands first, so taking simply the first language would give "Jour" and not
            // "Tag".
            mapschemewriter::TLanguage fra, deu;
            fra.code = std::string("fra");
            fra.strings = {"Jour"};
            deu.code = std::string("deu");
            deu.strings = {"Tag"};
            description.translations = std::vector<mapschemewriter::TLanguage>{fra, deu};
        }
        qortest::WriteText(file, mapschemewriter::WriteMapScheme(description));
        qortest::RecordingLogger logger;
        SdkArgs args = m_Args;
        args.logger = &logger;
        args.language = "deu";
        ASSERT_EQ(args.Create().second, 0);
        {
            const pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = qorImpl::SDK::GetMapScheme();
            // Not null in either case: a scheme without names is still a scheme, unlike the broken
            // file in the test above.
            ASSERT_TRUE(scheme) << c.name;
            EXPECT_EQ(pz::StringA(scheme->GetDefScheme().GetName()).GetString(), std::string(c.name));
            size_t n = 0;
            for (const auto& line : logger.m_Lines)
                n += line.second.find("<SDK><GetMapScheme> Cannot load map scheme resource from") != std::string::npos;
            EXPECT_EQ(n, c.reports) << c.name;
        }
        ReleaseSdk();
    }
}

// Only the number after the slash decides: 1.0 and 1.7 pass, 2.0 and 0.9 give -39. The name before
// the slash is not compared, so "other/1" passes, also without a minor number. Text without a
// slash gives -15.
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
        // The returned pointer, the code and the global pointer have to tell the same story in
        // each case.
        EXPECT_EQ(made.first != nullptr, c.result == 0) << c.version;
        EXPECT_EQ(qor::SDKPtr, made.first) << c.version;
        ReleaseSdk();
        // Holds after a refusal as well, where ReleaseSdk had no SDK to release.
        EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr) << c.version;
    }
}

TEST_F(SdkStartupTest, ASecondCreateReturnsTheSdkAndChangesNothing)
{
    const auto first = m_Args.Create();
    ASSERT_EQ(first.second, 0);
    // Taken before the second creation, to compare with afterwards.
    const pz::TLanguageCode language = qorImpl::SDK::GetUILanguage();
    SdkArgs other;
    other.phone = m_Dir / "elsewhere";
    other.language = "deu";
    // Called directly, with another language, another folder and another policy, so that any
    // argument taken over by mistake would show below.
    const auto second = qor::CreateSDKInstance(qor::String("qorSDK/1.0"), 7, qor::String(other.phone.c_str()),
                                               qor::String(""), qor::Listener<qor::ITimerService>(), qor::DSP_Both,
                                               qor::String("deu"), qor::String(""), true,
                                               qor::Listener<qor::IApiCallLogger>(),
                                               qor::Listener<qor::IProgressListener>(), nullptr);
    // The caller gets the running SDK together with -5, so a non-null pointer alone does not mean
    // that a new one was made.
    EXPECT_EQ(second.first, first.first);
    EXPECT_EQ(second.second, -5);
    EXPECT_FALSE(qor::TypedApiError<int>::useExceptions);
    EXPECT_EQ(qorImpl::SDK::GetUILanguage().m_Language, language.m_Language);
    // The second creation did not get as far as making folders.
    EXPECT_FALSE(fs::exists(other.phone));
}

TEST_F(SdkStartupTest, TwoEmptyPathsAreRefusedOneIsEnough)
{
    SdkArgs none = m_Args;
    // Refused before the platform is started, so there is nothing to take down.
    none.phone.clear();
    none.mmc.clear();
    EXPECT_EQ(none.Create(), std::make_pair(static_cast<qor::ISdk*>(nullptr), -15));
    EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);

    SdkArgs phoneOnly = m_Args;
    phoneOnly.mmc.clear();
    // The policy names the root that is given; the card's stays empty.
    phoneOnly.policy = qor::DSP_Phone;
    EXPECT_EQ(phoneOnly.Create().second, 0);
}

// A root through a regular file cannot be written (the tests may run as root).
TEST_F(SdkStartupTest, WriteTestsFollowThePolicy)
{
    qortest::WriteText(m_Dir / "file", "x");
    const std::string bad = m_Dir / "file/root";
    // The policy decides which root must be writable. With the card policy a bad phone root passes
    // and a bad card is refused, with the phone policy it is the other way round, and with both
    // either one is enough to refuse. The default policy also refuses a bad card.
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
        // Compares only whether the code is -8, the refusal of the write test.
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
    // A card of its own, so that the folders under each root can be told apart.
    m_Args.mmc = m_Dir / "card";
    m_Args.policy = qor::DSP_Both;
    ASSERT_EQ(m_Args.Create().second, 0);
    const char* const folders[] = {"Data",           "Data/AudioRes", "Data/Maps",           "Data/Res",
                                   "Data/Acq",       "Data/Update",   "Data/Temporary",      "Data/Temporary/Tiles",
                                   "Data/Landmarks", "Data/SceneRes", "Data/Tracks"};
    for (const std::string& root : {m_Args.phone, m_Args.mmc}) {
        for (const char* folder : folders)
            EXPECT_TRUE(fs::is_directory(fs::path(root) / folder)) << root << " " << folder;
        // Tiles belongs under Data/Temporary, as listed above, and not directly under Data.
        EXPECT_FALSE(fs::exists(fs::path(root) / "Data/Tiles")) << root;
        // The file with which writing was tried out is removed again under both roots.
        EXPECT_FALSE(fs::exists(fs::path(root) / "__xqtestRW__")) << root;
    }
    // The crash logs have one place: beside Data under the phone root, neither inside Data nor on
    // the card.
    EXPECT_TRUE(fs::is_directory(fs::path(m_Args.phone) / "XQcrashlogs"));
    EXPECT_FALSE(fs::exists(fs::path(m_Args.mmc) / "XQcrashlogs"));
    EXPECT_FALSE(fs::exists(fs::path(m_Args.phone) / "Data/XQcrashlogs"));
}

// A first start makes the writable icon database inside the resource root's Data/Res folder; the
// name's generic separators never end up in a file name.
TEST_F(SdkStartupTest, TheWritableIconDatabaseIsMadeInTheResourceFolder)
{
    // Makes sure that it is the creation that makes the file and not the data tree.
    ASSERT_FALSE(fs::exists(fs::path(m_Args.phone) / "Data/Res/RWIcon.db"));
    ASSERT_EQ(m_Args.Create().second, 0);
    EXPECT_TRUE(fs::is_regular_file(fs::path(m_Args.phone) / "Data/Res/RWIcon.db"));
    // Where a backslash is an ordinary character, a path passed on unconverted would make one file
    // with the whole path as its name. The walk over the tree would find it wherever it landed.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_Args.phone))
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
    ReleaseSdk();

    // A damaged one stops the start-up and stays as it was: neither set aside nor made anew.
    const std::string file = (fs::path(m_Args.phone) / "Data/Res/RWIcon.db").string();
    const std::string junk(200, 'q');
    qortest::WriteText(file, junk);
    qortest::RecordingLogger logger;
    SdkArgs args = m_Args;
    args.logger = &logger;
    // The code differs from the -36 that a missing required resource gives: this file may be
    // absent, but not damaged.
    EXPECT_EQ(args.Create(), std::make_pair(static_cast<qor::ISdk*>(nullptr), -6));
    EXPECT_TRUE(logger.Has(pz::Log::eFatal, "<SDK><Startup> RW icon resource init failed from "));
    // The content is compared in full, so an attempt to repair or rewrite it would show.
    EXPECT_EQ(qortest::ReadText(file), junk);
    EXPECT_FALSE(fs::exists(file + ".bad"));
}

TEST_F(SdkStartupTest, LanguagesDefaultToEnglishAndBadOnesFail)
{
    // An empty language means English, two-letter codes are accepted and come out as three
    // letters, and a text that is no code gives -15. The last column is null where no SDK is
    // expected.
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
            // Only the first three letters are compared; ToString may write more after them.
            EXPECT_EQ(std::string(text).substr(0, 3), c.ui) << c.language;
        } else {
            EXPECT_EQ(qor::SDKPtr, nullptr);
            EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
        }
        // The start was already announced when a bad language is found, so the listener is also
        // told the end, with the failing code.
        EXPECT_EQ(progress.m_Events, (std::vector<std::string>{"start", "complete " + std::to_string(c.result)}))
            << c.language;
        ReleaseSdk();
    }
}

TEST_F(SdkStartupTest, AMissingResourceFailsBeforeTheListenerHears)
{
    // One of the required files; the check for them comes before the listener is told of the
    // start, so there are no events at all.
    fs::remove(fs::path(m_Args.phone) / "Data/Res/Weather.proto");
    qortest::RecordingProgress progress;
    m_Args.progress = &progress;
    EXPECT_EQ(m_Args.Create(), std::make_pair(static_cast<qor::ISdk*>(nullptr), -36));
    EXPECT_TRUE(progress.m_Events.empty());
    EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
}

namespace startup_steps {

using qortest::RecordingLogger;

// The platform's report when it stops, with a flavour that asks for it (see SdkArgs).
constexpr char kNoLeak[] = "<MEMORY REPORT> TOTAL leaks : 0 bytes";
// Passed to each creation whose log is searched for kNoLeak.
constexpr unsigned int kReportingVariant = 0x01020304u;

// Refuses the heap's next requests from the moment it is armed until it goes.
struct HeapTrap {
    // Counting starts here: Kth(1) means the very next request, not the first one of the creation.
    void Arm()
    {
        // Twice: with the host hooks in, the memory manager tries a refused request again.
        pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(1);
        plan.count = 2;
        // Puts the faults in force until the trap is destroyed or armed anew.
        m_Faults.emplace(plan);
    }
    // Gives 0 for a trap never armed; after a hit it tells how many requests were really turned
    // down.
    uint64 Refused() const { return m_Faults ? m_Faults->Refused() : 0; }
    // Empty until armed, so a trap that is merely declared changes nothing.
    std::optional<qortest::ScopedHeapFaults> m_Faults;
};

// The services each creation made through MakeService, by step, in the order they were asked for.
struct Trail {
    // Its last entry tells how far the start-up came.
    std::vector<std::string> made;
    // One removal for each callback set, run by the destructor.
    std::vector<std::function<void()>> undo;
    // Lives as long as the trail, so a trap armed within a callback still holds after the callback
    // returned.
    HeapTrap trap;

    // Installs the process-wide callback that makes T. A later call for the same T replaces the
    // earlier one, which is how a row overrides the step that PassAll has set. The callback keeps
    // a pointer to this trail, so the trail must live through the whole creation.
    template <class T, class Made> void Set(const char* step, Made made)
    {
        sdk_internal::SetServiceCreateCallback<T>([this, step, made]() -> T* {
            // Noted before the service is made, so a step whose allocation is refused is still the
            // last entry.
            this->made.push_back(step);
            return made();
        });
        // The type is fixed in the lambda, so the destructor can undo callbacks of different types
        // from one list.
        undo.push_back([] { sdk_internal::RemoveServiceCreateCallback<T>(); });
    }
    // The service itself, as MakeService makes it.
    template <class T, class... A> void Pass(const char* step, A... args)
    {
        // Engine classes bring their own operator new and use it here. The others need the nothrow
        // form, so that a lack of memory comes back as null and not as an exception the start-up
        // does not expect.
        Set<T>(step, [args...]() -> T* {
            if constexpr (std::is_base_of<pzAlloc, T>::value)
                return new T(args...);
            else
                return new (std::nothrow) T(args...);
        });
    }
    // Made as the service itself, then the next heap request is refused.
    template <class T, class... A> void PassThenTrap(const char* step, A... args)
    {
        Set<T>(step, [this, args...]() -> T* {
            T* made = new T(args...);
            // Armed once the service exists, so this step succeeds and the failure falls on the
            // next heap request after it.
            trap.Arm();
            return made;
        });
    }
    // Its allocation refused: by the heap for engine classes, which come from it; the others
    // come from the C++ heap, where a refusal gives null.
    template <class T, class... A> void Refuse(const char* step, A... args)
    {
        Set<T>(step, [args...]() -> T* {
            if constexpr (std::is_base_of<pzAlloc, T>::value) {
                // A local trap covers this one allocation only and is gone when the callback
                // returns, so the clean-up after the failure has its heap again.
                HeapTrap now;
                now.Arm();
                return new T(args...);
            } else {
                return nullptr;
            }
        });
    }
    template <class T, class Stand, class... A> void Fake(const char* step, A... args)
    {
        // Stand derives from T and overrides the one call that is to fail; to the start-up it
        // looks like the real service, successfully made.
        Set<T>(step, [args...]() -> T* { return new Stand(args...); });
    }
    // Every service of a start-up step made through MakeService, passed through.
    void PassAll()
    {
        using namespace qorImpl;
        // Sets real services for all the steps, so that the trail is complete and a row has to
        // replace only the one it wants to fail. The registry, the HTTP engine and the world map
        // are not made this way; their rows use other means and do not show in the trail.
        Pass<sdk_internal::CResourceUpdater>("resource updater");
        Pass<sdk_internal::TDataAcq>("data acquisition");
        Pass<TOffboardDataTransferStatistics>("statistics", 16u);
        Pass<CSdkSettings>("settings");
        Pass<icon::Service>("icons", &SDK::CreateIconFromIconUid);
        Pass<CLocalization>("localization");
        Pass<COnlineDataStorage>("online storage");
        Pass<CContentStore>("content store");
        Pass<CTraffic>("traffic");
        Pass<COverlayService>("overlays");
        Pass<CLandmarkStoreMgr>("landmarks");
        Pass<Sound::Prompt>("prompt");
        Pass<CPositionService>("position");
        Pass<CNavigationService>("navigation");
    }
    ~Trail()
    {
        // Leaves no callback behind. They are process-wide, and the plain creation after each row
        // would otherwise call into a trail that no longer exists.
        for (auto& u : undo)
            u();
        // Removed after every row, also when the row did not set them.
        CSDKHttpEngine::RemoveInitializeCallback();
        CWorldMapDB::RemoveCreateCallback();
    }
};

// The services from here on are made successfully and fail at the call that follows. They test the
// other half of a step, for which Refuse covers the allocation.
struct StorageThatFails : COnlineDataStorage {
    bool Init() override { return false; }
};
struct ContentStoreThatFails : qorImpl::CContentStore {
    bool Init() override { return false; }
};
struct LandmarksThatFail : qorImpl::CLandmarkStoreMgr {
    bool Init() override { return false; }
};
struct NavigationThatFails : qorImpl::CNavigationService {
    bool Initialize(qorImpl::CPositionService*) override { return false; }
};
// Its navigation made and initialised, then the heap refuses: the next step's requests fail.
struct NavigationThenTrap : qorImpl::CNavigationService {
    explicit NavigationThenTrap(HeapTrap* trap) : m_trap(trap) {}
    bool Initialize(qorImpl::CPositionService* positions) override
    {
        // The real initialisation runs first, so navigation itself succeeds and the trap hits
        // whatever asks for memory after it.
        const bool ok = qorImpl::CNavigationService::Initialize(positions);
        m_trap->Arm();
        return ok;
    }
    // Points to the trail's trap and not to one of its own, since the faults must outlast this
    // call.
    HeapTrap* m_trap;
};
struct TrafficThatFails : qorImpl::CTraffic {
    // The code is handed on unchanged: the row expects -3 from the creation.
    int SetUseTraffic(int) override { return -3; }
};
struct LocalizationWithoutResource : qorImpl::CLocalization {
    bool GetResPath(pz::StringW&) override { return false; }
};
// Refuses to open the read-only or the read-write database with -9.
struct IconsThatFail : icon::Service {
    explicit IconsThatFail(bool readOnly) : m_bReadOnly(readOnly) {}
    // Both databases are opened through this call, so the flag picks which of the two fails. With
    // true the read-only one gives -9 and the start-up answers -36; with false the first opens,
    // the read-write one fails, and -9 is passed on as it is.
    int Open(const char16_t*, bool, bool readOnly) override { return readOnly == m_bReadOnly ? -9 : 0; }
    bool m_bReadOnly;
};

struct Row {
    const char* what;
    // Runs after PassAll and so changes an otherwise working start-up in one place.
    std::function<void(Trail&, qortest::RecordingProgress&)> fail;
    int code;
    // The step's message and its level; none for a refused allocation.
    const char* message;
    // Counts only together with a message; 0 stands in the rows without one.
    int level;
    // The last service asked for before the start-up ended.
    const char* last;
};

} // namespace startup_steps

// Each step that can fail, failed through its seam: the step's code and message, no SDK, the core
// released, nothing left on the heap, the listener told of the start and that code, and the next
// create starts.
TEST_F(SdkStartupTest, AFailingStepEndsTheStartUpWithItsCodeAndLeavesNothing)
{
    using namespace startup_steps;
    using namespace qorImpl;
    using Progress = qortest::RecordingProgress;
    constexpr int E = pz::Log::eError;
    constexpr int F = pz::Log::eFatal;
    // In the order of the start-up, which the last column follows. The first row arms the trap
    // when the listener hears of the start, before any service was asked for, so its last service
    // is the empty text. HTTP and world map leave "online storage" as the last, and "traffic use"
    // fails only after navigation was made, although traffic itself came much earlier.
    const Row rows[] = {
        {"registry", [](Trail& t, Progress& p) { p.m_OnStart = [&t] { t.trap.Arm(); }; }, -14, nullptr, 0, ""},
        {"resource updater", [](Trail& t, Progress&) { t.Refuse<sdk_internal::CResourceUpdater>("resource updater"); },
         -14, nullptr, 0, "resource updater"},
        {"data acquisition", [](Trail& t, Progress&) { t.Refuse<sdk_internal::TDataAcq>("data acquisition"); }, -14,
         nullptr, 0, "data acquisition"},
        {"uploader", [](Trail& t, Progress&) { t.PassThenTrap<sdk_internal::TDataAcq>("data acquisition"); }, -14,
         nullptr, 0, "data acquisition"},
        {"statistics", [](Trail& t, Progress&) { t.Refuse<TOffboardDataTransferStatistics>("statistics", 16u); }, -14,
         nullptr, 0, "statistics"},
        {"settings", [](Trail& t, Progress&) { t.Refuse<CSdkSettings>("settings"); }, -14, nullptr, 0, "settings"},
        // Icon.db is a required resource: only a search short of memory misses it.
        {"icon resource", [](Trail& t, Progress&) { t.PassThenTrap<CSdkSettings>("settings"); }, -11,
         "<SDK><Startup> Cannot find icon resource", F, "settings"},
        {"icon service", [](Trail& t, Progress&) { t.Refuse<icon::Service>("icons"); }, -14, nullptr, 0, "icons"},
        {"read-only icons", [](Trail& t, Progress&) { t.Fake<icon::Service, IconsThatFail>("icons", true); }, -36,
         "<SDK><Startup> RO icon resource init failed from ", F, "icons"},
        {"read-write icons", [](Trail& t, Progress&) { t.Fake<icon::Service, IconsThatFail>("icons", false); }, -9,
         "<SDK><Startup> RW icon resource init failed from ", F, "icons"},
        {"localization", [](Trail& t, Progress&) { t.Refuse<CLocalization>("localization"); }, -36,
         "<SDK><Startup> Localization init failed!", E, "localization"},
        {"translations", [](Trail& t, Progress&) { t.Fake<CLocalization, LocalizationWithoutResource>("localization"); },
         -36, "<SDK><Startup> Localization init failed!", E, "localization"},
        {"online storage", [](Trail& t, Progress&) { t.Refuse<COnlineDataStorage>("online storage"); }, -6,
         "<SDK><Startup> Online storage init failed", E, "online storage"},
        {"online storage init", [](Trail& t, Progress&) { t.Fake<COnlineDataStorage, StorageThatFails>("online storage"); },
         -6, "<SDK><Startup> Online storage init failed", E, "online storage"},
        {"http", [](Trail&, Progress&) { CSDKHttpEngine::SetInitializeCallback([] { return false; }); }, -21,
         "<SDK><Startup> SDK Http init failed", E, "online storage"},
        {"world map",
         [](Trail&, Progress&) {
             // An empty pointer with a code of its own; the start-up has to pass on this -10 and
             // not replace it.
             CWorldMapDB::SetCreateCallback([] { return CWorldMapDB::TOpened(pz::shared_ptr<CWorldMapDB>(), -10); });
         },
         -10, "<SDK><Startup> World map init failed!", E, "online storage"},
        {"content store", [](Trail& t, Progress&) { t.Refuse<CContentStore>("content store"); }, -14,
         "<SDK><Startup> Content manager init failed!", E, "content store"},
        {"content store init", [](Trail& t, Progress&) { t.Fake<CContentStore, ContentStoreThatFails>("content store"); },
         -14, "<SDK><Startup> Content manager init failed!", E, "content store"},
        {"traffic", [](Trail& t, Progress&) { t.Refuse<CTraffic>("traffic"); }, -21, nullptr, 0, "traffic"},
        {"overlays", [](Trail& t, Progress&) { t.Refuse<COverlayService>("overlays"); }, -14, nullptr, 0, "overlays"},
        {"landmarks", [](Trail& t, Progress&) { t.Refuse<CLandmarkStoreMgr>("landmarks"); }, -6,
         "<SDK><Startup> Landmark service init failed", E, "landmarks"},
        {"landmarks init", [](Trail& t, Progress&) { t.Fake<CLandmarkStoreMgr, LandmarksThatFail>("landmarks"); }, -6,
         "<SDK><Startup> Landmark service init failed", E, "landmarks"},
        {"prompt", [](Trail& t, Progress&) { t.Refuse<Sound::Prompt>("prompt"); }, -14, nullptr, 0, "prompt"},
        {"position", [](Trail& t, Progress&) { t.Refuse<CPositionService>("position"); }, -6, nullptr, 0, "position"},
        {"navigation", [](Trail& t, Progress&) { t.Refuse<CNavigationService>("navigation"); }, -14,
         "<SDK><Startup> Navigation service init failed", E, "navigation"},
        {"navigation init", [](Trail& t, Progress&) { t.Fake<CNavigationService, NavigationThatFails>("navigation"); },
         -14, "<SDK><Startup> Navigation service init failed", E, "navigation"},
        {"traffic use", [](Trail& t, Progress&) { t.Fake<CTraffic, TrafficThatFails>("traffic"); }, -3,
         "<SDK><Startup> Traffic init failed", E, "navigation"},
        {"transfer statistics",
         [](Trail& t, Progress&) { t.Fake<CNavigationService, NavigationThenTrap>("navigation", &t.trap); }, -14,
         nullptr, 0, "navigation"},
    };
    for (const Row& row : rows) {
        RecordingLogger logger;
        Progress progress;
        SdkArgs args = m_Args;
        args.logger = &logger;
        args.progress = &progress;
        args.appVariant = kReportingVariant;
        std::pair<qor::ISdk*, int> made;
        std::vector<std::string> trail;
        {
            // In a block of its own: the callbacks and the faults must be gone before the checks
            // and before the next creation.
            Trail t;
            t.PassAll();
            row.fail(t, progress);
            made = args.Create();
            // Copied, because the trail ends with the block.
            trail = t.made;
            if (t.trap.m_Faults) {
                // Both the request and its repetition were turned down, so the failure really came
                // from the trap. Traps local to Refuse are not seen here.
                EXPECT_EQ(t.trap.Refused(), 2u) << row.what;
            }
        }
        EXPECT_EQ(made, std::make_pair(static_cast<qor::ISdk*>(nullptr), row.code)) << row.what;
        EXPECT_EQ(qor::SDKPtr, nullptr) << row.what;
        EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr) << row.what << ": the core is released";
        // An empty trail is read as the empty text, as the registry row expects.
        EXPECT_EQ(trail.empty() ? "" : trail.back(), std::string(row.last)) << row.what;
        EXPECT_EQ(progress.m_Events, (std::vector<std::string>{"start", "complete " + std::to_string(row.code)}))
            << row.what;
        if (row.message) {
            EXPECT_TRUE(logger.Has(row.level, row.message)) << row.what;
        } else {
            // A refused allocation is reported by its code alone, so no start-up message of either
            // level may appear.
            EXPECT_FALSE(logger.Has(E, "<SDK><Startup>") || logger.Has(F, "<SDK><Startup>")) << row.what;
        }
        // The report is written when the platform stops, so this also shows that the stop was
        // complete.
        EXPECT_TRUE(logger.Has(E, kNoLeak)) << row.what;

        // Nothing of the failure may stay in the process: an ordinary creation has to work right
        // after it.
        ASSERT_EQ(m_Args.Create().second, 0) << "after " << row.what;
        ReleaseSdk();
    }
}

// Every allocation of a creation refused in turn: each failure is clean, has a code that
// creation gives, leaves no heap behind, makes nothing outside the given roots (a refused path
// copy once left the bare relative folder names in the working folder), and the next create works.
TEST_F(SdkStartupTest, RefusedAllocationsFailCleanly)
{
    static const std::set<int> kCodes = {-6, -8, -11, -14, -15, -21, -36};
    // An empty working folder. Whatever is written by a relative name ends up in it and is found
    // by the check at the end of each round.
    qortest::FileScratch cwd;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    // Declared after the scratch folder and so destroyed before it: the process leaves the folder
    // before it is removed, also when an assertion ends the test early.
    struct Back {
        std::filesystem::path to;
        ~Back() { std::filesystem::current_path(to); }
    } back{before};
    int failures = 0;
    uint64 k = 1;
    // Each round refuses one request later than the one before. The number of requests is not
    // known beforehand, so the loop has no limit of its own and ends with the first creation in
    // which nothing was left to refuse.
    for (;; ++k) {
        startup_steps::RecordingLogger logger;
        qortest::RecordingProgress progress;
        SdkArgs args = m_Args;
        args.progress = &progress;
        args.logger = &logger;
        args.appVariant = startup_steps::kReportingVariant;
        std::pair<qor::ISdk*, int> made;
        uint64 refused = 0;
        {
            // Twice: once the host hooks are in, the memory manager retries a refused request.
            pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(k);
            plan.count = 2;
            qortest::ScopedHeapFaults faults(plan);
            made = args.Create();
            // Read while the faults still exist; it decides below whether the end is reached.
            refused = faults.Refused();
        }
        if (made.second == 0) {
            ReleaseSdk();
            // Past the last allocation of a creation; a refusal before it was made good.
            if (refused == 0)
                break;
            // A request was refused and the creation succeeded nevertheless, so there is no
            // failure to check in this round.
            continue;
        }
        ++failures;
        EXPECT_EQ(made.first, nullptr) << k;
        EXPECT_EQ(qor::SDKPtr, nullptr) << k;
        EXPECT_TRUE(kCodes.count(made.second)) << k << " gave " << made.second;
        // Two kinds of failure: either the platform itself did not start and is still there, or
        // the SDK's start-up failed and took the platform down.
        if (pz::Platform::GetPlatformDataPtr()) {
            // The platform start failed: reported by every create until a full stop.
            EXPECT_EQ(made.second, -14) << k;
            // No faults are in force any more, yet the answer is still -14 until the platform is
            // fully stopped.
            EXPECT_EQ(args.Create().second, -14) << k;
            pz::Platform::Uninitialize(false);
        } else {
            // The write tests run before the host's logger is in.
            if (made.second != -8) {
                EXPECT_TRUE(logger.Has(pz::Log::eError, startup_steps::kNoLeak)) << k << " (" << made.second << ")";
            }
            // No events at all is right for a failure before the listener was told. Once it heard
            // of the start, it must hear of the end too.
            if (!progress.m_Events.empty()) {
                EXPECT_EQ(progress.m_Events,
                          (std::vector<std::string>{"start", "complete " + std::to_string(made.second)}))
                    << k;
            }
        }
        // A refusal is no fault of the maps: none is deleted.
        for (const char* map : {"Data/Res/WM_1_0.map", "Data/Maps/Region1.cmap", "Data/Maps/Region2.cmap"})
            ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(m_Dir / "phone") / map)) << map << " after " << k;
        // Uses the plain arguments and no faults, on the same folders, so damage done to the files
        // by the failed round would show as well.
        const auto again = m_Args.Create();
        ASSERT_EQ(again.second, 0) << "after refusing allocation " << k << " (" << made.second << ")";
        ReleaseSdk();
        ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr) << k;
        // Checked after the good creation too, so neither of the two may write by a relative name.
        ASSERT_TRUE(std::filesystem::is_empty(cwd.path())) << "after refusing allocation " << k;
    }
    // Guards the test itself: if the faults never took effect, the first creation would succeed
    // and the loop would end with nothing checked.
    EXPECT_GT(failures, 100) << "over " << k << " allocations";
}

TEST_F(SdkStartupTest, ReleaseRunsTheCleanUpsOnceInOrderAfterTheServices)
{
    // Static because the clean-ups are lambdas without captures and can reach only what has static
    // duration.
    static std::vector<std::string> seen;
    seen.clear();
    // Many cycles show that clean-ups do not pile up: one that stayed registered would run again
    // in later cycles and raise the count.
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_EQ(m_Args.Create().second, 0) << cycle;
        // The text carries the state found: a "+" would mean that the registry was still there.
        qor::SDKPtr->RegisterAPICleanup([] { seen.push_back(sdk_internal::TCollection::Get() ? "first+" : "first"); });
        // A "-" would mean that the SDK pointer was cleared too early; it has to be valid during
        // the clean-ups.
        qor::SDKPtr->RegisterAPICleanup([] { seen.push_back(qor::SDKPtr ? "second" : "second-"); });
        qorImpl::CSdk* sdk = static_cast<qorImpl::CSdk*>(qor::SDKPtr);
        sdk->Release();
        EXPECT_EQ(qor::SDKPtr, nullptr);
        EXPECT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
        // A release after the release finds no SDK and does nothing.
        ReleaseSdk();
    }
    // Two clean-ups in each of the 100 cycles, and neither ran twice.
    ASSERT_EQ(seen.size(), 200u);
    EXPECT_EQ(seen[0], "first");
    EXPECT_EQ(seen[1], "second");
    EXPECT_EQ(seen[198], "first");
    EXPECT_EQ(seen[199], "second");
}

// A label read while the render parameters' answer goes (here: as its last callback dies) gets
// the neutral factors and does not bring the answer back, which would outlive the SDK: the
// platform stops with nothing left on its heap.
TEST_F(SdkStartupTest, ALabelReadAtShutDownRevivesNoRenderParameters)
{
    // Its destructor reads the factors, so the read happens exactly when the last callback that
    // holds it is destroyed.
    struct ReadsOnDeath {
        explicit ReadsOnDeath(TStyleSizeFactors& got) : m_Got(got) {}
        ~ReadsOnDeath() { m_Got = CStyleSizeFactors::Get(); }
        TStyleSizeFactors& m_Got;
    };
    startup_steps::RecordingLogger logger;
    m_Args.logger = &logger;
    m_Args.appVariant = startup_steps::kReportingVariant;
    ASSERT_EQ(m_Args.Create().second, 0);
    // No screen yet: the installed source answers the neutral factors.
    EXPECT_EQ(CStyleSizeFactors::Get().m_font, 1.0);
    EXPECT_EQ(CStyleSizeFactors::Get().m_icon, 1.0);
    // Starts at 0, which the neutral factor 1 cannot be confused with, so the change shows when
    // the read took place.
    TStyleSizeFactors got{0.0, 0.0};
    {
        // Local to the block: afterwards the copy in the callback is the only one left, and the
        // reader dies together with the render parameters.
        auto reader = std::make_shared<ReadsOnDeath>(got);
        const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
        ASSERT_TRUE(params);
        params->AddCallbacks(&logger, [reader](uint32, uint32) { return true; }, nullptr, nullptr);
    }
    EXPECT_EQ(got.m_font, 0.0) << "read before the shut-down";
    ReleaseSdk();
    // The read took place during the release and got the neutral factor.
    EXPECT_EQ(got.m_font, 1.0);
    EXPECT_EQ(got.m_icon, 1.0);
    // An answer made anew by that read would still hold heap memory when the platform stops, and
    // this line would be missing.
    EXPECT_TRUE(logger.Has(pz::Log::eError, startup_steps::kNoLeak));
    EXPECT_EQ(CStyleSizeFactors::Get().m_font, 1.0) << "after the release";
    EXPECT_EQ(CStyleSizeFactors::Get().m_icon, 1.0) << "after the release";
}

// Shut-down stops the main timer first, then frees the services one by one in its order.
TEST_F(SdkStartupTest, ShutDownFreesTheServicesInItsOrderOnceTheTimerStopped)
{
    qortest::RecordingHostTimer host;
    m_Args.timer = &host;
    ASSERT_EQ(m_Args.Create().second, 0);
    // One start recorded on the host's timer; the count of stops below relies on the main timer
    // running there.
    ASSERT_EQ(host.m_Starts.size(), 1u) << "the main timer runs on the host's";
    qortest::FarewellBook book;
    // Evaluated as each recorded service goes: true once the host's timer was stopped, and stopped
    // only once.
    book.look = [&host] { return host.m_Stops == 1; };
    auto* sdk = static_cast<qorImpl::CSdk*>(qor::SDKPtr);
    // Takes the place of the registry's real services with ones that record when they go.
    qortest::InstallRecordedServices(*sdk->GetRegistry(), book);
    // The recorder and the host are locals of this test, so the SDK is released here and not left
    // to TearDown.
    sdk->Release();
    EXPECT_EQ(book.Names(), qortest::ShutdownOrder());
    for (const qortest::Farewell& f : book.gone)
        EXPECT_TRUE(f.seen) << f.name << " went while the timer ran";
}

// A start-up that finds a registry shuts it down in order; the SDK goes on with a new one, on a
// main timer and workers that run again.
TEST_F(SdkStartupTest, AStartUpOverARegistryShutsItDownInOrder)
{
    qortest::RecordingHostTimer host;
    m_Args.timer = &host;
    ASSERT_EQ(m_Args.Create().second, 0);
    qortest::FarewellBook book;
    auto* sdk = static_cast<qorImpl::CSdk*>(qor::SDKPtr);
    qortest::InstallRecordedServices(*sdk->GetRegistry(), book);

    // Called on the running SDK, past the creation that would have refused a second one.
    ASSERT_EQ(sdk->Startup(u"eng", u"eng", qor::DSP_Both, nullptr), 0);
    EXPECT_EQ(book.Names(), qortest::ShutdownOrder());
    // The recorded services went with the old registry; the SDK and the global access must now
    // both lead to the new one.
    ASSERT_NE(sdk->GetRegistry(), nullptr);
    EXPECT_EQ(sdk_internal::TCollection::Get(), sdk->GetRegistry());
    EXPECT_EQ(sdk->GetRegistry()->m_DataSavePolicy, qor::DSP_Both);
    // One stop and two starts: the timer was stopped for the old registry and started again for
    // the new.
    EXPECT_EQ(host.m_Stops, 1);
    EXPECT_EQ(host.m_Starts.size(), 2u);
    {
        bool ran = false;
        pz::procedure<void> work([&ran] { ran = true; });
        pz::ThreadsPool* workers = pz::ThreadsPool::Instance();
        // Waits until the work is done, so ran is read only after the worker has written it.
        EXPECT_TRUE(workers->Wait(workers->Execute(work), -1));
        EXPECT_TRUE(ran) << "no worker ran it";
    }
    const size_t gone = book.gone.size();
    ReleaseSdk();
    // The services of the first registry are not touched again by the final release.
    EXPECT_EQ(book.gone.size(), gone) << "freed twice";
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

    // later counts runs of the second shot; inner keeps the value it had right after the nested
    // tick.
    int inner = 0, later = 0;
    bool couldTick = true;
    uint64 ticker = 0;
    // The shots' procedures live on the platform's heap: gone before the platform is.
    {
    pz::procedure<void> first([&] {
        // Read inside a running tick, where the answer must be false.
        couldTick = qorImpl::SDK::CanTickTimer();
        // The nested tick. The second shot is already due, so a tick that did its work here would
        // fire it before inner is set.
        qorImpl::SDK::TickTimer();
        // Stays 0 when the nested tick fired nothing.
        inner = later;
    });
    pz::procedure<void> second([&] { ++later; });
    ASSERT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(first, &inner), timer, __FILE__, __LINE__));
    ASSERT_TRUE(pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(second, &later), timer, __FILE__, __LINE__));

    // The host ticks from its own thread: that thread becomes the API thread.
    std::thread hostThread([&] {
        // Noted on the thread itself, to compare with the thread the platform takes for its main
        // one after the tick.
        ticker = static_cast<uint64>(pthread_self());
        host.m_pListener->onTimer();
    });
    // After the join the test may read what the host's thread wrote.
    hostThread.join();
    }
    EXPECT_FALSE(couldTick);
    EXPECT_EQ(inner, 0) << "the nested tick ran a timer";
    // The second shot was not lost: the outer tick fired it after the first was through.
    EXPECT_EQ(later, 1);
    const bool registered = !host.m_Starts.empty();
    // The thread that ticks becomes the main thread if the host's timer was started, which the
    // assertions above make the case here.
    EXPECT_EQ(pz::Platform::GetPlatformData()->m_MainThreadId.load() == ticker, registered);
    // The mark of a running tick is taken back when the tick ends.
    EXPECT_TRUE(qorImpl::SDK::CanTickTimer());
    // Before the host goes: the release tells it to forget the listener.
    ReleaseSdk();
    // The host's timer holds no pointer to a listener that is gone.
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
    // The same notice again must leave the state as it is.
    sdk->NotifyBackgroundEvent(qor::BE_Background);
    EXPECT_EQ(r->m_ForegroundState, 0u);
    // A tick while in the background is harmless and does not change the state back.
    qorImpl::SDK::TickTimer();
    sdk->NotifyBackgroundEvent(qor::BE_Foreground);
    EXPECT_EQ(r->m_ForegroundState, 1u);
    sdk->NotifyMemoryCardEvent(qor::MMC_Removed);
    EXPECT_EQ(r->m_MemoryCardState, 1u);
    // The cast picks the overload that takes a shared object. With null it releases nothing, and
    // above all not the SDK, which the next line still uses.
    sdk->Release(static_cast<qor::IShared*>(nullptr));
    sdk->Release();
    EXPECT_EQ(qor::SDKPtr, nullptr);
}

} // namespace

} // namespace SDKStartup_test
} // namespace
