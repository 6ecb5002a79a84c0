// The map matching interface: creation and defaults, listener codes, the batch intake (in-place
// time order, fixes without a usable position, values that are not numbers, routes), the output
// request and the result codes.
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/IMapMatchListener.h>
#include <EventSource/MapMatching/MMApiImpl.h>
#include <EventSource/MapMatching/MapDataHandler.h>

#include <support/PlatformFixture.h>
#include <support/RouteObjectBuilder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qortest {
namespace mmapi {

namespace dt = esm::datatypes;
using esm::mm::IMapMatch;
using esm::mm::MMApiImpl;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds one position record for a batch. The time in milliseconds fills both timestamps and the
// one accuracy fills both accuracy arguments; speed, course and accuracy can be replaced by values
// that are not finite. Latitude, longitude and course are given in degrees, while the raw state
// checked later holds the course in radians.
pz::shared_ptr<dt::IData> Fix(long ms, double lat, double lon, dt::EFixQuality q = dt::FQ_Quality3,
                              double speed = 10.0, double course = 90.0, double accuracy = 5.0)
{
    return pz::make_shared<dt::Position>(ms, ms, dt::LP_Provider1, lat, lon, 30.0, course, speed, accuracy,
                                         accuracy, 1.0, 3.0, q);
}

class Counter : public esm::mm::IMapMatchListener {
public:
    void OnNewData(pz::shared_ptr<dt::IData>) override { ++m_count; }
    int m_count = 0;
};

// Each test gets a fresh interface created with empty map tools, so there is no map data to match
// against. Calls go through m_api, and the tests look at the resulting internal state through
// m_impl and Driver().
class MapMatchApi : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_api = IMapMatch::CreateMapMatch(pz::shared_ptr<CDBTools>());
        // The downcast is unchecked and relies on CreateMapMatch returning an MMApiImpl. The
        // pointer owns nothing; m_api keeps the object alive.
        m_impl = static_cast<MMApiImpl*>(m_api.get());
    }
    // The engine and its records go while the platform's heap is up.
    void TearDown() override
    {
        m_impl = nullptr;
        m_api.reset();
        PlatformTest::TearDown();
    }
    // Returns a reference to the live state, not a snapshot: a value needed from before a PostData
    // call must be copied first.
    const esm::mm::MapMatching& Driver() const { return m_impl->Matcher(); }

    pz::shared_ptr<IMapMatch> m_api;
    MMApiImpl* m_impl = nullptr;
};

TEST_F(MapMatchApi, CreatesAnInstanceWithTheDefaults)
{
    ASSERT_TRUE(m_api);
    EXPECT_EQ(m_api->GetMinPeriod(), 33000);
    EXPECT_EQ(m_api->GetMaxFreq(), 30);
    EXPECT_EQ(int(m_api->GetDefTransportMode()), 0);
    EXPECT_EQ(m_api->GetSnapThresholdForAutomobile(), 50);
    EXPECT_EQ(m_api->GetSnapThresholdForBike(), 10);
    EXPECT_FALSE(m_api->GetAlwaysPutOnRoute());
    EXPECT_FALSE(Driver().m_computePath);
    EXPECT_FALSE(Driver().HasPlannedRoute());
    // The two pointers are compared as plain addresses, so this needs the accessor and the handler
    // to start at the same address, not merely to belong to one object.
    EXPECT_EQ(Driver().m_mapHandler.get(), static_cast<void*>(m_api->GetMapAccessor().get()));
    // The instance and its count share one block, so it can hand out references to itself.
    EXPECT_EQ(m_impl->shared_from_this().get(), m_impl);
    // Starts as true so that the check below proves the call wrote false to it.
    bool inCar = true;
    EXPECT_EQ(m_api->IsInCarMount(inCar), 0);
    EXPECT_FALSE(inCar);
}

// Adding answers 0 for a new listener and 1 for one already registered; removing answers 0 when it
// was found and 1 when it was not. Removal goes by raw address, which stays valid here because c
// holds the listener to the end.
TEST_F(MapMatchApi, ListenerCodes)
{
    pz::shared_ptr<Counter> c = pz::make_shared<Counter>();
    EXPECT_EQ(m_api->AddListener(c), 0);
    EXPECT_EQ(m_api->AddListener(c), 1);
    EXPECT_EQ(m_api->RemoveListener(c.get()), 0);
    EXPECT_EQ(m_api->RemoveListener(c.get()), 1);
}

TEST_F(MapMatchApi, SortsTheBatchInPlaceAndMatchesInTimeOrder)
{
    pz::shared_ptr<dt::IData> a = Fix(2000, 48.0, 11.0);
    pz::shared_ptr<dt::IData> b = Fix(3000, 48.0001, 11.0);
    pz::shared_ptr<dt::IData> sameA = Fix(1000, 48.0, 11.0001);
    pz::shared_ptr<dt::IData> sameB = Fix(1000, 48.0, 11.0002);
    // Times go in as 3000, 1000, 2000, 1000 and must come out as 1000, 1000, 2000, 3000. The two
    // equal ones are told apart by pointer, which shows that the sort is stable.
    IMapMatch::PBatch batch{b, sameA, a, sameB};
    m_api->PostData(batch);
    ASSERT_EQ(batch.size(), 4u);
    EXPECT_EQ(batch[0], sameA) << "records of equal time keep their order";
    EXPECT_EQ(batch[1], sameB);
    EXPECT_EQ(batch[2], a);
    EXPECT_EQ(batch[3], b);
    // Records carry milliseconds and the raw state seconds, so 3000 becomes 3.0.
    EXPECT_NEAR(Driver().m_raw.m_time, 3.0, 1e-9) << "the latest fix was taken last";
    // 0.5235988 is 30 degrees in radians.
    EXPECT_FLOAT_EQ(Driver().m_raw.m_courseAccuracy, 0.5235988f);
    // An empty batch has to be accepted as well; returning normally is the whole check.
    IMapMatch::PBatch empty;
    m_api->PostData(empty);
}

// Every case runs the same cycle: a bad record leaves the raw position alone but turns the next
// output into a no-fix one, and a good fix then restores the quality. The recovery is part of the
// check, because without it a mark left by one case would let the next pass unnoticed.
TEST_F(MapMatchApi, FixWithoutAUsablePositionMarksTheNextOutputs)
{
    IMapMatch::PBatch first{Fix(1000, 48.0, 11.0), Fix(2000, 48.0001, 11.0)};
    m_api->PostData(first);
    // A request for a data type other than the position yields a null pointer.
    EXPECT_EQ(m_api->GetData(dt::DT_Activity, 2100, 1.0), pz::shared_ptr<dt::IData>());

    struct Case {
        pz::shared_ptr<dt::IData> record;
        const char* what;
    } bad[] = {
        {Fix(3000, 48.0002, 11.0, dt::FQ_Unknown), "fix quality 0"},
        {Fix(3000, 0.0, 0.0), "the null position"},
        {Fix(3000, 91.0, 11.0), "latitude out of range"},
        {Fix(3000, kNaN, 11.0), "latitude not a number"},
        {Fix(3000, 48.0, -kInf), "infinite longitude"},
    };
    // Within a round the output is requested at t + 100 and the good fix comes at t + 200; t then
    // moves on by 300. The rounds so have t = 3000, 4300, 5600, 6900 and 8200.
    long t = 2000;
    for (const Case& c : bad) {
        // Copied by value before posting, since the reference from Driver() would show the state
        // after the batch.
        const double rawLat = Driver().m_raw.m_pos.m_lat;
        t += 1000;
        IMapMatch::PBatch batch{c.record};
        m_api->PostData(batch);
        EXPECT_DOUBLE_EQ(Driver().m_raw.m_pos.m_lat, rawLat) << c.what << ": skipped";
        pz::shared_ptr<dt::IData> data = m_api->GetData(dt::DT_Position, t + 100, 1.0);
        ASSERT_TRUE(data) << c.what;
        const dt::IPosition* out = static_cast<dt::IPosition*>(data.get());
        EXPECT_EQ(out->GetFixQuality(), dt::FQ_Unknown) << c.what;
        // The output still carries a finite latitude, even where the record held NaN or infinity;
        // only its quality says there is no fix.
        EXPECT_TRUE(std::isfinite(out->GetLatitude())) << c.what;
        IMapMatch::PBatch good{Fix(t + 200, 48.0003, 11.0)};
        m_api->PostData(good);
        // Time 0 stands for the last record time, here that of the good fix.
        pz::shared_ptr<dt::IData> next = m_api->GetData(dt::DT_Position, 0, 1.0);
        EXPECT_EQ(static_cast<dt::IPosition*>(next.get())->GetFixQuality(), dt::FQ_Quality3) << c.what;
        t += 300;
    }
}

// Unlike an unusable position, a bad speed, course or accuracy does not cost the record: the fix
// is taken and just that value is replaced. Speed and course fall back to 0, but accuracy to the
// largest float, because 0 would claim a perfect fix.
TEST_F(MapMatchApi, ValuesThatAreNotNumbersAreReadAsNoValue)
{
    IMapMatch::PBatch start{Fix(1000, 48.0, 11.0)};
    m_api->PostData(start);
    struct Case {
        double speed, course, accuracy;
        // Expected courses are in radians: the 90 degrees put in are read back as pi / 2.
        float expectSpeed, expectCourse, expectAccuracy;
    } cases[] = {
        {kNaN, 90.0, 5.0, 0.0f, float(3.141592653589793 / 2), 5.0f},
        {10.0, kNaN, 5.0, 10.0f, 0.0f, 5.0f},
        {10.0, 90.0, kNaN, 10.0f, float(3.141592653589793 / 2), std::numeric_limits<float>::max()},
        {10.0, 90.0, -kInf, 10.0f, float(3.141592653589793 / 2), std::numeric_limits<float>::max()},
    };
    long t = 1000;
    double lat = 48.0;
    for (const Case& c : cases) {
        t += 1000;
        // Each fix moves 0.0002 degrees north, about 22 m, one second after the one before, so the
        // position itself stays usable and changes every time.
        lat += 0.0002;
        IMapMatch::PBatch batch{Fix(t, lat, 11.0, dt::FQ_Quality3, c.speed, c.course, c.accuracy)};
        m_api->PostData(batch);
        const esm::mm::RawState& raw = Driver().m_raw;
        EXPECT_FLOAT_EQ(raw.m_speed, c.expectSpeed);
        EXPECT_FLOAT_EQ(raw.m_course, c.expectCourse);
        EXPECT_FLOAT_EQ(raw.m_horizontalAccuracy, c.expectAccuracy);
        pz::shared_ptr<dt::IData> out = m_api->GetData(dt::DT_Position, t + 100, 1.0);
        const dt::IPosition& p = *static_cast<dt::IPosition*>(out.get());
        EXPECT_TRUE(std::isfinite(p.GetLatitude()) && std::isfinite(p.GetLongitude()));
        EXPECT_TRUE(std::isfinite(p.GetSpeed()) && std::isfinite(p.GetCourse()));
        EXPECT_NE(p.GetFixQuality(), dt::FQ_Unknown) << "only a skipped record sets no-fix";
    }
}

TEST_F(MapMatchApi, OutputRequest)
{
    // Asked before any record was posted, the interface still returns an object; its timestamp is
    // 0 and not the requested 5000.
    pz::shared_ptr<dt::IData> initial = m_api->GetData(dt::DT_Position, 5000, 1.0);
    ASSERT_TRUE(initial) << "the empty initial position";
    EXPECT_EQ(initial->GetAcquisitionTimestamp(), 0);
    IMapMatch::PBatch batch{Fix(1000, 48.0, 11.0), Fix(2000, 48.0001, 11.0)};
    m_api->PostData(batch);
    pz::shared_ptr<dt::IData> last = m_api->GetData(dt::DT_Position, 0, 1.0);
    EXPECT_EQ(last->GetAcquisitionTimestamp(), 2000) << "0 asks at the last record time";
    m_api->SetPlaybackSpeedMultiplier(4.0);
    // Only 10 ms have passed since the output at 2000. The comparison is by pointer, so the very
    // same object must come back, not an equal copy.
    pz::shared_ptr<dt::IData> same = m_api->GetData(dt::DT_Position, 2010, 8.0);
    EXPECT_EQ(same, last) << "a step below the period gives the last position again";
}

TEST_F(MapMatchApi, RoutesAndResultCodes)
{
    EXPECT_EQ(m_impl->InitialCheck(), -2) << "no map data, no route";
    RouteObjectBuilder b;
    // The first entry ends where the second begins, at (100, 0), which makes the route continuous.
    b.Entry(1, {{0.0, 0.0}, {100.0, 0.0}}).Entry(2, {{100.0, 0.0}, {200.0, 0.0}});
    pz::shared_ptr<dt::IRouteObject> route = b.Route();
    EXPECT_EQ(m_api->LoadPlannedRoute(route), 0);
    EXPECT_EQ(m_api->LoadPlannedRoute(route), -1) << "already loaded";
    EXPECT_EQ(m_impl->InitialCheck(), -3) << "a route but no smoothed position";
    EXPECT_EQ(m_api->UnloadPlannedRoute(), 0);
    EXPECT_FALSE(Driver().HasPlannedRoute());

    // There is neither map nor route in this call and the next, yet the null position gives -3
    // while the usable one gives -2: the refusal of the position takes precedence over the missing
    // data.
    EXPECT_EQ(m_impl->PutNavigationData(0.5, esm::mm::TLatLon(0.0, 0.0), 5, 0, 10, 1, 1, 0.2, dt::LP_Provider1,
                                        dt::FQ_Quality3),
              -3);
    const esm::mm::TLatLon pos = RouteObjectBuilder::Rad(50.0, 0.0);
    EXPECT_EQ(m_impl->PutNavigationData(1.0, pos, 5, 0, 10, 1, 1, 0.2, dt::LP_Provider1, dt::FQ_Quality3), -2);
    bool a = false, c = false, r = false;
    EXPECT_EQ(m_impl->ValidateTrafficSign(esm::mm::ETSRid(0), false, 48.0, 11.0, 0, 0, 10, a, c, r,
                                          pz::function<void>()),
              -2);

    // A route record without links unloads the route and turns a pending code into -5.
    ASSERT_EQ(m_api->LoadPlannedRoute(route), 0);
    // Plants the pending code directly, so the test needs no matching run to produce it. The cast
    // is allowed because only the reference from Driver() is const, not the matcher behind it.
    const_cast<esm::mm::MapMatching&>(Driver()).m_match.m_routeSegment = -3;
    // The route travels as an ordinary record in a batch, so PostData does the unloading here and
    // not UnloadPlannedRoute.
    IMapMatch::PBatch unload{pz::shared_ptr<dt::IData>(pz::make_shared<dt::RouteObjectImpl>(dt::ETransportMode_Car, 9))};
    m_api->PostData(unload);
    EXPECT_FALSE(Driver().HasPlannedRoute());
    EXPECT_EQ(Driver().m_match.m_reportedRouteLink, -5);
}

} // namespace mmapi
} // namespace qortest
