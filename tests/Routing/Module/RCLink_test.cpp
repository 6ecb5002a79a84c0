/*
 * Checks what a CRCLink holds when new, what its variants with their own geometry or charging
 * stations hand out, when junction models are freed, what a copy takes along and where the
 * interfaces' virtual functions sit. Ownership is observed through destructors: RecordingModel
 * writes its name into a vector and CountedStation raises a counter, so a test sees what was freed
 * and, for models, in which order.
 */
#include <Routing/Module/RCLink.h>

#include <Routing/RDAbstractGeometry.h>

#include "support/PlatformFixture.h"
#include "support/VtableSlot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RCLink_test {

using qortest::SlotOf;

// A junction model that notes its own deletion.
class RecordingModel : public CRDAbstractGeometry {
public:
    RecordingModel(std::vector<std::string>& freed, std::string name) : m_freed(freed), m_name(std::move(name)) {}
    // A name missing from the list means a model was not freed, a name listed twice that it was
    // freed twice.
    ~RecordingModel() override { m_freed.push_back(m_name); }

private:
    // Belongs to the test, which has to declare the vector before the link: locals die in reverse
    // order, and a dying link still makes its models write here.
    std::vector<std::string>& m_freed;
    std::string m_name;
};

// The base gets fixed values, of which the test reads back only the charging time of 900. The
// counter is the test's and must outlive the station.
class CountedStation : public CEVChargingStation {
public:
    explicit CountedStation(int& freed) : CEVChargingStation(pz::Vec2<int>(1, 2), 0.2, 0.8, 900, 1), m_freed(freed) {}
    ~CountedStation() override { ++m_freed; }

private:
    int& m_freed;
};

class CalculationLink : public qortest::PlatformTest {};

TEST_F(CalculationLink, ANewLinkIsInvalidWithoutWaypointAndHasTheBuilderDefaults)
{
    const CRCLink link;
    EXPECT_FALSE(link.IsValid());
    // All bits set marks a link without identity, and 0xFFFF a link without waypoint. Zero is an
    // ordinary value for both, as the second link shows.
    EXPECT_EQ(link.GetUUID(), ~uint64(0));
    EXPECT_FALSE(link.HasWaypoint());
    EXPECT_EQ(link.GetWaypointIndex(), 0xFFFF);
    EXPECT_EQ(link.m_nAccessFlags, 0x7000);
    EXPECT_EQ(link.m_nRoutingAttr, 0xFFFF);
    EXPECT_EQ(link.GetAbstractGeometries(), nullptr);
    EXPECT_EQ(link.GetTurnCost(), 0);
    EXPECT_EQ(link.GetLengthM(), 0u);
    EXPECT_EQ(link.GetSpeedMS(), 0.0);
    EXPECT_FALSE(link.GetInverse());
    EXPECT_EQ(link.m_nRestrictedAccess, 0);
    EXPECT_FALSE(link.m_bInsideJunction);
    EXPECT_EQ(link.m_nDecisionMark, 0);
    EXPECT_EQ(link.m_nDistanceFromAGM, 0);
    EXPECT_EQ(link.m_nTravelTimeS, 0);
    EXPECT_EQ(link.m_nTrafficDelayMS, 0);

    CRCLink placed;
    placed.m_uuid = 0;
    placed.m_nWaypointIndex = 0;
    EXPECT_TRUE(placed.IsValid()) << "only all ones is invalid";
    EXPECT_TRUE(placed.HasWaypoint());
}

TEST_F(CalculationLink, OwnGeometryAndStationsAreNullUntilTheVariantHoldsThem)
{
    // make hands over a new link that the loop deletes; the three flags tell which getters must
    // return a pointer.
    struct Case {
        const char* name;
        std::function<IRCLink*()> make;
        bool coords, elevs, stations;
    };
    int freed = 0;
    const Case cases[] = {
        {"plain", [] { return new CRCLink(); }, false, false, false},
        {"empty custom geometry", [] { return new CRCLink_CustomGeometry(); }, false, false, false},
        {"empty stations", [] { return new CRCLink_EVChargingStations(); }, false, false, false},
        {"coordinates only", [] { auto* l = new CRCLink_CustomGeometry(); l->m_customCoords.push_back(pz::Vec2<int>(3, 4)); return l; },
         true, false, false},
        {"elevations only", [] { auto* l = new CRCLink_CustomGeometry(); l->m_customElevs.push_back(12.5f); return l; },
         false, true, false},
        {"a station", [&freed] { auto* l = new CRCLink_EVChargingStations(); l->m_stations.push_back(new CountedStation(freed)); return l; },
         false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IRCLink* link = c.make();
        // A pointer promises at least one element, so [0] may be read once it is there: an empty
        // vector gives null just as a plain link does. Coordinates and elevations are judged
        // separately, and either may be present alone.
        EXPECT_EQ(link->GetCustomCoords() != nullptr, c.coords);
        EXPECT_EQ(link->GetCustomElevs() != nullptr, c.elevs);
        EXPECT_EQ(link->GetEVChargingStations() != nullptr, c.stations);
        if (c.coords) {
            EXPECT_EQ((*link->GetCustomCoords())[0], pz::Vec2<int>(3, 4));
        }
        if (c.stations) {
            EXPECT_EQ((*link->GetEVChargingStations())[0]->GetChargingTime(), 900u);
        }
        // Through the interface: the variant's vectors and station records go with it.
        delete link;
    }
    // Just one case makes a station. The count reaches 1 only if deleting through IRCLink runs the
    // variant's destructor and that in turn deletes the station.
    EXPECT_EQ(freed, 1);
}

// The argument true releases the model added last, false all of them. The list itself exists only
// while it has entries, so the getter returns null before the first and after the last.
TEST_F(CalculationLink, ReleasingTheLastModelKeepsTheOthersUntilOneIsLeft)
{
    std::vector<std::string> freed;
    CRCLink link;
    // Releasing from a link that has no list yet must do nothing, in both modes.
    link.ReleaseAbstractGeometry(true);
    link.ReleaseAbstractGeometry(false);
    EXPECT_EQ(link.GetAbstractGeometries(), nullptr);

    link.AddAbstractGeometry(new RecordingModel(freed, "first"));
    link.AddAbstractGeometry(new RecordingModel(freed, "second"));
    ASSERT_NE(link.GetAbstractGeometries(), nullptr);
    EXPECT_EQ(link.GetAbstractGeometries()->size(), 2u);

    // Takes "second" off the end; "first" stays, and so does the list.
    link.ReleaseAbstractGeometry(true);
    EXPECT_EQ(freed, std::vector<std::string>{"second"});
    ASSERT_NE(link.GetAbstractGeometries(), nullptr);
    EXPECT_EQ(link.GetAbstractGeometries()->size(), 1u);

    // The only one left goes with its container.
    link.ReleaseAbstractGeometry(true);
    EXPECT_EQ(freed, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(link.GetAbstractGeometries(), nullptr);

    // A null last entry is only removed; every model goes when all are released, and with the link.
    link.AddAbstractGeometry(new RecordingModel(freed, "third"));
    // The list now holds "third" and a null. Releasing the last must drop the null without
    // touching "third", which leaves a size of 1.
    link.AddAbstractGeometry(nullptr);
    link.ReleaseAbstractGeometry(true);
    EXPECT_EQ(link.GetAbstractGeometries()->size(), 1u);
    link.AddAbstractGeometry(new RecordingModel(freed, "fourth"));
    // Frees "third" before "fourth", in the order they were added; the final comparison of the
    // names depends on that order.
    link.ReleaseAbstractGeometry(false);
    EXPECT_EQ(link.GetAbstractGeometries(), nullptr);
    {
        // The inner scope ends the link while it still owns two models, so its destructor has to
        // free them, again first added first.
        CRCLink dying;
        dying.AddAbstractGeometry(new RecordingModel(freed, "fifth"));
        dying.AddAbstractGeometry(new RecordingModel(freed, "sixth"));
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"second", "first", "third", "fourth", "fifth", "sixth"}));
}

// Models are owned through raw pointers, so a copy that took them along would free them a second
// time. It starts without any, while the original keeps its own.
TEST_F(CalculationLink, ACopyTakesEveryMemberButTheModels)
{
    std::vector<std::string> freed;
    CRCLink link;
    // Each value set here differs from the default of a new link, so a member the copy forgets
    // shows up as a mismatch. A new member needs a line here and one in the lambda below.
    link.m_uuid = 0x0000012300000456ull;
    link.m_nTurnCost = 7;
    link.m_dSpeedMS = 13.5;
    link.m_nLengthM = 250;
    link.m_bInverse = true;
    link.m_nRestrictedAccess = 3;
    link.m_nAccessFlags = 0x1234;
    link.m_bInsideJunction = true;
    link.m_nWaypointIndex = 2;
    link.m_nRoutingAttr = 0x42;
    link.m_nDecisionMark = 9;
    link.m_nDistanceFromAGM = 480;
    link.m_nTravelTimeS = 26;
    link.m_nTrafficDelayMS = -1;
    link.AddAbstractGeometry(new RecordingModel(freed, "original's"));

    const auto same = [&link](const CRCLink& copy) {
        EXPECT_EQ(copy.m_uuid, link.m_uuid);
        EXPECT_EQ(copy.m_nTurnCost, link.m_nTurnCost);
        EXPECT_EQ(copy.m_dSpeedMS, link.m_dSpeedMS);
        EXPECT_EQ(copy.m_nLengthM, link.m_nLengthM);
        EXPECT_EQ(copy.m_bInverse, link.m_bInverse);
        EXPECT_EQ(copy.m_nRestrictedAccess, link.m_nRestrictedAccess);
        EXPECT_EQ(copy.m_nAccessFlags, link.m_nAccessFlags);
        EXPECT_EQ(copy.m_bInsideJunction, link.m_bInsideJunction);
        EXPECT_EQ(copy.m_nWaypointIndex, link.m_nWaypointIndex);
        EXPECT_EQ(copy.m_nRoutingAttr, link.m_nRoutingAttr);
        EXPECT_EQ(copy.m_nDecisionMark, link.m_nDecisionMark);
        EXPECT_EQ(copy.m_nDistanceFromAGM, link.m_nDistanceFromAGM);
        EXPECT_EQ(copy.m_nTravelTimeS, link.m_nTravelTimeS);
        EXPECT_EQ(copy.m_nTrafficDelayMS, link.m_nTrafficDelayMS);
        EXPECT_EQ(copy.GetAbstractGeometries(), nullptr);
    };
    {
        const CRCLink copy(link);
        same(copy);
        // The variants are built from a plain link: they take its members, but their own vectors
        // start empty and the getters return null.
        const CRCLink_EVChargingStations carrier(link);
        same(carrier);
        EXPECT_EQ(carrier.GetEVChargingStations(), nullptr);
        const CRCLink_CustomGeometry shaped(link);
        same(shaped);
        EXPECT_EQ(shaped.GetCustomCoords(), nullptr);
    }
    // The copies freed nothing of the original's.
    EXPECT_TRUE(freed.empty());
    ASSERT_NE(link.GetAbstractGeometries(), nullptr);
    EXPECT_EQ(link.GetAbstractGeometries()->size(), 1u);
}

// Slots follow the order of declaration, so a virtual function inserted or moved in either
// interface shifts those after it and fails here. Code compiled against the old order would then
// call the wrong function. No link is created, hence no platform fixture.
TEST(CalculationLinkRecords, VirtualOperationsKeepTheirSlots)
{
    struct Case {
        const char* name;
        std::size_t slot, expected;
    };
    // Slots 0 and 1 are the destructors.
    const Case cases[] = {
        {"IsValid", SlotOf(&IRCLink::IsValid), 2},
        {"GetUUID", SlotOf(&IRCLink::GetUUID), 3},
        {"GetTurnCost", SlotOf(&IRCLink::GetTurnCost), 4},
        {"GetLengthM", SlotOf(&IRCLink::GetLengthM), 5},
        {"GetSpeedMS", SlotOf(&IRCLink::GetSpeedMS), 6},
        {"GetInverse", SlotOf(&IRCLink::GetInverse), 7},
        {"HasWaypoint", SlotOf(&IRCLink::HasWaypoint), 8},
        {"GetWaypointIndex", SlotOf(&IRCLink::GetWaypointIndex), 9},
        {"GetCustomCoords", SlotOf(&IRCLink::GetCustomCoords), 10},
        {"GetCustomElevs", SlotOf(&IRCLink::GetCustomElevs), 11},
        {"GetEVChargingStations", SlotOf(&IRCLink::GetEVChargingStations), 12},
        {"station GetCoordinates", SlotOf(&IEVChargingStation::GetCoordinates), 2},
        {"station GetArrivalSoC", SlotOf(&IEVChargingStation::GetArrivalSoC), 3},
        {"station GetDepartureSoC", SlotOf(&IEVChargingStation::GetDepartureSoC), 4},
        {"station GetChargingTime", SlotOf(&IEVChargingStation::GetChargingTime), 5},
        {"station GetSegment", SlotOf(&IEVChargingStation::GetSegment), 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

} // namespace RCLink_test
} // namespace
