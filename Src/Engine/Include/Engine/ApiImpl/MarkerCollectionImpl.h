#pragma once
// The API object behind qor::MarkerCollection: a thin handle on a CMarkerCollectionCore that
// several handles may share. The core holds the markers, one state per map view and the tiled
// providers; the handle edits the list, answers the group and hit queries, and attaches the
// collection to map views (providers, layers and the view's render settings).
#include <API/MarkerCollection.h>
#include <API/MarkerCollectionRenderSettings.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>

#include <utility>

namespace qorImpl {

class CMapView;

class CMarkerCollection : public qor::IMarkerCollection, public pzAlloc {
public:
    // A handle on a new core of type named name (may be null); null without memory.
    static CMarkerCollection* Produce(qor::EMarkerType type, const qor::IString* name);

    // An empty handle (no core).
    CMarkerCollection() = default;
    explicit CMarkerCollection(pz::shared_ptr<CMarkerCollectionCore> core) : m_core(std::move(core)) {}
    CMarkerCollection(const CMarkerCollection& other) : m_core(other.m_core) {}
    CMarkerCollection& operator=(const CMarkerCollection& other);
    // The last handle of a core empties it first, so that no marker keeps listing a dead collection.
    ~CMarkerCollection() override;

    // Shares other's core; -15 for a collection of another kind.
    int Assign(const qor::IMarkerCollection& other) override;
    bool Equals(const qor::IMarkerCollection& other) const override;
    // The core's address; 0 for an empty handle.
    long long GetId() const override;
    qor::String GetName() const override;
    void SetName(const qor::IString& name) override;
    qor::EMarkerType GetType() const override;
    int GetCount() const override;
    qor::IMarker* GetMarker(int index) override;
    int GetPoinsGroupHead(long long id, qor::IMarker*& head) override;
    int GetPointsGroupComponents(long long id, qor::IList<qor::IMarker>& list) override;
    int AddMarker(const qor::IMarker& marker, int index) override;
    int AddMarker(const qor::IMarker& marker, int index, const qor::MarkerRenderSettings& settings) override;
    int DelMarker(int index) override;
    void DelAllMarkers() override;
    void HitTest(const qor::IRectangleGeographicArea& area, qor::IList<qor::IMarkerMatch>& matches,
                 const qor::IMarker* marker) const override;
    void GetArea(qor::IRectangleGeographicArea& area) const override;
    const qor::MarkerRenderSettings* GetRenderSettings(int index) const override;
    int SetRenderSettings(int index, const qor::MarkerRenderSettings& settings) override;
    // The collection message (with per-marker settings for the sketches collection): 0, -14 when
    // it cannot be written.
    int Serialize(qor::IDataBuffer& buffer) const override;
    // Appends the markers of one collection message and takes its type and name: 0, or -15 for a
    // message that does not decode completely or whose per-marker settings do not fit the kind
    // of collection; nothing changes then.
    int Deserialize(const qor::IDataBuffer& buffer) override;
    // One collection record at out's position: 0, -14 when a writer fails (out keeps what was
    // written).
    int Serialize(pz::BinMem& out, const qor::MarkerCollectionRenderSettings& settings) const;
    // One collection record from in's position into a new core of this handle: 0, -14 without
    // memory, -15 for a short length or a block that does not decode completely.
    int Deserialize(pz::BinMem& in, qor::MarkerCollectionRenderSettings& settings, bool& isSketches);
    void Release() override { delete this; }
    long long GetSphereLayerId() override { return -1; }
    bool IsSketchesCollection() const override { return false; }

    // Shows the collection in view: the providers on first use, a layer per provider the type
    // draws and settings adjusted for the type. A view already showing it keeps what it has (0);
    // every failure leaves the view without the collection: -14 when a state or provider cannot
    // be had, -1 when the view refuses a layer, -15 without view or core. isPaths names the
    // lines "paths".
    int AddToMapView(CMapView* view, const qor::MarkerCollectionRenderSettings& settings, bool isPaths);
    // Removes the view's layers and state; the last view drops the providers.
    void RemoveFromMapView(CMapView* view);
    // The settings the view (null: the current map view) draws the collection with, or null.
    const qor::MarkerCollectionRenderSettings* GetRenderSettings(const CMapView* view) const;
    // Replaces the view's settings and rebuilds every tile; -15 for a view not showing it.
    int SetRenderSettings(CMapView* view, const qor::MarkerCollectionRenderSettings& settings);

    // Possibly empty.
    const pz::shared_ptr<CMarkerCollectionCore>& GetCore() const { return m_core; }

private:
    void Drop();

    pz::shared_ptr<CMarkerCollectionCore> m_core;
};

} // namespace qorImpl
