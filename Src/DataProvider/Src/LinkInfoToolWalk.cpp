// The information tool's nearest-link walk over the loaded tiles of the link provider.
#include <DBTools/WGS84Utils.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/LinkDataProvider.h>
#include <Platform/Math/Geometry2D.h>

#include "HitTest.h"

namespace dp {

namespace info_walk_detail {

using CLinkData = CLinkDataProvider::CLinkTile::CLinkData;

constexpr uint32 kNoDistance = 0xFFFFFFFFu;
// Square distances beyond it do not fit the caller's variable as a finite value.
constexpr uint64 kLargestDistance = 0x7FFFFFFEu;

// The nearest point of the link's projected segments to reference, and its square distance.
void Nearest(const CLinkData& link, const CWGS84Utils& wgs, const pz::Vec2<int>& reference, pz::Vec2<int>& nearest,
             uint32& squareDistance)
{
    squareDistance = kNoDistance;
    nearest = pz::Vec2<int>(0, 0);
    const uint32 count = link.GetVerticesCount();
    const pz::Vec2<int>* vertices = link.GetVertices();
    if (count == 0 || !vertices)
        return;
    pz::Vec2<int> previous = wgs.TransformWGS84ToPixel(vertices[0]);
    for (uint32 i = 1; i < count; ++i) {
        const pz::Vec2<int> next = wgs.TransformWGS84ToPixel(vertices[i]);
        const pz::Vec2<int> point = pz::Geometry2D<int>::SegmentPoint(previous, next, reference);
        const uint64 d = pz::Geometry2D<int>::SquareDistance(point, reference);
        if (d <= kLargestDistance && d < squareDistance) {
            squareDistance = uint32(d);
            nearest = point;
        }
        previous = next;
    }
}

} // namespace info_walk_detail

using namespace info_walk_detail;

void GetNearestLinkForInfoTool(const CDataProviderController& controller, const CWGS84Utils& wgs, bool namedOnly,
                               const pz::Envelope<int>& envelope, const pz::Vec2<int>& reference,
                               pz::Vec2<int>& nearest, uint32& squareDistance,
                               const pz::function<void, const CLinkData&>& callback)
{
    // The provider is held for the walk, and the walk and its callback run outside the
    // registry's lock: a callback may ask the controller or let a provider go.
    controller.IterateDataProviders([&](CDataProvider& provider) {
        // The links' slot, whichever link variant the provider was made for: the process's only
        // link provider may have been made for parameter 5, 6 or 9.
        if (provider.GetSourceId() != 1 || CDataProviderController::FoldParam(1, provider.GetParamId()) != 1)
            return false;
        for (const TTilePtr& held : provider.GetTiles()) {
            auto* tile = dynamic_cast<CLinkDataProvider::CLinkTile*>(held.get());
            if (!tile || !hit::Meets(tile->GetTileEnvelope(), envelope))
                continue;
            const uint32 count = tile->GetItemsCount(0);
            for (uint32 i = 0; i < count; ++i) {
                const CLinkData& link = static_cast<const CLinkData&>(*tile->GetItemAt(i, 0));
                if (namedOnly && link.GetNames().empty())
                    continue;
                if (!hit::Meets(link.GetEnvelope(), envelope))
                    continue;
                Nearest(link, wgs, reference, nearest, squareDistance);
                if (callback)
                    callback(link);
            }
        }
        return true;
    });
}

} // namespace dp
