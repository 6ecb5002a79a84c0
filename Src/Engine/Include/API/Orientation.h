#pragma once
// The device orientation record of a sensor data source.
#include <API/DataSource.h>

namespace qor {
namespace sense {

class IOrientation : public IDataWithType<7> {
public:
    // 0 unknown; the frame renderer turns a picture for 1 (90 degrees clockwise), 2 (90 degrees
    // counter-clockwise) and 4 (half turn).
    enum EOrientationType : int;
    // 0 unknown, 1 and 2 the two faces.
    enum EFaceType : int;
    virtual EOrientationType getDeviceOrientation() const = 0;
    virtual EFaceType getFaceType() const = 0;
};

} // namespace sense
} // namespace qor
