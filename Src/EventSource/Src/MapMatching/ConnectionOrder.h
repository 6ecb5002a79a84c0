#pragma once
// The order of a link's connection lists: each connected link by the angle at which it leaves the
// shared node, measured from the link's own course out of that node. A connected link enters
// through its two ends alone, so that a caller ordering many links at once can work each
// connected link's ends out once and reuse them.
#include <EventSource/MapMatching/LatLon.h>
#include <EventSource/MapMatching/Link.h>

#include <Platform/STL/stl_algo.h>
#include <Platform/STL/stl_vector.h>

namespace esm {
namespace mm {

// A connected link's end points (radians) and the courses along it out of each end, the courses
// worked out when first asked. A shape of fewer than two points has no ends.
class TConnectionEnds {
public:
    TConnectionEnds() = default;
    explicit TConnectionEnds(const pz::vector<TLatLon>& shape)
    {
        const size_t m = shape.size();
        if (m < 2)
            return;
        m_valid = true;
        m_first = shape[0].toRad();
        m_second = shape[1].toRad();
        m_beforeLast = shape[m - 2].toRad();
        m_last = shape[m - 1].toRad();
    }

    // The course leaving node along the link from its nearer end, less outCourse and wrapped; 0
    // without ends.
    float Angle(const TLatLon& node, float outCourse)
    {
        if (!m_valid)
            return 0.0f;
        // The lists of the links meeting at one node all ask for the same end there.
        if (!m_asked || node.m_lat != m_node.m_lat || node.m_lon != m_node.m_lon) {
            m_node = node;
            m_nodeEnd = node.DistanceTo(m_first) < node.DistanceTo(m_last) ? 0 : 1;
            m_asked = true;
        }
        const int end = m_nodeEnd;
        if (!m_have[end]) {
            m_course[end] = end == 0 ? m_first.CourseTo(m_second) : m_last.CourseTo(m_beforeLast);
            m_have[end] = true;
        }
        return WrapCourseDiff(m_course[end] - outCourse);
    }

private:
    bool m_valid = false;
    TLatLon m_first, m_second, m_beforeLast, m_last;
    float m_course[2] = {0.0f, 0.0f};
    bool m_have[2] = {false, false};
    // The node asked for last and the end nearer to it.
    bool m_asked = false;
    TLatLon m_node;
    int m_nodeEnd = 0;
};

// Orders links, connected at node, by their angles; endsOf(id) gives a TConnectionEnds& of each
// and is not asked for fewer than two links.
template <class EndsOf> void OrderConnections(const TLatLon& node, float outCourse, EndsOf&& endsOf, pz::vector<uint64>& links)
{
    const size_t n = links.size();
    if (n < 2)
        return;
    // A record holds few connections: more than this are rare enough for the heap.
    constexpr size_t kOnStack = 32;
    TConnLink onStack[kOnStack];
    pz::vector<TConnLink> onHeap;
    TConnLink* arranged = onStack;
    if (n > kOnStack) {
        onHeap.resize(n);
        arranged = onHeap.data();
    }
    for (size_t i = 0; i < n; ++i)
        arranged[i] = TConnLink{links[i], endsOf(links[i]).Angle(node, outCourse)};
    pz::sort(arranged, arranged + n);
    for (size_t i = 0; i < n; ++i)
        links[i] = arranged[i].m_linkId;
}

// Both connection lists of link, at its first and its last point; false below two points.
template <class EndsOf> bool OrderLinkConnections(TLink& link, EndsOf&& endsOf)
{
    const size_t n = link.m_points.size();
    if (n < 2)
        return false;
    // Each node's course points out of this link.
    const TLatLon first = link.m_points[0].toRad();
    const TLatLon last = link.m_points[n - 1].toRad();
    OrderConnections(first, link.m_points[1].toRad().CourseTo(first), endsOf, link.m_startLinks);
    OrderConnections(last, link.m_points[n - 2].toRad().CourseTo(last), endsOf, link.m_endLinks);
    return true;
}

} // namespace mm
} // namespace esm
