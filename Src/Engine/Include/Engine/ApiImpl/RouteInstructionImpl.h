#pragma once
// The engine object behind a public route instruction: the shared live route plus the
// instruction's index. Each item is asked of the route on first use and kept until the
// instruction is pointed at another route or index (a set bit of the stale set recomputes it);
// the first instruction of the navigated route asks its turn text on every call, since it changes
// as the vehicle moves. The kept items live in a block made on the first ask, so that a listed
// instruction costs its route and index only (a leg lists thousands, most never read). API
// thread only: the kept items are not guarded otherwise.
#include <API/RouteInstruction.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Icon/IconImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

#include <memory>

class CRouteSys;

namespace qorImpl {

class CRouteInstruction : public qor::IRouteInstruction, public qor::IPTInformationBase, public pzAlloc {
public:
    // The stale set: one bit per kept item.
    enum : uint32_t {
        eStaleAvailable = 0x1,
        eStaleTurnIcon = 0x2,
        eStaleTurnDetails = 0x4,
        eStaleTurnInstruction = 0x8,
        eStaleFollowRoad = 0x40,
        eStaleSignpostDetails = 0x100,
        eStaleSignpostInstruction = 0x200,
        eStaleCoordinates = 0x2000,
        eStaleCountryCode = 0x4000,
        eStaleRoadInfo = 0x8000,
        eStaleRoadInfoIcon = 0x10000,
        eStaleAll = 0xFFFFFFFFu,
    };
    // The available-information bits.
    enum : uint32_t { eTurnInfo = 0x1, eFollowRoadInfo = 0x2, eSignpostInfo = 0x8 };
    static constexpr unsigned kNoInstruction = 0xFFFFFFFFu;

    CRouteInstruction();
    CRouteInstruction(const CRouteInstruction&) = delete;
    CRouteInstruction& operator=(const CRouteInstruction&) = delete;
    ~CRouteInstruction() override;

    // Set up by the route. The pair the instruction has already keeps every kept item; another
    // makes them all stale.
    virtual void SetValues(const pz::shared_ptr<CRouteSys>& route, unsigned index);
    // The route the instruction belongs to (empty when none) and its index in the route.
    virtual void GetValues(pz::shared_ptr<CRouteSys>& route, unsigned& index) const;
    pz::shared_ptr<CRouteSys> GetRoutePtr() const { return m_route; }
    uint32_t GetStaleItems() const { return m_stale; }

    // The shared part: asked of the route, kept.
    bool HasSignpostInfo() const override { return (Available() & eSignpostInfo) != 0; }
    const qor::ISignpostDetails& GetSignpostDetails() const override;
    const qor::IString& GetSignpostInstruction() const override;
    const qor::IIcon& GetRealisticNextTurnIcon() const override { return GetTurnDetails().GetAbstractGeometryIcon(); }
    // Asked of the route on every call; the empty record without one.
    qor::TimeDistance GetTimeDistanceToNextTurn() const override;
    qor::TimeDistance GetRemainingTravelTimeDistance() const override;
    qor::TimeDistance GetRemainingTravelTimeDistanceToNextWaypoint() const override;
    qor::TimeDistance GetTraveledTimeDistance() const override;

    // Takes the other's route and index: 0; -15 for an instruction not the engine's.
    int Assign(const qor::IRouteInstruction& other) override;
    bool Equals(const qor::IRouteInstruction& other) const override;
    const qor::IPTInformationBase* GetPTInformationBase() const override { return this; }
    const qor::IString& GetCountryCodeISO() const override;
    bool HasTurnInfo() const override { return (Available() & eTurnInfo) != 0; }
    const qor::IIcon& GetTurnIcon() const override;
    const qor::ITurnDetails& GetTurnDetails() const override;
    const qor::IString& GetTurnInstruction() const override;
    bool HasFollowRoadInfo() const override { return (Available() & eFollowRoadInfo) != 0; }
    const qor::IString& GetFollowRoadInstruction() const override;
    bool HasRoadInfo() const override { return GetRoadInfo().GetCount() > 0; }
    const qor::IList<qor::IRoadInfo>& GetRoadInfo() const override;
    const qor::IIcon* GetRoadInfoIcon() const override;
    const qor::ICoordinates& GetCoordinates() const override;
    bool IsFerry() const override;
    bool IsTollRoad() const override;
    bool IsCommon() const override;
    // Both bases: the stop's values, read first while not read from a ready route.
    const qor::IString& GetName() const override;
    const qor::IString& GetPlatformCode() const override;
    const qor::ITime& GetArrivalTime() const override;
    const qor::ITime& GetDepartureTime() const override;
    bool GetHasWheelchairSupport() const override;

private:
    struct TKept;
    // The instruction's own block, made on first need; null when the heap refuses it.
    TKept* Own() const;
    // The own block, or a shared empty one (never written) while the heap refuses a block.
    const TKept& Read() const;
    // Whether the item of bit is to be asked now into kept; clears the bit. Never without a route
    // or without an own block.
    bool Refresh(uint32_t bit, const TKept& kept) const;
    uint32_t Available() const;
    void MarkAllStale();
    const TKept& Filled() const;

    mutable uint32_t m_stale = 0;
    pz::shared_ptr<CRouteSys> m_route;
    unsigned m_index = kNoInstruction;
    mutable uint32_t m_available = 0;
    mutable bool m_ptFilled = false;
    mutable std::unique_ptr<TKept> m_kept;
};

} // namespace qorImpl
