#pragma once
// Stand-in for the navigation's current instruction until navigation lands here: it knows no next
// turn and no leg. Its owner replaces the bodies in this file.
#include <API/TimeDistance.h>

namespace qorImpl {

class CNavigationInstruction {
public:
    virtual ~CNavigationInstruction() = default;
    // The instruction knows the turn ahead and what remains after it.
    virtual bool HasNextTurnInfo() const { return false; }
    // From the current position to the destination.
    virtual qor::TimeDistance GetRemainingTravelTimeDistance() const { return qor::TimeDistance(); }
    // The leg of the navigated route the position lies on; -1 when none.
    virtual int GetSegmentIndex() const { return -1; }
};

} // namespace qorImpl
