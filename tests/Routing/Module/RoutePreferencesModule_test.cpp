// The preferences module: its setters, the copy it makes from another module, and the transition
// that publishes its preferences into the pipeline state with the shared built-in parameters.
#include <Routing/Module/RoutePreferencesModule.h>

#include <DBTools/DBTools.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace RoutePreferencesModule_test {

// Reaches the record's fields, which the interface does not offer, such as the owner and the track
// flags. The cast is unchecked and relies on the module keeping its preferences in a
// CRoutePreferencesData. The reference points into the module and must not outlive it.
const CRoutePreferencesData& Record(const IRoutePreferencesModule& module)
{
    return static_cast<const CRoutePreferencesData&>(module.data());
}

// The toolbox is built on an empty reader, which is enough because the transitions tested here
// read no map. A state made without an argument has no parameters of its own.
pz::shared_ptr<TRouteStateVector> NewState(const IRoutingParameters* parameters = nullptr)
{
    return TRouteStateVector::Produce(
        CDBTools::CreateInstance(DBReader::eDBAccessShared, pz::shared_ptr<DBReader::CDBReader>()), parameters);
}

// One getter read as a number, with the value the filled module set.
struct Field {
    const char* name;
    // Takes the interface, so that one list can be run against a module's data, a state's record
    // and a copied module.
    std::function<double(const IRoutePreferencesData&)> get;
    // A double holds all the integers used here exactly; the largest, the link 0x123456789ABC,
    // needs 45 bits of the 53 available. That allows an exact comparison for every field.
    double set;
};

// Every plain field set away from its default through the setters; Fields() lists what each
// getter must then answer.
void FillModule(IRoutePreferencesModule& m)
{
    // The values here and the list in Fields() must be changed together. Track data is left out on
    // purpose: SetTrackData moves the calculation type to 3, and a track makes the transition
    // clear the traffic avoidance, so the list would no longer hold.
    m.SetCalculationType(2);
    m.SetManyToManyMaxWeight(777);
    m.SetRouteType(1);
    // Truck mode works together with the truck code 3 set below: only this pair makes the "EV
    // routing" entry answer 1, as the car code is 2.
    m.SetTransportMode(qor::ERouteTransportMode_Truck);
    m.SetAvoidMotorways(true);
    m.SetAvoidFerries(true);
    m.SetAvoidTollRoads(true);
    m.SetAvoidTurnAround(true);
    m.SetApplyAvoidTurnAroundForWaypoints(true);
    // The default is true, so false is the value that shows the setter at work. The same goes for
    // the accurate track match below.
    m.SetOptimalRoute(false);
    m.SetTrafficAvoidance(IRoutePreferencesModule::eTrafficMotorways);
    m.SetAvoidUnpavedRoads(true);
    m.SetAvoidCarpoolLanes(true);
    m.SetDepartureDirection(IRoutePreferencesModule::eAccessWithFlag);
    m.SetHeadingAccuracy(12.5);
    m.SetDestinationDirection(IRoutePreferencesModule::eAccessAgainstFlag);
    m.SetNumberOfRequestedAlternativeRoutes(3);
    // One call fills three fields: the link, its direction and the greatest cost difference from
    // the optimal route.
    m.SetRequestedLinkForAlternativeRoute(0x123456789ABCull, true, 600);
    m.SetTimeStampOffset(1767225600);
    // In truck mode the hiking profile has no say, so the getter answers 1 only because this flag
    // is stored.
    m.SetUseConstantSpeedForPedestrian(true);
    // Stays below the limit of 8, so it is stored unchanged.
    m.SetMultimatchObjectCount(6);
    m.SetBuildTerrainProfile(true, 7.5f);
    // Only some members are set, one of them the last word, so a copy that stopped short of the
    // end of the profile would be noticed. The truck and EV profiles below are filled in the same
    // way.
    qor::ElectricBikeProfile eBike;
    eBike.type = 2;
    eBike.bikeMass = 21.0f;
    eBike.auxConsumptionNight = 4.0f;
    m.SetBikeProfileId(1, eBike, 0.25f);
    m.SetPedestrianProfile(1);
    qor::TruckProfile truck;
    truck.vehicleCode = 3;
    truck.axleLoad = 11000;
    m.SetTruckProfile(truck);
    qor::CarProfile car;
    car.vehicleCode = 2;
    car.maxSpeed = 33.0;
    m.SetCarProfile(car);
    qor::EVProfile ev;
    ev.connectors = 0x40;
    ev.share6 = 0.3f;
    ev.value13 = 123;
    m.SetEVProfile(ev);
    // The ranges themselves are empty; Fields() reads only the quality of 80 from this call.
    m.SetRouteRanges(pz::vector<unsigned int>(), 80);
    m.SetRouteRangesRawPolygonReturn(true);
    // Five different numbers, so that two filters swapped on the way would show: travel time,
    // delay, link count, distance and CRC in this order.
    m.SetRouteFilter(11, 22, 33, 44, 55);
    TRouteHeaderLinks header;
    header.push_back(pz::pair<uint64, uint32>(0x500000001ull, 9));
    pz::BinMem headerStream;
    // One int makes a stream of 4 bytes, the size that Fields() expects.
    headerStream.Write(int(42));
    // Both objects are handed over by move, so neither local is used again after this call.
    m.SetHeaderLinks(std::move(headerStream), std::move(header));
    m.SetResultDetails(1);
    m.SetPathAlgorithm(2);
    m.SetChServerURL("https://ch.example/route");
    m.SetUnitSystem(2);
    m.SetStartLinkFilters(101, 202, 1);
    pz::BinMem orig;
    // Also 4 bytes; the setter takes the content out of the local stream.
    orig.Write(int(7));
    m.SetOrigRouteLinks(orig);
    m.SetAccurateTrackMatch(false);
    m.SetIgnoreRestrictionsOverTrack(true);
    m.SetEmergencyVehicleMode(true, 5);
    m.SetFullRecalculation(true);
}

std::vector<Field> Fields()
{
    using D = const IRoutePreferencesData&;
    // Booleans are read as 0 or 1. Getters that answer a pointer give -1 for null, which keeps an
    // object that was not set apart from an empty one of size 0. The EV share is compared with
    // double(0.3f) because the float 0.3f, once widened, is not equal to the double 0.3. The URL
    // entry compares the text and answers 1 on a match.
    return {
        {"calculation type", [](D d) { return d.GetCalculationType(); }, 2},
        {"many-to-many weight", [](D d) { return d.GetManyToManyMaxWeight(); }, 777},
        {"route type", [](D d) { return d.GetRouteType(); }, 1},
        {"transport mode", [](D d) { return d.GetTransportMode(); }, 1},
        {"avoid motorways", [](D d) { return d.GetAvoidMotorways(); }, 1},
        {"avoid ferries", [](D d) { return d.GetAvoidFerries(); }, 1},
        {"avoid toll roads", [](D d) { return d.GetAvoidTollRoads(); }, 1},
        {"avoid turn-around", [](D d) { return d.GetAvoidTurnAround(); }, 1},
        {"turn-around at waypoints", [](D d) { return d.GetApplyAvoidTurnAroundForWaypoints(); }, 1},
        {"optimal route", [](D d) { return d.GetOptimalRoute(); }, 0},
        {"traffic avoidance", [](D d) { return d.GetTrafficAvoidance(); }, 2},
        {"avoid unpaved", [](D d) { return d.GetAvoidUnpavedRoads(); }, 1},
        {"avoid carpool", [](D d) { return d.GetAvoidCarpoolLanes(); }, 1},
        {"departure direction", [](D d) { return d.GetDepartureDirection(); }, 1},
        {"heading accuracy", [](D d) { return d.GetHeadingAccuracy(); }, 12.5},
        {"destination direction", [](D d) { return d.GetDestinationDirection(); }, 2},
        {"alternatives", [](D d) { return d.GetNumberOfRequestedAlternativeRoutes(); }, 3},
        {"alternative link", [](D d) { return double(d.GetRequestedLinkUUIDForAlternativeRoute()); },
         double(0x123456789ABCull)},
        {"alternative link inverse", [](D d) { return d.GetRequestedLinkInverseForAlternativeRoute(); }, 1},
        {"max cost difference", [](D d) { return d.GetMaxCostDiffFromOptimal(); }, 600},
        {"time stamp", [](D d) { return d.GetTimeStampOffset(); }, 1767225600},
        {"constant pedestrian speed", [](D d) { return d.GetUseConstantSpeedForPedestrian(); }, 1},
        {"multimatch count", [](D d) { return d.GetMultimatchObjectCount(); }, 6},
        {"terrain profile", [](D d) { return d.GetBuildTerrainProfile(); }, 1},
        {"terrain variation", [](D d) { return d.GetBuildTerrainProfileMinVariation(); }, 7.5},
        {"bike profile", [](D d) { return d.GetBikeProfileId(); }, 1},
        {"e-bike type", [](D d) { return d.GetEBikeProfile().type; }, 2},
        {"e-bike mass", [](D d) { return d.GetEBikeProfile().bikeMass; }, 21},
        {"e-bike last word", [](D d) { return d.GetEBikeProfile().auxConsumptionNight; }, 4},
        {"hill factor", [](D d) { return d.GetAvoidBikingHillFactor(); }, 0.25},
        {"pedestrian profile", [](D d) { return d.GetPedestrianProfileId(); }, 1},
        {"truck code", [](D d) { return d.GetTruckProfile().vehicleCode; }, 3},
        {"truck axle load", [](D d) { return d.GetTruckProfile().axleLoad; }, 11000},
        {"car code", [](D d) { return d.GetCarProfile().vehicleCode; }, 2},
        {"car max speed", [](D d) { return d.GetCarProfile().maxSpeed; }, 33},
        {"EV connectors", [](D d) { return d.GetEVProfile().connectors; }, 0x40},
        {"EV sixth word", [](D d) { return d.GetEVProfile().share6; }, double(0.3f)},
        {"EV last word", [](D d) { return d.GetEVProfile().value13; }, 123},
        {"EV routing", [](D d) { return d.IsEVRouting(); }, 1},
        {"range quality", [](D d) { return d.GetRouteRangePolygonQuality(); }, 80},
        {"raw range polygons", [](D d) { return d.GetRouteRangesRawPolygonReturn(); }, 1},
        {"travel time filter", [](D d) { return d.GetRouteTravelTimeFilter(); }, 11},
        {"delay filter", [](D d) { return d.GetRouteDelayFilter(); }, 22},
        {"link count filter", [](D d) { return d.GetLinkCountFilter(); }, 33},
        {"distance filter", [](D d) { return d.GetDistanceFilter(); }, 44},
        {"CRC filter", [](D d) { return d.GetCRCFilter(); }, 55},
        {"header links", [](D d) { return d.GetHeaderLinks() ? double(d.GetHeaderLinks()->size()) : -1; }, 1},
        {"header stream", [](D d) { return d.GetHeaderLinksStream() ? d.GetHeaderLinksStream()->GetSize() : -1; }, 4},
        {"result details", [](D d) { return d.GetResultDetails(); }, 1},
        {"path algorithm", [](D d) { return d.GetPathAlgorithm(); }, 2},
        {"URL", [](D d) { return std::strcmp(d.GetChServerURL().GetPtr(), "https://ch.example/route") == 0; }, 1},
        {"unit system", [](D d) { return d.GetUnitSystem(); }, 2},
        {"start link", [](D d) { return d.GetStartLinkIdFilter(); }, 101},
        {"start tile", [](D d) { return d.GetStartTileIdFilter(); }, 202},
        {"start direction", [](D d) { return d.GetStartDirFilter(); }, 1},
        {"orig route links", [](D d) { return d.GetOrigRouteLinks() ? d.GetOrigRouteLinks()->GetSize() : -1; }, 4},
        {"accurate track match", [](D d) { return d.GetAccurateTrackMatch(); }, 0},
        {"ignore restrictions", [](D d) { return d.GetIgnoreRestrictionsOverTrack(); }, 1},
        {"emergency vehicle", [](D d) { return d.GetEmergencyVehicleMode(); }, 1},
        {"emergency freedom", [](D d) { return d.GetEmergencyVehicleExtraFreedomLevels(); }, 5},
        {"full recalculation", [](D d) { return d.GetFullRecalculation(); }, 1},
    };
}

void ExpectFields(const IRoutePreferencesData& d, const char* where)
{
    // The loop goes on after a mismatch, so one run names all the fields that differ, together
    // with the record they were read from.
    for (const Field& f : Fields())
        EXPECT_EQ(f.get(d), f.set) << where << ": " << f.name;
}

class RoutePreferencesModuleTest : public qortest::PlatformTest {};

TEST_F(RoutePreferencesModuleTest, SettersFillTheirFields)
{
    CDefRoutingParams parameters;
    const pz::shared_ptr<IRoutePreferencesModule> module = IRoutePreferencesModule::Produce(&parameters);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->data().GetRoutingParameters(), &parameters);
    // Checked before FillModule sets 6, so the later check on 6 shows that the setter changed it.
    EXPECT_EQ(module->data().GetMultimatchObjectCount(), 4u);
    FillModule(*module);
    ExpectFields(module->data(), "module");

    // More than 8 objects per waypoint are cut to 8.
    const uint32 counts[][2] = {{9, 8}, {8, 8}, {0, 0}, {0xFFFFFFFF, 8}};
    for (const auto& c : counts) {
        module->SetMultimatchObjectCount(c[0]);
        EXPECT_EQ(module->data().GetMultimatchObjectCount(), c[1]) << c[0];
    }

    // The URL is the module's own copy.
    char url[] = "http://a.example";
    module->SetChServerURL(url);
    url[7] = 'b';
    EXPECT_STREQ(module->data().GetChServerURL().GetPtr(), "http://a.example");
    // Null is accepted and clears the text: the old URL does not stay, and the getter still
    // answers a string and not a null pointer.
    module->SetChServerURL(nullptr);
    EXPECT_STREQ(module->data().GetChServerURL().GetPtr(), "");
}

TEST_F(RoutePreferencesModuleTest, VectorGettersAnswerTheSharedObjects)
{
    const pz::shared_ptr<IRoutePreferencesModule> module = IRoutePreferencesModule::Produce(nullptr);
    ASSERT_TRUE(module);
    // The reference is taken once and used after each setter, so the module must change this
    // record in place and not put another one in its stead.
    const IRoutePreferencesData& d = module->data();
    // Null is the answer for "not set", so a reader has to test the pointer before using the
    // object.
    EXPECT_TRUE(d.GetTrack() == nullptr && d.GetTrackCtrlPts() == nullptr && d.GetTrackElevs() == nullptr &&
                d.GetRanges() == nullptr && d.GetHeaderLinks() == nullptr && d.GetHeaderLinksStream() == nullptr &&
                d.GetOrigRouteLinks() == nullptr);

    // The ranges move into a vector of the preferences' own; a later call replaces it, leaving
    // the one a state shares as it was.
    pz::vector<unsigned int> ranges;
    ranges.push_back(600);
    module->SetRouteRanges(std::move(ranges), 70);
    ASSERT_NE(d.GetRanges(), nullptr);
    // Copied into standard vectors so that the content can be compared in one check.
    EXPECT_EQ(std::vector<unsigned int>(d.GetRanges()->begin(), d.GetRanges()->end()), std::vector<unsigned int>{600});
    EXPECT_EQ(d.GetRouteRangePolygonQuality(), 70u);
    // Plays the part of a state that shares the ranges. It also keeps the old vector alive,
    // without which the new one might be placed at the same address and the comparison below would
    // prove nothing.
    const pz::shared_ptr<TRouteIndexList> shared = static_cast<const CRoutePreferencesData&>(d).m_ranges;
    pz::vector<unsigned int> next;
    next.push_back(900);
    next.push_back(1800);
    module->SetRouteRanges(std::move(next), 71);
    // The caller's vector is left empty: its content was moved and not copied.
    EXPECT_TRUE(next.empty());
    // Another object, not the old one refilled. Refilling would change the ranges under a state
    // that still reads them, which the size of 1 below rules out.
    ASSERT_NE(d.GetRanges(), shared.get());
    EXPECT_EQ(d.GetRanges()->size(), 2u);
    EXPECT_EQ(shared->size(), 1u);
    EXPECT_EQ(d.GetRouteRangePolygonQuality(), 71u);

    // The stream's buffer moves into the preferences; an empty stream clears them.
    pz::BinMem orig;
    orig.Write(int(1));
    module->SetOrigRouteLinks(orig);
    ASSERT_NE(d.GetOrigRouteLinks(), nullptr);
    EXPECT_EQ(d.GetOrigRouteLinks()->GetSize(), 4);
    // The stream is passed without std::move and is emptied all the same, so a caller that needs
    // its content afterwards must keep a copy.
    EXPECT_EQ(orig.GetSize(), 0);
    // The emptied stream serves as the clearing case: the getter goes back to null and does not
    // answer a stream of size 0.
    module->SetOrigRouteLinks(orig);
    EXPECT_EQ(d.GetOrigRouteLinks(), nullptr);

    TRouteTrackPoints track;
    track.push_back(pz::Vec2<int>(1, 2));
    track.push_back(pz::Vec2<int>(3, 4));
    TRouteIndexList ctrl;
    ctrl.push_back(0);
    // The track and control points are passed by pointer and null means none, as the elevation
    // check below shows. The last argument is what IsTrackReached answers.
    module->SetTrackData(&track, &ctrl, nullptr, true);
    ASSERT_NE(d.GetTrack(), nullptr);
    EXPECT_EQ(d.GetTrack()->size(), 2u);
    // The points were moved out of the caller's track, as with the ranges.
    EXPECT_TRUE(track.empty());
    EXPECT_EQ(d.GetTrackElevs(), nullptr);
    EXPECT_TRUE(d.IsTrackReached());
}

// The state's record takes every value of the module's, whatever it held; shared objects are the
// module's own; the module is left as it was.
TEST_F(RoutePreferencesModuleTest, TransitionCopiesEveryFieldIntoTheState)
{
    // Declared before the module and the state, which both end up with its plain address, so it is
    // destroyed after them.
    CDefRoutingParams own;
    const pz::shared_ptr<IRoutePreferencesModule> module = IRoutePreferencesModule::Produce(&own);
    ASSERT_TRUE(module);
    FillModule(*module);

    // A state whose record holds other values and keeps other parameters alive.
    const pz::shared_ptr<TRouteStateVector> state = NewState();
    ASSERT_TRUE(state);
    // Differs from the module in each field that FillModule sets, so a field that the transition
    // forgot would keep its default and fail in ExpectFields.
    const pz::shared_ptr<CRoutePreferencesData> held = pz::make_shared<CRoutePreferencesData>(nullptr);
    const pz::shared_ptr<CDefRoutingParams> stateOwner = pz::make_shared<CDefRoutingParams>();
    // The owner keeps the object alive and the plain pointer below is what readers use. Both start
    // on the same object, and the transition is expected to change only the second.
    held->m_routingParametersOwner = stateOwner;
    held->m_routingParameters = stateOwner.get();
    held->m_chServerURL = pz::StringA("http://old.example");
    // This record is the sole owner of the vector, so the weak pointer taken next expires as soon
    // as the transition replaces it.
    held->m_ranges = pz::make_shared<TRouteIndexList>();
    const pz::weak_ptr<TRouteIndexList> oldRanges(held->m_ranges);
    state->m_pPreferences = held;

    ASSERT_TRUE(module->DoTransition(state));
    // The transition writes into the record that the state already has. Whoever shares that record
    // sees the new values, and a pointer to it taken earlier stays good.
    ASSERT_EQ(state->m_pPreferences.get(), held.get());
    ExpectFields(*state->m_pPreferences, "state");
    // Run again on the module, because a transition that moved its fields instead of copying them
    // would pass the check on the state and leave the module empty.
    ExpectFields(module->data(), "module after");

    const IRoutePreferencesData& s = *state->m_pPreferences;
    const IRoutePreferencesData& m = module->data();
    // Equal addresses mean that one object is shared. No content is copied, so a change made in
    // place through one side would show on the other; the setters avoid that for ranges by putting
    // in a new vector.
    EXPECT_EQ(s.GetRanges(), m.GetRanges());
    EXPECT_EQ(s.GetHeaderLinks(), m.GetHeaderLinks());
    EXPECT_EQ(s.GetHeaderLinksStream(), m.GetHeaderLinksStream());
    EXPECT_EQ(s.GetOrigRouteLinks(), m.GetOrigRouteLinks());
    EXPECT_TRUE(oldRanges.expired()) << "the state's old ranges are let go";
    // The URL is a string of the state's own.
    EXPECT_NE(held->m_chServerURL.GetPtr(), Record(*module).m_chServerURL.GetPtr());
    // Own parameters: the state points at them and keeps what it kept alive.
    EXPECT_EQ(s.GetRoutingParameters(), &own);
    // The owner does not cover the object that is now pointed at: the state holds nothing that
    // keeps the module's own parameters alive, so their lifetime is up to the caller.
    EXPECT_EQ(held->m_routingParametersOwner.get(), stateOwner.get());
}

TEST_F(RoutePreferencesModuleTest, TransitionResolvesTrafficAndConstantSpeed)
{
    const pz::shared_ptr<IRoutePreferencesModule> module = IRoutePreferencesModule::Produce(nullptr);
    ASSERT_TRUE(module);
    module->SetTransportMode(qor::ERouteTransportMode_Pedestrian);
    module->SetPedestrianProfile(qor::EPedestrianProfile_Hike);
    // Reads back as 3 from the module below, a value that differs from the 0 expected in the
    // state.
    module->SetTrafficAvoidance(IRoutePreferencesModule::eTrafficDetour);
    TRouteTrackPoints track;
    // A single point is enough to count as a track here.
    track.push_back(pz::Vec2<int>(5, 5));
    module->SetTrackData(&track, nullptr, nullptr, false);

    const pz::shared_ptr<TRouteStateVector> state = NewState();
    ASSERT_TRUE(state && module->DoTransition(state));
    // The cast is checked, so a record of another class would stop the test here and not be read
    // through the wrong type.
    const CRoutePreferencesData* s = dynamic_cast<const CRoutePreferencesData*>(state->m_pPreferences.get());
    ASSERT_NE(s, nullptr);
    // A track rules traffic out of the state's calculation; the module keeps the asked value.
    EXPECT_EQ(s->GetTrafficAvoidance(), 0u);
    EXPECT_EQ(module->data().GetTrafficAvoidance(), 3u);
    // The track itself is shared, not copied, so the state and the module answer the same address.
    EXPECT_EQ(s->GetTrack(), module->data().GetTrack());
    // The over-track steps fill these in the state and the module sees them.
    EXPECT_TRUE(s->m_trackFavLinks && s->m_trackCtrlPtFlags);
    // Sharing is what lets results travel back: a step that writes into the state's object writes
    // into the module's as well.
    EXPECT_EQ(s->m_trackFavLinks.get(), Record(*module).m_trackFavLinks.get());
    EXPECT_EQ(s->m_trackCtrlPtFlags.get(), Record(*module).m_trackCtrlPtFlags.get());
    // Hiking: the stored flag is set in the state, and stays clear in the module.
    EXPECT_TRUE(s->m_useConstantSpeedForPedestrian);
    // The resolved value stays in the state. Were it stored in the module, a later change from
    // hiking to another profile would leave the constant speed switched on.
    EXPECT_FALSE(Record(*module).m_useConstantSpeedForPedestrian);

    // The transition reports false on an empty state pointer and does not touch it.
    EXPECT_FALSE(module->DoTransition(pz::shared_ptr<TRouteStateVector>())) << "no state to publish into";
}

// Requests without parameters of their own share one built-in set while any of them holds it.
TEST_F(RoutePreferencesModuleTest, BuiltInParametersSharedWhileHeld)
{
    // Declared outside the block so that it can watch the built-in set after the modules and
    // states are gone; a weak pointer does not keep the set alive.
    pz::weak_ptr<IRoutingParameters> first;
    {
        const pz::shared_ptr<IRoutePreferencesModule> a = IRoutePreferencesModule::Produce(nullptr);
        const pz::shared_ptr<IRoutePreferencesModule> b = IRoutePreferencesModule::Produce(nullptr);
        const pz::shared_ptr<TRouteStateVector> sa = NewState(), sb = NewState();
        ASSERT_TRUE(a && b && sa && sb);
        ASSERT_TRUE(a->DoTransition(sa));
        // The second transition runs while the first state still holds the set, which is the
        // condition for finding it again and not building another.
        ASSERT_TRUE(b->DoTransition(sb));
        const CRoutePreferencesData& pa = static_cast<const CRoutePreferencesData&>(*sa->m_pPreferences);
        const CRoutePreferencesData& pb = static_cast<const CRoutePreferencesData&>(*sb->m_pPreferences);
        ASSERT_NE(pa.GetRoutingParameters(), nullptr);
        EXPECT_EQ(pa.GetRoutingParameters(), pb.GetRoutingParameters());
        // The owner and the plain pointer name the same object, so each state keeps alive the set
        // that it reads.
        EXPECT_EQ(pa.m_routingParametersOwner.get(), pa.GetRoutingParameters());
        EXPECT_EQ(pb.m_routingParametersOwner.get(), pa.GetRoutingParameters());
        EXPECT_NE(dynamic_cast<const CDefRoutingParams*>(pa.GetRoutingParameters()), nullptr);
        // The default mode 0 gives 70 only with a parameter set; a record without one would answer
        // 0.
        EXPECT_EQ(pa.GetTransportDefaultSpeed(), 70u);
        // The modules themselves hold none.
        EXPECT_EQ(a->data().GetRoutingParameters(), nullptr);
        first = pa.m_routingParametersOwner;
    }
    // Leaving the block released both states, and the set went with them, so whatever lets two
    // requests find the same set does not hold it alive by itself.
    EXPECT_TRUE(first.expired());

    // A third request, made after the set has expired, has to get a set again and not an empty
    // pointer.
    const pz::shared_ptr<IRoutePreferencesModule> c = IRoutePreferencesModule::Produce(nullptr);
    const pz::shared_ptr<TRouteStateVector> sc = NewState();
    ASSERT_TRUE(c && sc && c->DoTransition(sc));
    const CRoutePreferencesData& pc = static_cast<const CRoutePreferencesData&>(*sc->m_pPreferences);
    EXPECT_TRUE(pc.m_routingParametersOwner);
    EXPECT_EQ(pc.GetRoutingParameters(), pc.m_routingParametersOwner.get());
    // An expired weak pointer stays expired, which settles the question. Comparing addresses would
    // not, since a new set may be placed where the old one was.
    EXPECT_TRUE(first.expired()) << "a new set, not the old one brought back";
}

TEST_F(RoutePreferencesModuleTest, ProduceFromSourceCopiesAndShares)
{
    CDefRoutingParams parameters;
    const pz::shared_ptr<IRoutePreferencesModule> source = IRoutePreferencesModule::Produce(&parameters);
    ASSERT_TRUE(source);
    FillModule(*source);
    TRouteTrackPoints track;
    track.push_back(pz::Vec2<int>(1, 1));
    // Must come after FillModule, which sets the calculation type to 2: the track then moves it to
    // 3, and in the other order the 2 would win.
    source->SetTrackData(&track, nullptr, nullptr, false);

    // A reference to a module selects the copying form of Produce; the pointer form used above
    // takes routing parameters.
    const pz::shared_ptr<IRoutePreferencesModule> copy = IRoutePreferencesModule::Produce(*source);
    ASSERT_TRUE(copy);
    ASSERT_NE(copy.get(), source.get());
    // SetTrackData switched the source to routing over the track.
    for (const Field& f : Fields()) {
        // The entry is skipped by its text, so a new name for it in Fields() has to be repeated
        // here.
        if (std::strcmp(f.name, "calculation type") != 0) {
            // The traffic avoidance must still be 2 here although a track is set. Copying a module
            // keeps the value as asked for; it is the transition that turns it into 0 for the
            // state.
            EXPECT_EQ(f.get(copy->data()), f.set) << f.name;
        }
    }
    EXPECT_EQ(copy->data().GetCalculationType(), 3);
    EXPECT_EQ(copy->data().GetRoutingParameters(), &parameters);
    // The large objects are shared between the two modules, while the URL below is a string of its
    // own for each.
    EXPECT_EQ(copy->data().GetTrack(), source->data().GetTrack());
    EXPECT_EQ(copy->data().GetRanges(), source->data().GetRanges());
    EXPECT_EQ(copy->data().GetOrigRouteLinks(), source->data().GetOrigRouteLinks());
    EXPECT_EQ(Record(*copy).m_trackFavLinks.get(), Record(*source).m_trackFavLinks.get());
    EXPECT_NE(Record(*copy).m_chServerURL.GetPtr(), Record(*source).m_chServerURL.GetPtr());
    // Set apart afterwards, each keeps its own values.
    source->SetRouteType(2);
    // The source gets new text, and the copy must still answer the URL that FillModule set.
    source->SetChServerURL("http://other.example");
    EXPECT_EQ(copy->data().GetRouteType(), 1);
    EXPECT_STREQ(copy->data().GetChServerURL().GetPtr(), "https://ch.example/route");
}

// The slot of a virtual member in its class's table, by the Itanium ABI's pointer-to-member form
// (1 + the byte offset in the table); the destructor takes slots 0 and 1.
template <class M> std::ptrdiff_t Slot(M member)
{
    // Takes the first word of the pointer to member. For a virtual function this word is not an
    // address but 1 plus the byte offset of its entry in the table, so only virtual members may be
    // passed in.
    std::ptrdiff_t word;
    // Without this the copy below could read past a pointer to member that is smaller than one
    // word.
    static_assert(sizeof(M) >= sizeof word, "a pointer to member holds the offset first");
    std::memcpy(&word, &member, sizeof word);
    // With 8-byte pointers the third entry of the module list has slot 4: its word is 1 + 4 * 8 =
    // 33, and (33 - 1) / 8 gives 4 again.
    return (word - 1) / std::ptrdiff_t(sizeof(void*));
}

TEST_F(RoutePreferencesModuleTest, VirtualSlotsInTheirOrder)
{
    using M = IRoutePreferencesModule;
    // The position in the list is the expected position in the table, two slots further on. A
    // virtual member put in the middle of the interface shifts all those after it, and code built
    // against the old order would call the wrong function. A new operation therefore has to be
    // added here at the place where the interface declares it.
    const std::ptrdiff_t module[] = {
        Slot(&M::SetCalculationType),
        Slot(&M::SetManyToManyMaxWeight),
        Slot(&M::SetRouteType),
        Slot(&M::SetTransportMode),
        Slot(&M::SetAvoidMotorways),
        Slot(&M::SetAvoidFerries),
        Slot(&M::SetAvoidTollRoads),
        Slot(&M::SetAvoidTurnAround),
        Slot(&M::SetApplyAvoidTurnAroundForWaypoints),
        Slot(&M::SetOptimalRoute),
        Slot(&M::SetTrafficAvoidance),
        Slot(&M::SetAvoidUnpavedRoads),
        Slot(&M::SetAvoidCarpoolLanes),
        Slot(&M::SetDepartureDirection),
        Slot(&M::SetHeadingAccuracy),
        Slot(&M::SetDestinationDirection),
        Slot(&M::SetNumberOfRequestedAlternativeRoutes),
        Slot(&M::SetRequestedLinkForAlternativeRoute),
        Slot(&M::SetTimeStampOffset),
        Slot(&M::SetUseConstantSpeedForPedestrian),
        Slot(&M::SetMultimatchObjectCount),
        Slot(&M::SetBuildTerrainProfile),
        Slot(&M::SetTrackData),
        Slot(&M::TrimTraveledTrackData),
        Slot(&M::UpdateTrackMatchInfo),
        Slot(&M::SetBikeProfileId),
        Slot(&M::SetPedestrianProfile),
        Slot(&M::SetTruckProfile),
        Slot(&M::SetCarProfile),
        Slot(&M::SetEVProfile),
        Slot(&M::SetRouteRanges),
        Slot(&M::SetRouteRangesRawPolygonReturn),
        Slot(&M::SetRouteFilter),
        Slot(&M::SetHeaderLinks),
        Slot(&M::SetResultDetails),
        Slot(&M::SetPathAlgorithm),
        Slot(&M::SetChServerURL),
        Slot(&M::SetUnitSystem),
        Slot(&M::SetStartLinkFilters),
        Slot(&M::SetOrigRouteLinks),
        Slot(&M::SetAccurateTrackMatch),
        Slot(&M::SetIgnoreRestrictionsOverTrack),
        Slot(&M::SetEmergencyVehicleMode),
        Slot(&M::SetFullRecalculation),
        Slot(&M::data),
        Slot(&M::DoTransition),
    };
    // Entry 0, SetCalculationType, is expected in slot 2, right after the two destructor slots.
    // All entries are compared, so when one member has been put in between, the first failing
    // number points to its place.
    for (size_t i = 0; i < sizeof module / sizeof module[0]; ++i)
        EXPECT_EQ(module[i], std::ptrdiff_t(i + 2)) << "module operation " << i;

    using D = IRoutePreferencesData;
    // The same rule for the preferences interface. GetTransportDefaultSpeed has two forms, and its
    // name alone does not say which address is meant, so each cast picks one; they are entries 21
    // and 22, expected in slots 23 and 24.
    const std::ptrdiff_t data[] = {
        Slot(&D::GetCalculationType),
        Slot(&D::GetManyToManyMaxWeight),
        Slot(&D::GetRouteType),
        Slot(&D::GetTransportMode),
        Slot(&D::GetAvoidMotorways),
        Slot(&D::GetAvoidFerries),
        Slot(&D::GetAvoidTollRoads),
        Slot(&D::GetOptimalRoute),
        Slot(&D::GetTrafficAvoidance),
        Slot(&D::GetAvoidUnpavedRoads),
        Slot(&D::GetAvoidCarpoolLanes),
        Slot(&D::GetAvoidTurnAround),
        Slot(&D::GetApplyAvoidTurnAroundForWaypoints),
        Slot(&D::GetDepartureDirection),
        Slot(&D::GetHeadingAccuracy),
        Slot(&D::GetDestinationDirection),
        Slot(&D::GetNumberOfRequestedAlternativeRoutes),
        Slot(&D::GetRequestedLinkUUIDForAlternativeRoute),
        Slot(&D::GetRequestedLinkInverseForAlternativeRoute),
        Slot(&D::GetMaxCostDiffFromOptimal),
        Slot(&D::GetTimeStampOffset),
        Slot(static_cast<unsigned (D::*)(qor::ERouteTransportMode) const>(&D::GetTransportDefaultSpeed)),
        Slot(static_cast<unsigned (D::*)() const>(&D::GetTransportDefaultSpeed)),
        Slot(&D::GetUseConstantSpeedForPedestrian),
        Slot(&D::GetMultimatchObjectCount),
        Slot(&D::GetTrack),
        Slot(&D::GetTrackCtrlPts),
        Slot(&D::GetTrackElevs),
        Slot(&D::IsTrackReached),
        Slot(&D::GetBuildTerrainProfile),
        Slot(&D::GetBuildTerrainProfileMinVariation),
        Slot(&D::GetBikeProfileId),
        Slot(&D::GetEBikeProfile),
        Slot(&D::GetAvoidBikingHillFactor),
        Slot(&D::GetPedestrianProfileId),
        Slot(&D::GetTruckProfile),
        Slot(&D::GetCarProfile),
        Slot(&D::GetEVProfile),
        Slot(&D::IsEVRouting),
        Slot(&D::IsRoutingCostWithElevation),
        Slot(&D::IsRoutingTimeWithElevation),
        Slot(&D::GetRanges),
        Slot(&D::GetRouteRangePolygonQuality),
        Slot(&D::GetRouteRangesRawPolygonReturn),
        Slot(&D::GetRoutingParameters),
        Slot(&D::GetRouteTravelTimeFilter),
        Slot(&D::GetRouteDelayFilter),
        Slot(&D::GetLinkCountFilter),
        Slot(&D::GetDistanceFilter),
        Slot(&D::GetCRCFilter),
        Slot(&D::GetHeaderLinks),
        Slot(&D::GetHeaderLinksStream),
        Slot(&D::GetResultDetails),
        Slot(&D::GetPathAlgorithm),
        Slot(&D::GetChServerURL),
        Slot(&D::GetUnitSystem),
        Slot(&D::GetStartLinkIdFilter),
        Slot(&D::GetStartTileIdFilter),
        Slot(&D::GetStartDirFilter),
        Slot(&D::GetOrigRouteLinks),
        Slot(&D::GetAccurateTrackMatch),
        Slot(&D::GetIgnoreRestrictionsOverTrack),
        Slot(&D::GetEmergencyVehicleMode),
        Slot(&D::GetEmergencyVehicleExtraFreedomLevels),
        Slot(&D::GetFullRecalculation),
    };
    // The number in the message counts from 0 within this list, so the slot in the table is that
    // number plus 2.
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i)
        EXPECT_EQ(data[i], std::ptrdiff_t(i + 2)) << "preferences getter " << i;
}

} // namespace RoutePreferencesModule_test
} // namespace
