#pragma once
// Detailed-links tiles for the draw reader's tests, fuzz targets and benchmark: a links
// provider over a vector, an arena allocator, and a tile of a route map (see
// LinkRouteTestSupport.h) whose detailed-links section and administrative data are given.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/DrawLink.h>
#include <DBReader/LinksProvider.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/TileRecordWriter.h>

#include "support/LinkRouteTestSupport.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace qortest {

// Blocks that live as long as the arena.
class ArenaAllocator : public DBReader::IAllocator {
public:
    void* Alloc(uint32 byteCount) override
    {
        if (m_bFail || m_nAllowed == 0)
            return nullptr;
        if (m_nAllowed > 0)
            --m_nAllowed;
        m_Blocks.emplace_back(new uint8_t[byteCount ? byteCount : 1]);
        return m_Blocks.back().get();
    }
    void Clear() { m_Blocks.clear(); }
    bool m_bFail = false;
    // Allocations that succeed before every later one fails; -1: no limit.
    int m_nAllowed = -1;

private:
    std::vector<std::unique_ptr<uint8_t[]>> m_Blocks;
};

// Links in a vector (records filled with a marker byte, then the fields the reader expects
// preset); z-level groups as they come.
class VectorLinksProvider : public DBReader::ILinksProvider {
public:
    bool Resize(unsigned int count) override
    {
        ++m_nResizes;
        m_uiResized = count;
        m_Links.assign(count, DBReader::TDrawLink());
        for (DBReader::TDrawLink& l : m_Links) {
            std::memset(static_cast<void*>(&l), 0xCD, sizeof l);
            l.m_uiFlags = 0;
            l.m_uiNameOffset = 0xFFFFFFFF;
            l.m_ucLanesCount = 0;
        }
        m_uiNext = 0;
        return !m_bFailResize;
    }
    DBReader::TDrawLink* GetLink(unsigned int i) override { return i < m_Links.size() ? &m_Links[i] : nullptr; }
    DBReader::TDrawLink* GetStartLink() override { return GetLink(0); }
    DBReader::TDrawLink* GetNextLink() override { return m_uiNext < m_Links.size() ? &m_Links[m_uiNext++] : nullptr; }
    void AddZLevel(unsigned char z, unsigned int count) override { m_ZLevels.push_back({z, count}); }
    void ResetZ() override
    {
        m_ZLevels.clear();
        ++m_nResets;
    }

    std::vector<DBReader::TDrawLink> m_Links;
    std::vector<std::pair<unsigned char, unsigned int>> m_ZLevels;
    unsigned int m_uiNext = 0, m_uiResized = 0;
    int m_nResizes = 0, m_nResets = 0;
    bool m_bFailResize = false;
};

// The same, told of every finished link.
class FinishingLinksProvider : public VectorLinksProvider {
public:
    void Finished(DBReader::TDrawLink* link) override { m_Finished.push_back(link); }
    std::vector<DBReader::TDrawLink*> m_Finished;
};

// The detailed-links section of records grouped by z-level.
inline std::vector<uint8_t> DetailedLinksSection(const std::vector<mapwriter::TZLevelGroupDesc>& groups,
                                                 const std::vector<std::vector<uint8_t>>& records)
{
    std::vector<uint8_t> section = mapwriter::EncodeZLevels(groups);
    for (const std::vector<uint8_t>& r : records)
        section.insert(section.end(), r.begin(), r.end());
    return section;
}

// A tile of a route map with its detailed-links section and administrative data.
class DetailedLinksTile {
public:
    static uint32 Tile() { return qttools::TTileIdOps::BuildID(101, 202, 12); }

    explicit DetailedLinksTile(LinkRouteMap& map) : m_Map(map) {}

    // Stores the tile and decodes its header; false when the reader does not take it. The tile
    // record's records offset is the z-level block's length unless recordsOffset is given.
    bool Put(const std::vector<uint8_t>& section, const std::vector<uint8_t>& admin = {}, int recordsOffset = -1)
    {
        m_Section = section;
        // The z-level block of one varint per group: up to the first whose bit 0 (in its first
        // byte) is clear.
        size_t end = 0;
        bool more = true;
        for (size_t at = 0, first = 0; at < section.size() && more;) {
            const uint8_t b = section[at++];
            if (!(b & 0x80)) {
                end = at;
                more = (section[first] & 1) != 0;
                first = at;
            }
        }
        mapwriter::TTileRecordDesc record;
        record.id = Tile();
        record.sectionFlags = 0x40 | (admin.empty() ? 0 : 0x20);
        record.recordsOffset = uint8_t(recordsOffset >= 0 ? recordsOffset : end < 255 ? end : 255);
        record.sections[5] = admin;
        record.sections[6] = section;
        m_Map.Storage().Put(Tile(), mapwriter::EncodeTileRecord(record, false));
        bool found = false;
        m_Data = DBReader::TTileData();
        const DBReader::TReaderCustomization custom = Custom();
        return m_Map.Reader().GetTile(Tile(), m_Data, found, custom) && found;
    }
    DBReader::TReaderCustomization Custom() { return {DBReader::eDBAccessShared, &m_Arena, nullptr}; }
    bool Load(DBReader::ILinksProvider& provider)
    {
        return m_Map.Reader().LoadTileDetailedLinks(m_Data, m_Section.empty() ? nullptr : m_Section.data(), Custom(),
                                                    provider);
    }
    const DBReader::TTileData& Data() const { return m_Data; }
    ArenaAllocator& Arena() { return m_Arena; }

private:
    LinkRouteMap& m_Map;
    std::vector<uint8_t> m_Section;
    DBReader::TTileData m_Data = DBReader::TTileData();
    ArenaAllocator m_Arena;
};

} // namespace qortest
