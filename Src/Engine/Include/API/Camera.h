#pragma once
// A camera of a scene, seen by the application. Only what the map views need of it so far; the
// camera's own operations join with the camera API.

namespace qor {

class ICamera {
public:
    virtual ~ICamera() = default;
};

} // namespace qor
