#pragma once
// Compass bearings of a track's segments, both ways, worked out once for a track search and looked
// up by the bearing filter for every candidate segment.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace dbtools {

// Compass bearing of a -> b in degrees, [0, 360); axis-parallel segments exactly, a zero-length
// one 0.
double Bearing(const pz::Vec2<int>& a, const pz::Vec2<int>& b);

class CTrackBearings {
public:
    // False when memory runs out.
    bool Init(const pz::Vec2<int>* points, uint32 count);
    // Bearing of a -> b and of b -> a: looked up when a and b are consecutive points of the
    // track's own array, else computed (a filter may be handed copies).
    double Forward(const pz::Vec2<int>& a, const pz::Vec2<int>& b) const;
    double Backward(const pz::Vec2<int>& a, const pz::Vec2<int>& b) const;

private:
    // Index of a when a and b are points k and k + 1 of the track, else -1.
    long Index(const pz::Vec2<int>& a, const pz::Vec2<int>& b) const;

    const pz::Vec2<int>* m_pPoints = nullptr;
    uint32 m_nCount = 0;
    pz::vector<double> m_Forward, m_Backward;
};

} // namespace dbtools
