#pragma once
// Driving the API's searches from the test thread, which is the API thread: the main timer's
// ticks run the search objects' timers.
#include "support/Eventually.h"
#include <API/Landmark.h>
#include <API/List.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <Platform/DateTime/MultiTimer.h>

#include <string>
#include <vector>

namespace qortest {

// Ticks until every search object has gone, then a few more: nothing may report twice.
inline bool RunSearchesToEnd(pz::MultiTimer& timer)
{
    const bool ended = Eventually([&] {
        timer.TimerEvent();
        return IAtomicSearchObj::GetRegister().empty();
    });
    for (int i = 0; i < 5; ++i)
        timer.TimerEvent();
    return ended;
}

inline std::vector<std::string> LandmarkNames(const qor::IList<qor::ILandmark>& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetItem(i)->GetName().ConvertToString(0, -1));
    return out;
}

} // namespace qortest
