// Turn bans bound to daily windows, written into a road network's map and honoured by the whole
// search at the departure time: in force they block the turn, out of force they do not.
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/Manoeuvres.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include "support/DijkstraTestSupport.h"
#include "support/RoadNetWaypoints.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {
namespace RoutingDijkstraCDMPeriods_test {

// The fixture's preferences with a departure time.
struct TimedPrefs : qortest::SearchPrefs {
    // Seconds as mktime returns them, narrowed to 32 bits; the search reads the value through the
    // override below.
    uint32 departure = 0;
    uint32 GetTimeStampOffset() const override { return departure; }
};

// The instant of a local time on Wednesday 3 June 2026.
uint32 LocalDeparture(int hour, int minute)
{
    std::tm t = {};
    // tm counts years from 1900 and months from 0, so month 5 is June.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 3;
    t.tm_hour = hour;
    t.tm_min = minute;
    // A negative flag lets mktime work out whether summer time applies, so hour and minute stay
    // wall-clock time in the machine's time zone.
    t.tm_isdst = -1;
    return uint32(std::mktime(&t));
}

// Each call to Path builds its network, map and search afresh, so no ban carries over from one
// case to the next.
class CDMPeriodsTest : public qortest::DijkstraTest {
protected:
    // A 3 x 4 grid, every link both ways; the turn from h1_0 east into h1_1 east banned in the
    // windows; the search from the middle of h1_0 to the middle of h1_1 at the departure.
    std::string Path(const std::vector<roadnet::TCdmPeriod>& windows, uint32 departure)
    {
        roadnet::TGridOptions o;
        o.rows = 3;
        o.columns = 4;
        o.dropOneIn = 0;
        o.oneWayOneIn = 0;
        o.unified = false;
        roadnet::TNetwork net = roadnet::Grid(o).Network();
        const roadnet::TEdgeGraph graph = roadnet::BuildEdgeGraph(net);
        uint32_t from = 0, into = 0;
        for (uint32_t i = 0; i < net.links.size(); ++i) {
            // Both indices keep their value unless the name matches, so a name missing from the
            // grid would leave 0, the first link.
            from = net.links[i].name == "h1_0" ? i : from;
            into = net.links[i].name == "h1_1" ? i : into;
        }
        roadnet::TBannedSequence ban;
        // The ban names directed vertices, so it covers this one turn and not the way back from
        // h1_1 into h1_0.
        ban.vertices = {roadnet::TEdgeGraph::Vertex(from, true), roadnet::TEdgeGraph::Vertex(into, true)};
        // Set even when windows is empty, which the last case of the test relies on.
        ban.periods = true;
        ban.windows = windows;
        EXPECT_TRUE(roadnet::AddBannedSequence(net, ban, graph));

        // Torn down from user to used: the search was given the tools' raw pointer, and the tools
        // were created on the map's reader, so the map closes last.
        m_route.ReleaseRouteCalculationData();
        m_search.reset();
        m_pTools.reset();
        m_Map.Close();
        std::string error;
        const std::string json = roadnet::RoutingDescription(net, error);
        EXPECT_FALSE(json.empty()) << error;
        if (!m_Map.OpenJson(json)) {
            ADD_FAILURE() << m_Map.Error();
            return "";
        }
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        qortest::PlaceOnNetworkLink(m_start, m_Map, net, from, 0.5);
        qortest::PlaceOnNetworkLink(m_dest, m_Map, net, into, 0.5);
        TimedPrefs prefs;
        // Copies only the base part of the preferences; the departure is set separately
        // afterwards.
        static_cast<qortest::SearchPrefs&>(prefs) = m_prefs;
        prefs.departure = departure;
        m_collection = CRouteCollectionData();
        m_search.reset(new CRoutingDijkstra());
        if (!m_search->SetInfo(&m_start, &m_dest, &prefs, &m_collection, m_pTools.get(), m_progressInfo, m_pTraffic,
                               m_pRoadblocks, 1, false, IRoutePreferencesModule::eAccessBoth, 0, false) ||
            !m_search->ComputeRoute(0)) {
            ADD_FAILURE() << "no route, error " << Error();
            return "";
        }
        EXPECT_EQ(m_search->GetRoute(true, m_route), 0u);
        std::string out;
        // Spells the path as names with a direction sign, such as "h1_0+ h1_1+ ", each entry
        // ending in a space.
        for (const SEdgeDirID& id : m_search->GetPathArrayGen().GetLastLinks())
            for (const auto& named : m_Map.Tree().linkIds)
                if (named.second == id.GetLinkId())
                    out += named.first + (id.IsFirstToSecond() ? "+ " : "- ");
        return out;
    }
};

TEST_F(CDMPeriodsTest, ABanBlocksOnlyInItsWindow)
{
    const std::string direct = "h1_0+ h1_1+ ";
    const struct {
        const char* what;
        // Start minute, end minute and a weekday mask in which 8 is Wednesday and 127 is every
        // day. 420 to 540 is 7:00 to 9:00, so 8:00 (480) falls inside and 12:00 (720) does not.
        // 1320 to 300 runs from 22:00 to 5:00 across midnight and holds at 2:00 (120).
        std::vector<roadnet::TCdmPeriod> windows;
        int hour;
        bool blocked;
    } cases[] = {
        {"inside a morning window", {{420, 540, 127}}, 8, true},
        {"after it", {{420, 540, 127}}, 12, false},
        {"inside a window over midnight", {{1320, 300, 127}}, 2, true},
        {"outside it", {{1320, 300, 127}}, 12, false},
        {"the second window holds", {{420, 540, 127}, {660, 780, 127}}, 12, true},
        {"not on a Wednesday", {{420, 540, 127 & ~8}}, 8, false},
        {"only on a Wednesday", {{420, 540, 8}}, 8, true},
        {"the flag without a window never holds", {}, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path(c.windows, LocalDeparture(c.hour, 0));
        // Path returns an empty string after a failure it has already reported; stopping here also
        // keeps substr and the comparisons off it.
        ASSERT_FALSE(path.empty());
        if (c.blocked) {
            // The detour itself is left open: the path must still leave along h1_0 forward, its
            // first six characters, but may not go straight on into h1_1.
            EXPECT_EQ(path.find(direct), std::string::npos) << path;
            EXPECT_EQ(path.substr(0, 6), "h1_0+ ") << path;
        } else {
            EXPECT_EQ(path, direct);
        }
    }
}

} // namespace RoutingDijkstraCDMPeriods_test
} // namespace
