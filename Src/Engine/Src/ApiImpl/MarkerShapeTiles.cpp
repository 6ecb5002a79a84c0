// The line tiles of a marker collection: the level-12 cache, the rebuild that keeps the pieces of
// unchanged markers, the clipping of each part to the tile and the thinning to the screen.
#include <Engine/ApiImpl/MarkerDataProviders.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/Math/Geometry2D.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include <cstdlib>
#include <unordered_set>

namespace qorImpl {

namespace {

constexpr uint32_t kCachedLevel = 12;

// Closed test: a part lying on the tile's edge still reaches it.
bool Touches(const pz::Envelope<int>& a, const pz::Envelope<int>& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

pz::Envelope<int> SegmentEnvelope(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    return pz::Envelope<int>(a, b);
}

// The screen test: p is kept when it lies more than two pixels from q on either axis. The shift
// drops the engine units below what a view can show before the factor scales.
bool FarOnScreen(const pz::Vec2<int>& p, const pz::Vec2<int>& q, float f)
{
    const auto far = [f](int d) {
        return static_cast<unsigned>(static_cast<float>(std::abs(d >> 5)) * f) > 2u;
    };
    return far(p.x - q.x) || far(p.y - q.y);
}

} // namespace

bool MarkerShapeTileCached(dp::TTileId id, dp::TTileId& cacheId)
{
    if (qttools::TTileIdOps64::GetLevel64(id) <= kCachedLevel) {
        cacheId = id;
        return true;
    }
    // Bits 60-63 hold only the levels below 12: the grid id is the ancestor's own line.
    cacheId = qttools::CQTDef::GetParentTileId(static_cast<uint32>(id), kCachedLevel);
    return false;
}

CDataProvider_Polylines::TTile::TTile(dp::TTileId id, const CDataProvider_Polylines* provider)
    : CPolylineTile(id), m_provider(provider)
{
}

CDataProvider_Polylines::TTile::~TTile()
{
    if (m_points && m_provider)
        m_provider->FreePointsArray(m_points);
}

uint32 CDataProvider_Polylines::TTile::PrepareItemsAccess(CSphereDataCameraSpecific*, const ILayerCustomization*,
                                                          IRenderLayer*)
{
    if (!m_points && m_provider)
        m_points = m_provider->AllocPointsArray();
    return 0;
}

void CDataProvider_Polylines::TTile::DoneItemsAccess(uint32)
{
    if (m_points && m_provider)
        m_provider->FreePointsArray(m_points);
    m_points = nullptr;
}

uint32 CDataProvider_Polylines::TTile::GetItemsCount(uint32) const
{
    pz::ThreadSyncLock lock(m_sync);
    return static_cast<uint32>(m_links.size());
}

dp::CPolylineDataProvider::CPolylineTile::CPolyline* CDataProvider_Polylines::TTile::GetItemAt(uint32 index, uint32)
{
    if (!m_points)
        return nullptr;
    pz::ThreadSyncLock lock(m_sync);
    if (index >= m_links.size())
        return nullptr;
    const TLink& link = m_links[index];
    m_points->clear();
    m_currentMarker = link.marker;
    const pz::vector<pz::Vec2<int>>& c = link.coordinates;
    const CMapView* view = SDK::GetCurrentMapView();
    const CMapView::TFactor wts = view ? view->GetWTS() : CMapView::TFactor();
    if (!wts.valid || c.empty()) {
        m_points->assign(c.begin(), c.end());
        return this;
    }
    m_points->push_back(c.front());
    for (size_t i = 1; i < c.size(); ++i)
        if (FarOnScreen(c[i], m_points->back(), wts.value))
            m_points->push_back(c[i]);
    if (c.back() != m_points->back())
        m_points->push_back(c.back());
    return this;
}

uint32 CDataProvider_Polylines::TTile::GetVerticesCount() const
{
    return m_points ? static_cast<uint32>(m_points->size()) : 0;
}

const pz::Vec2<int>* CDataProvider_Polylines::TTile::GetVertices() const
{
    return m_points && !m_points->empty() ? m_points->data() : nullptr;
}

pz::vector<CDataProvider_Polylines::TTile::TLink> CDataProvider_Polylines::TTile::GetLinks() const
{
    pz::ThreadSyncLock lock(m_sync);
    return m_links;
}

void CDataProvider_Polylines::TTile::Process(const CMarkerCollectionCore& core)
{
    const pz::Envelope<int> tile = GetTileEnvelope();
    const bool closed = core.GetType() == qor::MT_Polygon;
    pz::vector<TLink> links = GetLinks();

    // Keep the pieces whose marker still has the counter they were made from; the rest go.
    std::unordered_set<const CMarkerCore*> current;
    size_t kept = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        const pz::shared_ptr<const CMarkerCore> marker = links[i].marker.lock();
        if (!marker || marker->m_changeCount != links[i].version)
            continue;
        current.insert(marker.get());
        if (kept != i)
            links[kept] = std::move(links[i]);
        ++kept;
    }
    links.resize(kept);

    for (unsigned m = 0; m < core.GetMarkerCount(); ++m) {
        const CMarker* entry = core.GetMarker(m);
        const pz::shared_ptr<const CMarkerCore> marker = entry ? entry->GetCoreRef() : nullptr;
        if (!marker || current.count(marker.get()))
            continue;
        for (const CMarkerCore::TPart& part : marker->m_parts) {
            const unsigned size = part.Size();
            if (size == 0 || !Touches(part.envelope, tile))
                continue;
            // A closed ring carries its first point again after the last.
            const unsigned count = closed && size >= 3 ? size + 1 : size;
            const pz::Vec2<int>* points = part.coordinates.data();
            if (size >= 3) {
                bool meets = false;
                for (unsigned i = 0; i + 1 < count && !meets; ++i)
                    meets = Touches(SegmentEnvelope(points[i], points[i + 1]), tile);
                if (!meets)
                    continue;
            }
            const size_t before = links.size();
            m_provider->ClipPart(points, static_cast<int>(count), tile, links);
            for (size_t i = before; i < links.size(); ++i) {
                links[i].marker = marker;
                links[i].version = marker->m_changeCount;
            }
        }
    }

    pz::ThreadSyncLock lock(m_sync);
    m_links.swap(links);
}

void CDataProvider_Polylines::ClipPart(const pz::Vec2<int>* points, int count, const pz::Envelope<int>& envelope,
                                       pz::vector<TTile::TLink>& out) const
{
    pz::vector<pz::Vec2<int>> piece;
    piece.resize(static_cast<size_t>(count));
    if (piece.size() != static_cast<size_t>(count))
        return;
    int cursor = 0;
    while (cursor != -1) {
        const int n = pz::Geometry2D<int>::ClipPolyline(points, count, cursor, piece.data(), envelope);
        // Nothing left inside (a line along the edge clips to no run).
        if (n <= 0)
            break;
        TTile::TLink link;
        link.coordinates.assign(piece.begin(), piece.begin() + n);
        out.push_back(std::move(link));
    }
}

dp::TTilePtr CDataProvider_Polylines::CreateTile(dp::TTileId id)
{
    return pz::make_shared<TTile>(id, this);
}

void CDataProvider_Polylines::BuildTile(const dp::TTilePtr& tile, const CMarkerCollectionCore& core) const
{
    if (TTile* own = dynamic_cast<TTile*>(tile.get()))
        own->Process(core);
}

} // namespace qorImpl
