// The event source base: its interfaces' slots and defaults, the update-period test, the weak
// listener registry with its snapshot fan-out, the forwarding of data-source notifications and
// the metadata lookups.
#include <EventSource/EventSources/EventSource.h>

#include <API/Parameter.h>
#include <support/EventSourceDoubles.h>
#include <support/LeastRecords.h>
#include <support/PlatformFixture.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace EventSource_test {

using namespace esm::eventsource;
using esm::datatypes::EDataType;
using qortest::JournalEventListener;
using Journal = std::vector<std::string>;

EDataType Kind(int k) { return static_cast<EDataType>(k); }

// A base with its update time and fan-out in reach.
class ProbeSource : public EventSource {
public:
    explicit ProbeSource(int period, pz::shared_ptr<esm::datasource::IDataSource> source = nullptr)
        : EventSource(static_cast<EEventSourceID>(4), std::move(source), period)
    {
    }
    void OnNewData(esm::datasource::IDataSource*, EDataType) override {}
    int Init() override { return 2; }
    void UpdateState() override {}
    int64 LastUpdate() const { return m_lastUpdateTime; }
    void SetLastUpdate(int64 time) { m_lastUpdateTime = time; }
    std::size_t RegistrySize() const { return m_listeners.size(); }
};

class EventSourceTest : public qortest::PlatformTest {};

TEST_F(EventSourceTest, InterfacesKeepTheirSlotOrderAndDefaults)
{
    using qortest::SlotOf;
    // After the destructor's two slots.
    const std::size_t sourceSlots[] = {
        SlotOf(&IEventSource::GetMetadata),    SlotOf(&IEventSource::AddListener),
        SlotOf(&IEventSource::RemoveListener), SlotOf(&IEventSource::GetData),
        SlotOf(&IEventSource::SetPreferences), SlotOf(&IEventSource::GetPreferences),
        SlotOf(&IEventSource::PromoteToHighPrecision), SlotOf(&IEventSource::GetMMPtr),
    };
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(sourceSlots[i], i + 2) << "IEventSource operation " << i + 1;
    const std::size_t listenerSlots[] = {
        SlotOf(&IEventSourceListener::OnNewOutputData),
        SlotOf(&IEventSourceListener::OnInputDataSourcePlayingStatusChanged),
        SlotOf(&IEventSourceListener::OnOutputDataTypeInterruption),
        SlotOf(&IEventSourceListener::OnOutputDataProgressChanged),
    };
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(listenerSlots[i], i + 2) << "listener operation " << i + 1;
    // No destructor: the metadata's first operation has slot 0.
    EXPECT_FALSE(std::has_virtual_destructor<IEventSourceMetadata>::value);
    const std::size_t metadataSlots[] = {
        SlotOf(&IEventSourceMetadata::GetEventSourceId),
        SlotOf(&IEventSourceMetadata::GetInputDataSource),
        SlotOf(&IEventSourceMetadata::GetEventSourceDescription),
        SlotOf(&IEventSourceMetadata::GetOutputDataTypeDescription),
        SlotOf(&IEventSourceMetadata::HasOutputDataType),
        SlotOf(&IEventSourceMetadata::GetOutputDataTypes),
    };
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(metadataSlots[i], i) << "metadata operation " << i + 1;
    const std::size_t baseSlots[] = {
        SlotOf(&EventSource::OnPlayingStatusChanged),
        SlotOf(&EventSource::OnDataInterruptionEvent),
        SlotOf(&EventSource::OnNewData),
        SlotOf(&EventSource::OnProgressChanged),
        SlotOf(static_cast<int (EventSource::*)(pz::weak_ptr<IEventSourceListener>)>(&EventSource::AddListener)),
        SlotOf(static_cast<int (EventSource::*)(IEventSourceListener*)>(&EventSource::RemoveListener)),
        SlotOf(&EventSource::GetMetadata),
        SlotOf(&EventSource::Init),
        SlotOf(&EventSource::UpdateState),
        SlotOf(&EventSource::GetData),
        SlotOf(&EventSource::NeedsUpdate),
    };
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(baseSlots[i], i + 2) << "EventSource operation " << i + 1;

    pz::shared_ptr<ProbeSource> source = pz::make_shared<ProbeSource>(0);
    IEventSource& itf = *source;
    EXPECT_EQ(itf.SetPreferences(Kind(1), esm::datasource::PParameters()), 7);
    esm::datasource::PParameters preferences = itf.GetPreferences(Kind(1));
    EXPECT_EQ(preferences.getConst(), esm::datasource::PParameters::peek_default());
    itf.PromoteToHighPrecision();
    EXPECT_FALSE(itf.GetMMPtr());
}

TEST_F(EventSourceTest, ConstructionStoresIdSourceAndPeriodWithEmptySlots)
{
    pz::shared_ptr<qortest::TestDataSource> data = pz::make_shared<qortest::TestDataSource>();
    ProbeSource source(25, data);
    const EventSource::EventSourceMetadata& metadata =
        static_cast<const EventSource::EventSourceMetadata&>(*source.GetMetadata());
    EXPECT_EQ(metadata.GetEventSourceId(), 4);
    EXPECT_EQ(metadata.GetInputDataSource().get(), data.get());
    EXPECT_EQ(source.GetDataSource().get(), data.get());
    EXPECT_EQ(metadata.GetStatusUpdateFrequency(), 25);
    EXPECT_TRUE(metadata.GetOutputDataTypes().empty());
    EXPECT_EQ(metadata.GetEventSourceDescription().GetLength(), 0u);
    EXPECT_EQ(source.LastUpdate(), 0);
    for (int kind = -1; kind <= 21; ++kind)
        EXPECT_FALSE(source.GetData(Kind(kind), 0)) << kind;
}

TEST_F(EventSourceTest, NeedsUpdateComparesTheElapsedTimeWithThePeriod)
{
    struct Case {
        int period;
        int64 last;
        int64 now;
        bool expected;
    };
    const Case cases[] = {
        {10, 0, 1700000000000, true}, // a new source, at any present time
        {10, 1000, 1009, false},   // 9 ms after the last update
        {10, 1000, 1010, true},    // the period has passed
        {10, 1000, 999, true},     // the clock went back
        {0, 1000, 1000, true},     // no period
        {0, 1000, 990, true},
    };
    for (const Case& c : cases) {
        ProbeSource source(c.period);
        source.SetLastUpdate(c.last);
        EXPECT_EQ(source.NeedsUpdate(c.now), c.expected) << c.period << " " << c.last << " " << c.now;
        EXPECT_EQ(source.LastUpdate(), c.last);
    }
}

TEST_F(EventSourceTest, RegistryAnswersItsResultCodes)
{
    pz::shared_ptr<ProbeSource> source = pz::make_shared<ProbeSource>(0);
    pz::shared_ptr<JournalEventListener> listener = pz::make_shared<JournalEventListener>();
    EXPECT_EQ(source->RemoveListener(listener.get()), 3); // empty list
    EXPECT_EQ(source->AddListener(qortest::WeakListener(listener)), 0);
    EXPECT_EQ(source->AddListener(qortest::WeakListener(listener)), 2);
    EXPECT_EQ(source->AddListener(pz::weak_ptr<IEventSourceListener>()), 1);
    pz::weak_ptr<IEventSourceListener> expired;
    {
        pz::shared_ptr<JournalEventListener> gone = pz::make_shared<JournalEventListener>();
        expired = qortest::WeakListener(gone);
    }
    EXPECT_EQ(source->AddListener(expired), 1);
    EXPECT_EQ(source->RemoveListener(nullptr), 1);
    JournalEventListener stranger;
    EXPECT_EQ(source->RemoveListener(&stranger), 3);
    EXPECT_EQ(source->RemoveListener(listener.get()), 0);
    EXPECT_EQ(source->RemoveListener(listener.get()), 3);
    EXPECT_EQ(source->AddListener(qortest::WeakListener(listener)), 0);
}

TEST_F(EventSourceTest, ExpiredListenersAreDroppedAtTheNextNotificationUncalled)
{
    pz::shared_ptr<ProbeSource> source = pz::make_shared<ProbeSource>(0);
    pz::shared_ptr<JournalEventListener> first = pz::make_shared<JournalEventListener>();
    pz::shared_ptr<JournalEventListener> kept = pz::make_shared<JournalEventListener>();
    ASSERT_EQ(source->AddListener(qortest::WeakListener(first)), 0);
    ASSERT_EQ(source->AddListener(qortest::WeakListener(kept)), 0);
    JournalEventListener* firstAddress = first.get();
    first.reset();
    EXPECT_EQ(source->RegistrySize(), 2u);
    // A dead entry matches no removal.
    EXPECT_EQ(source->RemoveListener(firstAddress), 3);
    source->NotifyNewData(Kind(1));
    EXPECT_EQ(source->RegistrySize(), 1u);
    EXPECT_EQ(kept->m_journal, Journal({"data:1"}));
}

TEST_F(EventSourceTest, FanOutWalksTheSnapshotTakenBeforeTheCalls)
{
    pz::shared_ptr<ProbeSource> source = pz::make_shared<ProbeSource>(0);
    pz::shared_ptr<JournalEventListener> a = pz::make_shared<JournalEventListener>();
    pz::shared_ptr<JournalEventListener> b = pz::make_shared<JournalEventListener>();
    pz::shared_ptr<JournalEventListener> late = pz::make_shared<JournalEventListener>();
    // a adds late and removes b: late is not called this time, b still is.
    a->m_onNewData = [&](IEventSource* from, EDataType) {
        EXPECT_EQ(from, static_cast<IEventSource*>(source.get()));
        EXPECT_EQ(source->AddListener(qortest::WeakListener(late)), 0);
        EXPECT_EQ(source->RemoveListener(b.get()), 0);
    };
    ASSERT_EQ(source->AddListener(qortest::WeakListener(a)), 0);
    ASSERT_EQ(source->AddListener(qortest::WeakListener(b)), 0);
    source->NotifyNewData(Kind(13));
    EXPECT_EQ(b->m_journal, Journal({"data:13"}));
    EXPECT_TRUE(late->m_journal.empty());
    a->m_onNewData = nullptr;
    source->NotifyNewData(Kind(1));
    EXPECT_EQ(a->m_journal, Journal({"data:13", "data:1"}));
    EXPECT_EQ(b->m_journal, Journal({"data:13"}));
    EXPECT_EQ(late->m_journal, Journal({"data:1"}));
}

TEST_F(EventSourceTest, DataSourceNotificationsReachEveryListenerUnfiltered)
{
    pz::shared_ptr<ProbeSource> source = pz::make_shared<ProbeSource>(0);
    pz::shared_ptr<JournalEventListener> a = pz::make_shared<JournalEventListener>();
    pz::shared_ptr<JournalEventListener> b = pz::make_shared<JournalEventListener>();
    ASSERT_EQ(source->AddListener(qortest::WeakListener(a)), 0);
    ASSERT_EQ(source->AddListener(qortest::WeakListener(b)), 0);
    esm::datasource::IDataSourceListener& asListener = *source;
    asListener.OnPlayingStatusChanged(esm::datasource::Paused);
    // The source produces nothing, yet kind 6 passes.
    asListener.OnDataInterruptionEvent(Kind(6), static_cast<esm::datasource::EDataInterruptionReason>(9), true);
    asListener.OnProgressChanged((1L << 32) + 5);
    asListener.OnProgressChanged(-1);
    const Journal expected = {"status:3", "interruption:6,9,1", "progress:5", "progress:-1"};
    EXPECT_EQ(a->m_journal, expected);
    EXPECT_EQ(b->m_journal, expected);
}

TEST_F(EventSourceTest, MetadataLooksUpTheFirstEntryOfAKind)
{
    EventSource::EventSourceMetadata metadata(static_cast<EEventSourceID>(2), nullptr, 0);
    EventSource::PProducedDataTypes produced;
    produced.push_back({Kind(1), pz::StringA("first")});
    produced.push_back({Kind(2), pz::StringA("second")});
    produced.push_back({Kind(1), pz::StringA("again")});
    metadata.SetProducedDataTypesWithDescription(produced);
    metadata.SetDescription(pz::StringA("D"));
    EXPECT_EQ(qortest::KindNumbers(metadata.GetOutputDataTypes()), std::vector<int>({1, 2, 1}));
    EXPECT_EQ(metadata.GetDataTypeIndex(Kind(1)), 0);
    EXPECT_EQ(metadata.GetDataTypeIndex(Kind(2)), 1);
    EXPECT_EQ(metadata.GetDataTypeIndex(Kind(13)), -1);
    EXPECT_TRUE(metadata.HasOutputDataType(Kind(2)));
    EXPECT_FALSE(metadata.HasOutputDataType(Kind(13)));
    EXPECT_STREQ(metadata.GetOutputDataTypeDescription(Kind(1)).GetString(), "first");
    EXPECT_EQ(metadata.GetOutputDataTypeDescription(Kind(13)).GetLength(), 0u);
    EXPECT_STREQ(metadata.GetEventSourceDescription().GetString(), "D");
}

TEST_F(EventSourceTest, MetadataKeepsNoMoreEntriesThanItsByteCounterReaches)
{
    EventSource::EventSourceMetadata metadata(static_cast<EEventSourceID>(2), nullptr, 0);
    EventSource::PProducedDataTypes produced;
    for (int i = 0; i < 130; ++i)
        produced.push_back({Kind(i < 126 ? 1 : i), pz::StringA("k")});
    metadata.SetProducedDataTypesWithDescription(produced);
    EXPECT_EQ(metadata.GetOutputDataTypes().size(), 127u);
    EXPECT_EQ(metadata.GetDataTypeIndex(Kind(126)), 126);
    EXPECT_EQ(metadata.GetDataTypeIndex(Kind(127)), -1);
    EXPECT_FALSE(metadata.HasOutputDataType(Kind(129)));
}

} // namespace EventSource_test
} // namespace
