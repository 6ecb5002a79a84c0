/*
 * Checks how CMapDbReader answers without country data, how it hands out read memory, and how
 * InitDBReader picks a world map, opens the tile storage and registers the resulting reader. The
 * fixture builds a temporary resource tree and replaces the storage factory with one that makes
 * fake storages, so a test arranges files or storage flags first, then calls InitDBReader and
 * looks at the registered singleton, the captured log and the listener the storage was given. The
 * singleton and the factory are process-wide, so rows and tests have to clear them again before
 * the next one runs.
 */
#include <DataProvider/Cache/MapCache.h>
#include <MapWriter/WorldMapWriter.h>
#include <Platform/Utils/Platform.h>

#include "../../../Src/DataProvider/Src/MapCache/MapDbReader.h"
#include "support/AppMapsRoot.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/DataProviderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDbReader_test {

using dp::cache::CMapDbReader;

std::vector<std::string> ProviderErrors(const qortest::ScopedCaptureLog& log)
{
    return qortest::ComponentErrors(log, "DataProvider");
}

// A world map whose version's low half is low, so that the opened file can be told apart.
std::vector<uint8_t> WorldMap(uint16_t low)
{
    // The low half comes back as GetMapVer() & 0xFFFF, so WorldMap(271) is recognised by 271
    // whatever its file name says; a file named WM_new.map can still carry 50.
    mapwriter::TBaseValuesDesc values = qortest::PlainBaseValues();
    values.versionLow = low;
    return mapwriter::CWorldMapWriter().Section(0, mapwriter::EncodeBaseValues(values)).Bytes();
}

// The cache and the registered reader must be gone before the platform is torn down, which is why
// TearDown releases them by hand instead of leaving them to the fixture's destructor.
class MapDbReaderTest : public qortest::PlatformTest {
public:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_TRUE(m_Root.Install());
        ASSERT_TRUE(QDir(m_Root.ResFolder()).mkpath("."));
        m_pCache = std::make_unique<qortest::FakeMapCache>(std::make_shared<qortest::FakeCacheState>());
        ASSERT_TRUE(m_pCache);
        // The callback is kept outside the fixture, so it captures shared pointers and not this;
        // the flags and the listener slot then live as long as the callback does.
        auto controls = m_pControls;
        auto heard = m_pListener;
        // Each storage made here shares m_pControls, so a flag set before InitDBReader reaches a
        // storage that does not exist yet. The listener passed in is noted for the test to
        // compare.
        DBReader::IDBStorage::SetCreateCallback([controls, heard](DBReader::IDBStorageListener* listener) {
            *heard = listener;
            return static_cast<DBReader::IDBStorage*>(
                new qortest::FakeDBStorage(std::make_shared<qortest::FakeDBStorage::TCounts>(), true, false, controls));
        });
    }
    void TearDown() override
    {
        m_pCache.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        DBReader::IDBStorage::RemoveCreateCallback();
        qortest::PlatformTest::TearDown();
    }
    // A failed ASSERT in here leaves this helper, not the test that called it; the test goes on
    // with the failure recorded.
    void WriteWorldMap(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        ASSERT_TRUE(qortest::AppMapsRoot::WriteFile(m_Root.ResFolder().toStdString() + "/" + name, bytes));
    }

    struct Root : qortest::AppMapsRoot {
        // "Data/Res" under the resource path.
        QString ResFolder() const { return QDir::cleanPath(QString::fromStdString(MapPath("../../../res/Data/Res"))); }
        // The tile storage folder under the data path.
        std::string TilesFolder() const { return TemporaryPath() + "/Tiles"; }
        // cleanPath resolves the ".." in the text alone, so the path can be asked for before
        // anything exists there. It is the parent of TilesFolder, and a plain file at this place
        // keeps that folder from being made.
        std::string TemporaryPath() const { return QDir::cleanPath(QString::fromStdString(MapPath("../Temporary"))).toStdString(); }
    } m_Root;
    std::shared_ptr<qortest::FakeDBStorage::TControls> m_pControls = std::make_shared<qortest::FakeDBStorage::TControls>();
    std::shared_ptr<DBReader::IDBStorageListener*> m_pListener = std::make_shared<DBReader::IDBStorageListener*>(nullptr);
    // Made once the platform's heap is up.
    std::unique_ptr<qortest::FakeMapCache> m_pCache;
};

// The reader falls back to the normalized "eng" for both languages and reports failure, null or
// zero for the country and category queries, leaving the caller's output arguments as they were.
TEST_F(MapDbReaderTest, LanguageAndCountryQueriesAnswerEmpty)
{
    CMapDbReader reader;
    const pz::TLanguageCode eng = pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeDefault).NormalizeLanguage(
        pz::TLanguageCode::eNormalizeDefault);
    // A code of 0 would let the comparisons below pass for an empty language, so it is ruled out
    // first.
    ASSERT_NE(eng.m_Language, 0);
    for (const pz::TLanguageCode& got : {reader.GetMapLanguage(), reader.GetInterfaceLanguage()}) {
        EXPECT_EQ(got.m_Language, eng.m_Language);
        EXPECT_EQ(got.m_Region, eng.m_Region);
        EXPECT_EQ(got.m_Script, eng.m_Script);
    }
    // The outputs start with recognisable values, so a query that returns false but still writes
    // would show.
    char iso[4] = "xyz";
    uint32 number = 77;
    pz::StringW text(u"kept");
    EXPECT_FALSE(reader.GetCountryISOStr(iso, 1));
    EXPECT_STREQ(iso, "xyz");
    EXPECT_FALSE(reader.GetCountryISOInt(number, "DEU"));
    EXPECT_EQ(number, 77u);
    EXPECT_FALSE(reader.GetCountryName(text, 1));
    EXPECT_FALSE(reader.GetCountryIsoCode(text, 1));
    reader.AppendMapPoiCategoryName(text, 1);
    reader.AppendMapPoiSubcategoryName(text, 1, 2);
    EXPECT_EQ(std::u16string(text.GetString()), u"kept");
    EXPECT_EQ(reader.GetString(1), nullptr);
    EXPECT_EQ(reader.GetMapPoiCategoriesCount(), 0u);
    EXPECT_EQ(reader.GetMapPoiSubcategoriesCount(1), 0u);
    EXPECT_EQ(reader.GetLoadedCountriesCount(), 0u);
    EXPECT_FALSE(reader.LoadCountryNameTokens("DEU"));
    EXPECT_FALSE(reader.CheckPartialMatch(0, text));
}

// Reads take their memory from this reader, in the calling thread's arena, size in front.
TEST_F(MapDbReaderTest, AllocAndCustomRead)
{
    CMapDbReader reader;
    const DBReader::TReaderCustomization custom = reader.GetCustomRead(DBReader::eDBAccessShared);
    EXPECT_EQ(custom.slot, DBReader::eDBAccessShared);
    EXPECT_EQ(custom.allocator, static_cast<DBReader::IAllocator*>(&reader));
    EXPECT_EQ(custom.tileAccess, nullptr);

    // The arena is a local object, so the previous allocator has to be put back before the
    // function ends; otherwise the thread would keep a pointer to a dead arena.
    pz::BlockAllocMgr::PAllocator arena(true);
    pz::BlockAllocMgr::PAllocator* previous = pz::Platform::SetCurrentBlockAlloc(&arena);
    // Size 0 still gives a usable pointer, because the 4-byte prefix is there in any case. The
    // refused size further down is the opposite end: 0xFFFFFFFF + 4 wraps to 3 in 32 bits.
    for (uint32 size : {0u, 1u, 100u}) {
        SCOPED_TRACE(size);
        unsigned char* got = static_cast<unsigned char*>(reader.Alloc(size));
        ASSERT_NE(got, nullptr);
        uint32 stored = 0xFFFFFFFFu;
        // The size sits in the 4 bytes just before the returned pointer.
        std::memcpy(&stored, got - 4, 4);
        EXPECT_EQ(stored, size);
        std::memset(got, 0xAB, size);
    }
    EXPECT_TRUE(arena.HasAllocations());
    // A size that would wrap with its prefix is refused, not served from a small block.
    EXPECT_EQ(reader.Alloc(0xFFFFFFFFu), nullptr);
    pz::Platform::SetCurrentBlockAlloc(previous);
}

// Start-up order: by the number the names encode (high half, then low half), names that do not
// parse last; a file that Create refuses gives way to the next.
TEST_F(MapDbReaderTest, InitTriesWorldMapsNewestFirst)
{
    const std::vector<uint8_t> broken(7, 0xFF);
    // Plain text order would get the first and third rows wrong: "WM_9_0" sorts above "WM_10_0"
    // because '9' is greater than '1', and "WM_new" sorts above "WM_1_0".
    const struct {
        const char* what;
        std::vector<std::pair<const char*, uint16_t>> files; // low 0: broken bytes
        uint16_t opened;
    } rows[] = {
        {"two digits after one", {{"WM_9_0.map", 9}, {"WM_10_0.map", 10}}, 10},
        {"the high half first", {{"WM_7_100.map", 100}, {"WM_7_271.map", 271}}, 271},
        {"names that do not parse last", {{"WM_new.map", 50}, {"WM_1_0.map", 1}}, 1},
        {"a refused file gives way", {{"WM_7_271.map", 0}, {"WM_7_100.map", 100}}, 100},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Files of the previous row would take part in the choice, so the folder is emptied and
        // made again.
        QDir(m_Root.ResFolder()).removeRecursively();
        ASSERT_TRUE(QDir(m_Root.ResFolder()).mkpath("."));
        for (const auto& f : r.files)
            WriteWorldMap(f.first, f.second ? WorldMap(f.second) : broken);
        qortest::ScopedCaptureLog log;
        pz::shared_ptr<DBReader::CDBReader> reader = m_pCache->InitDBReader();
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->GetMapVer() & 0xFFFF, r.opened);
        EXPECT_EQ(DBReader::GetDBReaderSingleton(), reader);
        // The cast to the listener base comes before the comparison, since a base subobject may
        // have another address than the whole object.
        EXPECT_EQ(*m_pListener, static_cast<DBReader::IDBStorageListener*>(m_pCache.get()));
        EXPECT_TRUE(QDir(QString::fromStdString(m_Root.TilesFolder())).exists());
        // This holds for the refused file too: giving way to the next map is not an error as long
        // as one opens.
        EXPECT_TRUE(ProviderErrors(log).empty());
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    }
}

// Each way InitDBReader fails: its lines, its assertions, and no reader registered.
TEST_F(MapDbReaderTest, InitFailuresAndTheirLines)
{
    const std::string tiles = m_Root.TilesFolder() + "/";
    // The rows follow the start-up steps: find a map, create it, make the folder, open the
    // storage. The last two need a valid world map, or the run would end before it reaches the
    // step under test.
    const struct {
        const char* what;
        std::function<void(MapDbReaderTest&)> arrange;
        std::vector<std::string> errors;
        size_t assertions;
    } rows[] = {
        {"no world map file", [](MapDbReaderTest&) {},
         {"World map resource not found!", "Init world map error"}, 2},
        {"every Create fails", [](MapDbReaderTest& t) { t.WriteWorldMap("WM_1_0.map", std::vector<uint8_t>(7, 0xFF)); },
         {"Init world map error"}, 1},
        {"the storage folder cannot be made",
         [](MapDbReaderTest& t) {
             t.WriteWorldMap("WM_1_0.map", WorldMap(1));
             // A file where the folder "Temporary" should be.
             qortest::AppMapsRoot::WriteFile(t.m_Root.TemporaryPath(), {1});
         },
         {"Cannot find " + tiles}, 0},
        {"the storage does not open",
         [](MapDbReaderTest& t) {
             t.WriteWorldMap("WM_1_0.map", WorldMap(1));
             t.m_pControls->failOpen = true;
         },
         {"Cannot open cache at: " + tiles}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        QDir(m_Root.ResFolder()).removeRecursively();
        ASSERT_TRUE(QDir(m_Root.ResFolder()).mkpath("."));
        // Clears the blocking file of the third row, without which the fourth would fail at the
        // folder instead of at the open. On a directory the call fails and changes nothing.
        QFile::remove(QString::fromStdString(m_Root.TemporaryPath()));
        r.arrange(*this);
        // Capturing starts after arrange, so the compared lines come from InitDBReader alone.
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_pCache->InitDBReader());
        EXPECT_EQ(ProviderErrors(log), r.errors);
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        EXPECT_EQ(asserted.size(), r.assertions);
        for (const std::string& a : asserted)
            EXPECT_NE(a.find("|false"), std::string::npos) << a;
        EXPECT_FALSE(DBReader::GetDBReaderSingleton());
        // The controls are shared by all storages of this test, so the flag would carry over to
        // any row added after this one.
        m_pControls->failOpen = false;
    }
}

} // namespace MapDbReader_test
} // namespace
