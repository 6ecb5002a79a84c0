#include <DataProvider/GenericTilesCache/CacheParams.h>
#include <Platform/Utils/System.h>

namespace dp {
namespace cache {

TCacheParams::TCacheParams(uint32 version, uint32 pageSize, TGetLevel getLevel, TBuildId buildId, TUnbuildId unbuildId,
                           uint32 zonesCacheSize, pz::function<void> outOfSpace, uint32 fullCoverageMinLevel)
    : m_version(version), m_pageSize(pageSize ? pageSize : 4096), m_zonesCacheSize(zonesCacheSize ? zonesCacheSize : 256),
      m_getLevel(getLevel), m_buildId(buildId), m_unbuildId(unbuildId), m_outOfSpace(std::move(outOfSpace)),
      m_fullCoverageMinLevel(fullCoverageMinLevel)
{
    // Pages are whole storage units, so that a page never straddles two of the disk's blocks.
    const uint64 unit = pz::System::GetStorageUnitSize();
    const uint64 rounded = (static_cast<uint64>(m_pageSize) - 1) / unit * unit + unit;
    // A larger page makes a file its own reader refuses (the cache would be dropped at every
    // open), and near 2^32 the rounding would wrap to 0.
    m_pageSize = rounded < kMaxPageSize ? static_cast<uint32>(rounded) : kMaxPageSize;
}

} // namespace cache
} // namespace dp
