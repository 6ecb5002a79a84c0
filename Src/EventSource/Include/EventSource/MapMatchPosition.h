#pragma once
// Seam of the map-matching records of the sensor data types: the improved position (data type 9)
// with its map-match result, as the navigation reads them. Map matching fills these records; it
// replaces this file with its own when it lands, and the navigation does not change.
#include <API/Position.h>
#include <DBReader/LinkName.h>
#include <EventSource/LanesData.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

#include <cstdint>
#include <memory>

namespace esm {
namespace datatypes {

class MatchedLink {
public:
    // Record offset in the low 32 bits, tile in the high ones.
    uint64_t GetLinkId() const { return m_linkId; }
    bool IsLeftHandTraffic() const { return m_leftHandTraffic; }

    uint64_t m_linkId = ~uint64_t(0);
    bool m_leftHandTraffic = false;
};

// Where a matched link lies on the planned route.
class MatchedRoutePosition {
public:
    enum : int { kPassedEnd = -1, kAgainstRoute = -2, kSpecial = -3, kNotOnRoute = -4 };
    // Index among the route's links from the departure, or one of the negative values above.
    int GetRouteLinkIndex() const { return m_routeLinkIndex; }
    // Index counted from the destination: the path-link index the link should have.
    int GetRevRouteLinkIndex() const { return m_revRouteLinkIndex; }
    // Percent of the route's part of the link.
    double GetAdjustedProgressOnLink() const { return m_adjustedProgress; }

    int m_routeLinkIndex = kNotOnRoute;
    int m_revRouteLinkIndex = -1;
    double m_adjustedProgress = 0.0;
};

class MountInformation {
public:
    bool GetIsMountedForCameraUse() const { return m_cameraUse; }
    bool m_cameraUse = false;
};

// The map-match result of one improved position.
class IMapMatchPosition {
public:
    virtual ~IMapMatchPosition() = default;
    // 2 trusted.
    virtual int GetPositionTrust() const = 0;
    virtual bool HasMatchedLink() const = 0;
    virtual const MatchedLink& GetMatchedLink() const = 0;
    // The link is travelled from its reference node: the navigation's direction flag, set
    // against a path link's inverse flag.
    virtual bool GetLinkDirectionRNR() const = 0;
    // Percent, 0 to 100.
    virtual double GetProgressOnLink() const = 0;
    // Degrees.
    virtual double GetPolylineAzimuth() const = 0;
    virtual unsigned GetPolylineSegmentIndex() const = 0;
    // The matched point: x longitude, y latitude, degrees.
    virtual void GetPolylinePosition(double& longitude, double& latitude) const = 0;
    virtual bool GetIsInTunnel() const = 0;
    virtual bool HasLanes() const = 0;
    virtual pz::shared_ptr<ILanesData> GetLanes() const = 0;
    virtual bool HasRouteProgress() const = 0;
    virtual const MatchedRoutePosition& GetRouteProgress() const = 0;
};

// The record map matching fills.
class MapMatchPosition : public IMapMatchPosition {
public:
    int GetPositionTrust() const override { return m_trust; }
    bool HasMatchedLink() const override { return m_hasLink; }
    const MatchedLink& GetMatchedLink() const override { return m_link; }
    bool GetLinkDirectionRNR() const override { return m_againstDigitising; }
    double GetProgressOnLink() const override { return m_progress; }
    double GetPolylineAzimuth() const override { return m_azimuth; }
    unsigned GetPolylineSegmentIndex() const override { return m_segment; }
    void GetPolylinePosition(double& longitude, double& latitude) const override
    {
        longitude = m_longitude;
        latitude = m_latitude;
    }
    bool GetIsInTunnel() const override { return m_inTunnel; }
    bool HasLanes() const override { return bool(m_lanes); }
    pz::shared_ptr<ILanesData> GetLanes() const override { return m_lanes; }
    bool HasRouteProgress() const override { return m_hasRouteProgress; }
    const MatchedRoutePosition& GetRouteProgress() const override { return m_routeProgress; }

    int m_trust = 0;
    bool m_hasLink = false;
    MatchedLink m_link;
    bool m_againstDigitising = false;
    double m_progress = 0.0;
    double m_azimuth = 0.0;
    unsigned m_segment = 0;
    double m_longitude = 0.0, m_latitude = 0.0;
    bool m_inTunnel = false;
    pz::shared_ptr<ILanesData> m_lanes;
    bool m_hasRouteProgress = false;
    MatchedRoutePosition m_routeProgress;
};

// Road modifier bits of the improved position's road information.
enum ERoadModifier : uint16_t {
    RM_Tunnel = 0x001,
    RM_Bridge = 0x002,
    RM_Ramp = 0x004,
    RM_Tollway = 0x008,
    RM_Roundabout = 0x010,
    RM_OneWay = 0x020,
    RM_NoUTurn = 0x040,
    RM_LeftDriveSide = 0x080,
    RM_Motorway = 0x100,
    RM_MotorwayLink = 0x200,
};

// An improved position: a position with its map-match result (null when not matched) and the
// road information the navigation publishes on it.
class ImprovedPositionSeam : public qor::sense::IPosition {
public:
    qor::sense::EDataType getType() const override { return qor::sense::ImprovedPosition; }
    double getLatitude() const override { return m_latitude; }
    double getLongitude() const override { return m_longitude; }
    bool hasAltitude() const override { return m_hasAltitude; }
    double getAltitude() const override { return m_altitude; }
    int getFixQuality() const override { return m_fixQuality; }
    double getCourse() const override { return m_course; }
    double getHorizontalAccuracy() const override { return m_accuracy; }
    bool hasCoordinates() const override { return m_hasCoordinates; }
    bool hasSpeed() const override { return m_hasSpeed; }
    double getSpeed() const override { return m_speed; }
    bool hasCourse() const override { return m_hasCourse; }
    int64_t getTimestamp() const override { return m_timestamp; }

    const IMapMatchPosition* GetMapMatchPosition() const { return m_match.get(); }
    IMapMatchPosition* GetMapMatchPosition() { return m_match.get(); }

    // Names, region and speed limit (m/s) of the matched road with its ERoadModifier bits.
    void UpdateRoadInfo(const pz::vector<DBReader::TLinkName>& names, const pz::StringW& region, double speedLimit,
                        uint16_t modifiers)
    {
        m_roadNames = names;
        m_roadRegion = region;
        m_roadSpeedLimit = speedLimit;
        m_roadModifiers = modifiers;
        m_hasRoadInfo = true;
    }
    void ResetRoadInfo()
    {
        m_roadNames.clear();
        m_roadRegion.Empty();
        m_roadSpeedLimit = 0.0;
        m_roadModifiers = 0;
        m_hasRoadInfo = false;
    }

    double m_latitude = 0.0, m_longitude = 0.0, m_altitude = 0.0;
    bool m_hasAltitude = false, m_hasCoordinates = true;
    int m_fixQuality = 0;
    double m_course = 0.0, m_accuracy = 0.0, m_speed = 0.0;
    bool m_hasSpeed = false, m_hasCourse = false;
    int64_t m_timestamp = 0;
    std::shared_ptr<IMapMatchPosition> m_match;

    bool m_hasRoadInfo = false;
    pz::vector<DBReader::TLinkName> m_roadNames;
    pz::StringW m_roadRegion;
    double m_roadSpeedLimit = 0.0;
    uint16_t m_roadModifiers = 0;
};

} // namespace datatypes
} // namespace esm

namespace qor2esm {
// The engine form of an API position, sharing it; empty for a position that is not an improved
// one.
inline std::shared_ptr<esm::datatypes::ImprovedPositionSeam> toEsm(const std::shared_ptr<qor::sense::IPosition>& position)
{
    return std::dynamic_pointer_cast<esm::datatypes::ImprovedPositionSeam>(position);
}
} // namespace qor2esm
