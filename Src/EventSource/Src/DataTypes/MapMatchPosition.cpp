/*
 * Map matching results: a link on the map, the matched point along it, and the position within a
 * route, with stream forms and a tolerant comparison. MapMatchPosition ties them together, holding
 * an optional matched link beside its route progress. Its stream form delegates to those two parts
 * in a fixed order, so both directions must keep the same sequence and field widths.
 */
#include <EventSource/DataTypes/MapMatchPosition.h>

#include "StreamFields.h"

#include <cassert>
#include <cmath>

namespace esm {
namespace datatypes {

using streamfields::ReadFlag;
using streamfields::WriteFlag;

namespace matchstream {

// The records' tolerance: single-precision 1e-5 widened to double. A difference that is not a
// number passes.
constexpr double kMatchTolerance = 9.999999747378752e-06;
// A difference of exactly the tolerance still passes. The negated test is what lets NaN through;
// writing it as <= would reject NaN.
bool Near(double a, double b) { return !(std::fabs(a - b) > kMatchTolerance); }


// The id with all bits set stands for no link, both in a link object that holds it and for a null
// link in comparisons.
constexpr uint64_t kNoLink = ~uint64_t(0);

} // namespace matchstream


// Several members are cast to a fixed width, which Deserialize must read back with the same type.
// The lane count is cut to an unsigned short and the sign location to one signed byte, so larger
// values are not preserved.
bool MapLink::Serialize(pz::Stream& stream) const
{
    return stream.Write(static_cast<unsigned long>(m_linkId)) && stream.Write(m_speedLimit) &&
           WriteFlag(stream, m_oneWay) && stream.Write(static_cast<unsigned char>(m_roadImportance)) &&
           stream.Write(static_cast<unsigned short>(m_numberOfLanes)) && WriteFlag(stream, m_leftHandTraffic) &&
           stream.Write(static_cast<signed char>(m_trafficSignLocation)) &&
           stream.Write(static_cast<unsigned int>(m_countryCode)) && WriteFlag(stream, m_direction);
}

bool MapLink::Deserialize(pz::Stream& stream)
{
    // Locals of the stream's types receive the values that are converted on assignment. Members
    // are filled as reading proceeds, so a failure partway leaves the earlier ones changed.
    unsigned long id = 0;
    unsigned short lanes = 0;
    signed char signs = 0;
    unsigned int country = 0;
    if (!stream.Read(id))
        return false;
    m_linkId = id;
    if (!stream.Read(m_speedLimit) || !ReadFlag(stream, m_oneWay) || !stream.Read(m_roadImportance) ||
        !stream.Read(lanes))
        return false;
    m_numberOfLanes = lanes;
    if (!ReadFlag(stream, m_leftHandTraffic) || !stream.Read(signs))
        return false;
    m_trafficSignLocation = ETrafficSignLocation(signs);
    if (!stream.Read(country))
        return false;
    m_countryCode = country;
    return ReadFlag(stream, m_direction);
}

// The link id is not among the written values, so a link filled by Deserialize keeps the id it
// had.
bool MapMatchedLink::Serialize(pz::Stream& stream) const
{
    return stream.Write(m_progressOnLink) && stream.Write(m_footPoint.m_latitude) &&
           stream.Write(m_footPoint.m_longitude) && stream.Write(m_polylinePosition.m_latitude) &&
           stream.Write(m_polylinePosition.m_longitude) && stream.Write(m_polylineAzimuth) &&
           stream.Write(static_cast<unsigned int>(m_polylineSegmentIndex));
}

bool MapMatchedLink::Deserialize(pz::Stream& stream)
{
    unsigned int segment = 0;
    if (!stream.Read(m_progressOnLink) || !stream.Read(m_footPoint.m_latitude) ||
        !stream.Read(m_footPoint.m_longitude) || !stream.Read(m_polylinePosition.m_latitude) ||
        !stream.Read(m_polylinePosition.m_longitude) || !stream.Read(m_polylineAzimuth) || !stream.Read(segment))
        return false;
    // Undoes the unsigned cast made when writing: an index of -1 travels as 4294967295 and becomes
    // -1 again.
    m_polylineSegmentIndex = static_cast<int32_t>(segment);
    return true;
}

bool MatchedRoutePosition::Serialize(pz::Stream& stream) const
{
    return stream.Write(m_adjustedProgressOnLink) && stream.Write(static_cast<int>(m_routeLinkIndex));
}

bool MatchedRoutePosition::Deserialize(pz::Stream& stream)
{
    int index = 0;
    if (!stream.Read(m_adjustedProgressOnLink) || !stream.Read(index))
        return false;
    m_routeLinkIndex = index;
    return true;
}

bool MapMatchPosition::HasTunnelInfo() const
{
    // Through the virtual call: a result that overrides HasMatchedLink changes this too.
    return HasMatchedLink();
}

bool MapMatchPosition::HasMatchedLink() const
{
    return m_matchedLink && m_matchedLink->GetLinkId() != matchstream::kNoLink;
}

const IMapMatchedLink& MapMatchPosition::GetMatchedLink() const
{
    // With NDEBUG the assert is gone and a null link would be dereferenced, so callers must check
    // HasMatchedLink first.
    assert(HasMatchedLink() && "GetMatchedLink without a matched link");
    return *m_matchedLink;
}

bool MapMatchPosition::operator==(const MapMatchPosition& other) const
{
    const MapMatchedLink* a = m_matchedLink.get();
    const MapMatchedLink* b = other.m_matchedLink.get();
    // A null link counts as kNoLink with progress 0.0, so it matches a link object holding that id
    // and a progress near zero. The foot point, polyline position and azimuth take no part in
    // equality.
    if ((a ? a->m_linkId : matchstream::kNoLink) != (b ? b->m_linkId : matchstream::kNoLink))
        return false;
    if (!matchstream::Near(a ? a->m_progressOnLink : 0.0, b ? b->m_progressOnLink : 0.0))
        return false;
    return m_routeProgress.m_routeLinkIndex == other.m_routeProgress.m_routeLinkIndex &&
           matchstream::Near(m_routeProgress.m_adjustedProgressOnLink, other.m_routeProgress.m_adjustedProgressOnLink);
}

bool MapMatchPosition::Serialize(pz::Stream& stream) const
{
    // Nothing in the stream tells whether a link was written, so the reading object must hold a
    // link exactly when the writing one did. The qualified call bypasses virtual dispatch, which
    // keeps the layout the same for a derived link type.
    if (m_matchedLink && !m_matchedLink->MapMatchedLink::Serialize(stream))
        return false;
    return m_routeProgress.Serialize(stream);
}

bool MapMatchPosition::Deserialize(pz::Stream& stream)
{
    if (m_matchedLink && !m_matchedLink->MapMatchedLink::Deserialize(stream))
        return false;
    return m_routeProgress.Deserialize(stream);
}

} // namespace datatypes
} // namespace esm
