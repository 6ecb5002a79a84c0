// The sensor-fusion event source: its engine's modes by data source kind and id, the promotion to
// high precision, the description and kinds of the fusion, and the records passed each way.
#include <EventSource/EventSources/SFEventSource.h>

#include <support/EstimationEngineDoubles.h>
#include <support/EventSourceDoubles.h>
#include <gtest/gtest.h>

namespace {
namespace SFEventSource_test {

using namespace esm::eventsource;
using esm::datatypes::EDataType;
using qortest::EngineJournal;
using qortest::SteeredDataSource;
using qortest::JournalFusion;

// Makes a journalling engine in place of the fusion.
class ProbeFusion : public SFEventSource {
public:
    using SFEventSource::SFEventSource;
    // Counts each call, so that a test can tell an engine that was never made from one that was.
    // The object returned is the one kept in m_engine, which lets tests read what the source
    // called on it.
    pz::shared_ptr<esm::sf::ISensorFusion> CreateEngine() override
    {
        ++m_created;
        m_engine = pz::make_shared<JournalFusion>();
        return m_engine;
    }
    pz::shared_ptr<JournalFusion> m_engine;
    int m_created = 0;
};

class SFEventSourceTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_data = pz::make_shared<SteeredDataSource>(
            pz::vector<EDataType>{esm::datatypes::DT_Position, esm::datatypes::DT_DeviceAcceleration});
        ASSERT_TRUE(m_data->DoTransition(esm::datasource::DataSource::Start));
        m_position = pz::make_shared<qortest::InputEventSource>(m_data, "P", std::vector<int>{1});
        m_acceleration = pz::make_shared<qortest::InputEventSource>(m_data, "A", std::vector<int>{2});
    }
    void TearDown() override
    {
        // The inputs are released before the data source they were built on, and the platform goes
        // last.
        m_position.reset();
        m_acceleration.reset();
        m_data.reset();
        PlatformTest::TearDown();
    }
    // The inputs are a parameter because the tests vary them. Init is left to the caller, since
    // one test expects it to fail.
    pz::shared_ptr<ProbeFusion> Make(int id, const CompositeEventSource::PInputs& inputs)
    {
        return pz::make_shared<ProbeFusion>(static_cast<EEventSourceID>(id), m_data, inputs, 10);
    }

    pz::shared_ptr<SteeredDataSource> m_data;
    pz::shared_ptr<qortest::InputEventSource> m_position;
    pz::shared_ptr<qortest::InputEventSource> m_acceleration;
};

TEST_F(SFEventSourceTest, InitSetsTheMountModeByDataSourceKindAndPrecisionById)
{
    struct Case {
        int sourceType;
        int id;
        EngineJournal modes;
    };
    // The two modes are independent: only source type 1 gives "fixed:1", and only id 17 gives
    // "precise:1", so type 1 with id 17 gives both.
    const Case cases[] = {
        {1, 16, {"fixed:1", "precise:0"}}, // playback
        {0, 16, {"fixed:0", "precise:0"}}, // live
        {2, 16, {"fixed:0", "precise:0"}},
        {0, 17, {"fixed:0", "precise:1"}},
        {1, 17, {"fixed:1", "precise:1"}},
    };
    for (const Case& c : cases) {
        // Set before the source is built and initialised, because the mount mode is chosen from it
        // during Init.
        m_data->m_type = c.sourceType;
        pz::shared_ptr<ProbeFusion> fusion = Make(c.id, {m_position, m_acceleration});
        EXPECT_EQ(fusion->Init(), 2);
        ASSERT_TRUE(fusion->m_engine);
        EXPECT_EQ(fusion->m_engine->m_journal, c.modes) << c.sourceType << "/" << c.id;
        // Promotion goes straight to the engine and appends "precise:1", also for an id that began
        // with "precise:0".
        fusion->PromoteToHighPrecision();
        EXPECT_EQ(fusion->m_engine->m_journal.back(), "precise:1");
    }
}

TEST_F(SFEventSourceTest, RefusedInputsMakeNoEngineAndPromotionThenDoesNothing)
{
    // Neither positions nor device accelerations: the fusion cannot work.
    pz::shared_ptr<qortest::InputEventSource> compass =
        pz::make_shared<qortest::InputEventSource>(m_data, "C", std::vector<int>{13, 3});
    pz::shared_ptr<ProbeFusion> fusion = Make(16, {compass});
    EXPECT_EQ(fusion->Init(), 0);
    // The count of 0 shows that the inputs are judged before any engine is made.
    EXPECT_EQ(fusion->m_created, 0);
    // With no engine there is nothing to promote, and the call must return without touching the
    // empty pointer.
    fusion->PromoteToHighPrecision();
    EXPECT_FALSE(fusion->GetData(esm::datatypes::DT_Position, 0));
    // With the fusion's own engine: before any record it has nothing to answer.
    pz::shared_ptr<SFEventSource> bare =
        pz::make_shared<SFEventSource>(static_cast<EEventSourceID>(16), m_data, CompositeEventSource::PInputs{m_position}, 10);
    // Positions alone are enough for Init to succeed; accelerations are not needed as well.
    EXPECT_EQ(bare->Init(), 2);
    bare->PromoteToHighPrecision();
    EXPECT_FALSE(bare->GetData(esm::datatypes::DT_Position, 0));
}

TEST_F(SFEventSourceTest, DescribesTheFusionAndItsKinds)
{
    pz::shared_ptr<ProbeFusion> fusion = Make(16, {m_position, m_acceleration});
    ASSERT_EQ(fusion->Init(), 2);
    EXPECT_STREQ(fusion->GetTransformationDescription().GetString(), "SF 1.0");
    EXPECT_STREQ(fusion->GetMetadata()->GetEventSourceDescription().GetString(), "SF 1.0(P,A)");
    // Kind 4 appears twice: the list is kept as it is, in this order, without removing duplicates.
    EXPECT_EQ(qortest::KindNumbers(fusion->GetMetadata()->GetOutputDataTypes()),
              std::vector<int>({1, 4, 5, 4, 14, 8, 7}));
    EXPECT_STREQ(fusion->GetMetadata()->GetOutputDataTypeDescription(esm::datatypes::DT_MountInformation).GetString(),
                 "SFMountInformation");
}

TEST_F(SFEventSourceTest, TickPostsTheMergedRecordsAndReadsAtTheSourcesTime)
{
    pz::shared_ptr<ProbeFusion> fusion = Make(16, {m_position, m_acceleration});
    ASSERT_EQ(fusion->Init(), 2);
    // Held in a local because the source is given only a weak reference; without an owner here the
    // listener would be gone before the tick.
    pz::shared_ptr<qortest::JournalEventListener> listener = pz::make_shared<qortest::JournalEventListener>();
    ASSERT_EQ(fusion->AddListener(qortest::WeakListener(listener)), 0);
    // Put in with the later time first. The tick joins both inputs into one batch and orders it by
    // acquisition time, so 150 comes before 200.
    m_position->Put(qortest::MakeRecord(1, 200));
    m_acceleration->Put(qortest::MakeRecord(2, 150));
    fusion->UpdateState();
    ASSERT_EQ(fusion->m_engine->m_posted.size(), 1u);
    const esm::sf::ISensorFusion::PBatch& posted = fusion->m_engine->m_posted[0];
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0]->GetAcquisitionTimestamp(), 150);
    EXPECT_EQ(posted[1]->GetAcquisitionTimestamp(), 200);
    // Every output kind is announced, whatever the batch held.
    EXPECT_EQ(listener->m_journal,
              std::vector<std::string>({"data:1", "data:4", "data:5", "data:4", "data:14", "data:8", "data:7"}));

    // Removes the mode entries that Init wrote, so that just the two requests remain.
    fusion->m_engine->m_journal.clear();
    m_data->m_now = 1234567;
    // A timestamp of 0 becomes the source's present time, 1234567, whereas the 99 in the next
    // request reaches the engine unchanged.
    EXPECT_EQ(fusion->GetData(esm::datatypes::DT_Position, 0)->GetAcquisitionTimestamp(), 1234567);
    EXPECT_EQ(fusion->GetData(esm::datatypes::DT_Attitude, 99)->GetType(), esm::datatypes::DT_Attitude);
    EXPECT_EQ(fusion->m_engine->m_journal, EngineJournal({"get:1,1234567", "get:7,99"}));
}

} // namespace SFEventSource_test
} // namespace
