#pragma once
// A toolbox with a tile access over links written into the test towns' tile (column 4000, row
// 2000 of level 12, about 60.7 degrees south) by the routing map writer, the links given as
// records in the test; positions are map units (TownTilePoints.h).
#include <DBTools/DBTools.h>

#include "support/ApiThreadFixture.h"
#include "support/CustomizationToolbox.h"
#include "support/LinkPathTestSupport.h"
#include "support/RoutingMapTestSupport.h"
#include "support/TownTilePoints.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include <string>
#include <vector>

namespace qortest {

struct TTownLink {
    std::string name;
    std::vector<pz::Vec2<int>> points; // map units inside the town tile
    int drawType = 3;
    int oneWay = 0;
    int attributes = 0;  // bits 2-10 and 13 of the first attribute word
    int masterValue = 0; // its low six bits: the drawing attributes
    int nameOffset = -1;
    int adminPart = -1; // odd
    std::string label;  // a name written into the tile's names section (no nameOffset then)
};

// from moved by metres along bearing on plane (half-metre pixels).
inline pz::Vec2<int> PlaneTowards(const CWGS84Utils& plane, const pz::Vec2<int>& from, double bearing, double metres)
{
    const double r = bearing * 0.017453292519943295;
    const pz::Vec2<int> p = plane.TransformWGS84ToPixel(from);
    return plane.TransformPixelToWGS84(pz::Vec2<int>(p.x + int(std::lround(2 * metres * std::sin(r))),
                                                     p.y + int(std::lround(2 * metres * std::cos(r)))));
}

// The local plane at a latitude (map units); INT_MAX: a fresh toolbox's default reference.
inline CWGS84Utils LocalPlaneAt(int latitude)
{
    CWGS84Utils plane;
    plane.Init(latitude, 0);
    return plane;
}

// The middle of the town tile.
inline pz::Vec2<int> TownCentre() { return TownTilePoint(20000, 20000); }

// A straight link through the point metres east of the town's middle on the plane of a fresh
// toolbox, running along heading (as the toolbox measures it) 100 m each way.
inline TTownLink StraightTownLink(const std::string& name, double east, double heading, int oneWay = 0,
                                  int drawType = 3)
{
    const CWGS84Utils plane = LocalPlaneAt(INT_MAX);
    const pz::Vec2<int> at = PlaneTowards(plane, TownCentre(), 90, east);
    TTownLink l;
    l.name = name;
    l.points = {PlaneTowards(plane, at, heading + 180, 100), PlaneTowards(plane, at, heading, 100)};
    l.oneWay = oneWay;
    l.drawType = drawType;
    return l;
}

// The town tile's description for the routing map writer: the links in their order.
inline std::string TownLinksJson(const std::vector<TTownLink>& links)
{
    std::string json = R"({ "column": 4000, "row": 2000, "links": [)";
    for (size_t i = 0; i < links.size(); ++i) {
        const TTownLink& l = links[i];
        json += std::string(i ? "," : "") + R"({ "name": ")" + l.name + R"(", "level": 0, "points": [)";
        for (size_t k = 0; k < l.points.size(); ++k)
            json += std::string(k ? "," : "") + "[" + std::to_string(l.points[k].x - kTownTileLeft) + "," +
                    std::to_string(kTownTileBottom - l.points[k].y) + "]";
        json += "], \"drawType\": " + std::to_string(l.drawType) + ", \"oneWay\": " + std::to_string(l.oneWay) +
                ", \"attributes\": " + std::to_string(l.attributes) +
                ", \"masterValue\": " + std::to_string(l.masterValue);
        if (l.nameOffset >= 0)
            json += ", \"nameOffset\": " + std::to_string(l.nameOffset);
        if (l.adminPart >= 0)
            json += ", \"adminPart\": " + std::to_string(l.adminPart);
        if (!l.label.empty())
            json += R"(, "label": ")" + l.label + "\"";
        json += "}";
    }
    json += "] }";
    return json;
}

class TownLinksTest : public ApiThreadTest {
protected:
    void TearDown() override
    {
        m_pTools.reset();
        m_Toolbox.Close();
        m_Map.Close();
        ApiThreadTest::TearDown();
    }
    // Writes the links into the town tile in their order and opens a fresh toolbox over them.
    void Put(const std::vector<TTownLink>& links)
    {
        m_pTools.reset();
        m_Toolbox.Close();
        ASSERT_TRUE(m_Map.OpenJson(OneRegionRoutingJson(TownLinksJson(links)))) << m_Map.Error();
        ASSERT_TRUE(m_Toolbox.Open(m_Map.Reader()));
        m_pTools = m_Toolbox.m_pTools;
    }
    uint32 Offset(const std::string& name) const { return uint32(m_Map.Id(name)); }
    uint32 Tile() const { return uint32(m_Map.Id(m_Map.Tree().linkIds.begin()->first) >> 32); }
    // The link's name by its record offset; "?" for none.
    std::string NameAt(uint32 offset) const { return LinkNameOf(m_Map, offset, Tile()); }
    static pz::Vec2<int> Towards(const CWGS84Utils& plane, const pz::Vec2<int>& from, double bearing, double metres)
    {
        return PlaneTowards(plane, from, bearing, metres);
    }
    static CWGS84Utils ToolboxPlane() { return LocalPlaneAt(INT_MAX); }
    static CWGS84Utils PlaneAt(int latitude) { return LocalPlaneAt(latitude); }

    RoutingMapTree m_Map;
    CustomizationToolbox m_Toolbox;
    pz::shared_ptr<CDBTools> m_pTools;
};

} // namespace qortest
