// The traffic tile's two views, and the cut of its lines at the shown routes.
#include <Engine/MapOverlay/Traffic/OverlayTrafficTile.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/MapOverlay/Traffic/TrafficIcon.h>
#include <Engine/MapOverlay/TrafficItem.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/SphereViewState.h>

namespace overlay_traffic_tile {

// Only the finest tiles hold links that a route can share.
constexpr uint32 kSplitLevel = 12;

bool IsSplitLevel(dp::TTileId id) { return qttools::TTileIdOps64::GetLevel64(id) == kSplitLevel; }

CTrafficItem* TrafficLine(const pz::shared_ptr<IOverlayGeometry>& entry)
{
    return entry ? dynamic_cast<CTrafficItem*>(entry.get()) : nullptr;
}

void LendPoints(const TOverlayGeometryList& lines, CTrafficItem::TPoints* points)
{
    for (const pz::shared_ptr<IOverlayGeometry>& entry : lines)
        if (CTrafficItem* line = TrafficLine(entry))
            line->SetPointsArray(points);
}

} // namespace overlay_traffic_tile

using namespace overlay_traffic_tile;

COverlayTrafficTile::COverlayTrafficTile(uint64 tileId)
    : COverlayQuadtreeTile(uint32(tileId)), dp::IComboTile(uint32(tileId)), m_polylineTile(this, uint32(tileId)),
      m_symbolTile(this, uint32(tileId))
{
}

COverlayTrafficTile::CPolylineTile::~CPolylineTile()
{
    // A pass left open: the lender gets its array back rather than losing it, and no line that
    // outlives the tile keeps pointing at it. The owner's lists are still alive here. No other
    // pass can be open: its view would hold the tile.
    if (!IsSplitLevel(m_id))
        return;
    EndPass();
    if (m_passSync.IsHeldByCaller())
        m_passSync.StopSync();
}

uint32 COverlayTrafficTile::CPolylineTile::PrepareItemsAccess(CSphereDataCameraSpecific* view,
                                                              const ILayerCustomization*, IRenderLayer*)
{
    if (view)
        CTrafficItem_DetLevel::m_fInvArcCosMedian.store(1.0f / view->GetArcCosMedian(), std::memory_order_relaxed);
    const TOverlayGeometryList& own = m_owner->m_geometries;
    if (own.empty() || !IsSplitLevel(m_id))
        return 0;

    // Held until DoneItemsAccess; a pass this thread left open is still held, and gives its
    // array back before the next one borrows.
    if (!m_passSync.IsHeldByCaller())
        m_passSync.StartSync();
    EndPass();
    m_lender = dp::CDataProviderController::HoldInstance();
    m_pointsArray = m_lender ? m_lender->AllocPointsArray() : nullptr;

    if (qorImpl::CMapView::IsTrafficRouteTile(uint32(m_id)))
        m_preparedLines = pz::make_shared<TOverlayGeometryList>();
    if (!m_preparedLines) {
        LendPoints(own, m_pointsArray);
        return 0;
    }
    for (const pz::shared_ptr<IOverlayGeometry>& entry : own) {
        CTrafficItem* line = TrafficLine(entry);
        if (!line) {
            // Not a traffic line (an empty entry): kept, so that the list stays the tile's.
            m_preparedLines->push_back(entry);
            continue;
        }
        const CTrafficItem_DetLevel* detailed = dynamic_cast<const CTrafficItem_DetLevel*>(line);
        if (detailed && detailed->SplitOverRouteTraffic(*m_preparedLines, m_pointsArray))
            continue;
        line->SetPointsArray(m_pointsArray);
        m_preparedLines->push_back(entry);
    }
    return 0;
}

uint32 COverlayTrafficTile::CPolylineTile::GetItemsCount(uint32) const { return uint32(Lines().size()); }

dp::CPolylineDataProvider::CPolylineTile::CPolyline* COverlayTrafficTile::CPolylineTile::GetItemAt(uint32 index, uint32)
{
    const TOverlayGeometryList& lines = Lines();
    return index < lines.size() ? TrafficLine(lines[index]) : nullptr;
}

void COverlayTrafficTile::CPolylineTile::DoneItemsAccess(uint32)
{
    if (!IsSplitLevel(m_id))
        return;
    // A pass that prepared nothing (no lines) holds nothing yet: it is held for the clean-up.
    if (!m_passSync.IsHeldByCaller())
        m_passSync.StartSync();
    EndPass();
    m_passSync.StopSync();
}

void COverlayTrafficTile::CPolylineTile::EndPass()
{
    LendPoints(Lines(), nullptr);
    m_preparedLines.reset();
    if (m_pointsArray && m_lender)
        m_lender->FreePointsArray(m_pointsArray);
    m_pointsArray = nullptr;
    m_lender.reset();
}

uint32 COverlayTrafficTile::CSymbolTile::GetItemsCount(uint32) const { return uint32(m_owner->m_icons.size()); }

pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol> COverlayTrafficTile::CSymbolTile::GetItemAt(uint32 index,
                                                                                                          uint32)
{
    const TOverlayItemIconList& icons = m_owner->m_icons;
    CTrafficIcon* icon =
        index < icons.size() && icons[index] ? dynamic_cast<CTrafficIcon*>(icons[index].get()) : nullptr;
    if (!icon)
        return pz::shared_ptr<CSymbol>();
    return pz::shared_ptr<CSymbol>(icons[index], static_cast<CSymbol*>(icon));
}
