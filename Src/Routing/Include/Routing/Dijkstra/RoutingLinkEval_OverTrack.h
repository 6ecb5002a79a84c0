#pragma once
// Routes along a track: decorators that price the track's favourite links by how well each
// belongs to the track, every other link at a crawl, waive connection penalties into the track
// and lift no-through-traffic and destination-only rules on it. The NoRestrictions form also
// drops access, one-way and conditional rules everywhere.
#include <Routing/Dijkstra/RoutingLinkEval_EBike.h>
#include <Routing/Dijkstra/RoutingLinkEval_FastestAuto.h>
#include <Routing/Module/RouteFavLink.h>
#include <Routing/Module/RoutePreferencesData.h>

#include <cmath>

// The track statistics and the favourite lookup, apart from the evaluator they decorate.
class COverTrackFavLinks {
public:
    // (tile grid id << 32) | (record offset x 2) | direction flag.
    static uint64 KeyOf(uint32 tileId, uint32 recordOffset, bool dir)
    {
        return (uint64(tileId) << 32) | (uint64(recordOffset) << 1) | (dir ? 1u : 0u);
    }
    // The favourite of the key in links sorted by key, or null.
    static const TRouteFavLink* Find(const pz::vector<TRouteFavLink>& links, uint64 key);

    // Takes the parameters and, for a non-empty list, its statistics; the list stays referenced.
    void Set(const pz::vector<TRouteFavLink>& links, const IRoutingParameters::TTrackParams& params);
    // The track speed of a favourite's value in km/h.
    double TrackSpeed(uint32 value) const;
    const TRouteFavLink* Find(uint32 tileId, uint32 recordOffset, bool dir) const
    {
        return m_favLinks ? Find(*m_favLinks, KeyOf(tileId, recordOffset, dir)) : nullptr;
    }
    // Present in either direction.
    bool HasEitherDirection(uint32 tileId, uint32 recordOffset) const
    {
        return Find(tileId, recordOffset, false) || Find(tileId, recordOffset, true);
    }

    const pz::vector<TRouteFavLink>* m_favLinks = nullptr;
    uint32 m_favValueMin = 0;
    uint32 m_favValueAvg = 0;
    double m_slopeBelowAvg = 0.0;
    double m_slopeAboveAvg = 0.0;
    // The track pricing is in force.
    mutable bool m_hasFavLinks = false;
    uint32 m_speedAtMin = 0;
    uint32 m_speedAtAvg = 0;
    uint32 m_offTrackSpeed = 0;
    // Whether the link priced last is a favourite; the search asks the attribute tests right
    // after pricing.
    mutable bool m_onTrack = false;
};

template <class T> class COverTrackRoutingLinkEval : public T {
public:
    using TLinkRoutingData = DBReader::TLinkRoutingData;

    // The attribute tests ask whether the link priced last is a favourite.
    bool PricingLeavesState() const override { return true; }

    // The route's real travel speed: the map's, with the track pricing set aside meanwhile.
    float GetLinkSpeedKmH(const TLinkRoutingData& link, bool dir) const override
    {
        const bool hadTrack = m_track.m_hasFavLinks;
        m_track.m_hasFavLinks = false;
        const float speed = T::GetLinkSpeedKmH(link, dir);
        m_track.m_hasFavLinks = hadTrack;
        return speed;
    }
    unsigned GetConnectionPenalty_ConnectToLink(bool side, const DBReader::TLinkConnectedLinks& conn) const override
    {
        return IntoTrack(T::GetConnectionPenalty_ConnectToLink(side, conn), conn);
    }
    unsigned GetConnectionPenalty_ConnectFromLink(bool side, const DBReader::TLinkConnectedLinks& conn,
                                                  bool settledIsFerry, bool nextIsFerry) const override
    {
        return IntoTrack(T::GetConnectionPenalty_ConnectFromLink(side, conn, settledIsFerry, nextIsFerry), conn);
    }
    bool IsNoThroughTraffic(const TLinkRoutingData& link) const override
    {
        return !m_track.m_onTrack && T::IsNoThroughTraffic(link);
    }
    bool IsNoRouting(const TLinkRoutingData& link) const override
    {
        return !m_track.m_onTrack && T::IsNoRouting(link);
    }
    void SetFavoriteLinks(const pz::vector<TRouteFavLink>& links) override
    {
        m_track.Set(links, this->m_params->GetTrackParams());
    }
    unsigned GetLinkCostSpeedI(const TLinkRoutingData& link, bool dir) const override
    {
        if (!m_track.m_hasFavLinks)
            return T::GetLinkCostSpeedI(link, dir);
        const TRouteFavLink* fav = FindFav(link, dir);
        m_track.m_onTrack = fav != nullptr;
        if (!fav)
            return m_track.m_offTrackSpeed;
        // Parameters out of order can drive a speed below zero: no speed then.
        const double rounded = std::floor(m_track.TrackSpeed(fav->dwCost) + 0.5);
        return rounded > 0.0 ? unsigned(rounded) : 0u;
    }
    float GetLinkCostSpeedF(const TLinkRoutingData& link, bool dir) const override
    {
        if (!m_track.m_hasFavLinks)
            return T::GetLinkCostSpeedF(link, dir);
        const TRouteFavLink* fav = FindFav(link, dir);
        m_track.m_onTrack = fav != nullptr;
        if (!fav)
            return float(m_track.m_offTrackSpeed);
        // The half is added, not rounded away: an average-valued link rides at 60.5 by default.
        const double speed = m_track.TrackSpeed(fav->dwCost);
        return float(speed < 0.0 ? speed - 0.5 : speed + 0.5);
    }

    const COverTrackFavLinks& GetTrack() const { return m_track; }

protected:
    const TRouteFavLink* FindFav(const TLinkRoutingData& link, bool dir) const
    {
        return m_track.Find(uint32(link.ullLinkId >> 32), uint32(link.ullLinkId), dir);
    }
    // A connection into the track is free.
    unsigned IntoTrack(unsigned penalty, const DBReader::TLinkConnectedLinks& conn) const
    {
        if (m_track.m_hasFavLinks && penalty != 0 && m_track.HasEitherDirection(conn.unTileId, conn.unOffset))
            return 0;
        return penalty;
    }

    COverTrackFavLinks m_track;
};

template <class T> class COverTrackRoutingLinkEval_NoRestrictions : public COverTrackRoutingLinkEval<T> {
public:
    using TLinkRoutingData = DBReader::TLinkRoutingData;

    // Only the user's avoidances remain.
    bool LinkIsRestrictedByType(const TLinkRoutingData& link, bool& restricted, bool& noRouting,
                                bool& avoided) const override
    {
        restricted = false;
        noRouting = false;
        avoided = (link.unAttributes & this->m_avoidMask) != 0;
        return avoided;
    }
    bool LinkEntranceIsRestricted(bool, const TLinkRoutingData&, bool) const override { return false; }
    bool IsNoThroughTraffic(const TLinkRoutingData&) const override { return false; }
    bool IsNoRouting(const TLinkRoutingData&) const override { return false; }
    int GetCDMDirection(const TLinkRoutingData&) const override { return 0; }
    bool GetAllowedVisit(bool, const TLinkRoutingData&, int& visitFirst, int& visitSecond) const override
    {
        visitFirst = 1;
        visitSecond = 1;
        return true;
    }
    bool UseRestrictionsAndCDMs() const override { return false; }
    // Walkers and cyclists following a track still keep off motorways.
    bool SetInfo(const CRouteWaypoint& start, const CRouteWaypoint& destination, const IRoutePreferencesData* prefs,
                 const DBReader::CMapBaseValues* mapValues, ITrafficHelper* traffic, IUserRoadblocks* roadblocks,
                 CRoutingCDMEval* cdmEval, bool closuresAsRoadblocks) override
    {
        const bool bound =
            T::SetInfo(start, destination, prefs, mapValues, traffic, roadblocks, cdmEval, closuresAsRoadblocks);
        if (bound && (prefs->GetTransportMode() == 2 || prefs->GetTransportMode() == 3))
            this->m_avoidMask |= kLinkMotorway;
        return bound;
    }
};

// Made once, in the evaluators' object.
#define QOR_OVERTRACK_EXTERN(T)                                                                    \
    extern template class COverTrackRoutingLinkEval<T>;                                            \
    extern template class COverTrackRoutingLinkEval_NoRestrictions<T>;
QOR_OVERTRACK_EXTERN(CAutoFastestRoutingLinkEval)
QOR_OVERTRACK_EXTERN(CAutoShortestRoutingLinkEval)
QOR_OVERTRACK_EXTERN(CPedestrianRoutingLinkEval)
QOR_OVERTRACK_EXTERN(CBikeRoutingLinkEval)
QOR_OVERTRACK_EXTERN(CElectricBikeRoutingLinkEval)
#undef QOR_OVERTRACK_EXTERN
