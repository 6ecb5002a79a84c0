// Distances of the candidate queues: from the reference position to a record, a tile and the
// current map's rectangle.
#include <Search/SSearchResults.h>

#include <DBTools/WGS84Utils.h>
#include <QTreeTools/QTreeDef.h>
#include <Search/SSearchEngine.h>

#include <algorithm>
#include <cmath>

namespace {

const qttools::CQTDef sQTDef;

pz::Vec2<int> Reference(const CSSearchEngine* engine)
{
    return engine ? engine->m_position : pz::Vec2<int>(0, 0);
}

// WGS84 metres to the nearest point of e (each coordinate clamped into it); 0 inside, where the
// right and bottom edges belong to the neighbours.
uint32 DistanceToEnvelope(const pz::Vec2<int>& ref, const pz::Envelope<int>& e)
{
    if (e.PointInEnvelope(ref))
        return 0;
    const pz::Vec2<int> nearest(std::min(std::max(ref.x, e.left), e.right), std::min(std::max(ref.y, e.top), e.bottom));
    return CWGS84Utils::GetGlobalDistMWGS84(ref, nearest);
}

} // namespace

float CSSearchResults::ScaledLongitude(int x, int y)
{
    const float radians = float(y) / 3200000.0f * 0.017453292f;
    return float(x) * std::max(0.34f, std::cos(radians));
}

uint32 CSSearchResults::GetDistance(pz::Vec2<int> p, const pz::Vec2<int>& ref, bool scaleX)
{
    // Single precision as the rankings were made: equal rounded distances tie the same way.
    const float x = scaleX ? ScaledLongitude(p.x, p.y) : float(p.x);
    const float dx = x - float(ref.x);
    const double dy = double(int64(p.y) - int64(ref.y));
    const double d = std::sqrt(double(dx) * double(dx) + dy * dy) + 0.5;
    return d >= 4294967295.0 ? 0xFFFFFFFFu : uint32(d);
}

uint32 CSSearchResults::GetDistanceToSquare(uint32 tileId)
{
    pz::Envelope<int> e;
    sQTDef.GetTileEnvelope(tileId, e);
    return DistanceToEnvelope(Reference(m_engine), e);
}

uint32 CSSearchResults::GetDistanceToMapRectangle()
{
    const CSSearchMaps* maps = m_engine ? m_engine->m_pMaps : nullptr;
    return DistanceToEnvelope(Reference(m_engine), maps ? maps->GetMapEnvelope() : pz::Envelope<int>());
}

uint32 CSSearchResults::EstimateTilesToSquare(uint32 tileId)
{
    pz::Envelope<int> e;
    sQTDef.GetTileEnvelope(tileId, e);
    const pz::Vec2<int> ref = Reference(m_engine);
    const int64 gapX = ref.x < e.left ? int64(e.left) - ref.x : ref.x >= e.right ? int64(ref.x) - e.right : 0;
    const int64 gapY = ref.y < e.top ? int64(e.top) - ref.y : ref.y >= e.bottom ? int64(ref.y) - e.bottom : 0;
    return uint32(std::min<int64>(std::max(gapX, gapY), 0xFFFFFFFFll));
}
