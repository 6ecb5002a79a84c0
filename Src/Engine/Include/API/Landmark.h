#pragma once
// A landmark of the API: a named place. Only what the handles built from coordinates call is
// declared here; the landmark's full interface joins with the landmarks.
#include <API/ApiObject.h>
#include <API/Coordinates.h>
#include <API/String.h>

namespace qor {

class ILandmark : public IShared {
public:
    virtual int Assign(const ILandmark& other) = 0;
    virtual const IString& GetName() const = 0;
    virtual void SetName(const IString& name) = 0;
    virtual void GetCoordinates(ICoordinates& out) const = 0;
    virtual void SetCoordinates(const ICoordinates& coordinates) = 0;
};

class Landmark : public ApiObject<ILandmark, true> {
public:
    Landmark() = default;
    Landmark(const String& name, const Coordinates& coordinates);
    using ApiObject<ILandmark, true>::ApiObject;
};

} // namespace qor
