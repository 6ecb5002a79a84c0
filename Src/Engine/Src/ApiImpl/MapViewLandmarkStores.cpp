#include <Engine/ApiImpl/MapViewLandmarkStores.h>

#include <map>
#include <mutex>

namespace qorImpl {

CLandmarkStoresCollection& LandmarkStoresOf(const CMapView& view)
{
    // Overlay providers ask from their own threads which categories the current view shows.
    static std::mutex sync;
    static std::map<const CMapView*, CLandmarkStoresCollection> collections;
    std::lock_guard<std::mutex> lock(sync);
    return collections[&view];
}

} // namespace qorImpl
