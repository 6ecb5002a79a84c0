#pragma once
// Helpers of the time tests: a scoped time zone and the fields of a reading as one tuple.
#include <Platform/DateTime/Time.h>
#include <Platform/Strings/String.h>
#include <cstdlib>
#include <ctime>
#include <string>
#include <tuple>

namespace qortest {

// Sets TZ for the scope and restores what was there (or its absence) afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_bHad = old != nullptr;
        if (old)
            m_Old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_bHad)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_bHad = false;
    std::string m_Old;
};

using Fields = std::tuple<int, int, int, int, int, int, int>; // y m d h mi s ms

inline Fields FieldsOf(const pz::Time::PDateTime& dt)
{
    return Fields(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, dt.millisecond);
}
inline Fields FieldsOf(const pz::Time& t)
{
    pz::Time::PDateTime dt;
    t.GetDateTime(dt);
    return FieldsOf(dt);
}
inline std::u16string U16(const pz::StringWBase& s) { return s.GetPtr(); }
inline std::string Utf8(const pz::StringWBase& s) { return pz::StringA(s).GetPtr(); }

} // namespace qortest
