/*
 * Computes bearings clockwise from the y axis and caches both directions for each consecutive pair
 * of one point array. Init fills the cache and keeps only a pointer to the caller's points, so
 * they must stay alive and unchanged during lookups. Forward and Backward read the cache for
 * neighbours within that array and compute the bearing for other pairs.
 */
#include "TrackBearings.h"

#include <cmath>
#include <functional>

namespace dbtools {

namespace {
constexpr double kDegrees = 57.29577951308232;
}

double Bearing(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    if (dx == 0)
        return dy < 0 ? 180.0 : 0.0;
    if (dy == 0)
        return dx > 0 ? 90.0 : 270.0;
    const double g = std::atan2(dx, dy) * kDegrees;
    return g < 0 ? g + 360.0 : g;
}

bool CTrackBearings::Init(const pz::Vec2<int>* points, uint32 count)
{
    m_pPoints = points;
    m_nCount = count;
    m_Forward.resize(count);
    m_Backward.resize(count);
    if (m_Forward.size() != count || m_Backward.size() != count)
        return false;
    for (uint32 k = 0; k + 1 < count; ++k) {
        m_Forward[k] = Bearing(points[k], points[k + 1]);
        m_Backward[k] = Bearing(points[k + 1], points[k]);
    }
    return true;
}

long CTrackBearings::Index(const pz::Vec2<int>& a, const pz::Vec2<int>& b) const
{
    // std::less orders pointers into different arrays too.
    const std::less<const pz::Vec2<int>*> before;
    // Membership goes by address, not value, so copies of the points miss the cache. The last
    // point starts no pair.
    if (m_nCount < 2 || before(&a, m_pPoints) || !before(&a, m_pPoints + (m_nCount - 1)) || &b != &a + 1)
        return -1;
    return long(&a - m_pPoints);
}

double CTrackBearings::Forward(const pz::Vec2<int>& a, const pz::Vec2<int>& b) const
{
    const long k = Index(a, b);
    return k < 0 ? Bearing(a, b) : m_Forward[size_t(k)];
}

double CTrackBearings::Backward(const pz::Vec2<int>& a, const pz::Vec2<int>& b) const
{
    const long k = Index(a, b);
    return k < 0 ? Bearing(b, a) : m_Backward[size_t(k)];
}

} // namespace dbtools
