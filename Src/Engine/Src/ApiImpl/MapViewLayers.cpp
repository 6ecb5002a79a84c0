// The map view's custom layers and style application: the layers others add to its scene view,
// the steps around the loading of a style with its traffic layer and overlays, the details
// quality, and the style queries (day or night, the style layers under a point).
#include <Engine/ApiImpl/MapViewImpl.h>

#include <Sphere/IView.h>

namespace qorImpl {

namespace {

// The globe: the scene object every custom layer of a map view belongs to.
constexpr unsigned int kLayersObject = 0;

} // namespace

long CMapView::CreateLayer(const ILayerCustomization& customization, long anchor)
{
    if (!IsValid())
        return -1;
    ApplyDefaultStyleIfNone();
    // The style load may have left the view.
    if (!m_view)
        return -1;
    const long id = m_view->CreateCustomElementInObject(customization, anchor, kLayersObject);
    return id < 0 ? -1 : id;
}

void CMapView::RemoveLayer(unsigned long layerId)
{
    if (!IsValid())
        return;
    m_view->RemoveElementFromObject(layerId, kLayersObject);
    // The fading clone carries the layer too until the cross-fade ends.
    if (pz::shared_ptr<IView> fading = TransitionView())
        fading->RemoveElementFromObject(layerId, kLayersObject);
}

} // namespace qorImpl
