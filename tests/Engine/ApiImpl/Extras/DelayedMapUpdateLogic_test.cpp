#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <Engine/ApiImpl/Extras/DelayedMapUpdateLogic.h>
#include <MapWriter/WorldMapWriter.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Utils/System.h>

#include "support/AppMapsRoot.h"
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace DelayedMapUpdateLogic_test {

// Now is 2027-01-15T08:00:00Z.
constexpr int64 kNow = 1800000000;
constexpr uint32 kVersion = 42;
constexpr uint32 kHourMs = 3600000;
constexpr uint32 kWindowMs = 48 * kHourMs;
constexpr uint32 kMinStorageMB = 100;
constexpr int64 kMiB = int64(1) << 20;

// What the seams saw; one test at a time.
struct TSeen {
    int draw = -1; // the draw's answer; -1: the bound
    int low = -1, high = -1;
    int draws = 0;
    std::vector<std::string> dumps; // "code|title|text"
};
TSeen g_Seen;

pz::Time Now() { return pz::Time(kNow * 1000000); }
int Draw(int low, int high)
{
    ++g_Seen.draws;
    g_Seen.low = low;
    g_Seen.high = high;
    return g_Seen.draw < 0 ? high : g_Seen.draw;
}
void Dump(int code, const char16_t* text, const char* title)
{
    g_Seen.dumps.push_back(std::to_string(code) + "|" + title + "|" + QString::fromStdU16String(text).toStdString());
}

// A storage of the size the test sets.
class SizedStorage : public qortest::FakeDBStorage {
public:
    SizedStorage(std::shared_ptr<TCounts> counts, const int64* size) : FakeDBStorage(std::move(counts), false), m_pSize(size) {}
    int64 GetStorageTotalSize() const override { return *m_pSize; }

private:
    const int64* m_pSize;
};

// A temporary "Data/Maps" as the application's maps folder, a process-wide reader whose
// storage has the test's size, and the seams of the logic.
class DelayedMapUpdate : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_TRUE(m_Root.Install());
        g_Seen = TSeen();
        CDelayedMapUpdateLogic::SetClock(Now);
        CDelayedMapUpdateLogic::SetRandom(Draw);
        CDelayedMapUpdateLogic::SetDump(Dump);
        std::shared_ptr<qortest::FakeDBStorage::TCounts> counts = m_pCounts;
        const int64* size = &m_StorageBytes;
        DBReader::IDBStorage::SetCreateCallback([counts, size](DBReader::IDBStorageListener*) {
            return static_cast<DBReader::IDBStorage*>(new SizedStorage(counts, size));
        });
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(qortest::PlainBaseValues()));
        const std::u16string path = m_Folder.Write("WM_1.map", map.Bytes());
        m_pReader = pz::make_shared<DBReader::CDBReader>(nullptr);
        const bool created = m_pReader->Create(path.c_str(), nullptr);
        DBReader::IDBStorage::RemoveCreateCallback();
        ASSERT_TRUE(created);
        DBReader::RegisterDBReaderSingleton(m_pReader);
    }
    void TearDown() override
    {
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_pReader.reset();
        CDelayedMapUpdateLogic::SetClock(nullptr);
        CDelayedMapUpdateLogic::SetRandom(nullptr);
        CDelayedMapUpdateLogic::SetDump(nullptr);
        CDelayedMapUpdateLogic::m_bExpireTimerCreated = false;
        qortest::PlatformTest::TearDown();
    }
    std::string DelayPath() const { return m_Root.MapPath("_delay.upd"); }
    std::string PresetPath() const { return m_Root.MapPath("_preset_delay.upd"); }
    static bool Write(const std::string& path, const std::string& text)
    {
        return qortest::AppMapsRoot::WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // The files of the decision's name and its temporaries beside it.
    std::vector<std::string> DecisionFiles() const
    {
        const std::string path = DelayPath();
        std::vector<std::string> names;
        for (const QString& name : QDir(QString::fromStdString(path.substr(0, path.rfind('/'))))
                                       .entryList(QStringList{"_delay.upd*"}, QDir::Files, QDir::Name))
            names.push_back(name.toStdString());
        return names;
    }
    // The file's text; "<none>" when it does not exist.
    static std::string Read(const std::string& path)
    {
        if (!qortest::AppMapsRoot::Exists(path))
            return "<none>";
        const std::vector<uint8_t> bytes = qortest::AppMapsRoot::ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    }
    // The logic's information lines, each without its two fields and the log's position.
    static std::vector<std::string> Messages(const qortest::ScopedCaptureLog& log)
    {
        static const std::string kFields = "<SDK><CDelayedMapUpdateLogic::GetDelay> ";
        std::vector<std::string> out;
        for (const qortest::LogLine& line : log.lines()) {
            const size_t at = line.text.find(kFields);
            if (at == std::string::npos)
                continue;
            EXPECT_EQ(line.level, pz::Log::eInfo) << line.text;
            const size_t where = line.text.rfind(" [ ");
            const size_t from = at + kFields.size();
            out.push_back(line.text.substr(from, where == std::string::npos ? std::string::npos : where - from));
        }
        return out;
    }

    qortest::AppMapsRoot m_Root;
    qortest::WorldMapFolder m_Folder;
    std::shared_ptr<qortest::FakeDBStorage::TCounts> m_pCounts = std::make_shared<qortest::FakeDBStorage::TCounts>();
    int64 m_StorageBytes = 500 * kMiB;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
};

TEST_F(DelayedMapUpdate, DecisionsFromTheFilesTheStorageAndTheWindow)
{
    const struct {
        const char* name;
        const char* delayFile;  // null: none
        const char* presetFile; // null: none
        int64 publishAgoS;      // publishTime = now - this
        uint32 windowMs;
        int64 storageBytes;
        bool userDemand;
        int draw; // -1: the bound
        uint64 delay;
        const char* message;
        const char* fileAfter;
        int drawBound; // the bound asked for, -1: no draw
        bool dumped;
        bool decided; // a new decision (clears the timer flag)
    } cases[] = {
        {"remembered, not yet due", "1800000090\r\n42", nullptr, 3600, kWindowMs, 500 * kMiB, false, -1, 90000,
         "Map update blocked : still wait 90 sec until 2027-01-15T08:01:30Z", "1800000090\r\n42", -1, false, false},
        {"remembered, due", "1799999990\r\n42", nullptr, 3600, kWindowMs, 500 * kMiB, false, -1, 0,
         "Map update allowed : wait finished", "1799999990\r\n42", -1, false, false},
        {"remembered, due this second", "1800000000\r\n42", nullptr, 3600, kWindowMs, 500 * kMiB, false, -1, 0,
         "Map update allowed : wait finished", "1800000000\r\n42", -1, false, false},
        {"remembered for another version", "1800000090\r\n41", nullptr, 3600, kWindowMs, 500 * kMiB, false, 700000, 700000,
         "Map update blocked : notify after 0 h ( 2027-01-15T08:11:40Z )", "1800000700\r\n42", int(47 * kHourMs), true, true},
        {"unreadable remembered file", "soon\r\n42", nullptr, 3600, kWindowMs, 500 * kMiB, false, 0, 0,
         "Map update allowed: notify now", "1800000000\r\n42", int(47 * kHourMs), true, true},
        {"user demand", "1800000090\r\n42", nullptr, 3600, kWindowMs, 500 * kMiB, true, -1, 0,
         "Map update allowed : on user demand", "0\r\n42", -1, true, true},
        {"preset 0", nullptr, "0", 3600, kWindowMs, 500 * kMiB, false, -1, 0,
         "Map update blocked : preset to notify after 0 sec ( 2027-01-15T08:00:00Z )", "1800000000\r\n42", -1, false, true},
        {"preset 120", nullptr, "120\r\n", 3600, kWindowMs, 500 * kMiB, false, -1, 120000,
         "Map update blocked : preset to notify after 120 sec ( 2027-01-15T08:02:00Z )", "1800000120\r\n42", -1, false, true},
        {"preset -1", nullptr, "-1", 3600, kWindowMs, 500 * kMiB, false, 900000, 900000,
         "Map update blocked : notify after 0 h ( 2027-01-15T08:15:00Z )", "1800000900\r\n42", int(47 * kHourMs), true, true},
        {"storage at the threshold", nullptr, nullptr, 3600, kWindowMs, 100 * kMiB, false, -1, 0,
         "Map update allowed : low storage size, 100 MB VS 100 MB", "0\r\n42", -1, true, true},
        {"storage rounded above the threshold", nullptr, nullptr, 3600, kWindowMs, 100 * kMiB + kMiB / 2, false, 0, 0,
         "Map update allowed: notify now", "1800000000\r\n42", int(47 * kHourMs), true, true},
        {"draw below ten minutes", nullptr, nullptr, 3600, kWindowMs, 500 * kMiB, false, 599999, 0,
         "Map update allowed: notify now", "1800000000\r\n42", int(47 * kHourMs), true, true},
        {"draw of ten minutes", nullptr, nullptr, 3600, kWindowMs, 500 * kMiB, false, 600000, 600000,
         "Map update blocked : notify after 0 h ( 2027-01-15T08:10:00Z )", "1800000600\r\n42", int(47 * kHourMs), true, true},
        {"draw of the whole rest", nullptr, nullptr, 40 * 3600, kWindowMs, 500 * kMiB, false, -1, 8 * kHourMs,
         "Map update blocked : notify after 8 h ( 2027-01-15T16:00:00Z )", "1800028800\r\n42", int(8 * kHourMs), true, true},
        {"publication older than the window", nullptr, nullptr, 49 * 3600, kWindowMs, 500 * kMiB, false, -1, 0,
         "Map update allowed : too old publish, 49 h from 2027-01-13T07:00:00Z VS 48 h", "0\r\n42", -1, true, true},
        {"publication as old as the window", nullptr, nullptr, 48 * 3600, kWindowMs, 500 * kMiB, false, -1, 0,
         "Map update allowed : too old publish, 48 h from 2027-01-13T08:00:00Z VS 48 h", "0\r\n42", -1, true, true},
        // A server clock ahead of this one: spread over the window, not all at once.
        {"publication in the future", nullptr, nullptr, -3600, kWindowMs, 500 * kMiB, false, -1, kWindowMs,
         "Map update blocked : notify after 48 h ( 2027-01-17T08:00:00Z )", "1800172800\r\n42", int(kWindowMs), true, true},
        {"window beyond an int", nullptr, nullptr, 0, 0xFFFFFFF0u, 500 * kMiB, false, -1, 2147483647u,
         "Map update blocked : notify after 596 h ( 2027-02-09T04:31:23Z )", "1802147483\r\n42", 2147483647, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_Seen = TSeen();
        g_Seen.draw = c.draw;
        m_StorageBytes = c.storageBytes;
        pz::Files::DeleteFile(QString::fromStdString(DelayPath()).toStdU16String().c_str());
        pz::Files::DeleteFile(QString::fromStdString(PresetPath()).toStdU16String().c_str());
        if (c.delayFile) {
            ASSERT_TRUE(Write(DelayPath(), c.delayFile));
        }
        if (c.presetFile) {
            ASSERT_TRUE(Write(PresetPath(), c.presetFile));
        }
        CDelayedMapUpdateLogic::m_bExpireTimerCreated = true;
        qortest::ScopedCaptureLog log;

        const pz::Time publish((kNow - c.publishAgoS) * 1000000);
        EXPECT_EQ(CDelayedMapUpdateLogic::GetDelay(publish, kVersion, c.windowMs, kMinStorageMB, c.userDemand), c.delay);
        EXPECT_EQ(Messages(log), std::vector<std::string>{c.message});
        EXPECT_EQ(Read(DelayPath()), c.fileAfter);
        EXPECT_EQ(g_Seen.draws, c.drawBound < 0 ? 0 : 1);
        if (c.drawBound >= 0) {
            EXPECT_EQ(g_Seen.low, 0);
            EXPECT_EQ(g_Seen.high, c.drawBound);
        }
        EXPECT_EQ(g_Seen.dumps.size(), c.dumped ? 1u : 0u);
        EXPECT_EQ(CDelayedMapUpdateLogic::m_bExpireTimerCreated, !c.decided);
        // The preset is only read.
        if (c.presetFile) {
            EXPECT_EQ(Read(PresetPath()), c.presetFile);
        }
    }
}

TEST_F(DelayedMapUpdate, TheDumpRecordOfADecision)
{
    const struct {
        bool userDemand;
        const char* record;
    } cases[] = {
        {true, "version: 42\r\npublish: 2027-01-15T07:00:00Z\r\nnow: 2027-01-15T08:00:00Z\r\ndelay: 0 sec\r\nsurpressed: 1"},
        {false, "version: 42\r\npublish: 2027-01-15T07:00:00Z\r\nnow: 2027-01-15T08:00:00Z\r\ndelay: 3723 sec\r\nsurpressed: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userDemand);
        g_Seen = TSeen();
        g_Seen.draw = 3723456;
        pz::Files::DeleteFile(QString::fromStdString(DelayPath()).toStdU16String().c_str());
        EXPECT_EQ(CDelayedMapUpdateLogic::GetDelay(pz::Time((kNow - 3600) * 1000000), kVersion, kWindowMs, kMinStorageMB,
                                                   c.userDemand),
                  c.userDemand ? 0u : 3723456u);
        EXPECT_EQ(g_Seen.dumps, std::vector<std::string>{std::string("0|Distributed map update|") + c.record});
    }
}

// The decision is read from the writable maps folder it is written to: an older copy in the
// resource folder (which a device cannot delete) is neither read nor touched.
TEST_F(DelayedMapUpdate, TheDecisionIsReadWhereItIsWritten)
{
    const QString resMaps = QString::fromStdU16String(pz::System::GetAppResBasePath(pz::System::eResResource, false)) + "/Data/Maps";
    ASSERT_TRUE(QDir().mkpath(resMaps));
    const std::string stale = (resMaps + "/_delay.upd").toStdString();
    ASSERT_TRUE(Write(stale, "1800000090\r\n41"));
    QFile file(QString::fromStdString(stale));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-30), QFileDevice::FileModificationTime));
    file.close();
    ASSERT_TRUE(Write(DelayPath(), "1800000090\r\n42"));

    qortest::ScopedCaptureLog log;
    EXPECT_EQ(CDelayedMapUpdateLogic::GetDelay(pz::Time((kNow - 3600) * 1000000), kVersion, kWindowMs, kMinStorageMB, false), 90000u);
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Map update blocked : still wait 90 sec until 2027-01-15T08:01:30Z"});
    EXPECT_EQ(Read(DelayPath()), "1800000090\r\n42");
    EXPECT_EQ(Read(stale), "1800000090\r\n41");
    EXPECT_EQ(g_Seen.draws, 0);
}

// A decision the disk cannot take whole (writes beyond 6 bytes refused, as on a full disk) leaves
// no cut file behind, and the next call draws again and keeps its decision whole.
TEST_F(DelayedMapUpdate, ADecisionThatCannotBeWrittenWholeLeavesNoCutFile)
{
    const pz::Time published((kNow - 3600) * 1000000);
    g_Seen.draw = 3723456;
    {
        qortest::ScopedFileSizeLimit full(6);
        ASSERT_TRUE(full.IsSet());
        EXPECT_EQ(CDelayedMapUpdateLogic::GetDelay(published, kVersion, kWindowMs, kMinStorageMB, false), 3723456u);
    }
    EXPECT_EQ(Read(DelayPath()), "<none>");
    EXPECT_EQ(DecisionFiles(), std::vector<std::string>{}) << "no temporary left";

    g_Seen.draw = 7200000;
    EXPECT_EQ(CDelayedMapUpdateLogic::GetDelay(published, kVersion, kWindowMs, kMinStorageMB, false), 7200000u);
    EXPECT_EQ(g_Seen.draws, 2);
    EXPECT_EQ(Read(DelayPath()), "1800007200\r\n42");
    EXPECT_EQ(DecisionFiles(), std::vector<std::string>{"_delay.upd"});
}

// Without a process-wide reader the storage counts as empty: no wait.
TEST_F(DelayedMapUpdate, NoReaderCountsAsNoStorage)
{
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(CDelayedMapUpdateLogic::GetDelay(pz::Time((kNow - 3600) * 1000000), kVersion, kWindowMs, kMinStorageMB, false), 0u);
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Map update allowed : low storage size, 0 MB VS 100 MB"});
}

} // namespace DelayedMapUpdateLogic_test
} // namespace
