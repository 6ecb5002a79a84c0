#pragma once
// A camera frame of a sensor data source: a bitmap of YUV 4:2:0 bytes with the camera's
// configuration, getters in their slot order.
#include <API/DataSource.h>
#include <API/OpenGLContext.h>
#include <API/Orientation.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace qor {

// The API's pixel encodings: 7 is YUV 4:2:0 with Cb-Cr pairs (NV12), 8 and 9 with Cr-Cb pairs.
enum EImagePixelFormat : int;

namespace sense {

// 1: the frame bytes lie in memory, the luma plane followed directly by the chroma plane.
enum EDirectBufferType : int;

// The layout is public: width at byte 16, height at 20, pixel format at 24, orientation at 40.
struct CameraConfiguration {
    double horizontalFieldOfView = 0;
    double verticalFieldOfView = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    EImagePixelFormat pixelFormat = EImagePixelFormat(0);
    double frameRate = 0;
    IOrientation::EOrientationType orientation = IOrientation::EOrientationType(0);
    float horizontalFocalLength = 0;
    float verticalFocalLength = 0;
    float minimumFocalLength = 0;
    float physicalSensorWidth = 0;
    float physicalSensorHeight = 0;
    double exposure = 0;
    double minimumExposure = 0;
    double maximumExposure = 0;
    double exposureTargetOffset = 0;
    double iso = 0;
    double minimumIso = 0;
    double maximumIso = 0;
};
static_assert(offsetof(CameraConfiguration, frameWidth) == 16 && offsetof(CameraConfiguration, frameHeight) == 20 &&
                  offsetof(CameraConfiguration, pixelFormat) == 24 && offsetof(CameraConfiguration, orientation) == 40,
              "the camera configuration's public layout");

class ICamera : public IDataWithType<4>, public IBitmap {
public:
    // Borrowed, valid as long as the frame.
    virtual const CameraConfiguration* getCameraConfiguration() const = 0;
    // The frame bytes and their count; null and 0 when there are none.
    virtual std::pair<const void*, unsigned long> getBuffer() const { return {nullptr, 0}; }
    // The frame bytes as getDirectBufferType describes them; null when there are none.
    virtual const void* getDirectBuffer() const = 0;
    virtual EDirectBufferType getDirectBufferType() const = 0;
};

} // namespace sense
} // namespace qor
