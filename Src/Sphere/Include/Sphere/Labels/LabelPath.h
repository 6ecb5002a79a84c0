#pragma once
// The screen geometry every line-following label lays its text on: the projected polyline, the
// polyline in engine coordinates, a direction with a length, and the label path (a start point
// followed by straight steps).
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class NCLabeller;

namespace labelmath {

// atan2 of a direction, a tiny positive x standing in for an exactly vertical one.
float DirectionAngle(const pz::Vec2<float>& d);
// An angle difference wrapped into (-pi, pi].
float WrapAngle(float d);

} // namespace labelmath

// Screen points in pixels, in drawing order.
class TPointLine : public pz::vector<pz::Vec2<float>> {
public:
    // Each distance in float, summed in double; 0 for fewer than 2 points.
    double GetLength() const;
    // The sub-polyline from point from to point to, both clamped into the line; 0 when empty.
    double GetLength(int from, int to) const;
};

// Vertices in engine map coordinates.
class TCoordLine : public pz::vector<pz::Vec2<int>> {
public:
    // Clamped as TPointLine's; each segment in double, summed in float.
    float GetLength(int from, int to) const;
};

// A unit direction (or (0, 0) for a degenerate step) and a length.
struct TUnitVectorF {
    TUnitVectorF() : m_dir(0.0f, 0.0f), m_length(0.0f) {}
    TUnitVectorF(float x, float y, float length) : m_dir(x, y), m_length(length) {}
    TUnitVectorF(const pz::Vec2<float>& from, const pz::Vec2<float>& to);
    // Integer step with the octagonal length approximation; the direction is only roughly unit.
    TUnitVectorF(const pz::Vec2<int>& from, const pz::Vec2<int>& to, bool);

    // Along the normal (dy, -dx) by d.
    void MoveUp(pz::Vec2<float>& p, const float& d) const;
    void MoveRight(pz::Vec2<float>& p, const float& d) const { p += m_dir * d; }
    // Signed angle from this direction to other's, in (-pi, pi].
    float AngleTo(const TUnitVectorF& other) const;
    // How far the end of other strays from the line of this direction.
    float Deviation(const TUnitVectorF& other) const;

    pz::Vec2<float> m_dir;
    float m_length;
};

// Item 0 holds the start point in m_dir and length 0; every later item is one step of positive
// length. m_length is the sum of the step lengths.
class NTLabelPath {
public:
    // tolerance 0 clips (to the labeller's view rectangle when clipToView), any other value
    // simplifies. false, with the path and indices untouched, for fewer than 2 points.
    bool Set(const TPointLine& line, float tolerance, int& first, int& last, NCLabeller* labeller, bool clipToView);
    // The same polyline walked from the other end (moveStart moves the start point there too).
    void Reverse(bool moveStart);
    // Lengthens both ends by d; a path without steps is left alone.
    void Inflate(float d);
    // The point at distance along the path and the index of the step holding it; past the end the
    // end point and the item count.
    unsigned GetPoint(float distance, pz::Vec2<float>& out) const;
    static float GetLineLength(const NTLabelPath& path);

    const pz::Vec2<float>& GetStart() const { return m_items[0].m_dir; }

    pz::vector<TUnitVectorF> m_items;
    float m_length = 0.0f;
};
