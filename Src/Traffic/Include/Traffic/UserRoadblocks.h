#pragma once
// The user's roadblocks: each closes a list of link directions for one transport mode while it is
// active. The routing-and-navigation service owns the one object and makes every change; route
// calculations read the closed links through GetAffectedLinks on the routing worker, and the
// online route request carries them through Serialize. One recursive lock guards the list. So
// far the list and its reading; the forms that place, remove and persist roadblocks land with the
// roadblock service.
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Types.h>

#include <functional>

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

protected:
    // The forms that place a roadblock on the road network file it here; false when the list
    // cannot grow or the id is taken.
    bool File(const TRoadblock& roadblock);

private:
    mutable pz::ThreadSync m_sync;
    pz::vector<TRoadblock> m_roadblocks;
};
