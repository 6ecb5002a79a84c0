#include <Engine/SDK/OnlineDataStorage.h>

#include "support/AppMapsRoot.h"
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/HostHooks.h"
#include "support/OnlineDataStorageFixture.h"
#include "support/PlatformFixture.h"

#include <PayloadWriter/TilesBatchWriter.h>
#include <Platform/Utils/Platform.h>
#include <QTreeTools/QTreeIdOps.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/time.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
namespace OnlineDataStorage_test {

using qortest::RefreshCountingView;
using qortest::StorageU8;
constexpr uint64 kMB = qortest::kStorageMB;

class OnlineDataStorageFolderTest : public qortest::PlatformTest {
};

// The folder of the online tile cache is the tiles folder under the writable data path.
TEST_F(OnlineDataStorageFolderTest, TheStorageFolderIsTheTilesFolderOfTheDataPath)
{
    qortest::AppMapsRoot root;
    ASSERT_TRUE(root.Install());
    COnlineDataStorage storage;
    EXPECT_EQ(std::u16string(storage.GetStoragePath()), u"") << "before Init";
    ASSERT_TRUE(storage.Init());
    const std::string data = QDir::cleanPath(QString::fromStdString(root.MapPath("../.."))).toStdString();
    EXPECT_EQ(QString::fromUtf16(storage.GetStoragePath()).toStdString(), data + "/Data/Temporary/Tiles/");
}

// A running platform ticked by the test on a stepped clock; an SDK with a policy, a registry with
// SDK settings over fake online services (connected, the application listening), the storage
// lent to the registry, a data provider controller with one provider whose online cache is a
// ScriptedCache declaring "toc" files, an application root whose two paths are writable, and
// the free space the storage sees.

class OnlineDataStorageTest : public qortest::OnlineDataStorageFixture {
};

// The folder, one table over the markers, the free space and the save policy. The external
// folder (the data path, writable) is preferred; the internal one is the resource path.
TEST_F(OnlineDataStorageTest, FolderChoice)
{
    const struct {
        const char* name;
        qor::EDataSavePolicy policy;
        bool externalMarked, internalMarked;
        int64 externalFree, internalFree;
        bool external;
        size_t warnings;
    } cases[] = {
        {"both marked keep the preferred", qor::DSP_Both, true, true, 0, 1000 * kMB, true, 0},
        {"only the other marked", qor::DSP_Default, false, true, 1000 * kMB, 0, false, 0},
        {"only the preferred marked", qor::DSP_Default, true, false, 0, 1000 * kMB, true, 0},
        {"neither: 500 MB is enough", qor::DSP_Default, false, false, 500 * kMB, 1000 * kMB, true, 0},
        {"neither: 499 and 600 MB", qor::DSP_Default, false, false, 499 * kMB, 600 * kMB, false, 1},
        {"neither: 499 and 499 MB", qor::DSP_Default, false, false, 499 * kMB, 499 * kMB, true, 2},
        {"no switching by policy", qor::DSP_MemoryCard, false, true, 0, 1000 * kMB, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QString::fromStdString(m_Res)).removeRecursively();
        QDir(QString::fromStdString(m_Data)).removeRecursively();
        for (const auto& marked : {std::make_pair(c.externalMarked, m_Data), std::make_pair(c.internalMarked, m_Res)})
            if (marked.first) {
                ASSERT_TRUE(QDir().mkpath(QString::fromStdString(marked.second)) &&
                            qortest::AppMapsRoot::WriteFile(marked.second + "marked", {}));
            }
        m_FreeByFolder = {{m_Data, c.externalFree}, {m_Res, c.internalFree}};
        m_Sdk.m_Policy = c.policy;
        m_pRegistry->Lend(m_pRegistry->m_pOnlineDataStorage, static_cast<COnlineDataStorage*>(nullptr));
        m_pStorage.reset(new COnlineDataStorage());
        m_pRegistry->Lend(m_pRegistry->m_pOnlineDataStorage, m_pStorage.get());
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(m_pStorage->Init());
        const std::string chosen = c.external ? m_Data : m_Res;
        EXPECT_EQ(StorageU8(m_pStorage->GetStoragePath()), chosen);
        EXPECT_TRUE(qortest::AppMapsRoot::Exists(chosen + "marked"));
        // Warnings name the preferred folder, then the other, with the figures; levels I, W.
        const auto line = [](const std::string& folder, int64 free) {
            char figures[64];
            std::snprintf(figures, sizeof figures, " ( %.2f MB, needed 500.00 MB )", double(free) / double(kMB));
            return "<SDK><COnlineDataStorage::Init> Init online storage: Not enough free space on " + folder + figures;
        };
        const std::vector<std::string> expected = {line(m_Data, c.externalFree), line(m_Res, c.internalFree)};
        const std::vector<qortest::LogLine> warnings = log.Matching("Not enough free space");
        ASSERT_EQ(warnings.size(), c.warnings);
        for (size_t i = 0; i < warnings.size(); ++i) {
            EXPECT_EQ(qortest::LoggedMessage(warnings[i]), expected[i]);
            EXPECT_EQ(warnings[i].level, 3);
        }
        const std::vector<qortest::LogLine> use =
            log.Matching("Use external: 1, allow switch: " + std::string(c.policy >= 2 ? "1" : "0"));
        ASSERT_EQ(use.size(), 1u);
        EXPECT_EQ(use[0].level, 2);
        char selected[32];
        std::snprintf(selected, sizeof selected, "%.2f MB",
                      double(c.external ? c.externalFree : c.internalFree) / double(kMB));
        const std::vector<qortest::LogLine> select = log.Matching("select path");
        ASSERT_EQ(select.size(), 1u);
        EXPECT_EQ(qortest::LoggedMessage(select[0]),
                  "<SDK><COnlineDataStorage::Init> Init online storage: select path " + chosen + ", free space " + selected);
        EXPECT_EQ(select[0].level, 2);
        EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    }
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(m_pStorage->Init()) << "a second Init";
    EXPECT_TRUE(log.lines().empty()) << "does nothing";
    EXPECT_EQ(StorageU8(m_pStorage->GetOnlineDataBasePath().GetString()), m_Root.path().toStdString() + "/data/");
}

// Equal folders never switch: with only the resource path writable both folders are the same.
TEST_F(OnlineDataStorageTest, EqualFoldersDoNotSwitchAndNoFolderFails)
{
    SetPaths(true, false);
    m_nFree = 0;
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_pStorage->Init());
    EXPECT_EQ(StorageU8(m_pStorage->GetStoragePath()), m_Res);
    EXPECT_EQ(log.Matching("Use external: 0, allow switch: 1").size(), 1u);
    EXPECT_TRUE(log.Matching("Not enough free space").empty());

    SetPaths(false, false);
    COnlineDataStorage none;
    log.Clear();
    EXPECT_FALSE(none.Init());
    const std::vector<qortest::LogLine> failed = log.Matching("Failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(qortest::LoggedMessage(failed[0]), "<SDK><COnlineDataStorage::Init> Failed: Empty path");
    EXPECT_EQ(failed[0].level, 4);
    EXPECT_EQ(none.GetState(), COnlineDataStorage::NotInitialized);
    EXPECT_EQ(StorageU8(none.GetOnlineDataBasePath().GetString()), "Data/Temporary/Tiles/");
}

// Refused allocations: Init chooses a folder or fails, but never writes its marker elsewhere
// (a refused copy of the folder would name "marked" in the working folder).
TEST_F(OnlineDataStorageTest, RefusedAllocationsLeaveNoStrayMarker)
{
    QFile::remove("marked");
    for (uint64 k = 1;; ++k) {
        SCOPED_TRACE(k);
        m_pRegistry->Lend(m_pRegistry->m_pOnlineDataStorage, static_cast<COnlineDataStorage*>(nullptr));
        m_pStorage.reset(new COnlineDataStorage());
        m_pRegistry->Lend(m_pRegistry->m_pOnlineDataStorage, m_pStorage.get());
        bool ok = false;
        uint64 refused = 0;
        {
            pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(k);
            plan.count = 2;
            qortest::ScopedHeapFaults faults(plan);
            ok = m_pStorage->Init();
            refused = faults.Refused();
        }
        EXPECT_FALSE(QFile::exists("marked"));
        if (ok)
            EXPECT_TRUE(qortest::AppMapsRoot::Exists(StorageU8(m_pStorage->GetStoragePath()) + "marked"));
        else
            EXPECT_EQ(StorageU8(m_pStorage->GetStoragePath()), "");
        if (refused == 0 || k > 500)
            break;
    }
    QFile::remove("marked");
}

// The kinds: the caches' types, then the other downloads; none when the caches declare none.
TEST_F(OnlineDataStorageTest, FileKinds)
{
    std::vector<std::string> kinds;
    for (const pz::StringW& k : m_pStorage->GetRegisterTypes())
        kinds.push_back(StorageU8(k.GetString()));
    EXPECT_EQ(kinds, (std::vector<std::string>{"toc", "evt2", "tile", "update", "info", "list", "part"}));
    m_pCacheState->fileType = "";
    EXPECT_TRUE(m_pStorage->GetRegisterTypes().empty());
}

// Cache files count the cache's answer, other files their listed size, files of other kinds
// nothing; a file its cache sizes at 0 is no cache file: its listed size counts and it is cleaned
// up among the other files. The report follows changes only.
TEST_F(OnlineDataStorageTest, SizeReportCountsCacheAnswersAndListedSizes)
{
    Start();
    const std::string cache = CacheFile("prv3_prm0.toc", 7 * 1024 * 1024, 300);
    File("a.tile", 3000, 100);
    File("b.part", 72, 400);
    File("c.bin", 99999, 100);
    m_pCacheState->fileSizes[qortest::StorageU16(File("prv4_prm0.toc", 2048, 200))] = 0;
    m_pStorage->CheckCacheSize(false);
    Settle();
    EXPECT_EQ(m_App.m_Sizes, std::vector<int>{7 * 1024 + 5});
    m_pStorage->CheckCacheSize(false);
    Settle();
    EXPECT_EQ(m_App.m_Sizes.size(), 1u) << "an unchanged size is not told again";
    Script(cache, {{1, kMB, 0}});
    m_pStorage->CleanUp();
    Settle();
    Tick();
    EXPECT_EQ(AskedNames(), (std::vector<std::string>{"prv3_prm0.toc", "a.tile", "prv4_prm0.toc", "b.part"}));
}

TEST_F(OnlineDataStorageTest, SizeReportsOnlyOnChange)
{
    m_pOnline->SetOffboardListener(qor::Listener<qor::IOffboardListener>());
    NotifyCacheSizeChange(0xFFFFFFFFu);
    m_pOnline->SetOffboardListener(qor::Listener<qor::IOffboardListener>(&m_App));
    for (unsigned kb : {0u, 0u, 5u, 5u, 0u, 7u})
        NotifyCacheSizeChange(kb);
    EXPECT_EQ(m_App.m_Sizes, (std::vector<int>{0, 5, 0, 7}));
}

// The remembered size starts at 0 in a fresh process, so a first report of 0 KB is not told.
TEST_F(OnlineDataStorageTest, AFirstReportOfZeroIsNotTold)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NotifyCacheSizeChange(0);
            NotifyCacheSizeChange(3);
            std::_Exit(static_cast<int>(m_App.m_Sizes.size() == 1 && m_App.m_Sizes[0] == 3 ? 40 : 41));
        },
        ::testing::ExitedWithCode(40), "");
}

// What a size check frees: the table of limits and stored sizes, seen through the trim fraction
// (bytes requested / total) that the one cache file's trim is asked with.
TEST_F(OnlineDataStorageTest, SizeCheckFreesTheExcessAndAMargin)
{
    const struct {
        int limitKb;
        int64 storedKb;
        int64 requested; // 0: no clean-up
    } cases[] = {
        {2000000, 2100000, 100000 * 1024 + 104857600},
        {500000, 520000, 52428800},
        {500000, 600000, 100000 * 1024 + 51200000},
        {1024000, 1124000, 100000 * 1024 + 104857600},
        {1023999, 1123999, 100000 * 1024 + 104857497},
        {500000, 551200, 52428800},
        {500000, 551201, 51201 * 1024 + 51200000},
        {500000, 500000, 0},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limitKb) + " " + std::to_string(c.storedKb));
        const std::string path = CacheFile("prv3_prm0.toc", c.storedKb * 1024, 100);
        Script(path, {{1, kMB * 5000, 0}});
        m_pScript->asked.clear();
        ASSERT_EQ(m_pRegistry->m_pSettings->SetTilesMaxSpace(c.limitKb), 0);
        Settle();
        Tick();
        const std::vector<std::pair<std::string, double>> asked = m_pScript->asked;
        if (c.requested == 0) {
            EXPECT_TRUE(asked.empty());
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NEAR(asked[0].second * double(c.storedKb * 1024), double(c.requested), 1.0);
        EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    }
}

// A limit withdrawn while the check's job waits frees nothing: measured against a limit of 0 the
// whole store would be over it. The size is still told.
TEST_F(OnlineDataStorageTest, ALimitWithdrawnWhileTheCheckWaitsFreesNothing)
{
    Start();
    const std::string cache = CacheFile("prv3_prm0.toc", 60 * kMB, 100);
    const std::string other = File("a.tile", 4096, 100);
    Script(cache, {{1, 0xFFFFFFFF, 0}});
    qortest::ScopedCaptureLog log;
    {
        std::lock_guard<std::mutex> lock(m_pScript->mutex);
        m_pScript->gateOpen = false;
        m_pScript->sizeQueries = 0;
    }
    ASSERT_EQ(m_pRegistry->m_pSettings->SetTilesMaxSpace(1000), 0);
    ASSERT_TRUE(qortest::Eventually([&] {
        std::lock_guard<std::mutex> lock(m_pScript->mutex);
        return m_pScript->sizeQueries >= 1;
    }));
    ASSERT_EQ(m_pRegistry->m_pSettings->SetTilesMaxSpace(0), 0);
    {
        std::lock_guard<std::mutex> lock(m_pScript->mutex);
        m_pScript->gateOpen = true;
        m_pScript->gate.notify_all();
    }
    Settle();
    Tick();
    EXPECT_TRUE(m_pScript->asked.empty());
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(cache));
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(other));
    EXPECT_TRUE(log.Matching("Begin storage clean-up").empty());
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    EXPECT_FALSE(Restricted());
    EXPECT_EQ(m_App.m_Sizes, std::vector<int>{60 * 1024 + 4});
}

// A limit of 0 starts no check, by the settings or by the watch; with a limit the watch checks
// while connected and in the foreground.
TEST_F(OnlineDataStorageTest, TheWatchChecksOnlyWithALimit)
{
    Start();
    const std::string path = CacheFile("prv3_prm0.toc", 900 * kMB, 100);
    Script(path, {{1, kMB * 5000, 0}});
    const int before = m_pScript->sizeQueries;
    ASSERT_EQ(m_pRegistry->m_pSettings->SetTilesMaxSpace(0), 0);
    Advance(10000);
    Settle();
    EXPECT_EQ(m_pScript->sizeQueries, before);
    ASSERT_EQ(m_pRegistry->m_pSettings->SetTilesMaxSpace(1000), 0);
    Settle();
    Tick();
    EXPECT_EQ(m_pScript->asked.size(), 1u) << "the settings' check";
    Advance(10000);
    Settle();
    Tick();
    EXPECT_EQ(m_pScript->asked.size(), 2u) << "the watch's check";
    m_pRegistry->m_ForegroundState = 0;
    Advance(10000);
    Settle();
    Tick();
    m_pRegistry->m_ForegroundState = 1;
    m_pOnline->m_bConnected = false;
    Advance(10000);
    Settle();
    Tick();
    EXPECT_EQ(m_pScript->asked.size(), 2u) << "none in the background or disconnected";
}

// Init reports the size of what is already stored, unasked and once.
TEST_F(OnlineDataStorageTest, InitReportsTheStoredSize)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_Data)));
    ASSERT_TRUE(qortest::AppMapsRoot::WriteFile(m_Data + "a.tile", std::vector<uint8_t>(5 * 1024, 'x')));
    NotifyCacheSizeChange(0xFFFFFFFFu);
    m_App.m_Sizes.clear();
    ASSERT_TRUE(m_pStorage->Init());
    ASSERT_EQ(StorageU8(m_pStorage->GetStoragePath()), m_Data);
    Tick();
    Settle();
    Tick();
    EXPECT_EQ(m_App.m_Sizes, std::vector<int>{5});
}

// A size check asked for while a job is pending runs 100 ms later, however often it is asked for;
// a report is not retried.
TEST_F(OnlineDataStorageTest, APendingJobDelaysTheCheck)
{
    Start();
    CacheFile("prv3_prm0.toc", 900 * kMB, 100);
    {
        std::lock_guard<std::mutex> lock(m_pScript->mutex);
        m_pScript->gateOpen = false;
        m_pScript->sizeQueries = 0;
    }
    m_pStorage->CheckCacheSize(false);
    ASSERT_TRUE(qortest::Eventually([&] {
        std::lock_guard<std::mutex> lock(m_pScript->mutex);
        return m_pScript->sizeQueries == 1;
    }));
    m_pStorage->CheckCacheSize(false);
    m_pStorage->CheckCacheSize(true);
    m_pStorage->CheckCacheSize(true);
    {
        std::lock_guard<std::mutex> lock(m_pScript->mutex);
        m_pScript->gateOpen = true;
        m_pScript->gate.notify_all();
    }
    Settle();
    Advance(99);
    m_pStorage->WaitForPrepareJob();
    EXPECT_EQ(m_pScript->sizeQueries, 1) << "not before 100 ms";
    Advance(1);
    Settle();
    EXPECT_EQ(m_pScript->sizeQueries, 2) << "one retry, of the check";
    Advance(100);
    Settle();
    EXPECT_EQ(m_pScript->sizeQueries, 2) << "two checks asked for while busy retry once";
}

// Free space and the states: before Init a tick does nothing; at exactly 50 MB a tick does
// nothing; below, the watch's tick 10 s after Init cleans up and raises the restriction; ending at
// 50 MB free it waits for space (the application told once, reason 0), and only more than 50 MB
// brings it back with a redraw.
TEST_F(OnlineDataStorageTest, FreeSpaceDrivesTheStates)
{
    SetFree(0);
    m_pStorage->TimerEvent();
    EXPECT_EQ(m_pCacheState->cancels, 0) << "no clean-up before Init";
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::NotInitialized);
    Start();
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    EXPECT_FALSE(Restricted());
    const std::string path = CacheFile("prv3_prm0.toc", 200 * kMB, 100);
    Script(path, {{1, 60 * kMB, 0}});
    RefreshCountingView view;
    qortest::ScopedCaptureLog log;
    SetFree(52428800);
    m_pStorage->TimerEvent();
    Settle();
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    EXPECT_TRUE(m_pScript->asked.empty());

    const int cancels = m_pCacheState->cancels;
    SetFree(52428799);
    // The clean-up's job waits at the gate, so its chain cannot finish within the same tick.
    {
        std::lock_guard<std::mutex> lock(m_pScript->mutex);
        m_pScript->gateOpen = false;
    }
    // The watch first ticks 10 s after Init, not before.
    Advance(9999);
    EXPECT_EQ(m_pCacheState->cancels, cancels);
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    EXPECT_TRUE(log.Matching("clean-up requested").empty());
    Advance(1);
    EXPECT_EQ(m_pCacheState->cancels, cancels + 1) << "the providers' requests cancelled";
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadOnly);
    EXPECT_TRUE(Restricted());
    EXPECT_EQ(log.Matching("<SDK><COnlineDataStorage::CleanUp> Online storage clean-up requested ( switch to read-only )").size(), 1u);
    SetFree(52428800);
    {
        std::lock_guard<std::mutex> lock(m_pScript->mutex);
        m_pScript->gateOpen = true;
        m_pScript->gate.notify_all();
    }
    Settle();
    Tick();
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::WaitForSpace);
    EXPECT_TRUE(Restricted());
    EXPECT_EQ(m_App.m_Disabled, std::vector<int>{0});
    EXPECT_EQ(log.Matching("Online data storage ran out of disk space on " + m_Data +
                           " ( freed 60.00 MB in 0 ms / 1 steps ) ! Set \"wait for space\" mode").size(),
              1u);
    Tick();
    EXPECT_EQ(m_App.m_Sizes, (std::vector<int>{200 * 1024, 140 * 1024})) << "before and after the clean-up";

    Advance(10000);
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::WaitForSpace) << "50 MB free is not enough";
    // Out of space again while waiting: the requests are cancelled, no second clean-up starts.
    m_pStorage->CleanUp();
    EXPECT_EQ(m_pCacheState->cancels, cancels + 2);
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::WaitForSpace);
    EXPECT_EQ(log.Matching("clean-up requested").size(), 1u);
    SetFree(52428801);
    Advance(10000);
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    EXPECT_FALSE(Restricted());
    EXPECT_EQ(view.m_nRefreshes, 1);
    EXPECT_EQ(log.Matching("<SDK><COnlineDataStorage::TimerEvent> Online storage detected free space 50.00 MB. Set "
                           "read/write mode").size(),
              1u);
    EXPECT_EQ(m_App.m_Disabled.size(), 1u);
    // Levels: the request at info, running out and the space found again at warning.
    for (const auto& level : {std::make_pair("clean-up requested", 2), std::make_pair("ran out of disk space", 3),
                              std::make_pair("detected free space", 3)})
        for (const qortest::LogLine& line : log.Matching(level.first))
            EXPECT_EQ(line.level, level.second) << level.first;
}

// A failed free-space query (-1) reads as plenty: the preferred folder is kept, a tick in state
// 1 starts no clean-up and one in state 3 returns to state 1; the figure prints as -1.00.
TEST_F(OnlineDataStorageTest, AnUnknownFreeSpaceReadsAsPlenty)
{
    qortest::ScopedCaptureLog log;
    SetFree(-1);
    ASSERT_TRUE(m_pStorage->Init());
    Tick();
    Settle();
    EXPECT_EQ(StorageU8(m_pStorage->GetStoragePath()), m_Data);
    EXPECT_TRUE(log.Matching("Not enough free space").empty());
    EXPECT_EQ(log.Matching("<SDK><COnlineDataStorage::Init> Init online storage: select path " + m_Data +
                           ", free space -1.00 MB")
                  .size(),
              1u);
    Advance(10000);
    Settle();
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    EXPECT_TRUE(log.Matching("clean-up requested").empty());

    SetFree(52428800);
    m_pStorage->CleanUp();
    Settle();
    Tick();
    ASSERT_EQ(m_pStorage->GetState(), COnlineDataStorage::WaitForSpace);
    SetFree(-1);
    Advance(10000);
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    EXPECT_FALSE(Restricted());
    EXPECT_EQ(log.Matching("<SDK><COnlineDataStorage::TimerEvent> Online storage detected free space -1.00 MB. Set "
                           "read/write mode")
                  .size(),
              1u);
}

// The clean-up order and the trim answers: cache files first, each group oldest first; 2 keeps
// the file for the next slice, 1 subtracts the bytes (0xFFFFFFFF the listed size), 0 deletes the
// file. Slices of at most 50 ms resume after 50 ms.
TEST_F(OnlineDataStorageTest, CleanUpOrderAnswersAndSlices)
{
    Start();
    const std::string newCache = CacheFile("b.toc", 30 * kMB, 300);
    const std::string oldCache = CacheFile("a.toc", 30 * kMB, 200);
    const std::string oldFile = File("z.tile", 1000, 50);
    const std::string newFile = File("y.part", 2000, 400);
    const std::string unasked = File("x.list", 4000, 500);
    Script(oldCache, {{1, 20 * kMB, 30}});
    Script(newCache, {{2, 0, 30}, {2, 0, 30}, {1, 0xFFFFFFFF, 10}});
    Script(newFile, {{0, 0, 0}});
    Script(oldFile, {{0, 0, 0}});
    RefreshCountingView view;
    qortest::ScopedCaptureLog log;
    // 50 MB to free: 20 MB, then the 10 bytes listed of b.toc, then the small files.
    m_pStorage->CleanUp();
    Settle();
    Tick();
    EXPECT_EQ(AskedNames(), (std::vector<std::string>{"a.toc", "b.toc"})) << "a.toc: 30 ms; b.toc ran out";
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadOnly);
    Advance(49);
    EXPECT_EQ(AskedNames().size(), 2u) << "the next slice after 50 ms";
    Advance(1);
    EXPECT_EQ(AskedNames().size(), 3u);
    Advance(50);
    EXPECT_EQ(AskedNames(), (std::vector<std::string>{"a.toc", "b.toc", "b.toc", "b.toc", "z.tile", "y.part", "x.list"}));
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(oldFile));
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(newFile));
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(unasked));
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(newCache)) << "a cache's file is the cache's";
    EXPECT_EQ(log.Matching("<SDK><COnlineDataStorage::AsyncCleanUp> Begin storage clean-up").size(), 1u);
    EXPECT_EQ(log.Matching("Online storage cleaned-up ( freed 20.01 MB in 200 ms / 3 steps ). Set read/write mode")
                  .size(),
              1u);
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    EXPECT_FALSE(Restricted());
    EXPECT_EQ(view.m_nRefreshes, 1);
    EXPECT_EQ(log.Matching("Begin storage clean-up")[0].level, 3);
    EXPECT_EQ(log.Matching("cleaned-up")[0].level, 2);
    Tick();
    EXPECT_EQ(m_App.m_Sizes, (std::vector<int>{static_cast<int>((60 * kMB + 7000) / 1024),
                                                static_cast<int>((60 * kMB + 7000 - (20 * kMB + 10 + 7000)) / 1024)}));
}

// One clean-up at a time: a size check's clean-up is posted but has not begun when a provider
// runs out of space; the out-of-space request adds no second chain beside it.
TEST_F(OnlineDataStorageTest, AQueuedCleanUpIsNotDoubled)
{
    Start();
    ASSERT_EQ(m_pRegistry->m_pSettings->SetTilesMaxSpace(1024), 0);
    Settle();
    Tick();
    const std::string path = CacheFile("a.toc", 60 * kMB, 100);
    Script(path, {{2, 0, 0}, {1, 0xFFFFFFFF, 0}});
    qortest::ScopedCaptureLog log;
    m_pStorage->CheckCacheSize(true);
    m_pStorage->WaitForPrepareJob();
    m_pStorage->CleanUp();
    Settle();
    Tick();
    Advance(50);
    Tick();
    EXPECT_EQ(log.Matching("Begin storage clean-up").size(), 1u);
    EXPECT_EQ(AskedNames(), (std::vector<std::string>{"a.toc", "a.toc"})) << "one chain's two steps";
    EXPECT_EQ(log.Matching("Online storage cleaned-up").size(), 1u);
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    EXPECT_FALSE(Restricted());
}

// A slice ends once more than 50 ms of work is done: after a trim of 51 ms the next file waits
// for the next slice, after one of exactly 50 ms it is asked in the same slice.
TEST_F(OnlineDataStorageTest, ASliceEndsAfterMoreThanFiftyMs)
{
    const struct {
        int64 ms;
        size_t askedInFirstSlice;
    } cases[] = {{51, 1}, {50, 2}};
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        const std::string first = CacheFile("a.toc", 30 * kMB, 100);
        const std::string second = CacheFile("b.toc", 30 * kMB, 200);
        Script(first, {{1, kMB, c.ms}});
        Script(second, {{1, 0xFFFFFFFF, 0}});
        m_pScript->asked.clear();
        m_pStorage->CleanUp();
        Settle();
        Tick();
        EXPECT_EQ(AskedNames().size(), c.askedInFirstSlice);
        Advance(50);
        EXPECT_EQ(AskedNames(), (std::vector<std::string>{"a.toc", "b.toc"}));
        EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    }
}

// While the offline data grabber runs the clean-up pauses: its steps trim nothing.
TEST_F(OnlineDataStorageTest, CleanUpPausesWhileTheGrabberRuns)
{
    Start();
    std::vector<std::string> journal;
    pz::shared_ptr<qortest::FanOutProvider> grabber = qortest::FanOutProvider::Make(&journal, "g", 1, 3);
    m_pController->GrabOfflineData(pz::Envelope<int>());
    ASSERT_TRUE(grabber->m_Progress);
    grabber->m_Progress(dp::eAsyncOpStarted, 0);
    ASSERT_TRUE(m_pController->IsOfflineDataGrabberRunning());
    const std::string path = CacheFile("a.toc", 60 * kMB, 100);
    Script(path, {{1, 0xFFFFFFFF, 0}});
    qortest::ScopedCaptureLog log;
    m_pStorage->CleanUp();
    Settle();
    Tick();
    Advance(50);
    EXPECT_TRUE(m_pScript->asked.empty());
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadOnly);
    // The watch's tick while a clean-up runs does nothing, even short of space: no request
    // cancelled, no second clean-up.
    const int cancels = m_pCacheState->cancels;
    SetFree(0);
    Advance(10000);
    EXPECT_EQ(m_pCacheState->cancels, cancels);
    EXPECT_EQ(log.Matching("clean-up requested").size(), 1u);
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadOnly);
    SetFree(int64(1000 * kMB));
    grabber->m_Progress(dp::eAsyncOpFinished, 0);
    Advance(50);
    EXPECT_EQ(AskedNames(), std::vector<std::string>{"a.toc"});
    EXPECT_EQ(log.Matching("( freed 0.00 MB in 10100 ms / 4 steps ). Set read/write mode").size(), 1u)
        << "the listed size of a whole file";
}

// A provider over the real cache the controller gives its source.
class StoringProvider : public qortest::RecordingProvider {
public:
    dp::cache::CPersistentOnlineCache* Cache() const
    {
        return static_cast<dp::cache::CPersistentOnlineCache*>(GetCache().get());
    }
};

// The whole road, with two real persistent caches under the storage folder and the main timer
// fired as the host fires it: a store over its limit is trimmed, oldest first, back under it.
// Two sparse 1 GiB downloads make the store large while the caches stay small enough to trim
// (a small store would ask each cache for more than its whole file, which trims nothing).
TEST_F(OnlineDataStorageTest, AStoreOverItsLimitIsTrimmedBackUnderIt)
{
    qortest::TimerHostHooks hooks;
    pz::ExternalFunctions* saved = pz::Platform::GetExtFunct();
    pz::Platform::RegisterExtFunct(&hooks);
    // The main timer restarts as the host's.
    m_pTimer->Stop();
    ASSERT_EQ(pz::Platform::GetMainTimer(true), m_pTimer);
    Start();
    ASSERT_EQ(hooks.m_pBound, m_pTimer);
    const auto fire = [&](int64 ms) {
        qortest::g_OnlineStorageNow += ms * 1000;
        hooks.m_pBound->TimerEvent();
    };
    std::vector<pz::shared_ptr<StoringProvider>> providers;
    std::vector<std::string> bins;
    for (const uint32 source : {6u, 2u}) {
        providers.push_back(pz::make_shared<StoringProvider>());
        ASSERT_TRUE(providers.back());
        providers.back()->Init(source, 0);
        ASSERT_NE(providers.back()->Cache(), nullptr);
        dp::cache::CPersistentOnlineCache& cache = *providers.back()->Cache();
        // Level 10 tiles: the zones of levels 0 to 2 are never trimmed.
        for (uint32 i = 0; i < 400; ++i) {
            const uint64 id = qttools::TTileIdOps64::BuildID64(i, 7, 10);
            const std::string record = payloadwriter::WriteTileRecord(id, "", std::string(6000, char('a' + i % 26)));
            const pz::BinMem bytes(const_cast<char*>(record.data()), static_cast<unsigned long>(record.size()), false);
            ASSERT_TRUE(cache.SaveTile(id, 1700000000, bytes));
        }
        bins.push_back(StorageU8(m_pStorage->GetStoragePath()) + "prv" + std::to_string(source) + "_prm0.bin");
        ASSERT_TRUE(qortest::AppMapsRoot::Exists(bins.back()));
    }
    // prv2 is the older cache file, old.tile the older download; the caches' .toc files are newer.
    const long mtimes[] = {300, 200};
    for (size_t i = 0; i < bins.size(); ++i) {
        struct timeval tv[2] = {{mtimes[i], 0}, {mtimes[i], 0}};
        ASSERT_EQ(::utimes(bins[i].c_str(), tv), 0);
    }
    const std::string oldTile = File("old.tile", 0, 100);
    const std::string newTile = File("new.tile", 0, 2000000000);
    for (const std::string& padding : {oldTile, newTile}) {
        ASSERT_TRUE(QFile(QString::fromStdString(padding)).resize(qint64(1024) * 1024 * 1024));
        struct timeval tv[2] = {{padding == oldTile ? 100 : 2000000000L, 0}, {padding == oldTile ? 100 : 2000000000L, 0}};
        ASSERT_EQ(::utimes(padding.c_str(), tv), 0);
    }
    const auto cacheSize = [&](size_t i) {
        return m_pController->GetOnlineCacheFileSize(qortest::StorageU16(bins[i]).c_str());
    };
    const int64 binBefore[] = {cacheSize(0), cacheSize(1)};
    const int64 total = m_pStorage->ListStoredFiles(m_pStorage->GetRegisterTypes(), false).totalSize;
    // At most 50 MB over: 50 MB to free, about 2.4% of every file.
    const int limitKb = static_cast<int>((total + 1023) / 1024 - 51200);
    qortest::ScopedCaptureLog log;
    ASSERT_EQ(m_pRegistry->m_pSettings->SetTilesMaxSpace(limitKb), 0);
    m_pStorage->WaitForPrepareJob();
    for (int i = 0; i < 200 && (!log.Matching("Online storage cleaned-up").size() || Restricted()); ++i) {
        m_pStorage->WaitForPrepareJob();
        fire(50);
    }
    fire(0);
    const std::vector<qortest::LogLine> trims = log.Matching("Requested: ");
    ASSERT_EQ(trims.size(), 2u);
    EXPECT_NE(qortest::LoggedMessage(trims[0]).find("prv2_prm0"), std::string::npos) << "the older cache first";
    EXPECT_NE(qortest::LoggedMessage(trims[1]).find("prv6_prm0"), std::string::npos);
    for (size_t i = 0; i < bins.size(); ++i) {
        EXPECT_TRUE(qortest::AppMapsRoot::Exists(bins[i])) << "a cache's file is trimmed, not deleted";
        EXPECT_LT(cacheSize(i), binBefore[i]);
        EXPECT_GT(cacheSize(i), 0);
    }
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(oldTile));
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(newTile));
    EXPECT_EQ(log.Matching("Begin storage clean-up").size(), 1u);
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    EXPECT_FALSE(Restricted());
    // The report is the total less what the caches said they freed and the deleted download; the
    // caches' .toc files may have grown meanwhile, and the store is measured anew.
    const int64 freed = (binBefore[0] - cacheSize(0)) + (binBefore[1] - cacheSize(1)) + int64(1024) * 1024 * 1024;
    ASSERT_FALSE(m_App.m_Sizes.empty());
    EXPECT_EQ(m_App.m_Sizes.back(), static_cast<int>((total - freed) / 1024));
    EXPECT_LT(m_pStorage->ListStoredFiles(m_pStorage->GetRegisterTypes(), false).totalSize / 1024, limitKb);
    providers.clear();
    pz::Platform::RegisterExtFunct(saved);
}

// The trim fraction: bytes requested / total, above 1 as it stands, 0 for an empty store.
TEST_F(OnlineDataStorageTest, TrimFraction)
{
    Start();
    const std::string path = CacheFile("a.toc", 10 * kMB, 100);
    Script(path, {{1, 1, 0}});
    m_pStorage->CleanUp();
    Settle();
    Tick();
    ASSERT_EQ(m_pScript->asked.size(), 1u);
    EXPECT_DOUBLE_EQ(m_pScript->asked[0].second, 5.0);
    ASSERT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);

    QFile::remove(QString::fromStdString(path));
    m_pCacheState->fileSizes.clear();
    File("empty.tile", 0, 100);
    m_pScript->asked.clear();
    m_pStorage->CleanUp();
    Settle();
    Tick();
    ASSERT_EQ(m_pScript->asked.size(), 1u);
    EXPECT_EQ(m_pScript->asked[0].second, 0.0) << "not infinite";
}

} // namespace OnlineDataStorage_test
} // namespace
