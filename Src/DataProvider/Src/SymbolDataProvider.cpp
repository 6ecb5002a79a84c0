/*
 * Finds the distance from the centre of a query envelope to the nearest symbol of a tile, treating
 * each symbol as a single point. Symbols outside the envelope do not count, so a tile with none
 * inside answers kNoDistance.
 */
#include <DataProvider/SymbolDataProvider.h>

#include "HitTest.h"

#include <cmath>

namespace dp {

double CSymbolDataProvider::CSymbolTile::GetDistanceToNearestObject(pz::Envelope<int> envelope)
{
    const pz::Vec2<int> centre = hit::Centre(envelope);
    double nearest = hit::kNoDistance;
    const uint32 count = GetItemsCount(0);
    for (uint32 i = 0; i < count; ++i) {
        const pz::shared_ptr<CSymbol> symbol = GetItemAt(i, 0);
        if (!symbol)
            continue;
        const pz::Vec2<int> pos = symbol->GetPos();
        if (!hit::HoldsHalfOpen(envelope, pos))
            continue;
        // The nearest symbol answers: the provider compares tiles by it.
        const double dx = double(pos.x) - double(centre.x);
        // Each coordinate becomes a double before the subtraction, so a large difference cannot
        // overflow int.
        const double dy = double(pos.y) - double(centre.y);
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < nearest)
            nearest = d;
    }
    return nearest;
}

uint32 CSymbolDataProvider::CSymbolTile::PrepareItemsAccess(CSphereDataCameraSpecific*, const ILayerCustomization*,
                                                            IRenderLayer*)
{
    return 0;
}

void CSymbolDataProvider::CSymbolTile::DoneItemsAccess(uint32) {}

} // namespace dp
