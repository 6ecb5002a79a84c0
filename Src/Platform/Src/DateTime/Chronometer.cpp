/*
 * Measures intervals of wall-clock time in microseconds and reports them singly, summed or
 * averaged in a chosen unit. Start and Stop work in pairs on one slot of m_Intervals. m_nCurrPos
 * counts the finished intervals, which the getters read.
 */
#include <Platform/DateTime/Chronometer.h>
#include <Platform/Utils/System.h>
#include <sys/time.h>

namespace pz {
namespace chronometer_clock {

int64 NowUs()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

} // namespace chronometer_clock

double Chronometer::Convert(int64 microseconds, PMeasureUnits units)
{
    const double x = static_cast<double>(microseconds);
    switch (units) {
    case eMicroseconds:
        return x * 1000000.0 / 1000000.0;
    case eMilliseconds:
        return x * 1000.0 / 1000000.0;
    // Other units fall through to seconds: 2500000 gives 2.5.
    default:
        return x / 1000000.0;
    }
}

void Chronometer::Start()
{
    if (m_nCurrPos >= kMaxIntervals)
        return;
    // The slot holds the start instant until Stop replaces it with the duration; a second Start
    // before Stop overwrites the instant, so the interval begins anew.
    m_Intervals[m_nCurrPos] = chronometer_clock::NowUs();
    m_bStarted = true;
}

void Chronometer::Stop()
{
    if (!m_bStarted)
        return;
    m_Intervals[m_nCurrPos] = chronometer_clock::NowUs() - m_Intervals[m_nCurrPos];
    ++m_nCurrPos;
    m_bStarted = false;
}

double Chronometer::GetTimeInProgress(PMeasureUnits units) const
{
    if (!m_bStarted)
        return 0.0;
    return Convert(chronometer_clock::NowUs() - m_Intervals[m_nCurrPos], units);
}

double Chronometer::GetEllapsedTime(uint32 nInterval, PMeasureUnits units) const
{
    // Slot m_nCurrPos may still hold a raw start instant, so only indexes below it are converted.
    if (!(nInterval < m_nCurrPos)) {
        PZ_ASSERT(nInterval < m_nCurrPos);
        return 0.0;
    }
    return Convert(m_Intervals[nInterval], units);
}

double Chronometer::GetTotalEllapsedTime(PMeasureUnits units) const
{
    double total = 0.0;
    for (uint32 i = 0; i < m_nCurrPos; ++i)
        total += Convert(m_Intervals[i], units);
    return total;
}

double Chronometer::GetAvgEllapsedTime(PMeasureUnits units) const
{
    // 0 / 0 on purpose: an average of nothing is not a number.
    return GetTotalEllapsedTime(units) / static_cast<double>(m_nCurrPos);
}

} // namespace pz
