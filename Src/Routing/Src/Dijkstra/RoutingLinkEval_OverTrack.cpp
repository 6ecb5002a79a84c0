/*
 * Turns the values recorded for a track's links into speeds, so that the search can be drawn along
 * the track. Set digests the list into a minimum, an average and two slopes, and TrackSpeed
 * interpolates with them. The end of the file instantiates the track evaluators for each travel
 * mode.
 */
#include <Routing/Dijkstra/RoutingLinkEval_OverTrack.h>

#include <algorithm>

// The list must be sorted by ascending key. The result points into the list, or is null if the key
// is absent.
const TRouteFavLink* COverTrackFavLinks::Find(const pz::vector<TRouteFavLink>& links, uint64 key)
{
    const auto it = std::lower_bound(links.begin(), links.end(), key,
                                     [](const TRouteFavLink& fav, uint64 k) { return fav.qwLinkKey < k; });
    return it != links.end() && it->qwLinkKey == key ? &*it : nullptr;
}

// Keeps the address of the list, so the list must outlive its use here.
void COverTrackFavLinks::Set(const pz::vector<TRouteFavLink>& links, const IRoutingParameters::TTrackParams& params)
{
    m_speedAtMin = params.m_favLinkA;
    m_speedAtAvg = params.m_favLinkB;
    m_offTrackSpeed = params.m_favLinkD;
    m_onTrack = false;
    if (links.empty()) {
        m_hasFavLinks = false;
        m_favLinks = nullptr;
        return;
    }
    m_favLinks = &links;
    uint32 min = 0xFFFFFFFFu, max = 1;
    // Wide enough for any track: a 32-bit sum of many values would wrap.
    uint64 sum = 0;
    for (const TRouteFavLink& fav : links) {
        sum += fav.dwCost;
        max = std::max(max, fav.dwCost);
        min = std::min(min, fav.dwCost);
    }
    m_favValueMin = min;
    m_favValueAvg = uint32(sum / links.size());
    // Parameters out of order give negative slopes, not wrapped unsigned differences.
    const double below = double(int64(params.m_favLinkA) - int64(params.m_favLinkB));
    const double above = double(int64(params.m_favLinkB) - int64(params.m_favLinkC));
    // Speeds fall from A at the minimum through B at the average to C at the maximum. With 30, 20,
    // 10 and values 100, 200, 400 the slopes are 0.1 and 0.05, so 300 gives 15. Equal values would
    // divide by zero, hence the fixed slope.
    m_slopeBelowAvg = min == m_favValueAvg ? 1.0 : below / double(m_favValueAvg - min);
    m_slopeAboveAvg = max == m_favValueAvg ? 1.0 : above / double(max - m_favValueAvg);
    m_hasFavLinks = true;
}

double COverTrackFavLinks::TrackSpeed(uint32 value) const
{
    if (value > m_favValueAvg)
        return double(m_speedAtAvg) - double(value - m_favValueAvg) * m_slopeAboveAvg;
    // Subtracts as doubles, because a value below the minimum would wrap as unsigned.
    return double(m_speedAtMin) - (double(value) - double(m_favValueMin)) * m_slopeBelowAvg;
}

#define QOR_OVERTRACK_MAKE(T)                                                                      \
    template class COverTrackRoutingLinkEval<T>;                                                   \
    template class COverTrackRoutingLinkEval_NoRestrictions<T>;
QOR_OVERTRACK_MAKE(CAutoFastestRoutingLinkEval)
QOR_OVERTRACK_MAKE(CAutoShortestRoutingLinkEval)
QOR_OVERTRACK_MAKE(CPedestrianRoutingLinkEval)
QOR_OVERTRACK_MAKE(CBikeRoutingLinkEval)
QOR_OVERTRACK_MAKE(CElectricBikeRoutingLinkEval)
#undef QOR_OVERTRACK_MAKE
