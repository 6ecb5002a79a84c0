#pragma once
// Binary GNSS logs for tests and fuzz seeds: the 65-byte position record (tag 3, big-endian signed
// fields), as the GNSS reader reads it. The system writes no such logs.
#include <cstdint>
#include <string>

namespace qortest {

struct GnssFix {
    int32_t time = 0;          // seconds; Unix time = value + 315957600
    int32_t fix = 1;           // 0: no fix
    int64_t latitude = 0;      // 1e-10 degree
    int64_t longitude = 0;     // 1e-10 degree
    int32_t altitude = 0;      // mm
    int32_t speed = 0;         // mm/s
    int32_t course = 0;        // 0.1 degree
    int32_t verticalAccuracy = 0;   // mm
    int32_t horizontalAccuracy = 0; // mm
};

inline void AppendBigEndian(std::string& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string GnssRecord(const GnssFix& f)
{
    std::string out(1, '\x03');
    AppendBigEndian(out, 0, 4);
    AppendBigEndian(out, static_cast<uint32_t>(f.time), 4);
    AppendBigEndian(out, static_cast<uint32_t>(f.fix), 4);
    AppendBigEndian(out, static_cast<uint64_t>(f.latitude), 8);
    AppendBigEndian(out, static_cast<uint64_t>(f.longitude), 8);
    AppendBigEndian(out, static_cast<uint32_t>(f.altitude), 4);
    AppendBigEndian(out, static_cast<uint32_t>(f.speed), 4);
    AppendBigEndian(out, static_cast<uint32_t>(f.course), 4);
    AppendBigEndian(out, static_cast<uint32_t>(f.verticalAccuracy), 4);
    AppendBigEndian(out, static_cast<uint32_t>(f.horizontalAccuracy), 4);
    out.append(16, '\0');
    return out;
}

} // namespace qortest
