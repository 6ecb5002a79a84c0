// The record boxes of the tiles the links walk for map matching read last.
#include "MMTileShapes.h"

#include <DBReader/MapDBReader.h>

#include <cstring>

namespace dbtools {

namespace {

// A walk meets a few tiles; consecutive positions meet mostly the same ones.
constexpr size_t kMaxTiles = 32;
// Counts the section bytes alone, not the records kept beside them. Keep turns away a section
// above a quarter of this, 262144 bytes, so one tile cannot push out nearly all the others.
constexpr size_t kMaxBytes = 1024 * 1024;

// Compares the header field by field, down to the size and offset of every section, so a tile
// whose id stayed but whose data moved or changed counts as another.
bool SameTile(const DBReader::TTileData& a, const DBReader::TTileData& b)
{
    if (a.m_uiID != b.m_uiID || a.m_Envelope != b.m_Envelope || a.m_RecordsOffset != b.m_RecordsOffset ||
        a.m_Flags != b.m_Flags || a.m_Level != b.m_Level)
        return false;
    for (uint32 s = 0; s < DBReader::eTileSectionCount; ++s)
        if (a.m_SectionSize[s] != b.m_SectionSize[s] || a.m_SectionOffset[s] != b.m_SectionOffset[s])
            return false;
    return true;
}

} // namespace

// Find and Keep both call this first, so no entry outlives the reader and base values it was read
// with.
void CMMTileShapes::Bind(const pz::shared_ptr<DBReader::CDBReader>& reader)
{
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    // The weak reference keeps the reader's count alive, so that another reader cannot come to
    // share its identity.
    if (m_reader._get_ref() == reader._get_ref() && !m_reader.expired() && m_values == values)
        return;
    m_tiles.clear();
    m_bytes = 0;
    m_reader = reader;
    m_values = values;
}

const pz::vector<CMMTileShapes::TRecord>* CMMTileShapes::Find(const pz::shared_ptr<DBReader::CDBReader>& reader,
                                                              const DBReader::TTileData& tile, const uint8* records,
                                                              uint32 bytes)
{
    Bind(reader);
    for (TTile& t : m_tiles) {
        if (t.tile.m_uiID != tile.m_uiID)
            continue;
        // Keep leaves at most one entry per tile id, so a mismatch here settles the search. The
        // comparison is skipped for zero bytes, where either pointer may be null.
        if (!SameTile(t.tile, tile) || t.bytes.size() != bytes || (bytes && std::memcmp(t.bytes.data(), records, bytes) != 0))
            return nullptr;
        t.lastUse = ++m_uses;
        // Points into m_tiles: the next Keep, or a Find with another reader, may move or drop the
        // entry.
        return &t.records;
    }
    return nullptr;
}

void CMMTileShapes::Keep(const pz::shared_ptr<DBReader::CDBReader>& reader, const DBReader::TTileData& tile,
                         const uint8* records, uint32 bytes, const pz::vector<TRecord>& walked)
{
    Bind(reader);
    if (bytes > kMaxBytes / 4)
        return;
    // A tile kept before with other content is replaced.
    for (size_t i = 0; i < m_tiles.size(); ++i)
        if (m_tiles[i].tile.m_uiID == tile.m_uiID) {
            m_bytes -= m_tiles[i].bytes.size();
            m_tiles.erase(m_tiles.begin() + i);
            break;
        }
    // The new section is at most a quarter of the limit, so the loop ends at the latest when the
    // cache is empty.
    while (!m_tiles.empty() && (m_tiles.size() >= kMaxTiles || m_bytes + bytes > kMaxBytes)) {
        size_t oldest = 0;
        for (size_t i = 1; i < m_tiles.size(); ++i)
            if (m_tiles[i].lastUse < m_tiles[oldest].lastUse)
                oldest = i;
        m_bytes -= m_tiles[oldest].bytes.size();
        m_tiles.erase(m_tiles.begin() + oldest);
    }
    TTile t;
    t.tile = tile;
    t.bytes.resize(bytes);
    t.records = walked;
    // A vector that could not get its memory stays short. Giving up here leaves m_bytes untouched.
    if (t.bytes.size() != bytes || t.records.size() != walked.size())
        return;
    if (bytes)
        std::memcpy(t.bytes.data(), records, bytes);
    t.lastUse = ++m_uses;
    const size_t before = m_tiles.size();
    m_tiles.push_back(std::move(t));
    if (m_tiles.size() != before + 1)
        return;
    // Added only once the entry is really in the list, so m_bytes stays the sum of the kept
    // sections and the subtractions above cannot run below zero.
    m_bytes += bytes;
}

} // namespace dbtools
