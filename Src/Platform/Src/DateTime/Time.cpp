#include <Platform/DateTime/Time.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Strings/String.h>
#include <Platform/Strings/StringFormat.h>
#include <Platform/Utils/System.h>
#include <cmath>
#include <ctime>
#include <sys/time.h>

namespace pz {
namespace time_detail {

constexpr int64 kUsPerSecond = 1000000;
constexpr int64 kUsPerDay = 86400 * kUsPerSecond;

// Floor division: an instant before 1970 belongs to the second that starts before it.
inline int64 FloorDiv(int64 a, int64 b)
{
    int64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
inline int64 FloorMod(int64 a, int64 b) { return a - FloorDiv(a, b) * b; }

// The UTC fields of value and its millisecond 0..999; a failed gmtime_r leaves the record zeroed.
void ReadUtc(int64 value, tm& out, int& ms)
{
    const int64 sec = FloorDiv(value, kUsPerSecond);
    ms = static_cast<int>((value - sec * kUsPerSecond) / 1000);
    const time_t t = static_cast<time_t>(sec);
    if (!gmtime_r(&t, &out))
        out = tm();
}

int64 UniversalNow()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64>(tv.tv_sec) * kUsPerSecond + tv.tv_usec;
}

// The local wall clock now, encoded as if it were UTC.
int64 LocalNow()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    const time_t t = tv.tv_sec;
    tm lt;
    if (!localtime_r(&t, &lt))
        return static_cast<int64>(t) * kUsPerSecond + tv.tv_usec;
    return static_cast<int64>(timegm(&lt)) * kUsPerSecond + tv.tv_usec;
}

bool IsDigit(wchar c) { return c >= u'0' && c <= u'9'; }

const wchar* FindChar(const wchar* p, wchar c)
{
    for (; *p; ++p)
        if (*p == c)
            return p;
    return nullptr;
}

// strtol in base 10 without the locale: leading blanks, a sign, digits up to the first other
// character; saturated to the 16-bit field it is stored in.
int16 ReadField(const wchar* p)
{
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r'))
        ++p;
    bool neg = false;
    if (*p == u'+' || *p == u'-')
        neg = *p++ == u'-';
    int32 v = 0;
    for (; IsDigit(*p); ++p)
        if (v < 100000)
            v = v * 10 + (*p - u'0');
    if (neg)
        v = -v;
    return static_cast<int16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// "+hh[:mm]" / "-hh[mm]" at p into signed minutes east of UTC; false when it is not one.
bool ReadOffset(const wchar* p, int32& minutes)
{
    const bool neg = *p++ == u'-';
    if (!IsDigit(p[0]))
        return false;
    int32 h = p[0] - u'0';
    p += 1;
    if (IsDigit(*p))
        h = h * 10 + (*p++ - u'0');
    int32 m = 0;
    if (*p == u':')
        ++p;
    if (IsDigit(p[0]) && IsDigit(p[1]))
        m = (p[0] - u'0') * 10 + (p[1] - u'0');
    if (h > 23 || m > 59)
        return false;
    minutes = (neg ? -1 : 1) * (h * 60 + m);
    return true;
}

// The first three digits of a fraction as milliseconds (".5" is 500).
int32 ReadFraction(const wchar* p)
{
    int32 ms = 0, scale = 100;
    for (; IsDigit(*p) && scale > 0; ++p, scale /= 10)
        ms += (*p - u'0') * scale;
    return ms;
}

int32 MonthLength(uint16 year, uint16 month)
{
    static const int32 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Every fourth year is a leap year here, century years included.
    return month == 2 ? (year % 4 == 0 ? 29 : 28) : kDays[month - 1];
}

// The shared clamping; dayZeroStays keeps day 0, which timegm takes as the previous month's end.
int64 FromFields(uint16 year, uint16 month, uint16 day, uint16 hour, uint16 minute, uint16 second,
                 uint16 millisecond, bool dayZeroStays)
{
    year = year > 1600 ? year : 1601;
    month = month < 1 ? 1 : month > 12 ? 12 : month;
    const uint16 len = static_cast<uint16>(MonthLength(year, month));
    if (day == 0)
        day = dayZeroStays ? 0 : 1;
    else if (day > len)
        day = len;
    tm t = tm();
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour > 23 ? 23 : hour;
    t.tm_min = minute > 59 ? 59 : minute;
    t.tm_sec = second > 59 ? 59 : second;
    t.tm_isdst = -1;
    return static_cast<int64>(timegm(&t)) * kUsPerSecond + (millisecond > 999 ? 999 : millisecond) * 1000;
}

// A negative field counts as 0 (the lowest value each field clamps to).
uint16 NonNegative(int16 v) { return v < 0 ? 0 : static_cast<uint16>(v); }
int64 FromDateTime(const Time::PDateTime& dt)
{
    return FromFields(NonNegative(dt.year), NonNegative(dt.month), NonNegative(dt.day), NonNegative(dt.hour),
                      NonNegative(dt.minute), NonNegative(dt.second), NonNegative(dt.millisecond), true);
}

// One run of ASCII digits at p: its digit count and value (digits beyond 5 are not added).
struct DigitRun {
    int32 digits = 0;
    int32 value = 0;
};
DigitRun ReadRun(const wchar*& p)
{
    DigitRun r;
    for (; IsDigit(*p); ++p, ++r.digits)
        if (r.digits < 5)
            r.value = r.value * 10 + (*p - u'0');
    return r;
}
// Skips a separator run; false when the text ends there.
bool SkipSeparators(const wchar*& p)
{
    while (*p && !IsDigit(*p))
        ++p;
    return *p != 0;
}
// Reads one field of at most maxDigits digits into field; a value outside lo..hi is stored, then
// refused; a run with too many digits is not stored.
bool TakeField(const wchar*& p, int16& field, int32 minDigits, int32 maxDigits, int32 lo, int32 hi)
{
    const DigitRun r = ReadRun(p);
    if (r.digits < minDigits || r.digits > maxDigits)
        return false;
    field = static_cast<int16>(r.value);
    return r.value >= lo && r.value <= hi;
}

const wchar* const kWeekdays[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const wchar* const kMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                  u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

} // namespace time_detail

bool Time::PDateTime::operator==(const PDateTime& o) const
{
    return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
           second == o.second && millisecond == o.millisecond;
}

Time::Time(uint16 year, uint16 month, uint16 day, uint16 hour, uint16 minute, uint16 second, uint16 millisecond)
    : m_Time(time_detail::FromFields(year, month, day, hour, minute, second, millisecond, false))
{
}

Time::Time(const PDateTime& dt)
    : m_Time(time_detail::FromDateTime(dt))
{
}

// Both read the timers' clock, so that a test clock steps times and timers together.
void Time::SetUniversalTime() { m_Time = MultiTimer::Now(); }

void Time::SetLocalTime()
{
    const int64 now = MultiTimer::Now();
    const int64 sec = time_detail::FloorDiv(now, time_detail::kUsPerSecond);
    const time_t t = static_cast<time_t>(sec);
    tm lt;
    if (!localtime_r(&t, &lt)) {
        m_Time = now;
        return;
    }
    m_Time = static_cast<int64>(timegm(&lt)) * time_detail::kUsPerSecond + (now - sec * time_detail::kUsPerSecond);
}

void Time::SetTimeFromAnsiTime(int32 seconds, bool fromEpoch)
{
    m_Time = (fromEpoch ? 0 : time_detail::UniversalNow()) + static_cast<int64>(seconds) * time_detail::kUsPerSecond;
}

void Time::SetTimeFromAnsiTime(double seconds)
{
    // Beyond about 292,000 years the count does not fit; such input (and NaN) is clamped.
    const double kLimit = 9.2e12;
    if (!(seconds == seconds))
        seconds = 0;
    seconds = seconds > kLimit ? kLimit : seconds < -kLimit ? -kLimit : seconds;
    const int64 whole = static_cast<int64>(seconds);
    double ms = (seconds - static_cast<double>(whole)) * 1000.0;
    ms += ms >= 0 ? 0.5 : -0.5;
    m_Time = whole * time_detail::kUsPerSecond + static_cast<int64>(ms) * 1000;
}

Time& Time::FromTimestamp(const int32& seconds)
{
    m_Time = static_cast<int64>(seconds) * time_detail::kUsPerSecond;
    return *this;
}

Time& Time::FromLongTimeStamp(const int64& milliseconds)
{
    m_Time = milliseconds * 1000;
    return *this;
}

bool Time::GetDateTime(PDateTime& dt) const
{
    tm t;
    int ms;
    time_detail::ReadUtc(m_Time, t, ms);
    dt.year = static_cast<int16>(t.tm_year + 1900);
    dt.month = static_cast<int16>(t.tm_mon + 1);
    dt.weekday = static_cast<int16>(t.tm_wday);
    dt.day = static_cast<int16>(t.tm_mday);
    dt.hour = static_cast<int16>(t.tm_hour);
    dt.minute = static_cast<int16>(t.tm_min);
    dt.second = static_cast<int16>(t.tm_sec);
    dt.millisecond = static_cast<int16>(ms);
    return true;
}

void Time::GetUniversalDateTime(PDateTime& dt) { Time(time_detail::UniversalNow()).GetDateTime(dt); }

void Time::GetLocalDateTime(PDateTime& dt) { Time(time_detail::LocalNow()).GetDateTime(dt); }

Time Time::GetTimeOfDay(bool local)
{
    const int64 now = local ? time_detail::LocalNow() : time_detail::UniversalNow();
    return Time(time_detail::FloorMod(now, time_detail::kUsPerDay));
}

int32 Time::GetTimeZone()
{
    // One reading of the clock, so no time passes between the universal and the local value.
    const time_t now = time(nullptr);
    tm lt;
    if (!localtime_r(&now, &lt))
        return 0;
    return static_cast<int32>((static_cast<int64>(timegm(&lt)) - static_cast<int64>(now)) / 60);
}

bool Time::ToTM(tm& out) const
{
    int ms;
    time_detail::ReadUtc(m_Time, out, ms);
    const time_t t = static_cast<time_t>(time_detail::FloorDiv(m_Time, time_detail::kUsPerSecond));
    tm lt;
    if (localtime_r(&t, &lt)) {
        out.tm_gmtoff = lt.tm_gmtoff;
        out.tm_zone = lt.tm_zone;
    }
    return true;
}

bool Time::CheckDiffAndResetToUniversalTime(TimeInterval interval)
{
    const int64 now = time_detail::UniversalNow();
    int64 diff;
    // A difference beyond the 64-bit range exceeds any interval only when the value lies far back.
    const bool exceeds = __builtin_sub_overflow(now, m_Time, &diff) ? m_Time < 0 : diff > interval;
    if (exceeds)
        m_Time = now;
    return exceeds;
}

bool Time::CheckDiffAndResetToLocalTime(TimeInterval interval)
{
    const int64 now = time_detail::LocalNow();
    int64 diff;
    const bool exceeds = __builtin_sub_overflow(now, m_Time, &diff) ? m_Time < 0 : diff > interval;
    if (exceeds)
        m_Time = now;
    return exceeds;
}

bool Time::ToStrISO8601(StringWBase& out, bool appendZ, bool withMilliseconds) const
{
    tm t;
    int ms;
    time_detail::ReadUtc(m_Time, t, ms);
    // Formatted on the stack and set once: no size estimate, and a fixed string gets the same text.
    wchar buf[64];
    if (withMilliseconds)
        swprintf(buf, 64, u"%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                 t.tm_min, t.tm_sec, ms);
    else
        swprintf(buf, 64, u"%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                 t.tm_min, t.tm_sec);
    out.SetString(buf);
    if (appendZ)
        out += u'Z';
    return true;
}

StringW Time::ToStrISO8601(bool appendZ, bool withMilliseconds) const
{
    StringW s;
    ToStrISO8601(s, appendZ, withMilliseconds);
    return s;
}

bool Time::ToStr(StringW& out) const
{
    // asctime's fixed layout, written here: its own result buffer is shared by the whole process.
    tm t;
    int ms;
    time_detail::ReadUtc(m_Time, t, ms);
    const int wd = t.tm_wday >= 0 && t.tm_wday < 7 ? t.tm_wday : 0;
    const int mon = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
    wchar buf[64];
    swprintf(buf, 64, u"%s %s%3d %02d:%02d:%02d %d", time_detail::kWeekdays[wd], time_detail::kMonths[mon],
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    out.SetString(buf);
    return true;
}

StringW Time::ToStr() const
{
    StringW s;
    ToStr(s);
    return s;
}

bool Time::Format(StringWBase& out, PFormatType type) const
{
    static const wchar* const kFormats[5] = {u"%x", u"%c", u"%#x", u"%#c", u"%H:%M:%S"};
    wchar buf[129];
    buf[0] = 0;
    if (type >= 0 && type <= eTime) {
        tm t;
        int ms;
        time_detail::ReadUtc(m_Time, t, ms);
        wcsftime(buf, 129, kFormats[type], &t);
    }
    out.SetString(buf);
    return true;
}

StringW Time::Format(PFormatType type) const
{
    StringW s;
    Format(s, type);
    return s;
}

bool Time::FromISO8601(const wchar* pszStr, bool universal)
{
    PZ_ASSERT(pszStr != nullptr);
    if (!pszStr)
        return false;
    const wchar* dash1 = time_detail::FindChar(pszStr, u'-');
    const wchar* dash2 = dash1 ? time_detail::FindChar(dash1 + 1, u'-') : nullptr;
    const wchar* tee = dash2 ? time_detail::FindChar(dash2 + 1, u'T') : nullptr;
    const wchar* colon1 = tee ? time_detail::FindChar(tee + 1, u':') : nullptr;
    const wchar* colon2 = colon1 ? time_detail::FindChar(colon1 + 1, u':') : nullptr;
    if (!colon2)
        return false;
    PDateTime dt;
    dt.year = time_detail::ReadField(pszStr);
    dt.month = time_detail::ReadField(dash1 + 1);
    dt.day = time_detail::ReadField(dash2 + 1);
    dt.hour = time_detail::ReadField(tee + 1);
    dt.minute = time_detail::ReadField(colon1 + 1);
    const wchar* sec = colon2 + 1;
    dt.second = time_detail::ReadField(sec);

    const wchar* zone = sec;
    while (*zone && *zone != u'Z' && *zone != u'-' && *zone != u'+')
        ++zone;
    int32 ms = 0;
    for (const wchar* p = sec; p < zone; ++p)
        if (*p == u'.' || *p == u',') {
            ms = time_detail::ReadFraction(p + 1);
            break;
        }
    bool textUniversal = false;
    int32 offsetMinutes = 0;
    if (*zone == u'Z')
        textUniversal = true;
    else if (*zone)
        textUniversal = time_detail::ReadOffset(zone, offsetMinutes);

    // The text's wall clock minus its offset is UTC.
    int64 value = Time(dt).m_Time + ms * 1000 - static_cast<int64>(offsetMinutes) * 60 * time_detail::kUsPerSecond;
    if (textUniversal != universal) {
        const int64 local = static_cast<int64>(GetTimeZone()) * 60 * time_detail::kUsPerSecond;
        value += universal ? -local : local;
    }
    m_Time = value;
    return true;
}

void Time::Time_ToStr(StringW& out, const PDateTime& dt, wchar dateSep, wchar timeSep, bool timeOnly,
                      bool withSeconds, bool dateOnly)
{
    if (dateOnly)
        out.Format_(u"%4d%c%02d%c%02d", dt.year, dateSep, dt.month, dateSep, dt.day);
    else if (timeOnly && withSeconds)
        out.Format_(u"%02d%c%02d%c%02d", dt.hour, timeSep, dt.minute, timeSep, dt.second);
    else if (timeOnly)
        out.Format_(u"%02d%c%02d", dt.hour, timeSep, dt.minute);
    else if (withSeconds)
        out.Format_(u"%4d%c%02d%c%02d %02d%c%02d%c%02d", dt.year, dateSep, dt.month, dateSep, dt.day, dt.hour, timeSep,
                    dt.minute, timeSep, dt.second);
    else
        out.Format_(u"%4d%c%02d%c%02d %02d%c%02d", dt.year, dateSep, dt.month, dateSep, dt.day, dt.hour, timeSep,
                    dt.minute);
}

bool Time::Time_FromStr(const wchar* text, PDateTime& dt, bool timeOnly)
{
    dt = PDateTime();
    if (!text || !time_detail::IsDigit(*text))
        return false;
    const wchar* p = text;
    if (!timeOnly) {
        if (!time_detail::TakeField(p, dt.year, 4, 4, 1000, 9999) || !time_detail::SkipSeparators(p))
            return false;
        if (!time_detail::TakeField(p, dt.month, 1, 2, 1, 12) || !time_detail::SkipSeparators(p))
            return false;
        if (!time_detail::TakeField(p, dt.day, 1, 2, 1, 31))
            return false;
        if (!time_detail::SkipSeparators(p))
            return true;
    }
    if (!time_detail::TakeField(p, dt.hour, 1, 2, 0, 23))
        return false;
    if (!time_detail::SkipSeparators(p))
        return true;
    if (!time_detail::TakeField(p, dt.minute, 1, 2, 0, 59))
        return false;
    if (!time_detail::SkipSeparators(p))
        return true;
    return time_detail::TakeField(p, dt.second, 1, 2, 0, 59);
}

int64 pz_timegm(tm* t) { return static_cast<int64>(timegm(t)); }

} // namespace pz
