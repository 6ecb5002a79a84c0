#pragma once
// A landmark of the API: a named place. Only what the handles built from coordinates call is
// declared here; the landmark's full interface joins with the landmarks.
#include <API/ApiObject.h>
#include <API/Coordinates.h>
#include <API/GeographicArea.h>
#include <API/List.h>
#include <API/String.h>

namespace qor {

class ILandmark : public IShared {
public:
    virtual int Assign(const ILandmark& other) = 0;
    virtual const IString& GetName() const = 0;
    virtual void SetName(const IString& name) = 0;
    virtual void GetCoordinates(ICoordinates& out) const = 0;
    virtual void SetCoordinates(const ICoordinates& coordinates) = 0;
    // The landmark's own area (null: none).
    virtual const IGeographicArea* GetGeographicArea() const = 0;
    // "key = value" items, in their stored order.
    virtual const IList<IString>& GetExtraInfo() const = 0;
};

class Landmark : public ApiObject<ILandmark, true> {
public:
    Landmark() = default;
    Landmark(const String& name, const Coordinates& coordinates);

    // A copy of the landmark's area; when that is empty, the rectangle of its display-box extra
    // info ("xq_display_box_relevant = ", else "xq_display_box = "), or the default rectangle.
    GeographicArea getGeographicArea() const;
    // The value after key of the first extra-info item that starts with key; the default string
    // when there is none, or when that item holds nothing after the key.
    String findExtraInfo(const String& key) const;
    using ApiObject<ILandmark, true>::ApiObject;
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
