#pragma once
// A landmark with the distance its producer measured to it (a landmark alarm's); and its handle.
#include <API/ApiObject.h>
#include <API/Landmark.h>
#include <API/List.h>

namespace qor {

// The order of the virtual operations is part of the interface: keep it.
class ILandmarkPosition : public IShared {
public:
    // The landmark copied by value, then the distance; 0.
    virtual int Assign(const ILandmarkPosition& other) = 0;
    virtual const ILandmark& GetLandmark() const = 0;
    // Metres.
    virtual unsigned GetDistance() const = 0;
};

class LandmarkPosition : public ApiObject<ILandmarkPosition, true> {
public:
    LandmarkPosition() = default;
    using ApiObject<ILandmarkPosition, true>::ApiObject;
};

template <> struct ApiHandle<ILandmarkPosition> {
    using type = LandmarkPosition;
};

} // namespace qor
