#include <DataProvider/ForeignTile.h>

#include "ComboTileFill.h"

namespace dp {

using CFdwData = CFdwDataSource::CFdwDataTile::CFdwData;

namespace foreigncombotile_detail {

constexpr TOutlineRules kForeignOutline{256, false};

// Foreign vertices have no border flags: every test applies; cut vertices are listed by index.
pz::vector<TOutlinePoint> OutlinePoints(const CFdwData& data)
{
    const uint32 n = data.GetCoordinatesCount();
    pz::vector<TOutlinePoint> points;
    points.resize(n);
    const pz::Vec2<int>* coords = data.GetCoordinates();
    for (uint32 i = 0; i < n; ++i) {
        points[i].pos = coords[i];
        points[i].flags = TOutlinePoint::eOnBorder;
    }
    MarkCutVertices(data.GetClipVertexIdxs(), data.GetClipVertexIdxsCount(), points);
    return points;
}

// Walks the tile's valid data objects unless its data expired; false when it did not walk.
template <class Each>
bool ForEachData(CForeignTile& tile, ITile& sub, Each each)
{
    CForeignDatabaseProvider* provider = tile.m_provider;
    if (!provider || provider->IsTileDataExpired(sub))
        return false;
    for (const pz::shared_ptr<CFdwData>& data : tile.GetData())
        if (data && data->IsValid())
            each(*provider, data);
    return true;
}

} // namespace foreigncombotile_detail

using namespace foreigncombotile_detail;

pz::shared_ptr<CFdwData> CFdwData::CopyPiece(uint32 first, uint32 count) const
{
    pz::shared_ptr<CFdwData> copy = pz::make_shared<CFdwData>(*this);
    if (!copy)
        return copy;
    const auto begin = m_feature.coordinates.begin() + first;
    copy->m_feature.coordinates.assign(begin, begin + count);
    return copy;
}

uint32 CForeignTile::CFdwSymbolTile::PrepareItemsAccess(CSphereDataCameraSpecific*, const ILayerCustomization*,
                                                        IRenderLayer*)
{
    FillItemsOnce(m_tile->m_fillSync, m_items, m_count, [this](TSymbols& items) {
        ForEachData(*m_tile, *this, [&](CForeignDatabaseProvider& provider, const pz::shared_ptr<CFdwData>& data) {
            AppendItem(items, provider.CreateSymbol(data));
        });
    });
    return 0;
}

uint32 CForeignTile::CFdwPolygonTile::PrepareItemsAccess(CSphereDataCameraSpecific*, const ILayerCustomization*,
                                                         IRenderLayer*)
{
    FillItemsOnce(m_tile->m_fillSync, m_items, m_count, [this](TPolygons& items) {
        ForEachData(*m_tile, *this, [&](CForeignDatabaseProvider& provider, const pz::shared_ptr<CFdwData>& data) {
            if (data->GetGeometryType() == 4)
                AppendItem(items, provider.CreatePolygon(data));
        });
    });
    return 0;
}

uint32 CForeignTile::CFdwPolylineTile::PrepareItemsAccess(CSphereDataCameraSpecific*, const ILayerCustomization*,
                                                          IRenderLayer*)
{
    FillItemsOnce(m_tile->m_fillSync, m_items, m_count, [this](TPolylines& items) {
        const pz::Envelope<int> envelope = m_tile->GetTileEnvelope();
        ForEachData(*m_tile, *this, [&](CForeignDatabaseProvider& provider, const pz::shared_ptr<CFdwData>& data) {
            if (data->GetGeometryType() == 2) {
                AppendItem(items, provider.CreatePolyline(data));
            } else if (data->GetGeometryType() == 4) {
                ForEachOutlinePiece(
                    OutlinePoints(*data), envelope, kForeignOutline,
                    [&] { AppendItem(items, provider.CreatePolyline(data)); },
                    [&](uint32 first, uint32 count) {
                        if (pz::shared_ptr<CFdwData> piece = data->CopyPiece(first, count))
                            AppendItem(items, provider.CreatePolyline(piece));
                    });
            }
        });
    });
    return 0;
}

} // namespace dp
