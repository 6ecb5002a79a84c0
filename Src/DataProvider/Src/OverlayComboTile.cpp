/*
 * Fills a tile's symbol, polygon and polyline lists by asking the provider's listener to create an
 * object for each accepted item. The three PrepareItemsAccess methods pass a fill callback to
 * FillItemsOnce with the tile's shared m_fillSync, and walk the items through ForEachItem.
 * Polygons feed two lists: the polygon itself, and polylines for its outline without the edges
 * made by the tile cut.
 */
#include <DataProvider/OverlayTile.h>

#include "ComboTileFill.h"

#include <cmath>

namespace dp {

using CItem = COverlayDataProvider::COverlayItemData;

namespace overlaycombotile_detail {

// The border distance is 64 units, and the border tests look only at vertices flagged eOnBorder.
constexpr TOutlineRules kOverlayOutline{64, true};

// Toward zero, held inside 32 bits: a point far off the tile stays far off it.
int Truncate(double v)
{
    // Only NaN differs from itself. It has to go first, since it would fail both range tests below
    // and reach the cast.
    if (!(v == v))
        return 0;
    // Converting a double outside the range of int is undefined, so the limits are tested before
    // the cast: 3e9 becomes 2147483647.
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}

pz::vector<TOutlinePoint> OutlinePoints(const CItem& item)
{
    const pz::vector<tb::TSerialPoint>& source = item.GetPoints();
    pz::vector<TOutlinePoint> points;
    points.resize(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        points[i].pos = pz::Vec2<int>(Truncate(source[i].m_x), Truncate(source[i].m_y));
        // Other bits of the tag are dropped: a tag of 7 becomes 3.
        points[i].flags = source[i].m_tag & (TOutlinePoint::eOnBorder | TOutlinePoint::eCut);
    }
    return points;
}

// Walks the items the calling layer accepts, with the provider held and its listener kept for the
// walk; nothing without a provider or a listener, or once the sub-tile's data expired.
template <class Each>
void ForEachItem(COverlayTile& tile, ITile& sub, IRenderLayer* layer, Each each)
{
    // Declared before the call object, so it is destroyed after it: the call's destructor still
    // uses the provider.
    const pz::shared_ptr<COverlayDataProvider> provider = tile.GetProvider();
    if (!provider)
        return;
    COverlayDataProvider::CListenerCall call(*provider);
    if (!call || provider->IsTileDataExpired(sub))
        return;
    for (const pz::shared_ptr<CItem>& item : tile.GetSerialFeats())
        if (item && !IsItemFilteredOut(*item, layer))
            each(*call.operator->(), item);
}

} // namespace overlaycombotile_detail

using namespace overlaycombotile_detail;

pz::shared_ptr<CItem> CItem::CopyPiece(uint32 first, uint32 count) const
{
    pz::shared_ptr<CItem> copy = pz::make_shared<CItem>(*this);
    if (!copy)
        return copy;
    // The range is taken from this item's points, not the copy's, as assign would invalidate
    // iterators into its own list. first + count must not exceed the point count.
    const auto begin = m_points.begin() + first;
    copy->m_points.assign(begin, begin + count);
    return copy;
}

uint32 COverlayTile::COverlaySymbolTile::PrepareItemsAccess(CSphereDataCameraSpecific*, const ILayerCustomization*,
                                                            IRenderLayer* layer)
{
    FillItemsOnce(m_tile->m_fillSync, m_items, m_count, [&](TSymbols& items) {
        ForEachItem(*m_tile, *this, layer, [&](COverlayDataProvider::IListener& listener, const pz::shared_ptr<CItem>& item) {
            AppendItem(items, listener.CreateSymbol(item));
        });
    });
    return 0;
}

uint32 COverlayTile::COverlayPolygonTile::PrepareItemsAccess(CSphereDataCameraSpecific*, const ILayerCustomization*,
                                                             IRenderLayer* layer)
{
    FillItemsOnce(m_tile->m_fillSync, m_items, m_count, [&](TPolygons& items) {
        ForEachItem(*m_tile, *this, layer, [&](COverlayDataProvider::IListener& listener, const pz::shared_ptr<CItem>& item) {
            // Type 4 is a polygon, 2 a line and 0 a point, as IsItemFilteredOut names them.
            if (item->GetGeometryType() == 4)
                AppendItem(items, listener.CreatePolygon(item));
        });
    });
    return 0;
}

uint32 COverlayTile::COverlayPolylineTile::PrepareItemsAccess(CSphereDataCameraSpecific*, const ILayerCustomization*,
                                                              IRenderLayer* layer)
{
    FillItemsOnce(m_tile->m_fillSync, m_items, m_count, [&](TPolylines& items) {
        const pz::Envelope<int> envelope = m_tile->GetTileEnvelope();
        ForEachItem(*m_tile, *this, layer, [&](COverlayDataProvider::IListener& listener, const pz::shared_ptr<CItem>& item) {
            if (item->GetGeometryType() == 2) {
                AppendItem(items, listener.CreatePolyline(item));
            } else if (item->GetGeometryType() == 4) {
                // The first callback adds the item as it is, the second a copy cut down to one
                // piece. OutlinePoints gives one vertex per item point, so the piece's indices fit
                // the item.
                ForEachOutlinePiece(
                    OutlinePoints(*item), envelope, kOverlayOutline,
                    [&] { AppendItem(items, listener.CreatePolyline(item)); },
                    [&](uint32 first, uint32 count) {
                        if (pz::shared_ptr<CItem> piece = item->CopyPiece(first, count))
                            AppendItem(items, listener.CreatePolyline(piece));
                    });
            }
        });
    });
    return 0;
}

} // namespace dp
