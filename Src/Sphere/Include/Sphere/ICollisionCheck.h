#pragma once
// The camera's elevation source: the scene view that last drove the camera installs itself here.
// The defaults stand for a view without terrain.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>

// How an elevation query reads the terrain grid around the point.
enum eElevationOnPointMode : int {
    eElevationOnPointBilinear = 0,            // bilinear between the cell's four corners
    eElevationOnPointPlanarTriangle = 1,      // on the plane of the cell's triangle that holds the point
    eElevationOnPointNearestVertexRaised = 2, // the nearest grid vertex, raised by a third of the relief
};

class ICollisionCheck {
public:
    virtual ~ICollisionCheck() = default;
    // Offsets in 1/32 m, which callers round with (v + 16) >> 5: against the camera's globe, and
    // against the object nearest to the position.
    virtual int GetCollisionOffset(const pz::Vec3<double>* position, const pz::Vec3<double>* axes)
    {
        (void)position;
        (void)axes;
        return 0;
    }
    virtual int GetCollisionOffsetToNearestObject(const pz::Vec3<double>* position, const pz::Vec3<double>* axes)
    {
        (void)position;
        (void)axes;
        return 0;
    }
    // The terrain height at (longitude, latitude) in degrees, in 1/32 m; 0 without terrain.
    virtual int GetElevationOnPoint(const pz::Vec2<double>& lonLatDeg, eElevationOnPointMode mode, bool flag)
    {
        (void)lonLatDeg;
        (void)mode;
        (void)flag;
        return 0;
    }
    // Whether terrain elevation is shown in 3D.
    virtual bool Has3dElevation() { return false; }
};
