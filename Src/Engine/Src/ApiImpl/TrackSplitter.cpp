#include <Engine/ApiImpl/TrackSplitter.h>

#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Platform/DateTime/Profiler.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/EnvelopeBuilder.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_deque.h>
#include <Routing/RoutingParams.h>

#include <algorithm>
#include <cmath>

namespace TrackTools {

namespace {

using TPoint = CTrackSplitter::TPoint;
using TPart = CTrackSplitter::TPart;
using TWaypoint = CTrackSplitter::TWaypoint;

// A leg of at most this many metres is never sampled.
constexpr uint32 kShortLeg = 26;
// Squared local distance of 3 m (6 half-metre units): a nearer point adds nothing to the shape.
constexpr uint64 kDuplicateSquare = 36;

struct TSegment {
    pz::Envelope<int> nearBox;
    pz::Envelope<int> farBox;
    uint32 first;     // its first sample
    uint32 distance;  // running distance at that sample
    uint32 part;
};

// Appends, growing the storage by doubling: the vector's own growth past 1000 elements is linear,
// which costs a quadratic copy over a track of a million samples. False when memory is short.
template <class T> bool Append(pz::vector<T>& v, const T& value)
{
    if (v.size() == v.capacity()) {
        v.reserve(v.capacity() < 1024 ? 1024 : 2 * v.capacity());
        if (v.size() == v.capacity())
            return false;
    }
    v.push_back(value);
    return true;
}

template <class T> bool Append(pz::deque<T>& d, const T& value)
{
    const std::size_t before = d.size();
    d.push_back(value);
    return d.size() != before;
}

// The local plane at the middle latitude of the track's bounds.
CWGS84Utils LocalPlane(const pz::Envelope<int>& bounds)
{
    CWGS84Utils utils;
    utils.Init(static_cast<int>((int64(bounds.top) + bounds.bottom) / 2), 0.0);
    return utils;
}

pz::Envelope<int> Grown(pz::Envelope<int> box, int margin)
{
    box.Inflate(margin, margin);
    return box;
}

// The part's boxes: its samples' box with the near and the far margin.
void ClosePart(TPart& part, const pz::EnvelopeBuilder<int>& samples, uint32 end, int nearMargin)
{
    part.end = end;
    part.nearBox = samples.Get();
    part.farBox = part.nearBox;
    part.nearBox.Inflate(nearMargin, nearMargin);
    part.farBox.Inflate(10 * nearMargin, 10 * nearMargin);
}

// Phase 1: thins points in place (with their altitudes) and samples the legs longer than the step.
bool Sample(pz::vector<pz::Vec2<int>>& points, pz::vector<float>* altitudes, const CWGS84Utils& utils, uint32 step,
            pz::vector<TPoint>& samples)
{
    const std::size_t count = points.size();
    samples.reserve(count);
    if (samples.capacity() < count)
        return false;
    pz::Vec2<int> p = utils.TransformWGS84ToPixel(points[0]);
    samples.push_back(TPoint{p, 0, 0});
    // Kept points move down to kept; a dropped point's successor takes its index.
    std::size_t kept = 1;
    for (std::size_t k = 1; k < count; ++k) {
        const pz::Vec2<int> q = utils.TransformWGS84ToPixel(points[k]);
        const uint64 square = pz::Geometry2D<int>::SquareDistance(p, q);
        if (square <= kDuplicateSquare)
            continue;
        points[kept] = points[k];
        if (altitudes)
            (*altitudes)[kept] = (*altitudes)[k];
        const uint32 index = static_cast<uint32>(kept);
        const int64 d = static_cast<int64>(std::sqrt(static_cast<double>(square)) * 0.5 + 0.5);
        // A step of 0 would never get past the first sample.
        if (d > kShortLeg && d > int64(step) && step > 0) {
            int64 t = step;
            for (; t < d; t += step)
                if (!Append(samples, TPoint{pz::Geometry2D<int>::SegmentPoint(p, q, static_cast<float>(t) / d),
                                            step, index - 1}))
                    return false;
            if (!Append(samples, TPoint{q, static_cast<uint32>(d + step - t), index}))
                return false;
        } else if (!Append(samples, TPoint{q, static_cast<uint32>(d), index})) {
            return false;
        }
        p = q;
        ++kept;
    }
    points.resize(kept);
    if (altitudes)
        altitudes->resize(kept);
    return true;
}

// Phase 2: one segment per pair of samples, grouped into parts of about partLength metres.
bool BuildSegments(const pz::vector<TPoint>& samples, int h, uint32 partLength, pz::vector<TSegment>& segments,
                   pz::deque<TPart>& parts, uint32& total)
{
    const std::size_t m = samples.size();
    total = 0;
    if (m < 2)
        return true;
    segments.reserve(m - 1);
    if (segments.capacity() < m - 1 || !Append(parts, TPart{0, 0, pz::Envelope<int>(), pz::Envelope<int>(), 0}))
        return false;
    uint32 running = 0;
    // The open part's samples, a sample at local (0, 0) included.
    pz::EnvelopeBuilder<int> openSamples;
    for (std::size_t i = 0; i + 1 < m; ++i) {
        if (parts.back().length > partLength) {
            openSamples.Add(samples[i].position);
            ClosePart(parts.back(), openSamples, static_cast<uint32>(i), h);
            openSamples = pz::EnvelopeBuilder<int>();
            if (!Append(parts, TPart{static_cast<uint32>(i), 0, pz::Envelope<int>(), pz::Envelope<int>(), 0}))
                return false;
        }
        TPart& open = parts.back();
        const pz::Envelope<int> box(samples[i].position, samples[i + 1].position);
        openSamples.Add(samples[i].position);
        openSamples.Add(samples[i + 1].position);
        running += samples[i].distance;
        open.length += samples[i].distance;
        segments.push_back(TSegment{Grown(box, h), Grown(box, 10 * h), static_cast<uint32>(i), running,
                                    static_cast<uint32>(parts.size() - 1)});
    }
    ClosePart(parts.back(), openSamples, static_cast<uint32>(m - 1), h);
    total = running;
    return true;
}

// Phase 3: the start, a cut near the middle of each loop, the half-way mark and the end.
bool FindWaypoints(const pz::vector<TPoint>& samples, const pz::vector<TSegment>& segments,
                   const pz::deque<TPart>& parts, uint32 total, uint32 lastIndex, uint32 minLoop,
                   pz::deque<TWaypoint>& waypoints)
{
    if (!Append(waypoints, TWaypoint{0, 0, false}))
        return false;
    const uint64 farLoop = 10 * uint64(minLoop);
    uint32 nearMiddle = 0, farMiddle = 0, half = total >> 1;
    // The later parts whose boxes meet those of the current segment's part, which cover its
    // segments' boxes: no other later part can hold a match. Without this each segment would test
    // the boxes of every later part, quadratic over a long track.
    pz::vector<uint32> candidates;
    std::size_t candidatesOf = std::size_t(-1);
    const std::size_t count = segments.size();
    for (std::size_t s = 0; s < count; ++s) {
        const TSegment& seg = segments[s];
        if (seg.part != candidatesOf) {
            candidatesOf = seg.part;
            candidates.clear();
            const TPart& own = parts[seg.part];
            for (std::size_t q = seg.part + 1; q < parts.size(); ++q)
                if ((parts[q].nearBox.Intersect(own.nearBox) || parts[q].farBox.Intersect(own.farBox)) &&
                    !Append(candidates, static_cast<uint32>(q)))
                    return false;
        }
        const uint32 u = seg.distance;
        const uint32 a = samples[seg.first].index;
        uint32 middle = 0;
        if (nearMiddle != 0 && nearMiddle < u)
            middle = nearMiddle;
        else if (farMiddle != 0 && farMiddle < u)
            middle = farMiddle;
        if (middle != 0) {
            // Back to the first segment on the same leg of the track, and from the second to the
            // first: the cut goes to whichever of that segment and this one lies nearer the middle.
            std::size_t r = s;
            while (r > 1 && samples[segments[r - 1].first].index == a)
                --r;
            if (r == 1)
                r = 0;
            const TSegment& back = segments[r];
            TWaypoint cut{a, u, false};
            if (r != s && int64(middle) - back.distance < int64(u) - middle)
                cut = TWaypoint{samples[back.first].index, back.distance, false};
            if (!Append(waypoints, cut))
                return false;
            nearMiddle = farMiddle = 0;
        }
        if (half != 0 && half < u && a != waypoints.back().index) {
            if (!Append(waypoints, TWaypoint{a, u, true}))
                return false;
            half = nearMiddle = farMiddle = 0;
        }
        // The farther side of a loop through this segment: a later segment, more than a loop's
        // length along, whose box meets this one's; the last such segment decides the middle.
        auto match = [&](const TSegment& other, bool nearAllowed, bool farAllowed) {
            const uint64 v = other.distance;
            if (nearAllowed && v - u > minLoop && seg.nearBox.Intersect(other.nearBox))
                nearMiddle = static_cast<uint32>((u + v) >> 1);
            if (farAllowed && v - u > farLoop && seg.farBox.Intersect(other.farBox))
                farMiddle = static_cast<uint32>((u + v) >> 1);
        };
        const TPart& own = parts[seg.part];
        for (std::size_t o = s + 1; o < own.end; ++o)
            match(segments[o], true, true);
        for (const uint32 q : candidates) {
            const TPart& part = parts[q];
            const bool nearHit = part.nearBox.Intersect(seg.nearBox);
            const bool farHit = part.farBox.Intersect(seg.farBox);
            if (!nearHit && !farHit)
                continue;
            for (std::size_t o = part.first; o < part.end; ++o)
                match(segments[o], nearHit, farHit);
        }
    }
    return Append(waypoints, TWaypoint{lastIndex, total, false});
}

// Phase 4: the waypoints that become cuts.
bool PickCuts(const pz::deque<TWaypoint>& waypoints, uint32 step, uint32 partLength, pz::vector<uint32>& cuts)
{
    const std::size_t count = waypoints.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TWaypoint& w = waypoints[i];
        bool cut;
        if (!w.halfWay) {
            cut = i == 0 || int64(w.distance) - waypoints[i - 1].distance > int64(step);
        } else {
            // A half-way waypoint is never the first nor the last.
            cut = count < 4 || (int64(w.distance) - waypoints[i - 1].distance > int64(partLength) &&
                                int64(waypoints[i + 1].distance) - w.distance > int64(partLength));
        }
        if (cut && !Append(cuts, w.index))
            return false;
    }
    return true;
}

} // namespace

bool CTrackSplitter::Split(const qor::IList<qor::ICoordinates>& coordinates, uint32 first, uint32 last,
                           pz::vector<pz::Vec2<int>>& points, pz::vector<uint32>& cuts, pz::vector<float>* altitudes,
                           bool overGeometry)
{
    const int count = coordinates.GetCount();
    if (first > last || count <= 0 || last >= uint32(count))
        return false;
    const std::size_t n = std::size_t(last - first) + 1;
    points.reserve(points.size() + n);
    if (altitudes)
        altitudes->reserve(altitudes->size() + n);
    if (points.capacity() < points.size() + n || (altitudes && altitudes->capacity() < altitudes->size() + n))
        return false;
    const std::size_t pointsBefore = points.size();
    const std::size_t altitudesBefore = altitudes ? altitudes->size() : 0;
    const std::size_t cutsBefore = cuts.size();
    auto fail = [&] {
        points.resize(pointsBefore);
        if (altitudes)
            altitudes->resize(altitudesBefore);
        cuts.resize(cutsBefore);
        return false;
    };
    pz::EnvelopeBuilder<int> bounds;
    for (uint32 i = first; i <= last; ++i) {
        const qor::ICoordinates* c = coordinates.GetItem(int(i));
        if (!c)
            return fail();
        const pz::Vec2<int> p(qorImpl::DegreesToUnits(c->GetLongitude()), qorImpl::DegreesToUnits(c->GetLatitude()));
        points.push_back(p);
        if (altitudes)
            altitudes->push_back(static_cast<float>(c->GetAltitude()));
        bounds.Add(p);
    }
    const bool split = overGeometry ? SplitOverGeometry(points, bounds.Get(), cuts, altitudes)
                                    : SplitOverLength(points, bounds.Get(), cuts, altitudes);
    return split || fail();
}

bool CTrackSplitter::SplitOverGeometry(pz::vector<pz::Vec2<int>>& points, const pz::Envelope<int>& bounds,
                                       pz::vector<uint32>& cuts, pz::vector<float>* altitudes)
{
    if (points.empty() || (altitudes && altitudes->size() != points.size()))
        return false;
    const pz::shared_ptr<CRoutingParams> store = CRoutingParams::Instance();
    if (!store)
        return false;
    const IRoutingParameters::TTrackParams params = store->GetTrackParams();
    const uint32 step = params.m_splitGeometryA;
    // Half the step in whole metres, as local units; held where ten times it still fits a box.
    const int h = static_cast<int>(std::min<uint32>(2 * (step / 2), 1u << 26));
    const CWGS84Utils utils = LocalPlane(bounds);

    pz::vector<TPoint> samples;
    pz::vector<TSegment> segments;
    pz::deque<TPart> parts;
    pz::deque<TWaypoint> waypoints;
    uint32 total = 0;
    return Sample(points, altitudes, utils, step, samples) &&
           BuildSegments(samples, h, params.m_splitGeometryC, segments, parts, total) &&
           FindWaypoints(samples, segments, parts, total, static_cast<uint32>(points.size() - 1),
                         params.m_splitGeometryB, waypoints) &&
           PickCuts(waypoints, step, params.m_splitGeometryC, cuts);
}

bool CTrackSplitter::SplitOverLength(pz::vector<pz::Vec2<int>>& points, const pz::Envelope<int>& bounds,
                                     pz::vector<uint32>& cuts, pz::vector<float>*)
{
    if (points.empty())
        return false;
    const pz::shared_ptr<CRoutingParams> store = CRoutingParams::Instance();
    if (!store)
        return false;
    const IRoutingParameters::TTrackParams params = store->GetTrackParams();
    const CWGS84Utils utils = LocalPlane(bounds);

    const std::size_t count = points.size();
    pz::vector<TPoint> samples;
    samples.reserve(count);
    if (samples.capacity() < count)
        return false;
    pz::Vec2<int> previous = utils.TransformWGS84ToPixel(points[0]);
    samples.push_back(TPoint{previous, 0, 0});
    uint32 running = 0;
    for (std::size_t k = 1; k < count; ++k) {
        const pz::Vec2<int> q = utils.TransformWGS84ToPixel(points[k]);
        const uint64 d = pz::Geometry2D<int>::Distance(previous, q);
        running += static_cast<uint32>(d * 0.5 + 0.5);
        samples.push_back(TPoint{q, running, static_cast<uint32>(k)});
        previous = q;
    }
    // No pieces at all asked for is one piece.
    const uint32 pieces = params.m_splitLengthA ? params.m_splitLengthA : 1;
    uint32 piece = running / pieces;
    if (piece < params.m_splitLengthB)
        piece = params.m_splitLengthB;

    if (!Append(cuts, uint32(0)))
        return false;
    uint32 lastCut = 0;
    for (const TPoint& sample : samples)
        if (sample.distance - lastCut > piece) {
            if (!Append(cuts, sample.index))
                return false;
            lastCut = sample.distance;
        }
    return Append(cuts, static_cast<uint32>(count - 1));
}

} // namespace TrackTools

namespace qorImpl {

bool CPath::SplitLoops(const qor::IList<qor::ICoordinates>& coordinates, uint32 first, uint32 last, CDBTools&,
                       pz::vector<pz::Vec2<int>>& points, pz::vector<uint32>& cuts, pz::vector<float>* altitudes,
                       bool overGeometry)
{
    pz::MethodBenchmarker benchmark(PZ_FUNC_NAME, __LINE__);
    return TrackTools::CTrackSplitter::Split(coordinates, first, last, points, cuts, altitudes, overGeometry);
}

} // namespace qorImpl
