// The line and area tiles of a marker collection: the level-12 cache, the rebuild that keeps the
// pieces of unchanged markers, the clipping of each part to the tile, the thinning to the screen,
// the triangles of the areas, their styles and textures.
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Engine/ApiImpl/ScreenScale.h>
#include <Engine/ApiImpl/MapViewMarkerCollections.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <vector>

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

// The current view's settings for the collection of core, and the view; null without a state.
const TMapViewState* CurrentState(const CMarkerCollectionCore& core, const CMapView*& view)
{
    view = SDK::GetCurrentMapView();
    return core.GetCurrentState(view);
}

TScreenFactor AsScreenFactor(const CMapView::TFactor& factor)
{
    TScreenFactor out;
    out.value = factor.value;
    out.valid = factor.valid;
    return out;
}

// Line widths are in the view's world units: its own DPI (not the current screen's) and its
// screen-to-world factor as lines tells it.
void ApplyViewLineStyle(const qor::MarkerRenderSettings& settings, const CMapView* view,
                        const CDataProvider_Polylines& lines, TLineProperties& line)
{
    const TScreenFactor stw = view ? lines.ScreenToWorld(*view) : TScreenFactor();
    ApplyMarkerLineStyle(settings, view ? view->GetDPI() : 0, stw.value, line);
}

// The settings the marker of a sketches item asks for: null for an expired marker, no function
// or no answer.
const qor::MarkerRenderSettings* SketchSettings(const pz::weak_ptr<const CMarkerCore>& of,
                                                const qor::MarkerCollectionRenderSettings& collection)
{
    const pz::shared_ptr<const CMarkerCore> core = of.lock();
    if (!core || !collection.markerRenderSettingsFunction)
        return nullptr;
    // A handle only to ask with: the function reads the marker, never changes it.
    const CMarker marker(pz::shared_ptr<CMarkerCore>(core, const_cast<CMarkerCore*>(core.get())));
    return collection.markerRenderSettingsFunction(qor::ApiRef<qor::Marker>(&marker));
}

// Keeps, in order, the items whose marker still has the counter they were made from, and records
// those markers in current; the items of changed or gone markers go.
template <class TItems, class F> void KeepCurrent(TItems& items, std::unordered_set<const CMarkerCore*>& current, F of)
{
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const pz::shared_ptr<const CMarkerCore> marker = of(items[i]).marker.lock();
        if (!marker || marker->m_changeCount != of(items[i]).version)
            continue;
        current.insert(marker.get());
        if (kept != i)
            items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
}

// Calls apply with the current view's settings of core and the view, under the core's read hold;
// not at all without a core or a state.
template <class F> void ForCurrentState(const pz::shared_ptr<CMarkerCollectionCore>& core, F apply)
{
    if (!core)
        return;
    CMarkerCollectionCore::TReadHold hold(*core);
    const CMapView* view = nullptr;
    if (const TMapViewState* state = CurrentState(*core, view))
        apply(*state, view);
}

// Calls apply with the settings the marker of a sketches item asks for in the current view, under
// the core's read hold; not at all without a core, a state or such settings.
template <class F>
void ForSketchSettings(const pz::shared_ptr<CMarkerCollectionCore>& core, const pz::weak_ptr<const CMarkerCore>& of,
                       F apply)
{
    ForCurrentState(core, [&of, &apply](const TMapViewState& state, const CMapView* view) {
        if (const qor::MarkerRenderSettings* own = SketchSettings(of, state.renderSettings))
            apply(*own, view);
    });
}

bool IsAxisRectangle(const pz::Vec2<int>* p)
{
    return (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[4].y) ||
           (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[4].x);
}

} // namespace

void ThinToScreen(const pz::Vec2<int>* points, size_t count, float f, pz::vector<pz::Vec2<int>>& out)
{
    out.clear();
    CScreenThinner thinner(out, f, true);
    for (size_t i = 0; i < count; ++i)
        thinner.Add(points[i]);
    thinner.Finish();
}

void ApplyMarkerLineStyle(const qor::MarkerRenderSettings& settings, int dpi, float stw, TLineProperties& line)
{
    if (settings.polylineInnerColor.Value() != 0)
        line.m_color = settings.polylineInnerColor.Value();
    if (settings.polylineOuterColor.Value() != 0)
        line.m_borderColor = settings.polylineOuterColor.Value();
    if (settings.polylineInnerSizeMM < 0 || settings.polylineOuterSizeMM < 0)
        return;
    const auto width = [dpi, stw](double mm) { return MillimetresToWorld(mm, dpi, stw); };
    line.m_width = width(settings.polylineInnerSizeMM);
    line.m_totalWidth = settings.polylineOuterSizeMM != 0 ? line.m_width + width(settings.polylineOuterSizeMM) : 0.0;
    line.m_zoomScaledWidths = 0;
}

void ApplyMarkerAreaStyle(const qor::MarkerRenderSettings& settings, TPolygonProperties& area)
{
    if (settings.polygonFillColor.Value() == 0)
        return;
    area.m_fillColor = settings.polygonFillColor.Value();
    area.m_fillOpacity = static_cast<double>(settings.polygonFillColor.a);
}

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
    const TScreenFactor wts = m_provider ? m_provider->WorldToScreen() : TScreenFactor();
    if (wts.valid)
        ThinToScreen(c.data(), c.size(), wts.value, *m_points);
    else
        m_points->assign(c.begin(), c.end());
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

    std::unordered_set<const CMarkerCore*> current;
    KeepCurrent(links, current, [](const TLink& l) -> const TLink& { return l; });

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
        const int before = cursor;
        const int n = pz::Geometry2D<int>::ClipPolyline(points, count, cursor, piece.data(), envelope);
        // A call may examine part of the line and give nothing (a line along the edge clips to no
        // run); the cursor says whether more follows.
        if (n <= 0) {
            if (cursor == before)
                break;
            continue;
        }
        TTile::TLink link;
        link.coordinates.assign(piece.begin(), piece.begin() + n);
        out.push_back(std::move(link));
    }
}

TScreenFactor CDataProvider_Polylines::ScreenToWorld(const CMapView& view) const
{
    return AsScreenFactor(view.GetSTW());
}

void CDataProvider_Polylines::UpdateProperties(unsigned, TProperties& properties) const
{
    TLineProperties* line = dynamic_cast<TLineProperties*>(&properties);
    if (!line)
        return;
    ForCurrentState(GetCore(), [this, line](const TMapViewState& state, const CMapView* view) {
        ApplyViewLineStyle(state.renderSettings, view, *this, *line);
        if (state.renderSettings.lineTexture != 0)
            line->m_textureId = static_cast<int32>(state.renderSettings.lineTexture);
    });
}


uint32 CDataProvider_Polygons::TTile::GetItemsCount(uint32) const
{
    pz::ThreadSyncLock lock(m_sync);
    return static_cast<uint32>(m_polygons.size());
}

uint32 CDataProvider_Polygons::TTile::PrepareItemsAccess(CSphereDataCameraSpecific*, const ILayerCustomization*,
                                                         IRenderLayer*)
{
    pz::ThreadSyncLock lock(m_sync);
    ++m_accesses;
    return 0;
}

void CDataProvider_Polygons::TTile::DoneItemsAccess(uint32)
{
    pz::vector<pz::shared_ptr<TPolygon>> released;
    pz::ThreadSyncLock lock(m_sync);
    if (m_accesses > 0 && --m_accesses == 0)
        released.swap(m_handedOut);
}

dp::CPolylineDataProvider::CPolylineTile::CPolyline* CDataProvider_Polygons::TTile::GetItemAt(uint32 index, uint32)
{
    pz::ThreadSyncLock lock(m_sync);
    if (index >= m_polygons.size())
        return nullptr;
    // The layer keeps the raw item while it draws; a rebuild must not free it under the layer.
    if (m_accesses > 0)
        m_handedOut.push_back(m_polygons[index]);
    return m_polygons[index].get();
}

pz::vector<pz::shared_ptr<CDataProvider_Polygons::TTile::TPolygon>> CDataProvider_Polygons::TTile::GetPolygons() const
{
    pz::ThreadSyncLock lock(m_sync);
    return m_polygons;
}

void CDataProvider_Polygons::TTile::Process(const CMarkerCollectionCore& core)
{
    const pz::Envelope<int> tile = GetTileEnvelope();
    pz::vector<pz::shared_ptr<TPolygon>> polygons = GetPolygons();
    std::unordered_set<const CMarkerCore*> current;
    KeepCurrent(polygons, current, [](const pz::shared_ptr<TPolygon>& p) -> const TPolygon& { return *p; });
    const TScreenFactor wts = m_provider->WorldToScreen();

    for (unsigned m = 0; m < core.GetMarkerCount(); ++m) {
        const CMarker* entry = core.GetMarker(m);
        const pz::shared_ptr<const CMarkerCore> marker = entry ? entry->GetCoreRef() : nullptr;
        if (!marker || current.count(marker.get()))
            continue;
        for (const CMarkerCore::TPart& part : marker->m_parts) {
            const unsigned size = part.Size();
            if (size < 3 || !Touches(part.envelope, tile))
                continue;
            pz::shared_ptr<TPolygon> polygon = pz::make_shared<TPolygon>();
            if (!polygon)
                continue;
            // The stored ring carries its first point again after the last.
            if (!m_provider->MakePolygon(part.coordinates.data(), static_cast<int>(size + 1), part.envelope, tile, wts,
                                         *polygon))
                continue;
            polygon->marker = marker;
            polygon->version = marker->m_changeCount;
            polygons.push_back(std::move(polygon));
        }
    }

    pz::ThreadSyncLock lock(m_sync);
    m_polygons.swap(polygons);
}

bool CDataProvider_Polygons::MakePolygon(const pz::Vec2<int>* ring, int count, const pz::Envelope<int>& envelope,
                                         const pz::Envelope<int>& tile, const TScreenFactor& wts,
                                         TTile::TPolygon& out) const
{
    using G = pz::Geometry2D<int>;
    // A ring that only touches the tile covers none of it; the clipper runs no pass along an edge
    // the ring does not cross, and would hand it back whole.
    if (std::max(envelope.left, tile.left) == std::min(envelope.right, tile.right) ||
        std::max(envelope.top, tile.top) == std::min(envelope.bottom, tile.bottom))
        return false;
    const unsigned bufferSize = G::GetClipPolygonBuffSize(static_cast<unsigned>(count));
    std::vector<pz::Vec2<int>> buffers(2 * static_cast<size_t>(bufferSize));
    pz::Vec2<int>* clipped = nullptr;
    const int k = G::ClipPolygon(ring, count, envelope, buffers.data(), buffers.data() + bufferSize, tile, clipped,
                                 true, true);
    if (k < 4 || !clipped)
        return false;

    if (k == 5 && IsAxisRectangle(clipped)) {
        out.vertices.assign(clipped, clipped + 5);
        const uint16_t fixed[6] = {0, 1, 3, 1, 2, 3};
        out.indexes.assign(fixed, fixed + 6);
        return out.vertices.size() == 5 && out.indexes.size() == 6;
    }

    out.vertices.clear();
    if (wts.valid && k > 100) {
        // Points on the tile's edges stay: they join the ring to its neighbours' without a gap.
        out.vertices.push_back(clipped[0]);
        for (int i = 1; i < k; ++i) {
            const pz::Vec2<int>& p = clipped[i];
            const bool onEdge = p.x == tile.left || p.x == tile.right || p.y == tile.top || p.y == tile.bottom;
            if (onEdge || CScreenThinner::FarOnScreen(p, out.vertices.back(), wts.value))
                out.vertices.push_back(p);
        }
        if (out.vertices.back() != out.vertices.front())
            out.vertices.push_back(out.vertices.front());
    } else {
        out.vertices.assign(clipped, clipped + k);
    }
    const unsigned n = static_cast<unsigned>(out.vertices.size());
    if (n < 4)
        return false;
    // The items store 16-bit indexes: a ring past them is left out rather than drawn wrong.
    const auto tooMany = [n] {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Marker ring of %u points: too many to index, left out of the tile", "SDK", __FUNCTION__, n);
        return false;
    };
    if (n - 1 > 0x10000u)
        return tooMany();

    pz::vector<G::PTriangleIndex> triangles;
    const int result = G::Triangulate(out.vertices.data(), n - 1, triangles);
    if (result != G::TriangulateDone && result != G::TriangulateStuck)
        return false;
    out.indexes.clear();
    for (const G::PTriangleIndex& t : triangles) {
        const pz::Vec2<int>& a = out.vertices[t.index0];
        const pz::Vec2<int>& b = out.vertices[t.index1];
        const pz::Vec2<int>& c = out.vertices[t.index2];
        if ((a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y))
            continue;
        if (t.index0 > 0xFFFFu || t.index1 > 0xFFFFu || t.index2 > 0xFFFFu)
            return tooMany();
        out.indexes.push_back(static_cast<uint16_t>(t.index0));
        out.indexes.push_back(static_cast<uint16_t>(t.index1));
        out.indexes.push_back(static_cast<uint16_t>(t.index2));
    }
    return !out.indexes.empty();
}

void CDataProvider_Polygons::UpdateProperties(unsigned, TProperties& properties) const
{
    TPolygonProperties* area = dynamic_cast<TPolygonProperties*>(&properties);
    if (!area)
        return;
    ForCurrentState(GetCore(), [area](const TMapViewState& state, const CMapView*) {
        ApplyMarkerAreaStyle(state.renderSettings, *area);
        if (state.renderSettings.areaTexture != 0)
            area->m_textureId = static_cast<int32>(state.renderSettings.areaTexture);
    });
}


void CDataProvider_PolylinesSketches::UpdateProperties(const dp::ITileObject& item, unsigned, TProperties& properties) const
{
    TLineProperties* line = dynamic_cast<TLineProperties*>(&properties);
    const TTile* tile = dynamic_cast<const TTile*>(&item);
    if (line && tile)
        ForSketchSettings(GetCore(), tile->GetCurrentMarker(),
                          [this, line](const qor::MarkerRenderSettings& own, const CMapView* view) {
                              ApplyViewLineStyle(own, view, *this, *line);
                          });
}

void CDataProvider_PolygonsSketches::UpdateProperties(const dp::ITileObject& item, unsigned, TProperties& properties) const
{
    TPolygonProperties* area = dynamic_cast<TPolygonProperties*>(&properties);
    const TTile::TPolygon* polygon = dynamic_cast<const TTile::TPolygon*>(&item);
    if (area && polygon)
        ForSketchSettings(GetCore(), polygon->marker, [area](const qor::MarkerRenderSettings& own, const CMapView*) {
            ApplyMarkerAreaStyle(own, *area);
        });
}

template <class Self, bool kLines> dp::TTilePtr TShapeDataProvider<Self, kLines>::CreateTile(dp::TTileId id)
{
    return pz::make_shared<typename Self::TTile>(id, static_cast<const Self*>(this));
}

template <class Self, bool kLines>
void TShapeDataProvider<Self, kLines>::BuildTile(const dp::TTilePtr& tile, const CMarkerCollectionCore& core) const
{
    if (auto* own = dynamic_cast<typename Self::TTile*>(tile.get()))
        own->Process(core);
}

template <class Self, bool kLines>
pz::shared_ptr<dp::CDataProvider> TShapeDataProvider<Self, kLines>::GetDataProvider() const
{
    return weak_from_this().lock();
}

template <class Self, bool kLines> TScreenFactor TShapeDataProvider<Self, kLines>::WorldToScreen() const
{
    const CMapView* view = SDK::GetCurrentMapView();
    return AsScreenFactor(view ? view->GetWTS() : CMapView::TFactor());
}

template <class Self, bool kLines>
void TShapeDataProvider<Self, kLines>::PrepareRendering(renderer::IRenderer* renderer) const
{
    const pz::shared_ptr<CMarkerCollectionCore> core = GetCore();
    if (!core || !renderer)
        return;
    // The view's image without its texture yet; null when there is nothing to make.
    const auto pending = [this, &core]() -> TMapViewState::TRenderSettings* {
        const CMapView* view = nullptr;
        TMapViewState* state = const_cast<TMapViewState*>(CurrentState(*core, view));
        if (!state)
            return nullptr;
        TMapViewState::TRenderSettings& settings = state->renderSettings;
        const qor::Image& image = kLines ? settings.auxiliaryImage1 : settings.auxiliaryImage2;
        const uint32_t texture = kLines ? settings.lineTexture : settings.areaTexture;
        return texture == 0 && image.getConst() && image->IsValid() ? &settings : nullptr;
    };
    {
        // Every frame asks; most find the texture made, and a rebuild reading the core need not
        // hold the frame up.
        CMarkerCollectionCore::TReadHold hold(*core);
        if (!pending())
            return;
    }
    // The texture is state of the view's settings, written here on the render thread while the
    // API thread may read them: under the core's write hold, the need checked again.
    CMarkerCollectionCore::TWriteHold hold(*core);
    TMapViewState::TRenderSettings* settings = pending();
    if (!settings)
        return;
    uint32_t& texture = kLines ? settings->lineTexture : settings->areaTexture;
    texture = CreateTexture(kLines ? settings->auxiliaryImage1 : settings->auxiliaryImage2, renderer);
    if (texture != 0)
        settings->textureOwner = renderer;
}

template class TShapeDataProvider<CDataProvider_Polylines, true>;
template class TShapeDataProvider<CDataProvider_Polygons, false>;

} // namespace qorImpl
