#pragma once
// The engine's instant: signed microseconds since 1970-01-01T00:00:00. Universal values count UTC;
// local values hold the local wall-clock time encoded as if it were UTC (the holder knows which).
// Every reading into fields or text takes the value as UTC, so a local value prints local time.
// The text forms need <Platform/Strings/String.h> at the call site.
#include <Platform/Types.h>

struct tm;

namespace pz {

class StringWBase;
class StringW;

// A span in microseconds.
typedef int64 TimeInterval;

class Time {
public:
    // Calendar fields; weekday (0 = Sunday) is filled by readings and ignored by construction.
    struct PDateTime {
        int16 year = 0;
        int16 month = 0; // 1..12
        int16 weekday = 0;
        int16 day = 0; // 1..31
        int16 hour = 0;
        int16 minute = 0;
        int16 second = 0;
        int16 millisecond = 0;
        // All fields but the weekday.
        bool operator==(const PDateTime& o) const;
        bool operator!=(const PDateTime& o) const { return !(*this == o); }
    };

    // Layouts of Format: "%x", "%c", "%#x", "%#c", "%H:%M:%S".
    enum PFormatType : int32 { eDate = 0, eDateTime = 1, eLongDate = 2, eLongDateTime = 3, eTime = 4 };

    Time() = default;
    Time(const Time&) = default;
    Time& operator=(const Time&) = default;
    explicit Time(const int64& microseconds) : m_Time(microseconds) {}
    // A universal value from clamped fields: a year up to 1600 becomes 1601, month 0 is January,
    // day 0 is the 1st and a day past the month's end its last day (February has 29 days in every
    // fourth year), hour/minute/second/millisecond at most 23/59/59/999.
    Time(uint16 year, uint16 month, uint16 day, uint16 hour, uint16 minute, uint16 second, uint16 millisecond);
    // As above, except that day 0 stays 0: the last day of the previous month.
    explicit Time(const PDateTime& dt);

    int64 GetTime() const { return m_Time; }
    void SetTime(int64 microseconds) { m_Time = microseconds; }

    // Now, universal / as a local value.
    void SetUniversalTime();
    void SetLocalTime();
    // seconds after the epoch (fromEpoch) or after now (universal).
    void SetTimeFromAnsiTime(int32 seconds, bool fromEpoch);
    // Seconds after the epoch; the fraction is rounded half away from zero to milliseconds.
    void SetTimeFromAnsiTime(double seconds);
    Time& FromTimestamp(const int32& seconds);
    Time& FromLongTimeStamp(const int64& milliseconds);

    // Seconds / milliseconds, truncated toward zero.
    int64 GetTimestamp() const { return m_Time / 1000000; }
    int64 GetLongTimeStamp() const { return m_Time / 1000; }
    // The fields of the value read as UTC; before 1970 too the millisecond is 0..999 of the
    // second that holds the instant. Always true.
    bool GetDateTime(PDateTime& dt) const;
    static void GetUniversalDateTime(PDateTime& dt);
    static void GetLocalDateTime(PDateTime& dt);
    // Microseconds since the current day's midnight, universal or local.
    static Time GetTimeOfDay(bool local);
    // The local zone's offset from UTC now, in minutes, positive east of Greenwich.
    static int32 GetTimeZone();
    // The UTC reading, with the local zone's offset and name for that second. Always true.
    bool ToTM(tm& out) const;
    // When now - value exceeds interval: value becomes now and true; otherwise false, unchanged.
    bool CheckDiffAndResetToUniversalTime(TimeInterval interval);
    bool CheckDiffAndResetToLocalTime(TimeInterval interval);

    // "YYYY-MM-DDThh:mm:ss[.mmm][Z]" of the UTC reading.
    bool ToStrISO8601(StringWBase& out, bool appendZ, bool withMilliseconds) const;
    StringW ToStrISO8601(bool appendZ, bool withMilliseconds) const;
    // The C library's asctime layout ("Tue Nov 14 22:13:20 2023"), without its line feed.
    bool ToStr(StringW& out) const;
    StringW ToStr() const;
    // strftime of the layout of type under the current locale, at most 128 characters; a type
    // above 4 gives the empty text.
    bool Format(StringWBase& out, PFormatType type) const;
    StringW Format(PFormatType type) const;
    // "YYYY-MM-DDThh:mm:ss[.fff][Z|+hh:mm|-hhmm]". A 'Z' or numeric offset makes the text
    // universal (the offset is taken away), none makes it local; the value is then converted to
    // the kind asked for with the current local offset. The fraction gives the millisecond. False,
    // value unchanged, when a separator is missing.
    bool FromISO8601(const wchar* pszStr, bool universal);

    // Fields with caller-chosen separators: "YYYY-MM-DD", "hh:mm[:ss]" or "YYYY-MM-DD hh:mm[:ss]".
    static void Time_ToStr(StringW& out, const PDateTime& dt, wchar dateSep, wchar timeSep, bool timeOnly,
                           bool withSeconds, bool dateOnly);
    // Tolerant reader of that layout: digit runs split by any other characters; year (4 digits,
    // 1000..9999), month, day, then hour, minute, second (timeOnly starts at the hour); the text may
    // end after the day, hour or minute. False on a bad run; the fields read before stay in dt.
    static bool Time_FromStr(const wchar* text, PDateTime& dt, bool timeOnly);

    bool operator==(const Time& o) const { return m_Time == o.m_Time; }
    bool operator!=(const Time& o) const { return m_Time != o.m_Time; }
    bool operator<(const Time& o) const { return m_Time < o.m_Time; }
    bool operator<=(const Time& o) const { return m_Time <= o.m_Time; }
    bool operator>(const Time& o) const { return m_Time > o.m_Time; }
    bool operator>=(const Time& o) const { return m_Time >= o.m_Time; }

private:
    int64 m_Time = 0;
};

// The C library's timegm.
int64 pz_timegm(tm* t);

} // namespace pz
