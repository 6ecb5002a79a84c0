#pragma once
// Stand-in for the navigation's current instruction until navigation lands here: it knows no next
// turn and no leg. Its owner replaces the bodies in this file.
#include <API/TimeDistance.h>

#include <cstdint>
#include <functional>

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

    // The turn icon id of an instruction text id and a number; -1 for no icon. Until the icon
    // table lands here, only a selector set on the seam chooses; without one the departure id
    // gives 6036, the destination id 6034 and any other id no icon.
    using TIconSelector = std::function<int(uint32_t, int)>;
    static TIconSelector& SelectIconSeam()
    {
        static TIconSelector selector;
        return selector;
    }
    static int SelectIcon(uint32_t textId, int number)
    {
        if (const TIconSelector& select = SelectIconSeam())
            return select(textId, number);
        return textId == 0xC6D9E12Eu ? 6036 : textId == 0x066A21B6u ? 6034 : -1;
    }
};

} // namespace qorImpl
