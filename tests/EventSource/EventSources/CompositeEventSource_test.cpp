// The composite event source: its initialisation and description, and the tick that merges the
// new latest records of its inputs in acquisition-time order into its transformation.
#include <EventSource/EventSources/CompositeEventSource.h>

#include <API/Parameter.h>
#include <EventSource/DataTypes/IRouteObject.h>
#include <Platform/DateTime/Time.h>
#include <support/EventSourceDoubles.h>
#include <support/Eventually.h>
#include <support/LeastRecords.h>
#include <support/PlatformFixture.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace CompositeEventSource_test {

using namespace esm::eventsource;
using esm::datatypes::EDataType;
using esm::datatypes::IData;
using qortest::DescribedDataSource;
using qortest::InputEventSource;
using qortest::JournalEventListener;
using qortest::MakeRecord;
using Journal = std::vector<std::string>;
using Kinds = pz::vector<EDataType>;

EDataType Kind(int k) { return static_cast<EDataType>(k); }

int64 NowMs()
{
    pz::Time clock;
    clock.SetUniversalTime();
    return clock.GetLongTimeStamp();
}

// A composite whose hooks a test can steer and watch.
class ProbeComposite : public CompositeEventSource {
public:
    using CompositeEventSource::CompositeEventSource;
    int CanInitTransformer(const PKinds& kinds) override
    {
        m_seenInputKinds = kinds;
        return m_verdict;
    }
    PKinds ApplyTransformation(const PBatch& batch) override
    {
        {
            pz::ThreadSyncLock lock(m_stateLock);
            m_pendingDuringTransformation = m_transformationPending;
        }
        m_heldDataLock = m_dataLock.IsHeldByCaller();
        m_batch.clear();
        for (const pz::shared_ptr<IData>& record : batch)
            m_batch.push_back(std::to_string(record->GetType()) + "@" + std::to_string(record->GetAcquisitionTimestamp()));
        // Once: taken out before it runs.
        if (std::function<void()> during = std::move(m_duringTransformation)) {
            m_duringTransformation = nullptr;
            during();
        }
        return CompositeEventSource::ApplyTransformation(batch);
    }
    int64 LastUpdate() const { return m_lastUpdateTime; }
    void SetLastUpdate(int64 time) { m_lastUpdateTime = time; }
    bool Pending()
    {
        pz::ThreadSyncLock lock(m_stateLock);
        return m_transformationPending;
    }
    // Waits for the flag to clear, through the condition the composite signals.
    bool WaitIdle(uint32 ms)
    {
        pz::ThreadSyncLock lock(m_stateLock);
        while (m_transformationPending)
            if (m_transformationCondition.WaitTimeout(m_stateLock, ms))
                return false;
        return true;
    }
    std::size_t InputCount() const { return m_inputs.size(); }

    int m_verdict = 2;
    std::function<void()> m_duringTransformation;
    PKinds m_seenInputKinds;
    bool m_pendingDuringTransformation = false;
    bool m_heldDataLock = false;
    // The last batch handed to the transformation, as "kind@time".
    std::vector<std::string> m_batch;
};

class CompositeEventSourceTest : public qortest::PlayingGraphTest {
protected:
    // A synchronous composite over the inputs, initialised, with the journalling listener.
    pz::shared_ptr<ProbeComposite> Make(const CompositeEventSource::PInputs& inputs, double period = 0)
    {
        return Ready(pz::make_shared<ProbeComposite>(static_cast<EEventSourceID>(21), m_data, inputs, period, true));
    }
};

TEST_F(CompositeEventSourceTest, HooksFollowTheBaseSlots)
{
    using qortest::SlotOf;
    const std::size_t slots[] = {
        SlotOf(&CompositeEventSource::ComputeProducedDataTypesWithDescription),
        SlotOf(&CompositeEventSource::GetTransformationDescription),
        SlotOf(&CompositeEventSource::CanInitTransformer),
        SlotOf(&CompositeEventSource::ApplyTransformation),
        SlotOf(&CompositeEventSource::TransformationCallBack),
    };
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(slots[i], i + 13) << "hook " << i + 12;
}

TEST_F(CompositeEventSourceTest, InitListsInputKindsAndRegistersForNotifications)
{
    pz::shared_ptr<ProbeComposite> composite =
        Make({Input("A", {1, 13}), Input("B", {1})}, 10.9);
    EXPECT_EQ(qortest::KindNumbers(composite->m_seenInputKinds), std::vector<int>({1, 13, 1}));
    EXPECT_EQ(qortest::KindNumbers(composite->GetMetadata()->GetOutputDataTypes()), std::vector<int>({1, 13, 1}));
    // Descriptions come from the data source, not from the inputs.
    EXPECT_STREQ(composite->GetMetadata()->GetOutputDataTypeDescription(Kind(13)).GetString(), "kind13");
    EXPECT_STREQ(composite->GetMetadata()->GetEventSourceDescription().GetString(), "COMPOSITE(A,B)");
    EXPECT_EQ(static_cast<const EventSource::EventSourceMetadata*>(composite->GetMetadata())->GetStatusUpdateFrequency(),
              10);
    // Registered for kind 0: the data source's notifications are forwarded.
    ASSERT_EQ(m_data->GetNumberOfListenerForDataType(Kind(0)), 1);
    m_data->NotifyPlayingStatusChanged(esm::datasource::Paused);
    m_data->NotifyNewProgress(7);
    EXPECT_EQ(m_listener->m_journal, Journal({"status:3", "progress:7"}));
}

TEST_F(CompositeEventSourceTest, InitFailures)
{
    // The transformation refuses: nothing is stored or registered.
    pz::shared_ptr<ProbeComposite> refused =
        pz::make_shared<ProbeComposite>(static_cast<EEventSourceID>(21), m_data,
                                        CompositeEventSource::PInputs{Input("A", {1})}, 0, true);
    refused->m_verdict = 0;
    EXPECT_EQ(refused->Init(), 0);
    EXPECT_TRUE(refused->GetMetadata()->GetOutputDataTypes().empty());
    EXPECT_EQ(refused->GetMetadata()->GetEventSourceDescription().GetLength(), 0u);
    EXPECT_EQ(m_data->GetNumberOfListenerForDataType(Kind(0)), 0);

    // The data source refuses the registration: kinds and description stay.
    m_data->m_refuseRegistrations = 3;
    pz::shared_ptr<ProbeComposite> unregistered =
        pz::make_shared<ProbeComposite>(static_cast<EEventSourceID>(21), m_data,
                                        CompositeEventSource::PInputs{Input("A", {1})}, 0, true);
    EXPECT_EQ(unregistered->Init(), 0);
    EXPECT_EQ(qortest::KindNumbers(unregistered->GetMetadata()->GetOutputDataTypes()), std::vector<int>({1}));
    EXPECT_STREQ(unregistered->GetMetadata()->GetEventSourceDescription().GetString(), "COMPOSITE(A)");
}

TEST_F(CompositeEventSourceTest, WithoutInputsItIsDescribedEmptyAndAnnouncesNothing)
{
    pz::shared_ptr<ProbeComposite> composite = Make({});
    EXPECT_STREQ(composite->GetMetadata()->GetEventSourceDescription().GetString(), "COMPOSITE()");
    EXPECT_TRUE(composite->GetMetadata()->GetOutputDataTypes().empty());
    const int64 before = NowMs();
    composite->UpdateState();
    EXPECT_TRUE(m_listener->m_journal.empty());
    EXPECT_GE(composite->LastUpdate(), before);
}

TEST_F(CompositeEventSourceTest, NewRecordsAreAnnouncedInAcquisitionTimeOrder)
{
    pz::shared_ptr<InputEventSource> a = Input("A", {1});
    pz::shared_ptr<InputEventSource> b = Input("B", {13});
    pz::shared_ptr<ProbeComposite> composite = Make({a, b});
    pz::shared_ptr<IData> position = MakeRecord(1, 1000);
    a->Put(position);
    b->Put(MakeRecord(13, 990));
    const int64 before = NowMs();
    composite->UpdateState();
    EXPECT_EQ(m_listener->m_journal, Journal({"data:13", "data:1"}));
    EXPECT_TRUE(composite->m_pendingDuringTransformation);
    EXPECT_TRUE(composite->m_heldDataLock);
    EXPECT_FALSE(composite->Pending());
    EXPECT_EQ(composite->GetData(Kind(1), 0).get(), position.get());
    EXPECT_GE(composite->LastUpdate(), before);

    // The same records at the next tick: nothing new, but the time moves on.
    composite->SetLastUpdate(0);
    composite->UpdateState();
    EXPECT_EQ(m_listener->m_journal.size(), 2u);
    EXPECT_GE(composite->LastUpdate(), before);
}

TEST_F(CompositeEventSourceTest, NewnessFollowsTheAcquisitionTimeAndTheRouteIdentity)
{
    struct Step {
        int kind;
        long timestamp;
        bool sameObject; // the record of the step before, put again
        bool announced;
    };
    const Step steps[] = {
        {1, 100, false, true},
        {1, 100, true, false},  // the same record at the next tick
        {1, 100, false, false}, // another object of the same time
        {1, 101, false, true},
        {1, -1, false, false},  // never merged
        {1, -5, false, false},
        {17, 0, false, true},   // routes all carry time 0
        {17, 0, true, false},
        {17, 0, false, true},   // another route object
    };
    pz::shared_ptr<InputEventSource> input = Input("A", {1, 17});
    pz::shared_ptr<ProbeComposite> composite = Make({input});
    pz::shared_ptr<IData> last;
    for (const Step& step : steps) {
        pz::shared_ptr<IData> record = step.sameObject ? last : MakeRecord(step.kind, step.timestamp);
        input->Put(record);
        last = record;
        m_listener->m_journal.clear();
        composite->UpdateState();
        const Journal expected = step.announced ? Journal{"data:" + std::to_string(step.kind)} : Journal{};
        EXPECT_EQ(m_listener->m_journal, expected) << step.kind << "@" << step.timestamp << (step.sameObject ? " again" : "");
    }
    EXPECT_EQ(composite->GetData(Kind(1), 0)->GetAcquisitionTimestamp(), 101);
}

TEST_F(CompositeEventSourceTest, OneKindFromTwoInputsIsComparedWithTheFirstInputsRecord)
{
    pz::shared_ptr<InputEventSource> a = Input("A", {1});
    pz::shared_ptr<InputEventSource> b = Input("B", {1});
    pz::shared_ptr<ProbeComposite> composite = Make({a, b});
    pz::shared_ptr<IData> second = MakeRecord(1, 200);
    a->Put(MakeRecord(1, 100));
    b->Put(second);
    composite->UpdateState();
    EXPECT_EQ(m_listener->m_journal, Journal({"data:1", "data:1"}));
    EXPECT_EQ(composite->GetData(Kind(1), 0).get(), second.get());

    // Both inputs at one time: the second is not new against the first's record.
    m_listener->m_journal.clear();
    a->Put(MakeRecord(1, 300));
    b->Put(MakeRecord(1, 300));
    composite->UpdateState();
    EXPECT_EQ(m_listener->m_journal, Journal({"data:1"}));
}

TEST_F(CompositeEventSourceTest, RecordsOfOneTimeKeepTheirMergeOrder)
{
    pz::shared_ptr<InputEventSource> input = Input("A", {13, 1, 14, 2});
    pz::shared_ptr<ProbeComposite> composite = Make({input});
    input->Put(MakeRecord(13, 500));
    input->Put(MakeRecord(1, 400));
    input->Put(MakeRecord(14, 500));
    input->Put(MakeRecord(2, 500));
    composite->UpdateState();
    EXPECT_EQ(m_listener->m_journal, Journal({"data:1", "data:13", "data:14", "data:2"}));
}

TEST_F(CompositeEventSourceTest, BatchesOfAnySizeAreOrderedStablyByTime)
{
    // Input i gives a record of kind 1 + i % 16 at a time that repeats every 13 inputs: ties
    // between kinds, two inputs of one kind never at one time, so every record is new.
    for (int count : {2, 9, 32, 33, 40}) {
        CompositeEventSource::PInputs inputs;
        std::vector<std::pair<int, std::string>> merged; // time, "kind@time", in input order
        for (int i = 0; i < count; ++i) {
            const int kind = 1 + i % 16;
            const int time = 1000 + (i * 7) % 13;
            pz::shared_ptr<InputEventSource> input = Input("I", {kind});
            input->Put(MakeRecord(kind, time));
            inputs.push_back(input);
            merged.emplace_back(time, std::to_string(kind) + "@" + std::to_string(time));
        }
        std::stable_sort(merged.begin(), merged.end(),
                         [](const std::pair<int, std::string>& a, const std::pair<int, std::string>& b) { return a.first < b.first; });
        std::vector<std::string> expected;
        for (const auto& entry : merged)
            expected.push_back(entry.second);
        pz::shared_ptr<ProbeComposite> composite = Make(inputs);
        composite->UpdateState();
        EXPECT_EQ(composite->m_batch, expected) << count << " records";
    }
}

// Journals its announcements and its end into a log shared with other listeners.
class LoggingListener : public JournalEventListener {
public:
    LoggingListener(Journal& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~LoggingListener() override { m_log.push_back(m_name + ":gone"); }
    void OnNewOutputData(IEventSource* source, EDataType kind) override
    {
        m_log.push_back(m_name + ":" + std::to_string(static_cast<int>(kind)));
        JournalEventListener::OnNewOutputData(source, kind);
    }

private:
    Journal& m_log;
    std::string m_name;
};

TEST_F(CompositeEventSourceTest, RegistryChangesDuringATickHoldFromTheNextAnnouncement)
{
    // During the tick's first announcement the first listener changes the registry; each later
    // announcement sees the registry as it is then, and a listener whose last owner went is
    // gone before the next announcement.
    enum class Change { None, Add, Remove, DropLastOwner };
    const struct {
        Change change;
        Journal expected;
    } cases[] = {
        {Change::None, {"first:13", "other:13", "first:1", "other:1"}},
        {Change::Add, {"first:13", "first:1", "other:1"}},
        {Change::Remove, {"first:13", "other:13", "first:1"}},
        {Change::DropLastOwner, {"first:13", "other:13", "other:gone", "first:1"}},
    };
    for (const auto& c : cases) {
        pz::shared_ptr<InputEventSource> input = Input("A", {1, 13});
        pz::shared_ptr<ProbeComposite> composite = Make({input});
        input->Put(MakeRecord(1, 200));
        input->Put(MakeRecord(13, 100));
        Journal log;
        pz::shared_ptr<LoggingListener> first = pz::make_shared<LoggingListener>(log, "first");
        pz::shared_ptr<LoggingListener> other = pz::make_shared<LoggingListener>(log, "other");
        ASSERT_EQ(composite->AddListener(qortest::WeakListener(first)), 0);
        if (c.change != Change::Add) {
            ASSERT_EQ(composite->AddListener(qortest::WeakListener(other)), 0);
        }
        bool changed = false;
        first->m_onNewData = [&](IEventSource*, EDataType) {
            if (changed)
                return;
            changed = true;
            if (c.change == Change::Add) {
                EXPECT_EQ(composite->AddListener(qortest::WeakListener(other)), 0);
            } else if (c.change == Change::Remove) {
                EXPECT_EQ(composite->RemoveListener(other.get()), 0);
            } else if (c.change == Change::DropLastOwner) {
                other.reset();
            }
        };
        composite->UpdateState();
        EXPECT_EQ(log, c.expected) << static_cast<int>(c.change);
        EXPECT_EQ(m_listener->m_journal, Journal({"data:13", "data:1"}));
        m_listener->m_journal.clear();
        first.reset();
        other.reset();
    }
}

TEST_F(CompositeEventSourceTest, SkippedTicksMergeNothingAndKeepTheTime)
{
    pz::shared_ptr<InputEventSource> input = Input("A", {1});
    pz::shared_ptr<ProbeComposite> composite = Make({input}, 1000);
    input->Put(MakeRecord(1, 100));

    // Not playing.
    const esm::datasource::DataSource::EOperation leave[] = {esm::datasource::DataSource::Pause,
                                                             esm::datasource::DataSource::Stop};
    for (esm::datasource::DataSource::EOperation operation : leave) {
        ASSERT_TRUE(m_data->DoTransition(operation));
        composite->UpdateState();
        EXPECT_TRUE(m_listener->m_journal.empty());
        EXPECT_EQ(composite->LastUpdate(), 0);
        EXPECT_FALSE(composite->GetData(Kind(1), 0));
    }
    ASSERT_TRUE(m_data->DoTransition(esm::datasource::DataSource::Start));

    // Within the period.
    const int64 recent = NowMs() - 9;
    composite->SetLastUpdate(recent);
    composite->UpdateState();
    EXPECT_TRUE(m_listener->m_journal.empty());
    EXPECT_EQ(composite->LastUpdate(), recent);

    // The latest record is not lost: the next tick that runs merges it.
    composite->SetLastUpdate(0);
    composite->UpdateState();
    EXPECT_EQ(m_listener->m_journal, Journal({"data:1"}));
}

TEST_F(CompositeEventSourceTest, KindsOutsideTheTableAreNeitherMergedNorAnnounced)
{
    // An input listing kind 1 whose record says -1, one listing 21 and one listing -1.
    pz::shared_ptr<InputEventSource> wrongKind = Input("A", {1});
    wrongKind->Put(1, MakeRecord(-1, 100));
    pz::shared_ptr<InputEventSource> beyond = Input("B", {21, -1, 13});
    beyond->Put(MakeRecord(13, 50));
    pz::shared_ptr<ProbeComposite> composite = Make({wrongKind, beyond});
    composite->UpdateState();
    EXPECT_EQ(m_listener->m_journal, Journal({"data:13"}));
    EXPECT_FALSE(composite->GetData(Kind(1), 0));
    EXPECT_FALSE(composite->GetData(Kind(-1), 0));
    EXPECT_FALSE(composite->GetData(Kind(21), 0));
}

TEST_F(CompositeEventSourceTest, ReleasedDependenciesMergeNothing)
{
    pz::shared_ptr<InputEventSource> input = Input("A", {1});
    pz::weak_ptr<InputEventSource> watch(input);
    pz::shared_ptr<ProbeComposite> composite = Make({input});
    input->Put(MakeRecord(1, 100));
    input.reset();
    composite->ReleaseDependencies();
    EXPECT_EQ(composite->InputCount(), 0u);
    EXPECT_TRUE(watch.expired());
    composite->UpdateState();
    EXPECT_TRUE(m_listener->m_journal.empty());
    // Still registered.
    EXPECT_EQ(m_data->GetNumberOfListenerForDataType(Kind(0)), 1);
}

TEST_F(CompositeEventSourceTest, DestructionUnregistersFromTheDataSource)
{
    pz::shared_ptr<DescribedDataSource> data = pz::make_shared<DescribedDataSource>(Kinds{Kind(1)});
    pz::shared_ptr<ProbeComposite> composite = pz::make_shared<ProbeComposite>(
        static_cast<EEventSourceID>(21), data, CompositeEventSource::PInputs{}, 0, true);
    ASSERT_EQ(composite->Init(), 2);
    esm::datasource::IDataSourceListener* asListener = composite.get();
    composite.reset();
    ASSERT_EQ(data->m_removed.size(), 1u);
    EXPECT_EQ(data->m_removed[0].first, asListener);
    EXPECT_EQ(data->m_removed[0].second, Kind(0));
}

TEST_F(CompositeEventSourceTest, AsynchronousModeTransformsOnAWorkerAndKeepsTheCompositeAlive)
{
    pz::shared_ptr<InputEventSource> input = Input("A", {1});
    pz::shared_ptr<ProbeComposite> composite = pz::make_shared<ProbeComposite>(
        static_cast<EEventSourceID>(21), m_data, CompositeEventSource::PInputs{input}, 0, false);
    ASSERT_EQ(composite->Init(), 2);
    std::mutex mutex;
    std::condition_variable announced;
    bool done = false;
    pz::shared_ptr<JournalEventListener> listener = pz::make_shared<JournalEventListener>();
    listener->m_onNewData = [&](IEventSource* from, EDataType) {
        // The composite is alive and its records readable while it announces.
        EXPECT_TRUE(from->GetData(Kind(1), 0));
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        announced.notify_all();
    };
    ASSERT_EQ(composite->AddListener(qortest::WeakListener(listener)), 0);
    input->Put(MakeRecord(1, 100));
    const size_t threads = qortest::ThreadCount();
    composite->UpdateState();
    // The creator lets go at once: the call keeps the composite until its completion.
    const pz::weak_ptr<ProbeComposite> weak = composite;
    composite.reset();
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(announced.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
    lock.unlock();
    EXPECT_EQ(listener->m_journal, Journal({"data:1"}));
    EXPECT_TRUE(qortest::Eventually([&] { return weak.expired(); }, 10000)) << "the call ends and lets it go";
    // Its thread runs on past that, through the call's own end: the test ends after it, or the
    // program's exit can meet the call and its composite not yet freed (a leak to the sanitizer;
    // the settling before that check waits only for the thread count to stop changing).
    qortest::Eventually([&] { return qortest::ThreadCount() <= threads; }, 10000);
}

TEST_F(CompositeEventSourceTest, PendingTransformationHoldsBackAnotherTick)
{
    pz::shared_ptr<InputEventSource> input = Input("A", {1});
    pz::shared_ptr<ProbeComposite> composite = Make({input});
    input->Put(MakeRecord(1, 100));
    int64 timeAfterNestedTick = -1;
    composite->m_duringTransformation = [&] {
        composite->SetLastUpdate(0);
        input->Put(MakeRecord(1, 200));
        composite->UpdateState();
        timeAfterNestedTick = composite->LastUpdate();
    };
    composite->UpdateState();
    EXPECT_EQ(timeAfterNestedTick, 0);
    EXPECT_EQ(m_listener->m_journal, Journal({"data:1"}));
    EXPECT_EQ(composite->GetData(Kind(1), 0)->GetAcquisitionTimestamp(), 100);
    EXPECT_TRUE(composite->WaitIdle(1000));
    // Not lost: the next tick takes it.
    composite->SetLastUpdate(0);
    composite->UpdateState();
    EXPECT_EQ(composite->GetData(Kind(1), 0)->GetAcquisitionTimestamp(), 200);
}

} // namespace CompositeEventSource_test
} // namespace
