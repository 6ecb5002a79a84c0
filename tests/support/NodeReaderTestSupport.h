#pragma once
// Maps with node tiles for the node readers' tests, fuzz targets and benchmarks: a reader over
// in-memory tiles whose base values store nodes down to level 12 and names at levels 12 and 9
// (so tiles of levels 10 and 11 keep their names in their level-9 ancestor), in three flavours:
// plain, with the search developments, and with extra-information pairs too. Tiles get a
// nodes section and the names that records point at; an arena hands out packed blocks.
#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/NodesProvider.h>
#include <MapWriter/NodeWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/StringReaderTestSupport.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// Packed blocks from a list of its own, released with the arena; refuses from a settable count on.
class NodeArena : public DBReader::IAllocator {
public:
    void* Alloc(uint32 byteCount) override
    {
        if (m_nFailFrom >= 0 && int64_t(m_Blocks.size()) >= m_nFailFrom)
            return nullptr;
        m_Blocks.emplace_back(new uint8[byteCount ? byteCount : 1]);
        m_Sizes.push_back(byteCount);
        return m_Blocks.back().get();
    }
    size_t Count() const { return m_Blocks.size(); }
    uint32 LastSize() const { return m_Sizes.empty() ? 0 : m_Sizes.back(); }
    // The allocation number at which refusals begin; -1 never.
    int64_t m_nFailFrom = -1;

private:
    std::vector<std::unique_ptr<uint8[]>> m_Blocks;
    std::vector<uint32> m_Sizes;
};

enum TNodeMapKind { eNodesPlain, eNodesSearch, eNodesSearchExtra };

// Names at levels 12 and 9 unless stringLevels says otherwise.
inline mapwriter::TBaseValuesDesc NodeBaseValues(TNodeMapKind kind, uint32 stringLevels = (1u << 12) | (1u << 9))
{
    mapwriter::TBaseValuesDesc d = PlainBaseValues();
    mapwriter::TDataTypeRecord nodes;
    nodes.type = 3;
    nodes.levelMask = (1u << 12) | (1u << 10) | (1u << 8);
    mapwriter::TDataTypeRecord strings;
    strings.type = 5;
    strings.levelMask = stringLevels;
    // Records are positioned by type: a nodes record at 3 needs the ones before it.
    std::vector<mapwriter::TDataTypeRecord> types(6);
    for (uint8_t t = 0; t < 6; ++t)
        types[t].type = t;
    types[3] = nodes;
    types[5] = strings;
    d.dataTypes = types;
    if (kind != eNodesPlain) {
        // A provider-12 map of version 334 has the search developments, of 386 the pairs too.
        d.provider = 12;
        d.versionLow = 7;
        d.versionHigh = kind == eNodesSearch ? 334 : 386;
        d.hasElevation = true;
        d.hasTypeTables = true;
        d.hasSearchDevelopments = true;
        if (kind == eNodesSearchExtra) {
            d.hasExtIdentity = true;
            d.extProvider = 12;
            d.extVersionLow = 7;
            d.extVersionHigh = 386;
            d.wideAddrMatch = true;
        }
    }
    return d;
}

class NodeTileReader {
public:
    explicit NodeTileReader(TNodeMapKind kind = eNodesPlain, uint32 stringLevels = (1u << 12) | (1u << 9))
        : NodeTileReader(NodeBaseValues(kind, stringLevels))
    {
    }
    // languages: the test map's languages section, names of at most 24 units by default.
    explicit NodeTileReader(const mapwriter::TBaseValuesDesc& values,
                            const mapwriter::TLanguagesSectionDesc& languages = TestLanguagesSection())
        : m_Dictionary(mapwriter::TrivialOtmDictionary())
    {
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> sections = {
            {1, mapwriter::EncodeLanguagesSection(languages)},
            {3, mapwriter::EncodeOtmSection(m_Dictionary, m_Dictionary)}};
        m_pTiles.reset(new TileReader(values, sections, &m_Utils));
    }
    bool IsValid() const { return m_pTiles->IsValid() && m_pTiles->Reader().GetStringReader(); }
    DBReader::CDBReader& Reader() { return m_pTiles->Reader(); }
    FakeTileStorage& Storage() { return m_pTiles->Storage(); }
    FakeMapLanguageUtils& Utils() { return m_Utils; }

    // A name in the string data of tile; its offset.
    uint32 AddName(uint32 tileId, const std::u16string& text) { return AddRecord(tileId, TestRecord({{eEng, 0}}, {text})); }
    // A string record of the test map's widths in the string data of tile; its offset.
    uint32 AddRecord(uint32 tileId, const mapwriter::TStringRecordDesc& record)
    {
        std::vector<uint8_t>& names = m_Tiles[tileId].names;
        const uint32 at = uint32(names.size());
        const std::vector<uint8_t> bytes = mapwriter::StringRecordBytes(m_Dictionary, record);
        names.insert(names.end(), bytes.begin(), bytes.end());
        Publish(tileId);
        return at;
    }
    void SetNodes(uint32 tileId, const std::vector<uint8_t>& nodes)
    {
        m_Tiles[tileId].nodes = nodes;
        m_Tiles[tileId].hasNodes = true;
        Publish(tileId);
    }
    // The decoded record header, as a loader gets it.
    DBReader::TTileData Tile(uint32 tileId)
    {
        DBReader::TTileData tile = DBReader::TTileData();
        bool found = false;
        DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
        Reader().GetTile(tileId, tile, found, custom);
        return tile;
    }
    const std::vector<uint8_t>& Nodes(uint32 tileId) { return m_Tiles[tileId].nodes; }
    // The tile record as stored.
    std::vector<uint8_t> EncodedRecord(uint32 tileId)
    {
        const TTile& t = m_Tiles[tileId];
        mapwriter::TTileRecordDesc tile;
        tile.id = tileId;
        tile.sectionFlags = 0x01 | (t.hasNodes ? 0x08 : 0);
        tile.sections[0] = t.names;
        tile.sections[3] = t.nodes;
        return mapwriter::EncodeTileRecord(tile, false);
    }

private:
    struct TTile {
        std::vector<uint8_t> names, nodes;
        bool hasNodes = false;
    };
    void Publish(uint32 tileId) { m_pTiles->Storage().Put(tileId, EncodedRecord(tileId)); }

    mapwriter::TOtmDictionaryDesc m_Dictionary;
    FakeMapLanguageUtils m_Utils;
    std::unique_ptr<TileReader> m_pTiles;
    std::map<uint32, TTile> m_Tiles;
};

// The nodes a load hands over, in order: m_nNext of m_Nodes were filled.
class NodeVectorProvider : public DBReader::INodesProvider {
public:
    bool Resize(uint32 count) override
    {
        m_Nodes.resize(count);
        m_nNext = 0;
        return true;
    }
    DBReader::TDrawNode* GetNode(uint32 index) override { return &m_Nodes[index]; }
    DBReader::TDrawNode* GetStartNode() override { return m_Nodes.data(); }
    DBReader::TDrawNode* GetNextNode() override { return &m_Nodes[m_nNext++]; }
    std::vector<DBReader::TDrawNode> m_Nodes;
    size_t m_nNext = 0;
};

// The admin reference as the packed block holds it.
inline uint32 PackedAdminRef(const DBReader::TDrawNode& node)
{
    const uint8* p = node.m_pPacked;
    if (node.m_uiPackFlags & 1)
        return uint32(p[0]) | uint32(p[1]) << 8;
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

} // namespace qortest
