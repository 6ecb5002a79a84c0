// The detailed node read: records from nodes the map reader decoded in full, built with the
// reader's own packed block over names, area texts and contours of a written node tile, and
// found again by name in the tile of a position.
#include <DBReader/DrawNode.h>
#include <DBTools/WGS84Utils.h>
#include <MapWriter/AdminRecordWriter.h>

#include "support/CaptureLog.h"
#include "support/LocationRecordsFixture.h"
#include "support/NodeReaderTestSupport.h"

#include <gtest/gtest.h>

using qortest::ELocRecordForm;
using qortest::LocationRecordsMap;

namespace {
namespace sdetailednode_test {

std::u16string Text(const pz::StringW& s)
{
    return std::u16string(s.GetString(), s.GetLength());
}

class DetailedNode : public qortest::LocationRecordsTest {
protected:
    void TearDown() override
    {
        m_Arena.reset();
        LocationRecordsTest::TearDown();
    }
    // The area "[<area>;;;;Deutschland;DEU]" of the node tile; wide puts it past the offsets a
    // 16-bit reference can name.
    uint32 AddArea(const std::u16string& area, bool wide = false)
    {
        if (wide)
            m_pMap->AddAdmin(std::vector<uint8_t>(0x8000, 0));
        mapwriter::TAdminRecordDesc admin;
        admin.countryId = LocationRecordsMap::kCountryId;
        admin.present[3] = true;
        admin.offsets[3] = m_pMap->AddName(area);
        return mapwriter::AdminRecordRef(m_pMap->AddAdmin(mapwriter::EncodeAdminRecord(admin)));
    }
    // A node as the reader hands it out: its packed block from the test's arena, its names in the
    // node tile.
    DBReader::TDrawNode Node(uint8 type, const std::vector<uint32>& names, int32 adminRef, uint32 importance = 5,
                             uint32 contourOffset = 0xFFFFFFFF, uint32 contourTile = 0)
    {
        if (!m_Arena)
            m_Arena.reset(new qortest::NodeArena);
        DBReader::TDrawNode node;
        node.m_uiType = type;
        node.m_uiTileID = LocationRecordsMap::NodeTile();
        int32 offsets[3] = {};
        for (size_t i = 0; i < names.size() && i < 3; ++i)
            offsets[i] = int32(names[i]);
        const DBReader::TReaderCustomization custom{DBReader::eDBAccessShared, m_Arena.get(), nullptr};
        const pz::Envelope<int> tile = m_pMap->NodeEnvelope();
        const pz::Vec2<int> pos(tile.left + 100, tile.bottom + 200);
        EXPECT_TRUE(node.Init(pos, 4, 7, uint8(names.size()), offsets, adminRef, 21, 22, 0xFFFFFFFF, contourOffset,
                              contourTile, importance, pz::Vec2<int>(pos.x + 30, pos.y + 40), custom, 0, {}));
        return node;
    }

    std::unique_ptr<qortest::NodeArena> m_Arena;
};

// The leading word's top four bits tell the name parts (part 1 above 0x1FFF, part 2 above 0x2FFF)
// and its bit 0 whether the admin reference heading the packed block takes 16 or 32 bits.
TEST_F(DetailedNode, NamePartsAndAreaByTheLeadingWord)
{
    const std::u16string rtl = u"\u05E2\u05DB\u05D5";
    struct Case {
        const char* name;
        uint32 parts;
        const char16_t* area; // null: no area
        bool wide;
        uint16 leadingWord;
        std::u16string shown, localAdmin;
    };
    const Case cases[] = {
        {"one part, 16-bit area", 1, u"Ulm", false, 0x1001, u"Rathaus [Ulm;;;;Deutschland;DEU]", u"Ulm"},
        {"two parts", 2, u"Ulm", false, 0x2001, u"Rathaus [Ulm;;;;Deutschland;DEU]\rOst", u"Ulm"},
        {"three parts, 32-bit area", 3, u"Ulm", true, 0x3000, u"Rathaus [Ulm;;;;Deutschland;DEU]\rOst\rMitte", u"Ulm"},
        {"no part: the area's first field", 0, u"Ulm", false, 0x0001, u"Ulm [Ulm;;;;Deutschland;DEU]", u"Ulm"},
        {"32-bit none: no area", 2, nullptr, true, 0x2000, u"Rathaus\rOst", u""},
        {"right-to-left area marked", 1, rtl.c_str(), false, 0x1001,
         u"Rathaus [" + rtl + u";;;;Deutschland;DEU]\u200F", rtl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map(ELocRecordForm::eCompactArea);
        const int32 admin = c.area ? int32(AddArea(c.area, c.wide)) : -1;
        std::vector<uint32> names = {m_pMap->AddName(u"Rathaus", u"Town hall"), m_pMap->AddName(u"Ost"),
                                     m_pMap->AddName(u"Mitte")};
        names.resize(c.parts);
        CSSearchMaps& maps = Open();
        {
            DBReader::TDrawNode node = Node(3, names, admin);
            ASSERT_EQ(node.m_uiPackFlags, c.leadingWord);
            ASSERT_EQ(node.GetAdminOffset(), uint32(admin));
            TLocationData data;
            ASSERT_TRUE(maps.ReadNode(data, node));
            EXPECT_EQ(Text(data.m_Name), c.shown);
            EXPECT_EQ(Text(data.m_localAdmin), c.localAdmin);
            EXPECT_EQ(Text(data.m_secondName), c.parts ? u"Town hall" : u"");
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

// The node's own fields, its names by key, the map version, the distance from the engine's
// position and the detail level of its kind; importance 0 becomes 1.
TEST_F(DetailedNode, FieldsVersionDistanceAndDetailLevel)
{
    Map(ELocRecordForm::eCompactArea);
    const uint32 wiki = m_pMap->AddName(u"Ein Rathaus");
    const uint32 phone = m_pMap->AddName(u"+49 731");
    const uint32 own = m_pMap->AddName(u"Rathaus");
    CSSearchMaps& maps = Open();
    m_pEngine->m_position = pz::Vec2<int>(0, 0);
    DBReader::TDrawNode node = Node(2, {own}, -1, 0);
    // Wiki text and names by key through the reader's own block.
    const DBReader::TReaderCustomization custom{DBReader::eDBAccessShared, m_Arena.get(), nullptr};
    const int32 offsets[1] = {int32(own)};
    ASSERT_TRUE(node.Init(node.m_Pos, 4, 7, 1, offsets, -1, 21, 22, wiki, 0xFFFFFFFF, 0,
                          0, node.m_Pos2, custom, 1, {{9, phone}}));
    TLocationData data;
    ASSERT_TRUE(maps.ReadNode(data, node));
    EXPECT_EQ(data.m_kind, 2u);
    EXPECT_EQ(data.m_Pos, node.m_Pos);
    EXPECT_EQ(data.m_objectType, 7u);
    EXPECT_EQ(data.m_subcategory, 4u);
    EXPECT_EQ(data.m_attribute1, 21u);
    EXPECT_EQ(data.m_attribute2, 22u);
    EXPECT_EQ(data.m_importance, 1u);
    EXPECT_EQ(data.m_extentWidth, 30u);
    EXPECT_EQ(data.m_extentHeight, 40u);
    EXPECT_EQ(Text(data.m_encyclopaediaText), u"Ein Rathaus");
    ASSERT_EQ(data.m_attributes.size(), 1u);
    EXPECT_EQ(data.m_attributeCount, 1u);
    EXPECT_EQ(data.m_attributes[0].first, 9u);
    EXPECT_EQ(Text(data.m_attributes[0].second), u"+49 731");
    EXPECT_TRUE(data.m_contourIds.empty());
    EXPECT_EQ(data.m_mapVersion, m_pMap->Reader().GetMapVer());
    EXPECT_EQ(uint32(data.m_distance), CWGS84Utils::GetGlobalDistMWGS84(pz::Vec2<int>(0, 0), node.m_Pos));
    EXPECT_GT(data.m_distance, 0);
    EXPECT_EQ(data.m_detailLevel, 20u);

    const std::pair<uint32, uint8> levels[] = {{0, 2},   {1, 6},   {2, 20}, {3, 20}, {4, 60},  {8, 15},
                                               {11, 70}, {12, 90}, {14, 5}, {18, 10}, {100, 120}, {255, 60}};
    for (const auto& l : levels)
        EXPECT_EQ(CSSearchMaps::DetailLevelOfKind(l.first), l.second) << l.first;
}

// A node with a contour: its id, the contour box from the empty envelope over its rings, the
// largest ring and the stored surface; an unreadable contour fails the read.
TEST_F(DetailedNode, ContourIdBoxAndSurface)
{
    Map(ELocRecordForm::eCompactArea);
    mapwriter::TNodeRecordDesc lake = Place(3, 40, 60, {m_pMap->AddName(u"See")});
    lake.hasContour = true;
    lake.contour.surface1 = 700;
    lake.contour.partCounts = {0, 3};
    lake.contour.deltas = {{0, 0}, {100, 0}, {0, 50}};
    const uint32 at = m_pMap->AddNode(lake);
    const uint32 own = m_pMap->AddName(u"See");
    CSSearchMaps& maps = Open();
    const uint32 tile = LocationRecordsMap::NodeTile();
    const pz::Envelope<int> env = m_pMap->NodeEnvelope();
    const pz::Vec2<int> o(env.left + 40, env.bottom - 60);

    DBReader::TDrawNode node = Node(3, {own}, -1, 5, at, tile);
    TLocationData data;
    ASSERT_TRUE(maps.ReadNode(data, node));
    ASSERT_EQ(data.m_contourIds.size(), 1u);
    EXPECT_EQ(data.m_contourIds[0], uint64(at) << 32 | tile);
    EXPECT_EQ(data.m_surface1, 700);
    EXPECT_EQ(data.m_surface2, 700);
    EXPECT_EQ(data.m_boundingBox.left, o.x);
    EXPECT_EQ(data.m_boundingBox.right, o.x + 100);
    EXPECT_EQ(data.m_boundingBox.bottom, o.y);
    EXPECT_EQ(data.m_boundingBox.top, o.y + 50);
    EXPECT_EQ(data.m_auxBoundingBox.right, o.x + 100);

    DBReader::TDrawNode broken = Node(3, {own}, -1, 5, 0xFFFFF, tile);
    TLocationData failed;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(maps.ReadNode(failed, broken));
    EXPECT_EQ(log.Matching("Failed to read node contour (1048575)").size(), 1u);
}

// The engine's read of a landmark's node: found by name and id in the tile of the position, with
// a map selection of its own outside a run and its strings in an arena of the call.
class DetailedNodeRead : public DetailedNode {
protected:
    // A place of the nodes section at (x, y), name index i of names, id 7.
    mapwriter::TNodeRecordDesc Placed(uint8_t type, uint32 x, uint32 y, uint32 name, uint32 admin) const
    {
        mapwriter::TNodeRecordDesc r;
        r.type = type;
        r.x = x;
        r.y = y;
        r.hasModifier = true;
        r.modifier = 7;
        r.names = mapwriter::NameFields({name});
        r.admin = admin;
        r.hasWiki = true;
        r.hasImportance = true;
        r.importance = 3;
        r.hasContour = true;
        r.contour.partCounts = {0, 3};
        r.contour.deltas = {{0, 0}, {100, 0}, {0, 50}};
        r.contour.surface1 = 77;
        return r;
    }
};

TEST_F(DetailedNodeRead, FindsTheNodeAndReadsItOutsideARun)
{
    LocationRecordsMap& map = Map(ELocRecordForm::eCompactArea);
    // The nodes section stores the record's offset; the reader hands out its reference.
    const uint32 adminAt = AddArea(u"Ulm") >> 1;
    mapwriter::TNodesSectionDesc section;
    section.hasFifth = true;
    section.groups[0] = {Placed(3, 4000, 1000, map.AddName(u"Rathaus"), adminAt)};
    map.SetNodeBytes(mapwriter::EncodeNodesSection(section));
    Open();
    const pz::Envelope<int> env = map.NodeEnvelope();
    const pz::Vec2<int> near(env.left + 4000, env.bottom - 1000);

    // The landmark road: no selection, as after a country read.
    m_pEngine->m_pMaps = nullptr;
    TLocationData data;
    ASSERT_TRUE(m_pEngine->ExecuteDetailedNodeRead(pz::StringW(u"Rathaus"), near, true, 7, data));
    EXPECT_EQ(Text(data.m_Name), u"Rathaus [Ulm;;;;Deutschland;DEU]");
    EXPECT_EQ(data.m_kind, 3u);
    EXPECT_EQ(data.m_detailLevel, 20u);
    EXPECT_EQ(data.m_mapVersion, map.Reader().GetMapVer());
    EXPECT_EQ(m_pEngine->m_pMaps, nullptr) << "the call's own selection is gone with it";
    EXPECT_EQ(m_pEngine->GetArena().GetTotalAllocSize(), 0u) << "the node's block is the call's, not the engine's";

    // In a landmark details list kind 1 asks for a place, kind 3 for a point of interest.
    {
        CSearchResults out;
        TLocationSearchInfo info;
        for (const uint8 kind : {uint8(1), uint8(3)}) {
            TSearchInput::TLandmarkDetailsInput e;
            e.m_name.SetString(u"Rathaus");
            e.m_position = near;
            e.m_detailKind = kind;
            e.m_nodeAttribute = 7;
            info.m_input.m_landmarkDetails.push_back(e);
        }
        CSSearchEngine engine(&map.Tools(), &info, &out, nullptr);
        ASSERT_TRUE(engine.ExecuteLandmarkDetailsRead());
        ASSERT_EQ(out.m_locations.size(), 2u);
        EXPECT_EQ(Text(out.m_locations[0].m_Name), u"Rathaus [Ulm;;;;Deutschland;DEU]");
        EXPECT_TRUE(out.m_locations[1].m_Name.IsEmpty());
    }

    struct Case {
        const char* name;
        const char16_t* text;
        bool city;
        uint16 id;
        pz::Vec2<int> at;
    };
    const Case misses[] = {
        {"another name", u"Bahnhof", true, 7, near},
        {"another id", u"Rathaus", true, 8, near},
        {"points of interest only", u"Rathaus", false, 7, near},
        {"no tile at the position", u"Rathaus", true, 7, pz::Vec2<int>(env.right + 5000000, near.y)},
    };
    for (const Case& c : misses) {
        SCOPED_TRACE(c.name);
        qortest::ScopedCaptureLog log;
        TLocationData none;
        EXPECT_FALSE(m_pEngine->ExecuteDetailedNodeRead(pz::StringW(c.text), c.at, c.city, c.id, none));
        EXPECT_EQ(log.Matching("Could not match parent node!").size(), 1u);
    }
}

} // namespace sdetailednode_test
} // namespace
