/*
 * Checks the map matching result and the records it is built from: virtual table order, starting
 * values, presence tests, equality, ownership and stream form. The tests write the public fields
 * of the concrete records, then read them back mostly through the interfaces, so both the storage
 * and the overrides are exercised. A result holds its matched link, lanes and map accessor by
 * shared pointer, and its route progress by value. Two marker values decide presence: a link id of
 * all ones means no link, and a route link index of -5 means no route progress. Small subclasses
 * and fake interfaces show which answers go through virtual calls.
 */
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/DataTypes/Position.h>

#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>
#include <support/VtableSlot.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {
namespace MapMatchPosition_test {

using namespace esm::datatypes;
using qortest::SlotOf;

class MapMatchRecords : public qortest::PlatformTest {};

// The id a new link starts with, all 64 bits set. Zero cannot stand for "no link", because the
// presence test below accepts 0 as a real id.
constexpr uint64_t kNoLink = ~0ull;

// Code that calls through these interfaces finds a function by its place in the virtual table.
// Inserting, removing or reordering a virtual function shifts the ones after it, and this test
// then fails at the first moved slot.
TEST_F(MapMatchRecords, VirtualSlotsKeepTheirOrder)
{
    EXPECT_EQ(SlotOf(&IGeoCoordinate::GetLatitude), 0u);
    EXPECT_EQ(SlotOf(&IGeoCoordinate::GetLongitude), 1u);
    EXPECT_EQ(SlotOf(&IGeoPolyline::GetNumberOfCoordinates), 0u);
    EXPECT_EQ(SlotOf(&IGeoPolyline::GetCoords), 1u);

    // The getters are listed in slot order, so the array index doubles as the expected slot:
    // GetLinkId must be 0 and GetGeometry 10.
    const size_t link[] = {SlotOf(&IMapLink::GetLinkId),          SlotOf(&IMapLink::GetLinkDirectionRNR),
                           SlotOf(&IMapLink::GetSpeedLimit),      SlotOf(&IMapLink::IsOneWay),
                           SlotOf(&IMapLink::IsTunnel),           SlotOf(&IMapLink::GetRoadImportance),
                           SlotOf(&IMapLink::GetNumberOfLanes),   SlotOf(&IMapLink::IsLeftHandTraffic),
                           SlotOf(&IMapLink::GetCountryCode),     SlotOf(&IMapLink::GetTrafficSignLocation),
                           SlotOf(&IMapLink::GetGeometry)};
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(link[i], i) << i;

    // The matched link's own operations follow its destructor, which takes the slots after the
    // link's eleven getters that the shared IMapLink's destructor holds.
    const size_t matched[] = {SlotOf(&IMapMatchedLink::GetFootPoint), SlotOf(&IMapMatchedLink::GetProgressOnLink),
                              SlotOf(&IMapMatchedLink::GetPolylinePosition),
                              SlotOf(&IMapMatchedLink::GetPolylineAzimuth),
                              SlotOf(&IMapMatchedLink::GetPolylineSegmentIndex)};
    // Slots 0 to 10 are the link's getters and 11 and 12 belong to the destructor, so GetFootPoint
    // is expected at 13 and GetPolylineSegmentIndex, with i = 4, at 17. A new getter in IMapLink
    // would move these five as well.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(matched[i], 13 + i) << i;

    // The path and route progress interfaces count from 0 again, with no slots ahead of their own
    // functions.
    EXPECT_EQ(SlotOf(&ILinkPath::GetNumberOfLinks), 0u);
    EXPECT_EQ(SlotOf(&ILinkPath::GetLinkAt), 1u);
    EXPECT_EQ(SlotOf(&ILinkPath::GetSplineGeometry), 2u);

    EXPECT_EQ(SlotOf(&IRouteProgress::GetAdjustedProgressOnLink), 0u);
    EXPECT_EQ(SlotOf(&IRouteProgress::GetRouteLinkIndex), 1u);
    EXPECT_EQ(SlotOf(&IRouteProgress::GetRevRouteLinkIndex), 2u);
    EXPECT_EQ(SlotOf(&IRouteProgress::GetNumberOfWaypoints), 3u);
    EXPECT_EQ(SlotOf(&IRouteProgress::GetWaypointAt), 4u);

    // Each Has test sits directly before the getter it guards, from slots 0 and 1 for the tunnel
    // to 6 and 7 for the lanes. The path, trust and accessor follow at 8, 9 and 10 without such a
    // test.
    const size_t result[] = {SlotOf(&IMapMatchPosition::HasTunnelInfo),    SlotOf(&IMapMatchPosition::GetIsInTunnel),
                             SlotOf(&IMapMatchPosition::HasMatchedLink),   SlotOf(&IMapMatchPosition::GetMatchedLink),
                             SlotOf(&IMapMatchPosition::HasRouteProgress), SlotOf(&IMapMatchPosition::GetRouteProgress),
                             SlotOf(&IMapMatchPosition::HasLanes),         SlotOf(&IMapMatchPosition::GetLanes),
                             SlotOf(&IMapMatchPosition::GetMostProbablePath),
                             SlotOf(&IMapMatchPosition::GetPositionTrust), SlotOf(&IMapMatchPosition::GetMapAccessor)};
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(result[i], i) << i;

    const size_t accessor[] = {SlotOf(&IMapAccessor::IsInitialized),           SlotOf(&IMapAccessor::GetMapVersion),
                               SlotOf(&IMapAccessor::GetMapProvider),          SlotOf(&IMapAccessor::GetReverseGeocode),
                               SlotOf(&IMapAccessor::GetElevationProfile),
                               SlotOf(&IMapAccessor::GetIsIntersectionBetween),
                               SlotOf(&IMapAccessor::GetNearRampInfo),         SlotOf(&IMapAccessor::GetIsNearSplit)};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(accessor[i], i) << i;
    const size_t geocode[] = {SlotOf(&IReverseGeocode::GetStreetNames), SlotOf(&IReverseGeocode::GetDistrictName),
                              SlotOf(&IReverseGeocode::GetCityName),    SlotOf(&IReverseGeocode::GetCountyName),
                              SlotOf(&IReverseGeocode::GetStateName),   SlotOf(&IReverseGeocode::GetCountryName),
                              SlotOf(&IReverseGeocode::GetCountryISO3)};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(geocode[i], i) << i;
    EXPECT_EQ(SlotOf(&IRamp::IsOnRight), 0u);
    EXPECT_EQ(SlotOf(&IRamp::IsOnRoute), 1u);
    EXPECT_EQ(SlotOf(&IRamp::GetLinkId), 2u);
    EXPECT_EQ(SlotOf(&IRampInfo::GetAheadRamp), 0u);
    EXPECT_EQ(SlotOf(&IRampInfo::GetBehindRamp), 1u);
}

// The four constructor arguments are the foot point's latitude and longitude, then the polyline
// position's latitude and longitude. Everything else starts as in a default link or at zero, so a
// fresh matched link has points but does not yet name a link.
TEST_F(MapMatchRecords, MatchedLinkStartsFromItsPointsAndANewLink)
{
    EXPECT_EQ(MapLink().GetLinkId(), kNoLink);
    EXPECT_TRUE(MapLink().GetLinkDirectionRNR());
    EXPECT_EQ(MapLink().GetGeometry().GetNumberOfCoordinates(), 0);

    const MapMatchedLink link(1, 2, 3, 4);
    // Reading through the interface reference checks the overrides and not just the stored fields.
    const IMapMatchedLink& matched = link;
    EXPECT_EQ(matched.GetFootPoint().GetLatitude(), 1.0);
    EXPECT_EQ(matched.GetFootPoint().GetLongitude(), 2.0);
    EXPECT_EQ(matched.GetPolylinePosition().GetLatitude(), 3.0);
    EXPECT_EQ(matched.GetPolylinePosition().GetLongitude(), 4.0);
    EXPECT_EQ(matched.GetProgressOnLink(), 0.0);
    EXPECT_EQ(matched.GetPolylineAzimuth(), 0.0);
    EXPECT_EQ(matched.GetPolylineSegmentIndex(), 0);
    EXPECT_EQ(matched.GetLinkId(), kNoLink);
    EXPECT_TRUE(matched.GetLinkDirectionRNR());
}

// A matched link reaches IMapLink along two routes, through MapLink and through IMapMatchedLink.
// The test writes on the MapLink side and reads on the interface side, which agrees only while
// both routes end in one common base object.
TEST_F(MapMatchRecords, OneMapLinkIsSharedByBothSidesOfTheMatchedLink)
{
    MapMatchedLink link(0, 0, 0, 0);
    MapLink& asLink = link;
    // The id has bits above the low 32, so a getter that narrowed it would return 0x42 and fail
    // the check below.
    asLink.m_linkId = 0x0000000700000042ull;
    asLink.m_speedLimit = 13.5;
    asLink.m_oneWay = true;
    asLink.m_tunnel = true;
    asLink.m_roadImportance = 3;
    asLink.m_numberOfLanes = 4;
    asLink.m_leftHandTraffic = true;
    asLink.m_trafficSignLocation = ETrafficSignLocation(2);
    asLink.m_countryCode = 276;
    // The direction starts as true, so false is the value that proves the write arrived.
    asLink.m_direction = false;
    asLink.m_geometry.m_points.push_back(GeoCoordinate(5, 6));

    const IMapMatchedLink& matched = link;
    // Two separate IMapLink bases would have two different addresses. Equal addresses show that
    // the inheritance is virtual on both sides.
    EXPECT_EQ(static_cast<const IMapLink*>(&matched), static_cast<const IMapLink*>(&asLink));
    EXPECT_EQ(matched.GetLinkId(), 0x0000000700000042ull);
    EXPECT_EQ(matched.GetSpeedLimit(), 13.5);
    EXPECT_TRUE(matched.IsOneWay());
    EXPECT_TRUE(matched.IsTunnel());
    EXPECT_EQ(matched.GetRoadImportance(), 3);
    EXPECT_EQ(matched.GetNumberOfLanes(), 4);
    EXPECT_TRUE(matched.IsLeftHandTraffic());
    EXPECT_EQ(matched.GetTrafficSignLocation(), ETrafficSignLocation(2));
    EXPECT_EQ(matched.GetCountryCode(), 276u);
    EXPECT_FALSE(matched.GetLinkDirectionRNR());
    ASSERT_EQ(matched.GetGeometry().GetNumberOfCoordinates(), 1);
    // Comparing addresses shows that the getter lends the stored point. A copy with equal
    // coordinates would fail here.
    EXPECT_EQ(&matched.GetGeometry().GetCoords(0), &asLink.m_geometry.m_points[0]);
}

// A route progress whose index comes from elsewhere: IsValid has to ask the virtual operation.
class FixedIndex : public MatchedRoutePosition {
public:
    // The base part keeps its own stored index at -5. An IsValid that read the field would
    // therefore answer false for FixedIndex(3), while one that calls GetRouteLinkIndex answers
    // true.
    explicit FixedIndex(int32_t index) : m_index(index) {}
    int32_t GetRouteLinkIndex() const override { return m_index; }
    int32_t m_index;
};

// Negative does not mean missing: -1 and -4 count as valid indexes, and just -5 marks an absent
// route progress.
TEST_F(MapMatchRecords, RouteProgressIsMissingOnlyAtMinusFive)
{
    const MatchedRoutePosition fresh;
    EXPECT_EQ(fresh.GetRouteLinkIndex(), -5);
    EXPECT_EQ(fresh.GetRevRouteLinkIndex(), 0);
    EXPECT_EQ(fresh.GetAdjustedProgressOnLink(), 0.0);
    EXPECT_EQ(fresh.GetNumberOfWaypoints(), 0);
    EXPECT_FALSE(fresh.IsValid());

    // Each index is asked three ways: on the stored record, through the result that holds it, and
    // through the override. For -4 all three must say true, for -5 all three false.
    for (int32_t index : {-5, -4, -1, 0, 7}) {
        MapMatchPosition result;
        result.m_routeProgress.m_routeLinkIndex = index;
        EXPECT_EQ(result.m_routeProgress.IsValid(), index != -5) << index;
        EXPECT_EQ(result.HasRouteProgress(), index != -5) << index;
        EXPECT_EQ(FixedIndex(index).IsValid(), index != -5) << index;
    }
    EXPECT_TRUE(FixedIndex(3).IsValid()) << "the stored -5 is not what counts";
}

// An empty result gives null pointers for lanes, path and accessor, but its route progress is a
// reference that can be read even when HasRouteProgress is false. GetMatchedLink also returns a
// reference and is not called here, since there is no link to refer to.
TEST_F(MapMatchRecords, AnEmptyResultHasNothing)
{
    const MapMatchPosition result;
    EXPECT_FALSE(result.HasMatchedLink());
    EXPECT_FALSE(result.HasTunnelInfo());
    EXPECT_FALSE(result.HasRouteProgress());
    EXPECT_FALSE(result.HasLanes());
    EXPECT_EQ(result.GetPositionTrust(), 0);
    EXPECT_FALSE(result.GetIsInTunnel());
    EXPECT_FALSE(result.GetLanes());
    EXPECT_FALSE(result.GetMostProbablePath());
    EXPECT_FALSE(result.GetMapAccessor());
    const IRouteProgress& progress = result.GetRouteProgress();
    EXPECT_EQ(progress.GetRouteLinkIndex(), -5);
    EXPECT_EQ(progress.GetRevRouteLinkIndex(), 0);
    EXPECT_EQ(progress.GetAdjustedProgressOnLink(), 0.0);
    EXPECT_EQ(progress.GetNumberOfWaypoints(), 0);
}

// A result that claims a matched link whatever it holds.
class AlwaysMatched : public MapMatchPosition {
public:
    bool HasMatchedLink() const override { return true; }
};

TEST_F(MapMatchRecords, PresenceTestsLookIntoWhatIsHeld)
{
    MapMatchPosition result;
    // Holding a link object is not enough. Its id is still all ones, so both the link and the
    // tunnel information count as absent until an id is set.
    result.m_matchedLink = pz::make_shared<MapMatchedLink>(1, 2, 3, 4);
    EXPECT_FALSE(result.HasMatchedLink()) << "id all ones";
    EXPECT_FALSE(result.HasTunnelInfo());
    result.m_matchedLink->m_linkId = 0;
    EXPECT_TRUE(result.HasMatchedLink());
    EXPECT_TRUE(result.HasTunnelInfo());
    EXPECT_EQ(&result.GetMatchedLink(), static_cast<const IMapMatchedLink*>(result.m_matchedLink.get()));

    // No link is held here, so the answer true can come only from the overridden HasMatchedLink.
    // HasTunnelInfo must keep calling it virtually.
    const AlwaysMatched claimed;
    EXPECT_TRUE(claimed.HasTunnelInfo()) << "asked through the virtual call";

    // A lanes object with an empty list makes the two calls differ: GetLanes gives a pointer that
    // is not null, while HasLanes says false until the list has an entry.
    result.m_lanes = pz::make_shared<LanesData>();
    EXPECT_FALSE(result.HasLanes()) << "no lane";
    ASSERT_TRUE(result.GetLanes());
    result.m_lanes->m_lanes.emplace_back();
    EXPECT_TRUE(result.HasLanes());
    EXPECT_EQ(result.GetLanes().get(), static_cast<ILanesData*>(result.m_lanes.get()));
}

// Builds a result from the four values that equality looks at, with the same points each time.
// Every call makes its own link object, so changing the link of one result leaves the others
// alone.
MapMatchPosition Result(uint64_t id, double progress, int32_t index, double adjusted)
{
    MapMatchPosition result;
    result.m_matchedLink = pz::make_shared<MapMatchedLink>(1, 2, 3, 4);
    result.m_matchedLink->m_linkId = id;
    result.m_matchedLink->m_progressOnLink = progress;
    result.m_routeProgress.m_routeLinkIndex = index;
    result.m_routeProgress.m_adjustedProgressOnLink = adjusted;
    return result;
}

TEST_F(MapMatchRecords, EqualityComparesLinkProgressAndRouteProgressOnly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const MapMatchPosition base = Result(9, 50.0, 3, 20.0);
    // The pairs 0.000005 and 0.00002 enclose the tolerance: the first difference must pass as
    // equal and the second must not, for link progress and adjusted progress alike. A NaN fails
    // every ordered comparison, so expecting "equal" for it means the operator rejects values that
    // are too far apart; accepting those that are close enough would turn the NaN case into false.
    const struct {
        const char* name;
        MapMatchPosition other;
        bool equal;
    } cases[] = {
        {"same", Result(9, 50.0, 3, 20.0), true},
        {"link id", Result(10, 50.0, 3, 20.0), false},
        {"progress 0.000005 apart", Result(9, 50.000005, 3, 20.0), true},
        {"progress 0.00002 apart", Result(9, 50.00002, 3, 20.0), false},
        {"progress not a number", Result(9, nan, 3, 20.0), true},
        {"route link index", Result(9, 50.0, 4, 20.0), false},
        {"adjusted progress 0.000005 apart", Result(9, 50.0, 3, 20.000005), true},
        {"adjusted progress 0.00002 apart", Result(9, 50.0, 3, 20.00002), false},
    };
    for (const auto& c : cases) {
        // Both operand orders are tried, so the comparison has to be symmetric, also for the NaN
        // case.
        EXPECT_EQ(c.other == base, c.equal) << c.name;
        EXPECT_EQ(base == c.other, c.equal) << c.name;
    }

    MapMatchPosition other = Result(9, 50.0, 3, 20.0);
    other.m_lanes = pz::make_shared<LanesData>();
    other.m_lanes->m_lanes.emplace_back();
    other.m_positionTrust = 2;
    other.m_inTunnel = true;
    // This changes a link that belongs to other alone, so base keeps its starting speed limit and
    // the two really differ in it.
    other.m_matchedLink->m_speedLimit = 30.0;
    other.m_routeProgress.m_revRouteLinkIndex = 8;
    other.m_routeProgress.m_waypoints.push_back(GeoCoordinate(1, 1));
    EXPECT_TRUE(other == base) << "lanes, trust, tunnel, attributes and waypoints take no part";

    // Without a matched link: as a link of id all ones at progress 0.
    MapMatchPosition none;
    // The index is set to match the three results below. Left at -5 it would make them all
    // unequal, and the link comparison would not be tested.
    none.m_routeProgress.m_routeLinkIndex = 3;
    EXPECT_TRUE(none == Result(kNoLink, 0.0, 3, 0.0));
    // The two false cases change one thing each: progress 1.0 against the assumed 0, then id 9
    // against the assumed all ones.
    EXPECT_FALSE(none == Result(kNoLink, 1.0, 3, 0.0));
    EXPECT_FALSE(none == Result(9, 0.0, 3, 0.0));
}

TEST_F(MapMatchRecords, PathSharesItsLinksAndLendsItsGeometry)
{
    LinkPath path;
    pz::shared_ptr<MapLink> first = pz::make_shared<MapLink>();
    first->m_linkId = 5;
    path.m_links.push_back(first);
    // A null entry still counts as a link, so the path reports 2. Callers must test what GetLinkAt
    // returns.
    path.m_links.push_back(pz::shared_ptr<MapLink>());
    path.m_splineGeometry.m_points.push_back(GeoCoordinate(48.5, 9.25));

    const ILinkPath& read = path;
    ASSERT_EQ(read.GetNumberOfLinks(), 2);
    const pz::shared_ptr<IMapLink> shared = read.GetLinkAt(0);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared.get(), static_cast<IMapLink*>(first.get()));
    // Dropping the local pointer and clearing the list leaves shared as the sole owner, so the id
    // can be read only if GetLinkAt really handed out a share in the link.
    first.reset();
    path.m_links.clear();
    EXPECT_EQ(shared->GetLinkId(), 5u) << "the shared link outlives the path's hold";

    LinkPath again;
    again.m_links.push_back(pz::shared_ptr<MapLink>());
    EXPECT_FALSE(again.GetLinkAt(0));

    // The geometry is lent by reference, unlike the links. It is valid while the path lives, and a
    // reference to a point also ends when the point list reallocates.
    const IGeoPolyline& spline = read.GetSplineGeometry();
    ASSERT_EQ(spline.GetNumberOfCoordinates(), 1);
    EXPECT_EQ(spline.GetCoords(0).GetLatitude(), 48.5);
    EXPECT_EQ(spline.GetCoords(0).GetLongitude(), 9.25);
    EXPECT_EQ(&spline.GetCoords(0), &path.m_splineGeometry.m_points[0]) << "borrowed, not copied";

    MatchedRoutePosition progress;
    progress.m_waypoints.push_back(GeoCoordinate(1.5, 2.5));
    // Waypoints are lent in the same way, straight out of the progress record's own list.
    EXPECT_EQ(&progress.GetWaypointAt(0), &progress.m_waypoints[0]);
    EXPECT_EQ(progress.GetWaypointAt(0).GetLongitude(), 2.5);
}

TEST_F(MapMatchRecords, AResultAttachesToAPositionAndIsReadBackThroughIt)
{
    pz::shared_ptr<MapMatchPosition> result = pz::make_shared<MapMatchPosition>();
    // A trust of 2 differs from the starting 0, so reading 2 back shows that the position returns
    // this result and not an empty one.
    result->m_positionTrust = 2;
    Position position;
    position.SetMapMatchPosition(result);
    const pz::shared_ptr<IMapMatchPosition> read = position.GetMapMatchPosition();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetPositionTrust(), 2);
}

// The map accessor as the map data handler would answer: one ramp ahead, a fixed geocode.
class Ramp : public IRamp {
public:
    bool IsOnRight() const override { return true; }
    bool IsOnRoute() const override { return false; }
    uint64_t GetLinkId() const override { return 0x0000000900000001ull; }
};
class Ramps : public IRampInfo {
public:
    // Makes a new ramp on every call, so two calls give different objects with the same answers.
    pz::shared_ptr<IRamp> GetAheadRamp() const override { return pz::make_shared<Ramp>(); }
    // A null pointer is how this fake says that no ramp lies behind.
    pz::shared_ptr<IRamp> GetBehindRamp() const override { return pz::shared_ptr<IRamp>(); }
};
class Geocode : public IReverseGeocode {
public:
    Geocode() { m_streets.push_back(pz::StringW(u"Ring")); }
    // The getters return references, so what they return has to be stored in the object. The five
    // names without a value share one empty string.
    const pz::vector<pz::StringW>& GetStreetNames() const override { return m_streets; }
    const pz::StringW& GetDistrictName() const override { return m_none; }
    const pz::StringW& GetCityName() const override { return m_none; }
    const pz::StringW& GetCountyName() const override { return m_none; }
    const pz::StringW& GetStateName() const override { return m_none; }
    const pz::StringW& GetCountryName() const override { return m_none; }
    const pz::StringW& GetCountryISO3() const override { return m_iso3; }
    pz::vector<pz::StringW> m_streets;
    pz::StringW m_none, m_iso3 = pz::StringW(u"AUT");
};
class MapAccessor : public IMapAccessor {
public:
    bool IsInitialized() const override { return true; }
    uint32_t GetMapVersion() const override { return 2027; }
    uint16_t GetMapProvider() const override { return 3; }
    // The strings read from the geocode live inside it, so they stay valid only while the caller
    // keeps this pointer.
    IReverseGeocode::Ptr GetReverseGeocode(double, double) override { return pz::make_shared<Geocode>(); }
    pz::shared_ptr<pz::vector<pz::pair<float, float>>> GetElevationProfile(unsigned long) const override
    {
        return pz::make_shared<pz::vector<pz::pair<float, float>>>();
    }
    // The order of the two links matters: 7 and 8 give true, 8 and 7 give false.
    bool GetIsIntersectionBetween(unsigned long a, unsigned long b) override { return a + 1 == b; }
    pz::shared_ptr<IRampInfo> GetNearRampInfo(double, double, unsigned long, bool forward, double) override
    {
        // Both branches are spelled as IRampInfo pointers because the conditional needs one common
        // type. Looking backward yields null, not an object without ramps.
        return forward ? pz::shared_ptr<IRampInfo>(pz::make_shared<Ramps>()) : pz::shared_ptr<IRampInfo>();
    }
    bool GetIsNearSplit(double, double, unsigned long, double radius, double) override { return radius > 0; }
};

TEST_F(MapMatchRecords, TheResultSharesTheMapAccessorItCarries)
{
    MapMatchPosition result;
    const pz::shared_ptr<IMapAccessor> accessor = pz::make_shared<MapAccessor>();
    result.m_mapAccessor = accessor;
    const pz::shared_ptr<IMapAccessor> read = result.GetMapAccessor();
    ASSERT_EQ(read.get(), accessor.get());
    EXPECT_EQ(read->GetMapVersion(), 2027u);
    const pz::shared_ptr<IRampInfo> ramps = read->GetNearRampInfo(48.0, 16.0, 7, true, 500.0);
    ASSERT_TRUE(ramps);
    ASSERT_TRUE(ramps->GetAheadRamp());
    EXPECT_EQ(ramps->GetAheadRamp()->GetLinkId(), 0x0000000900000001ull);
    EXPECT_FALSE(ramps->GetBehindRamp());
    EXPECT_FALSE(read->GetNearRampInfo(48.0, 16.0, 7, false, 500.0));
    const IReverseGeocode::Ptr geocode = read->GetReverseGeocode(48.0, 16.0);
    ASSERT_TRUE(geocode);
    EXPECT_EQ(geocode->GetStreetNames().size(), 1u);
}

// Runs a writer on an empty memory stream and returns the bytes it left. A plain function pointer
// is taken, so the lambdas passed in cannot capture and must build their record themselves. A
// failed write is recorded, and the bytes written so far are still returned for comparison.
std::vector<unsigned char> Written(bool (*write)(pz::Stream&))
{
    pz::BinMem stream;
    EXPECT_TRUE(write(stream));
    std::vector<unsigned char> out(size_t(stream.GetSize()));
    // Writing leaves the position at the end, so without the rewind the read would find nothing.
    stream.SeekStart();
    stream.Read(out.data(), out.size());
    return out;
}

// Appends the bytes of a value exactly as they lie in memory, eight for a double, which is the
// host order the stream form uses.
template <class T> void Put(std::vector<unsigned char>& bytes, T v)
{
    unsigned char raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    bytes.insert(bytes.end(), raw, raw + sizeof v);
}

TEST_F(MapMatchRecords, StreamFormsCarryTheListedValuesInHostOrder)
{
    // The link: id, speed limit, one way, importance, lanes, left-hand, sign location, country,
    // direction.
    std::vector<unsigned char> link = {0x42, 0, 0, 0, 7, 0, 0, 0};
    Put(link, 13.5);
    // The importance takes one byte and the lane count two (4, 0). The country 276 is 0x114 and so
    // becomes 0x14, 0x01, 0, 0. With the eight bytes each of id and speed limit the link is 27
    // bytes long. The integers are typed low byte first, as on a little-endian host.
    link.insert(link.end(), {1, 3, 4, 0, 1, 2, 0x14, 0x01, 0, 0, 0});
    EXPECT_EQ(Written([](pz::Stream& s) {
                  MapLink l;
                  l.m_linkId = 0x0000000700000042ull;
                  l.m_speedLimit = 13.5;
                  l.m_oneWay = true;
                  l.m_roadImportance = 3;
                  l.m_numberOfLanes = 4;
                  l.m_leftHandTraffic = true;
                  l.m_trafficSignLocation = ETrafficSignLocation(0x302); // its low byte only
                  l.m_countryCode = 276;
                  l.m_direction = false;
                  // Tunnel and geometry are set but have no bytes in the expected form, so writing
                  // either of them would make the comparison fail.
                  l.m_tunnel = true;
                  l.m_geometry.m_points.push_back(GeoCoordinate(1, 1));
                  return l.Serialize(s);
              }),
              link);

    std::vector<unsigned char> matched;
    // The order is progress on the link, foot point, polyline position and azimuth: six doubles,
    // then a four-byte segment index, 52 bytes in all.
    for (double v : {55.5, 1.0, 2.0, 3.0, 4.0, 181.25})
        Put(matched, v);
    matched.insert(matched.end(), {6, 0, 0, 0});
    auto writeMatched = [](pz::Stream& s) {
        MapMatchedLink l(1, 2, 3, 4);
        l.m_linkId = 99; // not carried
        l.m_progressOnLink = 55.5;
        l.m_polylineAzimuth = 181.25;
        l.m_polylineSegmentIndex = 6;
        return l.Serialize(s);
    };
    EXPECT_EQ(Written(writeMatched), matched);

    std::vector<unsigned char> progress;
    Put(progress, 12.5);
    // An index of -1 is written as four bytes of 0xFF. Together with the double before it the
    // route progress takes 12 bytes.
    progress.insert(progress.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(Written([](pz::Stream& s) {
                  MatchedRoutePosition p;
                  p.m_adjustedProgressOnLink = 12.5;
                  p.m_routeLinkIndex = -1;
                  p.m_revRouteLinkIndex = 4; // not carried
                  return p.Serialize(s);
              }),
              progress);

    // The whole form is the matched link directly followed by the route progress, 52 + 12 = 64
    // bytes, with no length or marker between them.
    std::vector<unsigned char> whole = matched;
    whole.insert(whole.end(), progress.begin(), progress.end());
    EXPECT_EQ(Written([](pz::Stream& s) {
                  MapMatchPosition r;
                  r.m_matchedLink = pz::make_shared<MapMatchedLink>(1, 2, 3, 4);
                  r.m_matchedLink->m_progressOnLink = 55.5;
                  r.m_matchedLink->m_polylineAzimuth = 181.25;
                  r.m_matchedLink->m_polylineSegmentIndex = 6;
                  r.m_routeProgress.m_adjustedProgressOnLink = 12.5;
                  r.m_routeProgress.m_routeLinkIndex = -1;
                  r.m_positionTrust = 2; // not carried
                  return r.Serialize(s);
              }),
              whole);
    // Without a link the output is just the 12 progress bytes. Nothing in them says that the link
    // was left out, so a reader has to know which form it is given.
    EXPECT_EQ(Written([](pz::Stream& s) {
                  MapMatchPosition r;
                  r.m_routeProgress.m_adjustedProgressOnLink = 12.5;
                  r.m_routeProgress.m_routeLinkIndex = -1;
                  return r.Serialize(s);
              }),
              progress)
        << "without a matched link only the route progress";
}

TEST_F(MapMatchRecords, ReadingFillsTheCarriedValuesAndKeepsTheRest)
{
    MapLink written;
    written.m_linkId = 0x0000000500000100ull;
    written.m_speedLimit = 8.25;
    written.m_oneWay = true;
    written.m_roadImportance = 2;
    // This value needs both bytes of the lane count, and the country code below needs all four of
    // its own, so a shortened or swapped field would show up in the comparison.
    written.m_numberOfLanes = 0x1234;
    written.m_leftHandTraffic = true;
    written.m_trafficSignLocation = ETrafficSignLocation(1);
    written.m_countryCode = 0x89ABCDEF;
    written.m_direction = false;
    pz::BinMem stream;
    ASSERT_TRUE(written.Serialize(stream));

    MapLink read;
    // Tunnel and geometry are filled in before reading. Finding them unchanged afterwards shows
    // that Deserialize leaves fields outside the stream form alone.
    read.m_tunnel = true;
    read.m_geometry.m_points.push_back(GeoCoordinate(7, 8));
    stream.SeekStart();
    ASSERT_TRUE(read.Deserialize(stream));
    EXPECT_EQ(read.GetLinkId(), written.GetLinkId());
    EXPECT_EQ(read.GetSpeedLimit(), 8.25);
    EXPECT_TRUE(read.IsOneWay());
    EXPECT_EQ(read.GetRoadImportance(), 2);
    EXPECT_EQ(read.GetNumberOfLanes(), 0x1234);
    EXPECT_TRUE(read.IsLeftHandTraffic());
    EXPECT_EQ(read.GetTrafficSignLocation(), ETrafficSignLocation(1));
    EXPECT_EQ(read.GetCountryCode(), 0x89ABCDEFu);
    EXPECT_FALSE(read.GetLinkDirectionRNR());
    EXPECT_TRUE(read.IsTunnel()) << "not carried";
    EXPECT_EQ(read.GetGeometry().GetNumberOfCoordinates(), 1) << "not carried";

    MapMatchPosition source = Result(9, 42.5, 6, 33.0);
    source.m_matchedLink->m_polylineAzimuth = 270.0;
    source.m_matchedLink->m_polylineSegmentIndex = 11;
    pz::BinMem whole;
    ASSERT_TRUE(source.Serialize(whole));
    // The target already holds a link when it is read into, matching the form the source wrote.
    // Its id 77 differs from the source's 9, so the check below can tell a kept id from one that
    // was carried over.
    MapMatchPosition target = Result(77, 0.0, -5, 0.0);
    target.m_positionTrust = 1;
    whole.SeekStart();
    ASSERT_TRUE(target.Deserialize(whole));
    // Ending exactly at the stream's size shows that reading consumes as many bytes as writing
    // produced, so further data could follow in the same stream.
    EXPECT_EQ(whole.Tell(), whole.GetSize());
    EXPECT_EQ(target.m_matchedLink->GetLinkId(), 77u) << "the link part is not carried";
    EXPECT_EQ(target.m_matchedLink->GetProgressOnLink(), 42.5);
    EXPECT_EQ(target.m_matchedLink->GetFootPoint().GetLatitude(), 1.0);
    EXPECT_EQ(target.m_matchedLink->GetPolylinePosition().GetLongitude(), 4.0);
    EXPECT_EQ(target.m_matchedLink->GetPolylineAzimuth(), 270.0);
    EXPECT_EQ(target.m_matchedLink->GetPolylineSegmentIndex(), 11);
    EXPECT_EQ(target.GetRouteProgress().GetRouteLinkIndex(), 6);
    EXPECT_EQ(target.GetRouteProgress().GetAdjustedProgressOnLink(), 33.0);
    EXPECT_EQ(target.GetPositionTrust(), 1);

    // A stream cut short reports it.
    pz::BinMem cut;
    // The stream holds one double and no index. The adjusted progress is read first and succeeds,
    // then the index runs out of bytes.
    cut.Write(1.0);
    cut.SeekStart();
    MatchedRoutePosition progress;
    EXPECT_FALSE(progress.Deserialize(cut));
    // A failed read does not undo what it already stored: the progress is now 1.0 while the index
    // keeps its -5. Callers have to go by the return value.
    EXPECT_EQ(progress.GetAdjustedProgressOnLink(), 1.0);
    EXPECT_EQ(progress.GetRouteLinkIndex(), -5);
}

} // namespace MapMatchPosition_test
} // namespace
