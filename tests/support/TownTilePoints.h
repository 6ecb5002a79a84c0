#pragma once
// Positions in the test towns' tile (column 4000, row 2000 of level 12) from the tile's left and
// bottom edges, as the map descriptions give shape points (the bottom edge is the larger y).
#include <Platform/Math/Vectors/Vector2.h>

namespace qortest {

constexpr int kTownTileLeft = -388480000, kTownTileBottom = -194240000 + 46880;

inline pz::Vec2<int> TownTilePoint(int x, int y)
{
    return pz::Vec2<int>(kTownTileLeft + x, kTownTileBottom - y);
}

} // namespace qortest
