#pragma once
// Positions that cover the value ranges of every field of the position record's binary form:
// each provider, negative and extreme values, absent markers and NaNs with payloads. The round
// trip tests and the fuzz seeds share them.
#include <EventSource/DataTypes/Position.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace qortest {

// A quiet NaN carrying payload in its low bits, which a round trip must keep.
inline double NaNWithPayload(uint64_t payload)
{
    const uint64_t bits = 0x7FF8000000000000ull | (payload & 0x0007FFFFFFFFFFFFull);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct TPositionSample {
    const char* name;
    long acquisition;
    long recorded;
    long satelliteTime;
    int provider;
    double latitude, longitude, altitude, course, speed;
    double horizontalAccuracy, verticalAccuracy, speedAccuracy, courseAccuracy;
};

inline std::vector<TPositionSample> PositionSamples()
{
    const double inf = std::numeric_limits<double>::infinity();
    return {
        {"fix", 1700000000123, 1700000000456, 1700000000000, 1, 48.858370, 2.294481, 35.5, 271.25, 13.9, 4.5, 7.25,
         0.5, 3.0},
        {"simulated", 1000, 0, 999, 5, -33.856784, 151.215297, -12.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        {"fusion", -1, -1, -1, 3, -90.0, -180.0, -430.5, 360.0, -1.0, -1.0, -1.0, -1.0, -1.0},
        {"extremes", std::numeric_limits<long>::max(), std::numeric_limits<long>::min(),
         std::numeric_limits<long>::min(), 2, 90.0, 180.0, 8848.86, -0.0, 1e300, 5e-324, inf, -inf, 1e-9},
        {"nans", 42, 43, 44, 4, NaNWithPayload(1), NaNWithPayload(0x123456789ull), -NaNWithPayload(7),
         NaNWithPayload(0), NaNWithPayload(0xFFFF), -1.0, NaNWithPayload(99), 2.0, NaNWithPayload(5)},
        {"unknown-provider", 5, 6, 7, 0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0},
    };
}

inline pz::shared_ptr<esm::datatypes::Position> MakePosition(const TPositionSample& s)
{
    pz::shared_ptr<esm::datatypes::Position> p = pz::make_shared<esm::datatypes::Position>(
        s.acquisition, s.satelliteTime, static_cast<esm::datatypes::ELocationProvider>(s.provider), s.latitude,
        s.longitude, s.altitude, s.course, s.speed, s.horizontalAccuracy, s.verticalAccuracy, s.speedAccuracy,
        s.courseAccuracy, esm::datatypes::FQ_Unknown);
    p->SetRecordedTimestamp(s.recorded);
    return p;
}

} // namespace qortest
