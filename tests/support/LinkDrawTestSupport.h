#pragma once
// Single-link draw reads for the tests, fuzz targets and benchmark: a tile of a route map whose
// detailed-links section holds the given records, read one link at a time with the caller's copy
// of the records area, without it, or through the chunked read.
#include <DBReader/LinkAllData.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/DetailedLinkWriter.h>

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
