#pragma once
// A position record of a sensor data source, and the improved position: a position with the road
// the navigation matched it to. Getters in their slot order.
#include <API/AddressInfo.h>
#include <API/DataSource.h>
#include <API/Image.h>
#include <API/RoadInfo.h>

#include <cstdint>

namespace qor {

// The road-information icon of an improved position.
using RoadInfoImage = Image;

namespace sense {

class IPosition : public IData {
public:
    EDataType getType() const override { return Position; }
    // Milliseconds since 1970-01-01 UTC of the satellite fix; 0 when unknown.
    virtual int64_t getSatelliteTime() const { return 0; }
    // 0 the satellite receiver, 1 the network, 2 anything else.
    virtual int getProvider() const { return 2; }
    virtual double getLatitude() const = 0;
    virtual double getLongitude() const = 0;
    // Metres; meaningful only when hasAltitude().
    virtual double getAltitude() const = 0;
    // m/s; meaningful only when hasSpeed().
    virtual double getSpeed() const { return 0.0; }
    virtual double getSpeedAccuracy() const { return 0.0; }
    // Degrees.
    virtual double getCourse() const = 0;
    virtual double getCourseAccuracy() const { return 0.0; }
    // Metres; meaningful only when hasHorizontalAccuracy().
    virtual double getHorizontalAccuracy() const = 0;
    virtual double getVerticalAccuracy() const { return 0.0; }
    // 0: no fix.
    virtual int getFixQuality() const = 0;
    // A record that does not carry a value answers false.
    virtual bool hasCoordinates() const { return true; }
    virtual bool hasAltitude() const = 0;
    virtual bool hasSpeed() const { return false; }
    virtual bool hasSpeedAccuracy() const { return false; }
    virtual bool hasCourse() const { return false; }
    virtual bool hasCourseAccuracy() const { return false; }
    virtual bool hasHorizontalAccuracy() const { return false; }
    virtual bool hasVerticalAccuracy() const { return false; }
};

class IImprovedPosition : public IPosition {
public:
    EDataType getType() const override { return ImprovedPosition; }
    virtual bool hasRoadLocalization() const = 0;
    // Street name, street number and country code of the matched road.
    virtual ApiRef<AddressInfo> getRoadAddress() const = 0;
    // Bits: 1 tunnel, 2 bridge, 4 ramp, 8 toll road, 16 roundabout, 32 one-way, 64 no U-turn,
    // 128 left-hand traffic, 256 motorway, 512 motorway link.
    virtual unsigned int getRoadModifier() const = 0;
    // m/s; 0 when unknown.
    virtual double getRoadSpeedLimit() const = 0;
    virtual ApiRef<List<RoadInfo>> getRoadInfo() const = 0;
    virtual RoadInfoImage getRoadInfoImage() const = 0;
};

} // namespace sense
} // namespace qor
