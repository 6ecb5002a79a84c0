#pragma once
// Seam of the improved position (data type 9) as the navigation reads it: a position with the
// map-match result of the sensor records and the road information the navigation publishes.
#include <API/Position.h>
#include <DBReader/LinkName.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

#include <cstdint>
#include <memory>

namespace esm {
namespace datatypes {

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
    int64_t getAcquisitionTimestamp() const override { return m_timestamp; }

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
