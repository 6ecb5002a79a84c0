#pragma once
// Storage zones: a tile store groups the tiles of a band of levels that lie under one tile of the
// band's top level (the zone root) into one zone, named by the root's id, and finds a tile's slot
// in it by an index. Inside a zone the tiles are numbered from the band's deepest level up to the
// root, row by row within a level, column fastest:
//
//   index:  0 .. 4^d - 1          the deepest level (d = last - zone)
//           ... 4^(d-1) more      the level above
//           count - 1             the root, count = (4^(d+1) - 1) / 3
//
// The derived class fixes the id format (32-bit tile grid ids or 64-bit tile ids) and the four
// bands; everything is arithmetic on column, row and level, no tables.
#include <QTreeTools/QTreeIdOps.h>

#include <Platform/Types.h>
#include <Platform/Utils/System.h>

namespace qttools {

template <class T> class CQTreeZonesDef {
public:
    struct TBand {
        uint32 m_nZoneLevel = 0; // the level of the zone roots
        uint32 m_nLastLevel = 0; // the deepest level of the band
        uint32 m_nTileCount = 0; // tiles in one zone of the band
    };
    // A band is at most this many levels below its roots, so that a zone's count fits 32 bits.
    static constexpr uint32 MaxBandDepth = 15;

    virtual ~CQTreeZonesDef() = default;

    virtual T BuildID(uint32 column, uint32 row, uint32 level) const = 0;
    // A value that is no tile gives a level outside every band (TTileIdOps::InvalidLevel).
    virtual void UnbuildID(T id, uint32& column, uint32& row, uint32& level) const = 0;
    virtual uint32 GetLevel(T id) const = 0;

    // The zone id of a tile and, when index is not null, its index inside the zone; a tile outside
    // its band's levels (or a value that is no tile) has no zone: 0, and the index ~0.
    T GetZoneId(T id, uint32* index) const
    {
        uint32 column, row, level;
        UnbuildID(id, column, row, level);
        const TBand& band = ChooseBand(level);
        if (level < band.m_nZoneLevel || level > band.m_nLastLevel) {
            if (index)
                *index = ~0u;
            return T(0);
        }
        const uint32 g = level - band.m_nZoneLevel;
        if (index) {
            const uint64 deeper = ((Pow4(band.m_nLastLevel - level) - 1) / 3) * Pow4(g + 1);
            const uint32 mask = (1u << g) - 1u;
            *index = uint32(deeper) + (column & mask) + ((row & mask) << g);
        }
        return BuildID(column >> g, row >> g, band.m_nZoneLevel);
    }

    // The tile at an index inside a zone; 0 when the id is not a zone root of its band or the
    // index is not below the band's tile count.
    T GetTileId(T zoneId, uint32 index) const
    {
        uint32 column, row, level;
        UnbuildID(zoneId, column, row, level);
        const TBand& band = ChooseBand(level);
        if (level != band.m_nZoneLevel || index >= band.m_nTileCount)
            return T(0);
        uint32 g = band.m_nLastLevel - band.m_nZoneLevel;
        // Ends: the index is below the sum of 4^g over the band's levels.
        while (index >= Pow4(g)) {
            index -= uint32(Pow4(g));
            --g;
        }
        return BuildID((column << g) + (index & ((1u << g) - 1u)), (row << g) + (index >> g), level + g);
    }

    const TBand& GetBand(uint32 band) const { return m_Bands[band & 3u]; }
    // The tiles in one zone of the band that a level falls in (what GetTileId numbers).
    uint32 GetZoneTileCount(uint32 level) const { return ChooseBand(level).m_nTileCount; }
    // The size of the biggest zone, for sizing a store's tables.
    uint32 GetMaxTileCount() const { return m_nMaxTileCount; }

protected:
    // Sets band 0 (deepest levels) .. 3 (top levels); false, with an assertion and the band left
    // as it was, for levels that do not make a band.
    bool SetBand(uint32 band, uint32 zoneLevel, uint32 lastLevel)
    {
        const bool valid = band < 4 && zoneLevel <= lastLevel && lastLevel - zoneLevel <= MaxBandDepth;
        PZ_ASSERT(valid);
        if (!valid)
            return false;
        TBand& b = m_Bands[band];
        b.m_nZoneLevel = zoneLevel;
        b.m_nLastLevel = lastLevel;
        b.m_nTileCount = uint32((Pow4(lastLevel - zoneLevel + 1) - 1) / 3);
        UpdateMaxTileCount();
        return true;
    }
    // Sets a band without levels, (zoneLevel, zoneLevel - 1) and no tile, where the band above
    // already starts at that level: no tile chooses it. False, as SetBand, for band 4 and up or
    // zone level 0.
    bool SetEmptyBand(uint32 band, uint32 zoneLevel)
    {
        const bool valid = band < 4 && zoneLevel > 0;
        PZ_ASSERT(valid);
        if (!valid)
            return false;
        m_Bands[band] = TBand{zoneLevel, zoneLevel - 1, 0};
        UpdateMaxTileCount();
        return true;
    }

private:
    static uint64 Pow4(uint32 n) { return uint64(1) << (2 * n); }

    void UpdateMaxTileCount()
    {
        m_nMaxTileCount = 0;
        for (const TBand& each : m_Bands)
            m_nMaxTileCount = each.m_nTileCount > m_nMaxTileCount ? each.m_nTileCount : m_nMaxTileCount;
    }

    const TBand& ChooseBand(uint32 level) const
    {
        if (level >= m_Bands[0].m_nZoneLevel)
            return m_Bands[0];
        if (level <= m_Bands[3].m_nLastLevel)
            return m_Bands[3];
        if (level >= m_Bands[1].m_nZoneLevel)
            return m_Bands[1];
        return m_Bands[2];
    }

    TBand m_Bands[4];
    uint32 m_nMaxTileCount = 0;
};

} // namespace qttools
