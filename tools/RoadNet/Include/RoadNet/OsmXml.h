#pragma once
// A network as .osm XML and back. Written: the nodes (ids 1..), the shape points after them, one
// way per link with its name, highway class (by road class where the link has one: motorway,
// trunk, trunk_link for a ramp, primary, secondary, residential; else by level: 0 residential,
// 1 secondary, 2 and above primary; motorways motorway or motorway_link; ferries route=ferry),
// oneway, maxspeed (and
// maxspeed:forward / :backward when the two differ).
//
// Read: a hand-written town (nodes and ways with highway or route=ferry tags; other ways are
// skipped): each way becomes links split at the nodes it shares with other ways and at its ends;
// the tags above give level, road class, one-way, draw type and speeds, "name" the link names (numbered
// per way piece), "qorvane:turn" a turn cost 0..15 at every junction the way leaves.
#include <RoadNet/Network.h>

#include <string>

namespace roadnet {

std::string OsmXml(const TNetwork& network);
// False with a reason (the parser's, or what the town lacks) in error.
bool ReadOsmTown(const std::string& xml, TNetwork& out, std::string& error);

} // namespace roadnet
