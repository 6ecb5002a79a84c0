// The search for the signpost seen from the route: signs stored with the link behind a guidance
// point in a map of the routing map writer, naming the link from which they are seen.
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RDBuilder.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteIterator.h>

#include <DBTools/DBTools.h>

#include "support/PlatformFixture.h"
#include "support/RouteDescriptionFixture.h"
#include "support/RoutingMapTestSupport.h"
#include "support/SignpostSamples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {
namespace RDSignpostSearch_test {

// The links of the tile: in1 and in2 lead to the guidance point, s lies behind it, j and out
// follow. Signs (JSON objects) are given for s and j.
std::string MapJson(const std::string& signsOfS, const std::string& signsOfJ)
{
    const auto link = [](const std::string& name, const std::string& signs, int x) {
        return R"({"name": ")" + name + R"(", "length": 100, "points": [[)" + std::to_string(x) + ", 0], [" +
               std::to_string(x + 10) + R"(, 0]], "signs": [)" + signs + "]}";
    };
    return R"({"worldMap": "WM_7.map", "sections": [{"id": 0, "baseValues": {"versionLow": 7, "versionHigh": 0,
        "provider": 2, "linkMaxPoints": 500, "linkMaxShapePoints": 8, "addrMatchA": 65545, "addrMatchB": 65555,
        "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3, "dataTypes": [{"type": 2, "params": [[0, 10]]}]}},
        {"id": 6, "signSchemes": [[1, 2, 3, 4, 5, 6, 7, 8, 9]]},
        {"id": 10, "hex": "00"}],
      "routing": {"levelShift": 2, "zoneLevel": 6, "regions": [{"file": "Data/Maps/b.cmap", "id": 1, "version": 7,
        "tiles": [{"column": 4000, "row": 2000, "links": [)" +
           link("in1", "", 0) + "," + link("in2", "", 10) + "," + link("s", signsOfS, 20) + "," +
           link("j", signsOfJ, 30) + "," + link("out", "", 40) + "]}]}]}}";
}

// A sign record: seen from the named link, one destination item of text (control word 0x0081:
// type 1, column 1), or the raw item text when given.
std::string SignJson(const std::string& from, const std::string& text, int scheme = 0, const std::string& spoken = "")
{
    std::string json = R"({"from": ")" + from + R"(", "scheme": )" + std::to_string(scheme) + R"(, "text": ")" + text + "\"";
    if (!spoken.empty())
        json += R"(, "spoken": ")" + spoken + "\"";
    return json + "}";
}

// A UTF-16 text as a JSON string's contents, every unit but letters and digits escaped.
std::string JsonEscaped(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
            out += char(c);
            continue;
        }
        char unit[8];
        std::snprintf(unit, sizeof unit, "\\u%04x", unsigned(c));
        out += unit;
    }
    return out;
}

class SignpostSearchTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        Close();
        PlatformTest::TearDown();
    }
    void Close()
    {
        m_builder.reset();
        m_linkDD.reset();
        m_route.reset();
        m_tools.reset();
        m_map.reset();
    }
    void Open(const std::string& signsOfS, const std::string& signsOfJ)
    {
        m_map = std::make_unique<qortest::RoutingMapTree>();
        ASSERT_TRUE(m_map->OpenJson(MapJson(signsOfS, signsOfJ))) << m_map->Error();
        m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_map->Reader());
        ASSERT_TRUE(m_tools);
        m_linkDD = std::make_unique<CLinkDD>(*m_tools, 50);
        m_route = pz::make_shared<CBaseRoute>(uint8(0), uint32(0));
        m_builder = std::make_unique<CRDBuilder>(m_tools.get(), m_route.get(), nullptr, nullptr, nullptr);
        m_builder->m_pLinkDD = m_linkDD.get();
    }
    // The route in1 (600 m), in2 (distance in2), then s behind the guidance point of element 1;
    // j and out follow s in its element, or with split j starts the next element.
    void Route(uint32 in2, bool split, uint64 sId = 0)
    {
        const auto id = [&](const char* name) { return std::to_string(m_map->Id(name)); };
        const std::string text = "S\nE 22\nE 10\nL " + id("in1") + " d=600,0,0\nL " + id("in2") + " d=" +
                                 std::to_string(in2) + ",0,0\nE 7\nL " + (sId ? std::to_string(sId) : id("s")) +
                                 " d=200,0,0\n" + (split ? "E 8\n" : "") + "L " + id("j") + " d=20,0,0\nL " +
                                 id("out") + " d=50,0,0\nE 25\nL " + id("out") + " d=50,0,0\n";
        qortest::DescribedText built = qortest::DescriptionFromText(text);
        ASSERT_TRUE(built.error.empty()) << built.error;
        Description().m_segments = built.description->m_segments;
    }
    CRouteDescription& Description() { return *static_cast<CRouteDescription*>(m_route->GetDescription()); }
    CRDRouteElement& Element(size_t i)
    {
        return *static_cast<CRDRouteElement*>(Description().m_segments[0]->GetRouteElements()[i].get());
    }
    CRDRouteLink& Link(size_t element, size_t i)
    {
        return *static_cast<CRDRouteLink*>(Element(element).m_routeLinks[i].get());
    }
    // AddSignposts for the guidance point of element 1.
    bool Search()
    {
        IRDRevIterRL behind = Description().findRL(qortest::IndexAt(0, 2, 0), IRDIteratorBase::EIBRoute);
        return m_builder->AddSignposts(Element(1), behind);
    }
    const CRDSigns& Signs() { return Element(1).m_guidance.m_signs; }

    std::unique_ptr<qortest::RoutingMapTree> m_map;
    pz::shared_ptr<CDBTools> m_tools;
    std::unique_ptr<CLinkDD> m_linkDD;
    pz::shared_ptr<CBaseRoute> m_route;
    std::unique_ptr<CRDBuilder> m_builder;
};

TEST_F(SignpostSearchTest, SeenFromLinksBeforeTheGuidancePoint)
{
    struct Case {
        const char* name;
        std::string signsOfS, signsOfJ;
        uint32 in2;
        int junction; // s is 1 part of an intersection, 2 a joined link
        bool split;
        const char* towards;
    } cases[] = {
        {"just before", SignJson("in2", "\\u0081Hamburg"), "", 5000, 0, false, "Hamburg"},
        // The reach counts the links passed before the seen-from link.
        {"1000 m between", SignJson("in1", "\\u0081Hamburg"), "", 1000, 0, false, "Hamburg"},
        {"1001 m between", SignJson("in1", "\\u0081Hamburg"), "", 1001, 0, false, ""},
        {"not on the route", SignJson("out", "\\u0081Hamburg"), "", 10, 0, false, ""},
        // A later record replaces an earlier one.
        {"later wins", SignJson("in2", "\\u0081Hamburg") + "," + SignJson("in1", "\\u0081Bremen"), "", 10, 0, false,
         "Bremen"},
        // Without sign content the record is not used and the search moves into the junction.
        {"no content", SignJson("in2", "\\u0084Zentrum"), SignJson("in2", "\\u0081Kiel"), 10, 1, false, "Kiel"},
        {"inside the junction", "", SignJson("in2", "\\u0081Kiel"), 10, 1, false, "Kiel"},
        {"joined link", "", SignJson("in2", "\\u0081Kiel"), 10, 2, false, "Kiel"},
        {"not a junction", "", SignJson("in2", "\\u0081Kiel"), 10, 0, false, ""},
        {"end of the element", "", SignJson("in2", "\\u0081Kiel"), 10, 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Close();
        ASSERT_NO_FATAL_FAILURE(Open(c.signsOfS, c.signsOfJ));
        ASSERT_NO_FATAL_FAILURE(Route(c.in2, c.split));
        Link(2, 0).m_attributes.m_bPartOfIntersection = c.junction == 1;
        Link(2, 0).m_attributes.m_bJoinedLink = c.junction == 2;
        EXPECT_TRUE(Search());
        EXPECT_STREQ(Signs().GetDescription(false).GetPtr(), c.towards);
        EXPECT_EQ(Element(1).m_guidance.HasSigns(), *c.towards != 0);
    }
}

TEST_F(SignpostSearchTest, StopsOnOtherLinkTypesAndFailedLoads)
{
    ASSERT_NO_FATAL_FAILURE(Open(SignJson("in2", "\\u0081Hamburg"), ""));
    ASSERT_NO_FATAL_FAILURE(Route(10, false));
    Link(2, 0).m_linkType = 4;
    EXPECT_TRUE(Search());
    EXPECT_FALSE(Element(1).m_guidance.HasSigns());

    Close();
    ASSERT_NO_FATAL_FAILURE(Open(SignJson("in2", "\\u0081Hamburg"), ""));
    // A link of the tile past its last record.
    ASSERT_NO_FATAL_FAILURE(Route(10, false, (m_map->Id("s") & ~0xFFFFFFFFull) | 0xFFFFF0u));
    EXPECT_FALSE(Search());
    EXPECT_FALSE(Element(1).m_guidance.HasSigns());
}

TEST_F(SignpostSearchTest, ColoursAndSpokenFormsFromTheMap)
{
    struct Case {
        int scheme;
        uint32 background;
    } cases[] = {
        {1, 0xFF010203u},
        // Past the map's table: not read; without country data the sign keeps its colours.
        {2, 0xFFFFFFFFu},
        {0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        Close();
        ASSERT_NO_FATAL_FAILURE(
            Open(SignJson("in2", "\\u0081Hamburg\\u0007\\u0082\\u00313", c.scheme, "\\u0014hambUrk\\u0007\\u0015dRaI"), ""));
        ASSERT_NO_FATAL_FAILURE(Route(10, false));
        EXPECT_TRUE(Search());
        const CRDSigns& signs = Signs();
        ASSERT_EQ(signs.GetSigns().size(), 2u);
        EXPECT_EQ(signs.GetBackgroundColor(), c.background) << c.scheme;
        EXPECT_STREQ(signs.GetSigns()[0]->GetTextPhoneme().GetPtr(), "S[eng-GBR-Latn]Hamburg\bP[eng-GBR-Latn](hambUrk)");
        EXPECT_STREQ(signs.GetSigns()[1]->GetTextPhoneme().GetPtr(), "R[eng-GBR-Latn]3\bP[eng-GBR-Latn](dRaI)");
        EXPECT_EQ(signs.GetSigns()[1]->GetShieldType(), 1u);
    }
}

// The sample signs reach the guidance point as the parser reads their texts directly: the map
// keeps every unit of the text, and hands the spoken form out behind its language tag.
TEST_F(SignpostSearchTest, SampleSignsThroughTheMap)
{
    for (const qortest::TSignpostSample& sample : qortest::SignpostSamples()) {
        SCOPED_TRACE(sample.name);
        Close();
        std::string sign = R"({"from": "in2", "scheme": )" + std::to_string(sample.scheme) + R"(, "text": ")" +
                           JsonEscaped(sample.text) + "\"";
        if (!sample.spoken.empty())
            sign += R"(, "spoken": ")" + JsonEscaped(sample.spoken) + "\"";
        ASSERT_NO_FATAL_FAILURE(Open(sign + "}", ""));
        ASSERT_NO_FATAL_FAILURE(Route(10, false));
        EXPECT_TRUE(Search());

        CRDSigns direct;
        const std::u16string phonemes =
            sample.spoken.empty() ? u"S[eng-GBR-Latn]" : u"P[eng-GBR-Latn](" + sample.spoken + u")";
        const bool content = CRDBuilder::ProcessSignpostInformation(pz::StringW(phonemes.c_str()),
                                                                    pz::StringW(sample.text.c_str()), m_tools.get(), &direct);
        const CRDSigns& found = Signs();
        ASSERT_EQ(found.GetSigns().size(), content ? direct.GetSigns().size() : 0u);
        for (size_t i = 0; i < found.GetSigns().size(); ++i) {
            EXPECT_STREQ(found.GetSigns()[i]->GetText().GetPtr(), direct.GetSigns()[i]->GetText().GetPtr());
            EXPECT_STREQ(found.GetSigns()[i]->GetTextPhoneme().GetPtr(), direct.GetSigns()[i]->GetTextPhoneme().GetPtr());
            EXPECT_EQ(found.GetSigns()[i]->GetRow(), direct.GetSigns()[i]->GetRow());
            EXPECT_EQ(found.GetSigns()[i]->GetColumn(), direct.GetSigns()[i]->GetColumn());
        }
        EXPECT_STREQ(found.GetDescription(true).GetPtr(), direct.GetDescription(true).GetPtr());
    }
}

} // namespace RDSignpostSearch_test
} // namespace
