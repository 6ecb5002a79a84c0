#pragma once
// The landmark stores collection of a map view: which stores and point-of-interest categories
// the view shows. Stands in for the view's own collection until the view holds one: a collection
// per view kept here, empty until filled; the view's collection replaces the body, callers stay.
#include <Engine/ApiImpl/LandmarkStoresCollection.h>

namespace qorImpl {

class CMapView;

// The entry stays put while others are added; its contents change on the API thread only.
CLandmarkStoresCollection& LandmarkStoresOf(const CMapView& view);

} // namespace qorImpl
