/*
 * The class implements the interface directly instead of deriving from the engine's
 * CRouteInstruction, so a dynamic_cast to that type fails on it. Getters that must return a
 * reference borrow it from an empty engine instruction held as a member, while most plain values
 * are fixed here.
 */
#pragma once
// A route instruction of a class the engine does not know, answering an empty instruction's
// values: what an application's own implementation of the interface looks like to the engine.
#include <Engine/ApiImpl/RouteInstructionImpl.h>

namespace qortest {

class ForeignRouteInstruction : public qor::IRouteInstruction {
public:
    bool HasSignpostInfo() const override { return m_empty.HasSignpostInfo(); }
    // This and the other reference getters answer with what m_empty returns, so treat such a
    // reference as valid only while this object lives.
    const qor::ISignpostDetails& GetSignpostDetails() const override { return m_empty.GetSignpostDetails(); }
    const qor::IString& GetSignpostInstruction() const override { return m_empty.GetSignpostInstruction(); }
    const qor::IIcon& GetRealisticNextTurnIcon() const override { return m_empty.GetRealisticNextTurnIcon(); }
    qor::TimeDistance GetTimeDistanceToNextTurn() const override { return {}; }
    qor::TimeDistance GetRemainingTravelTimeDistance() const override { return {}; }
    qor::TimeDistance GetRemainingTravelTimeDistanceToNextWaypoint() const override { return {}; }
    qor::TimeDistance GetTraveledTimeDistance() const override { return {}; }
    // Ignores its source and returns 0, so the object is still empty after an assignment.
    int Assign(const qor::IRouteInstruction&) override { return 0; }
    // Equality is identity: two objects of this class differ even though their other answers
    // match.
    bool Equals(const qor::IRouteInstruction& other) const override { return &other == this; }
    // Passes on the empty instruction's pointer, whereas GetRoadInfoIcon answers null itself.
    const qor::IPTInformationBase* GetPTInformationBase() const override { return m_empty.GetPTInformationBase(); }
    const qor::IString& GetCountryCodeISO() const override { return m_empty.GetCountryCodeISO(); }
    bool HasTurnInfo() const override { return false; }
    const qor::IIcon& GetTurnIcon() const override { return m_empty.GetTurnIcon(); }
    const qor::ITurnDetails& GetTurnDetails() const override { return m_empty.GetTurnDetails(); }
    const qor::IString& GetTurnInstruction() const override { return m_empty.GetTurnInstruction(); }
    bool HasFollowRoadInfo() const override { return false; }
    const qor::IString& GetFollowRoadInstruction() const override { return m_empty.GetFollowRoadInstruction(); }
    bool HasRoadInfo() const override { return false; }
    const qor::IList<qor::IRoadInfo>& GetRoadInfo() const override { return m_empty.GetRoadInfo(); }
    const qor::IIcon* GetRoadInfoIcon() const override { return nullptr; }
    const qor::ICoordinates& GetCoordinates() const override { return m_empty.GetCoordinates(); }
    bool IsFerry() const override { return false; }
    bool IsTollRoad() const override { return false; }
    bool IsCommon() const override { return false; }
    const qor::IString& GetName() const override { return m_empty.GetName(); }
    const qor::IString& GetPlatformCode() const override { return m_empty.GetPlatformCode(); }
    const qor::ITime& GetArrivalTime() const override { return m_empty.GetArrivalTime(); }
    const qor::ITime& GetDepartureTime() const override { return m_empty.GetDepartureTime(); }
    bool GetHasWheelchairSupport() const override { return false; }

private:
    // Held by value, so it is made and destroyed together with the object that lends out its
    // answers.
    qorImpl::CRouteInstruction m_empty;
};

} // namespace qortest
