#pragma once
// An Encoded Polyline encoder of the tests' own (precision 1e5), for the decoder's tests and
// fuzz seeds; the tests check it against python3-polyline.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// One signed value: zig-zag, then five bits a character from the lowest, 0x20 marking more.
inline void AppendPolylineValue(std::string& out, int64_t value)
{
    uint64_t v = value < 0 ? ~(uint64_t(value) << 1) : uint64_t(value) << 1;
    while (v >= 0x20) {
        out += char((0x20 | (v & 0x1F)) + 63);
        v >>= 5;
    }
    out += char(v + 63);
}

// (latitude, longitude) pairs in 1e-5 degree, each encoded as its delta to the one before.
inline std::string EncodePolyline(const std::vector<std::pair<int64_t, int64_t>>& points)
{
    std::string out;
    int64_t lat = 0, lon = 0;
    for (const auto& p : points) {
        AppendPolylineValue(out, p.first - lat);
        AppendPolylineValue(out, p.second - lon);
        lat = p.first;
        lon = p.second;
    }
    return out;
}

} // namespace qortest
