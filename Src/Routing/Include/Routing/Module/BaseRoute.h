#pragma once
// One computed route. Before it is described it is its calculation data: the calculation links
// the search found, in travel order, with the route's totals. The data is made on first use.
#include <Engine/ApiImpl/PTRoute.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>
#include <Routing/Description/RouteDescriptionImpl.h>

class IRCLink;

class IBaseRoute : public pzAlloc {
public:
    virtual ~IBaseRoute() = default;
    // Calculation links held, or else a described segment.
    virtual bool IsValid() const = 0;
    // The calculation links in travel order, owned by the route; made empty on first use.
    virtual pz::deque<IRCLink*>& GetRouteCalculationLinks() const = 0;
    // The route's description; null until it is described.
    virtual IRouteDescription* GetDescription() const { return nullptr; }
    // A link that belongs to this route only (0 when none) and its direction: a reroute keeps to
    // the alternative it names.
    virtual uint64 GetLinkUniqueUUID() const { return 0; }
    virtual bool GetLinkUniqueUUIDIsInverse() const { return false; }
    // How much more than the optimal route this one may cost.
    virtual uint32 GetMaxCostDiffFromOptimal() const { return 0; }
    // Set on an alternative after a calculation: what a later reroute may spend to stay on it.
    virtual void SetMaxCostDiffFromOptimal(uint32) {}
    // Empty and invalid on a route computed on board.
    virtual const CPTRoute& GetPTRoute() const = 0;
};

class CBaseRoute : public IBaseRoute {
public:
    class CRCData : public pzAlloc {
    public:
        CRCData() = default;
        // Deletes the links still held; null entries are skipped.
        ~CRCData();
        CRCData(const CRCData&) = delete;
        CRCData& operator=(const CRCData&) = delete;

        // Owned.
        pz::deque<IRCLink*> m_links;
        // Seconds; -1 when traffic leaves it unknown.
        int32 m_nTrafficDelay = 0;
        // Seconds.
        int32 m_nTravelTime = 0;
        // Metres.
        int32 m_nLength = 0;
        // Percent of the shortcut expansions answered from the decoder's memory.
        int32 m_nOptimizeRatio = 0;
        // The number of links up to the first one entered outside the avoided traffic area.
        uint32 m_nAvoidAreaExitIndex = 0;
    };

    CBaseRoute() = default;
    // verbose and the request's time stamp offset are kept for the description of the route.
    CBaseRoute(uint8 verbose, uint32 timeStampOffset) : m_nVerbose(verbose), m_nTimeStampOffset(timeStampOffset) {}
    ~CBaseRoute() override;
    CBaseRoute(const CBaseRoute&) = delete;
    CBaseRoute& operator=(const CBaseRoute&) = delete;

    bool IsValid() const override;
    pz::deque<IRCLink*>& GetRouteCalculationLinks() const override { return GetRCData()->m_links; }
    const CPTRoute& GetPTRoute() const override { return m_ptRoute; }
    // Held for the route's whole life; empty until the route is described.
    IRouteDescription* GetDescription() const override { return &m_description; }

    // The calculation data, made empty when there is none. Not for two threads at once.
    CRCData* GetRCData() const;
    bool HasRCData() const { return m_pRCData != nullptr; }
    // Deletes the calculation data with its links; nothing happens without any.
    void ReleaseRouteCalculationData();
    uint8 GetVerbose() const { return m_nVerbose; }
    uint32 GetTimeStampOffset() const { return m_nTimeStampOffset; }
    // CRC-32 over the links, 8 bytes each, little-endian: (low word << 1) | inverse, then the high
    // word; 0 without calculation data. Tells a recalculated route identical to the one it replaces.
    // The low word's top bit falls away: earlier routes' values were formed so and are compared.
    uint32 GetCRCFilter() const;
    // Exchanges the calculation data of the two routes: links and totals move at once.
    void SwapRCData(CBaseRoute& other);

    // Seconds for a fastest route, metres for a shortest one.
    void SetMaxCostDiffFromOptimal(uint32 diff) override { m_maxCostDiff = diff; }
    uint32 GetMaxCostDiffFromOptimal() const override { return m_maxCostDiff; }

    uint64 GetLinkUniqueUUID() const override { return m_linkUniqueUUID; }
    bool GetLinkUniqueUUIDIsInverse() const override { return m_linkUniqueUUIDIsInverse; }
    // The unique link, written by the calculation modules; 0 for none.
    uint64 m_linkUniqueUUID = 0;
    bool m_linkUniqueUUIDIsInverse = false;

private:
    // The online answer's decoder fills what a local calculation gives at construction.
    friend class CRouteAnswerAccess;

    mutable CRCData* m_pRCData = nullptr;
    // Built in place by the description module through the const route the pipeline hands on.
    mutable CRouteDescription m_description;
    uint32 m_maxCostDiff = 0;
    uint8 m_nVerbose = 0;
    uint32 m_nTimeStampOffset = 0;
    CPTRoute m_ptRoute;
};
