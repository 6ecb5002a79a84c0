#include <Platform/DateTime/SysTimer.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <pthread.h>

namespace pz {

namespace {
const char* const kSysTimerSrc = "Src/Platform/Src/DateTime/Timers";
} // namespace

bool SysTimer::Start(uint32 nPeriod, bool, bool bSingleShot)
{
    if (!nPeriod)
        System::Assert(false, "nPeriod", PZ_FUNC_NAME, kSysTimerSrc, 146);
    Stop();
    SetSingleShot(bSingleShot);
    SetPeriod(nPeriod);
    return true;
}

bool SysTimer::Restart(uint32 nPeriod, bool flag, bool)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    // The API thread is the one the host records at each tick of the main timer.
    if (!data || data->m_MainThreadId.load(std::memory_order_relaxed) != static_cast<uint64>(pthread_self()))
        return false;
    return Start(nPeriod, flag, false);
}

} // namespace pz
