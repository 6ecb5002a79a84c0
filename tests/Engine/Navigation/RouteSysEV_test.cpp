// The route's charging-station session over a fake overlay accessor, fake links and a fake
// weather service: corridor, plugs, legs and times, results and the weather answers.
#include "support/RouteSysEVFixture.h"

namespace {

using namespace evtest;

// The whole text has to match, case and spaces included. Three spellings share bit 8; the other
// entries have a bit of their own, from 1 up to 4096. An unknown text answers 0, which the plug
// reader takes as a plug to leave out.
TEST_F(RouteSysEVTest, ConnectorTextsMapToTheirBitsExactly)
{
    const struct {
        const char* text;
        uint32 bit;
    } cases[] = {
        {"Type 1 (J1772)", 1},
        {"Type 2 (Socket Only)", 2},
        {"Type 2 (Tethered Connector)", 4},
        {"Type 3", 8},
        {"SCAME Type 3A", 8},
        {"SCAME Type 3C", 8},
        {"GB/T 18487.1-2015", 16},
        {"GB-T DC - GB/T 20234.3", 32},
        {"CHAdeMO", 64},
        {"CCS (Type 1)", 128},
        {"CCS (Type 2)", 256},
        {"Tesla (Model S/X)", 512},
        {"Tesla Supercharger", 1024},
        {"Tesla Supercharger CCS", 2048},
        {"Tesla Destination", 4096},
        // One character off, or a prefix of an entry, is no connector.
        {"CCS (Type 2) ", 0},
        {"ccs (Type 2)", 0},
        {"CHAdeM0", 0},
        {"Type 2", 0},
        {"Tesla Supercharger CC", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSession::ConnectorBit(pz::StringA(c.text)), c.bit) << '"' << c.text << '"';
}

TEST_F(RouteSysEVTest, PlugTextsGiveTheUsablePlugsInDataOrder)
{
    // A plug is dropped for an unknown connector or for the states "Out of service" and "Planned";
    // "Unknown" and "Operational" stay. The second row starts with four plugs and keeps two, the
    // last of them with count 0 because its text names none. With no plug left, or with text that
    // cannot be parsed, ReadPlugs answers false.
    const struct {
        const char* text;
        bool kept;
        // Plain doubles let one row type hold two integers and a float; the checks cast them back.
        std::vector<std::vector<double>> plugs; // connector, count, power
    } cases[] = {
        {"info={\"plugs\":[{\"connection\":\"CCS (Type 2)\",\"status\":\"Unknown\",\"count\":2,\"power\":150.5}]}",
         true,
         {{256, 2, 150.5}}},
        {"info={\"other\":1,\"plugs\":[{\"connection\":\"CHAdeMO\",\"status\":\"Operational\",\"count\":1,\"power\":50},"
         "{\"connection\":\"Schuko\",\"status\":\"Operational\",\"count\":4,\"power\":3.7},"
         "{\"connection\":\"Type 2 (Socket Only)\",\"status\":\"Out of service\",\"count\":2,\"power\":22},"
         "{\"connection\":\"Type 2 (Tethered Connector)\",\"status\":\"Operational\",\"power\":11}]}",
         true,
         {{64, 1, 50}, {4, 0, 11}}},
        {"info={\"plugs\":[{\"connection\":\"CHAdeMO\",\"status\":\"Planned\",\"count\":1,\"power\":50}]}", false, {}},
        {"info={\"plugs\":[{\"connection\":\"Schuko\",\"status\":\"Operational\",\"count\":1,\"power\":3}]}", false, {}},
        {"info={\"plugs\":[]}", false, {}},
        {"info={\"plugs\":[{\"connection\":\"CHAdeMO\",", false, {}},
        {"info=not json", false, {}},
        {"no pair here", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        pz::vector<TStation::TPlug> plugs;
        EXPECT_EQ(TSession::ReadPlugs(pz::StringW(pz::StringA(c.text)), plugs), c.kept) << c.text;
        // After a refusal the content of plugs is left unchecked, so callers should not rely on
        // it.
        if (!c.kept)
            continue;
        // The sizes must agree before the loop, which indexes the expected row by the position of
        // the actual plug.
        ASSERT_EQ(plugs.size(), c.plugs.size()) << c.text;
        for (size_t i = 0; i < plugs.size(); ++i) {
            EXPECT_EQ(plugs[i].connector, uint32(c.plugs[i][0])) << c.text;
            EXPECT_EQ(plugs[i].count, uint32(c.plugs[i][1])) << c.text;
            EXPECT_FLOAT_EQ(plugs[i].power, float(c.plugs[i][2])) << c.text;
        }
    }
}

TEST_F(RouteSysEVTest, StationsWithinTheRadiusAttachToTheNearestEarlierLinkStart)
{
    // Coordinates here run at two units to the metre: 4000 units are 2000 m, the distance between
    // the first link's start and the first station.
    Link(0, 0);
    Link(8000, 0);
    accessor.Add(At(0, 4000), kOnePlug);     // exactly 2000 m: in
    accessor.Add(At(8000, -4001), kOnePlug); // 2000.5 m: out
    accessor.Add(At(4000, 0), kOnePlug);     // equally near both starts: the first link
    accessor.Add(At(8000, 3), kOnePlug);     // second link, 1.5 m rounds to 2
    // In numbers: 92682² is 8589953124, which is 18532 above 2³³. Cut to 32 bits it would leave
    // 18532, far below the squared radius of 4000² = 16000000, and the station would pass as near.
    accessor.Add(At(92682, 0), kOnePlug);    // 46 km: its squared distance wraps into r² in 32 bits
    // This item lies exactly 2000 m from both starts, so the missing plugs are the sole reason it
    // is left out.
    accessor.Add(At(4000, 0), "info={\"plugs\":[]}");
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(accessor.read.size(), 1u) << "the storage level-4 tile holds every item";
    EXPECT_EQ(accessor.kept, 0) << "the callback keeps nothing for the overlay";
    ASSERT_EQ(stations.size(), 3u);
    // The rows follow the order in which the items were added, with the two distant ones and the
    // one without plugs gone.
    const struct {
        pz::Vec2<int> position;
        int32 link;
        int32 distance;
    } expected[] = {{At(0, 4000), 0, 2000}, {At(4000, 0), 0, 2000}, {At(8000, 3), 1, 2}};
    for (size_t i = 0; i < stations.size(); ++i) {
        EXPECT_EQ(stations[i].coordinates, expected[i].position) << i;
        EXPECT_EQ(stations[i].linkIndex, expected[i].link) << i;
        EXPECT_EQ(stations[i].distance, expected[i].distance) << i;
        // The test sets no weather service, so the temperature keeps its unknown value.
        EXPECT_EQ(stations[i].temperature, kUnknown) << i;
        ASSERT_EQ(stations[i].plugs.size(), 1u);
        EXPECT_EQ(stations[i].plugs[0].connector, 256u);
        EXPECT_EQ(stations[i].plugs[0].count, 2u);
        EXPECT_FLOAT_EQ(stations[i].plugs[0].power, 50.0f);
    }
}

TEST_F(RouteSysEVTest, EqualDistancesGoToTheEarlierLinkWhereverItLies)
{
    // The earlier link lies east of the later one, north of it, and then both.
    const struct {
        // In each row the station is equally far from both starts: 4000, 3000 and about 3162
        // units. A search that went by position instead of route order would answer link 1 in at
        // least one of them.
        int x0, y0, x1, y1, sx, sy;
    } cases[] = {{8000, 0, 0, 0, 4000, 0}, {0, 6000, 0, 0, 0, 3000}, {6000, 2000, 0, 0, 3000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x0);
        // The rows share one fixture, so links, geometry and items of the row before must go
        // first; otherwise index 0 would still mean the first row's link.
        geometry.clear();
        owned.clear();
        links->clear();
        accessor = FakeAccessor();
        Link(c.x0, c.y0);
        Link(c.x1, c.y1);
        accessor.Add(At(c.sx, c.sy), kOnePlug);
        ASSERT_EQ(Run(), 0);
        ASSERT_EQ(stations.size(), 1u);
        EXPECT_EQ(stations[0].linkIndex, 0);
    }
}

TEST_F(RouteSysEVTest, InverseLinksStartAtTheirLastVertexAndLegsRiseBetweenWaypointLinks)
{
    // The first three links carry the closing flag and the fourth does not. The expected legs 0,
    // 1, 2, 2 follow from that: the unflagged link stays in the leg of the link before it.
    Link(0, 0, 0, 100, 10.0, true);
    Link(40000, 0, 0, 100, 10.0, true);
    Link(80000, 0, 0, 100, 10.0, true);
    Link(120000, 0);
    owned[3]->m_bInverse = true; // starts at (120050, 0)
    for (int x : {0, 40000, 80000, 120050})
        accessor.Add(At(x, 10), kOnePlug);
    accessor.level = 12;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(stations.size(), 4u);
    const int32 legs[] = {0, 1, 2, 2};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(stations[i].linkIndex, int32(i));
        EXPECT_EQ(stations[i].segment, legs[i]) << i;
        // The stations lie 10 units beside the start, which is 5 m. Measured from the wrong end of
        // the inverse link, the last one would be about 51 units or 25 m away.
        EXPECT_EQ(stations[i].distance, 5) << i;
    }
}

TEST_F(RouteSysEVTest, CorridorTilesArePreparedAscendingAndReadInFirstTouchedOrder)
{
    const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
    accessor.level = 12;
    // Each at the centre of its own tile, the corridor well inside it: the north one first.
    const uint32 south = grid.GetTileId(Origin(), 12);
    const uint32 north = grid.GetTileId(At(0, 400000), 12);
    // With both points in one tile the order checks below would prove nothing.
    ASSERT_NE(north, south);
    for (uint32 tile : {north, south}) {
        pz::Envelope<int> e;
        grid.GetTileEnvelope(tile, e);
        // From the centre, a corridor of 100 m stays clear of the neighbouring tiles, so exactly
        // these two are touched.
        const pz::Vec2<int> centre((e.left + e.right) / 2, (e.top + e.bottom) / 2);
        LinkAt(centre, centre);
    }
    ASSERT_EQ(Run(100), 0);
    ASSERT_EQ(accessor.read, (std::vector<unsigned>{north, south}));
    // Preparation and reading use the same set of tiles in different orders: sorted ids for the
    // first, the order along the route for the second. Sorting a copy of the read list therefore
    // gives the expected prepared list.
    std::vector<unsigned> ascending = accessor.read;
    std::sort(ascending.begin(), ascending.end());
    EXPECT_EQ(accessor.prepared, ascending);
    // The key asked for is the one the plug texts begin with, as in "info={...}".
    EXPECT_EQ(accessor.key, "info");
    EXPECT_TRUE(accessor.proceed);
}

TEST_F(RouteSysEVTest, NoLinksPrepareAnEmptyListAndDeliverNothing)
{
    FakeWeather weather(EAnswer::Refused);
    sources.weather = &weather;
    // A usable station waits at the origin, so the empty result comes from the missing links and
    // not from missing data.
    accessor.Add(Origin(), kOnePlug);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(accessor.prepared.empty());
    EXPECT_TRUE(accessor.read.empty());
    EXPECT_TRUE(stations.empty());
}

TEST_F(RouteSysEVTest, FailuresAnswerTheirCodeAndDeliverOnlyWhereTheDataStands)
{
    // The first two faults end the call before a tile is read. A prepare result of -24 is passed
    // on as the answer, yet the tiles are still read and the station delivered. An abort delivers
    // nothing, even when it comes after the tile with the station has been read.
    enum class EFault { None, UnreadableLink, PointlessLink, Offline, AbortInPrepare, AbortAfterTile };
    const struct {
        EFault fault;
        int32 result;
        size_t delivered;
        size_t tilesRead;
    } cases[] = {
        {EFault::None, 0, 1, 1},
        {EFault::UnreadableLink, -6, 0, 0},
        {EFault::PointlessLink, -6, 0, 0},
        {EFault::Offline, -24, 1, 1},
        {EFault::AbortInPrepare, -3, 0, 0},
        {EFault::AbortAfterTile, -3, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fault));
        geometry.clear();
        owned.clear();
        links->clear();
        accessor = FakeAccessor();
        // The abort flag stays set once raised; left over from one row, it would abort the next.
        progress.m_bAbortOperation = false;
        Link(0, 0);
        Link(100, 0);
        accessor.Add(At(10, 10), kOnePlug);
        // Here the link's geometry is gone from the lookup altogether, while the next fault leaves
        // an entry without points. Both must end in -6.
        if (c.fault == EFault::UnreadableLink)
            geometry.erase((*links)[1]->GetUUID());
        if (c.fault == EFault::PointlessLink)
            geometry[(*links)[1]->GetUUID()].clear();
        if (c.fault == EFault::Offline)
            accessor.prepareResult = -24;
        if (c.fault == EFault::AbortInPrepare) {
            // The fake raises the abort and answers -3 in the same step, so no tile may be read
            // afterwards.
            accessor.abortInPrepare = &progress;
            accessor.prepareResult = -3;
        }
        if (c.fault == EFault::AbortAfterTile)
            accessor.abortAfterTile = &progress;
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(stations.size(), c.delivered);
        EXPECT_EQ(accessor.read.size(), c.tilesRead);
    }
}

TEST_F(RouteSysEVTest, RefusedMemoryAnswersMinus14WithNothingOrDeliversWholeStations)
{
    // Each heap request of the call refused in turn: the first is the route points' reservation.
    // The corridor, the tile index and the station list must not lose or repeat a tile or a
    // station, nor hand one out without its plugs, under a 0. The JSON parser's own refusals
    // still skip an item or zero one of its numbers, so the plug's count is not compared.
    const int xs[] = {0, 8000, 16000};
    // Each round rebuilds the links, the items and the weather, then refuses another request; the
    // loop ends when the sweep has no further step.
    for (qortest::RefusalSweep sweep; sweep.Next();) {
        SCOPED_TRACE(sweep.Step());
        geometry.clear();
        owned.clear();
        links->clear();
        accessor = FakeAccessor();
        for (int x : xs) {
            Link(x, 0);
            accessor.Add(At(x, 10), kOnePlug);
        }
        FakeWeather weather(EAnswer::AtOnce);
        sources.weather = &weather;
        // Copied into plain memory: a copy of the station's plug list would be refused too.
        struct TSeen {
            pz::Vec2<int> at;
            int32 link, distance;
            size_t plugs;
            uint32 connector;
        };
        std::vector<TSeen> seen;
        // The collector notes the plug count and the first connector instead of keeping the
        // station, and guards against an empty list so that a station without plugs is recorded
        // and fails below.
        const IEVHelper::TCollector collector([&seen](const TStation& s) {
            seen.push_back({s.coordinates, s.linkIndex, s.distance, size_t(s.plugs.size()),
                            s.plugs.empty() ? 0u : s.plugs[0].connector});
        });
        int32 result = 0;
        {
            // The refusal lives in this block alone: setup before it and the checks after it must
            // get their memory.
            auto refusing = sweep.Refusing();
            result = TSession::Collect(sources, *links, 2000, 0, collector, progress);
        }
        // The weather object dies at the end of this round while sources lives on, so the pointer
        // is cleared before the early continue can leave the round.
        sources.weather = nullptr;
        if (sweep.Step() == 1) {
            EXPECT_EQ(result, -14);
            EXPECT_TRUE(accessor.prepared.empty());
        }
        // Under -14 the delivery is all or nothing: not one station may have reached the
        // collector.
        if (result == -14) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_LE(accessor.read.size(), 1u);
        // Fewer than three stations are accepted under a 0, since the parser may skip an item when
        // it is refused memory.
        ASSERT_LE(seen.size(), 3u);
        int32 previous = -1;
        for (const TSeen& s : seen) {
            // Strictly rising link indices rule out a repeated station; starting from -1 lets link
            // 0 pass.
            ASSERT_GT(s.link, previous);
            previous = s.link;
            EXPECT_EQ(s.at, At(xs[s.link], 10));
            EXPECT_EQ(s.distance, 5);
            EXPECT_EQ(s.plugs, 1u);
            EXPECT_EQ(s.connector, 256u);
        }
    }
}

TEST_F(RouteSysEVTest, ForecastTimesAreTheRunningLinkTimesRoundedPlusTheOffset)
{
    FakeWeather weather(EAnswer::AtOnce);
    sources.weather = &weather;
    Link(0, 0, 3, 100, 8.0);      // 3 + 12.5 = 15.5 s
    Link(40000, 0, 2, 50, 4.0);   // + 2 + 12.5 = 30 s
    Link(80000, 0);
    for (int x : {80000, 0, 40000})
        accessor.Add(At(x, 0), kOnePlug);
    ASSERT_EQ(Run(2000, 100), 0);
    ASSERT_EQ(weather.requested.size(), 3u);
    EXPECT_FALSE(weather.sizeChecked);
    // In the order the stations were added: link 2 starts after 30 s, link 0 after 0 s and link 1
    // after 15.5 s, plus the offset of 100, so 115.5 becomes 116. The sum stays unrounded along
    // the route: rounding per link would give 16 + 15 = 31 s and so 131 for the first.
    const int32 times[] = {130, 100, 116};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(weather.requested[i].time, times[i]) << i;
        EXPECT_EQ(weather.requested[i].distance, 0);
    }
}

TEST_F(RouteSysEVTest, WeatherAnswersGiveEachStationItsOwnTemperatureOrNone)
{
    // The weather is an extra: whatever it answers, the call returns 0 and both stations are
    // delivered. An answer one temperature short is dropped whole, since its entries could no
    // longer be matched to stations, and is logged with code 0. A refused request leaves no log
    // line, and the cancel happens just for the answer that never comes.
    const struct {
        EAnswer answer;
        int32 result;
        bool temperatures;
        int cancels;
        const char* logged; // the error line's code, null for none
    } cases[] = {
        {EAnswer::AtOnce, 0, true, 0, nullptr},
        {EAnswer::OneShort, 0, false, 0, ": 0"},
        {EAnswer::Failed, 0, false, 0, ": -12"},
        {EAnswer::Refused, 0, false, 0, nullptr},
        {EAnswer::Never, 0, false, 1, ": -37"},
    };
    Link(0, 0);
    Link(40000, 0);
    accessor.level = 12;
    accessor.Add(At(40000, 0), kOnePlug);
    accessor.Add(At(0, 0), kOnePlug);
    // This limit ends the row whose answer never comes, after 600 ms.
    sources.weatherTimeoutMs = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        qortest::ScopedCaptureLog log;
        int cancels = 0;
        {
            FakeWeather weather(c.answer);
            sources.weather = &weather;
            EXPECT_EQ(Run(), c.result);
            // The count is read before the fake goes out of scope with the block.
            cancels = weather.cancelled;
        }
        ASSERT_EQ(stations.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(stations[i].temperature, c.temperatures ? 10.0 + double(i) : kUnknown) << i;
        EXPECT_EQ(cancels, c.cancels);
        const auto lines = log.Matching("<SDK><CRouteSys::TRoutingEVSession::GetChargingStations> Error getting weather data");
        if (!c.logged) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, int(pz::Log::eError));
        // Searching for the text together with the code pins the number that directly follows it,
        // for example "weather data: -12".
        EXPECT_NE(lines[0].text.find(std::string("weather data") + c.logged), std::string::npos) << lines[0].text;
    }
}

TEST_F(RouteSysEVTest, AGoneRouteAnswersMinus39)
{
    // An empty weak pointer cannot be locked, just as one whose route has been destroyed, so the
    // session answers before it looks at links or progress.
    TSession session{pz::weak_ptr<CRouteSys>()};
    int delivered = 0;
    EXPECT_EQ(session.GetChargingStations(*links, 2000, 0, IEVHelper::TCollector([&](const TStation&) { ++delivered; }),
                                          progress),
              -39);
    EXPECT_EQ(delivered, 0);
}

} // namespace
