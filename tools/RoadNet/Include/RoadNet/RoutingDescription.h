#pragma once
// The routing map description of a network, for mapwriter::WriteRoutingTree: a world map with the
// detailed level 12, and the level-12 tiles over the network's nodes (a link lies in the tile of
// its first node; its connections must lie in that tile or a neighbour) split between two regions
// at a tile column that cuts a unified tile in two, so that such a tile has a part in each region
// and its links continue from the first into the second.
#include <RoadNet/Network.h>

#include <string>

namespace roadnet {

// The tile of a point at level 12 (absolute column and row, rows counted northwards).
int64_t TileColumn(const TPoint& p);
int64_t TileRow(const TPoint& p);

// Empty with a reason in error when a link joins nodes more than one tile apart.
std::string RoutingDescription(const TNetwork& network, std::string& error);

} // namespace roadnet
