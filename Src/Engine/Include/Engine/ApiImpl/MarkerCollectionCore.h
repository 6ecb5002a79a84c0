#pragma once
// The shared heart of one marker collection: its markers in order, the state of each map view
// that shows it, the settings given to single markers, and the three tiled providers through
// which it reaches the map. Made only inside a pz::shared_ptr (Create), so that markers and
// providers can hold it weakly.
//
// Locking: edits run on the API thread, while tile loads and label calls read the markers, the
// view states and the settings on worker threads. Every change takes the write hold (the markers'
// edits take it on each collection that holds them); tile building and the label text take a read
// hold. Writers go first, so a steady flow of tile loads never starves the API thread.
#include <API/MarkerCollection.h>
#include <API/MarkerCollectionRenderSettings.h>
#include <Engine/ApiImpl/MapViewState.h>
#include <Engine/ApiImpl/MarkerHitIndex.h>
#include <Engine/ApiImpl/MarkerHitTest.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_map.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ReadWriteSync.h>
#include <Platform/Threads/ThreadSync.h>

#include <cstdint>

namespace qorImpl {

class CMapView;
class CDataProvider_Points;
class CDataProvider_Polylines;
class CDataProvider_Polygons;

class CMarkerCollectionCore {
public:
    struct TMarkerSettingsEntry {
        int64_t id;
        qor::MarkerRenderSettings settings;
    };

    // A read hold for tile building and other readers off the API thread. A thread that already
    // holds the core (a label asked for inside a tile build) takes no second hold, which a waiting
    // writer would otherwise block.
    class TReadHold {
    public:
        explicit TReadHold(const CMarkerCollectionCore& core);
        ~TReadHold();
        TReadHold(const TReadHold&) = delete;
        TReadHold& operator=(const TReadHold&) = delete;

    private:
        const CMarkerCollectionCore& m_core;
        bool m_taken;
    };
    // The write hold every change takes.
    class TWriteHold {
    public:
        explicit TWriteHold(const CMarkerCollectionCore& core) : m_lock(core.m_lock) { m_lock.LockForWrite(); }
        ~TWriteHold() { m_lock.Unlock(); }
        TWriteHold(const TWriteHold&) = delete;
        TWriteHold& operator=(const TWriteHold&) = delete;

    private:
        pz::ReadWriteSync& m_lock;
    };

    // The write hold of a change that spans several cores (a marker's edit), taken on each in
    // one order so that two such changes never wait on each other crosswise.
    void LockForWrite() const { m_lock.LockForWrite(); }
    void UnlockWrite() const { m_lock.Unlock(); }

    // Empty when no core can be made.
    static pz::shared_ptr<CMarkerCollectionCore> Create(qor::EMarkerType type = qor::MT_Point);

    explicit CMarkerCollectionCore(qor::EMarkerType type = qor::MT_Point) : m_markerType(type) {}
    virtual ~CMarkerCollectionCore();
    CMarkerCollectionCore(const CMarkerCollectionCore&) = delete;
    CMarkerCollectionCore& operator=(const CMarkerCollectionCore&) = delete;

    // 0 points, 1 polylines, 2 polygons; replaced only when a collection is read from a file.
    int GetType() const { return m_markerType; }
    void SetType(int type);
    const pz::StringW& GetName() const { return m_name; }
    void SetName(const pz::StringW& name);

    // The settings stored for the marker's id, the newest of a repeated id; null when none.
    const qor::MarkerRenderSettings* GetSettings(const qor::ApiRef<qor::Marker>& marker) const;
    // Stores settings for a marker id ahead of any older entry of that id; false (and the list
    // as it was) when the list cannot grow.
    bool AddMarkerSettings(int64_t id, const qor::MarkerRenderSettings& settings);
    // The newest entry of the id, for writing; null when none. The caller holds the write hold.
    qor::MarkerRenderSettings* FindMarkerSettings(int64_t id);
    // Erases the newest entry of the id, when there is one.
    void EraseMarkerSettings(int64_t id);
    void ClearMarkerSettings();
    bool HasMarkerSettings() const { return !m_markerSettings.empty(); }

    // The view's state (null view: the SDK's current map view), or null.
    const TMapViewState* GetCurrentState(const CMapView* view) const;
    // Adds or replaces the view's state.
    void SetViewState(const CMapView* view, const TMapViewState& state);
    // Forgets the view's state and empties the cache.
    void RemoveViewState(const CMapView* view);
    // A new default state for the view; false when the view has one already or without memory.
    bool AddViewState(const CMapView* view);
    // The view's own state for writing (null view: none); the caller holds the write hold.
    TMapViewState* EditViewState(const CMapView* view);
    bool HasViewStates() const { return !m_viewStates.empty(); }
    // Forgets the state GetCurrentState found last.
    void ResetStateCache() const;
    // True when some state, in key order, asks for the group configuration while its grouping
    // level (signed) reaches the current map view's zoom level.
    bool IsBuildGroupingConfigEnabled() const;

    // The label of a point standing for count markers, in text; false for no text. The caller
    // keeps its own copy, so labels on several threads never share a buffer.
    bool GetPointText(unsigned count, const CMarker* marker, pz::StringW& text) const;

    // Tells the providers which tiles the marker at index touches; part -1: every part.
    void RefreshMarker(unsigned index, int part);
    // Appends a copy of the handle (sharing its core) and lists the collection in the marker.
    // False without a core or memory.
    bool AddMarker(const CMarker& marker);
    // A copy of the handle before index, appended (index becoming the last) when index is out of
    // range; the marker is told only once the list grew. -14 without memory, -15 without a core.
    int InsertMarker(const CMarker& marker, int index);
    // The entry whose core has the id, first in index order; null when none.
    CMarker* FindMarker(int64_t id);
    // The union of the markers' areas, in list order; all zero for none.
    pz::Envelope<int> GetArea() const;
    // Removes the marker at index, refreshing its tiles first; false for an index out of range.
    bool DeleteMarker(unsigned index);
    // Every marker forgets the collection, the list empties and every provider drops its tiles.
    void DeleteAllMarkers();
    unsigned GetMarkerCount() const { return static_cast<unsigned>(m_markers.size()); }
    // Null for an index out of range.
    const CMarker* GetMarker(unsigned index) const;
    // The first entry, in index order, whose core is core (the marker heading a group); null
    // when none is.
    const CMarker* GetGroupHead(const CMarkerCore* core) const;
    // How many entries of the list share core, the one at exceptIndex not counted.
    unsigned CountCopies(const CMarkerCore* core, unsigned exceptIndex) const;

    // Reports the markers under area (engine units): the nearest coordinate inside it, then every
    // polygon part holding its centre, then the nearest line within half its larger side. Markers
    // sharing the excluded core (may be null) take no part. Runs on the API thread, where the edits
    // run too, so it takes no hold; the callback must not change the collection.
    void HitTest(const pz::Envelope<int>& area, const TMatchCallback& callback, const CMarkerCore* excluded) const;
    // Taps at one marker edit count that walk every marker before the index is built. A build costs
    // some four walks, so edits between taps never make the taps much dearer than walks alone.
    static constexpr unsigned kHitScansBeforeIndex = 8;
    // The same search walking every marker, without the index (what the index must answer too).
    void HitTestByScan(const pz::Envelope<int>& area, const TMatchCallback& callback,
                       const CMarkerCore* excluded) const;

    // The providers; empty until the collection is first shown.
    void SetProviders(pz::shared_ptr<CDataProvider_Points> points, pz::shared_ptr<CDataProvider_Polylines> polylines,
                      pz::shared_ptr<CDataProvider_Polygons> polygons);
    const pz::shared_ptr<CDataProvider_Points>& GetPointsProvider() const { return m_points; }
    const pz::shared_ptr<CDataProvider_Polylines>& GetPolylinesProvider() const { return m_polylines; }
    const pz::shared_ptr<CDataProvider_Polygons>& GetPolygonsProvider() const { return m_polygons; }

    // The refresh of an envelope on the provider of kind k (0 points, 1 polylines, 2 polygons),
    // when it exists.
    void RefreshKind(int kind, const pz::Envelope<int>& envelope) const;

    pz::weak_ptr<CMarkerCollectionCore> GetSelf() const { return m_self; }

private:
    pz::weak_ptr<CMarkerCollectionCore> m_self;
    pz::deque<CMarker> m_markers;
    pz::map<const CMapView*, TMapViewState> m_viewStates;
    // The one-entry cache of GetCurrentState, written by readers too: guarded on its own.
    mutable pz::ThreadSync m_cacheSync;
    mutable const CMapView* m_cachedView = nullptr;
    mutable const TMapViewState* m_cachedState = nullptr;
    int m_markerType;
    pz::StringW m_name;
    pz::shared_ptr<CDataProvider_Points> m_points;
    pz::shared_ptr<CDataProvider_Polylines> m_polylines;
    pz::shared_ptr<CDataProvider_Polygons> m_polygons;
    pz::deque<TMarkerSettingsEntry> m_markerSettings;
    mutable pz::ReadWriteSync m_lock;

    // The hit test's index over the markers' areas, valid while the marker edit count equals
    // m_hitIndexEdits. It is built at the tap after kHitScansBeforeIndex taps that found the count
    // unchanged (m_hitSeenEdits, m_hitScans); those taps walk every marker.
    pz::shared_ptr<const CMarkerHitIndex> CurrentHitIndex() const;
    template <class Walk>
    void Search(const pz::Envelope<int>& area, const TMatchCallback& callback, const CMarkerCore* excluded,
                Walk walk) const;
    mutable pz::ThreadSync m_hitSync;
    mutable pz::shared_ptr<const CMarkerHitIndex> m_hitIndex;
    mutable uint64_t m_hitIndexEdits = 0;
    mutable uint64_t m_hitSeenEdits = ~uint64_t(0);
    mutable unsigned m_hitScans = 0;
};

} // namespace qorImpl
