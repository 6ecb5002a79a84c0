#include <Platform/DateTime/Time.h>
#include <sys/time.h>

namespace pz {
void Time::SetUniversalTime()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    m_Time = static_cast<int64>(tv.tv_sec) * 1000000 + tv.tv_usec;
}
} // namespace pz
