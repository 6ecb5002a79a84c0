// The decoration's map side and the truncation's type-token match over a map of the map writer:
// stations and airports read around an important place, built into records of the read list and
// placed behind it, the read list growing while the kept references point into it.
#include <DBReader/MapDBReader.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/NodeWriter.h>

#include "../../Src/Search/Src/SResultFields.h"
#include "support/CustomizationToolbox.h"
#include "support/LocationRecordsFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace sresult;

namespace decoratemap_test {

// Encodes a small map, opens the engine over it and runs decoration steps on a read list made by
// hand. Build comes first, as it creates m_Records and opens the toolbox; Place then adds records
// and KeepAll takes the references. Results are read from m_resultRefs and from the end of
// m_Records. The references are iterators into m_Records, so both are emptied and refilled
// together.
class DecorateMap : public qortest::LocationRecordsTest {
protected:
    // x and y count from the left and bottom edges of the node tile, and Position turns them into
    // map coordinates. The category is stored as the record's modifier, the popularity as its
    // importance.
    struct Node {
        uint8_t type;
        uint16_t category;
        uint32_t x, y;
        std::u16string name;
        uint32_t popularity = 0;
        bool inArea = false; // in the admin area with the district
    };
    // The nodes (group 1, as the decoration gathers them) with their names, area texts and
    // encyclopaedia strings; then the engine over the map.
    void Build(const std::vector<Node>& nodes)
    {
        Map(qortest::ELocRecordForm::eCompactArea, 64, true);
        // Indexed by category number, so the table must reach past 216. The two names come back as
        // the last line of a decorated station's name.
        m_pMap->Utils().m_PoiCategories.resize(300);
        m_pMap->Utils().m_PoiCategories[154].m_Name = u"Station";
        m_pMap->Utils().m_PoiCategories[216].m_Name = u"Main station";
        mapwriter::TAdminRecordDesc district;
        district.countryId = qortest::LocationRecordsMap::kCountryId;
        district.present[2] = district.present[3] = true;
        district.offsets[3] = m_pMap->AddName(u"Ort");
        district.offsets[2] = m_pMap->AddName(u"Mitte");
        const uint32 districtRef = mapwriter::AdminRecordRef(m_pMap->AddAdmin(mapwriter::EncodeAdminRecord(district)));
        // A copy with only the district replaced: both areas share Ort, one with Mitte and the
        // other with Pankow, so that stations of equal category can be told apart by district.
        mapwriter::TAdminRecordDesc other = district;
        other.offsets[2] = m_pMap->AddName(u"Pankow");
        const uint32 otherRef = mapwriter::AdminRecordRef(m_pMap->AddAdmin(mapwriter::EncodeAdminRecord(other)));
        const uint32 wiki = m_pMap->AddName(u"de:Bahnhof");
        mapwriter::TNodesSectionDesc section;
        section.hasFifth = true;
        for (const Node& n : nodes) {
            mapwriter::TNodeRecordDesc d;
            d.type = n.type;
            d.x = n.x;
            d.y = n.y;
            d.names = mapwriter::NameFields({m_pMap->AddName(n.name, n.name + u" (en)")});
            d.hasModifier = d.hasAttribute = true;
            d.modifier = n.category;
            d.admin = n.inArea ? districtRef : otherRef;
            d.hasSecond = true;
            // Non-zero, so that the access point differs from the position; with zeros a lost
            // entrance offset would not show.
            d.dx = 7;
            d.dy = 4;
            d.hasWiki = d.hasExtra = true;
            d.wiki = wiki + 1;
            d.hasImportance = true;
            d.importance = n.popularity;
            d.hasContour = true;
            section.groups[1].push_back(d);
        }
        m_pMap->SetNodeBytes(mapwriter::EncodeNodesSection(section));
        Open({u"ort"});
        // Node collection reads tiles through a tile access: a toolbox over a customization.
        ASSERT_TRUE(m_Toolbox.Open(m_pMap->Reader().weak_from_this().lock()));
        m_pEngine->m_pTools = m_Toolbox.m_pTools.get();
        m_pInfo->m_input.m_filter = 0x2;
        // Far from the place at (1000, 1000), so a distance measured from the place by mistake
        // would differ from the one the station test expects.
        m_pEngine->m_position = Position(10, 10);
        m_Records.reset(new pz::deque<TLocationData>);
    }
    void TearDown() override
    {
        // The kept iterators go before the records they point into, and the toolbox closes before
        // the base class does its own teardown.
        if (m_pResults)
            m_pResults->m_resultRefs.clear();
        m_Records.reset();
        m_Toolbox.Close();
        LocationRecordsTest::TearDown();
    }
    // The position of a node stored at (x, y).
    pz::Vec2<int> Position(uint32 x, uint32 y) const
    {
        const pz::Envelope<int> tile = m_pMap->NodeEnvelope();
        return pz::Vec2<int>(tile.left + int(x), tile.bottom - int(y));
    }
    // An important place at the node tile's (1000, 1000), kept.
    TLocationData& Place(const std::u16string& name)
    {
        // The returned reference stays usable while more records are appended, since growth at the
        // end of a deque moves no element. Iterators have no such guarantee.
        m_Records->push_back(TLocationData());
        TLocationData& r = m_Records->back();
        r.m_Name.SetString(name.c_str());
        Type(r) = 1;
        Rank(r) = 6;
        PriorityFlags(r) = 4;
        // A station read from the map is ranked from these hits; with none it would normally get
        // rank 120 and not be placed.
        HitCount(r) = 1;
        r.m_Pos = Position(1000, 1000);
        r.m_boundingBox = pz::Envelope<int>(INT_MAX, INT_MIN, INT_MIN, INT_MAX, false);
        return r;
    }
    // The access point minus the position of the map node at position.
    pz::Vec2<int> Entrance(const pz::Vec2<int>& position)
    {
        // Stays zero when no visited node lies exactly at the position, so a caller has to check
        // for a non-zero result before comparing with it.
        pz::Vec2<int> offset(0, 0);
        m_pEngine->m_pTools->CollectNearbyNodes(
            position, 1,
            [&](DBReader::TDrawNode& node) {
                if (node.m_Pos == position)
                    offset = pz::Vec2<int>(node.m_Pos2.x - node.m_Pos.x, node.m_Pos2.y - node.m_Pos.y);
                return true;
            },
            2, false);
        return offset;
    }
    void KeepAll()
    {
        // Takes one reference for each record, in list order. Call it after the last Place,
        // because an append may invalidate iterators taken earlier.
        m_pResults->m_resultRefs.clear();
        for (auto it = m_Records->begin(); it != m_Records->end(); ++it)
            m_pResults->m_resultRefs.push_back(it);
    }
    std::vector<std::u16string> Order() const
    {
        std::vector<std::u16string> out;
        for (auto& ref : m_pResults->m_resultRefs)
            out.push_back(ref->m_Name.GetString());
        return out;
    }

    std::unique_ptr<pz::deque<TLocationData>> m_Records;
    qortest::CustomizationToolbox m_Toolbox;
};

TEST_F(DecorateMap, StationFromTheMapByCategoryAreaAndCategorySet)
{
    // Seen from the place at (1000, 1000), Pankow Hbf is 10 units away, Ort Süd 100, and Ort Hbf
    // 3000 on each axis. The nearest station thus lies in the wrong district, and the nearest one
    // in Mitte has the lower category. The kiosk must not be chosen in any case.
    Build({{11, 154, 1100, 1000, u"Ort Süd", 0, true},
           {11, 216, 4000, 4000, u"Ort Hbf", 0, true},
           {11, 216, 1010, 1000, u"Pankow Hbf", 0, false},
           {12, 100, 1000, 1010, u"Kiosk", 0, true}});
    struct Case {
        const char* name;
        const char16_t* place;
        std::vector<uint32> categories;
        const char16_t* station; // the start of its name; null none
    };
    const Case cases[] = {
        {"the place's district: 216 although farther", u"Ort [Ort;Mitte;;;Deutschland;DEU]", {154, 216}, u"Ort Hbf"},
        {"216 not asked for", u"Ort [Ort;Mitte;;;Deutschland;DEU]", {154}, u"Ort Süd"},
        {"no district: the nearest 216", u"Ort [Ort;;;;Deutschland;DEU]", {154, 216}, u"Pankow Hbf"},
        {"no category asked for", u"Ort [Ort;Mitte;;;Deutschland;DEU]", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pResults->m_resultRefs.clear();
        m_Records->clear();
        // A fresh input drops the categories of the previous case, but also the filter from Build,
        // which is therefore set again.
        m_pInfo->m_input = TSearchInput();
        m_pInfo->m_input.m_filter = 0x2;
        for (uint32 category : c.categories)
            ASSERT_TRUE(m_pInfo->m_input.AddPoiCategory(category));
        Place(c.place);
        KeepAll();
        ASSERT_TRUE(m_pResults->DecorateResults_TrainStations(*m_Records));
        if (!c.station) {
            EXPECT_EQ(m_pResults->m_resultRefs.size(), 1u);
            EXPECT_EQ(m_Records->size(), 1u);
            continue;
        }
        ASSERT_EQ(m_pResults->m_resultRefs.size(), 2u);
        ASSERT_EQ(m_Records->size(), 2u) << "appended to the read list";
        TLocationData& s = m_Records->back();
        EXPECT_EQ(&*m_pResults->m_resultRefs[1], &s);
        const std::u16string name = s.m_Name.GetString();
        EXPECT_EQ(name.rfind(c.station, 0), 0u) << std::string(name.begin(), name.end());
        // The category line only, no subcategory line.
        const std::u16string category = Category(s) == 216 ? u"\rMain station" : u"\rStation";
        EXPECT_EQ(name.substr(name.size() - category.size()), category);
        EXPECT_EQ(Type(s), 11);
        // The node was stored with popularity 0 and comes out as 1; the 9 in the airports test
        // passes unchanged.
        EXPECT_EQ(Popularity(s), 1u);
        EXPECT_EQ(Rank(s), 70) << "ranked from the place's hits";
        EXPECT_EQ(PriorityFlags(s), 4);
        EXPECT_EQ(std::u16string(WikiInfo(s).GetString()), u"de:Bahnhof");
        // Language selections 2 and 3 of the first name: the map's two stored forms.
        const std::u16string forms[2] = {WikiNativeName(s).GetString(), WikiEnglishName(s).GetString()};
        EXPECT_TRUE((forms[0] == c.station && forms[1] == std::u16string(c.station) + u" (en)") ||
                    (forms[1] == c.station && forms[0] == std::u16string(c.station) + u" (en)"));
        const pz::Vec2<int> entrance = Entrance(s.m_Pos);
        EXPECT_NE(entrance.x, 0);
        EXPECT_EQ(s.m_entranceOffset[0], entrance.x);
        EXPECT_EQ(s.m_entranceOffset[1], entrance.y);
        // Measured from the search position, not from the place the station belongs to.
        EXPECT_EQ(s.m_distance, int32(CWGS84Utils::GetGlobalDistMWGS84(m_pEngine->m_position, s.m_Pos)));
    }
}

TEST_F(DecorateMap, AirportsFromTheMapAtTheirExactPositionWhileTheReadListGrows)
{
    // Süd and Ost are one unit apart, and Ost is the more popular. If nodes were matched by
    // nearness instead of exact position, Ost could take the place of Süd.
    Build({{11, 4, 2000, 2000, u"Flughafen Nord", 9, true},
           {11, 4, 3000, 3000, u"Flughafen Süd", 5, true},
           {11, 4, 3001, 3000, u"Flughafen Ost", 7, true}});
    ASSERT_TRUE(m_pInfo->m_input.AddPoiCategory(4));
    TLocationData& place = Place(u"Ort [Ort;Mitte;;;Deutschland;DEU]");
    // Records up to the size at which the next append grows the deque's node map: the first record
    // read from the map moves the map, and the kept references taken before (whose map slot is
    // then stale) are only dereferenced afterwards.
    size_t growth = 1;
    {
        // growth equals the probe's size throughout and stops at the append that moved the node
        // map. Filling m_Records to growth - 1 leaves that move to the first airport appended: for
        // a growth of 9, 8 records are there before the decoration.
        pz::deque<TLocationData> probe;
        probe.push_back(TLocationData());
        for (TLocationData** slot = probe.begin().node; probe.begin().node == slot; ++growth)
            probe.push_back(TLocationData());
    }
    ASSERT_GT(growth, 3u);
    while (m_Records->size() + 1 < growth) {
        m_Records->push_back(TLocationData());
        m_Records->back().m_Name.SetString(u"Filler");
        Rank(m_Records->back()) = 120;
    }
    const size_t before = m_Records->size();
    TLocationData** slot = m_Records->begin().node;
    // The third position has no node and must be passed over without adding a record.
    for (const pz::Vec2<int>& p : {Position(2000, 2000), Position(3000, 3000), Position(3500, 3500)}) {
        pz::pair<uint32, pz::StringW> e;
        // An airport position is an attribute with key 13 whose text holds the map coordinates as
        // x;y.
        e.first = 13;
        e.second.Format_(u"%d;%d", p.x, p.y);
        place.m_attributes.push_back(e);
    }
    place.m_attributeCount = 3;
    m_pResults->m_resultRefs.clear();
    m_pResults->m_resultRefs.push_back(m_Records->begin());
    m_pResults->m_resultRefs.push_back(m_Records->begin() + 1);
    ASSERT_TRUE(m_pResults->DecorateResults(*m_Records));
    EXPECT_NE(m_Records->begin().node, slot) << "the node map moved";
    const std::vector<std::u16string> order = Order();
    // The place, two airports and the filler: Nord with popularity 9 stands before Süd with 5, and
    // the filler moves from second to fourth.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[1].rfind(u"Flughafen Nord", 0), 0u);
    EXPECT_EQ(order[2].rfind(u"Flughafen Süd", 0), 0u);
    EXPECT_EQ(order[3], u"Filler");
    EXPECT_EQ(m_Records->size(), before + 2) << "the nodes at the two positions; nothing at the third";
    EXPECT_EQ(Popularity(*m_pResults->m_resultRefs[1]), 9u);
}

TEST_F(DecorateMap, TypeTokenOfTheMapsFormatKeepsAnOffTopicCategory)
{
    Build({});
    // Both rounds use the same record, so the token alone decides whether it survives.
    for (bool token : {false, true}) {
        SCOPED_TRACE(token);
        m_pResults->m_resultRefs.clear();
        m_Records->clear();
        m_pTokens->m_auxTokens.clear();
        if (token) {
            CSKeywordTokens::Token aux;
            aux.m_text = u":a176";
            aux.m_kind = CSKeywordTokens::kKindPoiCategory;
            m_pTokens->m_auxTokens.push_back(aux);
        }
        TLocationData& poi = Place(u"Park");
        // Overrides the important place that Place set up: without flags and at a distance of
        // 20000 this is a far, ordinary object.
        Type(poi) = 12;
        Category(poi) = 176;
        Rank(poi) = 90;
        PriorityFlags(poi) = 0;
        poi.m_distance = 20000;
        KeepAll();
        m_pResults->Truncate(*m_Records, 10);
        EXPECT_EQ(m_Records->size(), token ? 1u : 0u);
    }
}

} // namespace decoratemap_test
