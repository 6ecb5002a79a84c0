#pragma once
// The user's roadblocks: each closes a list of link directions for one transport mode while it is
// active. The routing-and-navigation service owns the one object and makes every change; route
// calculations read the closed links through GetAffectedLinks on the routing worker, and the
// online route request carries them through Serialize. One recursive lock guards the list. So
// far the list, its reading and removal by id; the forms that place and persist roadblocks on the
// road network land with the roadblock service.
#include <Platform/DateTime/Time.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Types.h>

#include <functional>

class CRouteSys;

class CUserRoadblocks : public pzAlloc {
public:
    // One roadblock: its id, the transport mode it applies to (0 car ... 3 bicycle), whether it is
    // active now, and its link entries (tile grid id << 32 | link << 1 | direction).
    struct TRoadblock {
        uint32 m_id = 0;
        uint32 m_transportMode = 0;
        bool m_active = true;
        pz::vector<uint64> m_links;
    };
    // Both answer true to go on.
    typedef std::function<bool(uint32 id)> TOnEvent;
    typedef std::function<bool(uint64 linkKey, uint32 id)> TOnLink;

    CUserRoadblocks() = default;
    virtual ~CUserRoadblocks() = default;
    CUserRoadblocks(const CUserRoadblocks&) = delete;
    CUserRoadblocks& operator=(const CUserRoadblocks&) = delete;

    // For every active roadblock of the transport mode, onEvent(id) and then onLink(key, id) for
    // each of its links, under the lock; false when a callback ended the walk.
    virtual bool GetAffectedLinks(const TOnEvent& onEvent, const TOnLink& onLink, unsigned int transportMode);
    // Whether any roadblock applies to the transport mode.
    bool HasRoadblocks(unsigned int transportMode) const;
    // The roadblocks of the online route request, under the lock:
    //
    //   varint count of ALL roadblocks held | per active roadblock of the mode, in id order:
    //   varint link count, then each link entry as 8 bytes little-endian, as held
    //
    // The service reads the lists up to the end of the field, not up to the count. False when a
    // write failed (the bytes before it stay).
    bool Serialize(pz::Stream& stream, uint32 transportMode) const;

    // Which roadblocks RemoveAll removes: those without a validity window, those with one, or all
    // (2 and 3).
    enum TRemoveType : int { eRemoveUnscheduled = 0, eRemoveScheduled = 1, eRemoveAllKinds = 2, eRemoveAll = 3 };
    // True when any roadblock was removed. None holds a validity window yet, so kind 1 removes
    // nothing.
    bool RemoveAll(TRemoveType kind);
    // A hash of the roadblocks held (ids, modes, activity and links, in filing order): a route
    // calculated under another hash saw other roadblocks.
    unsigned long GetEventsHashCode() const;
    // Stands in for the persistence of roadblocks until the roadblock service lands: loading the
    // stored roadblocks (0, nothing stored yet), the online part, and reloading after a map
    // update of the given kind.
    virtual int Initialize() { return 0; }
    virtual void InitOnlineMode() {}
    virtual void MapUpdate(uint32 kind) { (void)kind; }

    // Placing, persisting and looking up roadblocks. The forms that read the road network stand
    // in until the roadblock service lands: they place nothing and hold no persistent roadblock.
    // A temporary roadblock over the route's links between first and last; false when first is
    // not below the route's link count or not below last.
    virtual bool Add(CRouteSys& route, unsigned first, unsigned last)
    {
        return (void)route, (void)first, (void)last, false;
    }
    // A temporary roadblock of length metres at the route link near position (map units).
    virtual bool Add(CRouteSys& route, unsigned link, const pz::Vec2<int>& position, int length)
    {
        return (void)route, (void)link, (void)position, (void)length, false;
    }
    // A persistent roadblock along coordinates (map units), valid from start to end for the
    // transport mode: 0 and the pair of new ids in ids[0], ids[1] (either may be 0), or an error.
    virtual int AddPersistent(const pz::vector<pz::Vec2<int>>& coordinates, const pz::Time& start,
                              const pz::Time& end, unsigned* ids, unsigned transportMode)
    {
        return (void)coordinates, (void)start, (void)end, (void)ids, (void)transportMode, -4;
    }
    // True when the roadblock with the id was held and is gone.
    virtual bool Remove(unsigned id);
    // True when the persistent roadblock at position was removed.
    virtual bool RemovePersistent(const pz::Vec2<int>& position) { return (void)position, false; }
    // Against the current UTC time: the ids of the persistent roadblocks whose window opened
    // (activated) and of those whose end passed (expired, and removed).
    virtual void CheckPersistentRoadblock(pz::vector<unsigned>& activated, pz::vector<unsigned>& expired)
    {
        (void)activated, (void)expired;
    }
    // Facts of one roadblock: metres, envelope (map units), whether it blocks now, transport mode.
    virtual unsigned GetEventLength(unsigned id) const { return (void)id, 0u; }
    virtual pz::Envelope<int> GetEventEnvelope(unsigned id) const { return (void)id, pz::Envelope<int>(); }
    virtual bool IsEventActive(unsigned id) const;

protected:
    // The forms that place a roadblock on the road network file it here; false when the list
    // cannot grow or the id is taken.
    bool File(const TRoadblock& roadblock);

private:
    mutable pz::ThreadSync m_sync;
    pz::vector<TRoadblock> m_roadblocks;
};
