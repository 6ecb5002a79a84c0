#pragma once
// The bytes of the quadtree fuzz targets; the seed writer builds its seeds with the Encode
// functions, the targets read them with the Decode ones.
//
// QTreeIds: records of 13 bytes, at most kMaxRecords:
//   uint64  a tile id (little-endian); its low word is also taken as a 32-bit id
//   byte    a level for the ancestors, ranges and points (any value)
//   uint32  an index inside a zone
//
// QTPolylineTiler:
//   byte 0        the level, taken modulo 13
//   byte 1        flags: 1 with values, 2 cancel at the crossing counted in byte 2, 4 fold the
//                 points into the grid's domain
//   byte 2        the crossing at which to cancel
//   n x 2 x int32 the points, at most kMaxPoints
//
// QTPolygonTilers (rings into both polygon tilers and the merge):
//   byte 0        the polygon tiler's target, 7 + byte % 3
//   byte 1, 2     the server tiler's start and stop levels, each taken modulo 16 (beyond 12 too)
//   byte 3        flags: 1 close every ring that is not closed
//   byte 4        the unit of the points: 1465 << (byte % 15) map units (1465 divides every tile
//                 side, so that rings can lie on tile borders)
//   then rings, at most kMaxRings: uint16 point count (at most kMaxPoints), then per point
//   uint16 x, uint16 y in units from the domain's south-western corner
#include <Platform/Math/Vectors/Vector2.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qorfuzz {

namespace qtreefuzz {

inline void Put(std::string& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

inline uint64_t Get(const uint8_t* at, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t(at[i]) << (8 * i);
    return v;
}

} // namespace qtreefuzz

struct QTreeIdRecord {
    static constexpr std::size_t kSize = 13;
    static constexpr std::size_t kMaxRecords = 256;

    uint64_t id = 0;
    uint32_t level = 0;
    uint32_t index = 0;

    static std::string Encode(const std::vector<QTreeIdRecord>& records)
    {
        std::string out;
        for (const QTreeIdRecord& r : records) {
            qtreefuzz::Put(out, r.id, 8);
            qtreefuzz::Put(out, r.level, 1);
            qtreefuzz::Put(out, r.index, 4);
        }
        return out;
    }

    static std::vector<QTreeIdRecord> Decode(const uint8_t* data, std::size_t size)
    {
        std::vector<QTreeIdRecord> out;
        for (std::size_t at = 0; at + kSize <= size && out.size() < kMaxRecords; at += kSize) {
            QTreeIdRecord r;
            r.id = qtreefuzz::Get(data + at, 8);
            r.level = uint32_t(qtreefuzz::Get(data + at + 8, 1));
            r.index = uint32_t(qtreefuzz::Get(data + at + 9, 4));
            out.push_back(r);
        }
        return out;
    }
};

struct QTPolylineInput {
    enum {
        kValues = 1,
        kCancel = 2,
        kFold = 4,
    };
    // Bounds one input's work: a segment across the domain at level 12 crosses some 37,000 borders.
    static constexpr std::size_t kMaxPoints = 12;

    uint32_t level = 0;
    unsigned flags = 0;
    unsigned cancelAt = 0;
    std::vector<pz::Vec2<int>> points;

    static std::string Encode(uint32_t level, unsigned flags, unsigned cancelAt, const std::vector<pz::Vec2<int>>& pts)
    {
        std::string out;
        qtreefuzz::Put(out, level, 1);
        qtreefuzz::Put(out, flags, 1);
        qtreefuzz::Put(out, cancelAt, 1);
        for (const pz::Vec2<int>& p : pts) {
            qtreefuzz::Put(out, uint32_t(p.x), 4);
            qtreefuzz::Put(out, uint32_t(p.y), 4);
        }
        return out;
    }

    bool Decode(const uint8_t* data, std::size_t size)
    {
        if (size < 3)
            return false;
        level = data[0] % 13u;
        flags = data[1];
        cancelAt = data[2];
        points.clear();
        for (std::size_t at = 3; at + 8 <= size && points.size() < kMaxPoints; at += 8)
            points.emplace_back(int(uint32_t(qtreefuzz::Get(data + at, 4))), int(uint32_t(qtreefuzz::Get(data + at + 4, 4))));
        return true;
    }
};

struct QTPolygonInput {
    enum {
        kClose = 1,
    };
    static constexpr std::size_t kMaxRings = 4;
    static constexpr std::size_t kMaxPoints = 400;

    uint32_t target = 7;
    uint32_t start = 0;
    uint32_t stop = 0;
    unsigned flags = 0;
    uint32_t unitShift = 0;
    std::vector<std::vector<pz::Vec2<int>>> rings;

    // The map units of one step of a coordinate.
    int64_t Unit() const { return int64_t(1465) << unitShift; }

    // Rings in units; the header bytes as given.
    static std::string Encode(uint8_t target, uint8_t start, uint8_t stop, unsigned flags, uint8_t unitShift,
                              const std::vector<std::vector<std::pair<uint16_t, uint16_t>>>& rings)
    {
        std::string out;
        for (unsigned b : {unsigned(target), unsigned(start), unsigned(stop), flags, unsigned(unitShift)})
            qtreefuzz::Put(out, b, 1);
        for (const auto& ring : rings) {
            qtreefuzz::Put(out, ring.size(), 2);
            for (const auto& p : ring) {
                qtreefuzz::Put(out, p.first, 2);
                qtreefuzz::Put(out, p.second, 2);
            }
        }
        return out;
    }

    // A closed star of n points around (cx, cy) in units, the radius wobbling around r: concave,
    // never self-crossing.
    static std::vector<std::pair<uint16_t, uint16_t>> Star(int n, int cx, int cy, double r)
    {
        std::vector<std::pair<uint16_t, uint16_t>> ring;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n, d = r * (1 + 0.3 * std::sin(7 * a));
            ring.emplace_back(uint16_t(cx + int(d * std::cos(a))), uint16_t(cy + int(d * std::sin(a))));
        }
        ring.push_back(ring.front());
        return ring;
    }

    // Points beyond the int range are held at its ends.
    bool Decode(const uint8_t* data, std::size_t size)
    {
        if (size < 5)
            return false;
        target = 7 + data[0] % 3u;
        start = data[1] % 16u;
        stop = data[2] % 16u;
        flags = data[3];
        unitShift = data[4] % 15u;
        rings.clear();
        const auto clamp = [](int64_t v) {
            return int(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
        };
        std::size_t at = 5;
        while (at + 2 <= size && rings.size() < kMaxRings) {
            const std::size_t n = std::min<std::size_t>(qtreefuzz::Get(data + at, 2), kMaxPoints);
            at += 2;
            std::vector<pz::Vec2<int>> ring;
            for (std::size_t i = 0; i < n && at + 4 <= size; ++i, at += 4)
                ring.emplace_back(clamp(int64_t(-576000000) + int64_t(qtreefuzz::Get(data + at, 2)) * Unit()),
                                  clamp(int64_t(-288000000) + int64_t(qtreefuzz::Get(data + at + 2, 2)) * Unit()));
            rings.push_back(ring);
        }
        return true;
    }
};

} // namespace qorfuzz
