/*
 * Builds small maps in memory with the mapwriter encoders, reads them back through CSSearchMaps,
 * and compares the resulting TLocationData field by field. A map test picks a record form with
 * Map, adds names, nodes and location records, and only then calls Open, which gives the reader
 * and sets the query words; record offsets travel as Candidate objects made by At, or raw for the
 * distance reads. The reader, the token list, the search info and the engine's m_error are shared
 * fixture state, so tests change tokens or options between reads and clear the error by hand where
 * several failures follow each other. Two derived fixtures add builders for streets with house
 * numbers and for nodes with a German and an English name. A last small group calls the admin text
 * helpers directly.
 */
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/LocationRecordsFixture.h"
#include "support/LocationRecordsTestSupport.h"
#include "support/PlatformFixture.h"

#include <Engine/Searching/SearchDecoder.h>
#include <MapWriter/LocationRecordWriter.h>
#include <MapWriter/NodeWriter.h>
#include <MapWriter/StreetRecordWriter.h>
#include <Search/SAddressMatch.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SLocationRecords_test {

using qortest::ELocRecordForm;
using qortest::LocationRecordsMap;

// Makes a copy in a standard string, which does not depend on the platform heap. The comparison of
// the two storages relies on this, since it keeps texts until after TearDown.
std::u16string Text(const pz::StringW& s)
{
    return std::u16string(s.GetString());
}

using LocationRecords = qortest::LocationRecordsTest;

// Read option: the names (a node's are read whatever the options).
constexpr uint8 kReadNames = 0x02;

// The same values go into the record in each case, and the expectations tell which of them a form
// gives back: the plain form returns neither extra id nor area, the compact form adds the extra
// id, and the compact form with area returns both.
TEST_F(LocationRecords, NodeBodyFieldsByMapForm)
{
    struct Case {
        const char* name;
        ELocRecordForm form;
        uint8_t kind;
        bool placeId;
        uint16 placeTag; // 0: none asked
    };
    const Case cases[] = {
        {"plain: A and B only", ELocRecordForm::ePlain, 3, false, 0},
        {"compact: dx, dy, extra id", ELocRecordForm::eCompact, 3, false, 0},
        {"compact with area: R and area tile B", ELocRecordForm::eCompactArea, 3, false, 0},
        {"place id of a city kind: tag 2", ELocRecordForm::eCompactArea, 7, true, 2},
        {"place id of kind 8: tag 3", ELocRecordForm::eCompactArea, 8, true, 3},
        {"place id of kind 18: tag 3", ELocRecordForm::eCompact, 18, true, 3},
        {"no place id above 8", ELocRecordForm::eCompact, 11, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocationRecordsMap& map = Map(c.form);
        const uint32 name = map.AddName(u"Ulm");
        mapwriter::TNodeRecordDesc node = Place(c.kind, 40, 60, {name});
        node.hasModifier = node.hasAttribute = true;
        node.modifier = 9;
        node.attribute = 4;
        // Place decides whether the node carries an importance at all, so the value is set only
        // where there is a field for it.
        if (node.hasImportance)
            node.importance = 0; // stored 0 reads as 1
        node.contour.partCounts = {1};
        node.contour.deltas = {{1, 1}};
        const uint32 nodeAt = map.AddNode(node);
        mapwriter::TNodeLocationDesc record = NodeRecord(c.kind, nodeAt);
        // Chosen to differ from the node's own 40 and 60: if the read took the record's offsets
        // instead of the node data, the position check would fail.
        record.dx = 5;
        record.dy = 6;
        // Wider than 32 bits, so a read that cut the id to 32 bits would return 0x23456789 and
        // fail.
        record.extraId = 0x123456789ull;
        record.area = 77;
        record.hasPlaceId = c.placeId;
        record.placeId = 4242;
        const uint32 at = map.AddRecord(mapwriter::EncodeNodeLocation(record));
        CSSearchMaps& maps = Open();
        m_pEngine->m_searchKind = 2; // an address step keeps the place tag of kinds up to 8
        {
            // Gone before the heap shuts down in TearDown.
            TLocationData data;
            // The place option is passed only in the cases that carry a place id. The others read
            // with no options and must still return the name.
            ASSERT_TRUE(maps.ReadLocation(At(at), data, false, c.placeTag || c.placeId ? CSSearchMaps::kOptionPlace : 0));
            const pz::Envelope<int> tile = map.NodeEnvelope();
            EXPECT_EQ(data.m_kind, c.kind);
            EXPECT_EQ(data.m_Pos, pz::Vec2<int>(tile.left + 40, tile.bottom - 60)) << "positioned by the node data";
            EXPECT_EQ(Text(data.m_Name), u"Ulm");
            EXPECT_EQ(data.m_objectType, 9u);
            // Kinds up to 8 keep what the address step set (the tag, else the record's default);
            // other kinds take the node's subcategory.
            EXPECT_EQ(data.m_subcategory, c.kind > 8 ? 4u : c.placeTag ? c.placeTag : 32767u);
            EXPECT_EQ(data.m_extraId, c.form == ELocRecordForm::ePlain ? 0u : 0x123456789ull);
            EXPECT_EQ(data.m_areaRef, c.form == ELocRecordForm::eCompactArea ? 77u : 0u);
            EXPECT_EQ(data.m_areaTile, c.form == ELocRecordForm::eCompactArea ? LocationRecordsMap::NodeTile() : 0u);
            EXPECT_EQ(data.m_placeId, c.placeId ? 4242u : 0u);
            // Importance and contour are checked for the compact forms only. The stored importance
            // of 0 must come back as 1 there.
            if (c.form != ELocRecordForm::ePlain) {
                EXPECT_EQ(data.m_importance, 1u);
                ASSERT_EQ(data.m_contourIds.size(), 1u);
                // A contour id packs the node's offset into the upper 32 bits and its tile into
                // the lower 32: offset 0x10 in tile 0x5 would give 0x1000000005. The cast has to
                // come before the shift, or the offset would be shifted as a 32-bit value.
                EXPECT_EQ(data.m_contourIds[0], uint64(nodeAt) << 32 | LocationRecordsMap::NodeTile());
            }
            EXPECT_EQ(m_pEngine->m_error, 0);
        }
        // Takes the whole fixture down and brings the platform up again, so that the next case
        // builds its map from nothing. The SetUp after the last case is needed as well, because
        // gtest runs TearDown once more when the test ends.
        TearDown();
        PlatformTest::SetUp();
    }
}

// The records read alike through the fake storage and through the storage client over the
// files (the benchmark reads the latter); names by key that repeat an offset take its text, and
// the others their own.
TEST_F(LocationRecords, NodeAndStreetReadAlikeThroughEitherStorage)
{
    // Holds what one pass read, copied out of TLocationData, so that both passes can be compared
    // after their maps are gone.
    struct TRead {
        std::u16string name, wiki, streetName;
        std::vector<std::pair<uint32, std::u16string>> keys;
        pz::Vec2<int> pos, streetPos;
        uint32 importance = 0, category = 0;
        std::vector<uint64> streetLinks;
    };
    // Indexed by the loop's bool: 0 is the fake storage, 1 the storage client.
    TRead reads[2];
    for (const bool real : {false, true}) {
        SCOPED_TRACE(real ? "storage client" : "fake storage");
        LocationRecordsMap& map = Map(ELocRecordForm::eCompactArea, 16, true, real);
        const uint32 street = map.AddName(u"Hauptstrasse", u"Main Street");
        const std::vector<uint32> linkAt = map.SetLinks({qortest::StreetLink(street, false, true)});
        const uint32 wiki = map.AddName(u"Q42");
        const uint32 other = map.AddName(u"Kirche", u"Church");
        mapwriter::TNodeRecordDesc node = Place(3, 10, 20, {map.AddName(u"Kirchplatz", u"Church Square")});
        node.hasModifier = true;
        node.modifier = 12;
        node.hasWiki = node.hasExtra = true;
        // The wiki field holds the name's offset plus one, while the extra entries below hold the
        // offset as it is. Both must lead to Q42.
        node.wiki = wiki + 1;
        // Keys 1 and 2 share an offset, 3 and 4 share another, and 5 goes back to the first. A
        // text simply carried over from the key before would make key 5 read Kirche instead of
        // Q42.
        node.extra = {{1, wiki}, {2, wiki}, {3, other}, {4, other}, {5, wiki}};
        node.importance = 4;
        mapwriter::TNodeLocationDesc record = NodeRecord(3, map.AddNode(node));
        record.dx = 10;
        record.dy = 20;
        const uint32 nodeRecord = map.AddRecord(mapwriter::EncodeNodeLocation(record));
        mapwriter::TStreetRecordDesc streetRecord;
        streetRecord.x = 100;
        streetRecord.y = -50;
        streetRecord.hasArea = true;
        // Only one link was written; the second entry points 12 further on. That is enough here,
        // as the checks ask only that two link ids come back and that both storages return the
        // same ones.
        streetRecord.links = {{linkAt[0], LocationRecordsMap::NodeTile()}, {linkAt[0] + 12, LocationRecordsMap::NodeTile()}};
        const uint32 streetAt = map.AddRecord(mapwriter::EncodeStreetRecord(streetRecord));
        CSSearchMaps& maps = Open({u"church"});
        TRead& r = reads[real];
        {
            // Gone before the heap shuts down in TearDown.
            TLocationData data;
            ASSERT_TRUE(maps.ReadLocation(At(nodeRecord), data, false, kReadNames));
            r.name = Text(data.m_Name);
            r.wiki = Text(data.m_encyclopaediaText);
            for (const auto& key : data.m_attributes)
                r.keys.push_back({key.first, Text(key.second)});
            r.pos = data.m_Pos;
            r.importance = data.m_importance;
            r.category = data.m_objectType;
            TLocationData streetData;
            ASSERT_TRUE(maps.ReadLocation(At(streetAt), streetData, false, kReadNames));
            r.streetName = Text(streetData.m_Name);
            r.streetPos = streetData.m_Pos;
            // The ids are copied element by element into a standard vector, because m_contourIds
            // belongs to data that is destroyed at the end of this block.
            r.streetLinks.assign(streetData.m_contourIds.begin(), streetData.m_contourIds.end());
            EXPECT_EQ(m_pEngine->m_error, 0);
        }
        TearDown();
        PlatformTest::SetUp();
    }
    const std::vector<std::pair<uint32, std::u16string>> keys = {
        {1, u"Q42"}, {2, u"Q42"}, {3, u"Kirche"}, {4, u"Kirche"}, {5, u"Q42"}};
    for (const TRead& r : reads) {
        EXPECT_EQ(r.wiki, u"Q42");
        EXPECT_EQ(r.keys, keys);
        EXPECT_EQ(r.importance, 4u);
        EXPECT_EQ(r.category, 12u);
        EXPECT_EQ(r.streetPos, pz::Vec2<int>(100, -50));
        EXPECT_EQ(r.streetLinks.size(), 2u);
    }
    // From here on the passes are compared with each other rather than with fixed texts. Without
    // the two checks for non-empty names, a pair of empty names would count as equal.
    EXPECT_FALSE(reads[0].name.empty());
    EXPECT_FALSE(reads[0].streetName.empty());
    EXPECT_EQ(reads[1].name, reads[0].name);
    EXPECT_EQ(reads[1].pos, reads[0].pos);
    EXPECT_EQ(reads[1].streetName, reads[0].streetName);
    EXPECT_EQ(reads[1].streetLinks, reads[0].streetLinks);
}

TEST_F(LocationRecords, NamedAreaTakesItsLocationStringAndTheTileCentre)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompactArea);
    // A kind 15 record has no node behind it. Its second argument, 321, comes back as the place
    // id, and the name is taken from the location string set on the next line.
    mapwriter::TNodeLocationDesc record = NodeRecord(15, 321);
    record.string = map.AddLocationString(u"Donautal");
    const uint32 at = map.AddRecord(mapwriter::EncodeNodeLocation(record));
    CSSearchMaps& maps = Open();
    TLocationData data;
    ASSERT_TRUE(maps.ReadLocation(At(at), data, true, CSSearchMaps::kOptionPlace)) << "skipNodes does not skip kind 15";
    const pz::Envelope<int> tile = map.NodeEnvelope();
    // The admin part is attached without a space before the bracket, whereas names built from
    // nodes and streets have one, as in "Rathaus [Ulm;;;;Deutschland;DEU]".
    EXPECT_EQ(Text(data.m_Name), u"Donautal[;;;;DEU]");
    EXPECT_EQ(data.m_kind, 100u);
    EXPECT_EQ(data.m_Pos, pz::Vec2<int>((tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2));
    EXPECT_EQ(data.m_subcategory, 1u);
    EXPECT_EQ(data.m_placeId, 321u);
    EXPECT_EQ(data.m_distance, 0);

    // Rejected by the post filter (a plain query word that starts no word of the name): true
    // with no name, and no result.
    CSKeywordTokens::Token word;
    // Donautal does contain this text, but only at its end, so the filter must look at word starts
    // and not at mere containment. The token is added after Open and still takes effect, which
    // shows that the list is consulted at read time.
    word.m_text = u"tal";
    m_pTokens->m_tokens.push_back(word);
    TLocationData rejected;
    EXPECT_TRUE(maps.ReadLocation(At(at), rejected, false, 0));
    EXPECT_TRUE(rejected.m_Name.IsEmpty());
    pz::vector<TLocationData> out;
    EXPECT_TRUE(maps.ReadLocations(At(at), out, 0));
    EXPECT_TRUE(out.empty());
}

TEST_F(LocationRecords, SkipNodesGivesTheEmptyRecord)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
    // No node is written at offset 9999. Had the read tried to follow it, it would have failed, so
    // a true result shows that the node was left alone.
    const uint32 at = map.AddRecord(mapwriter::EncodeNodeLocation(NodeRecord(11, 9999)));
    CSSearchMaps& maps = Open();
    TLocationData data;
    // A leftover name, to prove that skipping resets the data passed in and does not merely leave
    // it as it was.
    data.m_Name = u"old";
    EXPECT_TRUE(maps.ReadLocation(At(at), data, true, 0)) << "no node data is read";
    EXPECT_TRUE(data.m_Name.IsEmpty());
    // Street records come back with kind 255 too, so the kind alone does not tell a skipped node
    // from a street. The empty name does.
    EXPECT_EQ(data.m_kind, 255u);
    EXPECT_EQ(m_pEngine->m_error, 0);
}

// Two error codes separate the stages: 1 means that the location record itself could not be read
// or decoded, 12 that the record was fine but the node data it points to was not. ReadLocation and
// ReadLocations must agree on the code, and the list must stay empty.
TEST_F(LocationRecords, ReadFailuresAndTheirErrors)
{
    struct Case {
        const char* name;
        int error;
        const char* log; // an error line of the "Search" tag, or null
    };
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
    const uint32 good = map.AddNode(Place(3, 1, 1, {map.AddName(u"A")}));
    (void)good;
    // The offset lies far beyond the few bytes of node data in this map.
    const uint32 missing = map.AddRecord(mapwriter::EncodeNodeLocation(NodeRecord(3, 100000)));
    // A node whose varint runs on past the 47 bytes the read takes.
    std::vector<uint8_t> endless(60, 0x80);
    // The first byte is 3 << 3 = 24. Each of the 59 bytes after it is 0x80, which has the varint
    // continuation bit set and adds no value bits, so the number finds no end however far the
    // reader goes on within its bound.
    endless[0] = 3 << 3;
    const uint32 longNode = map.AddNodeBytes(endless);
    const uint32 runsPast = map.AddRecord(mapwriter::EncodeNodeLocation(NodeRecord(3, longNode)));
    // A node cut by the end of its section: decoded from the bytes read alone, never from the
    // rest of the buffer.
    const uint32 cutNode = map.AddNodeBytes({3 << 3, 5});
    const uint32 endsEarly = map.AddRecord(mapwriter::EncodeNodeLocation(NodeRecord(3, cutNode)));
    // The body's last varint cut by the end of the data.
    std::vector<uint8_t> cut = mapwriter::EncodeNodeLocation(NodeRecord(3, 1));
    // The continuation bit on the last byte promises one more byte that does not exist. This must
    // stay the last record added: the first byte of a record behind it could complete the number,
    // and the read would no longer fail.
    cut.back() |= 0x80;
    const uint32 truncated = map.AddRecord(cut);
    CSSearchMaps& maps = Open();
    // The number also appears in the expected log line of the first case, so the two have to be
    // changed together.
    const uint32 pastEnd = 1000000;
    const struct {
        Case c;
        uint32 offset;
    } cases[] = {
        {{"header unreadable", 1, "ReadLocationData: ReadMapData failed to read LSD record(1000000)"}, pastEnd},
        {{"body field running past the bytes read", 1, nullptr}, truncated},
        {{"node data unreadable", 12, nullptr}, missing},
        {{"node data running past its bound", 12, nullptr}, runsPast},
        {{"node data ending inside the node", 12, nullptr}, endsEarly},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.c.name);
        qortest::ScopedCaptureLog log;
        // The error is cleared before each of the two reads, so that each check sees the code its
        // own call set and not one left over.
        m_pEngine->m_error = 0;
        TLocationData data;
        EXPECT_FALSE(maps.ReadLocation(At(k.offset), data, false, 0));
        EXPECT_EQ(m_pEngine->m_error, k.c.error);
        if (k.c.log) {
            EXPECT_EQ(qortest::ComponentErrors(log, "Search"), std::vector<std::string>{k.c.log});
        }
        // Only the endless varint hits the decoder's bound and leaves an assertion line; the node
        // cut short fails without one. The lines are counted before ReadLocations runs, so the
        // single line expected belongs to ReadLocation.
        const bool bound = k.offset == runsPast;
        EXPECT_EQ(qortest::AssertionLines(log).size(), bound ? 1u : 0u);
        m_pEngine->m_error = 0;
        pz::vector<TLocationData> out;
        EXPECT_FALSE(maps.ReadLocations(At(k.offset), out, 0));
        EXPECT_EQ(m_pEngine->m_error, k.c.error);
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(LocationRecords, BodyIsDecodedWithinItsThirtyNineBytes)
{
    // Every field at its widest: A, B, dx, dy, R and the place id five bytes each, the extra id
    // ten. Without the place id the body takes 35 bytes; with it 40, one past the read.
    LocationRecordsMap& map = Map(ELocRecordForm::eCompactArea);
    // A varint carries seven bits a byte, so values near the top of 32 bits take five bytes (4 * 7
    // = 28 is too few) and a full 64-bit value takes ten (9 * 7 = 63 is too few). Six fields of
    // five bytes plus ten make the 40.
    mapwriter::TNodeLocationDesc record = NodeRecord(3, 0xFFFFFFF0u);
    record.tile = 0xFFFFFFF0u;
    record.dx = record.dy = record.area = record.placeId = 0xFFFFFFF0u;
    record.extraId = ~0ull;
    record.hasPlaceId = true;
    const std::vector<uint8_t> bytes = mapwriter::EncodeNodeLocation(record);
    ASSERT_EQ(bytes.size(), 41u) << "the header and 40 body bytes";
    const uint32 at = map.AddRecord(bytes);
    map.AddRecord(std::vector<uint8_t>(8, 0x01)); // bytes behind it that a longer read would take
    CSSearchMaps& maps = Open();
    TLocationData full;
    EXPECT_FALSE(maps.ReadLocation(At(at), full, false, CSSearchMaps::kOptionPlace));
    EXPECT_EQ(m_pEngine->m_error, 1) << "the place id runs past the body";
    m_pEngine->m_error = 0;
    TLocationData noPlace;
    // Without the place option the place id is not decoded, so the 35 bytes before it are enough.
    // The read then goes on to node offset 0xFFFFFFF0, where it fails with the node error instead.
    EXPECT_FALSE(maps.ReadLocation(At(at), noPlace, false, 0));
    EXPECT_EQ(m_pEngine->m_error, 12) << "the body reads; its node does not";
    // A failed read leaves the fields it had already decoded in the data, so a caller must go by
    // the return value and not by what the fields hold.
    EXPECT_EQ(noPlace.m_extraId, ~0ull);
}

TEST_F(LocationRecords, StreetExtraInfoLinksAndArea)
{
    struct Case {
        const char* name;
        uint8_t flags;
    };
    const Case cases[] = {{"varint deltas", 0}, {"byte offsets", 0x04}, {"byte tiles", 0x08}, {"both bytes", 0x0C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocationRecordsMap& map = Map(ELocRecordForm::eCompactArea);
        mapwriter::TStreetLocationDesc street;
        street.flags = c.flags;
        street.x = -500;
        street.y = 700;
        street.hasArea = true;
        street.area = 21;
        street.areaTile = LocationRecordsMap::NodeTile();
        // Offsets step by 10 and 190, tiles by -10 and 13. In the byte forms this catches a wrong
        // sign: 190 taken as a signed byte would be -66, and -10 taken as unsigned would be 246.
        street.links = {{1000, 5000}, {1010, 4990}, {1200, 5003}};
        const uint32 at = map.AddRecord(mapwriter::EncodeStreetLocation(street));
        CSSearchMaps& maps = Open();
        Candidate cand = At(at);
        // ReadLocation passes the hit count on as the token score, as the first-match test shows
        // with 5. The 9 here makes sure that the 0 expected below is really set by the extra-info
        // read.
        cand.m_hitCount = 9;
        {
            // Gone before the heap shuts down in TearDown.
            TLocationData data;
            ASSERT_TRUE(maps.ReadLocation_ExtraInfo(cand, data));
            EXPECT_EQ(data.m_kind, 255u);
            EXPECT_EQ(data.m_Pos, pz::Vec2<int>(-500, 700));
            // The stored 21 becomes 2 * 21 - 1 = 41 for a street, while the node read in the first
            // test returns its 77 unchanged. Code that uses m_areaRef has to know which kind of
            // read filled it.
            EXPECT_EQ(data.m_areaRef, 41u) << "2R - 1";
            // The area tile is not handed out as stored either: the expected value is the stored
            // tile translated by the map reader.
            EXPECT_EQ(data.m_areaTile, m_pMap->Reader().GetResourceTileId(LocationRecordsMap::NodeTile(), DBReader::TMapDataTypes(5)));
            EXPECT_EQ(std::vector<uint64>(data.m_contourIds.begin(), data.m_contourIds.end()),
                      (std::vector<uint64>{uint64(1000) << 32 | 5000, uint64(1010) << 32 | 4990, uint64(1200) << 32 | 5003}));
            EXPECT_EQ(data.m_importance, 1u);
            EXPECT_EQ(data.m_tokenScore, 0u) << "back to 0 on success";
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

TEST_F(LocationRecords, StreetExtraInfoRefusesALinkCountTheDataCannotHold)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompactArea);
    mapwriter::TStreetLocationDesc street;
    // Makes the encoder write the count given below instead of the number of links, so the record
    // claims 2147483647 links and holds one.
    street.countFromLinks = false;
    street.count = 0x7FFFFFFF;
    street.hasArea = true;
    street.links = {{1, 2}};
    const uint32 at = map.AddRecord(mapwriter::EncodeStreetLocation(street));
    CSSearchMaps& maps = Open();
    // Taken after Open, so that the difference below counts only the reads made by the call under
    // test.
    const size_t before = map.RegionReads();
    TLocationData data;
    EXPECT_FALSE(maps.ReadLocation_ExtraInfo(At(at), data));
    EXPECT_EQ(m_pEngine->m_error, 1);
    EXPECT_EQ(map.RegionReads() - before, 2u) << "the header and the prefix: the list is refused unread";
    // The capacity is checked and not the size, because a reserve followed by a failure would
    // leave the size at 0. At eight bytes an id, room for the claimed count would come to about 16
    // GiB.
    EXPECT_EQ(data.m_contourIds.capacity(), 0u) << "and nothing reserved for it";
}

// The extra-info read still follows a node record to its node data for position and importance,
// but fills in no name although the node has one. A kind 15 record, which has no node, gets the
// centre of the tile as in a full read.
TEST_F(LocationRecords, NodeExtraInfoKeepsPositionAndCountsWithoutNames)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
    mapwriter::TNodeRecordDesc node = Place(3, 10, 20, {map.AddName(u"Ulm")});
    // Any value but 1 will do: 1 is what a stored 0 reads as, so it would not show that the field
    // was really read.
    node.importance = 7;
    const uint32 nodeAt = map.AddNode(node);
    const uint32 at = map.AddRecord(mapwriter::EncodeNodeLocation(NodeRecord(3, nodeAt)));
    mapwriter::TNodeLocationDesc area = NodeRecord(15, 1);
    area.string = map.AddLocationString(u"X");
    const uint32 areaAt = map.AddRecord(mapwriter::EncodeNodeLocation(area));
    CSSearchMaps& maps = Open();
    TLocationData data;
    ASSERT_TRUE(maps.ReadLocation_ExtraInfo(At(at), data));
    const pz::Envelope<int> tile = map.NodeEnvelope();
    EXPECT_EQ(data.m_Pos, pz::Vec2<int>(tile.left + 10, tile.bottom - 20));
    EXPECT_EQ(data.m_importance, 7u);
    EXPECT_TRUE(data.m_Name.IsEmpty());
    TLocationData named;
    ASSERT_TRUE(maps.ReadLocation_ExtraInfo(At(areaAt), named));
    EXPECT_EQ(named.m_kind, 100u);
    EXPECT_EQ(named.m_Pos, pz::Vec2<int>((tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2));
}

TEST_F(LocationRecords, DistanceReadPositions)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
    // No node is written to this map at all. In the compact form the record's own dx and dy are
    // enough for the position, so the read must succeed without node data.
    mapwriter::TNodeLocationDesc node = NodeRecord(3, 0);
    node.dx = 30;
    node.dy = 4;
    const uint32 nodeAt = map.AddRecord(mapwriter::EncodeNodeLocation(node));
    mapwriter::TStreetLocationDesc street;
    street.x = -12;
    street.y = 34;
    street.links = {{1, 2}};
    const uint32 streetAt = map.AddRecord(mapwriter::EncodeStreetLocation(street));
    CSSearchMaps& maps = Open();
    // The caller supplies the scratch memory for the record, kDistanceRecord bytes of it, and may
    // use it again for the next read. A null buffer makes the call return false, as checked
    // further down.
    uint8 buffer[CSSearchMaps::kDistanceRecord];
    TLocationData data;
    ASSERT_TRUE(maps.ReadLocationCoordinate(nodeAt, data, buffer));
    const pz::Envelope<int> tile = map.NodeEnvelope();
    // The record's dy is added to the bottom edge, whereas a node's own y is subtracted from it,
    // as in the test below. Mixing up the two would mirror the point at the tile's edge.
    EXPECT_EQ(data.m_Pos, pz::Vec2<int>(tile.left + 30, tile.bottom + 4)) << "from the greater-y edge";
    ASSERT_TRUE(maps.ReadLocationCoordinate(streetAt, data, buffer));
    EXPECT_EQ(data.m_Pos, pz::Vec2<int>(-12, 34));
    EXPECT_EQ(data.m_kind, 255u);
    EXPECT_FALSE(maps.ReadLocationCoordinate(nodeAt, data, nullptr));
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(maps.ReadLocationCoordinate(900000, data, buffer));
    EXPECT_EQ(m_pEngine->m_error, 1);
    EXPECT_EQ(qortest::ComponentErrors(log, "Search"), std::vector<std::string>{"ReadMapData failed to read LSD record(900000)"});
}

TEST_F(LocationRecords, DistanceReadOfAPlainNodeUsesItsNodeData)
{
    // The plain form gives the distance read no dx and dy to work with, so it has to go through
    // the node data: x 50 is added to the left edge and y 70 subtracted from the bottom one.
    LocationRecordsMap& map = Map(ELocRecordForm::ePlain);
    const uint32 nodeAt = map.AddNode(Place(3, 50, 70, {map.AddName(u"A")}));
    const uint32 at = map.AddRecord(mapwriter::EncodeNodeLocation(NodeRecord(3, nodeAt)));
    const uint32 missing = map.AddRecord(mapwriter::EncodeNodeLocation(NodeRecord(3, 77777)));
    CSSearchMaps& maps = Open();
    uint8 buffer[CSSearchMaps::kDistanceRecord];
    TLocationData data;
    ASSERT_TRUE(maps.ReadLocationCoordinate(at, data, buffer));
    const pz::Envelope<int> tile = map.NodeEnvelope();
    EXPECT_EQ(data.m_Pos, pz::Vec2<int>(tile.left + 50, tile.bottom - 70));
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(maps.ReadLocationCoordinate(missing, data, buffer));
    EXPECT_EQ(m_pEngine->m_error, 12);
    // The number in the message is the node's offset, not the offset of the location record that
    // was asked for.
    EXPECT_EQ(qortest::ComponentErrors(log, "Search"), std::vector<std::string>{"Failed to read node record(77777)"});
}

// Streets of a form 2 map read through the street reader: named by their one link, their houses
// address points (node records named by the house texts) or ranges, the query's tokens numbers,
// and the results answering a house text with the token mask the test gives it.
class StreetMatches : public LocationRecords {
protected:
    // The first bit is the same as kReadNames; the second is added for the reads here that match
    // house numbers.
    static constexpr uint8 kNamesAndMatch = 0x02 | 0x04;
    // The admin part of every street's name.
    const std::u16string kUlm = u" [Ulm;;;;Deutschland;DEU]";
    // One number token of the query. The value is 0 for a text that is not a single number, such
    // as 10-14, and the mask holds the query bits that a match on this token covers, which may be
    // more than one.
    struct TToken {
        std::u16string text;
        uint32 value;
        uint64 mask;
    };
    // In Ulm; form 1 (a plain map) tells of house numbers by its first link.
    uint32 Street(const std::u16string& name, const std::vector<std::u16string>& houses,
                  const std::vector<mapwriter::TStreetRangeDesc>& ranges = {},
                  ELocRecordForm form = ELocRecordForm::eCompact)
    {
        LocationRecordsMap& map = Map(form, 0, true);
        const uint32 tile = LocationRecordsMap::NodeTile();
        mapwriter::TAdminRecordDesc admin;
        admin.countryId = LocationRecordsMap::kCountryId;
        // Slot 3 supplies the first field of the area text, the Ulm in [Ulm;;;;Deutschland;DEU].
        // The last two fields come from the country id.
        admin.present[3] = true;
        admin.offsets[3] = map.AddName(u"Ulm");
        mapwriter::TDetailedLinkDesc link =
            qortest::StreetLink(map.AddName(name), false, form != ELocRecordForm::ePlain);
        // The link holds the admin record's offset shifted left by one with the low bit clear:
        // offset 20 is stored as 40.
        link.countryField = map.AddAdmin(mapwriter::EncodeAdminRecord(admin)) << 1;
        const std::vector<uint32> links = map.SetLinks({link});
        mapwriter::TStreetRecordDesc d;
        d.form = form == ELocRecordForm::ePlain ? 1 : 2;
        d.houseNumbers = true;
        d.links = {{links[0], tile}};
        for (size_t i = 0; i < houses.size(); ++i) {
            // A house text goes in as its name offset shifted left by one with the low bit set, so
            // offset 20 becomes 41. Other tests here give Place the bare offset of a name.
            const uint32 text = map.AddName(houses[i]) << 1 | 1;
            // The houses stand 8 units apart, at x = 40, 48, 56 and so on, so no two of them share
            // a position.
            d.points.push_back({map.AddNode(Place(3, uint32(40 + 8 * i), 60, {text})), tile});
        }
        d.ranges = ranges;
        return map.AddRecord(mapwriter::EncodeStreetRecord(d));
    }
    // The query's number tokens, registered as the request's house-number tokens.
    void Query(const std::vector<TToken>& tokens)
    {
        // Drops whatever tokens are in the list, so that the query consists of the given numbers
        // alone. The tests call this after Open, which takes query words of its own.
        m_pTokens->m_tokens.clear();
        for (const TToken& k : tokens) {
            CSKeywordTokens::Token t;
            t.m_text.SetString(k.text.c_str());
            t.m_value = k.value;
            t.m_mask = k.mask;
            t.m_kind = CSKeywordTokens::kKindNumber;
            t.m_bNumeric = 1;
            m_pTokens->m_tokens.push_back(t);
        }
        // Has to follow the loop, since the registration should cover the complete list.
        RegisterHouseNumberTokens();
    }
    // The houses of a range on the right side, first to last, along the street's link.
    static mapwriter::TStreetRangeDesc Right(uint32 first, uint32 last)
    {
        mapwriter::TStreetRangeDesc r;
        r.tile = LocationRecordsMap::NodeTile();
        // 0x4 is bit 2 and belongs to slot 2 of the intervals, filled on the next line; the two
        // have to agree. The same 2 comes back as the street side of a match.
        r.kinds = 0x4;
        r.intervals[2] = mapwriter::StreetInterval(first, last);
        // A straight line of 800 units makes the position easy to work out: in a range from 1 to
        // 13, house 7 lies at (7 - 1) / (13 - 1) = 0.5 of the way, which is x = 400.
        r.points = {{0, 0}, {800, 0}};
        return r;
    }
    std::vector<std::u16string> Names(const pz::vector<TLocationData>& out)
    {
        std::vector<std::u16string> names;
        for (const TLocationData& d : out)
            names.push_back(Text(d.m_Name));
        return names;
    }
};

TEST_F(StreetMatches, ReadLocationBecomesTheFirstMatch)
{
    // 7 and 9 both fall in the range: the first match, of the range (source 1) on its right side, names it.
    const uint32 at = Street(u"Hauptstrasse", {}, {Right(1, 13)});
    CSSearchMaps& maps = Open();
    Query({{u"7", 7, 1}, {u"9", 9, 2}});
    // With the place option the read takes both values over from the engine: kind 2 turns into the
    // tag 2 * 16 + 4 = 36, and 55 is returned as the place id.
    m_pEngine->m_placeKind = 2;
    m_pEngine->m_placeId = 55;
    Candidate cand = At(at);
    cand.m_hitCount = 5;
    {
        // Gone before the heap shuts down in TearDown.
        TLocationData data;
        ASSERT_TRUE(maps.ReadLocation(cand, data, false, CSSearchMaps::kOptionPlace | kNamesAndMatch))
            << m_pEngine->m_error;
        EXPECT_EQ(Text(data.m_Name), u"<7> Hauptstrasse" + kUlm);
        EXPECT_EQ(data.m_tokenScore, 5u);
        // The range is source 1 and is reported as 2. A street without a matching house reports 0,
        // so the shift by one keeps the two apart.
        EXPECT_EQ(data.m_hnSource, 2u);
        EXPECT_NEAR(data.m_Pos.x, 400, 2) << "halfway along the range";
        EXPECT_EQ(data.m_detailLevel, 1u);
        EXPECT_EQ(data.m_streetSide, 2u);
        EXPECT_EQ(data.m_subcategory, 2u * 16 + 4) << "the place tag";
        EXPECT_EQ(data.m_placeId, 55u);
        EXPECT_EQ(data.m_objectType, 0u) << "a form 2 street tells of no house numbers";
    }
    TearDown();
    PlatformTest::SetUp();

    // The same street again in the plain form, without houses or ranges. Only the way the read
    // learns about house numbers differs, and with it the expected object type.
    const uint32 plain = Street(u"Hauptstrasse", {}, {}, ELocRecordForm::ePlain);
    CSSearchMaps& again = Open();
    TLocationData data;
    ASSERT_TRUE(again.ReadLocation(At(plain), data, false, CSSearchMaps::kOptionPlace | kNamesAndMatch));
    EXPECT_EQ(data.m_objectType, 1u) << "its first link has house numbers";
}

TEST_F(StreetMatches, ReadLocationsExpandsTheBestMatches)
{
    struct Case {
        const char* name;
        std::u16string street;
        std::vector<std::u16string> houses;
        std::vector<mapwriter::TStreetRangeDesc> ranges;
        std::vector<TToken> tokens;
        std::vector<std::u16string> names;
    };
    // In the range case the second token has mask 6, two bits against the one bit of the first,
    // yet only house 7 is returned: counting the covered tokens matters for levels 5 and 6, and at
    // other levels the first match wins.
    const Case cases[] = {
        // "7, 8" and "8, 9" cover two tokens each, "8" one.
        {"level 6 takes every match with the most tokens", u"Hauptstrasse", {u"7, 8", u"8", u"8, 9"}, {},
         {{u"7", 7, 1}, {u"8", 8, 2}, {u"9", 9, 4}},
         {u"<7, 8> Hauptstrasse" + kUlm, u"<8, 9> Hauptstrasse" + kUlm}},
        // 8 matches exactly, then 10-14 only hyphenated, as the one token "10-14": level 5 with
        // both considered.
        {"level 5 too", u"Hauptstrasse", {u"8", u"10-14"}, {}, {{u"8", 8, 1}, {u"10-14", 0, 2}},
         {u"<8> Hauptstrasse" + kUlm, u"<10-14> Hauptstrasse" + kUlm}},
        {"other levels only the first", u"Hauptstrasse", {}, {Right(1, 13)}, {{u"7", 7, 1}, {u"9", 9, 6}},
         {u"<7> Hauptstrasse" + kUlm}},
        {"the street first when its name holds the number", u"Hauptstrasse 12", {u"12"}, {}, {{u"12", 12, 1}},
         {u"Hauptstrasse 12" + kUlm, u"<12> Hauptstrasse 12" + kUlm}},
        {"a number inside a word of the name is not it", u"Hauptstrasse 12", {u"2"}, {}, {{u"2", 2, 1}},
         {u"<2> Hauptstrasse 12" + kUlm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32 at = Street(c.street, c.houses, c.ranges);
        CSSearchMaps& maps = Open();
        Query(c.tokens);
        Candidate cand = At(at);
        cand.m_hitCount = 4;
        {
            // Gone before the heap shuts down in TearDown.
            pz::vector<TLocationData> out;
            ASSERT_TRUE(maps.ReadLocations(cand, out, kNamesAndMatch)) << m_pEngine->m_error;
            // The order is compared along with the texts, since the street itself has to come
            // before its house when its name holds the number.
            EXPECT_EQ(Names(out), c.names);
            const TLocationData& last = out.back();
            EXPECT_EQ(last.m_importance, 1u);
            // The list read reports 2 for a matched house, while the single read in the test above
            // reports 0 for a street of the same form.
            EXPECT_EQ(last.m_objectType, 2u);
            EXPECT_EQ(last.m_detailLevel, 1u);
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

TEST_F(StreetMatches, StreetWithoutMatchesAndWithAResultCode)
{
    // The street has house 8 only and the query asks for 7. The street must then come back once,
    // as itself and with no house number in its name, instead of being dropped.
    uint32 at = Street(u"Hauptstrasse", {u"8"});
    CSSearchMaps& maps = Open();
    Query({{u"7", 7, 1}});
    {
        // Gone before the heap shuts down in TearDown.
        pz::vector<TLocationData> out;
        ASSERT_TRUE(maps.ReadLocations(At(at), out, kNamesAndMatch));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(Text(out[0].m_Name), u"Hauptstrasse" + kUlm);
        EXPECT_EQ(out[0].m_kind, 255u);
        EXPECT_EQ(out[0].m_hnSource, 0u);
    }
    TearDown();
    PlatformTest::SetUp();

    // A name that begins with a list of numbers none of the query's words scores: the street's
    // result code.
    at = Street(u"1-3 Weg", {});
    CSSearchMaps& again = Open({u"weg"});
    Candidate cand = At(at);
    cand.m_extraHitCount = 1;
    TLocationData data;
    // A dropped result is not an error: the call returns true and the empty name is the only sign.
    // ReadLocations acts on that sign and leaves the entry out.
    EXPECT_TRUE(again.ReadLocation(cand, data, false, kNamesAndMatch));
    EXPECT_TRUE(data.m_Name.IsEmpty()) << "a result code drops the name";
    pz::vector<TLocationData> out;
    EXPECT_TRUE(again.ReadLocations(cand, out, kNamesAndMatch));
    EXPECT_TRUE(out.empty());
}

// Names of a node whose own name is German in variant 0 and English in variant 2.
class LocationNames : public LocationRecords {
protected:
    // Starts the map itself, so it suits tests with a single node; the test with changing tokens
    // needs two nodes in one map and builds them with its own lambda. The type is given to the
    // node and to its record alike, so the two agree.
    uint32 Node(const std::u16string& german, const std::u16string& english, uint8_t type = 3)
    {
        LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
        const uint32 name = map.AddName(german, english);
        const uint32 nodeAt = map.AddNode(Place(type, 5, 5, {name}));
        return map.AddRecord(mapwriter::EncodeNodeLocation(NodeRecord(type, nodeAt)));
    }
};

// Variant 0 is tried first, and the other variant only if a query word is left uncovered. If
// neither covers the words, variant 0 is shown after all and m_namesIncomplete is set.
TEST_F(LocationNames, LanguageVariantByCoveredWords)
{
    struct Case {
        const char* name;
        std::u16string german, english;
        std::vector<std::u16string> words;
        uint32 tokenMask; // tokens the index matched
        std::u16string shown;
        int32 language;
        bool incomplete;
    };
    // A word is covered by a match at a word's start: "vien" finds Vienna, "ienna" does not. CJK
    // text is written without spaces, so a match anywhere inside counts there.
    const Case cases[] = {
        {"every token matched by the index: variant 0 untested", u"Wien", u"Vienna", {u"vienna"}, 1, u"Wien", 0, false},
        {"the first variant covers", u"Wien", u"Vienna", {u"wien"}, 0, u"Wien", 0, false},
        {"found through the second variant", u"Wien", u"Vienna", {u"vienna"}, 0, u"Vienna", 2, false},
        {"neither covers", u"Wien", u"Vienna", {u"graz"}, 0, u"Wien", 0, true},
        {"a token inside a word is not covered", u"Wien", u"Vienna", {u"ienna"}, 0, u"Wien", 0, true},
        {"a prefix of a word covers", u"Wien", u"Vienna", {u"vien"}, 0, u"Vienna", 2, false},
        {"inside a word of CJK text covers", u"\u6771\u4EAC\u90FD", u"Tokyo", {u"\u4EAC"}, 0, u"\u6771\u4EAC\u90FD", 0,
         false},
        {"an abbreviation pair covers", u"Main St", u"Main Road", {u"street"}, 0, u"Main St", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32 at = Node(c.german, c.english);
        CSSearchMaps& maps = Open(c.words);
        Candidate cand = At(at);
        // A token with its bit set here needs no test against the names. That is why "vienna" with
        // mask 1 shows Wien, while the same word with mask 0 switches to Vienna.
        cand.m_auxTokenMask = c.tokenMask;
        cand.m_tokenMask = 1; // the own name is tested for the tokens the index saw in the entry
        {
            // Gone before the heap shuts down in TearDown.
            TLocationData data;
            ASSERT_TRUE(maps.ReadLocation(cand, data, false, 0));
            EXPECT_EQ(Text(data.m_Name), c.shown);
            EXPECT_EQ(data.m_language, c.language);
            EXPECT_EQ(data.m_namesIncomplete, c.incomplete ? 1u : 0u);
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

TEST_F(LocationNames, MergedTokenEqualToTheWordCovers)
{
    const uint32 at = Node(u"Neustadt", u"Newtown");
    CSSearchMaps& maps = Open({u"neu", u"stadt"});
    m_pTokens->m_mergedTokens.clear();
    CSKeywordTokens::Token merged;
    merged.m_text = u"neustadt";
    // Bits 0 and 1 together: the merged token stands for both words, so a name that equals it
    // covers them both.
    merged.m_mask = 3;
    m_pTokens->m_mergedTokens.push_back(merged);
    Candidate cand = At(at);
    cand.m_tokenMask = 3;
    TLocationData data;
    ASSERT_TRUE(maps.ReadLocation(cand, data, false, 0));
    EXPECT_EQ(Text(data.m_Name), u"Neustadt");
    EXPECT_EQ(data.m_namesIncomplete, 0u) << "stadt sits inside the word, the merged token is it";
}

// The tokens' normalised texts are kept from one record to the next: a token or merged token
// whose text changes between two reads is tested with its new text.
TEST_F(LocationNames, ChangedTokensAreTestedWithTheirNewTexts)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
    // Both places have to be in the same map, because the steps below read them in turn through
    // one open reader.
    auto place = [&](const std::u16string& german, const std::u16string& english) {
        const uint32 nodeAt = map.AddNode(Place(3, 5, 5, {map.AddName(german, english)}));
        return map.AddRecord(mapwriter::EncodeNodeLocation(NodeRecord(3, nodeAt)));
    };
    const uint32 city = place(u"Wien", u"Vienna");
    const uint32 town = place(u"Neustadt", u"Newtown");
    CSSearchMaps& maps = Open({u"vienna"});
    // The steps build on each other: they run in this order on one reader with no TearDown between
    // them, so texts kept from one step are still there in the next. Run each on a fresh reader,
    // they would not notice an outdated text.
    const struct {
        const char* name;
        std::vector<std::u16string> words;
        std::u16string merged;
        uint32 at;
        int32 language;
        bool incomplete;
    } steps[] = {
        {"the second variant", {u"vienna"}, u"", city, 2, false},
        {"the same token again", {u"vienna"}, u"", city, 2, false},
        {"a new text, normalised", {u"WIEN"}, u"", city, 0, false},
        {"a text neither covers", {u"graz"}, u"", city, 0, true},
        {"a merged token equal to the word", {u"neu", u"stadt"}, u"neustadt", town, 0, false},
        {"the merged token's text changed", {u"neu", u"stadt"}, u"altstadt", town, 0, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        m_pTokens->m_tokens.clear();
        for (size_t i = 0; i < step.words.size(); ++i) {
            CSKeywordTokens::Token t;
            t.m_text.SetString(step.words[i].c_str());
            // Token i gets bit i, so two words have masks 1 and 2. Their sum 3 is the mask of the
            // merged token and of the candidate below.
            t.m_mask = 1ull << i;
            m_pTokens->m_tokens.push_back(t);
        }
        m_pTokens->m_mergedTokens.clear();
        if (!step.merged.empty()) {
            CSKeywordTokens::Token merged;
            merged.m_text.SetString(step.merged.c_str());
            merged.m_mask = 3;
            m_pTokens->m_mergedTokens.push_back(merged);
        }
        Candidate cand = At(step.at);
        cand.m_tokenMask = step.words.size() > 1 ? 3 : 1;
        TLocationData data;
        ASSERT_TRUE(maps.ReadLocation(cand, data, false, 0));
        EXPECT_EQ(data.m_language, step.language);
        EXPECT_EQ(data.m_namesIncomplete, step.incomplete ? 1u : 0u);
    }
}

TEST_F(LocationNames, FuzzyCoverAndTheDroppedFuzzyNode)
{
    const uint32 at = Node(u"Wien", u"Vienna");
    CSSearchMaps& maps = Open({u"vienne"});
    // The permitted errors grow with the word: 0.5 times the six letters of "vienne" is 3, below
    // the cap of 4. Vienna is one substitution away and passes; Wien is three edits away, which is
    // not under 3.
    m_pInfo->m_fuzzyErrorRatio = 0.5;
    m_pInfo->m_maxFuzzyErrors = 4;
    Candidate cand = At(at);
    cand.m_tokenMask = 1;
    cand.m_partialHit = 1;
    TLocationData data;
    ASSERT_TRUE(maps.ReadLocation(cand, data, false, 0));
    EXPECT_EQ(Text(data.m_Name), u"Vienna") << "one substitution under the threshold of 3";
    // A cap of 1 leaves neither variant covering: a fuzzy candidate's node is then dropped.
    m_pInfo->m_maxFuzzyErrors = 1;
    pz::vector<TLocationData> out;
    ASSERT_TRUE(maps.ReadLocations(cand, out, 0));
    EXPECT_TRUE(out.empty());
    // The cap of 1 is still in force, so the names still do not cover the word. Now the node stays
    // in the list and is only marked as incomplete.
    cand.m_partialHit = 0;
    ASSERT_TRUE(maps.ReadLocations(cand, out, 0));
    ASSERT_EQ(out.size(), 1u) << "kept without the fuzzy flag";
    EXPECT_EQ(out[0].m_namesIncomplete, 1u);
}

TEST_F(LocationNames, PointOfInterestGetsItsCategoryNames)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
    // The node's modifier picks the category and its attribute the entry within it, both counted
    // from 0: 0 gives Food and 1 gives Cafe. They follow the node's own name, each after a
    // carriage return.
    map.Utils().m_PoiCategories = {{u"Food", {u"-", u"Cafe"}}, {u"Fuel", {}}};
    mapwriter::TNodeRecordDesc node = Place(11, 5, 5, {map.AddName(u"Rosa")});
    node.hasModifier = node.hasAttribute = true;
    node.modifier = 0;
    node.attribute = 1;
    const uint32 at = map.AddRecord(mapwriter::EncodeNodeLocation(NodeRecord(11, map.AddNode(node))));
    CSSearchMaps& maps = Open();
    TLocationData data;
    ASSERT_TRUE(maps.ReadLocation(At(at), data, false, 0));
    EXPECT_EQ(Text(data.m_Name), u"Rosa\rFood\rCafe");
}

// The own name, the area text and the further parts can each cover a query word, but the own name
// counts only for tokens in the candidate's mask. So "rathaus" is covered with mask 1 and
// incomplete with mask 0, while "ulm" and "mitte" are covered with mask 0 through the area and
// part 3.
TEST_F(LocationNames, AreaTextAndFurtherParts)
{
    struct Case {
        const char* name;
        std::u16string own, area;
        std::vector<std::u16string> words;
        std::u16string shown, localAdmin;
        uint32 tokenMaskAll; // the own name is tested only for these tokens, the rest for the others
        bool incomplete;
    };
    // Brackets have no writing direction of their own. The mark U+200F expected after the closing
    // one gives it the direction of the letters inside.
    const std::u16string rtl = u"\u05E2\u05DB\u05D5";
    const Case cases[] = {
        {"own name, area, parts 2 and 3", u"Rathaus", u"Ulm", {u"rathaus"},
         u"Rathaus [Ulm;;;;Deutschland;DEU]\rOst\rMitte", u"Ulm", 1, false},
        {"a query word found in the area text", u"Rathaus", u"Ulm", {u"ulm"},
         u"Rathaus [Ulm;;;;Deutschland;DEU]\rOst\rMitte", u"Ulm", 0, false},
        {"an own-name word the index did not see in the entry", u"Rathaus", u"Ulm", {u"rathaus"},
         u"Rathaus [Ulm;;;;Deutschland;DEU]\rOst\rMitte", u"Ulm", 0, true},
        {"a further part covers", u"Rathaus", u"Ulm", {u"mitte"}, u"Rathaus [Ulm;;;;Deutschland;DEU]\rOst\rMitte",
         u"Ulm", 0, false},
        {"no own name: the area's first field", u"", u"Ulm", {},
         u"Ulm [Ulm;;;;Deutschland;DEU]\rOst\rMitte", u"Ulm", 0, false},
        {"right-to-left area text marked", u"Rathaus", rtl, {},
         u"Rathaus [" + rtl + u";;;;Deutschland;DEU]\u200F\rOst\rMitte", rtl, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
        mapwriter::TAdminRecordDesc admin;
        admin.countryId = LocationRecordsMap::kCountryId;
        admin.present[3] = true;
        admin.offsets[3] = map.AddName(c.area);
        const uint32 adminAt = map.AddAdmin(mapwriter::EncodeAdminRecord(admin));
        // The first name is the node's own, the others are its parts 2 and 3, which are shown
        // after the area text on lines of their own.
        mapwriter::TNodeRecordDesc node = Place(3, 5, 5, {map.AddName(c.own), map.AddName(u"Ost"), map.AddName(u"Mitte")});
        node.admin = adminAt;
        const uint32 at = map.AddRecord(mapwriter::EncodeNodeLocation(NodeRecord(3, map.AddNode(node))));
        CSSearchMaps& maps = Open(c.words);
        Candidate cand = At(at);
        cand.m_tokenMask = c.tokenMaskAll;
        {
            // Gone before the heap shuts down in TearDown.
            TLocationData data;
            ASSERT_TRUE(maps.ReadLocation(cand, data, false, 0));
            EXPECT_EQ(Text(data.m_Name), c.shown);
            EXPECT_EQ(Text(data.m_localAdmin), c.localAdmin);
            EXPECT_EQ(data.m_namesIncomplete, c.incomplete ? 1u : 0u);
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

TEST_F(LocationNames, AdminCacheSkipsStreetsWithACategory)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
    mapwriter::TAdminRecordDesc admin;
    admin.countryId = LocationRecordsMap::kCountryId;
    admin.present[3] = true;
    admin.offsets[3] = map.AddName(u"Ulm");
    const uint32 adminAt = map.AddAdmin(mapwriter::EncodeAdminRecord(admin));
    const uint32 own = map.AddName(u"Weg");
    CSSearchMaps& maps = Open();
    // Slot 0 refers to the admin record and slot 1 to the own name; the tiles run parallel to the
    // offsets. The admin offset has to go through AdminRecordRef, the name's offset is used as it
    // is.
    uint32 offsets[2] = {mapwriter::AdminRecordRef(adminAt), own};
    uint32 tiles[2] = {LocationRecordsMap::NodeTile(), LocationRecordsMap::NodeTile()};
    TLocationData street;
    street.m_kind = 255;
    street.m_streetCategory = 1;
    // The street goes first on purpose of the check: its area text lacks the town. Were that
    // shortened text cached, the node below, which refers to the same admin record, would pick it
    // up and lose Ulm.
    ASSERT_TRUE(maps.FillLocationNames_LangMatch(street, offsets, tiles, 1, 1, Candidate(), false));
    EXPECT_TRUE(maps.AdminNames().empty());
    EXPECT_EQ(Text(street.m_Name), u"Weg [;;;;Deutschland;DEU]") << "the subset of the fields";
    TLocationData node;
    node.m_kind = 3;
    ASSERT_TRUE(maps.FillLocationNames_LangMatch(node, offsets, tiles, 1, 1, Candidate(), false));
    ASSERT_EQ(maps.AdminNames().size(), 1u);
    EXPECT_EQ(Text(maps.AdminNames()[0].m_text), u"[Ulm;;;;Deutschland;DEU]");
}

// The caller names the language variant here, so no query words take part in the choice. A name
// that has no text in that variant is shown in the one it has, like Ost when variant 2 is asked
// for.
TEST_F(LocationNames, OneLanguageNames)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompact);
    mapwriter::TAdminRecordDesc admin;
    admin.countryId = LocationRecordsMap::kCountryId;
    admin.present[3] = true;
    admin.offsets[3] = map.AddName(u"Ulm");
    const uint32 adminRef = mapwriter::AdminRecordRef(map.AddAdmin(mapwriter::EncodeAdminRecord(admin)));
    const uint32 own = map.AddName(u"Wien", u"Vienna"), empty = map.AddName(u""), part = map.AddName(u"Ost");
    CSSearchMaps& maps = Open();
    const uint32 tile = LocationRecordsMap::NodeTile();
    struct Case {
        const char* name;
        // Slot 0 is the area, slot 1 the own name, slots 2 and 3 the further parts. 0xFFFFFFFF
        // marks an absent entry, which adds nothing, whereas a part that exists but is empty still
        // adds its carriage return.
        uint32 offsets[4];
        uint8 h;
        int language;
        std::u16string shown;
    };
    const Case cases[] = {
        {"own name, area, part 2 in variant 2", {adminRef, own, part, 0xFFFFFFFF}, 2, 2, u"Vienna [Ulm;;;;Deutschland;DEU]\rOst"},
        {"variant 0, part 3 absent", {adminRef, own, part, 0xFFFFFFFF}, 3, 0, u"Wien [Ulm;;;;Deutschland;DEU]\rOst"},
        {"an empty part 2 still opens its line", {adminRef, own, empty, 0xFFFFFFFF}, 2, 0,
         u"Wien [Ulm;;;;Deutschland;DEU]\r"},
        {"no own name: the area's type name first", {adminRef, empty, 0xFFFFFFFF, 0xFFFFFFFF}, 1, 0,
         u"Ulm [Ulm;;;;Deutschland;DEU]"},
        {"no area", {0xFFFFFFFF, own, 0xFFFFFFFF, 0xFFFFFFFF}, 1, 2, u"Vienna"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32 offsets[4] = {c.offsets[0], c.offsets[1], c.offsets[2], c.offsets[3]};
        uint32 tiles[4] = {tile, tile, tile, tile};
        TLocationData data;
        data.m_kind = 3;
        ASSERT_TRUE(maps.FillLocationNames(data, offsets, tiles, c.h, 1, c.language, false));
        EXPECT_EQ(Text(data.m_Name), c.shown);
        EXPECT_EQ(data.m_language, c.language);
    }
    TLocationData crossing;
    char16_t text[] = u"Kreuzweg";
    ASSERT_TRUE(maps.FillLocationNames(crossing, text, adminRef, tile, 0));
    EXPECT_EQ(Text(crossing.m_Name), u"Kreuzweg [Ulm;;;;Deutschland;DEU]");
    // Goes into the same object as the call before. The result shows that the name is replaced and
    // not appended to, and that an absent area leaves the bare text.
    ASSERT_TRUE(maps.FillLocationNames(crossing, text, 0xFFFFFFFF, tile, 0));
    EXPECT_EQ(Text(crossing.m_Name), u"Kreuzweg");
}

// Needs the platform only: ExtractIsoFromAdmin is called without a CSSearchMaps object, so there
// is no map to build.
class AdminTexts : public qortest::PlatformTest {};

TEST_F(AdminTexts, IsoCodesAndRefusals)
{
    struct Case {
        const char16_t* text;
        bool result;
        int iso;
    };
    // The first letter sits in the lowest byte. With D = 0x44, E = 0x45 and U = 0x55 the code is
    // 0x554544.
    const int deu = int('D' | 'E' << 8 | 'U' << 16);
    // A true result does not promise a usable code: in the last text the brackets and fields are
    // in order, but the code contains a letter outside ASCII, and the call returns true with 0.
    const Case cases[] = {
        {u"[;;;;DEU]", true, deu}, {u"[Ulm;;;;DEU]", true, deu}, {u"[]", false, 0},
        {u"[DE]", false, 0},       {u"DEU", false, 0},           {u"[;Ä;;;DÜU]", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pz::StringA(c.text).GetString()));
        pz::StringW text(c.text);
        // Starts at a value that no case expects, so the 0 after a refusal proves that the
        // function writes its output even then.
        int iso = -1;
        EXPECT_EQ(CSSearchMaps::ExtractIsoFromAdmin(text, iso), c.result);
        EXPECT_EQ(iso, c.iso);
    }
}

TEST_F(LocationNames, TypeNameFromTheAreaText)
{
    Map(ELocRecordForm::eCompact);
    CSSearchMaps& maps = Open();
    TLocationData data;
    data.m_kind = 3;
    // Input and output pass through members of the reader: the area text is put into m_workName
    // before the call, and the first field that is not empty is left in m_typeName. That may be
    // the country code if nothing stands before it; with all fields empty the call fails.
    maps.m_workName = u"[;;;;DEU]";
    ASSERT_TRUE(maps.FillLocationNames_FromAdminOrType(data));
    EXPECT_EQ(Text(maps.m_typeName), u"DEU");
    maps.m_workName = u"[;Ulm;Bayern;;DEU]";
    ASSERT_TRUE(maps.FillLocationNames_FromAdminOrType(data));
    EXPECT_EQ(Text(maps.m_typeName), u"Ulm");
    maps.m_workName = u"[;;;;]";
    EXPECT_FALSE(maps.FillLocationNames_FromAdminOrType(data));
}

TEST_F(LocationNames, AdminCacheKeepsTheNewestHundred)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompactArea);
    std::vector<uint32> records;
    for (uint32 r = 1; r <= 102; ++r) {
        mapwriter::TNodeRecordDesc node = Place(3, 5, 5, {map.AddName(u"Ort")});
        mapwriter::TNodeLocationDesc record = NodeRecord(3, map.AddNode(node));
        // Gives each node a different area reference and so a cache entry of its own. The test
        // adds no admin records for them; the reads succeed and are cached all the same.
        record.area = r;
        records.push_back(map.AddRecord(mapwriter::EncodeNodeLocation(record)));
    }
    CSSearchMaps& maps = Open();
    auto read = [&](size_t i) {
        TLocationData data;
        EXPECT_TRUE(maps.ReadLocation(At(records[i]), data, false, 0));
    };
    // Fills the cache exactly, with entries 1, 3, 5 up to 199 for R = 1 to 100. Reading R = 1
    // again moves entry 1 behind 199 and leaves 3 in front; R = 101 then pushes out 3 and adds 201
    // at the back.
    for (size_t i = 0; i < 100; ++i)
        read(i);
    ASSERT_EQ(maps.AdminNames().size(), 100u);
    EXPECT_EQ(maps.AdminNames().front().m_offset, 1u) << "2R - 1 of the first";
    read(0); // a hit moves to the back
    EXPECT_EQ(maps.AdminNames().back().m_offset, 1u);
    EXPECT_EQ(maps.AdminNames().front().m_offset, 3u);
    read(100); // the oldest (R = 2) goes
    ASSERT_EQ(maps.AdminNames().size(), 100u);
    EXPECT_EQ(maps.AdminNames().front().m_offset, 5u);
    EXPECT_EQ(maps.AdminNames().back().m_offset, 201u);
}

TEST_F(LocationNames, CancelledNameBuildingFails)
{
    const uint32 at = Node(u"Wien", u"Vienna");
    CSSearchMaps& maps = Open({u"wien"});
    // Comes after Open and before the read. The same name and query word succeed in the language
    // test above, so the failure and its code 11 can only come from the abort.
    m_pInfo->Abort();
    TLocationData data;
    EXPECT_FALSE(maps.ReadLocation(At(at), data, false, 0));
    EXPECT_EQ(m_pEngine->m_error, 11);
}

} // namespace SLocationRecords_test
} // namespace
