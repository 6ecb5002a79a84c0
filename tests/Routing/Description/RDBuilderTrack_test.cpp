// Descriptions built without guidance: raw-track segments cut at level-12 tiles, and the draft
// and path walks over a route's calculation links.
#include <Routing/Description/RDBuilder.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/Math/Math.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/TerrainProfile.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/RouteLinkFillFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RDBuilderTrack_test {

// Level-12 tiles are 46,880 units wide; the grid starts at (-576,000,000, -288,000,000).
constexpr int kTile = 46880;
// The offset is a whole number of tiles, so the tests can name the cut positions exactly. 12764 *
// 46,880 - 576,000,000 gives 22,376,320, which is about 6.99 degrees at the 3,200,000 units per
// degree used further down.
constexpr int kLeft = -576000000 + 12764 * kTile; // a tile's western edge near 7 E
// By the same arithmetic 9215 rows give 143,999,200, about 44.9998 degrees north.
constexpr int kBottom = -288000000 + 9215 * kTile; // a tile's southern edge near 45 N

// No assertion logged for a null text, else exactly one holding it.
void ExpectAssertion(const qortest::ScopedCaptureLog& log, const char* text)
{
    // The ASSERT below leaves this helper, not the calling test, so a wrong count is recorded as a
    // failure while the caller runs on. It also keeps lines[0] from being read when nothing was
    // logged.
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    if (!text) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(text), std::string::npos) << lines[0];
}

// Packs the tile's column into the low bits, its row from bit 16 up, and sets the top bit. A point
// in the tile at (kLeft, kBottom) has column 12764 (0x31DC) and row 9215 (0x23FF), giving
// 0xA3FF31DC. The point must lie on the grid: the division truncates towards zero, so a point
// slightly west or south of the origin would land in column or row 0.
uint32 TileId(const pz::Vec2<int>& p)
{
    // A point exactly on a vertical border divides without remainder and so counts for the tile to
    // its east; likewise a point on a horizontal border counts for the tile to its north.
    const uint32 column = uint32((p.x + 576000000) / kTile), row = uint32((p.y + 288000000) / kTile);
    return 0x80000000u | column | (row << 16);
}

// The request's preferences with the default speed of the mode given by the test.
class Preferences : public CRoutePreferencesData {
public:
    Preferences() : CRoutePreferencesData(nullptr) {}
    unsigned GetTransportDefaultSpeed() const override { return m_speedKmh; }
    // 36 km/h is exactly 10 m/s, which makes the expected seconds a tenth of the metres before
    // rounding.
    unsigned m_speedKmh = 36;
};

// Climb records whose minimum variations tell the modes apart.
class ModeParameters : public CDefRoutingParams {
public:
    ModeParameters()
    {
        // The three values must stay different from one another, because the profile test
        // recognises the record used by this number alone. A truck has no record here, so that
        // test expects it to show the car's 1.0.
        m_carRecord.m_climb.m_minVariation = 1.0f;
        m_pedestrianRecord.m_climb.m_minVariation = 2.0f;
        m_bikeRecord.m_climb.m_minVariation = 3.0f;
    }
    const TCarParams& GetCarParams() const override { return m_carRecord; }
    const TPedestrianParams& GetPedestrianParams() const override { return m_pedestrianRecord; }
    const TBikeParams& GetBikeParams() const override { return m_bikeRecord; }
    TCarParams m_carRecord;
    TPedestrianParams m_pedestrianRecord;
    TBikeParams m_bikeRecord;
};

class RDBuilderPaths : public qortest::RouteLinkFillTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first: it provides the tools, route and waypoints whose raw
        // pointers go to the builder below.
        RouteLinkFillTest::SetUp();
        Open(qortest::FillLinks());
        // The plane's reference at the equator, far from the tracks near 45 N: its lengths then
        // stand well apart from great-circle ones.
        m_tools->SetWGS84Latitude(0);
        m_builder = std::make_unique<CRDBuilder>(m_tools.get(), m_route.get(), &m_prefs, m_waypoints.get(), nullptr);
    }
    void TearDown() override
    {
        // The builder works on raw pointers to the base fixture's objects and to m_prefs, so it
        // goes before the base class tears its objects down.
        m_builder.reset();
        m_track.reset();
        RouteLinkFillTest::TearDown();
    }
    // Casts to the concrete class so that tests can read and reset its fields directly. The cast
    // is unchecked and relies on the route holding a CRouteDescription.
    CRouteDescription& Description() { return *static_cast<CRouteDescription*>(m_route->GetDescription()); }
    // A waypoint placed at p, both as given and on its link.
    pz::shared_ptr<IRouteWaypoint> Waypoint(const pz::Vec2<int>& p, int32 enumeration)
    {
        // Produced through the interface, then cast to the concrete class, since the enumeration
        // is written straight into the field.
        pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
        CCoordinate at;
        at.AssignN(p);
        waypoint->SetCoordinate(at);
        waypoint->SetCoordinateOnLink(at);
        static_cast<CRouteWaypoint*>(waypoint.get())->m_enumeration = enumeration;
        return waypoint;
    }
    // The returned pointer belongs to m_track and lasts until the next call of Track or TearDown,
    // so a test can use one track at a time. Elevations, when given, are one per point; leaving
    // them out makes a track without heights.
    CRCLink_CustomGeometry* Track(const std::vector<pz::Vec2<int>>& points, const std::vector<float>& elevations = {})
    {
        m_track = std::make_unique<CRCLink_CustomGeometry>();
        m_track->m_customCoords.assign(points.begin(), points.end());
        m_track->m_customElevs.assign(elevations.begin(), elevations.end());
        return m_track.get();
    }
    // Half-metres of the map tools' local plane, halved and rounded.
    uint32 PlaneLength(const std::vector<pz::Vec2<int>>& points) const
    {
        double sum = 0.0;
        for (size_t i = 1; i < points.size(); ++i) {
            const pz::Vec2<int> a = m_tools->GetWGS84Utils().TransformWGS84ToPixel(points[i - 1]);
            const pz::Vec2<int> b = m_tools->GetWGS84Utils().TransformWGS84ToPixel(points[i]);
            sum += std::hypot(double(b.x - a.x), double(b.y - a.y));
        }
        return uint32(std::lround(sum * 0.5));
    }
    static uint32 Seconds(uint32 metres, unsigned kmh)
    {
        // Dividing by 3.6 turns km/h into m/s: 500 m at 50 km/h is 500 / 13.89 = 36 s. Speed 0 is
        // answered with 0 s, the value the builder is expected to give as well.
        return kmh == 0 ? 0u : uint32(std::lround(double(metres) / (double(kmh) / 3.6)));
    }
    // This and the two accessors below cast the interface pointers held in the lists to the
    // concrete classes. They check neither type nor index, so tests assert the list's size before
    // using them.
    static const CRDSegment& SegmentAt(const CRouteDescription& d, size_t i)
    {
        return static_cast<const CRDSegment&>(*d.m_segments[i]);
    }
    static const CRDRouteElement& ElementAt(const CRDSegment& s, size_t i)
    {
        return static_cast<const CRDRouteElement&>(*s.m_routeElements[i]);
    }
    static const CRDRouteLink& LinkAt(const CRDRouteElement& e, size_t i)
    {
        return static_cast<const CRDRouteLink&>(*e.m_routeLinks[i]);
    }

    // The builder is given this object's address, so a test can change the speed, details or mode
    // after SetUp and the next build works with the new values.
    Preferences m_prefs;
    std::unique_ptr<CRDBuilder> m_builder;
    std::unique_ptr<CRCLink_CustomGeometry> m_track;
};

// A track heading east over three tiles, its points 20,000 units north of the tiles' southern edge.
const int kY = kBottom + 20000;
// One point lies in each tile, 56,880 units from the next. From the first point the borders are
// crossed after 36,880 and 83,760 units, so neither border coincides with a point of the track and
// both cut points have to be created.
const std::vector<pz::Vec2<int>> kThreeTiles = {{kLeft + 10000, kY}, {kLeft + kTile + 20000, kY},
                                                {kLeft + 2 * kTile + 30000, kY}};

TEST_F(RDBuilderPaths, ARawTrackGivesOneLinkPerTileWithItsOwnLengthAndTime)
{
    // The pieces as the tile borders cut them.
    const pz::Vec2<int> border1(kLeft + kTile, kY), border2(kLeft + 2 * kTile, kY);
    // A cut point ends one piece and starts the next, so the pieces join without a gap. The middle
    // piece has three points, two cuts around the track's own second point; the outer ones have
    // two.
    const std::vector<std::vector<pz::Vec2<int>>> pieces = {
        {kThreeTiles[0], border1}, {border1, kThreeTiles[1], border2}, {border2, kThreeTiles[2]}};
    // 0 km/h (a mode without default speed) must not divide by zero.
    for (const unsigned speed : {36u, 50u, 0u}) {
        SCOPED_TRACE(speed);
        m_prefs.m_speedKmh = speed;
        CRouteDescription description;
        const pz::shared_ptr<IRouteWaypoint> from = Waypoint(kThreeTiles.front(), 0);
        const pz::shared_ptr<IRouteWaypoint> to = Waypoint(kThreeTiles.back(), 1);
        ASSERT_TRUE(m_builder->AddRawTrackSegment(from, to, &description, Track(kThreeTiles)));

        ASSERT_EQ(description.m_segments.size(), 1u);
        const CRDSegment& segment = SegmentAt(description, 0);
        EXPECT_EQ(segment.GetSegmentType(), 2u);
        EXPECT_TRUE(segment.GetIsSignificant());
        EXPECT_EQ(segment.GetDeparture(), from);
        EXPECT_EQ(segment.GetDestination(), to);
        // The segment is expected to carry the length of the whole track, rounded once, and not
        // the sum of its links' rounded lengths.
        const uint32 trackLength = PlaneLength(kThreeTiles);
        EXPECT_EQ(segment.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTUnrestricted), trackLength);
        EXPECT_EQ(segment.GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTUnrestricted), Seconds(trackLength, speed));

        ASSERT_EQ(segment.m_routeElements.size(), 2u);
        const CRDRouteElement& start = ElementAt(segment, 0);
        const CRDRouteElement& arrival = ElementAt(segment, 1);
        // The entries hold references, which is fine as the elements and waypoints outlive the
        // loop. Both ends share their expectations except for direction and waypoint.
        const struct {
            const CRDRouteElement& element;
            IRDGuidanceDirection::EDirection direction;
            const pz::shared_ptr<IRouteWaypoint>& waypoint;
        } ends[] = {{start, IRDGuidanceDirection::EDDeparture, from}, {arrival, IRDGuidanceDirection::EDArrival, to}};
        for (const auto& end : ends) {
            EXPECT_EQ(end.element.GetElementType(), uint32(IRDRouteElement::EETRawTrack));
            EXPECT_EQ(end.element.m_guidance.m_guidanceDirection.GetDirection(), end.direction);
            EXPECT_EQ(end.element.m_guidance.m_abstractGeometry.GetAnchorType(), 2);
            EXPECT_FALSE(end.element.m_guidance.m_abstractGeometry.GetItems().empty());
            EXPECT_EQ(end.element.m_guidance.m_coordinate.Vec2iN(), end.waypoint->GetCoordinate().Vec2iN());
        }
        // All the links hang on the arrival element; the departure element marks the start and
        // stays empty.
        EXPECT_TRUE(start.m_routeLinks.empty());

        ASSERT_EQ(arrival.m_routeLinks.size(), 3u);
        pz::Envelope<int> all;
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const CRDRouteLink& link = LinkAt(arrival, i);
            EXPECT_EQ(link.GetLinkType(), 4u);
            EXPECT_EQ(uint32(link.GetAttributes().GetClass()), 28u);
            // A point on a border belongs to the tile east of it.
            EXPECT_EQ(link.GetUUID(), uint64(TileId(pieces[i][0])) << 32 | 0xFFFFFFFFull);
            EXPECT_FALSE(link.GetInverse());
            EXPECT_DOUBLE_EQ(link.GetAttributes().GetSpeedMS(), speed / 3.6);
            ASSERT_EQ(link.GetGeometryRaw().size(), pieces[i].size());
            for (size_t k = 0; k < pieces[i].size(); ++k) {
                EXPECT_EQ(link.GetGeometryRaw()[k]->Vec2iN(), pieces[i][k]) << k;
                EXPECT_FALSE(link.GetGeometryRaw()[k]->HasAltitude());
            }
            const pz::Envelope<int> box(pieces[i].data(), unsigned(pieces[i].size()));
            EXPECT_EQ(link.GetEnvelopeIN(), box);
            // Gathers the boxes of the pieces, so that element, segment and description can be
            // checked against the same union after the loop.
            all.SetUnion(box);
            const uint32 length = PlaneLength(pieces[i]);
            EXPECT_EQ(link.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), length);
            EXPECT_EQ(link.GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll), Seconds(length, speed));
        }
        EXPECT_EQ(arrival.GetEnvelopeIN(), all);
        EXPECT_EQ(segment.GetEnvelopeIN(), all);
        EXPECT_EQ(description.GetEnvelopeIN(), all);
    }
}

TEST_F(RDBuilderPaths, RawTrackHeadingsAreTheBearingOrNone)
{
    // With this setting the builder makes no links, as the draft test below shows, but the two end
    // elements still exist and carry headings.
    m_prefs.m_resultDetails = qor::ERouteResultDetails(1);
    const pz::Vec2<int> a(kLeft + 1000, kY), b(kLeft + 30000, kY + 9000);
    struct Case {
        const char* what;
        pz::Vec2<int> from, to;
    } cases[] = {{"north-east", a, b}, {"south-west: a negative bearing", b, a}, {"coinciding ends", a, a}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRouteDescription description;
        ASSERT_TRUE(m_builder->AddRawTrackSegment(Waypoint(c.from, 0), Waypoint(c.to, 1), &description,
                                                  Track({c.from, c.to})));
        double distance = 0.0, bearing = 0.0;
        // Units per degree: 180 degrees times 3,200,000 is 576,000,000, the distance from the
        // grid's western edge to longitude 0.
        const double k = 3200000.0;
        pz::Math<double>::GetDistAndAngleWGS84(c.from.y / k, c.from.x / k, c.to.y / k, c.to.x / k, distance, bearing);
        // Bearings are moved into 0 to 360 by adding a full turn to negative ones: about -114 for
        // the south-west case becomes about 246. Coinciding ends have no bearing, and 1000, which
        // no real heading can reach, stands for that. The ends are compared first, so the bearing
        // computed for them plays no part.
        const double want = c.from == c.to ? 1000.0 : bearing < 0.0 ? bearing + 360.0 : bearing;
        EXPECT_GE(want, 0.0);
        const CRDSegment& segment = SegmentAt(description, 0);
        EXPECT_DOUBLE_EQ(ElementAt(segment, 0).m_guidance.m_heading, want);
        EXPECT_DOUBLE_EQ(ElementAt(segment, 1).m_guidance.m_heading, want);
    }
}

TEST_F(RDBuilderPaths, ADraftRawTrackHasNoLinksAndTheTracksBox)
{
    m_prefs.m_resultDetails = qor::ERouteResultDetails(1);
    CRouteDescription description;
    ASSERT_TRUE(m_builder->AddRawTrackSegment(Waypoint(kThreeTiles.front(), 0), Waypoint(kThreeTiles.back(), 1),
                                              &description, Track(kThreeTiles)));
    const CRDSegment& segment = SegmentAt(description, 0);
    const CRDRouteElement& arrival = ElementAt(segment, 1);
    EXPECT_TRUE(arrival.m_routeLinks.empty());
    // Without links there are no boxes to unite, so the expected box is taken from the track's
    // points directly.
    const pz::Envelope<int> box(kThreeTiles.data(), unsigned(kThreeTiles.size()));
    EXPECT_EQ(arrival.GetEnvelopeIN(), box);
    EXPECT_EQ(description.GetEnvelopeIN(), box);
    EXPECT_EQ(segment.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), PlaneLength(kThreeTiles));
    EXPECT_TRUE(description.CheckDraftShape());
}

// The profile takes the track's elevations piece by piece, the cut points interpolated; a track
// without elevations adds nothing.
TEST_F(RDBuilderPaths, RawTrackElevationsGoIntoTheTerrainProfile)
{
    for (const bool elevated : {true, false}) {
        SCOPED_TRACE(elevated);
        CRouteDescription description;
        description.m_terrainProfile = new CTerrainProfile(100, 0.0f);
        // Straight-line interpolation by distance would put the first cut at 100 + 100 * 36,880 /
        // 56,880, about 165, and the second at about 247.
        const std::vector<float> heights = elevated ? std::vector<float>{100.0f, 200.0f, 300.0f} : std::vector<float>{};
        ASSERT_TRUE(m_builder->AddRawTrackSegment(Waypoint(kThreeTiles.front(), 0), Waypoint(kThreeTiles.back(), 1),
                                                  &description, Track(kThreeTiles, heights)));
        const CRDRouteElement& arrival = ElementAt(SegmentAt(description, 0), 1);
        ASSERT_EQ(arrival.m_routeLinks.size(), 3u);
        const CTerrainProfile& profile = *description.m_terrainProfile;
        // The track still yields its three links, but without heights the covered length stays 0
        // as well, not just the list of samples.
        if (!elevated) {
            EXPECT_TRUE(profile.GetElevations().empty());
            EXPECT_EQ(profile.GetCoveredLength(), 0);
            continue;
        }
        int32 covered = 0;
        for (size_t i = 0; i < 3; ++i)
            covered += int32(LinkAt(arrival, i).GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll));
        // The covered length is compared with the sum of the links' rounded lengths, since the
        // profile is fed link by link; the length of the whole track could differ by rounding.
        EXPECT_EQ(profile.GetCoveredLength(), covered);
        ASSERT_FALSE(profile.GetElevations().empty());
        EXPECT_FLOAT_EQ(profile.GetElevations().front(), 100.0f);
        // Rising all the way, never beyond the track's ends.
        for (size_t k = 1; k < profile.GetElevations().size(); ++k)
            EXPECT_GE(profile.GetElevations()[k], profile.GetElevations()[k - 1]) << k;
        EXPECT_LE(profile.GetMaxElevation(), 300.0f);
        // Samples are taken at a spacing, so the final 300 itself need not be among them. The
        // second cut lies near 247, so a maximum above 250 shows that the third piece was added
        // too.
        EXPECT_GT(profile.GetMaxElevation(), 250.0f);
    }
}

TEST_F(RDBuilderPaths, ARawTrackThatGivesNoPieceFails)
{
    struct Case {
        const char* what;
        std::vector<pz::Vec2<int>> points;
        // Segments left in the description and the assertion logged.
        size_t segments;
        const char* assertion;
    } cases[] = {
        // Off the grid's eastern edge: the tiler cuts nothing.
        {"outside the grid", {{580000000, kY}, {580100000, kY}}, 1, nullptr},
        {"a link without geometry", {}, 0, "GetCustomCoords"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRouteDescription description;
        qortest::ScopedCaptureLog log;
        // An empty track has no first or last point to place the waypoints at, so two ordinary
        // points take their place.
        const pz::Vec2<int> from = c.points.empty() ? kThreeTiles[0] : c.points.front();
        const pz::Vec2<int> to = c.points.empty() ? kThreeTiles[1] : c.points.back();
        EXPECT_FALSE(m_builder->AddRawTrackSegment(Waypoint(from, 0), Waypoint(to, 1), &description, Track(c.points)));
        ASSERT_EQ(description.m_segments.size(), c.segments);
        if (c.segments) {
            EXPECT_EQ(SegmentAt(description, 0).m_routeElements.size(), 2u);
        }
        ExpectAssertion(log, c.assertion);
    }
}

class RDBuilderPathWalk : public RDBuilderPaths {
protected:
    void SetUp() override
    {
        RDBuilderPaths::SetUp();
        // Waypoint 0 at 30 % of "e", waypoint 1 at 80 % of "e", waypoint 2 half way along "p".
        AddWaypoint("e", 0.3, 45.1, 7.1);
        // Waypoints 0 and 1 share the map link "e" on purpose, for the test where a leg starts and
        // ends on one link. The latitudes 45.1, 45.2 and 45.3 all differ, so a test can tell from
        // a coordinate which waypoint it came from.
        AddWaypoint("e", 0.8, 45.2, 7.2);
        AddWaypoint("p", 0.5, 45.3, 7.3);
        for (size_t i = 0; i < 3; ++i) {
            CRouteWaypoint& w = static_cast<CRouteWaypoint&>(*m_waypoints->GetWaypoints()[i]);
            // Makes the given position equal to the one on the link, so the checks on coordinates
            // hold whichever of the two the builder takes.
            w.SetCoordinate(w.GetCoordinateOnLink());
            w.m_enumeration = int32(i);
        }
    }
    static uint32 LinkSeconds(uint32 metres) { return uint32(std::lround(double(metres) / 12.5)); }
};

TEST_F(RDBuilderPathWalk, PathAndDraftHoldTheLegsLinksTimesAndBoxes)
{
    for (const bool draft : {false, true}) {
        SCOPED_TRACE(draft);
        // The list holds raw pointers, so the links of the previous pass are deleted before it is
        // cleared. Segments, totals and box are reset too, so that nothing from the first pass can
        // enter the sums checked in the second.
        for (IRCLink* l : Links())
            delete l;
        Links().clear();
        Description().m_segments.clear();
        Description().m_timeDistance.Reset();
        Description().m_envelope.SetEmpty();
        m_prefs.m_resultDetails = qor::ERouteResultDetails(draft ? 1 : 2);
        AddLink("e", false, 0);
        // The turn cost sits on the middle link, so its 7 s can be looked for both in that link's
        // own time and in the total of the leg.
        AddLink("n")->m_nTurnCost = 7;
        AddLink("p", false, 2);
        ASSERT_TRUE(m_builder->BuildPathWitoutGuidance(draft));

        const CRouteDescription& d = Description();
        ASSERT_EQ(d.m_segments.size(), 1u);
        const CRDSegment& segment = SegmentAt(d, 0);
        EXPECT_EQ(segment.GetSegmentType(), 0u);
        EXPECT_TRUE(segment.GetIsSignificant());
        EXPECT_EQ(segment.GetDeparture(), m_waypoints->GetWaypoints()[0]);
        // The leg runs from waypoint 0 to waypoint 2. Waypoint 1 also lies on "e", but no
        // calculation link is added for it, so it does not split the leg.
        EXPECT_EQ(segment.GetDestination(), m_waypoints->GetWaypoints()[2]);
        // The calculation links' lengths at their 12.5 m/s, and the turn cost of "n".
        const uint32 distance = Length("e") + Length("n") + Length("p");
        // Each link's time is rounded before summing. Three links of 56 m give 4 + 4 + 4 = 12 s,
        // while rounding 168 m / 12.5 once would give 13.
        const uint32 time = LinkSeconds(Length("e")) + LinkSeconds(Length("n")) + 7 + LinkSeconds(Length("p"));
        EXPECT_EQ(segment.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), distance);
        EXPECT_EQ(segment.GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll), time);
        EXPECT_EQ(d.GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll), time);
        EXPECT_EQ(d.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll),
                  segment.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll));
        EXPECT_EQ(d.GetEnvelopeIN(), segment.GetEnvelopeIN());
        if (draft) {
            // A draft ends here: its segment has the same ends, length and time as the full path
            // but no elements.
            EXPECT_TRUE(segment.m_routeElements.empty());
            EXPECT_TRUE(d.CheckDraftShape());
            continue;
        }
        ASSERT_EQ(segment.m_routeElements.size(), 2u);
        const CRDRouteElement& start = ElementAt(segment, 0);
        const CRDRouteElement& element = ElementAt(segment, 1);
        EXPECT_EQ(start.GetElementType(), uint32(IRDRouteElement::EETRoute));
        EXPECT_EQ(start.m_guidance.m_guidanceDirection.GetDirection(), IRDGuidanceDirection::EDDeparture);
        EXPECT_TRUE(start.m_routeLinks.empty());
        EXPECT_EQ(element.GetElementType(), uint32(IRDRouteElement::EETRoute));
        EXPECT_EQ(element.m_guidance.m_guidanceDirection.GetDirection(), IRDGuidanceDirection::EDArrival);
        EXPECT_EQ(element.m_guidance.m_abstractGeometry.GetAnchorType(), 2);
        EXPECT_DOUBLE_EQ(element.m_guidance.m_coordinate.GetLatitude(), 45.3);
        // The arrival's model is drawn as a departure's (arrow type 2).
        ASSERT_FALSE(element.m_guidance.m_abstractGeometry.GetItems().empty());
        EXPECT_EQ(element.m_guidance.m_abstractGeometry.GetItems()[0]->GetArrowType(), 2);
        ASSERT_EQ(element.m_routeLinks.size(), 3u);
        const char* names[] = {"e", "n", "p"};
        pz::Envelope<int> all;
        for (size_t i = 0; i < 3; ++i) {
            const CRDRouteLink& link = LinkAt(element, i);
            EXPECT_EQ(link.GetUUID(), Id(names[i])) << i;
            // Rebuilt from the link's own points, so this checks that box and geometry agree. The
            // first and last links are cut at the waypoints, and their boxes must follow the cut
            // shape.
            pz::Envelope<int> box;
            for (const ICoordinate* p : link.GetGeometryRaw())
                box.Compute(p->Vec2iN());
            EXPECT_EQ(link.GetEnvelopeIN(), box) << i;
            all.SetUnion(box);
        }
        EXPECT_EQ(LinkAt(element, 1).GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll),
                  LinkSeconds(Length("n")) + 7);
        EXPECT_EQ(element.GetEnvelopeIN(), all);
        EXPECT_EQ(segment.GetEnvelopeIN(), all);
        EXPECT_TRUE(d.CheckShape());
    }
}

TEST_F(RDBuilderPathWalk, BothEndsOnOneMapLinkKeepTheSecondCalculationLink)
{
    m_prefs.m_resultDetails = qor::ERouteResultDetails(2);
    // Two calculation links stand for the one map link, the first for waypoint 0 and the second
    // for waypoint 1. They must merge into a single route link, cut at both ends.
    AddLink("e", false, 0);
    AddLink("e", false, 1);
    ASSERT_TRUE(m_builder->BuildPathWitoutGuidance(false));
    ASSERT_EQ(Description().m_segments.size(), 1u);
    const CRDSegment& segment = SegmentAt(Description(), 0);
    EXPECT_EQ(segment.GetDestination(), m_waypoints->GetWaypoints()[1]);
    const CRDRouteElement& element = ElementAt(segment, 1);
    ASSERT_EQ(element.m_routeLinks.size(), 1u);
    // The used part runs from waypoint 0 to waypoint 1.
    const pz::vector<ICoordinate*>& shape = LinkAt(element, 0).GetGeometryRaw();
    ASSERT_GE(shape.size(), 2u);
    EXPECT_DOUBLE_EQ(shape.front()->GetLatitude(), 45.1);
    EXPECT_DOUBLE_EQ(shape.back()->GetLatitude(), 45.2);
    // The skipped link gets no restriction word.
    EXPECT_EQ(static_cast<CRCLink*>(Links()[0])->m_nAccessFlags, CRCLink::kDefaultAccessFlags);
    // The second link is the first one really built, so it gets the word that opens a path in the
    // next test's table.
    EXPECT_EQ(static_cast<CRCLink*>(Links()[1])->m_nAccessFlags, 0x7010);
}

TEST_F(RDBuilderPathWalk, RestrictionWordsAreMarkedUntilALinkIsNotRestrictedAtTheStart)
{
    struct Case {
        const char* what;
        // Links closed-for-cars (access 512) in the map.
        std::vector<std::string> restricted;
        // The expected word of each link. A link gets 0x7010 as long as all links before it were
        // restricted, so the first one gets it in every case. With "e" restricted, "n" still gets
        // 0x7010, but "n" itself is free, so "p" gets 0x7020. Once a free link has passed, a later
        // restricted one does not bring 0x7010 back, as the last case shows.
        std::vector<uint16> words;
    } cases[] = {
        {"nothing restricted", {}, {0x7010, 0x7020, 0x7020}},
        {"the first restricted", {"e"}, {0x7010, 0x7010, 0x7020}},
        {"all restricted", {"e", "n", "p"}, {0x7010, 0x7010, 0x7010}},
        {"a restricted link after a free one", {"n"}, {0x7010, 0x7020, 0x7020}},
    };
    // SetUp leaves this member alone; here the builder needs it to look up the restriction bit of
    // the map links.
    m_builder->m_pLinkDD = m_linkDD.get();
    m_prefs.m_resultDetails = qor::ERouteResultDetails(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (IRCLink* l : Links())
            delete l;
        Links().clear();
        Description().m_segments.clear();
        // The map links outlive a case, so the bit is cleared on all three first. Otherwise the
        // "all restricted" case would leave its bits behind for the one after it.
        for (const char* name : {"e", "n", "p"})
            Draw(name).m_uiComposedAttrEx &= ~512u;
        for (const std::string& name : c.restricted)
            Draw(name).m_uiComposedAttrEx |= 512u;
        AddLink("e", false, 0);
        AddLink("n");
        AddLink("p", false, 2);
        ASSERT_TRUE(m_builder->BuildPathWitoutGuidance(false));
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(static_cast<CRCLink*>(Links()[i])->m_nAccessFlags, c.words[i]) << i;
    }
}

// Links that are no map links: a raw track over a track request, an assertion otherwise, and a
// waypoint index the request does not have fails the build instead of reading past the list.
TEST_F(RDBuilderPathWalk, LinksWithoutMapIdBuildRawTracksOrAreReported)
{
    const std::vector<pz::Vec2<int>> track = {{kLeft + 1000, kY}, {kLeft + 9000, kY}};
    struct Case {
        const char* what;
        uint32 calculationType;
        // The index of the track's departure; the destination is the next waypoint. Of the three
        // waypoints, index 1 leads to 2 and works, while 2 would need a waypoint 3, so the build
        // fails before adding a segment.
        uint16 waypoint;
        bool result;
        size_t segments;
        const char* assertion;
    } cases[] = {
        {"over a track", 3, 1, true, 1, nullptr},
        {"not over a track", 0, 1, true, 0, "|false"},
        {"the last waypoint", 3, 2, false, 0, "GetWaypoints().size()"},
        {"no waypoint", 3, IRCLink::kNoWaypoint, false, 0, "GetWaypoints().size()"},
    };
    m_prefs.m_resultDetails = qor::ERouteResultDetails(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Description().m_segments.clear();
        Description().m_timeDistance.Reset();
        m_prefs.m_calculationType = c.calculationType;
        CRCLink_CustomGeometry* raw = Track(track);
        raw->m_nWaypointIndex = c.waypoint;
        Links().clear();
        Links().push_back(raw);
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(m_builder->BuildPathWitoutGuidance(false), c.result);
        // m_track owns this link, unlike those made by AddLink, which tests delete through the
        // list. It is taken out right after the build, before an assertion can end the test, so
        // that it never has two owners.
        Links().clear();
        ASSERT_EQ(Description().m_segments.size(), c.segments);
        if (c.segments) {
            const CRDSegment& segment = SegmentAt(Description(), 0);
            EXPECT_EQ(segment.GetSegmentType(), 2u);
            EXPECT_EQ(segment.GetDeparture(), m_waypoints->GetWaypoints()[1]);
            EXPECT_EQ(segment.GetDestination(), m_waypoints->GetWaypoints()[2]);
            // Measured over the track's own points.
            EXPECT_EQ(Description().GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), PlaneLength(track));
            EXPECT_EQ(Description().GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll),
                      Seconds(PlaneLength(track), m_prefs.m_speedKmh));
        }
        ExpectAssertion(log, c.assertion);
    }
}

TEST_F(RDBuilderPathWalk, ALegAfterAPublicTransportWaypointIsReported)
{
    int part = 0;
    // Any non-null pointer will do to mark the waypoint, so the address of a local int stands in.
    // There is no real solution part behind it, and it must never be dereferenced.
    m_waypoints->GetWaypoints()[0]->SetSolutionPart(reinterpret_cast<const IPTSolutionPart*>(&part));
    m_prefs.m_resultDetails = qor::ERouteResultDetails(1);
    AddLink("e", false, 0);
    AddLink("p", false, 1);
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(m_builder->BuildPathWitoutGuidance(true));
    // The assertion is a report and does not stop the build: the leg is still made and the result
    // is true.
    EXPECT_EQ(Description().m_segments.size(), 1u);
    ExpectAssertion(log, "|false");
    // The local variable ends with this test while the waypoint lives on until TearDown, so the
    // pointer is taken back here.
    m_waypoints->GetWaypoints()[0]->SetSolutionPart(nullptr);
}

TEST_F(RDBuilderPathWalk, ThePathsTerrainProfileComesFromTheModesRecord)
{
    ModeParameters parameters;
    struct Case {
        const char* what;
        int mode;
        bool draft, withParameters;
        // Minimum variation of the profile made; negative: none made. The build's result.
        float variation;
        bool result;
    } cases[] = {
        {"car", 0, false, true, 1.0f, true},
        {"truck takes the car's", 1, false, true, 1.0f, true},
        {"pedestrian", 2, false, true, 2.0f, true},
        {"bike", 3, false, true, 3.0f, true},
        {"a draft makes none", 0, true, true, -1.0f, true},
        {"no parameters: cannot be made", 0, false, false, -1.0f, false},
    };
    m_prefs.m_buildTerrainProfile = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (IRCLink* l : Links())
            delete l;
        Links().clear();
        Description().m_segments.clear();
        // The build leaves its profile in the description. It is deleted and nulled here so that a
        // case expecting none does not find the one made before it.
        delete Description().m_terrainProfile;
        Description().m_terrainProfile = nullptr;
        m_prefs.m_transportMode = qor::ERouteTransportMode(c.mode);
        // Without parameters there is no record to take the variation from, so a full path that
        // asks for a profile fails.
        m_prefs.m_routingParameters = c.withParameters ? &parameters : nullptr;
        m_prefs.m_resultDetails = qor::ERouteResultDetails(c.draft ? 1 : 2);
        AddLink("e", false, 0);
        AddLink("p", false, 2);
        EXPECT_EQ(m_builder->BuildPathWitoutGuidance(c.draft), c.result);
        const CTerrainProfile* profile = Description().m_terrainProfile;
        // A failed profile fails before anything is built.
        EXPECT_EQ(Description().m_segments.size(), c.result ? 1u : 0u);
        if (c.variation < 0.0f) {
            EXPECT_EQ(profile, nullptr);
            continue;
        }
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->GetSpacing(), 100u);
        EXPECT_FLOAT_EQ(profile->GetMinVariation(), c.variation);
        // Path links add their samples: all of "e" from 30 % and half of "p".
        EXPECT_FALSE(profile->GetElevations().empty());
    }
    // The parameters are local to this test while m_prefs belongs to the fixture, so the pointer
    // is cleared before they go out of scope.
    m_prefs.m_routingParameters = nullptr;
}

} // namespace RDBuilderTrack_test
} // namespace
