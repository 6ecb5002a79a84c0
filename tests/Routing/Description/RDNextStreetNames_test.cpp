// The attributes of the road after a guidance point and the names announced for it: the choice
// between the road's names and the signpost's route numbers, the reach of the search, and the
// order of the announced names by the country's shields.
#include <Routing/Description/RDBuilder.h>

#include <DBTools/CountryData.h>
#include <DBTools/DBTools.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteIterator.h>

#include "Platform/IO/FileTestUtil.h"
#include "support/CountriesResource.h"
#include "support/PlatformFixture.h"
#include "support/RouteDescriptionFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RDNextStreetNames_test {

using G = IRDGuidanceDirection;

struct TName {
    std::u16string text;
    uint32 kind;
    uint8 priority;
};

DBReader::TLinkName LinkName(const TName& n)
{
    DBReader::TLinkName name;
    name.m_strName = n.text.c_str();
    name.m_uiKind = n.kind;
    name.m_ucPriority = n.priority;
    return name;
}

pz::vector<DBReader::TLinkName> LinkNames(const std::vector<TName>& names)
{
    pz::vector<DBReader::TLinkName> out;
    for (const TName& n : names)
        out.push_back(LinkName(n));
    return out;
}

std::string Texts(const pz::vector<DBReader::TLinkName>& names)
{
    std::string s;
    for (const DBReader::TLinkName& n : names)
        s += (s.empty() ? "" : " ") + QString::fromUtf16(n.m_strName.GetString()).toStdString();
    return s;
}

// Country data: in "DEU" shields of type 1 are minor roads (importance 20) and type 2 major ones
// (150); "ZZZ" ranks type 1 at priority 9 and has no other shield.
class NextStreetNames : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_route = pz::make_shared<CBaseRoute>();
        m_builder.m_pRoute = m_route.get();
        resourcewriter::TCountries countries;
        countries.images = {qortest::TinyCountryImage(8, 8, 0xFF)};
        resourcewriter::TCountry deu, zzz;
        deu.iso3 = "DEU";
        zzz.iso3 = "ZZZ";
        deu.iso2 = "DE";
        zzz.iso2 = "ZZ";
        const auto shield = [](uint32_t type, uint32_t priority, uint32_t importance) {
            resourcewriter::TCountryShield s;
            s.type = type;
            s.routePriority = priority;
            s.roadCodeImportance = importance;
            return s;
        };
        deu.shields = {shield(1, 3, 20), shield(2, 1, 150)};
        zzz.shields = {shield(1, 9, 20)};
        countries.countries = {deu, zzz};
        countries.languages = {{"eng", {{"", {}}, {"", {}}}, {}}};
        const std::string path = m_scratch / "Countries.proto";
        qortest::WriteCountriesFile(path, countries);
        m_resource = CCountryDataResource::CreateInstance(
            pz::StringW(path.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
        ASSERT_TRUE(m_resource);
    }
    // The route goes before the platform does.
    void TearDown() override
    {
        m_route.reset();
        m_waypoints.clear();
        m_resource.reset();
        CCountryDataResource::RemoveCreateCallback();
        PlatformTest::TearDown();
    }

    // The route's description from text, every link in "DEU", each link's distance to the next
    // route element summed from the links after it in its element.
    void Describe(const std::string& text)
    {
        qortest::DescribedText described = qortest::DescriptionFromText(text);
        ASSERT_EQ(described.error, "");
        m_waypoints = described.waypoints;
        Description().m_segments = described.description->m_segments;
        for (const pz::shared_ptr<IRDSegment>& s : Description().m_segments)
            for (const pz::shared_ptr<IRDRouteElement>& e : s->GetRouteElements()) {
                uint32 after = 0;
                const auto& links = e->GetRouteLinks();
                for (size_t i = links.size(); i-- > 0;) {
                    CRDRouteLink& l = static_cast<CRDRouteLink&>(*links[i]);
                    l.m_attributes.m_region = "DEU";
                    l.m_nextRouteElementTD.SetDistanceM(after, CRDTimeDistance::ETDSUnrestricted);
                    after += l.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll);
                }
            }
    }
    CRouteDescription& Description() { return *static_cast<CRouteDescription*>(m_route->GetDescription()); }
    CRDRouteElement& Element(int e)
    {
        return static_cast<CRDRouteElement&>(*Description().m_segments[0]->GetRouteElements()[size_t(e)]);
    }
    CRDRouteLink& Link(int e, int l) { return static_cast<CRDRouteLink&>(*Element(e).GetRouteLinks()[size_t(l)]); }
    static void AddSign(CRDRouteElement& element, const char* text, uint32 type, uint32 connection, uint32 shield)
    {
        CRDSign* sign = new CRDSign;
        sign->m_strText = text;
        sign->m_nType = type;
        sign->m_nConnectionInfo = connection;
        sign->m_nShieldType = shield;
        element.m_guidance.m_signs.m_signs.push_back(sign);
    }
    // ProcessAttributesAfterGuidance for element 1 with the iterator on element 2's first link.
    bool After()
    {
        IRDIterRL link = Description().findRL(qortest::IndexAt(0, 2, 0), IRDIteratorBase::EIBRoute);
        return m_builder.ProcessAttributesAfterGuidance(Element(1), link);
    }

    qortest::FileScratch m_scratch;
    pz::shared_ptr<CCountryDataResource> m_resource;
    pz::shared_ptr<CBaseRoute> m_route;
    std::vector<pz::shared_ptr<IRouteWaypoint>> m_waypoints;
    CRoutePreferencesData m_preferences{nullptr};
    CRDBuilder m_builder{nullptr, nullptr, &m_preferences, nullptr, nullptr};
};

TEST_F(NextStreetNames, TheChoiceOfNamesByDistanceSourceAndShields)
{
    const TName main{u"Main St", 0, 255}, a7{u"A7", 1, 3}, a9{u"A9", 1, 4}, b12{u"B12", 2, 1}, b14{u"B14", 2, 5},
        a5{u"A5", 1, 3}, empty{u"", 0, 255}, emptyNumber{u"", 1, 2};
    struct Case {
        const char* what;
        G::EDirection direction;
        std::vector<TName> names, signs;
        uint32 distance;
        bool rampsOnly;
        uint32 roadClass;
        bool result;
        const char* announced;
    };
    const Case cases[] = {
        {"over ramps, 2000 m", G::EDRight, {main}, {}, 2000, true, 5, true, "Main St"},
        {"over ramps, 2001 m", G::EDRight, {main}, {}, 2001, true, 5, false, ""},
        {"after another road, 700 m, a numbered road", G::EDRight, {a7}, {}, 700, false, 5, true, "A7"},
        {"after another road, 700 m, only a plain name", G::EDRight, {main}, {}, 700, false, 5, false, ""},
        {"after another road, 701 m", G::EDRight, {a7}, {}, 701, false, 5, false, ""},
        {"signs and a plain road between, 700 m", G::EDRight, {main}, {a5}, 700, false, 5, true, "Main St"},
        {"signs and a plain road between, 701 m", G::EDRight, {main}, {a5}, 701, false, 5, false, ""},
        {"a numbered road takes the sign's numbers", G::EDRight, {a7}, {a5}, 0, true, 5, true, "A5"},
        {"no names: the sign's numbers", G::EDRight, {}, {a5}, 0, true, 5, true, "A5"},
        {"boat ferry at the landing", G::EDFerry, {main}, {}, 0, true, 5, true, "Main St"},
        {"boat ferry, the road further on", G::EDFerry, {main}, {}, 10, true, 5, false, ""},
        {"rail ferry, the road further on", G::EDCarTrain, {a7}, {a5}, 1, true, 5, false, ""},
        {"boat ferry, nothing named at the landing", G::EDFerry, {}, {}, 0, true, 5, true, ""},
        {"two numbers of one shield type, not a third of another", G::EDRight, {a7, a9, b14}, {}, 0, true, 5, true,
         "A7 A9"},
        {"plain names before numbers on a major road", G::EDRight, {main, a7}, {}, 0, true, 5, true, "Main St A7"},
        {"minor road with minor numbers: by priority", G::EDRight, {main, a7}, {}, 0, true, 3, true, "A7 Main St"},
        // Equal priorities keep their order.
        {"equal priorities", G::EDRight, {main, {u"A9", 1, 3}, a7}, {}, 0, true, 5, true, "Main St A9 A7"},
        {"minor road with a major number: plain names first", G::EDRight, {main, b12}, {}, 0, true, 3, true,
         "Main St B12"},
        {"names without text are skipped", G::EDRight, {empty, emptyNumber, a9}, {}, 0, true, 5, true, "A9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRDRouteElement element;
        element.m_guidance.m_guidanceDirection.m_eDirection = c.direction;
        element.m_guidance.m_attributes.m_region = "DEU";
        // Whatever the guidance held before goes.
        element.m_guidance.m_attributes.m_names = LinkNames({{u"Old Rd", 0, 255}});
        CRDRouteLinkAttributes road;
        road.m_names = LinkNames(c.names);
        road.m_eClass = IRDRouteLinkAttributes::EClass(c.roadClass);
        EXPECT_EQ(m_builder.ProcessNextStreetName(element, LinkNames(c.signs), road, c.distance, c.rampsOnly),
                  c.result);
        EXPECT_EQ(Texts(element.m_guidance.GetAttributes().GetNames()), c.announced);
    }
}

const char* const kRoute = R"(
W 45 7
W 46 8
S 0 1
E 22 type=0
E 10 type=0
L 1 d=100,0,0 name=Before
E 8 type=0
L 2 d=1000,0,0 class=4
L 3 d=1000,0,0
E 25 type=0
L 4 d=50,0,0 name=Main_St
L 5 d=50,0,0 name=Far_St
)";

TEST_F(NextStreetNames, TheSearchReachesOverRampsAndJoinedLinksToJustPastTheNextGuidancePoint)
{
    struct Case {
        const char* what;
        uint32 firstLength;
        bool firstRamp, secondJoined, firstJoinedNamed;
        // Link 4 loses its name.
        bool unnamedAfter;
        const char* announced;
    };
    const Case cases[] = {
        {"ramp and joined link, 2000 m", 1000, true, true, false, false, "Main St"},
        {"ramp and joined link, 2001 m", 1001, true, true, false, false, ""},
        // A plain road before: at 2000 m the road is too far for a plain name.
        {"plain road first", 1000, false, true, false, false, ""},
        // Nothing named up to the first link past the next guidance point: the first link's names.
        {"nothing named in reach", 1000, true, true, true, true, "Joined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Describe(kRoute);
        Link(2, 0).m_timeDistance.SetDistanceM(c.firstLength, CRDTimeDistance::ETDSUnrestricted);
        Link(2, 0).m_attributes.m_bRamp = c.firstRamp;
        Link(2, 1).m_attributes.m_bJoinedLink = c.secondJoined;
        if (c.firstJoinedNamed) {
            Link(2, 0).m_attributes.m_bJoinedLink = true;
            Link(2, 0).m_attributes.m_names = LinkNames({{u"Joined", 0, 255}});
        }
        if (c.unnamedAfter)
            Link(3, 0).m_attributes.m_names.clear();
        EXPECT_TRUE(After());
        EXPECT_EQ(Texts(Element(1).m_guidance.GetAttributes().GetNames()), c.announced);
        // The attributes are the first link's after the guidance point.
        EXPECT_EQ(Element(1).m_guidance.GetAttributes().GetClass(), IRDRouteLinkAttributes::EClass(4));
    }
}

TEST_F(NextStreetNames, LinksOfOtherTypesAreSkippedAndSignNumbersTakeTheirCountrysPriority)
{
    Describe(kRoute);
    // A public-transport link first: neither its attributes nor its names count.
    Link(2, 0).m_linkType = 1;
    Link(2, 0).m_attributes.m_names = LinkNames({{u"Bus", 0, 255}});
    Link(2, 1).m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(6);
    Link(2, 1).m_attributes.m_region = "ZZZ";
    AddSign(Element(1), "A5", 2, 1, 1);
    AddSign(Element(1), "X1", 2, 1, 0x105);
    AddSign(Element(1), "Other exit", 2, 2, 1);
    AddSign(Element(1), "Berlin", 1, 1, 0);
    EXPECT_TRUE(After());
    const CRDGuidance& g = Element(1).m_guidance;
    EXPECT_EQ(g.GetAttributes().GetClass(), IRDRouteLinkAttributes::EClass(6));
    // Without a loaded link the country is "ZZZ": type 1 ranks 9 there; 0x105 has no shield and
    // keeps its low byte, so it comes first and alone.
    ASSERT_EQ(Texts(g.GetAttributes().GetNames()), "X1");
    EXPECT_EQ(g.GetAttributes().GetNames()[0].m_ucPriority, 5);
    EXPECT_EQ(g.GetAttributes().GetNames()[0].m_uiKind, 0x105u);
}

TEST_F(NextStreetNames, IntoARoundaboutTheRoadsNamesBeatTheSignNumbers)
{
    for (const G::EDirection direction : {G::EDRight, G::EDRoundaboutExit}) {
        SCOPED_TRACE(direction);
        Describe(kRoute);
        Link(2, 0).m_attributes.m_names = LinkNames({{u"A7", 1, 3}});
        Link(2, 0).m_attributes.m_region = "DEU";
        Element(1).m_guidance.m_guidanceDirection.m_eDirection = direction;
        Element(1).m_guidance.m_signs.Reset();
        AddSign(Element(1), "A5", 2, 1, 1);
        EXPECT_TRUE(After());
        EXPECT_EQ(Texts(Element(1).m_guidance.GetAttributes().GetNames()), direction == G::EDRight ? "A5" : "A7");
    }
}


TEST_F(NextStreetNames, TheBackwardPassNamesTheRoadAfterEveryGuidancePointOfMapSegments)
{
    Describe(R"(
W 45 7
W 46 8
W 47 9
S 0 1
E 22 type=0
E 10 type=0
L 1 d=100,0,0 name=First_St
E 8 type=0
L 2 d=100,0,0 name=Second_St
E 24 type=0
L 3 d=50,0,0 name=Bus_Lane
L 4 d=50,0,0 name=Fourth_St
L 5 d=50,0,0
S 1 2
E 23 type=0
E 10 type=0
L 6 d=100,0,0 name=Other_St
E 25 type=0
L 7 d=100,0,0 name=Last_St
)");
    CRDSegment& map = static_cast<CRDSegment&>(*Description().m_segments[0]);
    map.m_segmentType = 0;
    static_cast<CRDRouteLink&>(*map.m_routeElements[3]->GetRouteLinks()[0]).m_linkType = 1;
    const char* const regions[] = {"BUS", "AUT", "FRA"};
    for (size_t l = 0; l < 3; ++l)
        static_cast<CRDRouteLink&>(*map.m_routeElements[3]->GetRouteLinks()[l]).m_attributes.m_region = regions[l];
    // Without a link loader no signpost is found; the pass goes on.
    EXPECT_TRUE(m_builder.AddEnhancedFeatures());
    const auto names = [&](size_t s, size_t e) {
        return Texts(Description().m_segments[s]->GetRouteElements()[e]->GetGuidance().GetAttributes().GetNames());
    };
    EXPECT_EQ(names(0, 0), "First St");
    EXPECT_EQ(names(0, 1), "Second St");
    // The public-transport link after the guidance point is skipped.
    EXPECT_EQ(names(0, 2), "Fourth St");
    // The destination keeps the region of its first map link.
    EXPECT_STREQ(map.m_routeElements[3]->GetGuidance().GetAttributes().GetRegion(), "AUT");
    EXPECT_EQ(names(0, 3), "");
    // A segment of another type is left alone.
    EXPECT_EQ(names(1, 0), "");
    EXPECT_EQ(names(1, 1), "");
}


// A map whose link "s" carries a signpost seen from "in": one route number A7 of shield type 1 for
// the route's own exit (control word 0x0092: type 2, connection 1, column 1).
std::string SignedMapJson()
{
    const auto link = [](const std::string& name, const std::string& signs, int x) {
        return R"({"name": ")" + name + R"(", "length": 100, "points": [[)" + std::to_string(x) + ", 0], [" +
               std::to_string(x + 10) + R"(, 0]], "signs": [)" + signs + "]}";
    };
    return R"({"worldMap": "WM_7.map", "sections": [{"id": 0, "baseValues": {"versionLow": 7, "versionHigh": 0,
        "provider": 2, "linkMaxPoints": 500, "linkMaxShapePoints": 8, "addrMatchA": 65545, "addrMatchB": 65555,
        "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3, "dataTypes": [{"type": 2, "params": [[0, 10]]}]}},
        {"id": 10, "hex": "00"}],
      "routing": {"levelShift": 2, "zoneLevel": 6, "regions": [{"file": "Data/Maps/b.cmap", "id": 1, "version": 7,
        "tiles": [{"column": 4000, "row": 2000, "links": [)" +
           link("in", "", 0) + "," + link("s", R"({"from": "in", "scheme": 0, "text": "\u00921A7"})", 10) + "," +
           link("out", "", 20) + "]}]}]}}";
}

TEST_F(NextStreetNames, TheSignpostIsReadBeforeTheNamesOfTheSameGuidancePoint)
{
    qortest::RoutingMapTree map;
    ASSERT_TRUE(map.OpenJson(SignedMapJson())) << map.Error();
    pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
    ASSERT_TRUE(tools);
    CLinkDD loader(*tools, 50);
    const auto id = [&](const char* name) { return std::to_string(map.Id(name)); };
    // The road after the guidance point has no name of its own.
    Describe("S\nE 22 type=0\nE 10 type=0\nL " + id("in") + " d=100,0,0\nE 7 type=0\nL " + id("s") +
             " d=100,0,0\nL " + id("out") + " d=100,0,0\nE 25 type=0\nL " + id("out") + " d=100,0,0\n");
    static_cast<CRDSegment&>(*Description().m_segments[0]).m_segmentType = 0;
    CRDBuilder builder(tools.get(), m_route.get(), &m_preferences, nullptr, nullptr);
    builder.m_pLinkDD = &loader;
    EXPECT_TRUE(builder.AddEnhancedFeatures());
    const CRDGuidance& g = Element(1).m_guidance;
    ASSERT_TRUE(g.HasSigns());
    // Announced from the sign; the map knows no country of the loaded link: "ZZZ", where type 1
    // ranks 9.
    ASSERT_EQ(Texts(g.GetAttributes().GetNames()), "A7");
    EXPECT_EQ(g.GetAttributes().GetNames()[0].m_ucPriority, 9);
    EXPECT_EQ(g.GetAttributes().GetNames()[0].m_uiKind, 1u);
}

} // namespace RDNextStreetNames_test
} // namespace
