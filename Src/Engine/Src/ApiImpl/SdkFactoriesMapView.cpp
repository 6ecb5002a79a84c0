// The SDK's factory of map views: kind 1 the first kind of view, kind 2 the second, both bound to
// the SDK's landmark store manager; no other kind exists.
#include "SdkFactories.h"

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

int CSdk::Produce(qor::IMapView*& out, const qor::Listener<qor::IMapViewListener>& listener, int kind)
{
    CMapView* view = nullptr;
    int result;
    switch (kind) {
    case 1:
        result = CMapView::Produce(view, SDK::GetLandmarkService(), listener);
        break;
    case 2:
        result = CMapViewV2::Produce(view, SDK::GetLandmarkService(), listener);
        break;
    default:
        return sdk_factories::Nothing(out);
    }
    out = view;
    return result;
}

} // namespace qorImpl
