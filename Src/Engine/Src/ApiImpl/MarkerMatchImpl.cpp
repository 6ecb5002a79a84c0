/*
 * Holds a search result that ties a marker and its collection to a part, segment, type, distance
 * and coordinate. Results are built either empty by Produce or from values the caller already has.
 * Assign and Equals receive the public interface, so they first cast to this class and refuse
 * other implementations.
 */
#include <Engine/ApiImpl/MarkerMatchImpl.h>

#include <Engine/ApiImpl/MarkerCollectionCore.h>

namespace qorImpl {

// Both handles need a core: if either is missing the half-built match is deleted and null
// returned. The caller takes over the raw pointer.
CMarkerMatch* CMarkerMatch::Produce()
{
    CMarkerMatch* match = new CMarkerMatch();
    if (!match)
        return nullptr;
    match->m_marker = CMarker(true);
    match->m_collection = CMarkerCollection(CMarkerCollectionCore::Create(qor::MT_Point));
    if (!match->m_marker.GetCore() || !match->m_collection.GetCore()) {
        delete match;
        return nullptr;
    }
    return match;
}

CMarkerMatch::CMarkerMatch() : m_marker(false), m_coordinates(kNoPosition, kNoPosition, 0.0) {}

CMarkerMatch::CMarkerMatch(const CMarker& marker, const CMarkerCollection& collection, int markerIndex,
                           int partIndex, int segment, int type, int distance, const pz::Vec2<int>& position)
    : m_marker(marker), m_collection(collection), m_markerIndex(markerIndex), m_partIndex(partIndex),
      m_segment(segment), m_type(type), m_distance(distance), m_coordinates(position, 0.0)
{
}

CMarkerMatch::CMarkerMatch(const CMarkerMatch& other)
    : m_marker(other.m_marker), m_collection(other.m_collection), m_markerIndex(other.m_markerIndex),
      m_partIndex(other.m_partIndex), m_segment(other.m_segment), m_type(other.m_type),
      m_distance(other.m_distance), m_coordinates(other.m_coordinates)
{
}

// Another implementation of the interface gives -15 and leaves this match as it was. Assigning a
// match to itself succeeds without copying.
int CMarkerMatch::Assign(const qor::IMarkerMatch& other)
{
    const CMarkerMatch* o = dynamic_cast<const CMarkerMatch*>(&other);
    if (!o)
        return -15;
    if (o == this)
        return 0;
    m_marker = o->m_marker;
    m_collection = o->m_collection;
    m_markerIndex = o->m_markerIndex;
    m_partIndex = o->m_partIndex;
    m_segment = o->m_segment;
    m_type = o->m_type;
    m_distance = o->m_distance;
    m_coordinates = o->m_coordinates;
    return 0;
}

// Cores are compared by address, so two markers with the same content but separate cores differ.
bool CMarkerMatch::Equals(const qor::IMarkerMatch& other) const
{
    const CMarkerMatch* o = dynamic_cast<const CMarkerMatch*>(&other);
    // The marker index is left out: one marker added twice gives equal matches.
    return o && m_marker.GetCore() == o->m_marker.GetCore() &&
           m_collection.GetCore().get() == o->m_collection.GetCore().get() && m_partIndex == o->m_partIndex &&
           m_segment == o->m_segment && m_type == o->m_type && m_distance == o->m_distance &&
           m_coordinates.Equals(o->m_coordinates);
}

} // namespace qorImpl
