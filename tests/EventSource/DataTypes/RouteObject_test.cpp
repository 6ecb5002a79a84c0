// The route records: a route link's initial state, reset and stream form, routes compared by
// their links, the route's binary form and the slot orders of the route interfaces.
#include <EventSource/DataTypes/RouteObject.h>

#include <Platform/IO/MemStream.h>

#include <support/PlatformFixture.h>
#include <support/SensorRecordBytes.h>
#include <support/SpacedHex.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace {
namespace RouteObject_test {

using namespace esm::datatypes;

// Pins how route links and routes store, compare and stream their data. A link has a stream form
// of its own, whose point count the reader must check against the bytes left. A route keeps an
// ordered list of links; Equal compares that list, == compares identifiers, and the route's binary
// form carries none of its links. Fill, StreamOf and Route prepare the inputs, and ExpectInitial
// states what an untouched link looks like.
class RouteObjectTest : public qortest::PlatformTest {};

// Shared by three situations that must agree: a new link, a link after Reset, and a link a route
// has just added. The unknown id is all 64 bits set and the unknown road type is 18, so zeroed
// memory would not pass.
void ExpectInitial(const RouteLinkImpl& link)
{
    EXPECT_EQ(link.GetLinkUUID(), 0xFFFFFFFFFFFFFFFFul);
    EXPECT_EQ(link.GetRoadType(), 18);
    EXPECT_EQ(link.GetLinkLengthM(), 0.0);
    EXPECT_EQ(link.GetLinkFreeSpeed(), 0.0);
    EXPECT_EQ(link.GetLinkSpeedLimit(), 0.0);
    EXPECT_FALSE(link.GetIsGeometryInverse());
    EXPECT_FALSE(link.GetIsDriveOnLeft());
    EXPECT_FALSE(link.GetIsRoundabout());
    EXPECT_FALSE(link.GetIsTunnel());
    EXPECT_TRUE(link.GetLinkGeometry().empty());
}

void Fill(AbstractRouteLink& link)
{
    // The two halves of the id differ, so the stream test can see the byte order: 42 00 00 00 07
    // 00 00 00.
    link.SetLinkUUID(0x0000000700000042ul);
    link.AddPointToGeometry(52.5, 13.4);
    link.AddPointToGeometry(52.51, 13.41);
    link.SetIsGeometryInverse(false);
    link.SetLinkLengthM(120.5);
    link.SetLinkFreeSpeed(11.25);
    link.SetLinkSpeedLimit(13.9);
    link.SetIsRoadType(3);
    link.SetIsDriveOnLeft(false);
    // The one flag set to true, between two false ones, so flags written in the wrong order change
    // the closing bytes 00 01 00.
    link.SetIsRoundabout(true);
    link.SetIsTunnel(false);
}

TEST_F(RouteObjectTest, LinkStartsUnknownAndResetGivesThatBack)
{
    RouteLinkImpl link;
    ExpectInitial(link);
    link.AddPointToGeometry(52.5, 13.4);
    ASSERT_EQ(link.GetLinkGeometry().size(), 1u);
    // Points go in as (52.5, 13.4) but are stored the other way round, with 13.4 first. Code
    // reading the geometry has to expect that swap.
    EXPECT_EQ(link.GetLinkGeometry()[0].first, 13.4);
    EXPECT_EQ(link.GetLinkGeometry()[0].second, 52.5);

    Fill(link);
    // Fill leaves these three flags at their initial false. Setting them to true gives Reset
    // something to undo in each.
    link.SetIsGeometryInverse(true);
    link.SetIsDriveOnLeft(true);
    link.SetIsTunnel(true);
    // Comparing this address after Reset and one new point shows that the point list was emptied
    // without giving up its memory.
    const TRoutePoint* storage = link.GetLinkGeometry().data();
    link.Reset();
    ExpectInitial(link);
    // The shape's storage is kept for the next fill.
    link.AddPointToGeometry(1, 2);
    EXPECT_EQ(link.GetLinkGeometry().data(), storage);

    RouteLinkImpl same, other;
    same.SetLinkUUID(link.GetLinkUUID());
    other.SetLinkUUID(7);
    Fill(link);
    same.SetLinkUUID(link.GetLinkUUID());
    EXPECT_TRUE(link == same); // the ids only
    EXPECT_FALSE(link == other);
}

std::string StreamOf(AbstractRouteLink& link)
{
    pz::BinMem out;
    link.Serialize(out);
    // The length is passed explicitly because the stream contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<std::size_t>(out.GetSize()));
}

TEST_F(RouteObjectTest, LinkStreamFormRoundTrips)
{
    RouteLinkImpl written;
    Fill(written);
    const std::string bytes = StreamOf(written);
    // id, count, two points, inverse, three doubles, road type, three flags.
    ASSERT_EQ(bytes.size(), 8u + 4 + 2 * 16 + 1 + 24 + 1 + 3);
    EXPECT_EQ(qortest::SpacedHex(bytes.substr(0, 12)), "42 00 00 00 07 00 00 00 02 00 00 00");
    double firstLongitude = 0;
    // Offset 12 is the 8-byte id plus the 4-byte count. The value is copied out because a double
    // at that offset need not be aligned.
    std::memcpy(&firstLongitude, bytes.data() + 12, 8);
    EXPECT_EQ(firstLongitude, 13.4);
    EXPECT_EQ(qortest::SpacedHex(bytes.substr(bytes.size() - 4)), "03 00 01 00");

    RouteLinkImpl read;
    pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
    read.Deserialize(in);
    // The read must use up all 73 bytes, no more and no fewer, since a link carries no overall
    // length to resynchronise on.
    EXPECT_EQ(in.Tell(), in.GetSize());
    EXPECT_EQ(StreamOf(read), bytes);
    EXPECT_EQ(read.GetLinkGeometry()[1].second, 52.51);
    EXPECT_EQ(read.GetLinkSpeedLimit(), 13.9);
    EXPECT_TRUE(read.GetIsRoundabout());
    EXPECT_FALSE(read.GetIsTunnel());

    // Reading appends after the points a link already has.
    RouteLinkImpl holding;
    holding.AddPointToGeometry(1, 2);
    pz::BinMem again(const_cast<char*>(bytes.data()), bytes.size(), false);
    holding.Deserialize(again);
    ASSERT_EQ(holding.GetLinkGeometry().size(), 3u);
    EXPECT_EQ(holding.GetLinkGeometry()[0].first, 2.0);
    EXPECT_EQ(holding.GetLinkGeometry()[1].first, 13.4);
}

// A point count from the stream that it cannot hold ends the read at the stream's end at once.
TEST_F(RouteObjectTest, HostilePointCountsEndTheRead)
{
    RouteLinkImpl written;
    Fill(written);
    const std::string good = StreamOf(written);
    // Overwrites the count, which sits at offset 8 right after the id, and leaves the other bytes
    // valid so that the count alone is at fault.
    const auto withCount = [&](int32 count) {
        std::string bytes = good;
        std::memcpy(&bytes[8], &count, 4);
        return bytes;
    };
    // Two points and the rest hold 61 bytes: 3 points would need 48 of them, 4 too many.
    for (int32 count : {-1, -2147483647 - 1, 4, 2147483647}) {
        // 73 bytes less the 12 of id and count leave 61, so 4 points of 16 bytes (64) cannot fit.
        // A count of 3 needs 48 and would fit, so the reader could not tell it from a true one.
        const std::string bytes = withCount(count);
        pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
        RouteLinkImpl read;
        read.Deserialize(in);
        EXPECT_EQ(in.Tell(), in.GetSize()) << count;
        EXPECT_TRUE(read.GetLinkGeometry().empty()) << count;
        // Still the initial value, which shows that the fields after the points were not read from
        // a misplaced position.
        EXPECT_EQ(read.GetRoadType(), 18) << count;
    }
    // Cut short anywhere: the read ends at the stream's end, no point made of missing bytes.
    for (std::size_t size = 0; size < good.size(); ++size) {
        pz::BinMem in(const_cast<char*>(good.data()), size, false);
        RouteLinkImpl read;
        read.Deserialize(in);
        EXPECT_LE(read.GetLinkGeometry().size(), 2u) << size;
        EXPECT_EQ(in.Tell(), static_cast<long>(size));
    }
}

// Links are added through the route's own factory method, in the order given. Mode and id have
// defaults because most comparisons depend on the links alone.
pz::shared_ptr<RouteObjectImpl> Route(std::initializer_list<unsigned long> ids, ETransportMode mode = ETransportMode_Car,
                                      unsigned long id = 1)
{
    pz::shared_ptr<RouteObjectImpl> route = pz::make_shared<RouteObjectImpl>(mode, id);
    for (unsigned long linkId : ids)
        route->AddEmptyRouteLink()->SetLinkUUID(linkId);
    return route;
}

TEST_F(RouteObjectTest, EqualComparesLinkIdsInOrder)
{
    const struct {
        const char* name;
        pz::shared_ptr<RouteObjectImpl> a, b;
        bool equal;
    } cases[] = {
        {"same links", Route({1, 2, 3}, ETransportMode_Car, 10), Route({1, 2, 3}, ETransportMode_Pedestrian, 99), true},
        {"order", Route({1, 2, 3}), Route({1, 3, 2}), false},
        {"shorter", Route({1, 2, 3}), Route({1, 2}), false},
        {"longer", Route({1, 2}), Route({1, 2, 3}), false},
        {"both empty", Route({}), Route({}), true},
        {"empty against one", Route({}), Route({1}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a->Equal(c.b), c.equal) << c.name;
    // A null argument is unequal even to a route without links, and must not be dereferenced.
    EXPECT_FALSE(Route({})->Equal(pz::shared_ptr<IRouteObject>()));

    // == looks at the identifiers alone.
    EXPECT_TRUE(*Route({1}, ETransportMode_Car, 5) == *Route({2, 3}, ETransportMode_Truck, 5));
    EXPECT_FALSE(*Route({1}, ETransportMode_Car, 5) == *Route({1}, ETransportMode_Car, 6));
}

TEST_F(RouteObjectTest, RouteHoldsItsLinksAndModes)
{
    RouteObjectImpl route(ETransportMode_Bike, 77);
    EXPECT_EQ(route.GetId(), 77u);
    EXPECT_EQ(route.GetTransportMode(), ETransportMode_Bike);
    route.SetTransportMode(ETransportMode_Truck);
    EXPECT_EQ(route.GetTransportMode(), 8);
    AbstractRouteLink* first = route.AddEmptyRouteLink();
    ASSERT_NE(first, nullptr);
    ExpectInitial(*dynamic_cast<RouteLinkImpl*>(first));
    pz::shared_ptr<RouteLinkImpl> shared = pz::make_shared<RouteLinkImpl>();
    shared->SetLinkUUID(9);
    route.AddLinkToRoute(shared);
    ASSERT_EQ(route.GetNumberOfLinks(), 2u);
    EXPECT_EQ(route.GetLink(0), first);
    EXPECT_EQ(route.GetLink(1), shared.get());
    // One owner is the local variable and the other the route, so the route shares the link and
    // does not copy it.
    EXPECT_EQ(shared.use_count(), 2);
}

// A link list that cannot grow: no link is handed out that the route does not hold.
TEST_F(RouteObjectTest, NoLinkWhenTheListCannotGrow)
{
    RouteObjectImpl route(ETransportMode_Car, 1);
    ASSERT_NE(route.AddEmptyRouteLink(), nullptr);
    pz::shared_ptr<RouteLinkImpl> link = pz::make_shared<RouteLinkImpl>();
    for (qortest::RefusalSweep sweep; sweep.Next();) {
        const unsigned long before = route.GetNumberOfLinks();
        AbstractRouteLink* made = nullptr;
        {
            // The refusal ends with this block, so the checks below run with allocation working
            // again.
            auto refusing = sweep.Refusing();
            made = route.AddEmptyRouteLink();
        }
        if (made) {
            ASSERT_EQ(route.GetNumberOfLinks(), before + 1);
            EXPECT_EQ(route.GetLink(before), made);
        } else {
            // A failed add must leave the count as it was; a null result with a longer list would
            // leave a link the caller knows nothing about.
            EXPECT_EQ(route.GetNumberOfLinks(), before);
        }
    }
}

TEST_F(RouteObjectTest, RouteBinaryFormIsItsBaseBlockAndAnEmptyKindBlock)
{
    pz::shared_ptr<RouteObjectImpl> route = Route({1, 2});
    route->SetRecordedTimestamp(0);
    EXPECT_EQ(route->GetType(), DT_RouteObject);
    EXPECT_EQ(route->GetAcquisitionTimestamp(), 0);
    // Length 8, then the base block, where 22 is 34, the zigzag form of kind 17; then length 2 and
    // the empty struct 03 04. The two links leave no trace.
    EXPECT_EQ(qortest::SpacedHex(qortest::Serialized(*route)),
              "08 00 00 00 00 00 00 00 03 08 22 10 00 18 00 04 02 00 00 00 00 00 00 00 03 04");
    EXPECT_EQ(route->CastPtr<IRouteObject>().get(), route.get());
}

TEST_F(RouteObjectTest, InterfaceSlotOrders)
{
    const std::size_t linkGetters[] = {
        qortest::SlotOf(&IRouteLink::GetLinkUUID),     qortest::SlotOf(&IRouteLink::GetLinkGeometry),
        qortest::SlotOf(&IRouteLink::GetIsGeometryInverse), qortest::SlotOf(&IRouteLink::GetLinkLengthM),
        qortest::SlotOf(&IRouteLink::GetLinkFreeSpeed), qortest::SlotOf(&IRouteLink::GetLinkSpeedLimit),
        qortest::SlotOf(&IRouteLink::GetRoadType),     qortest::SlotOf(&IRouteLink::GetIsDriveOnLeft),
        qortest::SlotOf(&IRouteLink::GetIsRoundabout), qortest::SlotOf(&IRouteLink::GetIsTunnel),
    };
    // The arrays list the functions in their expected order, so the index is the slot. The getters
    // start at 0 because the destructor is declared after them.
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(linkGetters[i], i) << i;
    // The destructor takes slots 10 and 11.
    const std::size_t linkSetters[] = {
        qortest::SlotOf(&AbstractRouteLink::SetLinkUUID),      qortest::SlotOf(&AbstractRouteLink::AddPointToGeometry),
        qortest::SlotOf(&AbstractRouteLink::SetIsGeometryInverse), qortest::SlotOf(&AbstractRouteLink::SetLinkLengthM),
        qortest::SlotOf(&AbstractRouteLink::SetLinkFreeSpeed), qortest::SlotOf(&AbstractRouteLink::SetLinkSpeedLimit),
        qortest::SlotOf(&AbstractRouteLink::SetIsRoadType),    qortest::SlotOf(&AbstractRouteLink::SetIsDriveOnLeft),
        qortest::SlotOf(&AbstractRouteLink::SetIsRoundabout),  qortest::SlotOf(&AbstractRouteLink::SetIsTunnel),
    };
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(linkSetters[i], 12 + i) << i;

    // After AbstractData's last operation (end).
    const std::size_t after = qortest::SlotOf(&AbstractData::end) + 1;
    const std::size_t route[] = {
        qortest::SlotOf(&IRouteObject::GetId),           qortest::SlotOf(&IRouteObject::GetTransportMode),
        qortest::SlotOf(&IRouteObject::GetNumberOfLinks), qortest::SlotOf(&IRouteObject::GetLink),
        qortest::SlotOf(&IRouteObject::SetTransportMode), qortest::SlotOf(&IRouteObject::AddEmptyRouteLink),
    };
    // Counted from AbstractData's end, so these slots move along if operations are added to the
    // base.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(route[i], after + i) << i;
}

} // namespace RouteObject_test
} // namespace
