#pragma once
// Recording doubles of the traffic and user-roadblock services a route search prices with:
// speeds per directed link (0 closed, 0xFFFFFFFF none), enter penalties by ratio pair, an
// avoided area, the detour table, roadblocks per transport mode, and every call in order. Reserve() before a measured loop keeps recording
// off the heap.
#include <Engine/Navigation/TrafficHelper.h>
#include <Engine/Navigation/UserRoadblocks.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace qortest {

class RecordingTrafficHelper : public ITrafficHelper {
public:
    struct TSpeedCall {
        unsigned linkWord, tileId;
        bool dir;
        unsigned roadClass;
        bool withFreeSpeed;
        unsigned freeSpeedIn;
        pz::Vec2<int> point;
    };
    struct TPenaltyCall {
        unsigned first, second, roadClass;
    };

    // The answer for a directed link; freeSpeed, when given, is what the service hands back as
    // the link's free-flow speed (0 keeps the caller's).
    void SetSpeed(unsigned linkWord, unsigned tileId, bool dir, unsigned speed, unsigned freeSpeed = 0)
    {
        m_speeds[std::make_tuple(linkWord, tileId, dir)] = {speed, freeSpeed};
    }
    // Seconds answered for one (first, second) ratio pair; others answer 0.
    void SetEnterPenalty(unsigned first, unsigned second, unsigned seconds)
    {
        m_penalties[{first, second}] = seconds;
    }
    void Reserve(size_t n)
    {
        speedCalls.reserve(n);
        penaltyCalls.reserve(n);
    }
    // One traffic speed on each of the directed links along a road (a jam on a motorway).
    void SetSpeedAlong(const std::vector<std::pair<unsigned, unsigned>>& links, bool dir, unsigned speed)
    {
        for (const auto& l : links)
            SetSpeed(l.first, l.second, dir, speed);
    }
    // The avoided area: the map-unit box [min, max], edges included; none while it is empty.
    void SetAvoidanceArea(const pz::Vec2<int>& min, const pz::Vec2<int>& max)
    {
        m_areaMin = min;
        m_areaMax = max;
        m_hasArea = true;
    }

    unsigned GetAffectedSpeed(unsigned linkWord, unsigned tileId, bool dir, unsigned roadClass, unsigned* freeSpeed,
                              const pz::Vec2<int>& point) override
    {
        speedCalls.push_back({linkWord, tileId, dir, roadClass, freeSpeed != nullptr, freeSpeed ? *freeSpeed : 0, point});
        const auto it = m_speeds.find(std::make_tuple(linkWord, tileId, dir));
        if (it == m_speeds.end())
            return kNoTraffic;
        if (freeSpeed && it->second.second)
            *freeSpeed = it->second.second;
        return it->second.first;
    }
    unsigned GetEnterTrafficPenalty(unsigned firstRatio, unsigned secondRatio, unsigned roadClass) override
    {
        penaltyCalls.push_back({firstRatio, secondRatio, roadClass});
        const auto it = m_penalties.find({firstRatio, secondRatio});
        return it == m_penalties.end() ? 0 : it->second;
    }

    bool PointInAvoidanceArea(const pz::Vec2<int>& p) const override
    {
        return m_hasArea && p.x >= m_areaMin.x && p.x <= m_areaMax.x && p.y >= m_areaMin.y && p.y <= m_areaMax.y;
    }
    // The detour table's entries, answered for every index; asked records each index asked.
    unsigned GetMinDetourLenM(unsigned index) const override
    {
        detourIndices.push_back(index);
        return detourMinLenM;
    }
    unsigned GetMinDetourTimeGainS(unsigned index) const override
    {
        detourIndices.push_back(index);
        return detourMinGainS;
    }
    float GetDetourMaxTravelTimeFactor(unsigned index) const override
    {
        detourIndices.push_back(index);
        return detourTimeFactor;
    }

    unsigned detourMinLenM = 0;
    unsigned detourMinGainS = 0xFFFFFFFFu;
    float detourTimeFactor = 0.0f;
    mutable std::vector<unsigned> detourIndices;
    std::vector<TSpeedCall> speedCalls;
    std::vector<TPenaltyCall> penaltyCalls;

private:
    std::map<std::tuple<unsigned, unsigned, bool>, std::pair<unsigned, unsigned>> m_speeds;
    pz::Vec2<int> m_areaMin, m_areaMax;
    bool m_hasArea = false;
    std::map<std::pair<unsigned, unsigned>, unsigned> m_penalties;
};

class RecordingRoadblocks : public IUserRoadblocks {
public:
    struct TPenaltyCall {
        bool shortest, entering;
    };

    void Block(unsigned linkWord, unsigned tileId, bool dir, unsigned transportMode)
    {
        m_blocked[std::make_tuple(linkWord, tileId, dir, transportMode)] = true;
    }
    // The penalties answered: seconds or metres, entering from outside or going on inside.
    unsigned enterSeconds = 600, insideSeconds = 60, enterMetres = 5000, insideMetres = 500;

    bool IsUserRoadblock(unsigned linkWord, unsigned tileId, bool dir, unsigned transportMode) override
    {
        ++blockQueries;
        return m_blocked.count(std::make_tuple(linkWord, tileId, dir, transportMode)) != 0;
    }
    unsigned GetRoadblockPenalty(bool shortest, bool entering) override
    {
        penaltyCalls.push_back({shortest, entering});
        if (shortest)
            return entering ? enterMetres : insideMetres;
        return entering ? enterSeconds : insideSeconds;
    }
    void Reserve(size_t n) { penaltyCalls.reserve(n); }

    unsigned blockQueries = 0;
    std::vector<TPenaltyCall> penaltyCalls;

private:
    std::map<std::tuple<unsigned, unsigned, bool, unsigned>, bool> m_blocked;
};

} // namespace qortest
