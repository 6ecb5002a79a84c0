#pragma once
// The map links of the map-matching result: a link with the attributes the matcher reports, the
// matched link (a link plus the matched point on it) and the most probable path of links. The
// matched link shares one IMapLink between its MapLink part and its IMapMatchedLink side (virtual
// bases), so the attributes set through MapLink read through IMapMatchedLink. The order of the
// virtual operations is part of each interface.
#include <EventSource/DataTypes/GeoPolyline.h>

#include <Platform/STL/shared_ptr.h>

#include <cstdint>

namespace pz {
class Stream;
}

namespace esm {
namespace datatypes {

// Where traffic signs stand: 0, 1 or 2, derived by the matcher.
enum ETrafficSignLocation : int32_t {
    TSL_Right = 0,
};

class IMapLink : public pzAlloc {
public:
    // All ones: no link.
    virtual uint64_t GetLinkId() const = 0;
    // True for the link's forward direction: it selects the per-direction speed limit and lanes.
    virtual bool GetLinkDirectionRNR() const = 0;
    // Metres per second, in the travel direction.
    virtual double GetSpeedLimit() const = 0;
    virtual bool IsOneWay() const = 0;
    virtual bool IsTunnel() const = 0;
    // 0 to 3.
    virtual uint8_t GetRoadImportance() const = 0;
    virtual uint16_t GetNumberOfLanes() const = 0;
    virtual bool IsLeftHandTraffic() const = 0;
    virtual uint32_t GetCountryCode() const = 0;
    virtual ETrafficSignLocation GetTrafficSignLocation() const = 0;
    // The shape points, borrowed.
    virtual const IGeoPolyline& GetGeometry() const = 0;
    virtual ~IMapLink() = default;
};

class MapLink : public virtual IMapLink {
public:
    uint64_t GetLinkId() const override { return m_linkId; }
    bool GetLinkDirectionRNR() const override { return m_direction; }
    double GetSpeedLimit() const override { return m_speedLimit; }
    bool IsOneWay() const override { return m_oneWay; }
    bool IsTunnel() const override { return m_tunnel; }
    uint8_t GetRoadImportance() const override { return m_roadImportance; }
    uint16_t GetNumberOfLanes() const override { return m_numberOfLanes; }
    bool IsLeftHandTraffic() const override { return m_leftHandTraffic; }
    uint32_t GetCountryCode() const override { return m_countryCode; }
    ETrafficSignLocation GetTrafficSignLocation() const override { return m_trafficSignLocation; }
    const IGeoPolyline& GetGeometry() const override { return m_geometry; }

    // Id, speed limit, one way, importance, lanes (16-bit), left-hand, sign location (low byte),
    // country (32-bit), direction, in host order; geometry and tunnel are not carried and keep
    // their values on reading. False when the stream took or gave fewer bytes.
    bool Serialize(pz::Stream& stream) const;
    bool Deserialize(pz::Stream& stream);

    uint64_t m_linkId = ~uint64_t(0);
    double m_speedLimit = 0.0;
    bool m_oneWay = false;
    uint8_t m_roadImportance = 0;
    uint16_t m_numberOfLanes = 0;
    bool m_leftHandTraffic = false;
    ETrafficSignLocation m_trafficSignLocation = TSL_Right;
    uint32_t m_countryCode = 0;
    bool m_direction = true;
    GeoPolyline m_geometry;
    bool m_tunnel = false;
};

class IMapMatchedLink : public virtual IMapLink {
public:
    ~IMapMatchedLink() override = default;
    // The position's perpendicular foot point on the link, borrowed.
    virtual const IGeoCoordinate& GetFootPoint() const = 0;
    // Percent of the link travelled at the matched point, 0 to 100.
    virtual double GetProgressOnLink() const = 0;
    // The matched point on the smoothed polyline of the most probable path, borrowed.
    virtual const IGeoCoordinate& GetPolylinePosition() const = 0;
    // Degrees.
    virtual double GetPolylineAzimuth() const = 0;
    virtual int32_t GetPolylineSegmentIndex() const = 0;
};

class MapMatchedLink : public virtual MapLink, public virtual IMapMatchedLink {
public:
    MapMatchedLink(double footLatitude, double footLongitude, double polylineLatitude, double polylineLongitude)
        : m_footPoint(footLatitude, footLongitude), m_polylinePosition(polylineLatitude, polylineLongitude)
    {
    }

    const IGeoCoordinate& GetFootPoint() const override { return m_footPoint; }
    double GetProgressOnLink() const override { return m_progressOnLink; }
    const IGeoCoordinate& GetPolylinePosition() const override { return m_polylinePosition; }
    double GetPolylineAzimuth() const override { return m_polylineAzimuth; }
    int32_t GetPolylineSegmentIndex() const override { return m_polylineSegmentIndex; }

    // Progress, foot point, polyline position, azimuth (six doubles), segment index (32-bit); the
    // link part is not carried.
    bool Serialize(pz::Stream& stream) const;
    bool Deserialize(pz::Stream& stream);

    double m_progressOnLink = 0.0;
    GeoCoordinate m_footPoint;
    GeoCoordinate m_polylinePosition;
    double m_polylineAzimuth = 0.0;
    int32_t m_polylineSegmentIndex = 0;
};

class ILinkPath : public pzAlloc {
public:
    virtual int GetNumberOfLinks() const = 0;
    // Shares the stored link; empty for an empty slot. Index 0 to count - 1, unchecked.
    virtual pz::shared_ptr<IMapLink> GetLinkAt(int index) const = 0;
    // The smoothed polyline of the path in degrees, borrowed.
    virtual const IGeoPolyline& GetSplineGeometry() const = 0;
    virtual ~ILinkPath() = default;
};

class LinkPath : public ILinkPath {
public:
    int GetNumberOfLinks() const override { return int(m_links.size()); }
    pz::shared_ptr<IMapLink> GetLinkAt(int index) const override { return m_links[size_t(index)]; }
    const IGeoPolyline& GetSplineGeometry() const override { return m_splineGeometry; }

    pz::vector<pz::shared_ptr<MapLink>> m_links;
    GeoPolyline m_splineGeometry;
};

} // namespace datatypes
} // namespace esm
