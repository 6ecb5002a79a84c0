#pragma once
// The shape points of a link record, shared by the tile reader and the single-link reader:
//   bit form:  point 0 from two selector-width fields, point 1 by plain deltas, later points by
//              second-order prediction on the raw coordinates; placed from the tile's left and
//              bottom edges;
//   byte form: point 0 from two varints placed the same way, later points add zigzag deltas to
//              the placed coordinates of the point before.
#include <DBReader/LinksDecoder.h>

#include "LinkRecordSources.h"

#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

namespace DBReader {

namespace linkrec {

// The coordinates' arithmetic wraps as 32-bit values: stored deltas are outside input.
inline int Wrap(int64 v)
{
    return int(int32(uint32(uint64(v))));
}

// Bit form point source over a record in memory.
struct TBitPoints {
    static constexpr bool kBits = true;
    const CLinksDecoder& decoder;
    uint8* record;
    uint32& pos;
    uint32 limit;
    bool First(int& v)
    {
        uint32 u = 0;
        if (!decoder.GetVarBits(u, record, pos, limit))
            return false;
        v = int(u);
        return true;
    }
    bool Delta(int& v) { return decoder.DecodeValue(v, record, pos, limit, true); }
};

// Bit form point source over a chunked read.
struct TChunkPoints {
    static constexpr bool kBits = true;
    const CLinksDecoder& decoder;
    uint64& accumulator;
    pz::procedure<bool>& refill;
    uint32& counter;
    bool First(int& v)
    {
        uint32 u = 0;
        if (!decoder.GetVarBits(u, accumulator, refill, counter))
            return false;
        v = int(u);
        return true;
    }
    bool Delta(int& v) { return decoder.DecodeValue(v, accumulator, refill, counter, true); }
};

// Byte form point source: varints, deltas zigzag coded.
struct TBytePoints {
    static constexpr bool kBits = false;
    CByteRecordIn& in;
    bool First(int& v)
    {
        uint32 u = 0;
        if (!in.VarInt(u))
            return false;
        v = int(u);
        return true;
    }
    bool Delta(int& v)
    {
        uint32 u = 0;
        if (!in.VarInt(u))
            return false;
        v = int(u >> 1) ^ -int(u & 1);
        return true;
    }
};

// Decodes total points, handing each placed point to put(recordIndex, x, y).
template <class TPoints, class TPut> bool WalkPoints(TPoints& src, const pz::Envelope<int>& tileEnvelope, uint32 total, TPut put)
{
    constexpr bool kBits = TPoints::kBits;
    // Raw stored coordinates (bit form) or placed ones (byte form) of the two points before.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (uint32 r = 0; r < total; ++r) {
        int x = 0, y = 0;
        if (r == 0) {
            if (!src.First(x) || !src.First(y))
                return false;
        } else {
            int dx = 0, dy = 0;
            if (!src.Delta(dx) || !src.Delta(dy))
                return false;
            if (kBits && r >= 2) {
                x = Wrap(2 * int64(x1) - x2 + dx);
                y = Wrap(2 * int64(y1) - y2 + dy);
            } else {
                x = Wrap(int64(x1) + dx);
                y = Wrap(int64(y1) + dy);
            }
        }
        if (r == 0 && !kBits) {
            // Byte form: only the first point is placed from the edges; the deltas add to it.
            x = Wrap(int64(tileEnvelope.left) + x);
            y = Wrap(int64(tileEnvelope.bottom) - y);
        }
        x2 = x1;
        y2 = y1;
        x1 = x;
        y1 = y;
        if (kBits)
            put(r, Wrap(int64(tileEnvelope.left) + x), Wrap(int64(tileEnvelope.bottom) - y));
        else
            put(r, x, y);
    }
    return true;
}

} // namespace linkrec

} // namespace DBReader
