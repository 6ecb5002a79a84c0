/*
 * Checks how a route state is built, reports errors, judges its records and is torn down. Produce
 * is exercised along its three sources of map data: a toolbox handed in by the caller, the
 * process-wide reader, and a world map found in the resource folder. The records are tested
 * through the state as well as alone, since the state's error is kept in its route collection. The
 * fallback tests depend on process-wide settings, namely the registered reader and the storage
 * callback, so these must be set before Produce runs and undone afterwards.
 */
#include <Routing/Module/RouteStateVector.h>

#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/MapReader.h>
#include <DBTools/MapReaderCustomization.h>
#include <DBTools/ProtoStringResource.h>
#include <MapWriter/WorldMapWriter.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/AppMapsRoot.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"
#include "support/VtableSlot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace RouteStateVector_test {

using qortest::SlotOf;

// A null string becomes an empty one, because building std::u16string from a null pointer is
// undefined.
std::u16string Text(const pz::StringW& text) { return text.GetString() ? std::u16string(text.GetString()) : u""; }

class RouteState : public qortest::PlatformTest {};

TEST_F(RouteState, ProduceWithAToolboxMakesAReadyStateWithFreshRecords)
{
    const pz::shared_ptr<CDBTools> tools = qortest::UnboundTools();
    const pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(tools, nullptr);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->GetState(), 1u);
    // Pointer identity: the state keeps the caller's toolbox itself, not a copy.
    EXPECT_EQ(state->GetDBReader().get(), tools.get());
    // The reader member is filled when the state opens a world map itself; with a toolbox handed
    // in it stays empty.
    EXPECT_FALSE(state->m_pMapReader);

    // dynamic_cast yields null for a missing record and for one of another class, so one check
    // covers both.
    ASSERT_TRUE(dynamic_cast<CRoutePreferencesData*>(state->m_pPreferences.get()));
    const CRouteWaypointData* waypoints = dynamic_cast<CRouteWaypointData*>(state->m_pWaypoints.get());
    ASSERT_TRUE(waypoints);
    EXPECT_TRUE(waypoints->m_waypoints.empty());
    // Time 0 means not stamped yet, which keeps fresh waypoint and collection records invalid
    // until a calculation stamps them.
    EXPECT_EQ(waypoints->GetTimestamp().GetTime(), 0);
    const CRouteCollectionData* collection = dynamic_cast<CRouteCollectionData*>(state->m_pRouteCollection.get());
    ASSERT_TRUE(collection);
    EXPECT_TRUE(collection->GetRoutes().empty());
    EXPECT_EQ(collection->GetTimestamp().GetTime(), 0);
    const CRouteProgressData* progress = dynamic_cast<CRouteProgressData*>(state->m_pProgress.get());
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->GetProgressType(), 0);
    EXPECT_TRUE(progress->IsValid());
    EXPECT_FALSE(progress->IsAbortOperation());

    EXPECT_FALSE(state->m_bKeepManyToManyResult);
    EXPECT_EQ(state->m_pManyToManyResult, nullptr);
    EXPECT_EQ(state->m_pTrafficHelper, nullptr);
    EXPECT_EQ(state->m_pUserRoadblocks, nullptr);
    EXPECT_EQ(state->m_pEVHelper, nullptr);

    // A second state shares no record with the first.
    const pz::shared_ptr<TRouteStateVector> other = TRouteStateVector::Produce(tools, nullptr);
    ASSERT_TRUE(other);
    EXPECT_NE(other->m_pRouteCollection.get(), state->m_pRouteCollection.get());
    EXPECT_NE(other->m_pProgress.get(), state->m_pProgress.get());
}

TEST_F(RouteState, TheErrorLivesInTheCollectionAndIs19WithoutOne)
{
    const pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
    ASSERT_TRUE(state);
    // Written through the state and read back both ways, which shows that there is one stored
    // error and not two that could drift apart.
    state->SetError(20);
    EXPECT_EQ(state->GetError(), 20);
    EXPECT_EQ(state->GetRouteCollection()->GetError(), 20);

    state->m_pRouteCollection.reset();
    EXPECT_EQ(state->GetError(), 19);
    // Without a collection there is nowhere to store the value: the call must neither crash nor
    // change the answer, so even error 0 still reads as 19.
    state->SetError(0);
    EXPECT_EQ(state->GetError(), 19);

    // A default-constructed state has no records and stays in state 0, whereas Produce returns one
    // in state 1.
    TRouteStateVector bare;
    EXPECT_EQ(bare.GetState(), 0u);
    EXPECT_EQ(bare.GetError(), 19);
    bare.SetError(8);
    EXPECT_EQ(bare.GetError(), 19);
}

// The destructor's order matters: the many-to-many result may refer to the records and the
// reader, and the toolbox reads through the reader.
TEST_F(RouteState, DestructionFreesTheManyToManyResultThenReaderToolboxAndRecordsInOrder)
{
    // Declared before the state, as the deleters and the result hold references to it and write to
    // it during destruction.
    std::vector<std::string> freed;
    // The many-to-many result is held by raw pointer and can carry no deleter, so it logs its end
    // from its own destructor.
    struct RecordingResult : TRouteStateVector::TManyToManyResult {
        explicit RecordingResult(std::vector<std::string>& log) : m_log(log) {}
        ~RecordingResult() override { m_log.push_back("manyToMany"); }
        std::vector<std::string>& m_log;
    };
    // Builds a deleter that logs a name and then deletes the object. The inner lambda is generic,
    // so one factory serves all the record types; the name is captured by value because the
    // parameter is gone by the time the deleter runs.
    const auto deleter = [&freed](const char* name) {
        return [&freed, name](auto* object) {
            freed.push_back(name);
            delete object;
        };
    };
    pz::shared_ptr<TRouteStateVector> state = pz::make_shared<TRouteStateVector>();
    ASSERT_TRUE(state);
    state->m_pPreferences = pz::shared_ptr<IRoutePreferencesData>(new CRoutePreferencesData(nullptr), deleter("preferences"));
    state->m_pWaypoints = pz::shared_ptr<IRouteWaypointData>(new CRouteWaypointData(), deleter("waypoints"));
    state->m_pRouteCollection = pz::shared_ptr<IRouteCollectionData>(new CRouteCollectionData(), deleter("collection"));
    state->m_pProgress = pz::shared_ptr<IRouteProgressData>(new CRouteProgressData(), deleter("progress"));
    state->m_pDBTools = pz::shared_ptr<CDBTools>(new CDBTools(), deleter("toolbox"));
    state->m_pMapReader = pz::shared_ptr<DBReader::CMapReader>(new DBReader::CMapReader(), deleter("reader"));
    // The state takes ownership of this raw pointer and deletes it in its destructor.
    state->m_pManyToManyResult = new RecordingResult(freed);

    // This is the last reference to the state, and the state holds the sole reference to each
    // object, so all the deleters run inside this call and the log is complete on the next line.
    state.reset();
    EXPECT_EQ(freed, (std::vector<std::string>{"manyToMany", "reader", "toolbox", "progress", "collection", "waypoints",
                                               "preferences"}));
}

TEST_F(RouteState, DeleteManyToManyResultFreesItOnce)
{
    int freed = 0;
    struct CountingResult : TRouteStateVector::TManyToManyResult {
        explicit CountingResult(int& count) : m_count(count) {}
        ~CountingResult() override { ++m_count; }
        int& m_count;
    };
    TRouteStateVector state;
    state.m_pManyToManyResult = new CountingResult(freed);
    state.DeleteManyToManyResult();
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(state.m_pManyToManyResult, nullptr);
    // The second call has to find the pointer cleared; if the first had left it set, the object
    // would be deleted twice.
    state.DeleteManyToManyResult();
    EXPECT_EQ(freed, 1);
}

TEST_F(RouteState, ValidityOfCollectionWaypointsAndProgress)
{
    // The cast comes first so that the product is computed in 64 bits; 1767225600 fits an int, but
    // a million times that does not.
    const pz::Time stamp(int64(1767225600) * 1000000);
    struct Case {
        const char* name;
        bool route;
        bool stamped;
        int32 error;
        bool valid;
    };
    // A collection needs a route, a stamp and error 0 together. The row with a route only also
    // shows that setting error 0 adds no stamp.
    const Case cases[] = {
        {"empty", false, false, 0, false},
        {"a route only", true, false, 0, false},
        {"a route, a stamp, error 0", true, true, 0, true},
        {"a route and error 8", true, false, 8, false},
        {"a route, a stamp and error 8", true, true, 8, false},
        {"a stamp only", false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRouteCollectionData collection;
        if (c.route)
            collection.GetRoutes().push_back(pz::make_shared<CBaseRoute>());
        if (c.stamped)
            collection.m_timestamp = stamp;
        // Called for error 0 too, so the valid row proves that an explicit 0 counts as no error.
        collection.SetError(c.error);
        EXPECT_EQ(collection.IsValid(), c.valid);

        // The waypoint data know no error: a waypoint and a stamp make them valid.
        CRouteWaypointData waypoints;
        if (c.route)
            waypoints.GetWaypoints().push_back(CRouteWaypoint::Produce(0));
        if (c.stamped)
            waypoints.m_timestamp = stamp;
        // The row with a route, a stamp and error 8 separates the two records: the collection is
        // invalid while the waypoints are valid.
        EXPECT_EQ(waypoints.IsValid(), c.route && c.stamped);
    }

    CRouteProgressData progress;
    // Of these types, 3 alone makes the progress invalid; type 0, which a fresh record has, is
    // valid.
    for (const int32 type : {0, 1, 2, 3, 4}) {
        progress.m_nProgressType = type;
        EXPECT_EQ(progress.IsValid(), type != 3) << type;
    }
    // Stepping through the types, 3 included, must not have raised the abort flag.
    EXPECT_FALSE(progress.IsAbortOperation());
    progress.AbortOperation();
    EXPECT_TRUE(progress.IsAbortOperation());
}

// Pins the position of the virtual functions in the three record interfaces. Code that calls
// through the table by position breaks when a function is inserted or reordered, as all later ones
// shift. GetWaypoints is overloaded, so the casts choose which version's address is taken. No
// object is created, hence no fixture.
TEST(RouteRecords, VirtualOperationsKeepTheirSlots)
{
    struct Case {
        const char* name;
        std::size_t slot, expected;
    };
    using WaypointsConst = const pz::vector<pz::shared_ptr<IRouteWaypoint>>& (IRouteWaypointData::*)() const;
    using Waypoints = pz::vector<pz::shared_ptr<IRouteWaypoint>>& (IRouteWaypointData::*)();
    // Slots 0 and 1 are the destructors.
    const Case cases[] = {
        {"progress IsValid", SlotOf(&IRouteProgressData::IsValid), 2},
        {"progress GetProgressOwner", SlotOf(&IRouteProgressData::GetProgressOwner), 3},
        {"progress GetProgressType", SlotOf(&IRouteProgressData::GetProgressType), 4},
        {"progress GetNumericProgress", SlotOf(&IRouteProgressData::GetNumericProgress), 5},
        {"progress GetGeographicProgress", SlotOf(&IRouteProgressData::GetGeographicProgress), 6},
        {"progress AbortOperation", SlotOf(&IRouteProgressData::AbortOperation), 7},
        {"progress IsAbortOperation", SlotOf(&IRouteProgressData::IsAbortOperation), 8},
        {"collection IsValid", SlotOf(&IRouteCollectionData::IsValid), 2},
        {"collection GetTimestamp", SlotOf(&IRouteCollectionData::GetTimestamp), 3},
        {"collection GetRoutes", SlotOf(&IRouteCollectionData::GetRoutes), 4},
        {"waypoints IsValid", SlotOf(&IRouteWaypointData::IsValid), 2},
        {"waypoints GetTimestamp", SlotOf(&IRouteWaypointData::GetTimestamp), 3},
        {"waypoints GetWaypoints const", SlotOf(static_cast<WaypointsConst>(&IRouteWaypointData::GetWaypoints)), 4},
        {"waypoints GetWaypoints", SlotOf(static_cast<Waypoints>(&IRouteWaypointData::GetWaypoints)), 5},
    };
    // A non-fatal check, so one inserted function shows up as the whole run of shifted slots
    // instead of just the first.
    for (const Case& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

// ---- A state that finds its own toolbox ----

// Remembers the folder the reader opens its storage over.
class FolderStorage : public qortest::FakeDBStorage {
public:
    // The folder string is shared with the fixture, so a test can read it without access to the
    // storage object that the callback creates.
    FolderStorage(std::shared_ptr<TCounts> counts, std::shared_ptr<std::u16string> folder)
        : FakeDBStorage(std::move(counts), false), m_pFolder(std::move(folder))
    {
    }
    // Notes the folder before passing the call on, so it is known even if the base class refuses
    // to open. A null folder is recorded as an empty string.
    bool Open(const char16_t* folder, DBReader::CMapBaseValues* values) override
    {
        *m_pFolder = folder ? folder : u"";
        return FakeDBStorage::Open(folder, values);
    }

private:
    std::shared_ptr<std::u16string> m_pFolder;
};

// Prepares the situation in which Produce has to find map data by itself: a private map root, no
// process-wide reader, and storages that record their folder.
class RouteStateFallback : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_TRUE(m_root.Install());
        // WriteResource needs this folder to exist. A fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_root.ResPath("Data/Res"))));
        // A reader left registered by an earlier test would be used in place of the world map.
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        // Local copies let the callback capture the shared pointers by value rather than the
        // fixture itself.
        const std::shared_ptr<qortest::FakeDBStorage::TCounts> counts = m_counts;
        const std::shared_ptr<std::u16string> folder = m_storageFolder;
        DBReader::IDBStorage::SetCreateCallback([counts, folder](DBReader::IDBStorageListener*) {
            return static_cast<DBReader::IDBStorage*>(new FolderStorage(counts, folder));
        });
    }
    void TearDown() override
    {
        // The callback and the registered reader outlive a fixture, so leaving them set would
        // change the tests that run later in the process.
        DBReader::IDBStorage::RemoveCreateCallback();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        qortest::PlatformTest::TearDown();
    }
    // Writes either a minimal map, a single section 0 with the base values, or seven bytes that do
    // not open as a map. The result says whether the file was written, not whether it opens.
    bool WriteResource(const std::string& name, bool good) const
    {
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(qortest::PlainBaseValues()));
        const std::vector<uint8_t> broken(7, 0xFF);
        return qortest::AppMapsRoot::WriteFile(m_root.ResPath("Data/Res/" + name), good ? map.Bytes() : broken);
    }
    std::u16string DataPath(const std::string& rel) const
    {
        // The data path is the resource path's sibling "data".
        return QDir::cleanPath(QString::fromStdString(m_root.ResPath("../data/" + rel))).toStdU16String();
    }

    qortest::AppMapsRoot m_root;
    std::shared_ptr<qortest::FakeDBStorage::TCounts> m_counts = std::make_shared<qortest::FakeDBStorage::TCounts>();
    std::shared_ptr<std::u16string> m_storageFolder = std::make_shared<std::u16string>();
};

TEST_F(RouteStateFallback, WithoutAToolboxTheFirstWorldMapInNameOrderDescendingIsOpened)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> files; // name, a map that opens
        bool state;
    };
    // The name is chosen before any file is opened. With WM_1.map and WM_2.map present, WM_2.map
    // is taken; if it is broken, Produce gives up and does not try WM_1.map, as the last row
    // shows.
    const Case cases[] = {
        {"no file", {}, false},
        {"no world map name", {{"world.map", true}}, false},
        {"a map that does not open", {{"WM_1.map", false}}, false},
        {"one map", {{"WM_1.map", true}}, true},
        {"the last name opens", {{"WM_1.map", false}, {"WM_2.map", true}}, true},
        {"the last name is broken", {{"WM_1.map", true}, {"WM_2.map", false}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder, so it is emptied first; otherwise a row's outcome could
        // depend on files of the rows before it.
        QDir res(QString::fromStdString(m_root.ResPath("Data/Res")));
        for (const QString& old : res.entryList(QDir::Files))
            res.remove(old);
        for (const auto& file : c.files)
            ASSERT_TRUE(WriteResource(file.first, file.second));
        // Cleared so that a path recorded by an earlier row cannot satisfy the check below.
        m_storageFolder->clear();

        // The null toolbox is what sends Produce looking for a reader of its own.
        const pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(pz::shared_ptr<CDBTools>(), nullptr);
        EXPECT_EQ(bool(state), c.state);
        if (!state)
            continue;
        EXPECT_EQ(state->GetState(), 1u);
        ASSERT_TRUE(state->m_pMapReader);
        ASSERT_TRUE(state->GetDBReader());
        // The toolbox must read through the very reader the state owns.
        EXPECT_EQ(state->GetDBReader()->GetReader(), state->m_pMapReader.get());
        EXPECT_EQ(state->GetDBReader()->GetSlot(), DBReader::eDBAccessDefault);
        EXPECT_TRUE(state->m_pRouteCollection && state->m_pProgress && state->m_pWaypoints && state->m_pPreferences);
        // Tiles under the writable data path, translations from the relative resource folder.
        EXPECT_EQ(QDir::cleanPath(QString::fromStdU16String(*m_storageFolder)).toStdU16String(),
                  DataPath("Data/Temporary/Tiles"));
        // None of the rows writes a translations file, so loading is expected to fail; the string
        // resource must still exist afterwards and name its path.
        EXPECT_FALSE(state->m_pMapReader->InitStringRes());
        pz::StringW translations;
        ASSERT_TRUE(state->m_pMapReader->GetStringResource());
        ASSERT_TRUE(state->m_pMapReader->GetStringResource()->GetResPath(translations));
        EXPECT_EQ(Text(translations), u"Data/Res/Translations.proto");
    }
}

TEST_F(RouteStateFallback, AProcessWideReaderGivesAToolboxOverACustomizationOfSlotFour)
{
    // A map that opens is present on purpose: the empty reader member further down then proves
    // that the process-wide reader takes precedence, not that no map was found.
    ASSERT_TRUE(WriteResource("WM_1.map", true));
    const pz::shared_ptr<DBReader::CDBReader> engine = pz::make_shared<DBReader::CDBReader>(nullptr);
    // Must happen before Produce, which looks for the registered reader during the call.
    DBReader::RegisterDBReaderSingleton(engine);

    const pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(pz::shared_ptr<CDBTools>(), nullptr);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->GetState(), 1u);
    // The world map is not opened when the process-wide reader serves.
    EXPECT_FALSE(state->m_pMapReader);
    ASSERT_TRUE(state->GetDBReader());
    EXPECT_EQ(state->GetDBReader()->GetReader(), engine.get());
    const DBReader::TReaderCustomization& custom = state->GetDBReader()->GetCustomization();
    EXPECT_EQ(custom.slot, DBReader::eDBAccessDefault);
    const auto* customization = dynamic_cast<const DBReader::CMapReaderCustomization*>(custom.tileAccess);
    ASSERT_TRUE(customization);
    // The slot is held both in the customization record and in the object it points to, and the
    // two must agree.
    EXPECT_EQ(customization->GetSlot(), DBReader::eDBAccessDefault);
    // The local reference keeps the reader alive until the state is gone, as locals are destroyed
    // in reverse order. TearDown unregisters again for the case where a failed assertion returns
    // before this line.
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
}

} // namespace RouteStateVector_test
} // namespace
