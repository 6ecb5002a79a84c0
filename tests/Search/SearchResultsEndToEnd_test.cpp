// The result side of a run end to end over a map of the map writer: fifty location records
// (cities of classes 0 to 4, administrative areas, points of interest of several categories,
// postal codes and streets with house numbers and crossings), the queues filled as the index
// flush leaves them for a query's words, and the free-text and locality lists that come out,
// against golden lists. Every record and house lies at its own distance, so no two tie in the
// orders.
#include "support/CaptureLog.h"
#include "support/CrossStreetTown.h"
#include "support/LocationRecordsFixture.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <Platform/Strings/Normalize.h>
#include <Search/LocationEngine.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using qortest::ELocRecordForm;

constexpr uint8 kStreet = 255;

struct TPlace {
    std::u16string name;
    uint8 type;          // 0-4 city classes, 11 and 12 points of interest, 15 postal code, 18 area, 255 street
    uint16 category = 0; // of a point of interest
};

// The streets' links in the node tile (CrossStreetTown.h): "Hauptstrasse" over links 0 and 1,
// crossed by "Bahnstrasse" (2) at link 0's start and by "Ringweg" (3) at link 1's end; an unnamed
// link (4) meets link 1's start.
struct TStreet {
    std::vector<uint32> links; // indexes of its links; none: named by its location string
    std::vector<mapwriter::TSearchHouse> houses;
    std::u16string houseText; // the one text house, whose number is 0
};

// The streets of the places, in their order. Houses lie apart from each other and from the
// engine's position, each at its own distance.
const std::vector<TStreet>& Streets()
{
    auto house = [](uint32 number, uint32 x, uint32 y) {
        return mapwriter::TSearchHouse{number, mapwriter::kNoHouseText, x, y};
    };
    static const std::vector<TStreet> kStreets = {
        {{0, 1},
         {house(1, 1000, 300), house(3, 1100, 700), house(12, 1200, 1100), house(14, 1300, 1500), house(0, 1400, 1900)},
         u"5a"},
        {{2}, {house(2, 1200, 7000), house(4, 1240, 9000)}, {}},
        {{}, {house(10, 8000, 2500), house(11, 8100, 3200)}, {}},
    };
    return kStreets;
}

// The fifty records, each place at its own node position (index i at (4 + 7i mod 200, 3 + 11i mod
// 190)), each street where its first house is.
const std::vector<TPlace>& Places()
{
    static const std::vector<TPlace> kPlaces = {
        {u"Graz", 0}, {u"Linz", 1}, {u"Wels", 2}, {u"Steyr", 3}, {u"Leoben", 4}, {u"Linzerdorf", 3},
        {u"Grazbach", 4}, {u"Badgastein", 2}, {u"Bad Ischl", 2}, {u"Bad Aussee", 3}, {u"Wien", 0},
        {u"Villach", 1}, {u"Krems", 2}, {u"Kufstein", 3}, {u"Lienz", 2},
        {u"Steiermark", 18}, {u"Oberoesterreich", 18}, {u"Kaernten", 18}, {u"Tirol", 18}, {u"Salzburg", 18},
        {u"Burgenland", 18}, {u"Graz Umgebung", 18},
        {u"Hotel Graz", 11, 5}, {u"Hotel Linz", 11, 5}, {u"Hotel Wien", 12, 5}, {u"Museum Graz", 12, 7},
        {u"Museum Linz", 12, 7}, {u"Therme Bad Blumau", 11, 9}, {u"Cafe Graz", 12, 3}, {u"Cafe Linz", 12, 3},
        {u"Bahnhof Graz", 11, 18}, {u"Bahnhof Linz", 11, 18}, {u"Hotel Bad", 12, 5}, {u"Museum Bad", 11, 7},
        {u"Grazer Dom", 12, 20}, {u"Linzer Torte", 12, 3}, {u"Wiener Oper", 11, 20}, {u"Hotel Steyr", 11, 5},
        {u"Cafe Wels", 12, 3}, {u"Museum Krems", 12, 7}, {u"Bahnhof Wels", 11, 18}, {u"Hotel Lienz", 12, 5},
        {u"Schloss Graz", 12, 20},
        {u"8010", 15}, {u"8020", 15}, {u"4020", 15}, {u"1010", 15},
        {u"Hauptstrasse", kStreet}, {u"Bahnstrasse", kStreet}, {u"Ringweg", kStreet},
    };
    return kPlaces;
}

// The index kind of a record type: cities 1, settlements 3, areas 2, points of interest 8, postal
// codes 4, streets 6.
uint8 KindOf(uint8 type)
{
    switch (type) {
    case 0: case 1: return 1;
    case 2: case 3: case 4: return 3;
    case 18: return 2;
    case 11: case 12: return 8;
    case kStreet: return 6;
    default: return 4;
    }
}

std::vector<std::u16string> Words(const std::u16string& text)
{
    std::vector<std::u16string> out;
    std::u16string w;
    for (char16_t c : text + u" ") {
        if (c == u' ') {
            if (!w.empty())
                out.push_back(w);
            w.clear();
        } else {
            w += char16_t(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
        }
    }
    return out;
}

class EndToEnd : public qortest::LocationRecordsTest {
protected:
    // The result list holds platform containers: it goes before the platform does.
    void TearDown() override
    {
        m_pOut.reset();
        qortest::LocationRecordsTest::TearDown();
    }
    // The map, the run over it for the query's words, the request's maximum and the search mode.
    void Build(const std::vector<std::u16string>& words, uint16 maxMatches, uint8 mode)
    {
        qortest::LocationRecordsMap& map = Map(ELocRecordForm::eCompact, 0, true);
        // The streets lie in "Graz" of the records map's country: the tile's first administrative
        // record, which links name by default and address points by its offset.
        mapwriter::TAdminRecordDesc admin;
        admin.countryId = uint16(qortest::LocationRecordsMap::kCountryId);
        admin.present[3] = true;
        admin.offsets[3] = map.AddName(u"Graz");
        m_StreetAdmin = map.AddAdmin(mapwriter::EncodeAdminRecord(admin));
        const uint32 none = 0xFFFFFFFFu;
        const uint32 main = map.AddName(u"Hauptstrasse"), bahn = map.AddName(u"Bahnstrasse"),
                     ring = map.AddName(u"Ringweg");
        m_Links = qortest::WriteTown(map, {{main, {2, 2}, {1, 1}},
                                           {main, {0, 4}, {3, 3}},
                                           {bahn, {0, 0}, {0, 0}},
                                           {ring, {1, 1}, {1, 1}},
                                           {none, {1, 1}, {1, 1}}});
        std::vector<uint64_t> hash;
        m_Offsets.clear();
        size_t streets = 0;
        for (size_t i = 0; i < Places().size(); ++i) {
            const TPlace& p = Places()[i];
            if (p.type == kStreet) {
                const uint32 at = map.AddRecord(StreetRecord(Streets().at(streets++), p.name));
                m_Offsets.push_back(at);
                hash.push_back(at);
                continue;
            }
            mapwriter::TNodeRecordDesc node =
                Place(p.type, uint32(4 + 7 * i % 200), uint32(3 + 11 * i % 190), {map.AddName(p.name)});
            node.hasModifier = true;
            node.modifier = p.category;
            node.hasContour = false;
            mapwriter::TNodeLocationDesc record = NodeRecord(p.type, map.AddNode(node));
            if (p.type == 15) // a postal code's text is a location string of its own
                record.string = map.AddLocationString(p.name);
            const uint32 at = map.AddRecord(mapwriter::EncodeNodeLocation(record));
            m_Offsets.push_back(at);
            hash.push_back(at);
        }
        map.SetIndex({}, hash, {});
        std::vector<std::u16string> lowered;
        for (const std::u16string& w : words)
            lowered.push_back(Words(w).at(0));
        Open(lowered);
        m_pOut.reset(new CSearchResults);
        m_pEngine->m_pResults = m_pOut.get();
        m_pEngine->m_searchKind = mode;
        // The records carry no administrative block, so no current country filters them.
        m_pEngine->m_countryId = 0;
        m_pEngine->m_maxResults = maxMatches;
        m_pInfo->m_input.m_maxMatches = maxMatches;
        m_pInfo->m_input.m_detailLevels = 0x4;
        for (uint32 c = 0; c < 64; ++c)
            m_pInfo->m_input.AddPoiCategory(c);
        const pz::Envelope<int> tile = map.NodeEnvelope();
        m_pEngine->m_position = pz::Vec2<int>(tile.left, tile.bottom);
        ASSERT_TRUE(m_pResults->Init());
        // Each record that a word hits, as the flush leaves it: a whole word an exact hit, a word
        // start a partial one; queued by its kind (queue 0 alone in an address search).
        for (size_t i = 0; i < Places().size(); ++i) {
            const TPlace& p = Places()[i];
            uint32 hits = 0, exact = 0;
            bool partial = false;
            for (const std::u16string& t : lowered) {
                bool whole = false, start = false;
                for (const std::u16string& w : Words(p.name)) {
                    whole = whole || w == t;
                    start = start || w.rfind(t, 0) == 0;
                }
                hits += whole || start;
                exact += whole;
                partial = partial || (start && !whole);
            }
            if (hits == 0)
                continue;
            Candidate c;
            c.m_recordId = mode == 2 ? i : m_Offsets[i];
            c.m_kind = KindOf(p.type);
            c.m_hitCount = hits;
            c.m_exactHitCount = exact;
            c.m_partialHit = partial;
            c.m_hasRequiredTokens = true;
            // An address search keeps one queue for both.
            if (mode == 2)
                m_pResults->m_pq[0].push_back(c);
            else
                (partial ? m_pResults->m_pqPartial : m_pResults->m_pq)[CSSearchResults::QueueOfKind(c.m_kind)].push_back(c);
            ++(partial ? m_pResults->m_flushedPartialCount : m_pResults->m_flushedPlainCount);
            ++m_pResults->m_flushedCount;
        }
    }
    // A street's record: its links, or its name as a location string, and its address points.
    std::vector<uint8_t> StreetRecord(const TStreet& street, const std::u16string& name)
    {
        const uint32 tile = qortest::LocationRecordsMap::NodeTile();
        mapwriter::TSearchStreet record;
        for (uint32 link : street.links)
            record.links.push_back({m_Links.at(link), tile});
        if (street.links.empty())
            record.name = m_pMap->AddLocationString(name);
        std::vector<mapwriter::TSearchHouse> houses = street.houses;
        for (mapwriter::TSearchHouse& h : houses)
            if (h.number == 0)
                h.text = m_pMap->AddName(street.houseText);
        for (const mapwriter::TSearchHouse& h : houses) {
            mapwriter::TNodeRecordDesc node = Place(3, 0, 0, {0});
            node.admin = m_StreetAdmin;
            EXPECT_TRUE(mapwriter::AddressPointNode(h, node));
            record.points.push_back({m_pMap->AddNode(node), tile});
        }
        const pz::Envelope<int> e = m_pMap->NodeEnvelope();
        record.x = e.left + int32(houses[0].x);
        record.y = e.bottom - int32(houses[0].y);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(mapwriter::EncodeSearchStreet(record, bytes));
        return bytes;
    }
    // The address steps below a street: its houses whose numbers start with typed (all without),
    // or its crossing streets, those whose names start with typed.
    void BuildAddress(const std::u16string& street, uint16 flags, const std::u16string& typed, uint16 maxMatches)
    {
        Build({street}, maxMatches, 2);
        m_pEngine->m_objectClasses = uint16(flags | 0x2);
        m_pInfo->m_input.m_detailLevels = flags == 0x4000 ? 0x10 : 0x20;
        const std::u16string query = typed + u"\r" + street;
        m_pInfo->m_input.m_text = query.c_str();
        m_pEngine->m_query = query.c_str();
        if (!typed.empty()) {
            CSKeywordTokens::Token line;
            line.m_text.SetString(typed.c_str());
            line.m_bAddressLine = 1;
            m_pTokens->m_auxTokens.push_back(line);
        }
    }
    std::string Listed() const
    {
        std::ostringstream out;
        for (TLocationData& r : m_pOut->m_locations)
            out << Utf8(r.m_Name) << "|" << int(sresult::Rank(r)) << ";";
        return out.str();
    }
    static std::string Utf8(const pz::StringW& s) { return pz::StringA(s).GetPtr(); }

    std::vector<uint32> m_Offsets, m_Links;
    uint32 m_StreetAdmin = 0;
    std::unique_ptr<CSearchResults> m_pOut;
};

TEST_F(EndToEnd, FreeTextGoldenLists)
{
    struct Case {
        std::vector<std::u16string> words;
        uint16 max;
        const char* golden;
    };
    // A city before its area before the points of interest; the word starts ("Grazbach", "Grazer
    // Dom") stay unread while fewer partial than plain hits were flushed; the limit cuts "hotel".
    const Case cases[] = {
        {{u"graz"}, 10, "Graz|2;Graz Umgebung|10;Hotel Graz|70;Schloss Graz|70;Museum Graz|70;Bahnhof Graz|70;Cafe Graz|70;"},
        {{u"linz"}, 10, "Linz|6;Hotel Linz|70;Museum Linz|70;Cafe Linz|70;Bahnhof Linz|70;"},
        {{u"hotel"}, 4, "Hotel Steyr|70;Hotel Graz|70;Hotel Linz|70;Hotel Wien|70;"},
        {{u"bad"}, 10, "Bad Ischl|60;Bad Aussee|60;Therme Bad Blumau|70;Hotel Bad|70;Museum Bad|70;"},
        {{u"museum", u"graz"}, 10, "Museum Graz|70;"},
        {{u"grazer"}, 10, "Grazer Dom|70;"},
        // A postal code written as a location string reads as type 100, which ranks to be dropped.
        {{u"8010"}, 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(pz::StringW(c.words[0].c_str())));
        Build(c.words, c.max, 1);
        ASSERT_TRUE(m_pResults->FillLocations(m_pOut.get(), false));
        EXPECT_EQ(m_pEngine->m_error, 0);
        EXPECT_EQ(Listed(), c.golden);
        TearDown();
        PlatformTest::SetUp();
    }
}

TEST_F(EndToEnd, LocalityGoldenLists)
{
    struct Case {
        std::vector<std::u16string> words;
        uint16 max;
        const char* golden;
        bool overflow;
    };
    // Exact hits before the word starts ("Badgastein"), then by type and by name; the limit of 3
    // sets the overflow.
    const Case cases[] = {
        {{u"bad"}, 10, "Bad Ischl|0;Bad Aussee|0;Museum Bad|0;Therme Bad Blumau|0;Hotel Bad|0;Badgastein|0;", false},
        {{u"graz"}, 3, "Graz|0;Bahnhof Graz|0;Hotel Graz|0;", true},
        {{u"li"}, 10, "Linz|0;Lienz|0;Linzerdorf|0;Bahnhof Linz|0;Hotel Linz|0;Cafe Linz|0;Hotel Lienz|0;Linzer Torte|0;Museum Linz|0;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(pz::StringW(c.words[0].c_str())));
        Build(c.words, c.max, 2);
        ASSERT_TRUE(m_pResults->FillLocalities(m_pOut.get(), false));
        EXPECT_EQ(m_pEngine->m_error, 0);
        EXPECT_EQ(Listed(), c.golden);
        EXPECT_EQ(m_pResults->m_queueOverflow, c.overflow);
        TearDown();
        PlatformTest::SetUp();
    }
}

// The houses of a street in the order of their numbers, each named "<number> street"; a typed
// number keeps those whose numbers start with it (a text house among them); houses come from the
// address points of a street drawn by links and of one named by its location string alike.
TEST_F(EndToEnd, HouseNumberGoldenLists)
{
    struct Case {
        const char16_t* street;
        const char16_t* typed;
        uint16 max;
        std::vector<const char*> numbers;
        bool overflow;
    };
    // The text house "5a" is no exact hit of a typed "5": the estimate of number 5 joins it.
    const Case cases[] = {
        {u"Hauptstrasse", u"", 10, {"1", "3", "5a", "12", "14"}, false},
        {u"Hauptstrasse", u"1", 10, {"1", "12", "14"}, false},
        {u"Hauptstrasse", u"5", 10, {"5", "5a"}, false},
        {u"Hauptstrasse", u"", 3, {"1", "3", "5a"}, true},
        {u"Ringweg", u"", 10, {"10", "11"}, false},
        {u"Bahnstrasse", u"9", 10, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(pz::StringW(c.street)) + " <" + Utf8(pz::StringW(c.typed)) + ">");
        BuildAddress(c.street, 0x4000, c.typed, c.max);
        ASSERT_TRUE(m_pResults->FillLocalities(m_pOut.get(), false));
        EXPECT_EQ(m_pEngine->m_error, 0);
        // A street drawn by links is named in the links' area, one placed by its points in theirs.
        const std::string street = Utf8(pz::StringW(c.street)) + " [Graz;;;;Deutschland;DEU]|5;";
        std::string golden;
        for (const char* n : c.numbers)
            golden += std::string("<") + n + "> " + street;
        EXPECT_EQ(Listed(), golden);
        EXPECT_EQ(m_pResults->m_queueOverflow, c.overflow);
        TearDown();
        PlatformTest::SetUp();
    }
}

// The crossing streets met along a street's links, each once; a typed name keeps those it
// starts; an unnamed link crosses nothing and a street without links has no crossings.
TEST_F(EndToEnd, CrossingGoldenLists)
{
    struct Case {
        const char16_t* street;
        const char16_t* typed;
        std::string golden;
    };
    const std::string graz = " [Graz;;;;Deutschland;DEU]|1;";
    const Case cases[] = {
        {u"Hauptstrasse", u"", "Bahnstrasse" + graz + "Ringweg" + graz},
        {u"Hauptstrasse", u"ring", "Ringweg" + graz},
        {u"Bahnstrasse", u"", "Hauptstrasse" + graz},
        {u"Ringweg", u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(pz::StringW(c.street)) + " <" + Utf8(pz::StringW(c.typed)) + ">");
        BuildAddress(c.street, 0x8000, c.typed, 10);
        ASSERT_TRUE(m_pResults->FillLocalities(m_pOut.get(), false));
        EXPECT_EQ(m_pEngine->m_error, 0);
        EXPECT_EQ(Listed(), c.golden);
        TearDown();
        PlatformTest::SetUp();
    }
}

} // namespace

namespace {

// Kept: a damaged record ends the reading of its queue array but not the search; the map
// layer's line tells of it and what was read is published.
TEST_F(EndToEnd, DamagedRecordStopsItsQueuesOnlyAndTheReadRecordsArePublished)
{
    Build({u"linz"}, 10, 1);
    Candidate damaged;
    damaged.m_recordId = 0x7FFFFF;
    damaged.m_kind = 8;
    damaged.m_hitCount = 1;
    damaged.m_exactHitCount = 1;
    m_pResults->m_pq[4].insert(m_pResults->m_pq[4].begin(), damaged);
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_pResults->FillLocations(m_pOut.get(), false));
    EXPECT_EQ(log.Matching("ReadMapData failed to read LSD record(8388607)").size(), 1u);
    EXPECT_EQ(log.Matching("Location read failed by offset = 8388607").size(), 1u);
    // The city queue was read before; the points of interest behind the damaged one are not.
    EXPECT_EQ(Listed(), "Linz|6;");
}

} // namespace
