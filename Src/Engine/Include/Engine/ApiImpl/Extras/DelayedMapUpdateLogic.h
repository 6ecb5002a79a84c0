#pragma once
// Spreads map updates over time: when a newer map version is published, each device picks once
// per version a moment within a window after the publication at which it may start updating,
// and remembers it in "_delay.upd" of the maps folder so that the choice survives restarts. A
// tester or integrator may preset the wait in "_preset_delay.upd" there.
//
//   _delay.upd         "<notification time, seconds since 1970 UTC>\r\n<map version>" (0: no wait)
//   _preset_delay.upd  "<seconds>"; a negative number disables the preset
//
// Called from the online services controller's thread only: the files and the flag have no lock.
#include <Platform/DateTime/Time.h>
#include <Platform/Types.h>

class CDelayedMapUpdateLogic {
public:
    // The milliseconds before this device may start updating to version; 0: at once. windowMs is
    // the spreading window counted from publishTime; with a map storage of at most minStorageMB
    // MiB, or when the user asked (userDemand), there is no wait.
    static uint64 GetDelay(const pz::Time& publishTime, uint32 version, uint32 windowMs, uint32 minStorageMB,
                           bool userDemand);

    // Test seams: what "now" is, the draw within the window (as pz::Math<int>::RangeRandom) and
    // where the diagnostic record goes (as qorImpl::SDK::DumpSystemException). Null restores the
    // default.
    using TClock = pz::Time (*)();
    using TRandom = int (*)(int low, int high);
    using TDump = void (*)(int code, const char16_t* text, const char* title);
    static void SetClock(TClock clock);
    static void SetRandom(TRandom random);
    static void SetDump(TDump dump);

    // Set by the online services controller once it has made the timer that starts the update;
    // every new decision clears it.
    static bool m_bExpireTimerCreated;
};
