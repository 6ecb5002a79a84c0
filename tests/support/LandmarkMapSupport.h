#pragma once
// A map for the tests of landmarks made from map objects: one level-12 tile whose names, nodes
// and administrative data the test fills, over base values with the search developments (so node
// records carry wiki, importance and contour steps and address points are readable), and language
// utilities that answer translated strings and point-of-interest categories the test sets.
#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/NodeWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/NodeReaderTestSupport.h"
#include "support/StringReaderTestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

class LandmarkLanguageUtils : public FakeMapLanguageUtils {
public:
    // The empty text for an id not set.
    const char16_t* GetString(uint32 id) const override
    {
        const auto found = m_Strings.find(id);
        return found == m_Strings.end() ? u"" : found->second.c_str();
    }
    uint32 GetMapPoiCategoriesCount() const override { return uint32(m_Categories.size()); }
    void AppendMapPoiCategoryName(pz::StringW& out, uint32 category) const override
    {
        out += m_Categories.at(category).first.c_str();
    }
    uint32 GetMapPoiSubcategoriesCount(uint32 category) const override
    {
        return uint32(m_Categories.at(category).second.size());
    }
    void AppendMapPoiSubcategoryName(pz::StringW& out, uint32 category, uint32 subcategory) const override
    {
        out += m_Categories.at(category).second.at(subcategory).c_str();
    }
    std::map<uint32, std::u16string> m_Strings;
    // Name and subcategory names (index 0 is "none").
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> m_Categories;
};

// A nodes section (map with the search developments) of one type-8 node whose contour has three
// parts of 2, 3 and 2 points, its stored boundaries starting with 0.
inline mapwriter::TNodesSectionDesc ThreePartContourSection()
{
    mapwriter::TNodesSectionDesc section;
    section.hasFifth = true;
    mapwriter::TNodeRecordDesc node;
    node.type = 8;
    node.x = 10;
    node.y = 20;
    node.hasImportance = node.hasContour = true;
    node.contour.partCounts = {0, 2, 3, 2};
    node.contour.deltas = {{1, -1}, {2, 0}, {0, 2}, {5, 5}, {1, 0}, {0, 1}, {3, 3}};
    section.groups[0] = {node};
    return section;
}

class LandmarkTileReader {
public:
    static uint32 Tile() { return qttools::TTileIdOps::BuildID(100, 200, 12); }

    explicit LandmarkTileReader(TNodeMapKind kind = eNodesSearch) : m_Dictionary(mapwriter::TrivialOtmDictionary())
    {
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> sections = {
            {1, mapwriter::EncodeLanguagesSection(TestLanguagesSection())},
            {3, mapwriter::EncodeOtmSection(m_Dictionary, m_Dictionary)}};
        m_pTiles.reset(new TileReader(NodeBaseValues(kind), sections, &m_Utils));
        Publish();
    }
    bool IsValid() const { return m_pTiles->IsValid() && m_pTiles->Reader().GetStringReader(); }
    DBReader::CDBReader& Reader() { return m_pTiles->Reader(); }
    pz::shared_ptr<DBReader::CDBReader> Shared() { return m_pTiles->Reader().shared_from_this(); }
    LandmarkLanguageUtils& Utils() { return m_Utils; }

    // A name of the tile's string data in English, with a German entry when given; its offset.
    uint32 AddName(const std::u16string& english, const std::u16string& german = std::u16string())
    {
        const mapwriter::TStringRecordDesc record = german.empty()
                                                        ? TestRecord({{eEng, 0}}, {english})
                                                        : TestRecord({{eEng, 0}, {eDeu, 1}}, {english, german});
        const std::vector<uint8_t> bytes = mapwriter::StringRecordBytes(m_Dictionary, record);
        const uint32 at = uint32(m_Names.size());
        m_Names.insert(m_Names.end(), bytes.begin(), bytes.end());
        Publish();
        return at;
    }
    uint32 AddAdmin(const std::vector<uint8_t>& bytes)
    {
        const uint32 at = uint32(m_Admin.size());
        m_Admin.insert(m_Admin.end(), bytes.begin(), bytes.end());
        Publish();
        return at;
    }
    void SetNodes(const std::vector<uint8_t>& nodes)
    {
        m_Nodes = nodes;
        Publish();
    }

    // A node of the tile: its packed block from the arena, its names and admin reference as given.
    DBReader::TDrawNode Node(uint16 type, const std::vector<int32>& names, int32 adminRef = -1, uint32 wiki = 0xFFFFFFFF,
                             uint32 contourOffset = 0xFFFFFFFF, uint32 contourTile = 0)
    {
        DBReader::TDrawNode node;
        node.m_uiType = type;
        node.m_uiTileID = Tile();
        node.m_bDetailed = true;
        const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &m_Arena, nullptr};
        node.Init(pz::Vec2<int>(6400000, 3200000), 0, 0, uint8(names.size()), names.data(), adminRef, 0, 0, wiki,
                  contourOffset, contourTile, 0, pz::Vec2<int>(), custom, 0, DBReader::TNodeExtraInfo());
        return node;
    }

private:
    void Publish()
    {
        mapwriter::TTileRecordDesc tile;
        tile.id = Tile();
        tile.sectionFlags = 0x01 | (m_Nodes.empty() ? 0 : 0x08) | (m_Admin.empty() ? 0 : 0x20);
        tile.sections[0] = m_Names;
        tile.sections[3] = m_Nodes;
        tile.sections[5] = m_Admin;
        m_pTiles->Storage().Put(Tile(), mapwriter::EncodeTileRecord(tile, false));
    }

    mapwriter::TOtmDictionaryDesc m_Dictionary;
    LandmarkLanguageUtils m_Utils;
    std::unique_ptr<TileReader> m_pTiles;
    NodeArena m_Arena;
    std::vector<uint8_t> m_Names, m_Nodes, m_Admin;
};

} // namespace qortest
