#pragma once
// The optional features of a map view, reached by number through IMapView::GetMapFeature. So far
// only the extensions' interface itself; its operations join with it.
#include <API/Canvas.h>

namespace qor {

// The feature numbers GetMapFeature knows.
constexpr int kMapViewExtensionsFeature = 20091118;
constexpr int kMapViewControlsFeature = 20100113;

// The map view's extensions (the zoom levels a user may reach), owned by the view.
class IMapViewExtensions {
public:
    virtual ~IMapViewExtensions() = default;
};

// The view's extensions; null when it has none.
inline IMapViewExtensions* MapViewExtensionsOf(IMapView& view)
{
    return static_cast<IMapViewExtensions*>(view.GetMapFeature(kMapViewExtensionsFeature));
}

} // namespace qor
