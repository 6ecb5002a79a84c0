#pragma once
// The path collection of a map view: each path's marker goes into the view's polyline sketches
// collection with the path's look, so the marker layers draw it; the collection keeps no drawing
// of its own.
#include <API/MapViewPathCollection.h>
#include <API/MarkerCollection.h>
#include <API/MarkerCollectionRenderSettings.h>
#include <API/MarkerMatch.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>

namespace qorImpl {

// What the collection needs of the view's marker collections: the sketches collection of a marker
// type and the marker hit test over all of the view's collections.
class IPathCollectionMarkers {
public:
    virtual ~IPathCollectionMarkers() = default;
    // Null when the view has none for type.
    virtual qor::IMarkerCollection* GetSketches(qor::EMarkerType type) = 0;
    virtual void HitTest(const qor::IRectangleGeographicArea& area, qor::IList<qor::IMarkerMatch>& matches,
                         const qor::IMarker* exclude) = 0;
};

class CPathCollection : public qor::IMapViewPathCollection {
public:
    using TPaths = pz::deque<pz::shared_ptr<CPath>>;

    explicit CPathCollection(IPathCollectionMarkers& markerCollections) : m_markerCollections(markerCollections) {}
    ~CPathCollection() override;
    CPathCollection(const CPathCollection&) = delete;
    CPathCollection& operator=(const CPathCollection&) = delete;

    int GetCount() const override { return static_cast<int>(m_paths.size()); }
    qor::IPath* GetPath(int index) const override;
    qor::IPath* GetPath(const qor::IString& name) const override;
    qor::Rgba GetBorderColor(int index) const override;
    qor::Rgba GetFillColor(int index) const override;
    double GetBorderSize(int index) const override;
    double GetInnerSize(int index) const override;
    int AddPath(const qor::IPath& path, qor::Rgba border, qor::Rgba fill, double borderSize,
                double innerSize) override;
    int RemovePath(int index) override;
    int RemovePath(const qor::IPath& path) override;
    void RemoveAllPaths() override;
    void HitTest(const qor::IRectangleGeographicArea& area, qor::IList<qor::PathMatch>& matches) const override;

    // -5 shown already, -14 no polyline sketches, -4 no per-marker looks, else the sketches' result.
    int AddPath(const qor::IPath& path, const qor::MarkerRenderSettings& settings);
    // Stops at the first failure, keeping the paths added before it.
    int AddSiblingsPaths(const TPaths& paths, qor::Rgba border, qor::Rgba fill, double borderSize, double innerSize);
    // Goes on after failures; the last one, or 0.
    int RemoveSiblingsPaths(const TPaths& paths);
    // The nearest path in envelope (engine units); null when none.
    qor::IPath* HitTest(const pz::Envelope<int>& envelope) const;

    static qor::MarkerRenderSettings Settings(qor::Rgba border, qor::Rgba fill, double borderSize, double innerSize);

private:
    struct TCell {
        qor::IPath* path;
    };
    // Other markers may come and go in the sketches (sketches of the application's own): a path's
    // marker is found by its id, never by the path's index.
    int MarkerIndex(int pathIndex) const;
    int PathIndexOfMarker(long long id) const;
    const qor::MarkerRenderSettings* SettingsOf(int pathIndex) const;
    // The view's hits on path markers, nearest first, each with its path index.
    struct THit {
        int path;
        int distance;
        int segment;
        double latitude, longitude, altitude;
    };
    pz::vector<THit> Hits(const qor::IRectangleGeographicArea& area) const;

    pz::vector<TCell> m_paths;
    IPathCollectionMarkers& m_markerCollections;
};

} // namespace qorImpl
