#pragma once
// A position record of a sensor data source; only the getters the scene objects read are here.
#include <API/DataSource.h>

#include <cstdint>

namespace qor {
namespace sense {

class IPosition : public IData {
public:
    virtual double getLatitude() const = 0;
    virtual double getLongitude() const = 0;
    virtual bool hasAltitude() const = 0;
    // Metres; meaningful only when hasAltitude().
    virtual double getAltitude() const = 0;
    // 0: no fix.
    virtual int getFixQuality() const = 0;
    // Degrees.
    virtual double getCourse() const = 0;
    // Metres; meaningful only when hasHorizontalAccuracy().
    virtual double getHorizontalAccuracy() const = 0;
    virtual bool hasHorizontalAccuracy() const { return false; }
    // The navigation's further getters; a record that does not carry a value answers false / 0.
    virtual bool hasCoordinates() const { return true; }
    virtual bool hasSpeed() const { return false; }
    // m/s; meaningful only when hasSpeed().
    virtual double getSpeed() const { return 0.0; }
    virtual bool hasCourse() const { return false; }
    // Milliseconds of the acquisition since 1970-01-01 UTC; 0 when unknown.
    virtual int64_t getTimestamp() const { return 0; }
};

} // namespace sense
} // namespace qor
