// Outline pieces of any polygon: vertices, their flags and a list of cut-vertex indices from
// outside bytes. Input:
//
//   rules (bit 0: overlay, else foreign) | n (u16 LE) | n x (x i32 LE, y i32 LE, flags) | index (u16 LE)...
//
// the vertices relative to the tile's left and top edges (a tile of 4096 units). Every piece must
// lie inside the outline, after the one before, hold more than one vertex, no corner vertex and
// no cut edge; and the pieces must be exactly those of a plain walk of the rule, so that none is
// missing.
#include "../../../Src/DataProvider/Src/OutlinePieces.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int32_t I32(const uint8_t* p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

int64_t Distance(int v, int a, int b)
{
    const int64_t da = int64_t(v) - a, db = int64_t(v) - b;
    const int64_t ea = da < 0 ? -da : da, eb = db < 0 ? -db : db;
    return ea < eb ? ea : eb;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool overlay = data[0] & 1;
    const dp::TOutlineRules rules = overlay ? dp::TOutlineRules{64, true} : dp::TOutlineRules{256, false};
    size_t n = size_t(data[1]) | size_t(data[2]) << 8;
    size_t at = 3;
    // Every count is checked against the bytes left.
    if (n > (size - at) / 9)
        n = (size - at) / 9;
    pz::Envelope<int> tile;
    tile.left = 1 << 20;
    tile.top = 1 << 21;
    tile.right = tile.left + 4096;
    tile.bottom = tile.top + 4096;
    pz::vector<dp::TOutlinePoint> points;
    points.resize(n);
    for (size_t i = 0; i < n; ++i, at += 9) {
        points[i].pos = pz::Vec2<int>(int(uint32_t(tile.left) + uint32_t(I32(data + at))),
                                      int(uint32_t(tile.top) + uint32_t(I32(data + at + 4))));
        points[i].flags = data[at + 8];
    }
    pz::vector<uint32> clip;
    for (; at + 2 <= size; at += 2)
        clip.push_back(uint32(data[at]) | uint32(data[at + 1]) << 8);
    dp::MarkCutVertices(clip.empty() ? nullptr : &clip[0], uint32(clip.size()), points);

    pz::vector<dp::TOutlinePiece> pieces;
    dp::FindOutlinePieces(points.empty() ? nullptr : &points[0], uint32(n), tile, rules, pieces);
    const auto tested = [&](const dp::TOutlinePoint& p) {
        return !rules.onBorderFlagOnly || (p.flags & dp::TOutlinePoint::eOnBorder);
    };
    const auto nearX = [&](int x) { return Distance(x, tile.left, tile.right) < rules.tolerance; };
    const auto nearY = [&](int y) { return Distance(y, tile.top, tile.bottom) < rules.tolerance; };
    size_t end = 0;
    for (const dp::TOutlinePiece& piece : pieces) {
        Check(piece.count > 1);
        Check(piece.first >= end && piece.first + size_t(piece.count) <= n);
        for (size_t i = piece.first; i < piece.first + size_t(piece.count); ++i) {
            const dp::TOutlinePoint& p = points[i];
            Check(!(tested(p) && nearX(p.pos.x) && nearY(p.pos.y)));
            if (i + 1 < piece.first + size_t(piece.count)) {
                const dp::TOutlinePoint& q = points[i + 1];
                Check(!((p.flags & dp::TOutlinePoint::eCut) && (q.flags & dp::TOutlinePoint::eCut)));
                if (tested(q))
                    Check(!((p.pos.x == q.pos.x && nearX(p.pos.x)) || (p.pos.y == q.pos.y && nearY(p.pos.y))));
            }
        }
        end = piece.first + piece.count;
    }

    // The rule walked vertex by vertex: a corner vertex ends the piece without it, a cut edge
    // after its first vertex; the next piece starts after that vertex; one-vertex pieces go.
    pz::vector<dp::TOutlinePiece> expected;
    for (size_t pos = 0; pos < n;) {
        size_t count = 0, next = n;
        for (size_t i = pos; i < n; ++i) {
            const dp::TOutlinePoint& p = points[i];
            if (tested(p) && nearX(p.pos.x) && nearY(p.pos.y)) {
                next = i + 1;
                break;
            }
            ++count;
            if (i + 1 < n) {
                const dp::TOutlinePoint& q = points[i + 1];
                const bool border =
                    tested(q) && ((p.pos.x == q.pos.x && nearX(p.pos.x)) || (p.pos.y == q.pos.y && nearY(p.pos.y)));
                const bool cut = (p.flags & dp::TOutlinePoint::eCut) && (q.flags & dp::TOutlinePoint::eCut);
                if (border || cut) {
                    next = i + 1;
                    break;
                }
            }
        }
        if (count > 1) {
            dp::TOutlinePiece piece;
            piece.first = uint32(pos);
            piece.count = uint32(count);
            expected.push_back(piece);
        }
        pos = next;
    }
    Check(pieces.size() == expected.size());
    for (size_t k = 0; k < pieces.size(); ++k)
        Check(pieces[k].first == expected[k].first && pieces[k].count == expected[k].count);
    return 0;
}
