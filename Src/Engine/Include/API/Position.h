#pragma once
// A position record of a sensor data source; only the getters the scene objects read are here.
#include <API/DataSource.h>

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
    // Metres.
    virtual double getHorizontalAccuracy() const = 0;
};

} // namespace sense
} // namespace qor
