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
#include <Platform/Math/Vectors/Vector2.h>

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

} // namespace qorfuzz
