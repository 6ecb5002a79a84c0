#pragma once
// What a map view tells its application listener. Only the marker drawing call is declared so far;
// the view's other notices join before and after it in their slot order.
#include <API/Canvas.h>
#include <API/MarkerCollectionRenderSettings.h>

namespace qor {

class IMapViewListener : public ICanvasListener {
public:
    // Draws a marker that the collection leaves to the application; false: not drawn here.
    virtual bool onMarkerRender(const MarkerCustomRenderData& data) { return (void)data, false; }
};

} // namespace qor
