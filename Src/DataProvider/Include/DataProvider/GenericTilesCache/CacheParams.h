#pragma once
// The configuration of one generic tiles cache: its format version, page geometry, zones cache
// size, the tile-id operations it groups tiles into zones with, and its out-of-space callback.
#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

namespace dp {
namespace cache {

struct TCacheParams {
    using TGetLevel = uint32 (*)(uint64 tileId);
    using TBuildId = uint64 (*)(uint32 x, uint32 y, uint32 level);
    using TUnbuildId = void (*)(uint64 tileId, uint32& x, uint32& y, uint32& level);

    // The largest page a page file may have; a larger one in a file is damage.
    static constexpr uint32 kMaxPageSize = 1024 * 1024;

    // The arguments come in another order than the members. A page size of 0 means 4096 and is
    // rounded up to whole storage units, at most kMaxPageSize; a zones cache size of 0 means 256.
    TCacheParams(uint32 version, uint32 pageSize, TGetLevel getLevel, TBuildId buildId, TUnbuildId unbuildId,
                 uint32 zonesCacheSize, pz::function<void> outOfSpace, uint32 fullCoverageMinLevel);

    uint32 m_version;
    uint32 m_pageSize;
    uint32 m_zonesCacheSize;
    TGetLevel m_getLevel;
    TBuildId m_buildId;
    TUnbuildId m_unbuildId;
    pz::function<void> m_outOfSpace; // may be empty
    uint32 m_fullCoverageMinLevel;
};

} // namespace cache
} // namespace dp
