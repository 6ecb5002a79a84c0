#pragma once
// Seam: an instant as signed microseconds since 1970-01-01; the full time class (calendar fields,
// local time, texts) is built with the time services.
#include <Platform/Types.h>

namespace pz {
class Time {
public:
    Time() = default;
    explicit Time(int64 us) : m_Time(us) {}
    int64 GetTime() const { return m_Time; }
    // Current UTC from the system clock.
    void SetUniversalTime();

private:
    int64 m_Time = 0;
};
} // namespace pz
