#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/LocationRecordsFixture.h"
#include "support/LocationRecordsTestSupport.h"

#include <DBReader/MapDBReader.h>
#include <MapWriter/StreetRecordWriter.h>
#include <Search/SAddressMatch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SStreetRecords_test {

using qortest::ELocRecordForm;
using qortest::LocationRecordsMap;
using qortest::StreetLink;
using Range = DBReader::TLinkAddressPoints::TRange;

constexpr uint8 kMatch = 0x04;
constexpr uint8 kNames = 0x02;

// Street records read straight through ReadLocationStreet, the match state the test's own.
class StreetRecords : public qortest::LocationRecordsTest {
protected:
    void TearDown() override
    {
        m_pMatch.reset();
        LocationRecordsTest::TearDown();
    }
    struct TRead {
        bool ok = false;
        bool hasHouseNumbers = false;
        bool linksRead = false;
        TLocationData data;
    };
    // The record at offset (its header byte first) read with options.
    TRead Read(uint32 at, uint8 options, const Candidate& cand = Candidate())
    {
        if (!m_pMatch)
            m_pMatch.reset(new TAddressMatchInfo(&m_pMap->Reader()));
        m_pMatch->Reset();
        TRead r;
        const uint8 header = m_Headers[at];
        r.ok = m_pMaps->ReadLocationStreet(at + 1, r.data, m_pMatch.get(), header, options, cand, r.hasHouseNumbers,
                                           r.linksRead);
        return r;
    }
    uint32 Add(const mapwriter::TStreetRecordDesc& d)
    {
        const std::vector<uint8_t> bytes = mapwriter::EncodeStreetRecord(d);
        const uint32 at = m_pMap->AddRecord(bytes);
        m_Headers[at] = bytes[0];
        return at;
    }
    uint32 AddBytes(const std::vector<uint8_t>& bytes)
    {
        const uint32 at = m_pMap->AddRecord(bytes);
        m_Headers[at] = bytes[0];
        return at;
    }
    static mapwriter::TStreetRangeDesc RangeOf(uint32 tile, uint32 kinds, std::vector<std::pair<int32_t, int32_t>> points,
                                               uint32 area = 0)
    {
        mapwriter::TStreetRangeDesc r;
        r.tile = tile;
        r.kinds = kinds;
        r.points = std::move(points);
        r.area = area;
        return r;
    }

    std::unique_ptr<TAddressMatchInfo> m_pMatch;
    std::map<uint32, uint8> m_Headers;
};

// Exactly 0x10 reads the position (and the area of capability 7) and nothing of the links, which
// here could not be decoded.
TEST_F(StreetRecords, PositionOnlyInBothForms)
{
    struct Case {
        ELocRecordForm form;
        int recordForm;
    } cases[] = {{ELocRecordForm::ePlain, 1}, {ELocRecordForm::eCompact, 2}, {ELocRecordForm::eCompactArea, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordForm);
        m_Headers.clear();
        m_pMatch.reset();
        Map(c.form);
        mapwriter::TStreetRecordDesc d;
        d.form = c.recordForm;
        d.x = -1234;
        d.y = 99;
        d.hasArea = c.form == ELocRecordForm::eCompactArea;
        d.area = 3;
        d.areaTile = 77;
        d.links = {{5, 9}, {6, 9}};
        const uint32 at = Add(d);
        Open();
        TRead r = Read(at, 0x10);
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(r.linksRead);
        EXPECT_EQ(r.data.m_Pos, pz::Vec2<int>(-1234, 99));
        EXPECT_TRUE(r.data.m_contourIds.empty());
        if (d.hasArea) {
            EXPECT_EQ(r.data.m_areaRef, 5u) << "2S - 1";
            EXPECT_EQ(r.data.m_areaTile, m_pMap->Reader().GetResourceTileId(77, DBReader::TMapDataTypes(5)));
        } else {
            EXPECT_EQ(r.data.m_areaRef, 0u);
        }
        EXPECT_EQ(m_pEngine->m_error, 0);
        r = Read(at, 0x10 | kNames);
        EXPECT_FALSE(r.ok) << "any other option reads the links";
        EXPECT_TRUE(r.linksRead);
        EXPECT_EQ(m_pEngine->m_error, 12);
    }
}

// Form 1's header: the count in the high nibble, or with 0x02 a 12-bit count whose low byte
// follows; the cursor passes exactly the fields read.
TEST_F(StreetRecords, FormOneHeaderAndCount)
{
    struct Case {
        uint8 header;
        std::vector<uint8> body;
        uint8 options;
        bool ok, linksRead;
        size_t consumed;
    } cases[] = {
        {0x32, {0x05, 0x00, 0x04, 0x05}, 0x10, true, false, 4},        // 773 links, position only
        {0x32, {0x05, 0x00, 0x04, 0x05, 0x0E, 0x09}, 0, false, true, 6}, // 773 links: the first one is read
        {0x02, {0x00, 0x00, 0x04, 0x05}, 0, true, false, 4},           // (0 x 256) + 0: no links
        {0x00, {0x00, 0x04, 0x05}, 0, true, false, 3},                 // count 0 in the nibble
        {0x10, {0x00, 0x04, 0x05, 0x0E, 0x09}, 0, false, true, 5},     // one link, unreadable
        {0x32, {0x05, 0x00, 0x04}, 0x10, false, false, 3},             // y missing
    };
    Map(ELocRecordForm::ePlain);
    CSSearchMaps& maps = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.header));
        m_pEngine->m_error = 0;
        std::vector<uint8> body = c.body;
        uint8* cursor = body.data();
        TLocationData data;
        bool hasHouseNumbers = true, linksRead = true;
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(maps.ReadLocationStreet_1(cursor, body.data() + body.size(), data, nullptr, c.header, c.options,
                                            Candidate(), hasHouseNumbers, linksRead),
                  c.ok);
        EXPECT_EQ(linksRead, c.linksRead);
        EXPECT_EQ(size_t(cursor - body.data()), c.consumed);
        if (c.consumed >= (c.header & 0x02 ? 4u : 3u)) {
            EXPECT_EQ(data.m_Pos, pz::Vec2<int>(2, -3));
        }
        if (c.linksRead) {
            EXPECT_EQ(m_pEngine->m_error, 12);
            EXPECT_EQ(qortest::ComponentErrors(log, "Search"),
                      std::vector<std::string>{"Route record at index 7 and tile 9 could not be read !"});
        } else if (!c.ok) {
            EXPECT_EQ(m_pEngine->m_error, 1);
        }
    }
}

// A link that cannot be decoded fails the record with 12 and each form's message; a record that
// cannot be read fails with 1.
TEST_F(StreetRecords, LinkAndRecordFailures)
{
    struct Case {
        ELocRecordForm form;
        int recordForm;
        const char* message;
    } cases[] = {{ELocRecordForm::ePlain, 1, "Route record at index 5 and tile 9 could not be read !"},
                 {ELocRecordForm::eCompact, 2, "Route record at index 5 and tile 9 could not be read!"}}; // the log trims
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordForm);
        m_Headers.clear();
        m_pMatch.reset();
        Map(c.form);
        mapwriter::TStreetRecordDesc d;
        d.form = c.recordForm;
        d.links = {{5, 9}};
        const uint32 at = Add(d);
        Open();
        qortest::ScopedCaptureLog log;
        TRead r = Read(at, kNames);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(m_pEngine->m_error, 12);
        EXPECT_EQ(qortest::ComponentErrors(log, "Search"), std::vector<std::string>{c.message});

        m_pEngine->m_error = 0;
        bool hasHouseNumbers = false, linksRead = false;
        TLocationData data;
        EXPECT_FALSE(m_pMaps->ReadLocationStreet(100000, data, nullptr, 0, kNames, Candidate(), hasHouseNumbers,
                                                 linksRead));
        EXPECT_EQ(m_pEngine->m_error, 1) << "past the location data";
    }
}

// Ranges as the bytes state them: an empty entry (tile 0) is one varint, A = 21 and B = -20 give
// (10, 20), absent intervals stay (0, 0), points follow the record's position and then each
// other, and a street without links and points gives each range its area 2Z + 1 in the range
// tile's area data.
TEST_F(StreetRecords, RangesOfAStreetWithoutLinks)
{
    const std::vector<uint8_t> golden = {
        0x00,                   // header
        0x00, 0x00, 0x14, 0x28, // N 0, no further name, x 10, y 20
        0x07,                   // street name
        0x00,                   // P
        0x02,                   // R
        0x00,                   // an empty entry
        0x09, 0x02,             // U 9, kinds: left
        0x15, 0x27, 0x00,       // A 21, B -20, spare
        0x02, 0x02, 0x03, 0x04, 0x00, // V 2: (+1, -2), (+2, 0)
        0x03,                   // Z 3
    };
    mapwriter::TStreetRecordDesc d;
    d.x = 10;
    d.y = 20;
    d.streetName = 7;
    mapwriter::TStreetRangeDesc empty;
    mapwriter::TStreetRangeDesc left = RangeOf(9, 0x2, {{11, 18}, {13, 18}}, 3);
    left.intervals[1] = {21, -20, 0};
    d.ranges = {empty, left};
    EXPECT_EQ(mapwriter::EncodeStreetRecord(d), golden);
    EXPECT_EQ(mapwriter::StreetInterval(10, 20).a, 20u);

    Map(ELocRecordForm::eCompact);
    const uint32 at = AddBytes(golden);
    Open();
    TRead r = Read(at, kMatch);
    ASSERT_TRUE(r.ok) << m_pEngine->m_error;
    EXPECT_FALSE(r.linksRead);
    EXPECT_FALSE(r.hasHouseNumbers);
    EXPECT_EQ(r.data.m_linkCount, 1u);
    EXPECT_TRUE(r.data.m_Name.IsEmpty());
    ASSERT_EQ(m_pMatch->m_addressData.m_uiRangesCount, 1u) << "the empty entry takes no slot";
    const Range& range = m_pMatch->m_addressData.m_pRanges[0];
    EXPECT_EQ(range.m_Numbers[1].m_uiFirst, 10u);
    EXPECT_EQ(range.m_Numbers[1].m_uiLast, 20u);
    EXPECT_EQ(range.m_Numbers[0].m_uiFirst + range.m_Numbers[0].m_uiLast + range.m_Numbers[2].m_uiFirst +
                  range.m_Numbers[2].m_uiLast,
              0u);
    ASSERT_EQ(range.m_uiNumPoints, 2u);
    EXPECT_EQ(range.m_vecPoints[0], pz::Vec2<int>(11, 18));
    EXPECT_EQ(range.m_vecPoints[1], pz::Vec2<int>(13, 18));
    EXPECT_EQ(range.m_uiAreaRef, 7u);
    EXPECT_EQ(range.m_uiAreaTile, m_pMap->Reader().GetResourceTileId(9, DBReader::TMapDataTypes(11)));

    // Without the match state nothing is kept, and the record still reads.
    r = Read(at, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(m_pMatch->m_addressData.m_uiRangesCount, 0u);
}

// More ranges than the match state holds read into a scratch range: the record reads on and
// the kept ones stay as they were. A street with neither links nor points is named from its
// first range, whose area the record's own area (2S - 1, capability 7) replaces.
TEST_F(StreetRecords, RangesBeyondTheCapacityReadIntoScratch)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompactArea); // room for four ranges
    mapwriter::TStreetRecordDesc d;
    d.hasArea = true;
    d.area = 4;
    d.areaTile = 77;
    d.streetName = map.AddLocationString(u"Ringweg");
    for (int i = 0; i < 6; ++i) {
        mapwriter::TStreetRangeDesc r = RangeOf(9, 0x4, {{i, i}}, uint32(i + 1));
        r.intervals[2] = mapwriter::StreetInterval(uint32(i + 1), uint32(i + 5));
        d.ranges.push_back(r);
    }
    const uint32 at = Add(d);
    Open();
    TRead r = Read(at, kMatch);
    ASSERT_TRUE(r.ok) << m_pEngine->m_error;
    const DBReader::TLinkAddressPoints& kept = m_pMatch->m_addressData;
    ASSERT_EQ(kept.m_uiRangesCount, 4u);
    for (uint32 i = 0; i < 4; ++i) {
        EXPECT_EQ(kept.m_pRanges[i].m_Numbers[2].m_uiFirst, i + 1);
        EXPECT_EQ(kept.m_pRanges[i].m_vecPoints[0], pz::Vec2<int>(int(i), int(i)));
        EXPECT_EQ(kept.m_pRanges[i].m_uiAreaRef, 2 * (i + 1) + 1) << "without names every range keeps its own";
    }

    r = Read(at, kNames | kMatch);
    ASSERT_TRUE(r.ok) << m_pEngine->m_error;
    EXPECT_EQ(std::u16string(r.data.m_Name.GetString()).substr(0, 7), u"Ringweg");
    EXPECT_EQ(r.data.m_areaRef, 7u);
    EXPECT_EQ(kept.m_pRanges[0].m_uiAreaRef, 7u);
    EXPECT_EQ(kept.m_pRanges[0].m_uiAreaTile, m_pMap->Reader().GetResourceTileId(77, DBReader::TMapDataTypes(11)));
    EXPECT_EQ(kept.m_pRanges[1].m_uiAreaRef, 5u);
}

// A street without links takes its area from its first address point's node record, which is
// read with the whole node length and kept as a point of the match state; its own name is the
// street name of the location strings.
TEST_F(StreetRecords, StreetWithoutLinksNamedFromItsFirstPoint)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
    const uint32 street = map.AddLocationString(u"Hauptstrasse");
    mapwriter::TAdminRecordDesc admin;
    admin.countryId = LocationRecordsMap::kCountryId;
    admin.present[3] = true;
    admin.offsets[3] = map.AddName(u"Ulm");
    mapwriter::TNodeRecordDesc node = Place(3, 40, 60, {});
    node.admin = mapwriter::AdminRecordRef(map.AddAdmin(mapwriter::EncodeAdminRecord(admin)));
    const uint32 first = map.AddNode(node);
    node.x = 41;
    const uint32 second = map.AddNode(node);
    mapwriter::TStreetRecordDesc d;
    d.streetName = street;
    d.points = {{first, LocationRecordsMap::NodeTile()}, {second, LocationRecordsMap::NodeTile()}};
    d.ranges = {RangeOf(9, 0, {})};
    const uint32 at = Add(d);
    mapwriter::TStreetRecordDesc unreadable = d;
    unreadable.points = {{first, 12345}};
    const uint32 broken = Add(unreadable);
    Open();
    TRead r = Read(at, kNames | kMatch);
    ASSERT_TRUE(r.ok) << m_pEngine->m_error;
    EXPECT_TRUE(r.hasHouseNumbers);
    EXPECT_EQ(std::u16string(r.data.m_Name.GetString()), u"Hauptstrasse [Ulm;;;;Deutschland;DEU]");
    const pz::Envelope<int> tile = map.NodeEnvelope();
    ASSERT_EQ(m_pMatch->m_addressData.m_uiPointsCount, 2u);
    EXPECT_EQ(m_pMatch->m_addressData.m_pPoints[0].m_pt, pz::Vec2<int>(tile.left + 40, tile.bottom - 60));
    EXPECT_EQ(m_pMatch->m_addressData.m_pPoints[1].m_pt, pz::Vec2<int>(tile.left + 41, tile.bottom - 60));
    EXPECT_EQ(m_pMatch->m_addressData.m_uiRangesCount, 1u);

    // A point whose tile cannot be read fails the record with 12.
    qortest::ScopedCaptureLog log;
    r = Read(broken, kNames);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(m_pEngine->m_error, 12);
    EXPECT_EQ(qortest::ComponentErrors(log, "Search"), std::vector<std::string>{"Address point could not be read!"});
}

// Counts from a damaged map: one whose smallest encoding cannot fit the location data left fails
// the record with 1 before anything is reserved or read for it; a chunk's fields running past
// the bytes read (a range head of three intervals at their widest) fail it the same way.
TEST_F(StreetRecords, DamagedCountsAndChunksFailWithOne)
{
    struct Case {
        const char* name;
        mapwriter::TStreetRecordDesc record;
        size_t reads; // of the region's bytes for the record
    };
    std::vector<Case> cases;
    {
        Case c{"links", {}, 1};
        c.record.links = {{5, 9}};
        c.record.statedLinks = 0xFFFFFFF0u;
        cases.push_back(c);
    }
    {
        Case c{"points", {}, 2};
        c.record.points = {{1, 1}};
        c.record.statedPoints = 0x7FFFFFFF;
        cases.push_back(c);
    }
    {
        Case c{"ranges", {}, 3};
        c.record.statedRanges = 0xFFFFFFFFu;
        cases.push_back(c);
    }
    {
        Case c{"polyline", {}, 4};
        mapwriter::TStreetRangeDesc r = RangeOf(9, 0, {{1, 1}});
        r.statedPoints = 0xFFFF;
        c.record.ranges = {r};
        cases.push_back(c);
    }
    {
        Case c{"widest range head", {}, 4};
        mapwriter::TStreetRangeDesc r = RangeOf(0xFFFFFFFFu, 0xF0000007u, {}); // kinds keep their low 16 bits
        for (mapwriter::TStreetInterval& i : r.intervals)
            i = {0xFFFFFFFFu, -0x7FFFFFFF - 1, 0xFFFFFFFFu};
        c.record.ranges = {r};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Headers.clear();
        m_pMatch.reset();
        LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
        const uint32 at = Add(c.record);
        map.AddRecord(std::vector<uint8_t>(64, 0x00)); // bytes behind the record: reads are not cut short
        Open();
        const size_t before = map.RegionReads();
        TRead r = Read(at, kMatch);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(m_pEngine->m_error, 1);
        EXPECT_EQ(map.RegionReads() - before, c.reads);
    }
}

// The links written with each end connected to links 0 and 1 of the street: the crossing walk
// reads only these, which it examines once; their offsets.
std::vector<uint32> ConnectedToTheFirstTwo(LocationRecordsMap& map, std::vector<mapwriter::TDetailedLinkDesc> links)
{
    std::vector<uint32> at = map.SetLinks(links);
    for (;;) {
        for (mapwriter::TDetailedLinkDesc& d : links)
            d.route.connections = {at[0], at[1] - at[0], at[0], at[1] - at[0]};
        const std::vector<uint32> next = map.SetLinks(links);
        if (next == at)
            return at;
        at = next;
    }
}

// Form 1: the first link names the street and its bit 0 or its address data tells of house
// numbers; a plain read stops after it, an address search with flag 0x04 reads on until a link
// carries address data, and crossings decode every link.
TEST_F(StreetRecords, FormOneLinks)
{
    LocationRecordsMap& map = Map(ELocRecordForm::ePlain, 0, true);
    const uint32 name = map.AddName(u"Hauptstrasse");
    const uint32 tile = LocationRecordsMap::NodeTile();
    const std::vector<uint32> at =
        ConnectedToTheFirstTwo(map, {StreetLink(name), StreetLink(), StreetLink(0xFFFFFFFFu, true), StreetLink()});
    struct Case {
        const char* name;
        bool houseBit;
        uint8 options;
        bool addressSearch;
        size_t links;
        bool hasHouseNumbers;
    } cases[] = {
        {"names, first link only", false, kNames, false, 1, false},
        {"bit 0 of the first link", true, kNames, false, 1, true},
        {"address search: on to the addressed link", false, kNames, true, 3, true},
        {"address search with house numbers already: stops", true, 0, true, 1, true},
        {"crossings: every link, later address data not counted", false, 0x40, false, 4, false},
        {"match: every link", false, kMatch, false, 4, false},
    };
    std::vector<uint32> records;
    for (const Case& c : cases) {
        mapwriter::TStreetRecordDesc d;
        d.form = 1;
        d.houseNumbers = c.houseBit;
        for (uint32 offset : at)
            d.links.push_back({offset, tile});
        records.push_back(Add(d));
    }
    Open();
    for (size_t i = 0; i < records.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        m_pEngine->m_searchKind = c.addressSearch ? 2 : 1;
        m_pInfo->m_input.m_detailLevels = c.addressSearch ? 0x04 : 0;
        TRead r = Read(records[i], c.options);
        ASSERT_TRUE(r.ok) << m_pEngine->m_error;
        EXPECT_TRUE(r.linksRead);
        EXPECT_EQ(r.hasHouseNumbers, c.hasHouseNumbers);
        ASSERT_EQ(r.data.m_contourIds.size(), c.links);
        for (size_t k = 0; k < c.links; ++k)
            EXPECT_EQ(r.data.m_contourIds[k], uint64(at[k]) << 32 | tile);
        if (c.options & kNames) {
            EXPECT_EQ(std::u16string(r.data.m_Name.GetString()), u"Hauptstrasse");
        }
    }
}

// Form 2 decodes its first link for the names; without crossings the further links are only
// listed, so that one that could not be decoded is listed too, and with crossings it fails the
// record with 12.
TEST_F(StreetRecords, FormTwoListsFurtherLinks)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact, 0, true);
    const uint32 name = map.AddName(u"Hauptstrasse");
    const uint32 tile = LocationRecordsMap::NodeTile();
    const std::vector<uint32> at =
        ConnectedToTheFirstTwo(map, {StreetLink(name, false, true), StreetLink(0xFFFFFFFFu, false, true)});
    mapwriter::TStreetRecordDesc d;
    d.flags = 0x0C;
    d.links = {{at[0], tile}, {at[1], tile}, {at[1] + 200, tile}};
    const uint32 record = Add(d);
    Open();
    TRead r = Read(record, kNames);
    ASSERT_TRUE(r.ok) << m_pEngine->m_error;
    EXPECT_TRUE(r.linksRead);
    EXPECT_FALSE(r.hasHouseNumbers);
    EXPECT_EQ(std::u16string(r.data.m_Name.GetString()), u"Hauptstrasse");
    EXPECT_EQ(r.data.m_linkCount, 1u);
    EXPECT_EQ(std::vector<uint64>(r.data.m_contourIds.begin(), r.data.m_contourIds.end()),
              (std::vector<uint64>{uint64(at[0]) << 32 | tile, uint64(at[1]) << 32 | tile,
                                   uint64(at[1] + 200) << 32 | tile}));

    qortest::ScopedCaptureLog log;
    r = Read(record, 0x40);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(m_pEngine->m_error, 12);
    EXPECT_EQ(r.data.m_contourIds.size(), 2u) << "what was listed stays";
}

// A street whose name begins with a list of numbers gets the street category when a listed number
// is a query word, and its link count field then counts every link listed.
TEST_F(StreetRecords, StreetCategoryRaisesTheLinkCount)
{
    struct Case {
        const char16_t* name;
        std::u16string shown;
        uint8 category;
        uint32 linkCount;
    };
    const Case cases[] = {
        {u"12,14,Hauptstrasse", u"14", 1, 3},
        {u"Hauptstrasse", u"Hauptstrasse", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown.begin(), c.shown.end()));
        LocationRecordsMap& map = Map(ELocRecordForm::eCompact, 0, true);
        const uint32 name = map.AddName(c.name);
        const uint32 tile = LocationRecordsMap::NodeTile();
        const std::vector<uint32> at =
            map.SetLinks({StreetLink(name, false, true), StreetLink(0xFFFFFFFFu, false, true)});
        mapwriter::TStreetRecordDesc d;
        d.links = {{at[0], tile}, {at[1], tile}, {at[1] + 200, tile}};
        const uint32 record = Add(d);
        Open({u"14", u"hauptstrasse"});
        Candidate cand;
        cand.m_extraHitCount = 1; // the least score a listed number needs
        {
            TRead r = Read(record, kNames, cand);
            ASSERT_TRUE(r.ok) << m_pEngine->m_error;
            EXPECT_EQ(std::u16string(r.data.m_Name.GetString()), c.shown);
            EXPECT_EQ(r.data.m_streetCategory, c.category);
            EXPECT_EQ(r.data.m_contourIds.size(), 3u);
            EXPECT_EQ(r.data.m_linkCount, c.linkCount);
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

// With links and no matching option the address section is passed over: points and ranges set
// hasHouseNumbers, and no node record is read, so that a point whose tile is missing does not
// fail the record; with the match state the same point fails it with 12.
TEST_F(StreetRecords, FormTwoSkipsTheAddressSection)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact, 0, true);
    const uint32 tile = LocationRecordsMap::NodeTile();
    const std::vector<uint32> at = map.SetLinks({StreetLink(0xFFFFFFFFu, false, true)});
    mapwriter::TStreetRecordDesc d;
    d.links = {{at[0], tile}};
    d.points = {{1, 12345}, {7, 12346}};
    d.ranges = {RangeOf(9, 0x1, {{1, 1}, {2, 2}})};
    const uint32 withPoints = Add(d);
    d.points.clear();
    const uint32 rangesOnly = Add(d);
    Open();
    for (uint32 record : {withPoints, rangesOnly}) {
        TRead r = Read(record, 0);
        ASSERT_TRUE(r.ok) << m_pEngine->m_error;
        EXPECT_TRUE(r.hasHouseNumbers);
        EXPECT_EQ(m_pMatch->m_addressData.m_uiRangesCount, 0u);
    }
    TRead r = Read(withPoints, kMatch);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(m_pEngine->m_error, 12);
}

// An address point's house-number field: bit 0 a string offset (the text in the result's language,
// the other language as alternative unless equal), else the number itself.
TEST_F(StreetRecords, AddressPointsTakeTheirHouseNumbers)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
    const uint32 twoLanguages = map.AddName(u"12a", u"12 A");
    const uint32 oneText = map.AddName(u"7b", u"7b");
    mapwriter::TNodeRecordDesc node = Place(3, 40, 60, {12u << 1});
    const uint32 numbered = map.AddNode(node);
    node.names = mapwriter::NameFields({twoLanguages << 1 | 1});
    const uint32 texted = map.AddNode(node);
    node.names = mapwriter::NameFields({oneText << 1 | 1});
    const uint32 same = map.AddNode(node);
    mapwriter::TStreetRecordDesc d;
    d.streetName = map.AddLocationString(u"Hauptstrasse");
    d.points = {{numbered, LocationRecordsMap::NodeTile()}, {texted, LocationRecordsMap::NodeTile()},
                {same, LocationRecordsMap::NodeTile()}};
    const uint32 at = Add(d);
    Open();
    ASSERT_TRUE(Read(at, kMatch).ok) << m_pEngine->m_error;
    const DBReader::TLinkAddressPoints& a = m_pMatch->m_addressData;
    ASSERT_EQ(a.m_uiPointsCount, 3u);
    struct Expected {
        std::u16string text, alternative;
        uint32 number;
    } expected[] = {{u"12", u"", 12}, {u"12a", u"12 A", 0}, {u"7b", u"", 0}};
    for (uint32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::u16string(a.m_pPoints[i].m_strNumber.GetString()), expected[i].text);
        EXPECT_EQ(std::u16string(a.m_pPoints[i].m_strReserved.IsEmpty() ? u"" : a.m_pPoints[i].m_strReserved.GetString()),
                  expected[i].alternative);
        EXPECT_EQ(a.m_pPoints[i].m_uiNumber, expected[i].number);
    }
}

// The query's house number as the only token (a number, bit 0), registered as the request's
// house-number token.
void HouseNumberQuery(CSKeywordTokens& tokens, CSSearchResults& results, const char16_t* number, uint32 value)
{
    CSKeywordTokens::Token t;
    t.m_text.SetString(number);
    t.m_mask = 1;
    t.m_value = value;
    t.m_kind = CSKeywordTokens::kKindNumber;
    t.m_bNumeric = 1;
    tokens.m_tokens.clear();
    tokens.m_tokens.push_back(t);
    results.m_hnTokens.clear();
    results.m_hnTokenMask = 0;
    pz::StringW text(number);
    results.RegisterHNToken(1, text);
}

// The street's country is the ISO code before the "]" of its name (that of its area text): slash
// numbers "1234/5" follow the Slovak and Czech rule (the point with most part hits, once more for
// the piece test) only on a street whose name gives SVK or CZE.
TEST_F(StreetRecords, CountryOfTheAddressRulesFromTheName)
{
    struct Case {
        const char16_t* name;
        size_t matches;
    };
    // The test map's one country is Germany: the codes stand in the link names' own texts.
    const Case cases[] = {{u"Hlavna SVK]", 2}, {u"Hlavna CZE]", 2}, {u"Hauptstrasse DEU]", 1}, {u"Hauptstrasse", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(pz::StringA(pz::StringW(c.name)).GetPtr());
        LocationRecordsMap& map = Map(ELocRecordForm::eCompact, 0, true);
        const uint32 tile = LocationRecordsMap::NodeTile();
        const std::vector<uint32> at = map.SetLinks({StreetLink(map.AddName(c.name), false, true)});
        mapwriter::TNodeRecordDesc node = Place(3, 40, 60, {map.AddName(u"1234/5") << 1 | 1});
        const uint32 five = map.AddNode(node);
        node.names = mapwriter::NameFields({map.AddName(u"1234/7") << 1 | 1});
        const uint32 seven = map.AddNode(node);
        mapwriter::TStreetRecordDesc d;
        d.links = {{at[0], tile}};
        d.points = {{five, tile}, {seven, tile}};
        const uint32 record = Add(d);
        Open();
        m_pTokens->m_tokens.clear();
        const std::pair<const char16_t*, uint32> words[] = {{u"1234", 1234}, {u"5", 5}};
        for (uint32 i = 0; i < 2; ++i) {
            CSKeywordTokens::Token t;
            t.m_text.SetString(words[i].first);
            t.m_mask = 1ull << i;
            t.m_value = words[i].second;
            t.m_kind = CSKeywordTokens::kKindNumber;
            t.m_bNumeric = 1;
            m_pTokens->m_tokens.push_back(t);
        }
        RegisterHouseNumberTokens();
        Candidate cand;
        cand.m_hnHitCount = 1;
        {
            TRead r = Read(record, kNames | kMatch, cand);
            ASSERT_TRUE(r.ok) << m_pEngine->m_error;
            EXPECT_EQ(std::u16string(r.data.m_Name.GetString()), c.name);
            EXPECT_EQ(m_pMatch->m_matchLevel, 6);
            ASSERT_EQ(m_pMatch->m_matchCount, c.matches);
            for (size_t i = 0; i < c.matches; ++i)
                EXPECT_EQ(std::u16string(m_pMatch->m_matches[i].m_text.GetString()), u"1234/5");
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

// Form 1: a first link whose points fill the match list at level 6 ends the street's read; a
// number no point carries reads every link.
TEST_F(StreetRecords, FormOneStopsAtAFullListOfLevelSix)
{
    LocationRecordsMap& map = Map(ELocRecordForm::ePlain, 0, true);
    const uint32 tile = LocationRecordsMap::NodeTile();
    mapwriter::TDetailedLinkDesc full = StreetLink(0xFFFFFFFFu, true);
    full.addressPoints.points.assign(10, {1, 1, 12u << 1});
    const std::vector<uint32> at = map.SetLinks({full, StreetLink(0xFFFFFFFFu, true)});
    mapwriter::TStreetRecordDesc d;
    d.form = 1;
    d.links = {{at[0], tile}, {at[1], tile}};
    const uint32 record = Add(d);
    Open();
    struct Case {
        const char16_t* number;
        uint32 value;
        int32 level;
        uint32 matches;
        size_t links;
    } cases[] = {{u"12", 12, 6, 10, 1}, {u"99", 99, 0, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        HouseNumberQuery(*m_pTokens, *m_pResults, c.number, c.value);
        TRead r = Read(record, kMatch);
        ASSERT_TRUE(r.ok) << m_pEngine->m_error;
        EXPECT_EQ(m_pMatch->m_matchLevel, c.level);
        EXPECT_EQ(m_pMatch->m_matchCount, c.matches);
        EXPECT_EQ(r.data.m_contourIds.size(), c.links);
    }
}

// Form 2: the street's points matched after the address section (level 6 returns at once); with
// no match and the candidate's extra mask the number is placed between its neighbours.
TEST_F(StreetRecords, FormTwoMatchesThenInterpolates)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
    mapwriter::TNodeRecordDesc node = Place(3, 40, 60, {10u << 1});
    const uint32 ten = map.AddNode(node);
    node.x = 48;
    node.names = mapwriter::NameFields({14u << 1});
    const uint32 fourteen = map.AddNode(node);
    mapwriter::TStreetRecordDesc d;
    d.streetName = map.AddLocationString(u"Hauptstrasse");
    d.points = {{ten, LocationRecordsMap::NodeTile()}, {fourteen, LocationRecordsMap::NodeTile()}};
    const uint32 record = Add(d);
    Open();
    m_pInfo->m_input.m_estimateHouseNumbers = 1;
    std::vector<std::string> ops;
    CSSearchResults::Hooks() = [&ops](CSSearchResults&, const char* op, bool neutral) {
        ops.push_back(op);
        return neutral;
    };
    Candidate cand;
    cand.m_missingTokenMask = 1;

    HouseNumberQuery(*m_pTokens, *m_pResults, u"14", 14);
    // The street's interpolation tokens are rebuilt: an entry of an earlier street goes.
    m_pResults->m_interpolationHnTokens.push_back(CSSearchResults::HNToken(pz::StringW(u"earlier"), 1u << 20));
    TRead r = Read(record, kMatch, cand);
    ASSERT_TRUE(r.ok) << m_pEngine->m_error;
    EXPECT_EQ(m_pMatch->m_matchLevel, 6);
    // The house matches the request's token and again the street's interpolation token "14".
    ASSERT_EQ(m_pMatch->m_matchCount, 2u);
    for (uint32 i = 0; i < 2; ++i)
        EXPECT_EQ(std::u16string(m_pMatch->m_matches[i].m_text.GetString()), u"14");
    for (const CSSearchResults::HNToken& t : m_pResults->m_interpolationHnTokens)
        EXPECT_NE(t.second, 1u << 20);

    HouseNumberQuery(*m_pTokens, *m_pResults, u"12", 12);
    r = Read(record, kMatch, cand);
    ASSERT_TRUE(r.ok) << m_pEngine->m_error;
    EXPECT_EQ(m_pMatch->m_matchLevel, 1);
    ASSERT_EQ(m_pMatch->m_matchCount, 1u);
    EXPECT_EQ(std::u16string(m_pMatch->m_matches[0].m_text.GetString()), u"12");
    const pz::Vec2<int> a = m_pMatch->m_addressData.m_pPoints[0].m_pt, b = m_pMatch->m_addressData.m_pPoints[1].m_pt;
    EXPECT_NEAR(m_pMatch->m_matches[0].m_position.x, (a.x + b.x) / 2, 1);

    cand.m_missingTokenMask = 0;
    r = Read(record, kMatch, cand);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(m_pMatch->m_matchLevel, 0) << "no estimate without the extra mask";
}


// The number tokens a street can satisfy: form 1 from its links' points (parts, numbers, hyphen
// intervals), nothing when its first link says it has no house numbers; form 2 from its points by
// number (a text satisfies nothing, pairs inclusive) and then its ranges.
TEST_F(StreetRecords, NumericTokensOfAStreet)
{
    const uint16 kPair = CSKeywordTokens::kKindNumber | CSKeywordTokens::kKindHyphenNumber;
    const uint16 kHyphenOnly = CSKeywordTokens::kKindHyphenNumber;
    struct Query {
        const char* name;
        std::vector<std::pair<uint32, uint16>> tokens; // value, kind
        uint64 plain, noHouseNumbers, compact;
    } queries[] = {
        {"a point's number", {{12, CSKeywordTokens::kKindNumber}}, 1, 0, 0},
        {"a form 2 number", {{10, CSKeywordTokens::kKindNumber}}, 0, 0, 1},
        // Form 1 finds 12 itself, form 2 finds 11 in its range.
        {"a pair whose upper number a point carries", {{11, kPair}, {12, kPair}}, 2, 0, 1},
        // Hyphen-joined words that are no number tokens: form 1 passes them over, form 2 takes the
        // pair inclusively.
        {"pair 9-10 holds 10 in form 2", {{9, kHyphenOnly}, {10, kHyphenOnly}}, 0, 0, 3},
        {"pair 11-13 holds 12 in form 1", {{11, kPair}, {13, kPair}}, 3, 0, 1},
        {"a range number of form 2", {{13, CSKeywordTokens::kKindNumber}}, 0, 0, 1},
        {"a text point satisfies nothing", {{14, CSKeywordTokens::kKindNumber}}, 1, 0, 0},
    };
    auto setTokens = [this](const Query& q) {
        m_pTokens->m_tokens.clear();
        for (size_t i = 0; i < q.tokens.size(); ++i) {
            CSKeywordTokens::Token t;
            const std::string text = std::to_string(q.tokens[i].first);
            t.m_text.SetString(std::u16string(text.begin(), text.end()).c_str());
            t.m_value = q.tokens[i].first;
            t.m_kind = q.tokens[i].second;
            t.m_mask = 1ull << i;
            m_pTokens->m_tokens.push_back(t);
        }
    };
    std::vector<uint8> buffer(4096);

    // Form 1: links with the points 12 and 14.
    {
        LocationRecordsMap& map = Map(ELocRecordForm::ePlain, 0, true);
        const uint32 tile = LocationRecordsMap::NodeTile();
        const std::vector<uint32> at = map.SetLinks({StreetLink(0xFFFFFFFFu, true), StreetLink(0xFFFFFFFFu, true)});
        mapwriter::TStreetRecordDesc d;
        d.form = 1;
        d.links = {{at[0], tile}, {at[1], tile}};
        const uint32 without = Add(d);
        d.houseNumbers = true;
        const uint32 with = Add(d);
        Open();
        for (const Query& q : queries) {
            SCOPED_TRACE(q.name);
            setTokens(q);
            uint64 mask = 99;
            ASSERT_TRUE(m_pMaps->CheckLocationForNumericTokens(with, mask, buffer.data(), uint32(buffer.size())));
            EXPECT_EQ(mask, q.plain);
            ASSERT_TRUE(m_pMaps->CheckLocationForNumericTokens(without, mask, buffer.data(), uint32(buffer.size())));
            EXPECT_EQ(mask, q.noHouseNumbers);
        }
        qortest::ScopedCaptureLog log;
        uint64 mask = 0;
        EXPECT_FALSE(m_pMaps->CheckLocationForNumericTokens(1u << 30, mask, buffer.data(), uint32(buffer.size())));
        EXPECT_EQ(m_pEngine->m_error, 1);
        EXPECT_EQ(qortest::ComponentErrors(log, "Search"),
                  std::vector<std::string>{"ReadMapData failed to read LSD record(1073741824)"});
        EXPECT_FALSE(m_pMaps->CheckLocationForNumericTokens(with, mask, nullptr, 0));
    }

    // Form 2: the points 10 and "14" (a text), a left range 1-99.
    {
        m_Headers.clear();
        m_pMatch.reset();
        LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
        const uint32 text = map.AddName(u"14");
        mapwriter::TNodeRecordDesc node = Place(3, 40, 60, {10u << 1});
        const uint32 ten = map.AddNode(node);
        node.names = mapwriter::NameFields({text << 1 | 1});
        const uint32 fourteen = map.AddNode(node);
        mapwriter::TStreetRecordDesc d;
        d.streetName = map.AddLocationString(u"Hauptstrasse");
        d.points = {{ten, LocationRecordsMap::NodeTile()}, {fourteen, LocationRecordsMap::NodeTile()}};
        mapwriter::TStreetRangeDesc range = RangeOf(LocationRecordsMap::NodeTile(), 0x2, {{1, 1}, {50, 1}});
        range.intervals[1] = mapwriter::StreetInterval(1, 99);
        d.ranges = {range};
        const uint32 at = Add(d);
        Open();
        for (const Query& q : queries) {
            SCOPED_TRACE(q.name);
            setTokens(q);
            uint64 mask = 99;
            ASSERT_TRUE(m_pMaps->CheckLocationForNumericTokens(at, mask, buffer.data(), uint32(buffer.size())))
                << m_pEngine->m_error;
            EXPECT_EQ(mask, q.compact);
        }
    }
}


} // namespace SStreetRecords_test
} // namespace
