#pragma once
// The API object behind qor::MarkerMatch: one hit of a marker hit test. It holds handles sharing
// the cores of the marker and of its collection, so the application can edit the marker or query
// the collection through it; the indexes describe the collection when the test ran.
#include <API/MarkerMatch.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>

namespace qorImpl {

class CMarkerMatch : public qor::IMarkerMatch, public pzAlloc {
public:
    // A match on a new empty marker and a new empty point collection, type 0, distance 0, no
    // position; null when a core cannot be made.
    static CMarkerMatch* Produce();

    // The values of Produce on empty handles (no cores).
    CMarkerMatch();
    // Shares the cores of marker and collection; position (engine units) becomes the coordinates.
    CMarkerMatch(const CMarker& marker, const CMarkerCollection& collection, int markerIndex, int partIndex,
                 int segment, int type, int distance, const pz::Vec2<int>& position);
    CMarkerMatch(const CMarkerMatch& other);
    CMarkerMatch& operator=(const CMarkerMatch&) = delete;
    ~CMarkerMatch() override = default;

    // -15 for a match of another kind.
    int Assign(const qor::IMarkerMatch& other) override;
    bool Equals(const qor::IMarkerMatch& other) const override;
    qor::IMarker& GetMarker() override { return m_marker; }
    const qor::IMarker& GetMarker() const override { return m_marker; }
    int GetMarkerIndex() const override { return m_markerIndex; }
    int GetPartIndex() const override { return m_partIndex; }
    qor::IMarkerCollection& GetMarkerCollection() override { return m_collection; }
    const qor::IMarkerCollection& GetMarkerCollection() const override { return m_collection; }
    int GetSegment() const override { return m_segment; }
    int GetType() const override { return m_type; }
    int GetDistance() const override { return m_distance; }
    const qor::ICoordinates& GetCoordinates() const override { return m_coordinates; }
    void Release() override { delete this; }

private:
    CMarker m_marker;
    CMarkerCollection m_collection;
    int m_markerIndex = 0;
    int m_partIndex = 0;
    int m_segment = 0;
    int m_type = 0;
    int m_distance = 0;
    CCoordinates m_coordinates;
};

} // namespace qorImpl
