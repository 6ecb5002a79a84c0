#pragma once
// The device orientation record of a sensor data source. Only the orientation kinds are declared
// here; the record's getters join with the positioning API.
#include <API/DataSource.h>

namespace qor {
namespace sense {

class IOrientation : public IData {
public:
    // 0 unknown; the frame renderer turns a picture for 1 (90 degrees clockwise), 2 (90 degrees
    // counter-clockwise) and 4 (half turn).
    enum EOrientationType : int;
};

} // namespace sense
} // namespace qor
