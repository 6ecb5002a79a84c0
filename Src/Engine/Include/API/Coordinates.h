#pragma once
// A WGS84 position of the API: latitude and longitude in degrees, altitude in metres, and its
// value handle Coordinates.
#include <API/ApiObject.h>
#include <API/List.h>

#include <initializer_list>

namespace qor {

class ICoordinates : public IShared {
public:
    virtual int Assign(const ICoordinates& other) = 0;
    // The last argument is accepted and not kept.
    virtual int Assign(double latitude, double longitude, double altitude, int) = 0;
    // Within 1e-6 in each value; an invalid position equals nothing.
    virtual bool Equals(const ICoordinates& other) const = 0;
    virtual double GetLatitude() const = 0;
    virtual void SetLatitude(double latitude) = 0;
    virtual double GetLongitude() const = 0;
    virtual void SetLongitude(double longitude) = 0;
    virtual double GetAltitude() const = 0;
    virtual void SetAltitude(double altitude) = 0;
    virtual bool HasCoordinates() const = 0;
    // Metres on the WGS84 ellipsoid.
    virtual double GetDistance(const ICoordinates& other) const = 0;
    // Degrees clockwise from north, in [0, 360).
    virtual double GetAzimuth(const ICoordinates& other) const = 0;
    virtual int GetSceneObject() const = 0;
    virtual void SetSceneObject(int sceneObject) = 0;
    // The position at fraction 0..1 of the list's length; -15 for a bad fraction or an empty list.
    virtual int SetFromPositionInList(const IList<ICoordinates>& list, double fraction) = 0;
    // Back to the no-position value.
    virtual void Reset() = 0;
};

class Coordinates : public ApiObject<ICoordinates, true> {
public:
    Coordinates() = default;
    // The fourth and fifth values are not used.
    Coordinates(double latitude, double longitude, double altitude = 0.0, double = 0.0, double = 0.0,
                int sceneObject = 0);
    // Two values: latitude and longitude; three or more: also the altitude (the rest ignored);
    // none or one: nothing set.
    Coordinates(std::initializer_list<double> values, int sceneObject = 0);

    using ApiObject<ICoordinates, true>::ApiObject;
};

template <> struct ApiHandle<ICoordinates> {
    using type = Coordinates;
};

} // namespace qor
