#pragma once
// A calendar instant of the API: microseconds since 1970-01-01 UTC behind a shared handle, set and
// read in milliseconds. Only the leading operations are declared so far; the calendar fields,
// texts and streams join after them in their slot order.
#include <API/ApiObject.h>

#include <cstdint>

namespace qor {

class ITime : public IShared {
public:
    // other must be the engine's own time.
    virtual int Assign(const ITime& other) = 0;
    // The value 0 means not set.
    virtual bool IsValid() const = 0;
    virtual void UniversalTime() = 0;
    // The local wall-clock time, counted as if it were UTC.
    virtual void LocalTime() = 0;
    // Milliseconds since 1970-01-01, cut toward zero.
    virtual int64_t AsInt() const = 0;
    virtual void FromInt(long milliseconds) = 0;
};

class Time : public ApiObject<ITime, true> {
public:
    Time() = default;
    using ApiObject<ITime, true>::ApiObject;
};

} // namespace qor
