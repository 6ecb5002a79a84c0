#include "../../Src/DataProvider/Src/OutlinePieces.h"

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
namespace OutlinePieces_test {

using dp::TOutlinePoint;

constexpr uint8 B = TOutlinePoint::eOnBorder;
constexpr uint8 C = TOutlinePoint::eCut;
constexpr dp::TOutlineRules kForeign{256, false};
constexpr dp::TOutlineRules kOverlay{64, true};

struct Case {
    const char* name;
    dp::TOutlineRules rules;
    std::vector<TOutlinePoint> points;
    std::vector<std::pair<uint32, uint32>> pieces; // first, count
};

TOutlinePoint P(int x, int y, uint8 flags = 0)
{
    TOutlinePoint p;
    p.pos = pz::Vec2<int>(x, y);
    p.flags = flags;
    return p;
}

// The ring A, B, C, D, A whose A and D lie at x on the left border's side, far from the corners.
std::vector<TOutlinePoint> LeftRing(int x, uint8 flags)
{
    return {P(x, 1000, flags), P(2000, 1000), P(2000, 3000), P(x, 3000, flags), P(x, 1000, flags)};
}

std::vector<std::pair<uint32, uint32>> Pieces(const Case& c)
{
    pz::Envelope<int> tile;
    tile.left = 0;
    tile.top = 0;
    tile.right = 4096;
    tile.bottom = 4096;
    pz::vector<dp::TOutlinePiece> out;
    out.push_back(dp::TOutlinePiece{7, 7}); // cleared first
    dp::FindOutlinePieces(c.points.empty() ? nullptr : &c.points[0], uint32(c.points.size()), tile, c.rules, out);
    std::vector<std::pair<uint32, uint32>> pieces;
    for (const dp::TOutlinePiece& p : out)
        pieces.emplace_back(p.first, p.count);
    return pieces;
}

// Platform vectors need the platform heap.
class OutlinePieces : public qortest::PlatformTest {};

TEST_F(OutlinePieces, CutEdgesAndCornersAreLeftOut)
{
    const std::vector<TOutlinePoint> wholeTile = {P(0, 0, B), P(4096, 0, B), P(4096, 4096, B), P(0, 4096, B),
                                                  P(0, 0, B)};
    const std::vector<TOutlinePoint> inside = {P(1000, 1000), P(2000, 1000), P(2000, 2000), P(1000, 1000)};
    const Case cases[] = {
        {"left border, foreign: the border edge and the final single A go", kForeign, LeftRing(0, 0), {{0, 4}}},
        {"left border, overlay with flags", kOverlay, LeftRing(0, B), {{0, 4}}},
        {"left border, overlay without flags: the whole outline", kOverlay, LeftRing(0, 0), {{0, 5}}},
        {"whole tile, foreign: every vertex is a corner", kForeign, wholeTile, {}},
        {"whole tile, overlay with flags", kOverlay, wholeTile, {}},
        {"touching no border, foreign", kForeign, inside, {{0, 4}}},
        {"touching no border, overlay", kOverlay, inside, {{0, 4}}},
        {"255 from the border is near for foreign tiles", kForeign, LeftRing(255, 0), {{0, 4}}},
        {"255 from the border is not near for overlay tiles", kOverlay, LeftRing(255, B), {{0, 5}}},
        {"63 from the border is near for overlay tiles", kOverlay, LeftRing(63, B), {{0, 4}}},
        {"256 is near for neither: foreign", kForeign, LeftRing(256, 0), {{0, 5}}},
        {"256 is near for neither: overlay", kOverlay, LeftRing(256, B), {{0, 5}}},
        {"the right border counts too", kForeign, LeftRing(4096 - 255, 0), {{0, 4}}},
        {"between two cut vertices", kOverlay,
         {P(1000, 1000), P(1500, 1000, C), P(1800, 1200, C), P(1000, 2000)}, {{0, 2}, {2, 2}}},
        {"one cut end is no cut edge", kForeign, {P(1000, 1000), P(1500, 1000, C), P(1800, 1200), P(1000, 2000)},
         {{0, 4}}},
        {"overlay segment test at its second vertex: flagged", kOverlay,
         {P(0, 1000), P(0, 2000, B), P(2000, 2000), P(2000, 1000)}, {{1, 3}}},
        {"overlay segment test at its second vertex: unflagged", kOverlay,
         {P(0, 1000, B), P(0, 2000), P(2000, 2000), P(2000, 1000)}, {{0, 4}}},
        {"overlay corner test only with the flag", kOverlay, {P(0, 0), P(1000, 1000), P(1000, 2000)}, {{0, 3}}},
        {"a flagged overlay corner ends the piece without itself", kOverlay, {P(0, 0, B), P(1000, 1000), P(1000, 2000)},
         {{1, 2}}},
        {"a corner between two stretches splits them", kForeign,
         {P(1000, 1000), P(2000, 1000), P(4096, 4096), P(2000, 3000), P(1000, 3000)}, {{0, 2}, {3, 2}}},
        {"single vertex", kForeign, {P(1000, 1000)}, {}},
        {"no vertices", kForeign, {}, {}},
        {"far off the tile: no overflow", kForeign, {P(-2147483647 - 1, 2000), P(2147483647, 2000), P(2147483647, 2009)},
         {{0, 3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(c), c.pieces) << c.name;
}

} // namespace OutlinePieces_test
} // namespace
