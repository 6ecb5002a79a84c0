#pragma once
// A map data handler over a map written by the routing map writer: one tile of named links, a
// lane patterns section, and beside it a tile that is laid out but absent from the store (its
// links cannot be read), or written when a test damages it otherwise.
#include <EventSource/MapMatching/MapDataHandler.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>

#include "support/CustomizationToolbox.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace qortest {

// Lane patterns 1 ("\x12\x01"), 2 ("\x25\x12\x01"), 3 and 4 (three and six car lanes without
// markings); figures 1 (0x4005, 0x0005) and 2 (0x4001).
// With speed groups (the records' speeds coded by group) links carry elevation samples; without
// them the drawn speeds of the byte form. `figures` replaces the figure patterns.
inline std::string MapDataHandlerJson(const std::string& links, const std::string& absentLinks, bool speedGroups,
                                      const std::string& figures = "[[16389, 5], [16385]]", bool absent = true)
{
    const std::string values =
        speedGroups ? R"({"versionLow": 7, "versionHigh": 386, "provider": 12,
        "extIdentity": {"versionLow": 7, "versionHigh": 386, "provider": 12}, "wideAddrMatch": true,
        "addrMatchA": 65545, "addrMatchB": 65555, "elevation": {"scale": 10, "step": 100}, "typeTables": {},
        "searchDevelopments": {}, "linkMaxPoints": 500, "linkMaxShapePoints": 1000, "ufMaxComposedSize": 8,
        "detailedLevel": 12, "zoneLevel": 3,
        "dataTypes": [{"type": 2, "params": [[0, 10]]}, {"type": 1, "params": [[4, 2]]}]})"
                    : R"({"versionLow": 7, "versionHigh": 0, "provider": 2, "linkMaxPoints": 500,
        "linkMaxShapePoints": 8, "addrMatchA": 65545, "addrMatchB": 65555, "ufMaxComposedSize": 8, "detailedLevel": 12,
        "zoneLevel": 3, "dataTypes": [{"type": 2, "params": [[0, 10]]}]})";
    const std::string region = speedGroups ? R"("versionHigh": 386, "locationHead": 3, )" : "";
    return R"({"worldMap": "WM_7.map", "sections": [{"id": 0, "baseValues": )" + values + R"(},
        {"id": 4, "linksDecoder": [4, 29, 8, 16, 5]},
        {"id": 5, "lanes": ["\u0012\u0001", "\u0025\u0012\u0001", "\u0001\u0001\u0001", "\u0001\u0001\u0001\u0001\u0001\u0001"], "figures": )" + figures + R"(},
        {"id": 10, "hex": "00"}],
      "routing": {"levelShift": 2, "zoneLevel": 6, "speedGroups": )" +
           std::string(speedGroups ? "2" : "0") + R"(, "regions": [{"file": "Data/Maps/b.cmap", "id": 1, "version": 7, )" +
           region + R"("tiles": [{"column": 4000, "row": 2000, "links": [)" + links +
           R"(]}, {"column": 4001, "row": 2000, "absent": )" + (absent ? "true" : "false") + R"(, "links": [)" + absentLinks +
           "]}]}]}}";
}

// The links of the handler's tests: a (draw type 0, speeds 100 and none, connected at its end to
// b straight on and c and f to either side), b (type 27, speeds 255, both one-way bits, tunnel, preferred for pedestrians and
// bicycles, lanes), c (type 30, no drawn speeds), d, e (all closed, roundabout), and x in the
// absent tile; with speed groups, elevation samples in place of drawn speeds: a (10, 20, 30),
// b (10, 20), c five, d one, e none.
inline std::string HandlerLinks(bool speedGroups)
{
    const auto either = [speedGroups](const char* speeds, const char* samples) {
        return std::string(speedGroups ? samples : speeds);
    };
    return R"(
      {"name": "a", "drawType": 0, )" + either(R"("drawSpeeds": [100, 0])", R"("elevation": [10, 20, 30])") + R"(,
       "points": [[0, 400], [400, 400]], "end": ["b", "c", "f"]},
      {"name": "b", "drawType": 27, )" + either(R"("drawSpeeds": [255, 255])", R"("elevation": [10, 20])") + R"(,
       "oneWay": 3, "attributes": 8272, "points": [[400, 400], [800, 400]], "start": ["a"], "laneIds": [[1, 1], [2, 2]]},
      {"name": "c", "drawType": 30, )" + either(R"("speed": 50)", R"("elevation": [0, 1, 2, 3, 4])") + R"(,
       "points": [[400, 400], [400, 800]], "start": ["a"]},
      {"name": "d", )" + either(R"("speed": 50)", R"("elevation": [7])") + R"(, "points": [[800, 0], [800, 400]]},
      {"name": "e", "attributes": 680, "masterValue": 1, "points": [[0, 800], [400, 800]]},
      {"name": "f", "points": [[400, 400], [400, 0]], "start": ["a"]})";
}

class MapDataHandlerTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        Open(false);
    }
    void Open(bool speedGroups) { Open(HandlerLinks(speedGroups), R"({"name": "x", "points": [[0, 0], [100, 0]]})", speedGroups); }
    void TearDown() override
    {
        m_handler.reset();
        m_tools.reset();
        m_toolbox.Close();
        m_map.reset();
        PlatformTest::TearDown();
    }
    void Open(const std::string& links, const std::string& absent, bool speedGroups)
    {
        m_handler.reset();
        m_tools.reset();
        m_toolbox.Close();
        m_map.reset(new RoutingMapTree());
        ASSERT_TRUE(m_map->OpenJson(MapDataHandlerJson(links, absent, speedGroups, m_laneFigures, m_secondTileAbsent))) << m_map->Error();
        // A toolbox with a tile access, as the walks around a position need.
        ASSERT_TRUE(m_toolbox.Open(m_map->Reader()));
        m_tools = m_toolbox.m_pTools;
        ASSERT_TRUE(m_tools->GetReader());
        m_handler = esm::mm::MapDataHandler::BuildMapDataHandler(m_tools);
        ASSERT_TRUE(m_handler);
    }
    uint64 Id(const char* name) const { return m_map->Id(name); }

    // The figure patterns of the maps opened next.
    std::string m_laneFigures = "[[16389, 5], [16385]]";
    // Whether the maps opened next leave the second tile out of the store.
    bool m_secondTileAbsent = true;
    std::unique_ptr<RoutingMapTree> m_map;
    CustomizationToolbox m_toolbox;
    pz::shared_ptr<CDBTools> m_tools;
    pz::shared_ptr<esm::mm::MapDataHandler> m_handler;
};

} // namespace qortest
