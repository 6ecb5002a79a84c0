#include <Engine/ApiImpl/MapViewLandmarkStores.h>

#include <map>

namespace qorImpl {

CLandmarkStoresCollection& LandmarkStoresOf(const CMapView& view)
{
    static std::map<const CMapView*, CLandmarkStoresCollection> collections;
    return collections[&view];
}

} // namespace qorImpl
