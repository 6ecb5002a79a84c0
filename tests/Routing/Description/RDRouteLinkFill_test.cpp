// A route link filled from the map: failures, the clipped shape with its altitudes, names in
// shield order, flags, speed limits with the conditions of the driven direction, the access
// marks of the request, and time and distance with and without a calculation link.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <DBTools/HelperFunctions.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/Math/Math.h>
#include <DBTools/CountryData.h>
#include <Routing/Helpers/RoutingHelpers.h>

#include "Platform/IO/FileTestUtil.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/CountriesResource.h"
#include "support/RouteLinkFillFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RDRouteLinkFill_test {

using qortest::RouteLinkFillTest;

// The tests fill one link again and again through Assign, so values left from an earlier fill
// would show in the next. Expectations come from the same map record by way of Draw, and a test
// may change that record before it fills the link with m_linkDD as the loader.
class RouteLinkAssign : public RouteLinkFillTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be up before Open can bring in the map with the links.
        RouteLinkFillTest::SetUp();
        Open(qortest::FillLinks());
        m_owner = std::make_unique<CRDRouteLink>();
        m_link = m_owner.get();
    }
    // The link's coordinates and names live on the platform heap, whose report comes first.
    void TearDown() override
    {
        m_owner.reset();
        RouteLinkFillTest::TearDown();
    }
    std::vector<pz::Vec2<int>> Shape(const std::string& name)
    {
        // The points are copied out of the record, in the order the map stores them, so a backward
        // drive has to return them reversed.
        const DBReader::TLinkAllData& d = Draw(name);
        return std::vector<pz::Vec2<int>>(d.m_pPoints, d.m_pPoints + d.m_nNumPoints);
    }
    pz::Vec2<int> PointAt(const std::vector<pz::Vec2<int>>& shape, double percent)
    {
        int segment = 0;
        // The expected cut comes from the helper the map tools offer, so the tests check which
        // percentages are cut and in what order, not the geometry of the cut itself. The
        // const_cast is there because the helper takes a non-const pointer.
        return CHelperFunctions::_GetPointFromPercent(const_cast<CWGS84Utils*>(&m_tools->GetWGS84Utils()),
                                                      shape.data(), int(shape.size()), percent, segment);
    }
    // Coordinates are compared as integers, so the points can be tested for equality without a
    // tolerance.
    static pz::Vec2<int> Units(const ICoordinate* c) { return c->Vec2iN(); }
    std::unique_ptr<CRDRouteLink> m_owner;
    CRDRouteLink* m_link = nullptr;
};

// The samples of "e" as a polyline of (metres, height), read by plain linear interpolation: the
// last span is the 50 m from 200 m to the link's end.
float Height(double w)
{
    // The last span is half as long as the others, so an altitude worked out with a fixed 100 m
    // step goes wrong there. At 225 m the height is 40 + 30 * 25 / 50 = 55; with a step of 100 it
    // would be 47.5.
    const double at[4] = {0, 100, 200, 250}, h[4] = {10, 20, 40, 70};
    // Distances at or before the start take the first sample, and those at or past 250 m leave the
    // loop and take the last. Small rounding in the summed distances thus never leads outside the
    // arrays.
    if (w <= 0)
        return float(h[0]);
    for (int i = 0; i < 3; ++i)
        if (w < at[i + 1])
            return float(h[i] + (h[i + 1] - h[i]) * (w - at[i]) / (at[i + 1] - at[i]));
    return float(h[3]);
}

TEST_F(RouteLinkAssign, FailuresLeaveTheLinkAsResetMadeIt)
{
    struct Case {
        const char* what;
        uint64 id;
        bool tools;
    };
    // The third case below keeps the upper 32 bits of this id, the tile, and replaces the lower
    // half with a record number too high for it. The tile is found and the record is not, unlike
    // in the last case, where the tile itself is absent.
    const uint64 e = Id("e");
    const Case cases[] = {
        {"id all ones", ~uint64(0), true},
        {"no tools", e, false},
        {"a record beyond the tile's links", (e >> 32) << 32 | 0xFFFFF0u, true},
        {"a tile the map has not", uint64(0x12345u) << 32, true},
    };
    for (const Case& c : cases) {
        // Both ways of reading are tried, since a failure has to leave the same state with a
        // loader as without one.
        for (CLinkDD* loader : {static_cast<CLinkDD*>(nullptr), m_linkDD.get()}) {
            SCOPED_TRACE(std::string(c.what) + (loader ? " with a loader" : " without"));
            // A filled link first, so that a failure that forgets the reset shows.
            ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), nullptr, e, 0, 100, nullptr, nullptr));
            EXPECT_FALSE(IRDRouteLink::Assign(*m_link, c.tools ? m_tools.get() : nullptr, loader, c.id, 0, 100, nullptr,
                                              nullptr));
            // All ones is the id of a reset link and 6 its link type. Together with the empty
            // geometry and the invalid time and distance they show that nothing of the filled link
            // stayed behind.
            EXPECT_EQ(m_link->GetUUID(), ~uint64(0));
            EXPECT_EQ(m_link->m_linkType, 6u);
            EXPECT_TRUE(m_link->GetGeometryRaw().empty());
            EXPECT_FALSE(m_link->m_timeDistance.IsValid());
        }
    }
}

// Clipping and altitudes, with and without a loader (the loader's record is the map's).
TEST_F(RouteLinkAssign, ClipsTheUsedPartAndInterpolatesItsAltitudes)
{
    const std::vector<pz::Vec2<int>> shape = Shape("e");
    ASSERT_EQ(shape.size(), 3u);
    const uint32 length = Length("e");
    // The expected distances in the table and the samples in Height both rest on this length of
    // 250 m.
    ASSERT_EQ(length, 250u);
    struct Case {
        const char* what;
        // The order of the two percentages gives the direction: from 75 to 25 drives the middle
        // half backward.
        double from, to;
        // The expected points, in driving order, and the distance of the first from the start.
        std::vector<pz::Vec2<int>> points;
        // Measured along the stored direction even when driving backward, so a whole backward
        // drive begins at 250.
        double firstW;
    };
    const Case cases[] = {
        {"whole, forward", 0, 100, {shape[0], shape[1], shape[2]}, 0},
        {"whole, backward", 100, 0, {shape[2], shape[1], shape[0]}, 250},
        {"25 to 75", 25, 75, {PointAt(shape, 25), shape[1], PointAt(shape, 75)}, 62.5 + 0.5},
        {"75 to 25", 75, 25, {PointAt(shape, 75), shape[1], PointAt(shape, 25)}, 187.5 + 0.5},
        {"10 to 40, one segment", 10, 40, {PointAt(shape, 10), PointAt(shape, 40)}, 25},
        {"from 60 to the end", 60, 100, {PointAt(shape, 60), shape[2]}, 150},
    };
    for (const Case& c : cases) {
        for (CLinkDD* loader : {static_cast<CLinkDD*>(nullptr), m_linkDD.get()}) {
            SCOPED_TRACE(std::string(c.what) + (loader ? " with a loader" : " without"));
            ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), loader, Id("e"), c.from, c.to, nullptr, nullptr));
            const pz::vector<ICoordinate*>& raw = m_link->GetGeometryRaw();
            ASSERT_EQ(raw.size(), c.points.size());
            // Without a calculation link the direction comes from the percentages alone.
            const bool backward = c.to < c.from;
            EXPECT_EQ(m_link->GetInverse(), backward);
            // The distance of the first point is rounded to whole metres before altitudes are
            // read. 25 percent of 250 is 62.5, and 62.5 + 0.5 floored is 63; 75 percent gives 188
            // in the same way. The later distances are added unrounded.
            double w = std::floor(c.firstW);
            for (size_t i = 0; i < raw.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(Units(raw[i]), c.points[i]);
                if (i) {
                    const double d = CWGS84Utils::GetDistMFromWGS84(c.points[i - 1], c.points[i]);
                    // Driving backward walks down the samples, so the distance shrinks from point
                    // to point. From 188 m it falls towards 63 m.
                    w += backward ? -d : d;
                }
                ASSERT_TRUE(raw[i]->HasAltitude());
                // The tolerance of a millimetre allows for float altitudes. It is tight enough to
                // notice a start that was not rounded: half a metre changes the height by at least
                // 0.05.
                EXPECT_NEAR(raw[i]->GetAltitude(), Height(w), 1e-3) << "w = " << w;
            }
        }
    }
}

TEST_F(RouteLinkAssign, ADraftGivesOnlyTheBoxOfTheUsedPoints)
{
    const std::vector<pz::Vec2<int>> shape = Shape("e");
    // Detail level 1 asks for a draft. The loader, the calculation link and the percentages are
    // passed as for a full result, so the missing geometry comes from the preferences.
    m_preferences.m_resultDetails = qor::ERouteResultDetails(1);
    // The record gets two names so that the empty list below shows names being left out of a
    // draft, and not a link that had none.
    Draw("e").m_vecNames.resize(2);
    CRCLink* calc = AddLink("e");
    ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), 60, 100, calc, &m_preferences));
    EXPECT_TRUE(m_link->GetGeometryRaw().empty());
    EXPECT_TRUE(m_link->m_attributes.GetNames().empty());
    const pz::Vec2<int> from = PointAt(shape, 60);
    const pz::Envelope<int> box = m_link->GetEnvelopeIN();
    // The box covers the cut point at 60 percent and the end of the link. min and max are needed
    // because the link may run in any direction, while left and top are always the smaller values.
    EXPECT_EQ(box.left, std::min(from.x, shape[2].x));
    EXPECT_EQ(box.right, std::max(from.x, shape[2].x));
    EXPECT_EQ(box.top, std::min(from.y, shape[2].y));
    EXPECT_EQ(box.bottom, std::max(from.y, shape[2].y));
    // Without a calculation link a draft has no length.
    ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), 0, 100, nullptr, &m_preferences));
    // A full result would measure the shape here, but a draft keeps no points to measure and there
    // is no calculated length to fall back on.
    EXPECT_EQ(m_link->m_timeDistance.GetDistanceM(IRDTimeDistance::ETDTAll), 0u);
}

// A routing record without samples used to read a first sample of nothing.
TEST_F(RouteLinkAssign, ARecordWithoutSamplesGivesNoAltitudes)
{
    // Runs 0 to 100 and then 100 to 0, since the two directions start reading samples from
    // opposite ends.
    for (double from : {0.0, 100.0}) {
        ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), nullptr, Id("p"), from, 100 - from, nullptr, nullptr));
        // The shape is still complete; a record without samples costs the points their altitudes
        // and nothing else.
        ASSERT_EQ(m_link->GetGeometryRaw().size(), 3u);
        for (const ICoordinate* c : m_link->GetGeometryRaw()) {
            EXPECT_FALSE(c->HasAltitude());
            // This is the value a coordinate reports while it has no altitude, so callers should
            // ask HasAltitude before using the number.
            EXPECT_EQ(c->GetAltitude(), -32640.0);
        }
    }
}

TEST_F(RouteLinkAssign, TimeAndDistanceFromTheCalculationLinkOrTheShape)
{
    CRCLink* calc = AddLink("e");
    // 250 m at 12.5 m/s gives the 20 s expected below. The turn cost and the intermediate turns
    // are not zero, so the later fill without a calculation link can show that they are cleared.
    calc->m_nLengthM = 250;
    calc->m_dSpeedMS = 12.5;
    calc->m_nTurnCost = 7;
    calc->m_nIntermediateTurns = 2;
    ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), 0, 100, calc, nullptr));
    // The link type tells where the values came from: 0 with a calculation link, 3 without one,
    // and 6 on a reset link.
    EXPECT_EQ(m_link->m_linkType, 0u);
    const CRDTimeDistance& td = m_link->m_timeDistance;
    EXPECT_TRUE(td.IsValid());
    EXPECT_TRUE(td.m_bSplit);
    EXPECT_EQ(td.GetTimeS(CRDTimeDistance::ETDSUnrestricted), 20u);
    EXPECT_EQ(td.GetDistanceM(CRDTimeDistance::ETDSUnrestricted), 250u);
    // With no access marks on the calculation link, all the time belongs to the unrestricted part.
    EXPECT_EQ(td.GetTimeS(IRDTimeDistance::ETDTRestricted), 0u);
    EXPECT_EQ(m_link->GetTurnCost(), 7);
    EXPECT_EQ(m_link->GetIntermediate(), 2);
    EXPECT_DOUBLE_EQ(m_link->m_attributes.GetSpeedMS(), 12.5);
    // Inverse follows the calculation link, not the percentages.
    calc->m_bInverse = true;
    // The percentages still run from 0 to 100, which alone would mean forward, so the inverse flag
    // can only come from the calculation link.
    ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), 0, 100, calc, nullptr));
    EXPECT_TRUE(m_link->GetInverse());

    // Without one: the draw type's speed and the shape's own length, the box normalised.
    ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), nullptr, Id("e"), 100, 0, nullptr, nullptr));
    EXPECT_EQ(m_link->m_linkType, 3u);
    EXPECT_TRUE(m_link->GetInverse());
    EXPECT_EQ(m_link->GetTurnCost(), 0);
    EXPECT_TRUE(m_link->GetRecalculationAllowed());
    // Draw type 6 stands for 20 km/h, about 5.56 m/s, so the 250 m take about 45 s instead of the
    // 20 s of the calculation link.
    const double speed = DBReader::kSpeedLimitForDrawType[6] / 3.6;
    EXPECT_DOUBLE_EQ(m_link->m_attributes.GetSpeedMS(), speed);
    // The expected length is summed over the points the link returns, so it follows any rounding
    // they went through. It has to lie within 2 m of the nominal 250, and time and distance are
    // then compared exactly after rounding to whole units.
    double total = 0;
    const pz::vector<ICoordinate*>& raw = m_link->GetGeometryRaw();
    for (size_t i = 1; i < raw.size(); ++i) {
        double d = 0;
        pz::Math<double>::GetDistWGS84(raw[i - 1]->Vec2d(), raw[i]->Vec2d(), d);
        total += d;
    }
    EXPECT_NEAR(total, 250.0, 2.0);
    EXPECT_EQ(m_link->m_timeDistance.GetDistanceM(CRDTimeDistance::ETDSUnrestricted), uint32(std::lround(total)));
    EXPECT_EQ(m_link->m_timeDistance.GetTimeS(CRDTimeDistance::ETDSUnrestricted), uint32(std::lround(total / speed)));
    const pz::Envelope<int> box = m_link->GetEnvelopeIN();
    // The link was driven from its end to its start, so a box built from first and last point in
    // driving order could come out with its sides swapped.
    EXPECT_LT(box.left, box.right);
    EXPECT_LE(box.top, box.bottom);
    EXPECT_EQ(box.left, std::min(Units(raw.front()).x, Units(raw.back()).x));
}

// A draw type beyond the speed table used to read past it: it takes draw type 5's speed.
TEST_F(RouteLinkAssign, ADrawTypeBeyondTheSpeedTableTakesTheSpeedOfClassNone)
{
    // The change is made in the loader's record, so the Assign below has to pass m_linkDD; a read
    // without a loader takes the record from the map.
    Draw("e").m_ucDrawType = 40;
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), 0, 100, nullptr, nullptr));
    // Draw type 5 is also what GetMapDrawTypeFromClass gives for class 30, the class of a reset
    // record. Its speed is 20 km/h.
    EXPECT_DOUBLE_EQ(m_link->m_attributes.GetSpeedMS(), DBReader::kSpeedLimitForDrawType[5] / 3.6);
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    // The last assertion is the one compared, so others logged earlier in the same fill do not
    // disturb the test. The search text stops inside the condition, which leaves the rest of the
    // expression free to change.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("pLinkAllData->nbLinkDrawType < (sizeof(DBReader::kSpeedLimitForDrawType)"),
              std::string::npos);
}

TEST_F(RouteLinkAssign, NamesGoInShieldPriorityOrderWithPlainNamesLast)
{
    struct Name {
        const char16_t* text;
        uint32 kind;
    };
    // The list mixes plain names, kind 0, with route numbers out of order. 0x105 has bits above
    // the low byte: ranked by the full value it would be 261, but by its low byte it ranks as 5.
    const Name names[] = {{u"Main", 0}, {u"A3", 3}, {u"X", 0x105}, {u"B1", 1}, {u"Side", 0}};
    DBReader::TLinkAllData& draw = Draw("e");
    draw.m_vecNames.clear();
    for (const Name& n : names) {
        DBReader::TLinkName name;
        name.m_strName = n.text;
        name.m_uiKind = n.kind;
        // Priorities start at 0, so the ranks checked below must have been worked out during the
        // fill.
        name.m_ucPriority = 0;
        draw.m_vecNames.push_back(name);
    }
    ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), 0, 100, nullptr, nullptr));
    // No country data here: no shield, so the type's low byte ranks a route number.
    const std::vector<std::pair<std::u16string, uint8>> expected = {
        {u"B1", 1}, {u"A3", 3}, {u"X", 5}, {u"Main", 255}, {u"Side", 255}};
    const pz::vector<DBReader::TLinkName>& got = m_link->m_attributes.GetNames();
    ASSERT_EQ(got.size(), expected.size());
    // Both plain names get 255, the largest uint8, which puts them behind the route numbers. Main
    // stays ahead of Side as in the record, so equal ranks have to keep their order.
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(std::u16string(got[i].m_strName.GetString()), expected[i].first) << i;
        EXPECT_EQ(got[i].m_ucPriority, expected[i].second) << i;
    }
}

// The names as the map stores them, read without a loader.
TEST_F(RouteLinkAssign, WrittenNamesComeRankedFromTheMap)
{
    ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), nullptr, Id("n"), 0, 100, nullptr, nullptr));
    // These names were written into the map for link "n" and not set by the test. The ranks must
    // match those of the loader path: 1 and 3 from the low byte, 255 for the plain name.
    const std::vector<std::pair<std::u16string, uint8>> expected = {{u"B1", 1}, {u"A3", 3}, {u"Main", 255}};
    const pz::vector<DBReader::TLinkName>& got = m_link->m_attributes.GetNames();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(std::u16string(got[i].m_strName.GetString()), expected[i].first) << i;
        EXPECT_EQ(got[i].m_ucPriority, expected[i].second) << i;
    }
}

// With country data the link's country (unknown here, so "ZZZ") ranks route numbers by its
// shields' route priority; a type without a shield keeps its low byte.
TEST_F(RouteLinkAssign, RouteNumbersTakeTheirShieldsPriority)
{
    resourcewriter::TCountries countries;
    countries.images = {qortest::TinyCountryImage(8, 8, 0xFF)};
    resourcewriter::TCountry zzz;
    zzz.iso3 = "ZZZ";
    // The priorities reverse the order of the types: type 1 gets 7 and type 3 gets 2. Ranking by
    // the type itself would put B1 first, so the result shows which of the two was used.
    for (const std::pair<uint32_t, uint32_t>& typePriority : {std::make_pair(1u, 7u), std::make_pair(3u, 2u)}) {
        resourcewriter::TCountryShield shield;
        shield.type = typePriority.first;
        shield.routePriority = typePriority.second;
        zzz.shields.push_back(shield);
    }
    countries.countries = {zzz};
    countries.languages = {{"eng", {{"", {}}}, {}}};
    // The scratch directory has to outlive the resource's reading of the file, so it is declared
    // before the resource and lasts to the end of the test.
    qortest::FileScratch scratch;
    const std::string path = scratch / "Countries.proto";
    qortest::WriteCountriesFile(path, countries);
    pz::shared_ptr<CCountryDataResource> resource = CCountryDataResource::CreateInstance(
        pz::StringW(path.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
    ASSERT_TRUE(resource);
    DBReader::TLinkAllData& draw = Draw("e");
    draw.m_vecNames.clear();
    for (const std::pair<const char16_t*, uint32>& n :
         {std::make_pair(u"Main", 0u), std::make_pair(u"B1", 1u), std::make_pair(u"X", 0x105u), std::make_pair(u"A3", 3u)}) {
        DBReader::TLinkName name;
        name.m_strName = n.first;
        name.m_uiKind = n.second;
        draw.m_vecNames.push_back(name);
    }
    ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), 0, 100, nullptr, nullptr));
    // X has kind 0x105, for which no shield was written, so it keeps 5 and falls between the
    // shield priorities 2 and 7. Shield priorities and low bytes thus share one scale.
    const std::vector<std::pair<std::u16string, uint8>> expected = {{u"A3", 2}, {u"X", 5}, {u"B1", 7}, {u"Main", 255}};
    const pz::vector<DBReader::TLinkName>& got = m_link->m_attributes.GetNames();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(std::u16string(got[i].m_strName.GetString()), expected[i].first) << i;
        EXPECT_EQ(got[i].m_ucPriority, expected[i].second) << i;
    }
    // Undone at the end because the test of the low-byte ranks,
    // NamesGoInShieldPriorityOrderWithPlainNamesLast, needs to run without country data.
    CCountryDataResource::RemoveCreateCallback();
}

TEST_F(RouteLinkAssign, RegionKeepsThreeCharacters)
{
    for (const std::pair<const char16_t*, std::string>& c :
         {std::make_pair(u"BY", std::string("BY")), std::make_pair(u"NSWX", std::string("NSW"))}) {
        // The name from the map is wide text and the region is a short narrow one, so longer names
        // are cut: "NSWX" becomes "NSW", while "BY" fits and stays as it is.
        Draw("e").m_strAdminName = c.first;
        ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), 0, 100, nullptr, nullptr));
        EXPECT_EQ(std::string(m_link->m_attributes.m_region.GetPtr()), c.second);
    }
}

TEST_F(RouteLinkAssign, FlagsFollowTheAttributeWord)
{
    struct Case {
        uint32 f;
        // The expected values in the order of the rows. One-way comes from bit 11 or bit 12. Bits
        // 0, 3 and 4 each mark a joined link when alone, but bits 0 and 3 together mean a circular
        // link, which is then not joined even if bit 4 is set as well.
        bool multiply, multiLane, ramp, tunnel, bridge, oneWay, circular, joined;
    };
    const Case cases[] = {
        {0, false, false, false, false, false, false, false, false},
        {1u << 5, true, false, false, false, false, false, false, false},
        {1u << 2, false, true, false, false, false, false, false, false},
        {1u << 1, false, false, true, false, false, false, false, false},
        {1u << 14, false, false, false, true, false, false, false, false},
        {1u << 18, false, false, false, false, true, false, false, false},
        {1u << 11, false, false, false, false, false, true, false, false},
        {1u << 12, false, false, false, false, false, true, false, false},
        {1u << 0, false, false, false, false, false, false, true, true},
        {1u << 3, false, false, false, false, false, false, false, true},
        {1u << 4, false, false, false, false, false, false, false, true},
        {1u << 0 | 1u << 3, false, false, false, false, false, false, true, false},
        {1u << 0 | 1u << 3 | 1u << 4, false, false, false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        // The attribute word is replaced whole for each case while the link object is reused, so a
        // flag that Assign did not clear would show in the next row.
        Draw("e").m_uiComposedAttr = c.f;
        ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), 0, 100, nullptr, nullptr));
        const IRDRouteLinkAttributes& a = m_link->m_attributes;
        EXPECT_EQ(a.GetMultiply(), c.multiply);
        EXPECT_EQ(a.GetMultiLane(), c.multiLane);
        EXPECT_EQ(a.GetRamp(), c.ramp);
        EXPECT_EQ(a.GetTunnel(), c.tunnel);
        EXPECT_EQ(a.GetBridge(), c.bridge);
        EXPECT_EQ(a.GetOneWay(), c.oneWay);
        EXPECT_EQ(a.GetCircular(), c.circular);
        EXPECT_EQ(a.GetJoinedLink(), c.joined);
        // None of the bits tried here makes a tollway.
        EXPECT_FALSE(a.GetTollway());
    }
}

TEST_F(RouteLinkAssign, SpeedLimitAndConditionsOfTheDrivenDirection)
{
    DBReader::TLinkAllData& draw = Draw("e");
    draw.m_ucSpeed0 = 50;
    draw.m_ucSpeed1 = 255;
    // Direction bits: 1 along the digitised direction, 2 against it.
    const uint8 qualifiers[] = {1, 2, 3, 2};
    draw.m_ucCondSpeedsCount = 4;
    // The speeds are 30, 40, 50 and 60 with the qualifiers 1, 2, 3 and 2. Driving forward takes 30
    // and 50, driving backward 40, 50 and 60: the third condition has both bits and counts either
    // way.
    for (uint8 i = 0; i < 4; ++i)
        draw.m_arrCondSpeeds[i] = DBReader::TLinkConditionalSpeeds{uint8(30 + 10 * i), qualifiers[i], 0, 0, 60};
    struct Case {
        const char* what;
        uint8 forward, backward;
        bool inverse;
        double limit;
        // The speeds of the conditions taken, in map order.
        std::vector<uint8> conditions;
    };
    // Both 0 and 255 mean that a direction has no limit. Without one the conditions of that
    // direction are dropped too: the second case has three that match, yet expects no table.
    const Case cases[] = {
        {"forward", 50, 255, false, 50 / 3.6, {30, 50}},
        {"backward, none that way", 50, 255, true, -1.0, {}},
        {"backward", 50, 80, true, 80 / 3.6, {40, 50, 60}},
        {"forward 0 is none", 0, 80, false, -1.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DBReader::TLinkAllData& d = Draw("e");
        d.m_ucSpeed0 = c.forward;
        d.m_ucSpeed1 = c.backward;
        // No calculation link is passed, so the order of the percentages sets the direction and
        // with it the choice between m_ucSpeed0 and m_ucSpeed1.
        ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), c.inverse ? 100 : 0,
                                         c.inverse ? 0 : 100, nullptr, nullptr));
        const CRDRouteLinkAttributes& a = m_link->m_attributes;
        const pz::vector<CRDRouteLinkAttributes::TConditionalSpeed>* table = a.GetConditionalSpeeds();
        if (c.limit < 0) {
            EXPECT_EQ(table, nullptr);
            EXPECT_EQ(a.GetSpeedLimitMS(pz::Time::PDateTime()), -1.0);
            continue;
        }
        ASSERT_NE(table, nullptr);
        // One entry more than the conditions, for the fallback at index 0. This is why the loop
        // compares condition i with entry i + 1.
        ASSERT_EQ(table->size(), c.conditions.size() + 1);
        // Centimetres per second.
        for (size_t i = 0; i < c.conditions.size(); ++i)
            EXPECT_EQ((*table)[i + 1].m_nSpeed, std::lround(c.conditions[i] * 100 / 3.6)) << i;
        // The limit of the driven direction is the fallback: 50 km/h gives 1389, 80 km/h gives
        // 2222.
        EXPECT_EQ((*table)[0].m_nSpeed, std::lround(c.limit * 100));
    }
}

TEST_F(RouteLinkAssign, RestrictionWordOfTheRequest)
{
    enum { kCar = 0, kTruck = 1, kPedestrian = 2, kBike = 3 };
    struct Case {
        const char* what;
        // The word of the calculation link. Its upper bits name the kinds of access concerned,
        // 0x1000 in the car cases, 0x2000 for trucks, 0x4000 for pedestrians and bikes. Bit 0x10
        // says the restriction lies at the begin. With no kind set the word is kept as it is.
        uint16 w;
        uint32 access;
        int mode;
        bool emergency, avoidMotorways, noPreferences;
        uint16 expected;
        // The part that receives the time and distance. A result with 0x10 goes to the begin, one
        // with 0x20 to the end, and a result of 0 to the unrestricted part.
        CRDTimeDistance::ETDSTypeSet part;
    };
    // Take the truck restricted case: kind 0x2000 fits the mode and access bit 128 gives mark
    // 0x04. The word lacks 0x10, so 0x20 is added and the part is the restricted end. With access
    // bit 256 the mark is 0x02 instead. Access bits of another mode, or a call without
    // preferences, leave 0.
    const Case cases[] = {
        {"no kinds: kept", 0x0025, 0x200, kCar, false, false, false, 0x0025, CRDTimeDistance::ETDSRestrictedEnd},
        {"car restricted with bit 3, at the begin", 0x1010, 512 | 8, kCar, false, false, false, 0x08 | 0x10,
         CRDTimeDistance::ETDSRestrictedBegin},
        {"car restricted, at the end", 0x1000, 512, kCar, false, false, false, 0x04 | 0x20,
         CRDTimeDistance::ETDSRestrictedEnd},
        {"car closed", 0x1000, 1024, kCar, false, false, false, 0x02 | 0x20, CRDTimeDistance::ETDSRestrictedEnd},
        {"emergency exempt", 0x1010, 512 | 8 | (1u << 28), kCar, true, false, false, 0,
         CRDTimeDistance::ETDSUnrestricted},
        {"emergency marker without the mode", 0x1010, 512 | (1u << 28), kCar, false, false, false, 0x04 | 0x10,
         CRDTimeDistance::ETDSRestrictedBegin},
        {"truck restricted", 0x2000, 128, kTruck, false, false, false, 0x04 | 0x20, CRDTimeDistance::ETDSRestrictedEnd},
        {"truck closed", 0x2000, 256, kTruck, false, false, false, 0x02 | 0x20, CRDTimeDistance::ETDSRestrictedEnd},
        {"car bits mean nothing to a truck", 0x2000, 512 | 1024, kTruck, false, false, false, 0,
         CRDTimeDistance::ETDSUnrestricted},
        {"pedestrian restricted", 0x4000, 8, kPedestrian, false, false, false, 0x08 | 0x20,
         CRDTimeDistance::ETDSRestrictedEnd},
        {"bike restricted", 0x4000, 32, kBike, false, false, false, 0x04 | 0x20, CRDTimeDistance::ETDSRestrictedEnd},
        {"another mode", 0x4000, 0xFFFF, 7, false, false, false, 0, CRDTimeDistance::ETDSUnrestricted},
        {"no preferences", 0x1000, 512, kCar, false, false, true, 0, CRDTimeDistance::ETDSUnrestricted},
        {"avoided motorways on a link without the bit", 0x1000, 0, kCar, false, true, false, 0,
         CRDTimeDistance::ETDSUnrestricted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Draw("e").m_uiComposedAttrEx = c.access;
        m_preferences.m_transportMode = qor::ERouteTransportMode(c.mode);
        // Bit 28 of the access word lifts the restriction only together with this mode. The case
        // with the marker but without the mode still expects 0x04 | 0x10.
        m_preferences.m_emergencyVehicleMode = c.emergency;
        m_preferences.m_avoidMotorways = c.avoidMotorways;
        CRCLink calc;
        calc.m_uuid = Id("e");
        // The same length and speed in all cases, 250 m at 12.5 m/s or 20 s, so the cases differ
        // only in the part these values are booked to.
        calc.m_nLengthM = 250;
        calc.m_dSpeedMS = 12.5;
        calc.m_nAccessFlags = c.w;
        ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), 0, 100, &calc,
                                         c.noPreferences ? nullptr : &m_preferences));
        EXPECT_EQ(m_link->m_attributes.m_nRestrictedAccess, c.expected);
        EXPECT_EQ(m_link->m_timeDistance.GetTimeS(c.part), 20u);
        EXPECT_EQ(m_link->m_timeDistance.GetDistanceM(c.part), 250u);
        // The total over all parts stays 250, which shows that the length was booked once and not
        // also to a second part.
        EXPECT_EQ(m_link->m_timeDistance.GetDistanceM(IRDTimeDistance::ETDTAll), 250u);
    }
}

TEST_F(RouteLinkAssign, RecalculationAndJunctionMarksFromTheCalculationLink)
{
    struct Case {
        const char* what;
        // Three separate sources: the junction flag and the model come from the calculation link,
        // the joined bit from the map record.
        bool junction, model, joinedInMap;
        uint8 restricted;
        bool recalculation, joined;
    };
    const Case cases[] = {
        {"plain", false, false, false, 0, true, false},
        {"with a junction model", false, true, false, 1, false, false},
        {"inside a junction", true, false, false, 0, false, true},
        {"joined in the map", false, false, true, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bit 4 alone marks the link as joined in the map. Writing 0 otherwise clears the bit left
        // by an earlier case.
        Draw("e").m_uiComposedAttr = c.joinedInMap ? 1u << 4 : 0;
        CRCLink calc;
        calc.m_uuid = Id("e");
        calc.m_bInsideJunction = c.junction;
        calc.m_nRestrictedAccess = c.restricted;
        if (c.model)
            calc.AddAbstractGeometry(new CRDAbstractGeometry);
        ASSERT_TRUE(IRDRouteLink::Assign(*m_link, m_tools.get(), m_linkDD.get(), Id("e"), 0, 100, &calc, nullptr));
        // Recalculation is allowed in the plain case and refused in the other three, whether the
        // reason lies in the calculation link or in the map.
        EXPECT_EQ(m_link->GetRecalculationAllowed(), c.recalculation);
        EXPECT_EQ(m_link->m_attributes.GetJoinedLink(), c.joined);
        // A link inside a junction counts as joined and as part of an intersection. A link that is
        // joined in the map alone does not become part of one.
        EXPECT_EQ(m_link->m_attributes.GetPartOfIntersection(), c.junction);
        // The number from the calculation link is reduced to a yes or no here. It is a different
        // field from the access word of RestrictionWordOfTheRequest, which fills
        // m_nRestrictedAccess of the attributes.
        EXPECT_EQ(m_link->m_attributes.GetRestrictedAccess(), c.restricted != 0);
    }
}

} // namespace RDRouteLinkFill_test
} // namespace
