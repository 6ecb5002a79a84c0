#pragma once
// Writes the traffic-and-routing parameters resource "Traffic.proto": the signature, then one
// group-mode document whose field 4 is the routing settings and field 5 the ride-sharing topics.
//
//   "q47traffic" | 03 | [#raw] | 22 routing | 2A ride-sharing | 04
//
// The description is JSON with the records' member names (see TrafficWriter.cpp for the field
// numbers and wire forms), e.g.
//   {"routing": {"ferry": 900, "car": {"params": {"defaultSpeedKmh": 70}},
//                "steepness": [{"bound": 5000, "distance": 150}]},
//    "ridesharing": {"topics": [{"name": "driver_eta", "topic": "...", "path": "/driver_eta"}]}}
// Every object may also hold "#raw": hex bytes written at its start as they are (the traffic
// part, unknown fields, values of another wire type). "signature" replaces the 10 bytes written.
#include <string>

namespace resourcewriter {

// The file's bytes; false with a reason for malformed JSON, an unknown name or a value of the
// wrong kind.
bool TrafficFromJson(const std::string& json, std::string& bytes, std::string& error);

// A description with the values of the resource delivered with the system.
const std::string& ShippedTrafficJson();
// Its file.
std::string WriteShippedTraffic();

} // namespace resourcewriter
