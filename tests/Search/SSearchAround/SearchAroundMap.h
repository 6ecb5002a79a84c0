#pragma once
// A map of two node tiles for the location providers of the search around: points of interest,
// address points, administrative areas and named links, written by the map writer. The first
// tile is the larger one; the map language is German (variant 0), the map's own languages English,
// German and French (variants 2, 3 and 4).
#include <DBReader/DrawNode.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/LinkNamesWriter.h>
#include <MapWriter/NodeWriter.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Search/SSearchAround.h>
#include <Search/SSearchAround_LocProvider.h>

#include "support/CustomizationToolbox.h"
#include "support/LocationRecordsTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {

inline std::u16string Text(const pz::StringW& s)
{
    return std::u16string(s.GetString(), s.GetLength());
}

class SearchAroundMapTest : public PlatformTest {
protected:
    static uint32 TileA() { return LocationRecordsMap::NodeTile(); }
    static uint32 TileB() { return qttools::TTileIdOps::BuildID(101, 200, 12); }

    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pMap.reset(new LocationRecordsMap(ELocRecordForm::eCompactArea, 64, true));
        ASSERT_TRUE(m_pMap->IsValid());
        // Categories 0..39 named "C<n>"; category 11 has the subcategories 1 "Sub1" and 2 "Sub2".
        for (int c = 0; c < 40; ++c) {
            FakePoiCategory category;
            category.m_Name = u"C" + Number(c);
            if (c == 11)
                category.m_Subcategories = {u"-", u"Sub1", u"Sub2"};
            m_pMap->Utils().m_PoiCategories.push_back(category);
        }
        m_pInfo.reset(new TLocationSearchInfo);
        m_pArena.reset(new pz::BlockAllocMgr::PAllocator(false));
        m_pSelector.reset(new pz::BlockAllocMgr::PAllocatorSelector(m_pArena.get()));
    }
    void TearDown() override
    {
        m_pSelector.reset();
        m_pArena.reset();
        m_Toolbox.Close();
        m_pInfo.reset();
        m_pMap.reset();
        PlatformTest::TearDown();
    }
    static std::u16string Number(int n)
    {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
    // An administrative area named name of tile, in Germany; its offset in the tile's areas.
    uint32 Area(const std::u16string& name, uint32 tile)
    {
        mapwriter::TAdminRecordDesc admin;
        admin.countryId = LocationRecordsMap::kCountryId;
        admin.present[3] = true;
        admin.offsets[3] = m_pMap->AddName(name, {}, tile);
        return m_pMap->AddAdmin(mapwriter::EncodeAdminRecord(admin), tile);
    }
    static std::u16string AreaText(const std::u16string& name) { return u"[" + name + u";;;;Deutschland;DEU]"; }
    // A name of tile in German (variant 0, also 3) and English (variant 2).
    uint32 Name(const std::u16string& german, uint32 tile, const std::u16string& english = {})
    {
        return m_pMap->AddName(german, english, tile);
    }
    // A point of interest of kind 11 or 12 at (x, y) from the tile's left and bottom edges with
    // its entrance (ex, ey) beside it; the names' offsets given.
    static mapwriter::TNodeRecordDesc Poi(uint8_t type, uint32 x, uint32 y, uint32 category,
                                          const std::vector<uint32>& names, uint32 area)
    {
        mapwriter::TNodeRecordDesc n;
        n.type = type;
        n.x = x;
        n.y = y;
        n.hasModifier = true;
        n.modifier = category;
        n.names = mapwriter::NameFields(names);
        n.admin = mapwriter::AdminRecordRef(area); // odd: the entrance follows
        n.hasSecond = true;
        n.dx = 5u << 1 | 1u; // 5 to the right
        n.dy = 3u << 1;      // 3 down
        n.hasWiki = true;
        n.hasExtra = true;
        n.hasImportance = true;
        n.hasContour = true; // no part
        return n;
    }
    // An address point: first name offset as stored (the number twice, or a text's offset twice
    // plus one), then the street's name.
    static mapwriter::TNodeRecordDesc Address(uint32 x, uint32 y, const std::vector<uint32>& names, uint32 area)
    {
        mapwriter::TNodeRecordDesc n;
        n.type = 14;
        n.x = x;
        n.y = y;
        n.names = mapwriter::NameFields(names);
        n.admin = area;
        n.hasImportance = true;
        n.hasContour = true;
        return n;
    }
    // The nodes of tile, in one group; their offsets in the section.
    std::vector<uint32> Nodes(uint32 tile, const std::vector<mapwriter::TNodeRecordDesc>& nodes)
    {
        mapwriter::TNodesSectionDesc s;
        s.hasFifth = true;
        s.groups[0] = nodes;
        m_pMap->SetNodeBytes(mapwriter::EncodeNodesSection(s), tile);
        return mapwriter::NodeRecordOffsets(s);
    }
    // A link through points (from the tile's left and bottom edges) named by the string at
    // nameOffset (none: 0xFFFFFFFF) in the area at areaOffset.
    static mapwriter::TDetailedLinkDesc Link(const std::vector<std::pair<int, int>>& points, uint32 nameOffset,
                                             uint32 areaOffset)
    {
        mapwriter::TDetailedLinkDesc d = PointsLink(points, true);
        if (nameOffset != 0xFFFFFFFFu) {
            d.route.attrByte = 0x20;
            d.nameField = nameOffset << 1;
        }
        d.countryField = areaOffset << 1; // the reader sets bit 0: the area record at the offset
        return d;
    }
    void Publish()
    {
        ASSERT_TRUE(m_pMap->Publish());
        // Tiles come through a reader customization, as the search's toolbox has them.
        ASSERT_TRUE(m_Toolbox.Open(m_pMap->Reader().weak_from_this().lock()));
        m_Custom = Tools().GetCustomization();
        m_Custom.allocator = &CSSearchAround::BlockMemAllocator();
    }
    CDBTools& Tools() { return m_Toolbox.Tools(); }
    // A point of tile at (x, y) from its left and bottom edges, in map units.
    pz::Vec2<int> At(uint32 tile, int x, int y) const
    {
        const pz::Envelope<int> e = m_pMap->NodeEnvelope(tile);
        return pz::Vec2<int>(e.left + x, e.bottom - y);
    }
    void SetCategories(const std::vector<uint32>& categories)
    {
        TSearchInput& input = m_pInfo->m_input;
        input.m_poiCategoryBits.clear();
        input.m_poiCategoryFirstWord = TSearchInput::kNoCategoryWord;
        input.m_poiCategoryEndWord = 0;
        input.m_poiCategoryCount = 0;
        for (uint32 c : categories)
            ASSERT_TRUE(input.AddPoiCategory(c));
    }

    std::unique_ptr<LocationRecordsMap> m_pMap;
    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<pz::BlockAllocMgr::PAllocator> m_pArena;
    std::unique_ptr<pz::BlockAllocMgr::PAllocatorSelector> m_pSelector;
    CustomizationToolbox m_Toolbox;
    DBReader::TReaderCustomization m_Custom{};
};

} // namespace qortest
