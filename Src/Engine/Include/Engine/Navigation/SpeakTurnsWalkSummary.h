#pragma once
// The spoken texts of the walk phrasing's trip summary: the remaining distance ("1.5 kilometers",
// "990 meters", "2 miles") and time ("1 hour, 1 minute", "29 seconds") in the voice's words, the
// two values of "Distance is %s, time is %s.".
#include <API/SdkSettings.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <string>

class CSpeakTurnsWalkSummary {
public:
    // The unit words, as the speech localization translates them.
    struct TWords {
        std::u16string kilometers, meters, miles, yards, feet;
        std::u16string hour, hours, minute, minutes, second, seconds;
    };
    // Translation string ids of the words, in the order of TWords.
    static const uint32 kWordIds[11];

    // The words of the SDK's speech localization; a missing localization or word leaves it empty.
    static TWords LoadWords();
    // distanceM in the unit system: kilometres or miles above 994.5 units, whole when the one
    // decimal is 0; otherwise metres, yards or feet rounded to tens.
    static void DistanceText(uint32 distanceM, qor::EUnitSystem unit, const TWords& words, std::u16string& out);
    // timeS as hours and minutes, minutes (rounded up past 29 seconds) or seconds.
    static void TimeText(uint32 timeS, const TWords& words, std::u16string& out);
};
