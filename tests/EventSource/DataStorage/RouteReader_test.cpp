// The route reader: its metadata, the endless 16 ms stream with the route object in the first set,
// seeking, and routes the simulator refuses.
#include <EventSource/DataStorage/RouteReader.h>

#include <EventSource/DataTypes/Position.h>
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/RouteSimulator/RouteSimulator.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace RouteReader_test {

using esm::datastorage::DataSet;
using esm::datastorage::RouteReader;
using esm::datatypes::ETransportMode;
using esm::datatypes::RouteObjectImpl;

// The time the simulator reads, in milliseconds. Only SetUp assigns it, so it stands still during
// a test and time stamps can be compared exactly.
int64 g_now = 0;
int64 TestClock() { return g_now; }

class RouteReaderTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        g_now = 1700000000000;
        // The clock is static state of the simulator: it has to be in place before a test
        // constructs its reader, and TearDown has to withdraw it, or later tests in the same
        // process would run on the fixed time.
        sim::RouteSimulator::SetClock(TestClock);
    }
    void TearDown() override
    {
        sim::RouteSimulator::SetClock(nullptr);
        qortest::PlatformTest::TearDown();
    }

    // One link north from (11, 48): 750 m at 12.5 m/s, a minute of driving; about 777 m of shape.
    static pz::shared_ptr<RouteObjectImpl> Minute(ETransportMode mode = esm::datatypes::ETransportMode_Car, int links = 1)
    {
        pz::shared_ptr<RouteObjectImpl> route = pz::make_shared<RouteObjectImpl>(mode, 4711);
        for (int l = 0; l < links; ++l) {
            esm::datatypes::AbstractRouteLink* link = route->AddEmptyRouteLink();
            // Seven steps of 0.001 degrees put the last point at 48.007, the latitude the stream
            // test expects once the route is driven.
            for (int i = 0; i < 8; ++i)
                link->AddPointToGeometry(48.0 + 0.001 * i, 11.0);
            link->SetLinkSpeedLimit(12.5);
            // The declared length, not the length of the shape, sets the duration: 750 / 12.5 = 60
            // s, the 60000 ms of the metadata test.
            link->SetLinkLengthM(750);
        }
        return route;
    }

    static pz::shared_ptr<esm::datatypes::IPosition> PositionOf(const pz::shared_ptr<DataSet>& set)
    {
        // Relies on the position being the first entry of a set; the route object, where there is
        // one, comes second. A null or empty set gives a null pointer, so callers check the set
        // before they dereference the result.
        return set && !set->m_data.empty() ? set->m_data[0]->CastPtr<esm::datatypes::IPosition>()
                                           : pz::shared_ptr<esm::datatypes::IPosition>();
    }
};

TEST_F(RouteReaderTest, MetadataDescribesASimulationOfTheRouteFromNow)
{
    RouteReader reader(Minute());
    const esm::datastorage::TMetadata* m = reader.GetMetadata();
    ASSERT_TRUE(m);
    EXPECT_EQ(int(m->GetStorageType()), 2);
    EXPECT_STREQ(m->GetDataSourceDescription().GetPtr(), "Route log");
    ASSERT_EQ(m->m_dataTypes.size(), 2u);
    EXPECT_EQ(m->m_dataTypes[0].first, 1);
    EXPECT_STREQ(m->GetDataTypeDescription(esm::datatypes::DT_Position).GetPtr(), "Simulator position");
    EXPECT_EQ(m->m_dataTypes[1].first, 17);
    EXPECT_STREQ(m->GetDataTypeDescription(esm::datatypes::DT_RouteObject).GetPtr(), "Route");
    EXPECT_EQ(m->m_startTimestamp, g_now);
    EXPECT_EQ(m->m_endTimestamp, g_now + 60000);
    EXPECT_EQ(m->GetDurationInMillis(), 60000);
    EXPECT_FALSE(m->HasStartPosition());
    EXPECT_FALSE(m->HasEndPosition());

    // The route comes from the constructor, so Init succeeds with a path that does not exist and
    // with an empty one, and GetPath stays empty after both.
    EXPECT_TRUE(reader.Init(pz::StringW(u"/no/such/file.xq")));
    EXPECT_TRUE(reader.Init(pz::StringW()));
    EXPECT_EQ(reader.GetId(), 4711u);
    EXPECT_EQ(reader.GetUserDataCount(), 0u);
    EXPECT_FALSE(reader.GetUserData(0));
    EXPECT_TRUE(reader.GetPath().IsEmpty());
}

TEST_F(RouteReaderTest, StreamCarriesTheRouteFirstAndNeverEnds)
{
    pz::shared_ptr<RouteObjectImpl> route = Minute();
    RouteReader reader(route);
    const int64 start = g_now;
    pz::shared_ptr<DataSet> first = reader.ReadNextDataSet();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_timestamp, start);
    ASSERT_EQ(first->m_data.size(), 2u);
    EXPECT_EQ(first->m_data[0]->GetType(), esm::datatypes::DT_Position);
    // The set holds the caller's own route object, not a copy. The cast goes to the IData base
    // first, since a base may lie at another address than the whole object.
    EXPECT_EQ(first->m_data[1].get(), static_cast<esm::datatypes::IData*>(route.get()));
    EXPECT_EQ(PositionOf(first)->GetAcquisitionTimestamp(), start);

    double lastLatitude = PositionOf(first)->GetLatitude();
    for (int i = 1; i < 50; ++i) {
        pz::shared_ptr<DataSet> set = reader.ReadNextDataSet();
        ASSERT_TRUE(set);
        EXPECT_EQ(set->m_timestamp, start + 16 * i);
        ASSERT_EQ(set->m_data.size(), 1u);
        EXPECT_GT(PositionOf(set)->GetLatitude(), lastLatitude);
        lastLatitude = PositionOf(set)->GetLatitude();
    }
    // Well past the end the sets keep coming, all on the final point.
    pz::shared_ptr<DataSet> set;
    // Reads on to set number 5999, which lies at 5999 * 16 = 95984 ms, well beyond the 60000 ms of
    // the route.
    for (int i = 50; i < 6000; ++i)
        set = reader.ReadNextDataSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->m_timestamp, start + 16 * 5999);
    EXPECT_GT(set->m_timestamp, reader.GetMetadata()->m_endTimestamp);
    pz::shared_ptr<DataSet> next = reader.ReadNextDataSet();
    ASSERT_TRUE(next);
    EXPECT_DOUBLE_EQ(PositionOf(next)->GetLatitude(), PositionOf(set)->GetLatitude());
    EXPECT_NEAR(PositionOf(next)->GetLatitude(), 48.007, 1e-4);
}

TEST_F(RouteReaderTest, SeekWithinTheDuration)
{
    RouteReader reader(Minute());
    const int64 start = g_now;
    // Ten reads move the stream on to 144 ms, so the seek to 0 has to go back, and the route
    // object has to be delivered a second time.
    for (int i = 0; i < 10; ++i)
        reader.ReadNextDataSet();

    ASSERT_TRUE(reader.Seek(0));
    pz::shared_ptr<DataSet> set = reader.ReadNextDataSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->m_timestamp, start);
    EXPECT_EQ(set->m_data.size(), 2u);

    // 5000 is no multiple of 16, so the next set shows that a seek lands on the exact time asked
    // for and not on the nearest step. Away from the start the route object is left out.
    ASSERT_TRUE(reader.Seek(5000));
    set = reader.ReadNextDataSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->m_timestamp, start + 5000);
    EXPECT_EQ(set->m_data.size(), 1u);

    // The end itself is still a valid target, one millisecond more is not. The refused seek leaves
    // the position alone, so the next read is at 60000.
    EXPECT_TRUE(reader.Seek(60000));
    EXPECT_FALSE(reader.Seek(60001));
    EXPECT_EQ(reader.ReadNextDataSet()->m_timestamp, start + 60000);
}

TEST_F(RouteReaderTest, RefusedRoutesGiveNothingToRead)
{
    const pz::shared_ptr<esm::datatypes::IRouteObject> refused[] = {
        pz::shared_ptr<esm::datatypes::IRouteObject>(),
        Minute(esm::datatypes::ETransportMode_Car, 0),
        Minute(esm::datatypes::ETransportMode_Unknown),
    };
    for (const pz::shared_ptr<esm::datatypes::IRouteObject>& route : refused) {
        // The trace names the failing case by its number of links, with -1 for the null route.
        SCOPED_TRACE(route ? int(route->GetNumberOfLinks()) : -1);
        RouteReader reader(route);
        EXPECT_TRUE(reader.Init(pz::StringW()));
        EXPECT_EQ(reader.GetId(), 0u);
        // With a duration of 0, Seek(0) is within the range and succeeds although nothing can be
        // read, while Seek(1) is already beyond it.
        EXPECT_EQ(reader.GetMetadata()->GetDurationInMillis(), 0);
        EXPECT_FALSE(reader.ReadNextDataSet());
        EXPECT_TRUE(reader.Seek(0));
        EXPECT_FALSE(reader.ReadNextDataSet());
        EXPECT_FALSE(reader.Seek(1));
    }
}

TEST_F(RouteReaderTest, UnknownModeStandsOnTheStart)
{
    RouteReader reader(Minute(ETransportMode(3)));
    EXPECT_EQ(reader.GetId(), 4711u);
    // Mode 3 is accepted, unlike ETransportMode_Unknown, but its duration is reckoned with 16.66
    // m/s instead of the link's 12.5: 750 / 16.66 * 1000, cut to 45018 ms.
    EXPECT_EQ(reader.GetMetadata()->GetDurationInMillis(), int32(750 / 16.66 * 1000));
    // The vehicle stays on the first point; what it reports is smoothed over the road ahead.
    const double latitude = PositionOf(reader.ReadNextDataSet())->GetLatitude();
    EXPECT_NEAR(latitude, 48.0, 1e-4);
    for (int i = 1; i < 100; ++i) {
        pz::shared_ptr<DataSet> set = reader.ReadNextDataSet();
        ASSERT_TRUE(set);
        // Compared exactly, not within a tolerance: a standing vehicle must not drift by even the
        // last bit from one set to the next.
        EXPECT_EQ(PositionOf(set)->GetLatitude(), latitude);
        EXPECT_EQ(PositionOf(set)->GetSpeed(), 0.0);
    }
}

} // namespace RouteReader_test
} // namespace
