#pragma once
// Drives for map matching over a map data handler's links (read past its cache, so that a drive
// does not depend on what matching cached before): ground-truth link sequences, fixes
// sampled along them with Gaussian position and course noise (with a stop and a jump), and the
// candidate list's whole cycle per fix as the matching driver runs it.
#include <EventSource/MapMatching/CandidatesList.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MapMatching.h>
#include <EventSource/MapMatching/MatchState.h>

#include <RoadNet/Grid.h>
#include <RoadNet/Motorways.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace qortest {

struct TTruthStep {
    uint64 link;
    bool forward;
};

// Road type code of links that are never matched.
constexpr uint8 kUnmatchedRoadType = 27;

// Distances go through a per-thread cosine cache that follows the latitudes measured before: set
// it to `lat` so that a drive measures alike whatever ran before it.
inline void PrimeCosineCache(double lat)
{
    esm::mm::TLatLon::CosLatitude(lat + 1.0);
    esm::mm::TLatLon::CosLatitude(lat);
}

inline esm::mm::TLatLon EndOf(const esm::mm::TLink& l, bool forward)
{
    return (forward ? l.m_points.back() : l.m_points.front()).toRad();
}

// A drive of up to `count` links from `start` along what the one-way rules allow, never straight
// back onto the link it came from except for one U-turn after `uTurnAt` links (on the first
// two-way link from there); links of `prefer` (when given) are taken first. Ends early at a dead
// end.
inline std::vector<TTruthStep> TruthWalk(esm::mm::MapDataHandler& h, TTruthStep start, size_t count, uint32 seed,
                                         size_t uTurnAt,
                                         std::function<bool(const esm::mm::TLink&, size_t)> prefer = nullptr)
{
    std::mt19937 rng(seed);
    std::vector<TTruthStep> path{start};
    bool turned = uTurnAt >= count;
    while (path.size() < count) {
        const TTruthStep at = path.back();
        const pz::shared_ptr<esm::mm::TLink> cur = h.GetRawLink(at.link);
        if (!turned && path.size() > uTurnAt && cur->m_oneWay == 0) {
            path.push_back({at.link, !at.forward});
            turned = true;
            continue;
        }
        const esm::mm::TLatLon node = EndOf(*cur, at.forward);
        std::vector<TTruthStep> next, preferred;
        for (uint64 id : at.forward ? cur->m_endLinks : cur->m_startLinks) {
            if (id == at.link)
                continue;
            const pz::shared_ptr<esm::mm::TLink> l = h.GetRawLink(id);
            if (l->m_linkId == esm::mm::TLink::kNoLink || l->m_points.size() < 2 || l->m_roadType == kUnmatchedRoadType)
                continue;
            const bool fwd = l->m_points.front().toRad() == node;
            if (!fwd && !(l->m_points.back().toRad() == node))
                continue;
            if ((fwd && l->m_oneWay == 2) || (!fwd && l->m_oneWay == 1))
                continue;
            next.push_back({id, fwd});
            if (prefer && prefer(*l, path.size()))
                preferred.push_back({id, fwd});
        }
        const std::vector<TTruthStep>& from = preferred.empty() ? next : preferred;
        if (from.empty())
            break;
        path.push_back(from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)]);
    }
    return path;
}

// The drives' street grid: 20 x 20 nodes, some links left out, some one way.
inline roadnet::TGridOptions CityOptions()
{
    roadnet::TGridOptions o;
    o.rows = o.columns = 20;
    o.unified = false;
    return o;
}

// The drives' motorway: along row 4 of a 10 x 40 grid, an exit every sixth column; `m` gets its
// links.
inline roadnet::TNetwork MotorwayNetwork(roadnet::TMotorway& m)
{
    roadnet::TGridOptions o;
    o.rows = 10;
    o.columns = 40;
    o.unified = false;
    const roadnet::Grid grid(o);
    roadnet::TNetwork net = grid.Network();
    roadnet::TMotorwayOptions mo;
    mo.row = 4;
    mo.exitEvery = 6;
    m = roadnet::AddMotorway(grid, net, mo);
    return net;
}

// Along the motorway, then off at the next exit ramp.
inline bool MotorwayThenExit(const esm::mm::TLink& l, size_t k)
{
    return k < 14 ? l.m_roadType == 0 : k < 17 && l.m_roadType == 8;
}

struct TFix {
    esm::mm::TLatLon pos;
    float course;
    float speed;
    uint64 truth;
};

struct TTraceOptions {
    double hz = 1;
    double speed = 12;
    double sigma = 5;
    double courseSigma = 0.1;
    // A 5 s stop at 60 % of the drive and one fix 300 m off at 35 %.
    bool events = true;
};

// Fixes every speed / hz metres along the path, from 10 m after its start.
inline std::vector<TFix> SampleTrace(esm::mm::MapDataHandler& h, const std::vector<TTruthStep>& path,
                                     const TTraceOptions& o, uint32 seed)
{
    using esm::mm::TLatLon;
    struct TSeg {
        TLatLon a, b;
        double from, len;
        uint64 link;
    };
    std::vector<TSeg> segs;
    double total = 0;
    if (!path.empty())
        PrimeCosineCache(EndOf(*h.GetRawLink(path[0].link), false).m_lat);
    for (const TTruthStep& s : path) {
        const pz::shared_ptr<esm::mm::TLink> l = h.GetRawLink(s.link);
        const size_t n = l->m_points.size();
        for (size_t i = 0; i + 1 < n; ++i) {
            const TLatLon a = l->m_points[s.forward ? i : n - 1 - i].toRad();
            const TLatLon b = l->m_points[s.forward ? i + 1 : n - 2 - i].toRad();
            const double len = a.DistanceTo(b);
            segs.push_back({a, b, total, len, s.link});
            total += len;
        }
    }
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, o.sigma), turn(0.0, o.courseSigma);
    std::vector<TFix> out;
    const double step = o.speed / o.hz;
    const size_t stopFixes = size_t(5 * o.hz);
    bool stopped = !o.events, jumped = !o.events;
    size_t seg = 0;
    for (double s = 10; s < total; s += step) {
        while (seg + 1 < segs.size() && s >= segs[seg].from + segs[seg].len)
            ++seg;
        const TSeg& g = segs[seg];
        const double t = g.len > 0 ? (s - g.from) / g.len : 0;
        const TLatLon p(g.a.m_lat + (g.b.m_lat - g.a.m_lat) * t, g.a.m_lon + (g.b.m_lon - g.a.m_lon) * t);
        const float course = esm::mm::NormalizeCourse(float(g.a.CourseTo(g.b) + turn(rng)));
        const auto noisy = [&](double east, double north) {
            return TLatLon(p.m_lat + north / TLatLon::kEarthRadius,
                           p.m_lon + east / (TLatLon::kEarthRadius * std::cos(p.m_lat)));
        };
        const double e = noise(rng), n = noise(rng);
        if (!jumped && s > 0.35 * total) {
            out.push_back({noisy(e + 300, n), course, float(o.speed), g.link});
            jumped = true;
            continue;
        }
        out.push_back({noisy(e, n), course, float(o.speed), g.link});
        if (!stopped && s > 0.6 * total) {
            for (size_t k = 0; k < stopFixes; ++k)
                out.push_back({noisy(noise(rng), noise(rng)), course, 0.0f, g.link});
            stopped = true;
        }
    }
    return out;
}

// The driver's calls per fix: rebuild after a jump (more than 100 m), else update; foot points,
// the ranking, the best track candidate, and the flags and adjustments every 0.5 s.
class MatchCycle {
public:
    MatchCycle(esm::mm::MapDataHandler* handler, esm::datatypes::ETransportMode mode)
        : m_mode(mode), m_constants(esm::mm::MapMatching::BuildProfileConstants(mode))
    {
        list.SetMapDataHandler(handler);
    }
    // The best track candidate afterwards; null without one.
    const esm::mm::Candidate* Step(const TFix& f, double time, double hz, float accuracy)
    {
        esm::mm::RawState raw;
        raw.m_pos = f.pos;
        raw.m_horizontalAccuracy = accuracy;
        raw.m_speed = f.speed;
        raw.m_course = f.course;
        raw.m_courseAccuracy = 0.3f;
        raw.m_dt = float(1.0 / hz);
        raw.m_time = time;
        raw.m_provider = esm::datatypes::LP_Provider1;
        if (m_started && f.pos.DistanceTo(m_previous) > 100.0f)
            list.RebuildCandidates(raw, m_match, m_mode, m_constants, false);
        else
            list.UpdateCandidates(raw, m_match, m_mode, m_constants, false, false);
        m_started = true;
        m_previous = f.pos;
        list.UpdateAllFootpointInfo(raw);
        list.SortMatchCandidates();
        const esm::mm::Candidate* best = list.GetBestTrackCandidate(f.pos);
        if (time - m_lastAdjust >= 0.5) {
            list.SetPartOfRouteFlag();
            list.ProbAdjust(raw, m_mode, m_constants);
            m_lastAdjust = time;
        }
        // Found again through the list: the adjustments leave it in place.
        best = nullptr;
        for (const esm::mm::Candidate& c : list.m_candidates)
            if (c.m_selected)
                best = &c;
        m_match.m_linkId = best ? best->m_footpoint.m_linkId : ~uint64(0);
        return best;
    }

    esm::mm::CandidatesList list;

private:
    esm::datatypes::ETransportMode m_mode;
    pz::shared_ptr<esm::mm::IMatchConstants> m_constants;
    esm::mm::MatchState m_match;
    esm::mm::TLatLon m_previous;
    bool m_started = false;
    double m_lastAdjust = -1.0;
};

// The matching driver fed the fixes at `hz` from `start` seconds, as a receiver of 4 m accuracy
// would: the matched link after each fix.
inline std::vector<uint64> DriveMatcher(esm::mm::MapMatching& m, const std::vector<TFix>& fixes, double hz,
                                        double start = 1.0)
{
    std::vector<uint64> matched;
    for (size_t i = 0; i < fixes.size(); ++i) {
        const double t = start + double(i) / hz;
        esm::mm::MMInput in;
        in.m_time = t;
        in.m_pos = fixes[i].pos;
        in.m_horizontalAccuracy = 4.0f;
        in.m_speed = fixes[i].speed;
        in.m_speedAccuracy = 1.0f;
        in.m_course = fixes[i].course;
        in.m_courseAccuracy = 0.2f;
        in.m_provider = esm::datatypes::LP_Provider1;
        in.m_fixQuality = esm::datatypes::FQ_Quality3;
        m.PostData(in);
        m.m_raw.UpdateTimestamp(t, m.GetConfigMinPeriod() / 1e6, true);
        matched.push_back(m.m_match.m_matchedPoint.m_linkId);
    }
    return matched;
}

} // namespace qortest
