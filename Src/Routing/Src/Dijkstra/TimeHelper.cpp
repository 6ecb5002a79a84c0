#include <Routing/Dijkstra/TimeHelper.h>

#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <ctime>

namespace {

constexpr int64 kUsPerSecond = 1000000;
constexpr int64 kSecondsPerDay = 86400;

int64 FloorDiv(int64 a, int64 b)
{
    const int64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days of the months; February with its leap day (the month weeks count it in every year).
const int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Day of the year 1..366 with February's true length.
int TrueDayOfYear(int day, int month, int year)
{
    static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (month < 1 || month > 12)
        return day;
    return kBefore[month - 1] + day + (month > 2 && CTimeHelper::IsLeap(year) ? 1 : 0);
}

bool CompareWeek(int week, int target, bool fromEnd, bool isStart)
{
    return fromEnd == isStart ? week <= target : week >= target;
}

} // namespace

void CTimeHelper::GetUtcDateTime(PDateTime& out, int64 microseconds)
{
    const int64 seconds = FloorDiv(microseconds, kUsPerSecond);
    const int64 days = FloorDiv(seconds, kSecondsPerDay);
    const int64 secondOfDay = seconds - days * kSecondsPerDay;
    // Civil date from days since 1970 over 400-year eras that start on 1 March, so that the leap
    // day ends an era's year.
    const int64 z = days + 719468;
    const int64 era = FloorDiv(z, 146097);
    const int64 dayOfEra = z - era * 146097;
    const int64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64 mp = (5 * dayOfYear + 2) / 153;
    const int64 month = mp < 10 ? mp + 3 : mp - 9;
    out.year = int16(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    out.month = int16(month);
    out.day = int16(dayOfYear - (153 * mp + 2) / 5 + 1);
    // 1970-01-01 was a Thursday.
    out.weekday = int16(days - FloorDiv(days + 4, 7) * 7 + 4);
    out.hour = int16(secondOfDay / 3600);
    out.minute = int16(secondOfDay / 60 % 60);
    out.second = int16(secondOfDay % 60);
    out.millisecond = int16((microseconds - seconds * kUsPerSecond) / 1000);
}

void CTimeHelper::GetSystemTime(PDateTime& out, int seconds, unsigned addSeconds, bool addTimeZone)
{
    // Time stamps are unsigned: those after 2038 stay in the future.
    int64 instant = int64(uint32(seconds)) + int64(addSeconds);
    if (addTimeZone) {
        // The offset of that instant, not of now: a summer departure asked in winter is still
        // read in summer time.
        const time_t t = time_t(instant);
        tm local;
        if (localtime_r(&t, &local))
            instant += local.tm_gmtoff;
    }
    GetUtcDateTime(out, instant * kUsPerSecond);
}

void CTimeHelper::GetLocalSystemTime(PDateTime& out, unsigned addSeconds)
{
    pz::Time now;
    now.SetLocalTime();
    GetUtcDateTime(out, now.GetTime() + int64(addSeconds) * kUsPerSecond);
}

bool CTimeHelper::IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool CTimeHelper::IsEaster(PDateTime date)
{
    const int y = date.year;
    const int golden = y % 19; // the golden number less one
    int march;                 // Easter Sunday as a day of March (32 is 1 April)
    if (y > 1752) {
        // Gregorian: the full moon corrected by the century's solar and lunar equations.
        const int century = y / 100, centuryYear = y % 100;
        const int solar = century / 4, lunar = (century + 8) / 25;
        const int moon = (19 * golden + century - solar - (century - lunar + 1) / 3 + 15) % 30;
        const int sunday = (32 + 2 * (century % 4) + 2 * (centuryYear / 4) - moon - centuryYear % 4) % 7;
        const int late = (golden + 11 * moon + 22 * sunday) / 451;
        march = moon + sunday - 7 * late + 22;
    } else {
        // Julian: the full moon from the golden number alone, then the following Sunday.
        const int moon = (19 * golden + 15) % 30;
        march = moon + (2 * (y % 4) + 4 * (y % 7) - moon + 34) % 7 + 22;
    }
    return march > 31 ? date.month == 4 && date.day == march - 31 : date.month == 3 && date.day == march;
}

int CTimeHelper::WeekDay(int day, int month, int year)
{
    if (month < 3) {
        month += 12;
        --year;
    }
    const int w = (day + (13 * month - 27) / 5 + year + year / 4 - year / 100 + year / 400 + 6) % 7;
    return w < 0 ? w + 7 : w;
}

int CTimeHelper::MidifiedIsoWeek(int day, int month, int year)
{
    const int isoWeekday = WeekDay(day, month, year) + 1; // 1 Monday .. 7 Sunday
    const int week = (TrueDayOfYear(day, month, year) - isoWeekday + 10) / 7;
    // Days that ISO gives to the previous year's last week, or to the next year's first, stay in
    // this year: week 1 and week 52.
    if (week < 1)
        return 1;
    return week > 52 ? 52 : week;
}

bool CTimeHelper::IsWeekOfYear(int week, PDateTime date, bool fromEnd, bool isStart)
{
    return IsIsoWeekInBound(week, MidifiedIsoWeek(date.day, date.month, date.year), fromEnd, isStart);
}

bool CTimeHelper::IsIsoWeekInBound(int week, int isoWeek, bool fromEnd, bool isStart)
{
    return CompareWeek(fromEnd ? 53 - isoWeek : isoWeek, week, fromEnd, isStart);
}

bool CTimeHelper::IsWeekOfMonth(int week, PDateTime date, bool fromEnd, bool isStart)
{
    int w;
    if (fromEnd) {
        const int daysInMonth = date.month >= 1 && date.month <= 12 ? kMonthDays[date.month - 1] : 31;
        // Truncating: the month's last day gives -1 / 7 = 0, so its last eight days are week 1.
        w = (daysInMonth - date.day - 1) / 7 + 1;
    } else {
        w = (date.day - 1) / 7 + 1;
    }
    return CompareWeek(w, week, fromEnd, isStart);
}

long CTimeHelper::GetStartAppElapsedTime()
{
    const pz::Platform::PPlatformData* platform = pz::Platform::GetPlatformDataPtr();
    if (!platform || !platform->m_pSystem)
        return 0;
    return pz::System::GetTimeEllapsedFrom(long(platform->m_pSystem->GetStartTime()));
}
