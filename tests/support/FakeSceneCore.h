#pragma once
// A scene core for the camera view's intersection queries: a segment hits the unit globe raised
// by an analytic terrain (heights in metres at longitude and latitude in degrees), it records
// every segment it is asked, and it can be told to miss. Beside it, a collision checker that
// answers the same terrain in 1/32 m and a settable collision offset, recording what it is given.
#include <Sphere/ICollisionCheck.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/ISceneCore.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace qortest {

using FakeTerrainMeters = std::function<double(const pz::Vec2<double>& lonLatDeg)>;

// The analytic terrains of the tests.
struct FakeTerrains {
    static FakeTerrainMeters Flat(double meters)
    {
        return [meters](const pz::Vec2<double>&) { return meters; };
    }
    // Rises eastwards: metersPerDegree for each degree of longitude east of lon0.
    static FakeTerrainMeters Ramp(double lon0, double metersPerDegree)
    {
        return [=](const pz::Vec2<double>& p) { return (p.x - lon0) * metersPerDegree; };
    }
    // A cone of height meters at (lon, lat), its foot radiusDeg degrees away, flat 0 beyond.
    static FakeTerrainMeters Peak(pz::Vec2<double> top, double meters, double radiusDeg)
    {
        return [=](const pz::Vec2<double>& p) {
            const double d = std::hypot(p.x - top.x, p.y - top.y);
            return d >= radiusDeg ? 0.0 : meters * (1 - d / radiusDeg);
        };
    }
};

class FakeSceneCore : public ISceneCore {
public:
    static constexpr double kEarthMeters = 6371000.0;

    // Null: the bare unit globe, solved exactly. Otherwise the terrain stays within
    // [lowestMeters, highestMeters].
    FakeTerrainMeters terrain;
    double lowestMeters = 0, highestMeters = 0;
    // When set and true for a segment, the segment misses whatever it meets.
    std::function<bool(const pz::Vec3<double>& start, const pz::Vec3<double>& end)> miss;
    // Handed back with every hit, and by GetNearestSceneObject.
    IGraphicObject* hitObject = nullptr;
    IGraphicObject* nearest = nullptr;
    // Every segment asked, and the last position the nearest object was asked for.
    std::vector<std::pair<pz::Vec3<double>, pz::Vec3<double>>> segments;
    pz::Vec3<double> nearestAskedAt{NAN, NAN, NAN};
    bool record = true;

    static pz::Vec2<double> LonLatDeg(const pz::Vec3<double>& p)
    {
        const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        return pz::Vec2<double>(std::atan2(p.y, p.x) * 180 / M_PI, std::asin(p.z / r) * 180 / M_PI);
    }

    bool CalcIntersection(const pz::Vec3<double>& start, const pz::Vec3<double>& end, pz::Vec3<double>& hit,
                          IGraphicObject*& object, C3DCameraView*) override
    {
        // Copies: the caller may pass a recorded segment, which the recording may move.
        const pz::Vec3<double> s = start, e = end;
        if (record)
            segments.emplace_back(s, e);
        if (miss && miss(s, e))
            return false;
        const pz::Vec3<double> d = e - s;
        double t = 0;
        if (!terrain) {
            if (!FirstShellCrossing(s, d, 1.0, t))
                return false;
        } else if (!MarchTerrain(s, d, t)) {
            return false;
        }
        hit = s + d * t;
        object = hitObject;
        return true;
    }

    IGraphicObject* GetNearestSceneObject(pz::Vec3<double> position) override
    {
        nearestAskedAt = position;
        return nearest;
    }

private:
    // The first t in [0, 1] where start + t d meets the sphere of radius r from outside.
    static bool FirstShellCrossing(const pz::Vec3<double>& s, const pz::Vec3<double>& d, double r, double& t)
    {
        const double a = d.x * d.x + d.y * d.y + d.z * d.z;
        const double b = 2 * (s.x * d.x + s.y * d.y + s.z * d.z);
        const double c = s.x * s.x + s.y * s.y + s.z * s.z - r * r;
        const double disc = b * b - 4 * a * c;
        if (a == 0 || disc < 0)
            return false;
        const double root = std::sqrt(disc);
        const double t0 = (-b - root) / (2 * a);
        if (t0 < 0 || t0 > 1)
            return false;
        t = t0;
        return true;
    }

    // Above (positive) or below the raised surface.
    double Height(const pz::Vec3<double>& p) const
    {
        const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        return r - (1 + terrain(LonLatDeg(p)) / kEarthMeters);
    }

    // Steps through the shell between the lowest and highest terrain, then bisects the first
    // step that goes below the surface.
    bool MarchTerrain(const pz::Vec3<double>& s, const pz::Vec3<double>& d, double& t) const
    {
        double from = 0;
        const double outer = 1 + highestMeters / kEarthMeters, inner = 1 + lowestMeters / kEarthMeters;
        const double s2 = s.x * s.x + s.y * s.y + s.z * s.z;
        if (s2 > outer * outer && !FirstShellCrossing(s, d, outer, from))
            return false;
        double to = 1;
        double innerT = 0;
        if (FirstShellCrossing(s, d, inner, innerT))
            to = innerT;
        // The far end where the segment leaves the outer shell again.
        const double a = d.x * d.x + d.y * d.y + d.z * d.z;
        const double b = 2 * (s.x * d.x + s.y * d.y + s.z * d.z);
        const double c = s2 - outer * outer;
        const double disc = b * b - 4 * a * c;
        if (disc >= 0 && a > 0) {
            const double leave = (-b + std::sqrt(disc)) / (2 * a);
            if (leave < to)
                to = leave;
        }
        const int steps = 4000;
        double prevT = from;
        if (Height(s + d * from) <= 0) {
            t = from;
            return true;
        }
        for (int i = 1; i <= steps; ++i) {
            const double cur = from + (to - from) * i / steps;
            if (Height(s + d * cur) <= 0) {
                double lo = prevT, hi = cur;
                for (int k = 0; k < 60; ++k) {
                    const double mid = 0.5 * (lo + hi);
                    (Height(s + d * mid) <= 0 ? hi : lo) = mid;
                }
                t = hi;
                return true;
            }
            prevT = cur;
        }
        // The inner shell itself counts as ground.
        if (to == innerT && innerT > 0) {
            t = innerT;
            return true;
        }
        return false;
    }
};

// The camera's elevation source: the terrain in 1/32 m, a settable collision offset, and what
// each call was given.
class FakeTerrainCheck : public ICollisionCheck {
public:
    FakeTerrainMeters terrain = [](const pz::Vec2<double>&) { return 0.0; };
    bool has3d = true;
    int collisionOffset = 0;
    // The elevation calls' points and flags, and the collision call's position and axes.
    std::vector<pz::Vec2<double>> elevationAsked;
    std::vector<std::pair<int, bool>> elevationModes;
    pz::Vec3<double> collisionPosition{NAN, NAN, NAN};
    std::vector<pz::Vec3<double>> collisionAxes;

    int GetCollisionOffsetToNearestObject(const pz::Vec3<double>* position, const pz::Vec3<double>* axes) override
    {
        collisionPosition = *position;
        collisionAxes.assign(axes, axes + 3);
        return collisionOffset;
    }
    bool Has3dElevation() override { return has3d; }
    int GetElevationOnPoint(const pz::Vec2<double>& lonLatDeg, eElevationOnPointMode mode, bool flag) override
    {
        elevationAsked.push_back(lonLatDeg);
        elevationModes.emplace_back(int(mode), flag);
        return int(std::lround(terrain(lonLatDeg) * 32));
    }
};

} // namespace qortest
