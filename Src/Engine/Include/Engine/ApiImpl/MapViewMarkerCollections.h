#pragma once
// The marker collections one map view shows: handles on the application's collections in the
// order they were added, and one sketch collection per marker type made on demand. The list tells
// its listener (the view) when collections come and go, and answers the view's marker hit tests
// and the saving and restoring of the whole set.
#include <API/Image.h>
#include <API/MapViewMarkerCollections.h>
#include <Engine/ApiImpl/MarkerSketches.h>
#include <Engine/ApiImpl/PathCollection.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>

#include <memory>

class ILabelItem;
namespace icon {
class CBitmapImpl;
}
namespace renderer {
class IRenderer;
}

namespace qorImpl {

class CMapView;

class CMapViewMarkerCollections : public qor::IMapViewMarkerCollections, public IPathCollectionMarkers, public pzAlloc {
public:
    // What a list tells its map view.
    class IMapViewMarkerCollectionsListener {
    public:
        virtual ~IMapViewMarkerCollectionsListener() = default;
        // The view shows the collection with settings from now on: 0, or the failure that leaves
        // it unshown (the view then keeps nothing of it).
        virtual int CollectionAdded(const CMapViewMarkerCollections& list, CMarkerCollection& collection,
                                    const qor::MarkerCollectionRenderSettings& settings) = 0;
        // collection is a handle on the core that left the list.
        virtual void CollectionRemoved(CMarkerCollection& collection) = 0;
        // The view whose states the list reads.
        virtual CMapView* GetParentView() = 0;
    };

    // listener may be null: a list outside any view.
    explicit CMapViewMarkerCollections(IMapViewMarkerCollectionsListener* listener) : m_listener(listener) {}
    CMapViewMarkerCollections(const CMapViewMarkerCollections&) = delete;
    CMapViewMarkerCollections& operator=(const CMapViewMarkerCollections&) = delete;
    // Deletes the sketch collections (types 2, 1, 0) and tells the listener nothing.
    ~CMapViewMarkerCollections() override;

    int GetCount() const override { return static_cast<int>(m_collections.size()); }
    CMarkerCollection* GetCollection(int index) const override;
    int IndexOf(const qor::IMarkerCollection& collection) const override;
    int AddCollection(const qor::IMarkerCollection& collection,
                      const qor::MarkerCollectionRenderSettings& settings) override;
    int RemoveCollection(int index) override;
    const qor::MarkerCollectionRenderSettings* GetRenderSettings(int index) const override;
    int SetRenderSettings(int index, const qor::MarkerCollectionRenderSettings& settings) override;
    // Without a listener every collection geometrically; with one, point markers only as the view
    // shows them (its labels near the area's centre), then the line and area collections.
    void HitTest(const qor::IRectangleGeographicArea& area, qor::IList<qor::IMarkerMatch>& matches,
                 const qor::IMarker* excluded) const override;
    int Serialize(qor::IDataBuffer& buffer) const override;
    // A record that consumes nothing ends the reading with -15; one the view cannot show with
    // the view's failure (-14 for sketches).
    int Deserialize(const qor::IDataBuffer& buffer) override;
    CMarkerSketches* GetSketches(int markerType) const override { return CheckAndCreateSketch(markerType, {}); }
    bool IsSketchesCollection(const qor::IMarkerCollection& collection) const override;

    // The sketch collection of the type: the one there without core; with one, a new sketch
    // collection on it replaces the old (told as removed first). Null for another type, without
    // memory, or when the view cannot show it.
    CMarkerSketches* CheckAndCreateSketch(int markerType, pz::shared_ptr<CMarkerCollectionCore> core) const;
    // The sketch collection of the type when there is one; none is made.
    CMarkerSketches* FindSketches(int markerType) const
    {
        return markerType >= 0 && markerType <= 2 ? m_sketches[markerType] : nullptr;
    }

    // What the view's path collection asks.
    qor::IMarkerCollection* GetSketches(qor::EMarkerType type) override { return GetSketches(int(type)); }
    void HitTest(const qor::IRectangleGeographicArea& area, qor::IList<qor::IMarkerMatch>& matches,
                 const qor::IMarker* excluded) override
    {
        static_cast<const CMapViewMarkerCollections*>(this)->HitTest(area, matches, excluded);
    }

    // The render settings a collection gets when none are given.
    static qor::MarkerCollectionRenderSettings DefaultRenderSettings();

protected:
    using TLabelVisitor = pz::function<void, ILabelItem*, unsigned int, unsigned int>;
    // The view's labels in area: through its label selection.
    virtual void SelectMarkerLabels(CMapView& view, const pz::Envelope<int>& area, const TLabelVisitor& found) const;
    // One collection record at the stream's position into collection and settings.
    virtual int ReadRecord(pz::BinMem& stream, CMarkerCollection& collection,
                           qor::MarkerCollectionRenderSettings& settings, bool& isSketch);

private:
    // The list's collection of core, else its sketch collection (types 0, 1, 2); null for none.
    const CMarkerCollection* FindByCore(const CMarkerCollectionCore* core) const;
    void HitTestLabel(ILabelItem* label, const pz::Vec2<int>& centre, qor::IList<qor::IMarkerMatch>& matches,
                      const CMarkerCore* excluded) const;

    pz::vector<CMarkerCollection> m_collections;
    IMapViewMarkerCollectionsListener* m_listener;
    // Owned; indexed by marker type.
    mutable CMarkerSketches* m_sketches[3] = {nullptr, nullptr, nullptr};
};

// The image drawn at its nearest power-of-two size (ties to the larger) and uploaded through
// renderer: the texture id, 0 when none was made (the last API error tells why).
unsigned CreateTexture(const qor::Image& image, renderer::IRenderer* renderer);
// The same on a surface made by makeSurface (width, height): a test may hand one of another depth.
unsigned CreateTexture(const qor::Image& image, renderer::IRenderer* renderer,
                       bool (*makeSurface)(icon::CBitmapImpl& surface, int width, int height));
// The power of two nearest n (at least 1), the larger on a tie.
int NearestPowerOfTwo(int n);

} // namespace qorImpl
