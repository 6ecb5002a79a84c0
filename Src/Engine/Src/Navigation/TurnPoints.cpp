// The polyline of a turn arrow: about 30 m of route before the turn and 30 m after it, cut inside
// route links at points kept away from the links' shape points.
#include <Engine/Navigation/TurnArrowsDataProvider.h>

#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <Platform/Alloc/MemMgr.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#define TURN_POINTS_LOG(level) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "E")

namespace {

using CTurnPoints = CTurnArrowsDataProvider::CTurnPoints;

// Metres of route on each side of the turn.
constexpr int32 kBudget = 30;
// The first link is entered only when longer than this, so that the tail does not start on the
// start point's stub.
constexpr int32 kFirstLinkMin = 9;
// A head that leaves at most this much budget runs on with the full one.
constexpr int32 kHeadKeep = 15;
// The segment offsets (engine units) that keep a cut point away from the shape points.
constexpr float kNearStart = 10.0f;
constexpr int kAdjustMaxDrop = 19;

const pz::Vec2<int> kMarker(CTurnArrowsDataProvider::kNoPoint, CTurnArrowsDataProvider::kNoPoint);

// The scratch buffers come from the platform heap, zero-filled; null when it refuses.
pz::Vec2<int>* AllocPoints(size_t count)
{
    if (count > SIZE_MAX / sizeof(pz::Vec2<int>))
        return nullptr;
    void* block = pzAlloc::operator new[](count * sizeof(pz::Vec2<int>));
    if (!block)
        return nullptr;
    std::memset(block, 0, count * sizeof(pz::Vec2<int>));
    return static_cast<pz::Vec2<int>*>(block);
}

void FreePoints(pz::Vec2<int>* points)
{
    if (points)
        pzAlloc::operator delete[](points);
}

// Half away from zero.
int RoundHalfAway(double v) { return int(std::lround(v)); }

float SegmentLength(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    const float dx = float(b.x) - float(a.x);
    const float dy = float(b.y) - float(a.y);
    return std::sqrt(dx * dx + dy * dy);
}

pz::Vec2<float> UnitDirection(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    pz::Vec2<float> d(float(b.x) - float(a.x), float(b.y) - float(a.y));
    d.Normalize();
    return d;
}

} // namespace

CTurnPoints::CTurnPoints(const pz::shared_ptr<CRouteSys>& route) : m_route(route) {}

CTurnPoints::~CTurnPoints()
{
    FreePoints(m_streetPoints);
    FreePoints(m_reversedPoints);
}

pz::Vec2<int>* CTurnPoints::GetStreetPointsAndType(uint32 linkIndex, uint32& count, uint32& type)
{
    count = 0;
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    const CRoutingEngine* engine = route ? route->GetRoutingEngine() : nullptr;
    const pz::deque<TLinkPathData>* links = engine ? engine->GetPathLinkObj() : nullptr;
    if (!links || linkIndex >= links->size())
        return nullptr;
    const TLinkPathData& link = (*links)[linkIndex];
    static const pz::vector<ICoordinate*> none;
    const pz::vector<ICoordinate*>& shape = link.m_routeLink ? link.m_routeLink->GetGeometryRaw() : none;
    // At least one point, so that a link without shape still has a buffer.
    const size_t needed = shape.empty() ? 1 : shape.size();
    if (!m_streetPoints || needed > size_t(m_streetCapacity)) {
        FreePoints(m_streetPoints);
        m_streetCapacity = 0;
        m_streetPoints = needed <= size_t(INT32_MAX) ? AllocPoints(needed) : nullptr;
        if (!m_streetPoints) {
            TURN_POINTS_LOG(eError).LogA("<%s><%s> GetStreetPoints(%i) failed, pointer is NULL!", "SDK", PZ_FUNC_NAME,
                                         int(linkIndex));
            return nullptr;
        }
        m_streetCapacity = int32(needed);
    }
    for (size_t i = 0; i < shape.size(); ++i)
        m_streetPoints[i] = shape[i]->Vec2iN();
    count = uint32(shape.size());
    type = link.m_mapDrawType;
    return m_streetPoints;
}

pz::Vec2<int> CTurnPoints::ComputePointFromPercent(uint32 count, const pz::Vec2<int>* points, float percent,
                                                   int32& segment, bool strict, bool force)
{
    segment = -1;
    if (count < 2 || !points)
        return pz::Vec2<int>(0, 0);
    if (percent == 100.0f) {
        segment = int32(count) - 2;
        return points[count - 1];
    }
    if (percent == 0.0f) {
        segment = 0;
        return points[0];
    }
    float total = 0.0f;
    for (uint32 i = 0; i + 1 < count; ++i)
        total += SegmentLength(points[i], points[i + 1]);
    if (percent >= 100.0f) {
        segment = int32(count) - 2;
        return points[count - 1];
    }
    const float target = total * percent / 100.0f;
    float before = 0.0f;
    uint32 i = 0;
    float length = 0.0f;
    for (; i + 1 < count; ++i) {
        length = SegmentLength(points[i], points[i + 1]);
        if (target < before + length)
            break;
        before += length;
    }
    if (i + 1 >= count)
        return pz::Vec2<int>(0, 0);

    float o = target - before;
    o = o < 0.0f ? 0.0f : (o > length ? length : o);
    const int l = points[i].Distance(points[i + 1]);
    if (o < kNearStart) {
        if (strict && l > 49)
            o = 30.0f;
        else if (strict && l > 29)
            o = 20.0f;
        else if (strict && l > 19)
            o = 15.0f;
        else if (l > 14)
            o = 10.0f;
        else if (i + 2 < count && points[i + 1].Distance(points[i + 2]) + l > 14 &&
                 UnitDirection(points[i], points[i + 1]).Distance(UnitDirection(points[i + 1], points[i + 2])) <= 0.1f)
            // A short segment running straight on into the next: the point may lie beyond it.
            o = kNearStart;
        if (force)
            o = kNearStart;
        else if (o < 9.9999f)
            return pz::Vec2<int>(0, 0);
    }
    if (o >= kNearStart && o > float(l) - 5.0f) {
        if (l > 34)
            o = float(l) - 15.0f;
        else if (l > 24)
            o = float(l) - 10.0f;
        else if (l > 19)
            o = float(l) - 7.5f;
        else if (l > 14)
            o = float(l) - 5.0f;
    }
    if (l < 1)
        return pz::Vec2<int>(0, 0);
    const pz::Vec2<int>& a = points[i];
    const pz::Vec2<int>& b = points[i + 1];
    segment = int32(i);
    return pz::Vec2<int>(a.x + RoundHalfAway((double(b.x) - double(a.x)) * double(o) / double(l)),
                         a.y + RoundHalfAway((double(b.y) - double(a.y)) * double(o) / double(l)));
}

pz::Vec2<int> CTurnPoints::GetPointFromPercent(uint32 count, pz::Vec2<int>* points, float percent, int32& segment,
                                               bool reverse, bool wide)
{
    segment = -1;
    if (count == 2 && points[0] == points[1]) {
        segment = 0;
        return points[0];
    }
    const pz::Vec2<int>* work = points;
    if (reverse) {
        if (count > m_reversedCapacity) {
            FreePoints(m_reversedPoints);
            m_reversedCapacity = 0;
            m_reversedPoints = AllocPoints(count);
            if (!m_reversedPoints)
                return pz::Vec2<int>(0, 0);
            m_reversedCapacity = count;
        }
        for (uint32 i = 0; i < count; ++i)
            m_reversedPoints[i] = points[count - 1 - i];
        work = m_reversedPoints;
    }

    pz::Vec2<int> point(0, 0);
    // Upwards first: further along keeps the point off the near shape point.
    for (int step = 0; segment < 0 && percent + float(step) < 95.0f && (wide || step <= 10); ++step)
        point = ComputePointFromPercent(count, work, percent + float(step), segment, wide, false);
    if (segment < 0 && percent > 5.0f)
        for (float q = percent; segment < 0 && q > 5.0f; q -= 1.0f)
            point = ComputePointFromPercent(count, work, q, segment, wide, false);
    if (segment < 0)
        point = ComputePointFromPercent(count, work, percent, segment, wide, true);

    if (reverse && segment >= 0) {
        segment = int32(count) - 2 - segment;
        if (segment < 0 || segment > int32(count) - 1) {
            TURN_POINTS_LOG(eError).LogA("<%s><%s> nPercentSegment is not valid!", "SDK", PZ_FUNC_NAME);
            PZ_ASSERT(false);
        }
    }
    return point;
}

void CTurnPoints::AdjustTurn(pz::vector<pz::Vec2<int>>& points)
{
    while (points.size() >= 2 && points[points.size() - 2].Distance(points.back()) <= kAdjustMaxDrop)
        points.pop_back();
    if (points.size() <= 1) {
        points.clear();
        return;
    }
    const pz::Vec2<int>& before = points[points.size() - 2];
    pz::Vec2<int>& last = points.back();
    const int half = before.Distance(last) >> 1;
    const pz::Vec2<float> unit = UnitDirection(before, last);
    last = pz::Vec2<int>(before.x + int(unit.x * float(half)), before.y + int(unit.y * float(half)));
}

bool CTurnPoints::GetTurnArrowPoints(int32 nEntryIndex, pz::vector<pz::Vec2<int>>& points, uint32& type)
{
    points.clear();
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    const CRoutingEngine* engine = route ? route->GetRoutingEngine() : nullptr;
    const pz::deque<TPathSegmentData>* pArrPathSegments = engine ? engine->GetPathSegmentObj() : nullptr;
    const pz::deque<TLinkPathData>* links = engine ? engine->GetPathLinkObj() : nullptr;
    if (!pArrPathSegments || !links) {
        // The route is gone or has no computed path.
        type = 0xFFFFFFFF;
        return false;
    }
    if (nEntryIndex >= (int32)pArrPathSegments->size()) {
        PZ_ASSERT(nEntryIndex < (int32)pArrPathSegments->size());
        TURN_POINTS_LOG(eError).LogA("<%s><%s> Invalid entry ID = %d: should be smaller than: %d", "SDK", PZ_FUNC_NAME,
                                     nEntryIndex, (int32)pArrPathSegments->size());
        return false;
    }
    type = 0xFFFFFFFF;
    if (nEntryIndex < 0)
        return true;
    int32 turn = (*pArrPathSegments)[size_t(nEntryIndex)].m_linkIndex;
    const int32 count = int32(links->size());
    // A turn on the route's first link has nothing before it.
    if (turn < 0 || turn + 1 >= count)
        return true;

    auto length = [links](int32 i) { return (*links)[size_t(i)].m_length; };
    auto valid = [&](int32 i) { return i >= 0 && i < count && length(i) > 0; };
    auto lower = [&type](uint32 linkType) {
        if (linkType < type)
            type = linkType;
    };
    // Appends the whole shape of link n; false when it cannot be had.
    auto appendWhole = [&](int32 n) {
        uint32 shapeCount = 0, linkType = 0;
        const pz::Vec2<int>* shape = GetStreetPointsAndType(uint32(n), shapeCount, linkType);
        if (!shape)
            return false;
        lower(linkType);
        points.insert(points.end(), shape, shape + shapeCount);
        return true;
    };
    enum class ECut { kGoOn, kStop, kFailed };
    // Cuts link n with the budget: from its end for the tail, from its start for the head.
    auto cut = [&](int32 n, int32 budget, bool tail) {
        const TLinkPathData& link = (*links)[size_t(n)];
        const int32 L = link.m_length;
        if (L <= 0) {
            AdjustTurn(points);
            return ECut::kStop;
        }
        const bool middle = n != 0 && n != count - 1;
        int32 A = L;
        if (!middle) {
            const int32 halfS = link.m_length2 / 2;
            A = halfS > 10 ? halfS : 10;
            A = A < L ? A : L;
        }
        double p = double(A < budget ? A : budget) / double(L) * 100.0;
        const int r = RoundHalfAway(p);
        if (r == 0)
            p = double(float(p));
        else
            p = r >= 100 ? 99.0 : double(r);
        uint32 shapeCount = 0, linkType = 0;
        pz::Vec2<int>* shape = GetStreetPointsAndType(uint32(n), shapeCount, linkType);
        if (!shape)
            return ECut::kFailed;
        lower(linkType);
        int32 segment = -1;
        const pz::Vec2<int> at = GetPointFromPercent(shapeCount, shape, float(p), segment, tail, middle);
        if (segment < 0) {
            AdjustTurn(points);
            return ECut::kStop;
        }
        if (tail) {
            points.push_back(shape[segment] == at ? kMarker : shape[segment]);
            points.push_back(at);
            points.insert(points.end(), shape + segment + 1, shape + shapeCount);
            return ECut::kGoOn;
        }
        points.insert(points.end(), shape, shape + segment + 1);
        points.push_back(at);
        const uint32 next = uint32(segment) + 1;
        points.push_back(next < shapeCount && shape[next] != at ? shape[next] : kMarker);
        return ECut::kStop;
    };

    int32 budget = kBudget;
    int32 n = turn + 1;
    bool tail = true;
    for (;;) {
        if (!valid(n)) {
            // A link of no length around the turn is passed over: the tail starts beyond it, and
            // the link after it takes the turn link's part. Stepping towards the destination from
            // the link before the turn would lay the tail after the turn, and from the turn link
            // would take the whole next link as the head.
            if (tail && n + 1 < count && valid(n + 1))
                ++n;
            else if (!tail && n == turn)
                turn = --n;
            else
                --n;
        }
        if (n < 0)
            break;
        ECut result = ECut::kGoOn;
        if (tail) {
            // Whole links away from the turn while the budget lasts; the first link only when it
            // is more than a stub.
            while (n < count - 1 && budget - length(n) > 0) {
                budget -= length(n);
                const bool take = n + 1 == count - 1 ? length(n + 1) > kFirstLinkMin : valid(n + 1);
                if (!take)
                    break;
                ++n;
            }
            result = cut(n, budget, true);
        } else if (n != turn) {
            // Between the tail's cut link and the turn.
            result = appendWhole(n) ? ECut::kGoOn : ECut::kFailed;
        } else {
            const TLinkPathData& link = (*links)[size_t(n)];
            const IRDRouteLinkAttributes* attributes = link.m_routeLink ? &link.m_routeLink->GetAttributes() : nullptr;
            const bool joined = attributes && attributes->GetJoinedLink();
            if (n > 0 && link.m_waypointIndex == 0x7FFF && valid(n - 1) && (joined || length(n) < budget)) {
                // The head runs on into the next link.
                result = appendWhole(n) ? ECut::kGoOn : ECut::kFailed;
                turn = n - 1;
                if (!joined && budget - length(n) > kHeadKeep)
                    budget -= length(n);
            } else {
                result = cut(n, budget, false);
            }
        }
        if (result == ECut::kFailed) {
            points.clear();
            return false;
        }
        if (result == ECut::kStop)
            break;
        --n;
        if (n < 0 || n < turn)
            break;
        if (tail) {
            budget = kBudget;
            tail = false;
        }
    }

    // Neighbouring links share their end and start point.
    size_t kept = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (kept == 0 || points[i] != points[kept - 1])
            points[kept++] = points[i];
    points.resize(kept);
    return true;
}
