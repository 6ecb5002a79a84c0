/*
 * Holds the current set of traffic maps behind a shared pointer, fills it from tile streams and
 * judges whether an alternative route is worth taking. The three tile loaders each take the
 * current set through GetMaps and pass it with their tile kind to LoadTile, which runs the decoder
 * installed in TileDecoderHook. ClearEventsList swaps in an empty set, so m_mapsSync guards the
 * pointer and not the contents. CompareRouteVsBetterRoute uses none of this state and works on its
 * arguments alone.
 */
#include <Traffic/OpenLR_RoutingSession.h>

#include <Platform/IO/Log.h>

// 1.0 in 16.16 until the service sends its speed adjustment: a flow slower than free flow counts.
std::atomic<uint32> COpenLR_RoutingSession::m_nHDFlowSpeedThreshold{0x10000};
// The smallest keys OpenLR_UFTileUniqueId and OpenLR_RBTileUniqueId can give.
const uint32 COpenLR_RoutingSession::m_nUFMinTileId = 0xFFF80000u;
const uint32 COpenLR_RoutingSession::m_nRBMinTileId = 0xFFFE0000u;

COpenLR_RoutingSession::TTileDecoder& COpenLR_RoutingSession::TileDecoderHook()
{
    // Built on the first call and shared by all sessions; the reference lets a caller install a
    // decoder by assigning to it.
    static TTileDecoder decoder;
    return decoder;
}

COpenLR_RoutingSession::COpenLR_RoutingSession() { ClearEventsList(); }

COpenLR_RoutingSession::~COpenLR_RoutingSession() = default;

void COpenLR_RoutingSession::ClearEventsList()
{
    // Built before the lock is taken, so that readers wait only for the pointer swap.
    pz::shared_ptr<TMaps> fresh = pz::make_shared<TMaps>();
    pz::shared_ptr<TMaps> previous;
    {
        pz::ThreadSyncLock hold(m_mapsSync);
        previous = m_maps;
        m_maps = fresh;
    }
    // The previous set goes here, outside the lock, unless a reader still holds it.
}

pz::shared_ptr<COpenLR_RoutingSession::TMaps> COpenLR_RoutingSession::GetMaps() const
{
    pz::ThreadSyncLock hold(m_mapsSync);
    return m_maps;
}

bool COpenLR_RoutingSession::LoadTile(TMaps& maps, ETileKind kind, unsigned int tileKey, pz::Stream& stream)
{
    const TTileDecoder& decoder = TileDecoderHook();
    if (!decoder)
        return false;
    // Selected before the decoder runs and kept by this named local until it has returned.
    pz::BlockAllocMgr::PAllocatorSelector select(&maps.m_arena);
    return decoder(maps, kind, tileKey, stream);
}

bool COpenLR_RoutingSession::LoadTileRoutingData(unsigned int tileKey, pz::Stream& stream, int, bool)
{
    // This copy keeps the set alive while decoding; if ClearEventsList runs meanwhile, the tile
    // ends up in the replaced set.
    const pz::shared_ptr<TMaps> maps = GetMaps();
    return maps && LoadTile(*maps, eDetailedTile, tileKey, stream);
}

bool COpenLR_RoutingSession::LoadUFTileRoutingData(unsigned int tileKey, pz::Stream& stream, int)
{
    const pz::shared_ptr<TMaps> maps = GetMaps();
    return maps && LoadTile(*maps, eUpperLevelTile, tileKey, stream);
}

bool COpenLR_RoutingSession::LoadRBTileRoutingData(unsigned int tileKey, pz::Stream& stream, int, bool)
{
    const pz::shared_ptr<TMaps> maps = GetMaps();
    return maps && LoadTile(*maps, eRoadblockTile, tileKey, stream);
}

bool COpenLR_RoutingSession::CompareRouteVsBetterRoute(unsigned int remaining, unsigned int currentDelay,
                                                       unsigned int betterTime, unsigned int betterDelay,
                                                       unsigned int timeGainParameter,
                                                       unsigned int minTimeGainParameter, int& timeGain, bool log)
{
    // Tested before the current route, so a blocked alternative loses even when the current route
    // is blocked too; timeGain is left untouched.
    if (betterDelay == 0xFFFFFFFFu) {
        if (log)
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Traffic")
                .LogA_("<%s><%s> Better route rejected because it contains roadblocks", "Traffic", PZ_FUNC_NAME);
        return false;
    }
    // A blocked current route has no finite delay, so the gain becomes the largest int, which
    // meets every timeGainParameter up to that value.
    if (currentDelay == 0xFFFFFFFFu) {
        timeGain = 0x7FFFFFFF;
    } else {
        // In 64 bits: both sums may pass 2^32 and the difference may be negative.
        const int64 gain = int64(currentDelay) + int64(remaining) - (int64(betterDelay) + int64(betterTime));
        timeGain = int(gain);
        if (gain < 1)
            return false;
    }
    const int64 gain = timeGain;
    const int faster = int(remaining - betterTime);
    pz::LogHelper line(pz::Log::eError, __FILE__, __LINE__, "Traffic");
    if (gain >= int64(timeGainParameter)) {
        if (log)
            line.LogA_("<%s><%s> Better route detected, time gain : %d vs min %d ( time gain condition met )",
                       "Traffic", PZ_FUNC_NAME, timeGain, int(timeGainParameter));
        return true;
    }
    // Faster even without the delays: the minimum gain is enough for an undelayed better route,
    // half the full gain for a delayed one.
    if (betterTime >= remaining)
        return false;
    // With remaining 3600, currentDelay 600, betterTime 3500 and no better delay the gain is 700:
    // below a timeGainParameter of 900, but enough for a minimum of 300.
    if (gain >= int64(minTimeGainParameter) && betterDelay == 0) {
        if (log)
            line.LogA_("<%s><%s> Better route detected, time gain : %d vs min %d ( better route has travel time gain "
                       "%d and no delays )",
                       "Traffic", PZ_FUNC_NAME, timeGain, int(timeGainParameter), faster);
        return true;
    }
    // Doubling the gain avoids the rounding of a halved parameter: against 901, a gain of 450
    // fails (900) and 451 passes (902).
    if (2 * gain >= int64(timeGainParameter)) {
        if (log)
            line.LogA_("<%s><%s> Better route detected, time gain : %d vs min %d ( better route travel time gain %d )",
                       "Traffic", PZ_FUNC_NAME, timeGain, int(timeGainParameter), faster);
        return true;
    }
    return false;
}
