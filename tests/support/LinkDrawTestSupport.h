#pragma once
// Single-link draw reads for the tests, fuzz targets and benchmark: a tile of a route map whose
// detailed-links section holds the given records, read one link at a time with the caller's copy
// of the records area, without it, or through the chunked read.
#include <DBReader/LinkAllData.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/TileRecordWriter.h>

#include <cstring>

#include "support/DetailedLinksTestSupport.h"

#include <vector>

namespace qortest {

enum class EDrawRead { eBuffer, eNoBuffer, eChunked };

class LinkDrawTile {
public:
    explicit LinkDrawTile(LinkRouteMap& map) : m_Map(map), m_Tile(map), m_Points(1000) {}

    // One z-level group of the records; the offsets of the records are kept.
    bool Put(const std::vector<std::vector<uint8_t>>& records, const std::vector<uint8_t>& admin = {})
    {
        m_Offsets.clear();
        m_Records.clear();
        for (const std::vector<uint8_t>& r : records) {
            m_Offsets.push_back(uint32(m_Records.size()));
            m_Records.insert(m_Records.end(), r.begin(), r.end());
        }
        return m_Tile.Put(DetailedLinksSection({{uint32(records.size()), false}}, records), admin);
    }
    bool Put(const std::vector<mapwriter::TDetailedLinkDesc>& links, const std::vector<uint8_t>& admin = {})
    {
        std::vector<std::vector<uint8_t>> records;
        for (const mapwriter::TDetailedLinkDesc& d : links)
            records.push_back(mapwriter::EncodeDetailedLink(d, m_Map.Params()));
        return Put(records, admin);
    }
    uint32 Offset(size_t i) const { return m_Offsets[i]; }
    uint32 Length(size_t i) const
    {
        return uint32((i + 1 < m_Offsets.size() ? m_Offsets[i + 1] : m_Records.size()) - m_Offsets[i]);
    }
    // ReadLinkDraw's result (chunked: the record's length on success, -1 on failure).
    int Read(DBReader::TLinkAllData& data, uint32 offset, uint16 mask, EDrawRead how,
             DBReader::TLinkAddressPoints* addressPoints = nullptr, uint8 group = 0)
    {
        if (data.m_pPoints == nullptr && m_bPoints)
            data.m_pPoints = m_Points.data();
        const DBReader::TReaderCustomization custom = m_Tile.Custom();
        DBReader::CDBReader& reader = m_Map.Reader();
        switch (how) {
        case EDrawRead::eBuffer:
            return reader.ReadLinkDraw(DetailedLinksTile::Tile(), offset, m_Records.data(), &data, mask, addressPoints,
                                       custom, group);
        case EDrawRead::eNoBuffer:
            return reader.ReadLinkDraw(DetailedLinksTile::Tile(), offset, nullptr, &data, mask, addressPoints, custom, group);
        case EDrawRead::eChunked:
            return reader.ReadLinkDraw_ChunkRead(DetailedLinksTile::Tile(), offset, &data, mask, custom, group) ? 1 : -1;
        }
        return -1;
    }
    // Serves the tile's reads from a copy of its record, except that the nth read of size bytes
    // (0: every one) brings nothing.
    void FailReads(uint32 size, int nth)
    {
        mapwriter::TTileRecordDesc record;
        record.id = DetailedLinksTile::Tile();
        record.sectionFlags = 0x40;
        record.recordsOffset = uint8(m_Tile.Data().m_RecordsOffset);
        record.sections[6] = mapwriter::EncodeZLevels({{uint32(m_Offsets.size()), false}});
        record.sections[6].insert(record.sections[6].end(), m_Records.begin(), m_Records.end());
        const std::vector<uint8_t> stored = mapwriter::EncodeTileRecord(record, false);
        int seen = 0;
        m_Map.Storage().m_ReadThrough = [stored, size, nth, seen](uint32, uint32 offset, uint8* buffer, uint32 want) mutable {
            if (want == size && (nth == 0 || ++seen == nth))
                return uint32(0);
            if (offset >= stored.size())
                return uint32(0);
            const uint32 n = want < stored.size() - offset ? want : uint32(stored.size() - offset);
            std::memcpy(buffer, stored.data() + offset, n);
            return n;
        };
    }
    DetailedLinksTile& Tile() { return m_Tile; }
    std::vector<uint8_t>& Records() { return m_Records; }
    // Off: reads decode the points without an array.
    bool m_bPoints = true;

private:
    LinkRouteMap& m_Map;
    DetailedLinksTile m_Tile;
    std::vector<pz::Vec2<int>> m_Points;
    std::vector<uint8_t> m_Records;
    std::vector<uint32> m_Offsets;
};

} // namespace qortest
