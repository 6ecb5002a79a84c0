// The trip file: the records of "Trip.mainTable" byte for byte, the preferences word, the
// engine's GPS departure, the save through its working file, and loading damaged files.
#include <Routing/RoutingEngine.h>

#include <API/RoutePreferences.h>
#include <Platform/Containers/Database/dbdatabase.h>
#include <Platform/Containers/Database/dbtable.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/RoutePipelineFakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {
namespace RoutingEngineWaypointsTrip_test {

using Bytes = std::vector<uint8_t>;

// The nine plain accessors, each setter call recorded as "<name>=<value>".
class RecordingPreferences : public qortest::NeutralRoutePreferences {
public:
    int GetRouteType() const override { return routeType; }
    qor::ERouteTransportMode GetTransportMode() const override { return transportMode; }
    bool GetAvoidMotorways() const override { return motorways; }
    bool GetAvoidTollRoads() const override { return tolls; }
    bool GetAvoidFerries() const override { return ferries; }
    bool GetAvoidTurnAroundInstruction() const override { return turnArounds; }
    bool GetAvoidUnpavedRoads() const override { return unpaved; }
    bool GetAvoidCarpoolLanes() const override { return carpool; }

    void SetAvoidMotorways(bool v) override { Set("motorways", v, motorways); }
    void SetAvoidTollRoads(bool v) override { Set("tolls", v, tolls); }
    void SetAvoidFerries(bool v) override { Set("ferries", v, ferries); }
    void SetRouteType(qor::ERouteType v) override { Set("type", int(v), routeType); }
    void SetTransportMode(qor::ERouteTransportMode v) override
    {
        calls.push_back("mode=" + std::to_string(int(v)));
        transportMode = v;
    }
    void SetUseTraffic(bool v) override { Set("traffic", v, useTraffic); }
    void SetAvoidTurnAroundInstruction(bool v) override { Set("turnArounds", v, turnArounds); }
    void SetAvoidUnpavedRoads(bool v) override { Set("unpaved", v, unpaved); }
    void SetAvoidCarpoolLanes(bool v) override { Set("carpool", v, carpool); }

    int routeType = 0;
    bool motorways = false, tolls = false, ferries = false, turnArounds = false, unpaved = false, carpool = false;
    std::vector<std::string> calls;

private:
    template <class T> void Set(const char* name, T v, T& to)
    {
        calls.push_back(std::string(name) + "=" + std::to_string(int(v)));
        to = v;
    }
};

class Listener : public CRoutingEngine::IListener {
public:
    void WaypointsUpdated() override { ++waypoints; }
    void RouteUpdated() override {}
    int waypoints = 0;
};

// Without map tools: attaching finds no road. The recalculation mode and GPS waypoint in the open.
class TripEngine : public CRoutingEngine {
public:
    explicit TripEngine(IListener* listener = nullptr) : CRoutingEngine(listener) {}
    using CRoutingEngine::m_gpsWaypoint;
    using CRoutingEngine::m_routingInfo;
};

// ---- expected payloads, built from the file format's description ----

void I32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void Text(Bytes& b, const std::u16string& t)
{
    I32(b, uint32_t(t.size()));
    for (char16_t c : t) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
    }
}

Bytes TextPayload(const std::u16string& t)
{
    Bytes b;
    Text(b, t);
    return b;
}

Bytes WordPayload(uint16_t w) { return {uint8_t(w), uint8_t(w >> 8)}; }

// x, y, icon, then the eleven texts; texts[0] the name, absent ones empty.
Bytes WaypointPayload(int x, int y, uint32_t icon, const std::vector<std::u16string>& texts)
{
    Bytes b;
    I32(b, uint32_t(x));
    I32(b, uint32_t(y));
    I32(b, icon);
    for (size_t i = 0; i < 11; ++i)
        Text(b, i < texts.size() ? texts[i] : std::u16string());
    return b;
}

// ---- the table as the file holds it ----

// Reads or writes a record as raw bytes: read takes `want` bytes (fewer fail).
class RawRecord : public pz::dbrecord {
public:
    bool read(pz::Stream& s) override
    {
        bytes.assign(want, 0);
        return want == 0 || s.Read(bytes.data(), want) == want;
    }
    bool write(pz::Stream& s) const override { return bytes.empty() || s.Write(bytes.data(), bytes.size()) == bytes.size(); }
    Bytes bytes;
    unsigned long want = 0;
};

class RawTable : public pz::dbtable<pz::dbkey<int, int>, 15> {
public:
    ~RawTable() override { close(); }
    pz::dbrecord* get_record() override { return &m_record; }

private:
    RawRecord m_record;
};

const char16_t kTable[] = u"Trip.mainTable";

// A trip file holding records as given (key -> payload), in the saver's table layout.
void WriteTable(const std::u16string& path, const std::map<int, Bytes>& records)
{
    pz::BinFile* file = new pz::BinFile();
    ASSERT_TRUE(file->Open(path.c_str(), pz::BinFile::eReadWriteNew));
    pz::dbdatabase<int> db;
    ASSERT_TRUE(db.attach(file, pz::dbdatabase<int>::eFile, false, path.c_str(), 0));
    ASSERT_TRUE(db._flush_header(*file, 0));
    RawTable table;
    ASSERT_TRUE(table.create(db, kTable, 0, true, false, 0, 0, false));
    for (const auto& r : records) {
        RawRecord rec;
        rec.bytes = r.second;
        ASSERT_TRUE(table.insert(r.first, rec, 0, nullptr));
    }
}

// The keys of the file, and each record's first sizes[key] bytes (when asked for).
std::map<int, Bytes> ReadTable(const std::u16string& path, const std::map<int, size_t>& sizes)
{
    std::map<int, Bytes> out;
    pz::BinFile* file = new pz::BinFile();
    if (!file->Open(path.c_str(), pz::BinFile::eRead)) {
        delete file;
        return out;
    }
    pz::dbdatabase<int> db;
    if (!db.attach(file, pz::dbdatabase<int>::eFile, true, path.c_str(), 0) || !db._open(true, 0))
        return out;
    RawTable table;
    if (!table.open(db, kTable, 0, false, false))
        return out;
    for (RawTable::iterator it = table.begin(); it.table && !it.ended(); ++it) {
        RawRecord rec;
        const auto size = sizes.find(it.key());
        rec.want = size == sizes.end() ? 0 : size->second;
        out[it.key()] = it(rec, nullptr) ? rec.bytes : Bytes{0xDE, 0xAD};
    }
    return out;
}

std::string FileBytes(const std::u16string& path)
{
    std::ifstream in(QString::fromStdU16String(path).toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::u16string& path) { return pz::Files::GetFileLength(path.c_str()) != -1; }

TWayPoint Waypoint(int x, int y, const char16_t* name, uint32_t icon = 0)
{
    TWayPoint w;
    w.SetCoordinate(pz::Vec2<int>(x, y));
    w.SetIcon(icon);
    w.SetName(pz::StringW(name));
    return w;
}

std::vector<int> Xs(const CWaypointsList& list)
{
    std::vector<int> xs;
    for (int i = 0; i < list.GetCount(); ++i)
        xs.push_back(list.GetWaypoint(i)->GetCoordinate().x);
    return xs;
}

class TripFileTest : public qortest::PlatformTest {
protected:
    std::u16string Path(const char* name) const
    {
        return (m_Dir.path() + "/" + QString::fromUtf8(name)).toStdU16String();
    }
    QTemporaryDir m_Dir;
};

// Every record of a saved list, byte for byte; an icon above 2^31 and negative coordinates come
// back as they were, and so does every text.
TEST_F(TripFileTest, RecordsByteForByteAndBack)
{
    CWaypointsList list;
    list.GetTripName() = pz::StringW(u"Alps \u00e9t\u00e9");
    TWayPoint first = Waypoint(-3200000, 150000000, u"Start", 0xFFFFFFF0u);
    first.m_street = pz::StringW(u"Main");
    first.m_country = pz::StringW(u"AT");
    TWayPoint second = Waypoint(7, -8, u"");
    const std::vector<std::u16string> texts = {u"n", u"st", u"c", u"pc", u"d", u"di", u"se", u"co", u"sta", u"no", u"cy"};
    pz::StringW* fields[] = {&second.m_name,     &second.m_street, &second.m_city,   &second.m_postalCode,
                             &second.m_description, &second.m_district, &second.m_settlement, &second.m_county,
                             &second.m_state,    &second.m_streetNumber, &second.m_country};
    for (size_t i = 0; i < 11; ++i)
        fields[i]->SetString(texts[i].c_str());
    ASSERT_TRUE(list.InsertWaypoint(first, 0, false));
    ASSERT_TRUE(list.InsertWaypoint(second, 1, false));
    RecordingPreferences prefs;
    prefs.motorways = prefs.ferries = prefs.carpool = true;
    prefs.routeType = 1;
    prefs.transportMode = qor::ERouteTransportMode_Bike;
    const std::u16string path = Path("trip.wpt");
    ASSERT_EQ(list.Save(pz::StringW(path.c_str()), false, &prefs), CWaypointsList::eSaved);
    EXPECT_FALSE(Exists(path + u".tmp"));
    EXPECT_EQ(FileBytes(path).substr(0, 5), "ASDB1");

    const std::map<int, Bytes> expected = {
        {0, TextPayload(u"EX_WPT_2")},
        {1, TextPayload(u"Alps \u00e9t\u00e9")},
        {2, WordPayload(0x1 | 0x4 | 0x8 | (3 << 4) | 0x400)},
        {3, WaypointPayload(-3200000, 150000000, 0xFFFFFFF0u, {u"Start", u"Main", u"", u"", u"", u"", u"", u"", u"", u"", u"AT"})},
        {4, WaypointPayload(7, -8, 0, texts)},
    };
    std::map<int, size_t> sizes;
    for (const auto& e : expected)
        sizes[e.first] = e.second.size();
    EXPECT_EQ(ReadTable(path, sizes), expected);

    CWaypointsList loaded;
    RecordingPreferences back;
    ASSERT_TRUE(loaded.Load(pz::StringW(path.c_str()), &back));
    EXPECT_EQ(std::u16string(loaded.GetTripName().GetString()), u"Alps \u00e9t\u00e9");
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_TRUE(loaded == list);
    EXPECT_EQ(loaded.GetWaypoint(0)->GetIcon(), 0xFFFFFFF0u);
    EXPECT_EQ(std::u16string(loaded.GetWaypoint(0)->m_street.GetString()), u"Main");
    EXPECT_EQ(std::u16string(loaded.GetWaypoint(0)->m_country.GetString()), u"AT");
    const TWayPoint& w = *loaded.GetWaypoint(1);
    const pz::StringW* got[] = {&w.m_name,       &w.m_street,   &w.m_city,  &w.m_postalCode,   &w.m_description, &w.m_district,
                                &w.m_settlement, &w.m_county, &w.m_state, &w.m_streetNumber, &w.m_country};
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(std::u16string(got[i]->GetString()), texts[i]) << i;
}

// The word from the getters, and every bit back through its setter in order. Economic (2) keeps
// only bit 0 of its value and so comes back as fastest.
TEST_F(TripFileTest, PreferencesWordBothWays)
{
    struct Case {
        const char* what;
        int type;
        qor::ERouteTransportMode mode;
        bool flags[7]; // motorways, tolls, ferries, traffic, turn-arounds, unpaved, carpool
        uint16_t word;
    };
    const Case cases[] = {
        {"nothing", 0, qor::ERouteTransportMode_Car, {}, 0},
        {"every flag", 1, qor::ERouteTransportMode_Truck, {true, true, true, true, true, true, true}, 0x79F},
        {"public transport", 0, qor::ERouteTransportMode_PublicTransport, {}, 0x40},
        {"pedestrian, tolls", 1, qor::ERouteTransportMode_Pedestrian, {false, true}, 0x2 | 0x8 | 0x20},
        {"economic", 2, qor::ERouteTransportMode_Car, {false, false, false, true}, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPreferences prefs;
        prefs.routeType = c.type;
        prefs.transportMode = c.mode;
        prefs.motorways = c.flags[0];
        prefs.tolls = c.flags[1];
        prefs.ferries = c.flags[2];
        prefs.useTraffic = c.flags[3];
        prefs.turnArounds = c.flags[4];
        prefs.unpaved = c.flags[5];
        prefs.carpool = c.flags[6];
        CWaypointsList list;
        const std::u16string path = Path("prefs.wpt");
        ASSERT_EQ(list.Save(pz::StringW(path.c_str()), true, &prefs), CWaypointsList::eSaved);
        EXPECT_EQ(ReadTable(path, {{2, 2}}).at(2), WordPayload(c.word));

        RecordingPreferences back;
        back.transportMode = qor::ERouteTransportMode_Bike;
        ASSERT_TRUE(list.Load(pz::StringW(path.c_str()), &back));
        auto b = [](bool v) { return std::to_string(int(v)); };
        const std::vector<std::string> calls = {"motorways=" + b(c.flags[0]), "tolls=" + b(c.flags[1]),
                                                "ferries=" + b(c.flags[2]),   "type=" + std::to_string(c.type & 1),
                                                "mode=" + std::to_string(int(c.mode)), "traffic=" + b(c.flags[3]),
                                                "turnArounds=" + b(c.flags[4]), "unpaved=" + b(c.flags[5]),
                                                "carpool=" + b(c.flags[6])};
        EXPECT_EQ(back.calls, calls);
    }
}

// An empty list keeps keys 0 to 2. A lone waypoint gets the engine's GPS waypoint before it, at
// key 3, only while the engine recalculates from the current position.
TEST_F(TripFileTest, KeysOfEmptyListsAndOfTheGPSDeparture)
{
    struct Case {
        const char* what;
        bool engine;
        int mode;
        int waypoints;
        std::vector<int> keys;
        std::vector<int> loaded;
    };
    const Case cases[] = {
        {"empty", false, 0, 0, {0, 1, 2}, {}},
        {"empty, recalculating", true, 2, 0, {0, 1, 2}, {}},
        {"one, no engine", false, 0, 1, {0, 1, 2, 3}, {10}},
        {"one, regular calculation", true, 0, 1, {0, 1, 2, 3}, {10}},
        {"one, recalculating", true, 2, 1, {0, 1, 2, 3, 4}, {99, 10}},
        {"two, recalculating", true, 3, 2, {0, 1, 2, 3, 4}, {10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TripEngine engine;
        CWaypointsList own;
        CWaypointsList& list = c.engine ? *engine.Waypoints() : own;
        engine.m_routingInfo.m_updateMode = c.mode;
        engine.m_gpsWaypoint = Waypoint(99, 98, u"Here");
        list.GetTripName() = pz::StringW(u"T");
        for (int i = 0; i < c.waypoints; ++i)
            ASSERT_TRUE(list.InsertWaypoint(Waypoint(10 * (i + 1), 5, u"W"), i, false));
        RecordingPreferences prefs;
        prefs.tolls = true;
        const std::u16string path = Path("keys.wpt");
        ASSERT_EQ(list.Save(pz::StringW(path.c_str()), true, &prefs), CWaypointsList::eSaved);
        std::vector<int> keys;
        for (const auto& r : ReadTable(path, {{3, 12}}))
            keys.push_back(r.first);
        EXPECT_EQ(keys, c.keys);
        if (c.loaded.size() > size_t(c.waypoints)) {
            const Bytes gps = WaypointPayload(99, 98, 0, {u"Here"});
            EXPECT_EQ(ReadTable(path, {{3, gps.size()}}).at(3), gps);
        }

        CWaypointsList loaded;
        loaded.GetTripName() = pz::StringW(u"old");
        RecordingPreferences back;
        ASSERT_TRUE(loaded.Load(pz::StringW(path.c_str()), &back));
        EXPECT_EQ(Xs(loaded), c.loaded);
        EXPECT_EQ(std::u16string(loaded.GetTripName().GetString()), u"T");
        EXPECT_TRUE(back.tolls);
    }
}

// Overwriting not allowed: 1 and the file as it was. Allowed: replaced.
TEST_F(TripFileTest, OverwriteOnlyWhenAllowed)
{
    const std::u16string path = Path("over.wpt");
    {
        std::ofstream out(QString::fromStdU16String(path).toStdString(), std::ios::binary);
        out << "not a trip";
    }
    CWaypointsList list;
    ASSERT_TRUE(list.InsertWaypoint(Waypoint(1, 2, u"A"), 0, false));
    RecordingPreferences prefs;
    EXPECT_EQ(list.Save(pz::StringW(path.c_str()), false, &prefs), CWaypointsList::eFileExists);
    EXPECT_EQ(FileBytes(path), "not a trip");
    EXPECT_FALSE(Exists(path + u".tmp"));
    EXPECT_EQ(list.Save(pz::StringW(path.c_str()), true, &prefs), CWaypointsList::eSaved);
    CWaypointsList loaded;
    EXPECT_TRUE(loaded.Load(pz::StringW(path.c_str()), &prefs));
    EXPECT_EQ(Xs(loaded), std::vector<int>{1});
}

// Load empties the list first without telling the listener, then every waypoint is inserted
// with attach and heard; a missing file or one that is not a trip file is false.
TEST_F(TripFileTest, LoadReplacesTheListAndTellsTheListener)
{
    const std::u16string path = Path("listen.wpt");
    CWaypointsList source;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(source.InsertWaypoint(Waypoint(i + 1, 0, u"S"), i, false));
    RecordingPreferences prefs;
    ASSERT_EQ(source.Save(pz::StringW(path.c_str()), false, &prefs), CWaypointsList::eSaved);

    Listener listener;
    TripEngine engine(&listener);
    CWaypointsList& list = *engine.Waypoints();
    ASSERT_TRUE(list.InsertWaypoint(Waypoint(50, 0, u"Old"), 0, false));
    listener.waypoints = 0;
    ASSERT_TRUE(list.Load(pz::StringW(path.c_str()), &prefs));
    EXPECT_EQ(Xs(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(listener.waypoints, 3);

    listener.waypoints = 0;
    EXPECT_FALSE(list.Load(pz::StringW(Path("missing.wpt").c_str()), &prefs));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(listener.waypoints, 0);
    const std::u16string junk = Path("junk.wpt");
    {
        std::ofstream out(QString::fromStdU16String(junk).toStdString(), std::ios::binary);
        out << "ASDB1 and nothing else";
    }
    EXPECT_FALSE(list.Load(pz::StringW(junk.c_str()), &prefs));
}

// Hand-made tables: the version compared exactly, missing header records, a string count beyond
// the record, an unreadable waypoint between two good ones, and a transport mode past the last.
TEST_F(TripFileTest, DamagedTables)
{
    const Bytes good1 = WaypointPayload(11, 1, 0, {u"one"});
    const Bytes good2 = WaypointPayload(22, 2, 0, {u"two"});
    Bytes hugeCount = WaypointPayload(33, 3, 0, {});
    // The street's count: 2^31 units.
    const size_t streetCount = 12 + 4;
    hugeCount[streetCount + 3] = 0x80;
    Bytes beyond = WaypointPayload(44, 4, 0, {u"x"});
    // The name claims 2^20 units (2 MiB) where a few bytes are left.
    beyond[14] = 0x10;
    const Bytes word = WordPayload(0x2);
    struct Case {
        const char* what;
        std::map<int, Bytes> records;
        bool loads;
        std::vector<int> xs;
    };
    const std::vector<Case> cases = {
        {"good", {{0, TextPayload(u"EX_WPT_2")}, {1, TextPayload(u"N")}, {2, word}, {3, good1}, {4, good2}}, true, {11, 22}},
        {"EX_WPT_1", {{0, TextPayload(u"EX_WPT_1")}, {1, TextPayload(u"N")}, {2, word}, {3, good1}}, false, {}},
        {"lower case", {{0, TextPayload(u"ex_WPT_2")}, {1, TextPayload(u"N")}, {2, word}, {3, good1}}, false, {}},
        {"one more character", {{0, TextPayload(u"EX_WPT_2 ")}, {1, TextPayload(u"N")}, {2, word}, {3, good1}}, false, {}},
        {"one less", {{0, TextPayload(u"EX_WPT_")}, {1, TextPayload(u"N")}, {2, word}, {3, good1}}, false, {}},
        {"a zero unit and more",
         {{0, TextPayload(std::u16string(u"EX_WPT_2\0x", 10))}, {1, TextPayload(u"N")}, {2, word}, {3, good1}},
         false,
         {}},
        {"no records", {}, false, {}},
        {"missing key 1", {{0, TextPayload(u"EX_WPT_2")}, {2, word}, {3, good1}}, false, {}},
        {"missing key 2", {{0, TextPayload(u"EX_WPT_2")}, {1, TextPayload(u"N")}, {3, good1}}, false, {}},
        {"name count 2^31", {{0, TextPayload(u"EX_WPT_2")}, {1, {0, 0, 0, 0x80}}, {2, word}, {3, good1}}, false, {}},
        {"unreadable between good",
         {{0, TextPayload(u"EX_WPT_2")}, {1, TextPayload(u"N")}, {2, word}, {3, good1}, {4, hugeCount}, {5, good2}},
         true,
         {11, 22}},
        {"count beyond the end, last", {{0, TextPayload(u"EX_WPT_2")}, {1, TextPayload(u"N")}, {2, word}, {3, good1}, {4, beyond}},
         true,
         {11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = Path("damaged.wpt");
        WriteTable(path, c.records);
        qortest::ScopedCaptureLog log;
        CWaypointsList list;
        ASSERT_TRUE(list.InsertWaypoint(Waypoint(5, 5, u"before"), 0, false));
        RecordingPreferences prefs;
        // Nothing the file claims may be allocated: a count beyond the record fails first.
        bool loaded;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1u << 20));
            loaded = list.Load(pz::StringW(path.c_str()), &prefs);
            EXPECT_EQ(pz::MemMgr::GetRequestCount(), 0u);
        }
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(Xs(list), c.xs);
        if (c.loads) {
            EXPECT_EQ(std::u16string(list.GetTripName().GetString()), u"N");
            EXPECT_TRUE(prefs.tolls);
        }
        EXPECT_TRUE(log.Matching("Invalid insertion index").empty());
    }
}

// A saved trip of about 2 KB whose table header is rewritten: an empty root and records in
// clusters of nearly 2 GiB. The load refuses it without asking for the cluster buffer.
TEST_F(TripFileTest, AClusterLargerThanTheFileIsRefusedBeforeItsBuffer)
{
    CWaypointsList list;
    const std::u16string name(300, u'n');
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list.InsertWaypoint(Waypoint(i, i, name.c_str()), i, false));
    RecordingPreferences prefs;
    const std::u16string path = Path("clusters.wpt");
    ASSERT_EQ(list.Save(pz::StringW(path.c_str()), false, &prefs), CWaypointsList::eSaved);
    std::string bytes = FileBytes(path);
    ASSERT_GT(bytes.size(), 1500u);
    // The one table's header at 45 (version 2): signature, root, flags, cluster size, cluster free
    // head, page nodes, next page node, page nodes left, keys, records, free node and record heads;
    // the data from 95 on, where the root becomes an empty leaf.
    std::string header("ASBT2\0", 6);
    for (uint32_t v : {96u, 1u, 0x7fff0000u, 0xffffffffu, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
        header.append(reinterpret_cast<const char*>(&v), 4);
    header += std::string("\0\0\x01", 3);
    bytes.replace(45, header.size(), header);
    {
        std::ofstream out(QString::fromStdU16String(path).toStdString(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    CWaypointsList loaded;
    bool ok;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1u << 20));
        ok = loaded.Load(pz::StringW(path.c_str()), &prefs);
        EXPECT_EQ(pz::MemMgr::GetRequestCount(), 0u);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(loaded.GetCount(), 0);
}

// Bits 4-6 holding 6: no such mode; the preferences keep theirs and everything else loads.
TEST_F(TripFileTest, TransportModeBeyondTheLastIsRefused)
{
    const std::u16string path = Path("mode6.wpt");
    WriteTable(path, {{0, TextPayload(u"EX_WPT_2")}, {1, TextPayload(u"N")}, {2, WordPayload(0x1 | (6 << 4) | 0x80)},
                      {3, WaypointPayload(1, 2, 0, {u"a"})}});
    CWaypointsList list;
    RecordingPreferences prefs;
    prefs.transportMode = qor::ERouteTransportMode_Truck;
    ASSERT_TRUE(list.Load(pz::StringW(path.c_str()), &prefs));
    EXPECT_EQ(prefs.transportMode, qor::ERouteTransportMode_Truck);
    EXPECT_TRUE(prefs.motorways);
    EXPECT_TRUE(prefs.useTraffic);
    for (const std::string& call : prefs.calls)
        EXPECT_NE(call.substr(0, 5), "mode=");
    EXPECT_EQ(Xs(list), std::vector<int>{1});
}

// A saved file cut anywhere: no crash, and the list holds only whole waypoints of the file, in
// its order.
TEST_F(TripFileTest, CutFilesLoadOnlyWholeWaypoints)
{
    const std::u16string path = Path("whole.wpt");
    CWaypointsList source;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(source.InsertWaypoint(Waypoint(i + 1, 7, u"some name"), i, false));
    RecordingPreferences prefs;
    ASSERT_EQ(source.Save(pz::StringW(path.c_str()), false, &prefs), CWaypointsList::eSaved);
    const std::string bytes = FileBytes(path);
    const std::u16string cutPath = Path("cut.wpt");
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        SCOPED_TRACE(cut);
        {
            std::ofstream out(QString::fromStdU16String(cutPath).toStdString(), std::ios::binary);
            out.write(bytes.data(), std::streamsize(cut));
        }
        CWaypointsList list;
        list.Load(pz::StringW(cutPath.c_str()), &prefs);
        int last = 0;
        for (int i = 0; i < list.GetCount(); ++i) {
            const TWayPoint& w = *list.GetWaypoint(i);
            EXPECT_GT(w.GetCoordinate().x, last);
            last = w.GetCoordinate().x;
            EXPECT_EQ(w.GetCoordinate().y, 7);
            EXPECT_EQ(std::u16string(w.GetName().GetString()), u"some name");
        }
    }
}

// ---- small volumes: a private mount namespace with a tmpfs ----

// The volume's path inside the child; empty in the parent run.
const char* Volume() { return std::getenv("QOR_TRIP_VOLUME"); }

// Runs this program's test `filter` inside `unshare -rm` with a tmpfs of `size` at a fresh
// folder: the child's exit status, or -1 (with why) when no namespace can be had here.
int RunOnVolume(const std::string& filter, const char* size, std::string& why)
{
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
        why = "unshare -rm is refused here (neither root nor user namespaces)";
        return -1;
    }
    QTemporaryDir dir, marks;
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        why = "no path to this program";
        return -1;
    }
    // The child runs the one test whatever shard of the program this is, and leaves a mark
    // outside the volume that it ran.
    const std::string mark = marks.path().toStdString() + "/ran";
    const std::string command =
        "unshare -rm sh -c 'mount -t tmpfs -o size=" + std::string(size) +
        " none \"$0\" || exit 77; QOR_TRIP_VOLUME=\"$0\" QOR_TRIP_MARK=\"$2\" exec env -u GTEST_TOTAL_SHARDS"
        " -u GTEST_SHARD_INDEX -u GTEST_FILTER \"$1\" --gtest_filter=" + filter + "' '" + dir.path().toStdString() +
        "' '" + std::string(self) + "' '" + mark + "'";
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    if (code == 77) {
        why = "tmpfs cannot be mounted in the namespace";
        return -1;
    }
    return code == 0 && !QFile::exists(QString::fromStdString(mark)) ? -3 : code;
}

TEST(TripFileSmallVolume, FewerThan102400BytesFree)
{
    std::string why;
    const int code = RunOnVolume("TripFileOnVolume.Full", "64k", why);
    if (code == -1)
        GTEST_SKIP() << why;
    EXPECT_EQ(code, 0);
}

TEST(TripFileSmallVolume, FailureAtAWaypointKeepsTheOldFile)
{
    std::string why;
    const int code = RunOnVolume("TripFileOnVolume.FillsAtAWaypoint", "1m", why);
    if (code == -1)
        GTEST_SKIP() << why;
    EXPECT_EQ(code, 0);
}

class TripFileOnVolume : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        if (!Volume())
            GTEST_SKIP() << "runs inside the small volume's namespace only";
        if (const char* mark = std::getenv("QOR_TRIP_MARK"))
            std::ofstream(mark) << "ran";
        qortest::PlatformTest::SetUp();
    }
    std::u16string Path(const char* name) const { return QString::fromUtf8((std::string(Volume()) + "/" + name).c_str()).toStdU16String(); }
};

TEST_F(TripFileOnVolume, Full)
{
    CWaypointsList list;
    RecordingPreferences prefs;
    const std::u16string path = Path("trip.wpt");
    EXPECT_EQ(list.Save(pz::StringW(path.c_str()), true, &prefs), CWaypointsList::eSaveFailed);
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(path + u".tmp"));
}

// Waypoints of 240 KB each on 1 MiB: before the fifth one fewer than 102,400 bytes are free.
TEST_F(TripFileOnVolume, FillsAtAWaypoint)
{
    const std::u16string path = Path("trip.wpt");
    CWaypointsList small;
    ASSERT_TRUE(small.InsertWaypoint(Waypoint(1, 1, u"old"), 0, false));
    RecordingPreferences prefs;
    ASSERT_EQ(small.Save(pz::StringW(path.c_str()), false, &prefs), CWaypointsList::eSaved);
    const std::string before = FileBytes(path);

    CWaypointsList big;
    const std::u16string name(120000, u'x');
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(big.InsertWaypoint(Waypoint(i, 0, name.c_str()), i, false));
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(big.Save(pz::StringW(path.c_str()), true, &prefs), CWaypointsList::eSaveFailed);
    const std::vector<qortest::LogLine> lines = log.Matching("<Routing><CWaypointsList::Save> mainTable.insert waypoint failed");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    EXPECT_NE(lines[0].text.find("[ RoutingEngineWaypoints:377 ]"), std::string::npos) << lines[0].text;
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_FALSE(Exists(path + u".tmp"));
}

} // namespace RoutingEngineWaypointsTrip_test
} // namespace
