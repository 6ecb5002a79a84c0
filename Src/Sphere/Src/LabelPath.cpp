/*
 * Measures lines and turns them into paths of directed steps. In a path, the first item holds the
 * start point in m_dir with length 0, and each later item holds a direction and a length, so
 * positions are found by adding up steps from the start. Set fills the items from a point line,
 * either step by step or simplified by a tolerance; the other path methods reverse, lengthen or
 * walk what it left. Set and Inflate keep m_length equal to the sum of the steps, so code that
 * changes a step's length must update it too.
 */
#include <Sphere/Labels/LabelPath.h>

#include <Sphere/Labels/NCLabeller.h>

#include <algorithm>
#include <cmath>

float labelmath::DirectionAngle(const pz::Vec2<float>& d)
{
    // An exactly vertical direction still gets the sign of a tiny positive x.
    return float(std::atan2(double(d.y), d.x == 0.0f ? 0.000001 : double(d.x)));
}

// Brings an angle into (-pi, pi] with at most one turn, which is enough for the difference of two
// atan2 results: 3.5 becomes about -2.783, and -pi becomes pi.
float labelmath::WrapAngle(float d)
{
    const float pi = 3.1415927f;
    if (d <= -pi)
        d += 2.0f * pi;
    else if (d > pi)
        d -= 2.0f * pi;
    return d;
}

namespace {

// from and to are point indices: 1 to 3 adds the segments 1-2 and 2-3. Both are clamped to the
// line, and an empty line or a reversed range gives 0.
template <class Point, class Step, class Sum> Sum ClampedLength(const pz::vector<Point>& pts, int from, int to, Step step)
{
    from = std::max(from, 0);
    to = std::min(to, int(pts.size()) - 1);
    Sum sum = 0;
    for (int k = from; k < to; ++k)
        sum += step(pts[k], pts[k + 1]);
    return sum;
}

float FloatDistance(const pz::Vec2<float>& a, const pz::Vec2<float>& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

double TPointLine::GetLength() const { return GetLength(0, int(size()) - 1); }

double TPointLine::GetLength(int from, int to) const
{
    return ClampedLength<pz::Vec2<float>, decltype(&FloatDistance), double>(*this, from, to, &FloatDistance);
}

float TCoordLine::GetLength(int from, int to) const
{
    auto step = [](const pz::Vec2<int>& a, const pz::Vec2<int>& b) {
        // The difference is taken in double because large coordinates could overflow int, above
        // all when squared.
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        return float(std::sqrt(dx * dx + dy * dy));
    };
    return ClampedLength<pz::Vec2<int>, decltype(step), float>(*this, from, to, step);
}

TUnitVectorF::TUnitVectorF(const pz::Vec2<float>& from, const pz::Vec2<float>& to)
{
    const pz::Vec2<float> d(to.x - from.x, to.y - from.y);
    m_length = std::sqrt(d.x * d.x + d.y * d.y);
    if (m_length > 0.0f)
        m_dir.Set(d.x / m_length, d.y / m_length);
    else
        m_dir.Set(0.0f, 0.0f), m_length = 0.0f;
}

// Estimates the length with integer shifts instead of a square root, so m_dir is only nearly of
// unit length. A step of (30, 40) gives (40 - 5) + 15 = 50, which is exact; (100, 10) gives 101
// instead of about 100.5. The unnamed bool only selects this overload.
TUnitVectorF::TUnitVectorF(const pz::Vec2<int>& from, const pz::Vec2<int>& to, bool)
{
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int ax = std::abs(dx), ay = std::abs(dy);
    int len;
    if (ax < ay)
        len = ay >= 3 * ax ? ay + (ax >> 3) : (ay - (ay >> 3)) + (ax >> 1);
    else
        len = ax >= 3 * ay ? ax + (ay >> 3) : (ax - (ax >> 3)) + (ay >> 1);
    if (len != 0) {
        m_length = float(len);
        m_dir.Set(float(dx) / m_length, float(dy) / m_length);
    } else {
        m_dir.Set(0.0f, 0.0f);
        m_length = 0.0f;
    }
}

// Shifts p sideways by d, at right angles to the direction: along (1, 0) with d = 5, y falls by 5.
// For a vertical direction only the sign of y counts.
void TUnitVectorF::MoveUp(pz::Vec2<float>& p, const float& d) const
{
    if (m_dir.x == 0.0f) {
        if (m_dir.y > 0.0f)
            p.x += d;
        else if (m_dir.y < 0.0f)
            p.x -= d;
        return;
    }
    p.x += m_dir.y * d;
    p.y -= m_dir.x * d;
}

float TUnitVectorF::AngleTo(const TUnitVectorF& other) const
{
    const double d = double(labelmath::DirectionAngle(other.m_dir)) - double(labelmath::DirectionAngle(m_dir));
    return labelmath::WrapAngle(float(d));
}

// The gap between the two directions, scaled by the other vector's length: roughly how far its end
// strays from this direction.
float TUnitVectorF::Deviation(const TUnitVectorF& other) const
{
    return FloatDistance(m_dir, other.m_dir) * other.m_length;
}

// Needs at least two points, otherwise the path stays as it was. Only a zero tolerance writes
// first and last, the indices of the points where the kept part begins and ends.
bool NTLabelPath::Set(const TPointLine& line, float tolerance, int& first, int& last, NCLabeller* labeller,
                      bool clipToView)
{
    const int n = int(line.size());
    if (n < 2)
        return false;
    m_length = 0.0f;
    m_items.clear();
    m_items.reserve(std::size_t(n));
    if (tolerance == 0.0f) {
        const pz::Envelope<int> view = (clipToView && labeller) ? labeller->GetViewRect() : pz::Envelope<int>();
        for (int i = 0; i + 1 < n; ++i) {
            if (clipToView) {
                const int x = int(line[i].x), y = int(line[i].y);
                // Only the step's start point is tested, so a step that leaves the view is kept
                // whole. If no start point is inside, the path is empty and first and last keep
                // the caller's values.
                if (!(view.left <= x && x < view.right && view.top <= y && y < view.bottom))
                    continue;
            }
            if (m_items.empty()) {
                first = i;
                m_items.push_back(TUnitVectorF(line[i].x, line[i].y, 0.0f));
            }
            const TUnitVectorF step(line[i], line[i + 1]);
            // Repeated points give no direction and add no step, but last still moves past them.
            if (step.m_length > 0.0f) {
                m_items.push_back(step);
                m_length += step.m_length;
            }
            last = i + 1;
        }
        return true;
    }
    // Points are skipped while the line runs nearly straight on from the anchor, the last point
    // kept.
    int anchor = 0;
    for (int i = 1; i < n; ++i) {
        if (m_items.empty())
            m_items.push_back(TUnitVectorF(line[anchor].x, line[anchor].y, 0.0f));
        const TUnitVectorF u1(line[anchor], line[i]);
        // The end of the line is never simplified away: the step from the anchor closes the path.
        if (i == n - 1) {
            if (u1.m_length != 0.0f) {
                m_items.push_back(u1);
                m_length += u1.m_length;
            }
            break;
        }
        const TUnitVectorF u2(line[i], line[i + 1]);
        if (u1.m_length == 0.0f)
            continue;
        // Point i becomes a corner if the next segment turns enough. From (0, 0) over (10, 0) to
        // (20, 1) the measure is about 1.0, so tolerance 2 drops the middle point and 0.5 keeps
        // it. A repeated next point has no direction to compare, so i is kept.
        if (u2.m_length == 0.0f || FloatDistance(u1.m_dir, u2.m_dir) * u1.m_length >= tolerance) {
            m_items.push_back(u1);
            m_length += u1.m_length;
            anchor = i;
        }
    }
    return true;
}

// With moveStart the start moves to the far end and the directions flip, so the same line is
// walked backwards. Without it only the order of the steps changes.
void NTLabelPath::Reverse(bool moveStart)
{
    const std::size_t n = m_items.size();
    if (moveStart && n >= 2) {
        pz::Vec2<float>& start = m_items[0].m_dir;
        for (std::size_t k = 1; k < n; ++k) {
            // The step must be added before its direction is negated, or the start would move the
            // wrong way.
            start += m_items[k].m_dir * m_items[k].m_length;
            m_items[k].m_dir = -m_items[k].m_dir;
        }
    }
    if (n < 2)
        return;
    for (std::size_t k = 0; k < (n - 1) / 2; ++k)
        std::swap(m_items[1 + k], m_items[n - 1 - k]);
}

void NTLabelPath::Inflate(float d)
{
    // Without a step there is no direction to grow along.
    if (d == 0.0f || m_items.size() < 2)
        return;
    // The start moves back by d and the first step grows by as much, so the old points keep their
    // place. A path with a single step gets both additions: length 10 with d = 2 becomes 14.
    m_items[0].m_dir -= m_items[1].m_dir * d;
    m_items[1].m_length += d;
    m_items.back().m_length += d;
    m_length += 2.0f * d;
}

// Returns the index of the step that holds the distance and writes the point there. Past the end
// it gives the end point and the item count, or 1 if there are no steps.
unsigned NTLabelPath::GetPoint(float distance, pz::Vec2<float>& out) const
{
    if (m_items.empty()) {
        out.Set(0.0f, 0.0f);
        return 1;
    }
    out = m_items[0].m_dir;
    float sum = 0.0f;
    for (std::size_t k = 1; k < m_items.size(); ++k) {
        out += m_items[k].m_dir * m_items[k].m_length;
        sum += m_items[k].m_length;
        if (sum > distance) {
            // The walk has overshot, so it goes back: with steps of 10 and 5, distance 12 stops at
            // sum 15 and returns 3 units along step 2.
            out -= m_items[k].m_dir * (sum - distance);
            return unsigned(k);
        }
    }
    return m_items.size() < 2 ? 1u : unsigned(m_items.size());
}

float NTLabelPath::GetLineLength(const NTLabelPath& path)
{
    float sum = 0.0f;
    for (std::size_t k = 1; k < path.m_items.size(); ++k)
        sum += path.m_items[k].m_length;
    return sum;
}
