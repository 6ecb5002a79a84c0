#pragma once
// The bytes of the Geometry2D fuzz target: a flags byte, a rectangle and an int ring. The seed
// writer builds its seeds with Encode, the target reads them with Decode.
//
//   byte 0        flags: 1 closed, 4 repeat the first point at the end, 8 take the polygon's
//                 envelope from the bytes, bits 4-5 the side to remove
//   4 x int32     rectangle: left, top, right, bottom (little-endian)
//   4 x int32     the polygon's envelope, read only with flag 8
//   n x 2 x int32 the ring's points, at most kMaxPoints
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qorfuzz {

struct Geometry2DInput {
    enum {
        kClosed = 1,
        kRepeatFirst = 4,
        kGivenEnvelope = 8,
    };
    // Bounds one input's work: the redundant-point removal is quadratic.
    static constexpr std::size_t kMaxPoints = 512;

    unsigned flags = 0;
    pz::Envelope<int> rect;
    pz::Envelope<int> envelope;
    std::vector<pz::Vec2<int>> ring;

    int Side() const { return int((flags >> 4) & 3) % 3; }

    static std::string Encode(unsigned flags, const pz::Envelope<int>& rect, const std::vector<pz::Vec2<int>>& ring,
                              const pz::Envelope<int>& envelope = pz::Envelope<int>())
    {
        std::string out(1, char(flags));
        const auto put = [&out](int v) {
            for (int i = 0; i < 4; ++i)
                out += char((uint32_t(v) >> (8 * i)) & 0xFF);
        };
        for (int v : {rect.left, rect.top, rect.right, rect.bottom, envelope.left, envelope.top, envelope.right,
                      envelope.bottom})
            put(v);
        for (const pz::Vec2<int>& p : ring) {
            put(p.x);
            put(p.y);
        }
        return out;
    }

    // False when the bytes hold no point.
    bool Decode(const uint8_t* data, std::size_t size)
    {
        if (size < 1 + 8 * 4 + 8)
            return false;
        const uint8_t* at = data + 1;
        const auto get = [&at]() {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v |= uint32_t(*at++) << (8 * i);
            return int(v);
        };
        flags = data[0];
        rect.left = get();
        rect.top = get();
        rect.right = get();
        rect.bottom = get();
        envelope.left = get();
        envelope.top = get();
        envelope.right = get();
        envelope.bottom = get();
        std::size_t n = (size - (1 + 8 * 4)) / 8;
        if (n > kMaxPoints)
            n = kMaxPoints;
        ring.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const int x = get();
            ring.emplace_back(x, get());
        }
        if (flags & kRepeatFirst)
            ring.push_back(ring.front());
        if (!(flags & kGivenEnvelope))
            envelope.Compute(ring.data(), unsigned(ring.size()));
        return true;
    }
};

} // namespace qorfuzz
