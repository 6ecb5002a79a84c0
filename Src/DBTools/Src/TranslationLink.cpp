// The link under the first coordinate of an outside route.
#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>

#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/Log.h>

namespace {

// Segments whose box grown by this many map units misses the position are not measured.
constexpr int kTranslationBox = 150;
// At most 100 map units (about 3.5 m) from a segment.
constexpr uint64 kMaxSquareDistance = 10000;
// Points, routing and attributes.
constexpr uint32 kTranslationReadFlags = 0xE02;

} // namespace

bool CDBTools::GetClosestTranslationLink(pz::vec2i position, unsigned int meters, DBReader::TNodePaths::TLink& link)
{
    pz::Chronometer watch;
    watch.Start();
    TTilesList tiles;
    GetTilesNear(position, meters, tiles);
    uint64 best = 0xFFFFFFFFu;
    const bool ok = CollectLinks(
        tiles,
        [&](DBReader::TLinkAllData& data, DBReader::TLinkRoutingData&, TSearchInfo& info) {
            if (!data.m_pPoints)
                return true;
            for (int32 k = 0; k + 1 < data.m_nNumPoints; ++k) {
                const pz::Vec2<int>& a = data.m_pPoints[k];
                const pz::Vec2<int>& b = data.m_pPoints[k + 1];
                pz::Envelope<int> box(a, b);
                box.Inflate(kTranslationBox, kTranslationBox);
                if (!box.PointInEnvelope(position))
                    continue;
                const uint64 d = uint64(pz::Geometry2D<int>::SquareDistanceToSegment(a, b, position));
                if (d <= kMaxSquareDistance && d < best) {
                    link.m_uiOffset = data.m_uiOffset;
                    link.m_uiTileId = info.m_TileId;
                    best = d;
                }
            }
            return true;
        },
        kTranslationReadFlags);
    if (!ok)
        return false;
    watch.Stop();
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> GRAPHHOPPER --- Matched first coordinate in %.2lfms", "DBTools", PZ_FUNC_NAME,
              watch.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds));
    return true;
}
