#pragma once
// A calendar instant of the API: microseconds since 1970-01-01 UTC behind a shared handle, set and
// read in milliseconds, in calendar fields (the UTC calendar of the value) and as ISO 8601 text.
#include <API/ApiObject.h>

#include <cstdint>

namespace qor {

class IString;

class ITime : public IShared {
public:
    // 0; -15 (nothing assigned) when other is not the engine's own time.
    virtual int Assign(const ITime& other) = 0;
    // The value 0 means not set.
    virtual bool IsValid() const = 0;
    virtual void UniversalTime() = 0;
    // The local wall-clock time, counted as if it were UTC.
    virtual void LocalTime() = 0;
    // Milliseconds since 1970-01-01, cut toward zero.
    virtual int64_t AsInt() const = 0;
    virtual void FromInt(long milliseconds) = 0;
    virtual void Add(long milliseconds) = 0;
    virtual void Sub(long milliseconds) = 0;
    // Setters rebuild the value from the fields, clamping (SetMonth(13) is December, SetDay(31)
    // in April the 30th).
    virtual int GetYear() const = 0;
    virtual void SetYear(int year) = 0;
    virtual int GetMonth() const = 0;
    virtual void SetMonth(int month) = 0;
    virtual int GetDay() const = 0;
    virtual void SetDay(int day) = 0;
    // 1 to 7, Sunday = 1.
    virtual int GetDayOfWeek() const = 0;
    virtual int GetHour() const = 0;
    virtual void SetHour(int hour) = 0;
    virtual int GetMinute() const = 0;
    virtual void SetMinute(int minute) = 0;
    virtual int GetSecond() const = 0;
    virtual void SetSecond(int second) = 0;
    virtual int GetMillisecond() const = 0;
    virtual void SetMillisecond(int millisecond) = 0;
    // "YYYY-MM-DDThh:mm:ss", with a trailing Z when utc.
    virtual void ToStr(IString& out, bool utc) const = 0;
    // An ISO 8601 text into a UTC (utc) or local value; a 'Z' or a numeric offset marks a UTC
    // text. 1 on success; 0, value unchanged, when a separator is missing.
    virtual int FromStr(const IString& text, bool utc) = 0;
    virtual void Reset() = 0;
};

class Time : public ApiObject<ITime, true> {
public:
    Time() = default;
    using ApiObject<ITime, true>::ApiObject;
};

} // namespace qor
