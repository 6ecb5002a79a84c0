#pragma once
// The traffic routing data of one route calculation: affected link directions with their speeds
// and events, user-roadblock links and the state of every routing tile it tried to load, merged
// per tile from the cached traffic tiles. A route's traffic session derives from it.
//
// The maps of one search live in one set with its own arena. Emptying the maps publishes a new
// set; a reader that took the previous one keeps it alive until it lets go, so a search still
// running on the routing worker never reads freed nodes when the next download is prepared on
// another thread.
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_allocator.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Types.h>

#include <atomic>
#include <functional>

// Cache keys of upper-level and roadblock routing tiles (level-6 column and row).
inline unsigned int OpenLR_UFTileUniqueId(unsigned int column, unsigned int row)
{
    return 0xFFF80000u | row << 10 | column;
}
inline unsigned int OpenLR_RBTileUniqueId(unsigned int column, unsigned int row)
{
    return 0xFFFE0000u | row << 9 | column;
}

class COpenLR_RoutingSession {
public:
    // One affected link direction.
    struct TAffectedLink {
        uint32 m_eventId = 0;
        uint16 m_speed = 0; // km/h, 0 closed
        // Bit 0: no blending with the free-flow speed; bits 1-8: cached free-flow speed, km/h.
        uint16 m_flags = 0;

        bool NoBlend() const { return (m_flags & 1u) != 0; }
        uint32 GetFreeFlowSpeed() const { return (m_flags >> 1) & 0xFFu; }
        void SetFreeFlowSpeed(uint32 speed) { m_flags = uint16((m_flags & ~0x1FEu) | ((speed & 0xFFu) << 1)); }
    };
    // Bits 0-15 event code, 16-23 event class, 24-31 flags (bit 0: a preview exists).
    typedef uint32 TEventData;
    // 1 loaded, 2 unavailable.
    typedef uint32 TTileStatus;
    enum : TTileStatus { eTileLoaded = 1, eTileUnavailable = 2 };

    template <class K, class V>
    using TBlockMap = pz::map<K, V, pz::less<K>, pz::allocator<pz::_ptr_provider_curr_block>>;

    // The arena of one set of maps, current on the constructing thread from its construction until
    // the set's constructor ends, so that the trees' headers come from it as well.
    struct TArena {
        TArena() : m_arena(false) { m_pPrevious = pz::Platform::SetCurrentBlockAlloc(&m_arena); }
        pz::BlockAllocMgr::PAllocator m_arena;
        pz::BlockAllocMgr::PAllocator* m_pPrevious;
    };
    // The maps of one search. Nodes come from the set's arena, which must be the thread's current
    // one while entries are inserted (LoadTile selects it); they all go with the set. The arena is
    // a base: it is destroyed after the maps.
    struct TMaps : public TArena, public pzAlloc {
        TMaps() { pz::Platform::SetCurrentBlockAlloc(m_pPrevious); }
        TMaps(const TMaps&) = delete;
        TMaps& operator=(const TMaps&) = delete;

        TBlockMap<uint32, TEventData> m_eventData;
        TBlockMap<uint64, TAffectedLink> m_affectedLinks;
        TBlockMap<uint64, TAffectedLink> m_userRoadblockLinks;
        TBlockMap<uint32, TTileStatus> m_tileStatus;
    };

    // The routing tile kinds: detailed level-12 tiles, upper-level tiles and level-6 roadblocks.
    enum ETileKind { eDetailedTile = 0, eUpperLevelTile = 1, eRoadblockTile = 2 };
    // Decodes one routing tile's stream into the maps (with their arena current); false when the
    // stream cannot be read. The routing payload decoder lands with the traffic tiles; until then
    // only a decoder set here reads tiles.
    typedef std::function<bool(TMaps& maps, ETileKind kind, unsigned int tileKey, pz::Stream& stream)> TTileDecoder;
    static TTileDecoder& TileDecoderHook();

    // Key of a link direction in both link maps.
    static uint64 LinkKey(uint32 tile, uint32 link, bool direction)
    {
        return uint64(tile) << 32 | uint64(link) << 1 | uint64(direction ? 1 : 0);
    }

    COpenLR_RoutingSession();
    virtual ~COpenLR_RoutingSession();
    COpenLR_RoutingSession(const COpenLR_RoutingSession&) = delete;
    COpenLR_RoutingSession& operator=(const COpenLR_RoutingSession&) = delete;

    // Replaces the four maps by empty ones; the previous set lives while a reader holds it.
    void ClearEventsList();
    // The current maps; empty only when no set could be made.
    pz::shared_ptr<TMaps> GetMaps() const;

    // Load one tile into the current maps (detailed, upper-level and roadblock tiles).
    bool LoadTileRoutingData(unsigned int tileKey, pz::Stream& stream, int reserved, bool merge);
    bool LoadUFTileRoutingData(unsigned int tileKey, pz::Stream& stream, int reserved);
    bool LoadRBTileRoutingData(unsigned int tileKey, pz::Stream& stream, int reserved, bool merge);
    // The same into a given set, for a reader that holds one.
    static bool LoadTile(TMaps& maps, ETileKind kind, unsigned int tileKey, pz::Stream& stream);

    // Whether a better route (betterTime s, betterDelay s of traffic) beats the remaining part of
    // the current one (remaining s, currentDelay s) by enough; timeGain gets the seconds gained
    // (0x7fffffff when the current route is closed). A delay of 0xffffffff means closed.
    static bool CompareRouteVsBetterRoute(unsigned int remaining, unsigned int currentDelay, unsigned int betterTime,
                                          unsigned int betterDelay, unsigned int timeGainParameter,
                                          unsigned int minTimeGainParameter, int& timeGain, bool log);

    // The threshold of detailed flow speeds (16.16 fixed point), process-wide.
    static std::atomic<uint32> m_nHDFlowSpeedThreshold;
    // The lowest tile keys of upper-level and of roadblock tiles.
    static const uint32 m_nUFMinTileId;
    static const uint32 m_nRBMinTileId;

private:
    mutable pz::ThreadSync m_mapsSync;
    pz::shared_ptr<TMaps> m_maps;
};
