#pragma once
// Stand-in for the marker collections a map view shows until they land here: the list of
// collections with their render settings and the listener the view hears them through; no
// sketches and no hit test yet. Its owner replaces the body in this file.
#include <API/MarkerCollectionRenderSettings.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/PathCollection.h>

#include <memory>
#include <vector>

namespace qorImpl {

class CMapView;

class CMapViewMarkerCollections : public IPathCollectionMarkers {
public:
    class IMapViewMarkerCollectionsListener {
    public:
        virtual ~IMapViewMarkerCollectionsListener() = default;
        virtual void CollectionAdded(const CMapViewMarkerCollections& list, CMarkerCollection& collection,
                                     const qor::MarkerCollectionRenderSettings& settings) = 0;
        virtual void CollectionRemoved(CMarkerCollection& collection) = 0;
        virtual CMapView* GetParentView() = 0;
    };

    explicit CMapViewMarkerCollections(IMapViewMarkerCollectionsListener& listener) : m_listener(listener) {}
    CMapViewMarkerCollections(const CMapViewMarkerCollections&) = delete;
    CMapViewMarkerCollections& operator=(const CMapViewMarkerCollections&) = delete;

    // Keeps a handle on collection's core and tells the listener; 0, -14 without memory.
    int Add(const CMarkerCollection& collection, const qor::MarkerCollectionRenderSettings& settings)
    {
        std::unique_ptr<CMarkerCollection> held(new CMarkerCollection(collection));
        if (!held)
            return -14;
        m_collections.push_back(std::move(held));
        m_listener.CollectionAdded(*this, *m_collections.back(), settings);
        return 0;
    }
    int GetCount() const { return static_cast<int>(m_collections.size()); }
    // Null outside 0..count-1.
    CMarkerCollection* GetCollection(int index) const
    {
        return index >= 0 && index < GetCount() ? m_collections[static_cast<size_t>(index)].get() : nullptr;
    }

    qor::IMarkerCollection* GetSketches(qor::EMarkerType type) override { return (void)type, nullptr; }
    void HitTest(const qor::IRectangleGeographicArea& area, qor::IList<qor::IMarkerMatch>& matches,
                 const qor::IMarker* exclude) override
    {
        (void)area, (void)matches, (void)exclude;
    }

private:
    IMapViewMarkerCollectionsListener& m_listener;
    std::vector<std::unique_ptr<CMarkerCollection>> m_collections;
};

} // namespace qorImpl
