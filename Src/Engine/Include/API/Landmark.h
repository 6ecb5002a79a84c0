#pragma once
// A landmark of the API (a place with a name, position and attributes) behind a shared handle.
// Only what the handle's own conveniences read is declared here; the landmark's full interface
// joins with the landmarks.
#include <API/ApiObject.h>
#include <API/List.h>
#include <API/String.h>

namespace qor {

class ILandmark : public IShared {
public:
    virtual int Assign(const ILandmark& other) = 0;
    // The extra-info strings, in their stored order; each is a key followed by its value.
    virtual const IList<IString>& GetExtraInfo() const = 0;
};

class Landmark : public ApiObject<ILandmark, true> {
public:
    Landmark() = default;
    using ApiObject<ILandmark, true>::ApiObject;

    // The value after key of the first extra-info item that starts with key; the default string
    // when there is none, or when that item holds nothing after the key.
    String findExtraInfo(const String& key) const;
};

template <> struct ApiHandle<ILandmark> {
    using type = Landmark;
};

// A display box: longitude, latitude, longitude, latitude of two opposite corners in any order,
// split at spaces; missing numbers count as 0 and numbers after the fourth are ignored.
struct DisplayBoxCorners {
    double topLatitude = 0.0;
    double leftLongitude = 0.0;
    double bottomLatitude = 0.0;
    double rightLongitude = 0.0;
};
DisplayBoxCorners ParseDisplayBox(const String& text);

} // namespace qor
