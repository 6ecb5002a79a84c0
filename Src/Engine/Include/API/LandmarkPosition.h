#pragma once
// A landmark that raised an alarm, with the distance at which it did; and its handle.
#include <API/ApiObject.h>
#include <API/List.h>

namespace qor {

class ILandmarkPosition : public IShared {
public:
    virtual int Assign(const ILandmarkPosition& other) = 0;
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
