#pragma once
// Calendar arithmetic behind the validity periods of conditional manoeuvres: breakdowns of time
// stamps, Easter, leap years, weekdays and the week numberings the maps are encoded with. The
// weeks are ISO weeks folded into 1..52; weeks of a month count February as 29 days in every year
// and make the last eight days of a month its last week, as the map data expects.
#include <Platform/DateTime/Time.h>
#include <Platform/Types.h>

class CTimeHelper {
public:
    using PDateTime = pz::Time::PDateTime;

    CTimeHelper() {}
    ~CTimeHelper() {}

    // seconds after 1970 (an unsigned time stamp carried in an int) plus addSeconds, as local
    // wall-clock fields when addTimeZone (the zone's offset in force at that instant), else UTC.
    static void GetSystemTime(PDateTime& out, int seconds, unsigned addSeconds, bool addTimeZone);
    // The local wall clock now plus addSeconds.
    static void GetLocalSystemTime(PDateTime& out, unsigned addSeconds);
    // Fields of an instant in microseconds since 1970 read as UTC, weekday 0 Sunday; computed
    // here, without the C library, since every period test of a search asks it.
    static void GetUtcDateTime(PDateTime& out, int64 microseconds);
    // Easter Sunday of the date's year: Gregorian after 1752, Julian up to it.
    static bool IsEaster(PDateTime date);
    static bool IsLeap(int year);
    // 0 Monday .. 6 Sunday.
    static int WeekDay(int day, int month, int year);
    // The ISO week, with the days before week 1 in week 1 and week 53 and later days in 52.
    static int MidifiedIsoWeek(int day, int month, int year);
    // The date's week against a bound: the start bound is reached at or after it, the end bound
    // at or before it; counted from the end the comparison turns round.
    static bool IsWeekOfYear(int week, PDateTime date, bool fromEnd, bool isStart);
    static bool IsWeekOfMonth(int week, PDateTime date, bool fromEnd, bool isStart);
    // IsWeekOfYear for a date whose MidifiedIsoWeek is known: a search tests many periods at one
    // instant.
    static bool IsIsoWeekInBound(int week, int isoWeek, bool fromEnd, bool isStart);
    // Milliseconds since the platform started; 0 without a running platform.
    static long GetStartAppElapsedTime();
};
