#pragma once
// A hand-written town for tools/RoadNet's .osm reader, with the routing map description of it in
// which every link is labelled with its street's name. Free of gtest, so that benchmarks share it.
#include <RoadNet/Network.h>
#include <RoadNet/RoutingDescription.h>

#include <algorithm>
#include <string>

namespace qortest {

// King Street runs east through the crossroads with Queen Road (node 2) to the T-junction with
// Tower Lane (node 3); Queen Road goes north to Park Row, which runs north-east to the top of Tower
// Lane (node 6), where a ferry leaves east. From the west end of King Street to node 6 the short
// way turns left at the crossroads and bends onto Park Row. East of the T-junction Mill Road
// enters a one-way ring (the "Ring" links, marked as a roundabout) whose exits are South Lane,
// East Lane and North Lane, in driving order. South of the town the one-way motorway M2 runs east
// (its first link in the ramp's tile, so that the ramp's sign may be seen from it); its exit ramp
// (marked as a ramp, signed towards Harbour) leaves it to the right for Harbour Road, which goes on
// east as the toll road Harbour Toll. North of the town lies the divided Dock Road: its eastbound
// carriageway to the south, the westbound one 11 m to the north, joined halfway by a U-turn gap.
inline const char* const kHandTown = R"(<?xml version='1.0' encoding='UTF-8'?>
<osm version="0.6" generator="hand">
 <node id="1" version="1" lat="51.5000000" lon="-0.1000000"/>
 <node id="2" version="1" lat="51.5000000" lon="-0.0970000"/>
 <node id="3" version="1" lat="51.5000000" lon="-0.0940000"/>
 <node id="4" version="1" lat="51.5020000" lon="-0.0970000"/>
 <node id="5" version="1" lat="51.4980000" lon="-0.0970000"/>
 <node id="6" version="1" lat="51.5030000" lon="-0.0940000"/>
 <node id="7" version="1" lat="51.4980000" lon="-0.0940000"/>
 <node id="8" version="1" lat="51.5030000" lon="-0.0910000"/>
 <node id="11" version="1" lat="51.5000000" lon="-0.0925000"/>
 <node id="12" version="1" lat="51.4997000" lon="-0.0920000"/>
 <node id="13" version="1" lat="51.5000000" lon="-0.0915000"/>
 <node id="14" version="1" lat="51.5003000" lon="-0.0920000"/>
 <node id="15" version="1" lat="51.4990000" lon="-0.0920000"/>
 <node id="16" version="1" lat="51.5000000" lon="-0.0900000"/>
 <node id="17" version="1" lat="51.5010000" lon="-0.0920000"/>
 <node id="21" version="1" lat="51.4960000" lon="-0.0975000"/>
 <node id="22" version="1" lat="51.4960000" lon="-0.0950000"/>
 <node id="23" version="1" lat="51.4960000" lon="-0.0900000"/>
 <node id="24" version="1" lat="51.4955000" lon="-0.0935000"/>
 <node id="25" version="1" lat="51.4950000" lon="-0.0920000"/>
 <node id="26" version="1" lat="51.4950000" lon="-0.0890000"/>
 <node id="31" version="1" lat="51.5060000" lon="-0.1000000"/>
 <node id="32" version="1" lat="51.5060000" lon="-0.0960000"/>
 <node id="33" version="1" lat="51.5060000" lon="-0.0920000"/>
 <node id="34" version="1" lat="51.5061000" lon="-0.0920000"/>
 <node id="35" version="1" lat="51.5061000" lon="-0.0960000"/>
 <node id="36" version="1" lat="51.5061000" lon="-0.1000000"/>
 <way id="101" version="1">
  <nd ref="1"/><nd ref="2"/><nd ref="3"/>
  <tag k="highway" v="secondary"/><tag k="name" v="King Street"/><tag k="maxspeed" v="50"/>
 </way>
 <way id="102" version="1">
  <nd ref="5"/><nd ref="2"/><nd ref="4"/>
  <tag k="highway" v="residential"/><tag k="name" v="Queen Road"/><tag k="maxspeed" v="40"/>
 </way>
 <way id="103" version="1">
  <nd ref="7"/><nd ref="3"/><nd ref="6"/>
  <tag k="highway" v="residential"/><tag k="name" v="Tower Lane"/>
 </way>
 <way id="104" version="1">
  <nd ref="4"/><nd ref="6"/>
  <tag k="highway" v="residential"/><tag k="name" v="Park Row"/>
 </way>
 <way id="106" version="1">
  <nd ref="3"/><nd ref="11"/>
  <tag k="highway" v="residential"/><tag k="name" v="Mill Road"/>
 </way>
 <way id="107" version="1">
  <nd ref="11"/><nd ref="12"/><nd ref="13"/><nd ref="14"/><nd ref="11"/>
  <tag k="highway" v="residential"/><tag k="name" v="Ring"/><tag k="oneway" v="yes"/>
 </way>
 <way id="108" version="1">
  <nd ref="12"/><nd ref="15"/>
  <tag k="highway" v="residential"/><tag k="name" v="South Lane"/>
 </way>
 <way id="109" version="1">
  <nd ref="13"/><nd ref="16"/>
  <tag k="highway" v="residential"/><tag k="name" v="East Lane"/>
 </way>
 <way id="110" version="1">
  <nd ref="14"/><nd ref="17"/>
  <tag k="highway" v="residential"/><tag k="name" v="North Lane"/>
 </way>
 <way id="111" version="1">
  <nd ref="21"/><nd ref="22"/><nd ref="23"/>
  <tag k="highway" v="motorway"/><tag k="name" v="M2"/><tag k="oneway" v="yes"/><tag k="maxspeed" v="110"/>
 </way>
 <way id="112" version="1">
  <nd ref="22"/><nd ref="24"/>
  <tag k="highway" v="motorway_link"/><tag k="name" v="Exit 5"/><tag k="oneway" v="yes"/><tag k="maxspeed" v="60"/>
 </way>
 <way id="113" version="1">
  <nd ref="24"/><nd ref="25"/>
  <tag k="highway" v="secondary"/><tag k="name" v="Harbour Road"/>
 </way>
 <way id="114" version="1">
  <nd ref="25"/><nd ref="26"/>
  <tag k="highway" v="secondary"/><tag k="name" v="Harbour Toll"/><tag k="toll" v="yes"/>
 </way>
 <way id="115" version="1">
  <nd ref="31"/><nd ref="32"/><nd ref="33"/>
  <tag k="highway" v="secondary"/><tag k="name" v="Dock Road"/><tag k="oneway" v="yes"/>
  <tag k="dual_carriageway" v="yes"/>
 </way>
 <way id="116" version="1">
  <nd ref="34"/><nd ref="35"/><nd ref="36"/>
  <tag k="highway" v="secondary"/><tag k="name" v="Dock Road"/><tag k="oneway" v="yes"/>
  <tag k="dual_carriageway" v="yes"/>
 </way>
 <way id="117" version="1">
  <nd ref="32"/><nd ref="35"/>
  <tag k="highway" v="secondary"/><tag k="name" v="Dock Road Gap"/><tag k="qorvane:joining" v="yes"/>
 </way>
 <way id="105" version="1">
  <nd ref="6"/><nd ref="8"/>
  <tag k="route" v="ferry"/><tag k="name" v="Ferry"/><tag k="maxspeed" v="10"/>
 </way>
</osm>
)";

// The network's routing map description, each link labelled with its street: "King Street.1" is
// on King Street, and so is "Dock Road@116.1" on Dock Road; the "Ring" links marked as a roundabout and "Exit 5" as a ramp with a sign
// towards Harbour. Empty with the reason in error when it cannot be made.
inline std::string LabelledRoutingDescription(const roadnet::TNetwork& net, std::string& error)
{
    std::string json = roadnet::RoutingDescription(net, error);
    for (const roadnet::TLink& l : net.links) {
        const std::string key = "\"name\": \"" + l.name + "\"";
        const size_t at = json.find(key);
        if (at == std::string::npos) {
            error = "no link " + l.name + " in the description";
            return std::string();
        }
        const std::string street = l.name.substr(0, std::min(l.name.rfind('.'), l.name.find('@')));
        const std::string master = street == "Ring"     ? ", \"masterValue\": 1"
                                   : street == "Exit 5" ? ", \"masterValue\": 2"
                                                        : "";
        // The ramp's sign, seen from the motorway before it: towards Harbour.
        const std::string sign =
            l.name == "Exit 5.1" ? ", \"signs\": [{\"from\": \"M2.1\", \"text\": \"\\u0081Harbour\"}]" : "";
        json.insert(at + key.size(), ", \"label\": \"" + street + "\"" + master + sign);
    }
    return json;
}

} // namespace qortest
