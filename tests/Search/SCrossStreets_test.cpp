#include "support/CaptureLog.h"
#include "support/CrossStreetTown.h"
#include "support/DBReaderTestSupport.h"
#include "support/LocationRecordsFixture.h"
#include "support/LocationRecordsTestSupport.h"

#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace SCrossStreets_test {

using qortest::ELocRecordForm;
using qortest::LocationRecordsMap;

// A small town of one tile: "Main" runs over links 0, 1 and 2, which close a loop; "Oak-Lane"
// (3) meets it at link 0's end, an unnamed link (4) at link 0's start and "Elm" (5) at link 2's
// start. Every link has two connections at each end (start-node ones first).
class CrossStreets : public qortest::LocationRecordsTest {
protected:
    struct TReport {
        std::u16string name;
        pz::Vec2<int> position;
        uint32 nameTile;
    };
    void TearDown() override
    {
        m_pLink.reset();
        LocationRecordsTest::TearDown();
    }
    void Build()
    {
        LocationRecordsMap& map = Map(ELocRecordForm::ePlain, 0, true);
        const uint32 main = map.AddName(u"Main"), oak = map.AddName(u"Oak-Lane"), elm = map.AddName(u"Elm");
        const uint32 none = 0xFFFFFFFFu;
        m_At = qortest::WriteTown(map, {{main, {2, 4}, {1, 3}},
                                        {main, {0, 3}, {2, 5}},
                                        {main, {1, 5}, {0, 4}},
                                        {oak, {0, 1}, {0, 1}},
                                        {none, {0, 1}, {0, 1}},
                                        {elm, {0, 1}, {0, 1}}});
    }
    // Runs the walk from link 0 with the results' crossings and examined links emptied; the
    // crossings it stored become the reports.
    bool Walk(const std::vector<std::u16string>& addressLine = {})
    {
        for (const std::u16string& t : addressLine) {
            CSKeywordTokens::Token token;
            token.m_text.SetString(t.c_str());
            token.m_bAddressLine = 1;
            m_pTokens->m_auxTokens.push_back(token);
        }
        m_pResults->m_crossings.clear();
        m_pResults->m_crossLinks.clear();
        // The crossing query names the street after its carriage return.
        if (!m_FilterSet)
            m_pResults->m_streetNameFilter = u"Main";
        m_pLink.reset(new DBReader::TLinkAllDataEx(&m_pMap->Reader()));
        const uint32 tile = LocationRecordsMap::NodeTile();
        EXPECT_GE(m_pMap->Reader().ReadLinkDraw(tile, m_At[0], nullptr, m_pLink.get(), 35, nullptr,
                                                m_pMap->Tools().GetCustomization(), 0),
                  1);
        const bool ok = m_pMaps->CheckLinkCrossings(*m_pLink, m_At[0], tile, pz::StringW(u"Main"));
        m_Inserted = m_pResults->m_crossLinks.size();
        m_Reports.clear();
        for (const CSSearchResults::Crossing& c : m_pResults->m_crossings)
            m_Reports.push_back({c.m_name, c.m_position, c.m_adminId});
        return ok;
    }
    bool m_FilterSet = false; // Walk keeps the filter a test set
    std::vector<pz::Vec2<int>> Shape(uint32 link) const
    {
        DBReader::TLinkAllDataEx l(&m_pMap->Reader());
        EXPECT_GE(m_pMap->Reader().ReadLinkDraw(LocationRecordsMap::NodeTile(), m_At[link], nullptr, &l, 35, nullptr,
                                                m_pMap->Tools().GetCustomization(), 0),
                  1);
        return std::vector<pz::Vec2<int>>(l.m_pPoints, l.m_pPoints + l.m_nNumPoints);
    }

    std::vector<uint32> m_At;
    std::unique_ptr<DBReader::TLinkAllDataEx> m_pLink;
    size_t m_Inserted = 0;
    std::vector<TReport> m_Reports;
};

// The walk follows "Main" round its loop and reports the other named streets where they meet it
// (the start node's point for a start-node connection, the end node's for an end-node one);
// address-line tokens must start a word of the crossing's name, a hyphen counting as a word break.
TEST_F(CrossStreets, WalkAlongTheStreetReportsItsCrossings)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> addressLine;
        std::vector<std::u16string> reported;
    } cases[] = {
        {"no address line: every other name", {}, {u"Oak-Lane", u"Elm"}},
        {"token after a hyphen", {u"Lane"}, {u"Oak-Lane"}},
        {"token at the start", {u"elm"}, {u"Elm"}},
        {"token inside a word", {u"ak"}, {}},
        {"every token must occur", {u"Oak", u"Elm"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        Open();
        m_Reports.clear();
        m_Inserted = 0;
        ASSERT_TRUE(Walk(c.addressLine)) << m_pEngine->m_error;
        std::vector<std::u16string> names;
        for (const TReport& r : m_Reports)
            names.push_back(r.name);
        EXPECT_EQ(names, c.reported);
        EXPECT_EQ(m_Inserted, 6u) << "each link once, the loop ends";
        for (const TReport& r : m_Reports) {
            // Oak-Lane leaves link 0's end node, Elm link 2's start node; through single precision.
            const pz::Vec2<int> p = r.name == u"Oak-Lane" ? Shape(0).back() : Shape(2).front();
            EXPECT_EQ(std::make_pair(r.position.x, r.position.y), std::make_pair(int(float(p.x)), int(float(p.y))));
            EXPECT_EQ(r.nameTile, m_pMap->Reader().GetResourceTileId(LocationRecordsMap::NodeTile(),
                                                                     DBReader::TMapDataTypes(5)));
        }
    }
}

// The name filter's refusal, a cancelled request and an unreadable route record end the walk
// with false.
TEST_F(CrossStreets, EndsOfTheWalk)
{
    Build();
    Open();

    // A query naming another street, or none, refuses this one.
    m_FilterSet = true;
    for (const char16_t* filter : {u"Elm", u"Mai", u""}) {
        m_pResults->m_streetNameFilter = filter;
        m_Reports.clear();
        EXPECT_FALSE(Walk());
        EXPECT_TRUE(m_Reports.empty());
    }
    m_FilterSet = false;

    m_pInfo->Abort();
    EXPECT_FALSE(Walk());
    EXPECT_EQ(m_pEngine->m_error, 11);
}

TEST_F(CrossStreets, UnreadableRouteRecordFailsWithTwelve)
{
    Build();
    Open();
    m_pLink.reset(new DBReader::TLinkAllDataEx(&m_pMap->Reader()));
    m_pResults->m_streetNameFilter = u"Main";
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_pMaps->CheckLinkCrossings(*m_pLink, 5000, LocationRecordsMap::NodeTile(), pz::StringW(u"Main")));
    EXPECT_EQ(m_pEngine->m_error, 12);
    EXPECT_FALSE(log.Matching("Route record at index 5000 and tile").empty());
}

} // namespace SCrossStreets_test
} // namespace
