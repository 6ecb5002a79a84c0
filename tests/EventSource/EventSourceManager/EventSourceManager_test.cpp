// The event source manager: its catalogue, the graph built per data source and id with its inputs
// through the same request and shared while held, the high-precision fusion, and the tick over
// the registry with suspension.
#include <EventSource/EventSourceManager/EventSourceManager.h>

#include <EventSource/EventSources/EventSource.h>
#include <support/EventSourceDoubles.h>
#include <support/EventSourceManagerProbe.h>
#include <support/Eventually.h>
#include <support/LeastRecords.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
namespace EventSourceManager_test {

using namespace esm::eventsource;
using esm::datatypes::EDataType;
using qortest::ProbeEventSourceManager;
using Journal = std::vector<std::string>;

EEventSourceID Id(int id)
{
    return static_cast<EEventSourceID>(id);
}

pz::vector<EDataType> Kinds(std::initializer_list<int> kinds)
{
    pz::vector<EDataType> list;
    for (int kind : kinds)
        list.push_back(static_cast<EDataType>(kind));
    return list;
}

int IdOf(const pz::shared_ptr<IEventSource>& source)
{
    return source ? static_cast<int>(source->GetMetadata()->GetEventSourceId()) : -1;
}

// Journals each registration of an event source ("<id>:<kind>") with the number of registry
// entries at that moment.
class RegistrationJournal : public qortest::DescribedDataSource {
public:
    using DescribedDataSource::DescribedDataSource;
    int AddListener(pz::weak_ptr<esm::datasource::IDataSourceListener> listener, EDataType kind,
                    const esm::datasource::PParameters& parameters) override
    {
        pz::shared_ptr<esm::datasource::IDataSourceListener> strong = listener.lock();
        const EventSource* source = dynamic_cast<const EventSource*>(strong.get());
        m_journal.push_back(std::to_string(source ? static_cast<int>(source->GetMetadata()->GetEventSourceId()) : -1) +
                            ":" + std::to_string(kind) + "@" +
                            std::to_string(m_manager ? m_manager->Keys().size() : 0));
        return DescribedDataSource::AddListener(std::move(listener), kind, parameters);
    }
    // Data sources always offer the route; this one can be made not to.
    bool IsDataTypeAvailable(EDataType kind) const override
    {
        return !(m_withoutRoute && kind == esm::datatypes::DT_RouteObject) && DescribedDataSource::IsDataTypeAvailable(kind);
    }
    Journal m_journal;
    ProbeEventSourceManager* m_manager = nullptr;
    bool m_withoutRoute = false;
};

class EventSourceManagerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_manager = pz::make_shared<ProbeEventSourceManager>();
    }
    void TearDown() override
    {
        m_manager.reset();
        PlatformTest::TearDown();
    }
    pz::shared_ptr<RegistrationJournal> Source(std::initializer_list<int> kinds)
    {
        pz::shared_ptr<RegistrationJournal> source = pz::make_shared<RegistrationJournal>(Kinds(kinds));
        EXPECT_TRUE(source->DoTransition(esm::datasource::DataSource::Start));
        source->m_manager = m_manager.get();
        return source;
    }

    pz::shared_ptr<ProbeEventSourceManager> m_manager;
};

TEST_F(EventSourceManagerTest, CatalogueListsTheTwentyTwoSourcesAsWritten)
{
    const char* const texts[] = {
        "Position", "Device acceleration", "Vehicle acceleration", "Device rotation rate", "Vehicle rotation rate",
        "Magnetic field", "Attitude", "Orientation", "Battery information", "Activity", "Temperature",
        "Camera frame", "Compass", "Pressure", "Mount info", "ALL DEVICE SERSORS",
        "SF (position + acceleration + rotation + compass + battery)",
        "SF_ADAS (position + acceleration + rotation + compass + battery)", "Route",
        "MM ( SF (position + acceleration + rotation + compass) ) ", "MM ( Position + Route - simulation ) ",
        "MM_ADAS ( Position + Route - simulation ) ",
    };
    const IEventSourceManager::PCatalogue catalogue = m_manager->GetAvailableEventSources();
    ASSERT_EQ(catalogue.size(), 22u);
    for (int id = 0; id < 22; ++id) {
        EXPECT_EQ(static_cast<int>(catalogue[id].first), id);
        EXPECT_STREQ(catalogue[id].second.GetString(), texts[id]) << id;
    }
}

TEST_F(EventSourceManagerTest, CatalogueEntriesNameTheirInputsTransformationAndPeriod)
{
    struct Case {
        int id;
        int rawKind; // -1: not raw
        std::vector<std::pair<int, bool>> inputs;
        int transformation;
        int period;
        std::vector<int> produced;
    };
    const Case cases[] = {
        {0, 1, {}, 0, 0, {}},
        {2, 4, {}, 0, 0, {}},
        {3, 3, {}, 0, 0, {}},
        {13, 16, {}, 0, 0, {}},
        {14, -1, {{16, true}}, 1, 40, {14}},
        {15, -1, {{0, false}, {1, false}, {3, false}, {5, false}, {6, false}, {7, false}, {8, false}, {10, false},
                  {12, false}}, 0, 0, {}},
        {16, -1, {{0, true}, {1, false}, {3, false}}, 2, 10, {}},
        {17, -1, {{0, true}, {1, false}, {3, false}}, 2, 10, {}},
        {18, 17, {}, 0, 0, {}},
        {19, -1, {{16, true}, {18, true}}, 3, 10, {}},
        {20, -1, {{0, true}, {18, true}}, 3, 10, {}},
        {21, -1, {{0, true}, {18, true}}, 3, 10, {}},
    };
    for (const Case& c : cases) {
        const EventSourceIdMetadata* entry = m_manager->GetCatalogue().GetEventSourceTypeMetadata(Id(c.id));
        ASSERT_TRUE(entry);
        EXPECT_EQ(static_cast<int>(entry->m_id), c.id);
        EXPECT_EQ(entry->m_inputDependency.IsRawDependency(), c.rawKind >= 0) << c.id;
        if (c.rawKind >= 0) {
            EXPECT_EQ(static_cast<int>(entry->m_inputDependency.GetDataType()), c.rawKind) << c.id;
        }
        std::vector<std::pair<int, bool>> inputs;
        for (const auto& dependency : entry->m_inputDependency.GetDependencies())
            inputs.emplace_back(static_cast<int>(dependency.first), dependency.second);
        EXPECT_EQ(inputs, c.inputs) << c.id;
        EXPECT_EQ(static_cast<int>(entry->m_transformation), c.transformation) << c.id;
        EXPECT_EQ(entry->m_statusUpdateFrequency, c.period) << c.id;
        EXPECT_EQ(qortest::KindNumbers(entry->m_producedDataTypes), c.produced) << c.id;
    }
    EXPECT_FALSE(m_manager->GetCatalogue().GetEventSourceTypeMetadata(Id(22)));
    EXPECT_FALSE(m_manager->GetCatalogue().GetEventSourceTypeMetadata(Id(-1)));
}

TEST_F(EventSourceManagerTest, KeysOrderByUnsignedAddressThenSignedId)
{
    using Key = EventSourceManager::EventSourceKey;
    const auto* low = reinterpret_cast<const esm::datasource::IDataSource*>(std::uintptr_t(0x10));
    const auto* high = reinterpret_cast<const esm::datasource::IDataSource*>(~std::uintptr_t(0) - 15);
    EXPECT_TRUE((Key{low, Id(21)} < Key{high, Id(0)}));
    EXPECT_FALSE((Key{high, Id(0)} < Key{low, Id(21)}));
    EXPECT_TRUE((Key{low, Id(-1)} < Key{low, Id(0)}));
    EXPECT_FALSE((Key{low, Id(3)} < Key{low, Id(3)}));
    EXPECT_TRUE((Key{low, Id(3)} == Key{low, Id(3)}));
    EXPECT_FALSE((Key{low, Id(3)} == Key{high, Id(3)}));
}

TEST_F(EventSourceManagerTest, MatchingOverFusionBuildsItsInputsFirstEachRegisteredAfterItsInit)
{
    // Positions and device accelerations, no rotation rates.
    pz::shared_ptr<RegistrationJournal> source = Source({1, 2, 17});
    IEventSourceManager::PResult matching = m_manager->GetEventSource(Id(19), source);
    ASSERT_EQ(matching.second, 0);
    EXPECT_EQ(IdOf(matching.first), 19);
    // Each source registers on the data source in its Init, before the manager registers it.
    EXPECT_EQ(source->m_journal, Journal({"0:1@0", "1:2@1", "16:0@2", "18:17@3", "19:0@4"}));
    std::vector<int> registered;
    for (const EventSourceManager::EventSourceKey& key : m_manager->Keys()) {
        EXPECT_EQ(key.dataSource, source.get());
        registered.push_back(static_cast<int>(key.id));
    }
    EXPECT_EQ(registered, std::vector<int>({0, 1, 16, 18, 19}));
    EXPECT_STREQ(matching.first->GetMetadata()->GetEventSourceDescription().GetString(),
                 "MM(SF 1.0(kind1,kind2),kind17)");
    // The fusion already built is shared.
    source->m_journal.clear();
    IEventSourceManager::PResult fusion = m_manager->GetEventSource(Id(16), source);
    EXPECT_EQ(fusion.second, 0);
    EXPECT_EQ(IdOf(fusion.first), 16);
    EXPECT_TRUE(source->m_journal.empty());
    EXPECT_EQ(m_manager->Keys().size(), 5u);
}

TEST_F(EventSourceManagerTest, FailedRequestsByStatus)
{
    struct Case {
        std::initializer_list<int> kinds;
        bool withoutRoute;
        int id;
        int status;
    };
    const Case cases[] = {
        // Without positions.
        {{2, 3}, false, 0, 3},
        {{2, 3}, false, 14, 1},
        {{2, 3}, false, 16, 1},
        {{2, 3}, false, 17, 1},
        {{2, 3}, false, 19, 1},
        {{2, 3}, false, 20, 1},
        {{2, 3}, false, 21, 1},
        {{1, 2}, false, 3, 3},
        {{1}, true, 18, 3},
        // Outside the catalogue.
        {{1}, false, 22, 3},
        {{1}, false, -1, 3},
    };
    for (const Case& c : cases) {
        pz::shared_ptr<RegistrationJournal> source = Source(c.kinds);
        source->m_withoutRoute = c.withoutRoute;
        IEventSourceManager::PResult result = m_manager->GetEventSource(Id(c.id), source);
        EXPECT_EQ(result.second, c.status) << c.id;
        EXPECT_FALSE(result.first) << c.id;
        // The first failed mandatory input stops the requests: nothing else was built.
        EXPECT_TRUE(source->m_journal.empty()) << c.id;
    }
    // The mandatory route fails after the positions were obtained: they stay only while held.
    pz::shared_ptr<RegistrationJournal> source = Source({1});
    source->m_withoutRoute = true;
    EXPECT_EQ(m_manager->GetEventSource(Id(21), source).second, 1);
    EXPECT_EQ(source->m_journal, Journal({"0:1@0"}));
    m_manager->Execute();
    EXPECT_TRUE(m_manager->Keys().empty());
}

TEST_F(EventSourceManagerTest, RefusedInitIsReportedAndNotRegistered)
{
    pz::shared_ptr<RegistrationJournal> source = Source({1});
    source->m_refuseRegistrations = 3;
    IEventSourceManager::PResult refused = m_manager->GetEventSource(Id(0), source);
    EXPECT_EQ(refused.second, 2);
    EXPECT_EQ(IdOf(refused.first), 0);
    EXPECT_TRUE(m_manager->Keys().empty());
    // An optional input that fails is skipped: the sensors' composite is built without it.
    IEventSourceManager::PResult sensors = m_manager->GetEventSource(Id(15), source);
    EXPECT_EQ(sensors.second, 2); // its own registration is refused too
    source->m_refuseRegistrations = 0;
    source->m_journal.clear();
    sensors = m_manager->GetEventSource(Id(15), source);
    EXPECT_EQ(sensors.second, 0);
    EXPECT_EQ(source->m_journal, Journal({"0:1@0", "15:0@1"}));
}

TEST_F(EventSourceManagerTest, AllOptionalSourceIsBuiltWithNoInputs)
{
    pz::shared_ptr<RegistrationJournal> source = Source({17});
    IEventSourceManager::PResult sensors = m_manager->GetEventSource(Id(15), source);
    EXPECT_EQ(sensors.second, 0);
    EXPECT_STREQ(sensors.first->GetMetadata()->GetEventSourceDescription().GetString(), "COMPOSITE()");
    EXPECT_EQ(source->m_journal, Journal({"15:0@0"}));
}

TEST_F(EventSourceManagerTest, HighPrecisionFusionIsTheFusionPromoted)
{
    pz::shared_ptr<RegistrationJournal> source = Source({1, 3});
    IEventSourceManager::PResult precise = m_manager->GetEventSource(Id(17), source);
    ASSERT_EQ(precise.second, 0);
    EXPECT_EQ(IdOf(precise.first), 16);
    EXPECT_EQ(m_manager->GetEventSource(Id(16), source).first.get(), precise.first.get());
    EXPECT_EQ(m_manager->GetEventSource(Id(17), source).first.get(), precise.first.get());
    std::vector<int> registered;
    for (const EventSourceManager::EventSourceKey& key : m_manager->Keys())
        registered.push_back(static_cast<int>(key.id));
    EXPECT_EQ(registered, std::vector<int>({0, 3, 16}));
}

TEST_F(EventSourceManagerTest, SourcesAreSharedWhileHeldAndTheStaleEntryGoesAtTheNextTick)
{
    pz::shared_ptr<RegistrationJournal> source = Source({1});
    pz::shared_ptr<RegistrationJournal> other = Source({1});
    pz::shared_ptr<IEventSource> first = m_manager->GetEventSource(Id(0), source).first;
    pz::shared_ptr<IEventSource> second = m_manager->GetEventSource(Id(0), source).first;
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    // Another data source has its own.
    pz::shared_ptr<IEventSource> apart = m_manager->GetEventSource(Id(0), other).first;
    EXPECT_NE(apart.get(), first.get());

    const IEventSource* released = first.get();
    first.reset();
    second.reset();
    EXPECT_EQ(m_manager->Keys().size(), 2u); // held weakly: the entry outlives the source
    m_manager->Execute();
    ASSERT_EQ(m_manager->Keys().size(), 1u);
    EXPECT_EQ(m_manager->Keys()[0].dataSource, other.get());
    // A new request builds a new source, which takes the entry back.
    pz::shared_ptr<IEventSource> renewed = m_manager->GetEventSource(Id(0), source).first;
    ASSERT_TRUE(renewed);
    EXPECT_EQ(m_manager->Keys().size(), 2u);
    (void)released;
    // The expired entry is replaced by a new request without a tick between.
    renewed.reset();
    EXPECT_EQ(m_manager->GetEventSource(Id(0), source).second, 0);
    EXPECT_EQ(m_manager->Keys().size(), 2u);
}

TEST_F(EventSourceManagerTest, TickUpdatesLiveSourcesInKeyOrderUnlessSuspended)
{
    pz::shared_ptr<RegistrationJournal> a = Source({1});
    pz::shared_ptr<RegistrationJournal> b = Source({1});
    // The sensors' composite announces what its inputs took in, on the tick.
    pz::shared_ptr<IEventSource> sensorsA = m_manager->GetEventSource(Id(15), a).first;
    pz::shared_ptr<IEventSource> sensorsB = m_manager->GetEventSource(Id(15), b).first;
    ASSERT_TRUE(sensorsA && sensorsB);
    Journal heard;
    pz::shared_ptr<qortest::JournalEventListener> listener = pz::make_shared<qortest::JournalEventListener>();
    listener->m_onNewData = [&](IEventSource* source, EDataType) {
        heard.push_back(source == sensorsA.get() ? "a" : "b");
    };
    ASSERT_EQ(sensorsA->AddListener(qortest::WeakListener(listener)), 0);
    ASSERT_EQ(sensorsB->AddListener(qortest::WeakListener(listener)), 0);
    long time = 100;
    const auto feed = [&] {
        ++time;
        a->UpdateData(qortest::MakeRecord(1, time));
        a->NotifyNewData(esm::datatypes::DT_Position);
        b->UpdateData(qortest::MakeRecord(1, time));
        b->NotifyNewData(esm::datatypes::DT_Position);
    };
    feed();
    m_manager->Execute();
    const Journal inKeyOrder = a.get() < b.get() ? Journal({"a", "b"}) : Journal({"b", "a"});
    EXPECT_EQ(heard, inKeyOrder);

    m_manager->Suspend();
    m_manager->Suspend();
    EXPECT_TRUE(m_manager->Suspended());
    heard.clear();
    feed();
    m_manager->Execute();
    EXPECT_TRUE(heard.empty());
    // Requests are served, and expired entries still go.
    EXPECT_EQ(m_manager->GetEventSource(Id(15), a).first.get(), sensorsA.get());
    sensorsB.reset();
    m_manager->Execute();
    EXPECT_EQ(m_manager->Keys().size(), 2u); // a's 0 and 15; b's went with its composite
    m_manager->Resume();
    m_manager->Resume();
    EXPECT_FALSE(m_manager->Suspended());
    m_manager->Execute();
    EXPECT_EQ(heard, Journal({"a"}));
}

TEST_F(EventSourceManagerTest, TimerTicksEveryTenMillisecondsUntilSuspended)
{
    pz::shared_ptr<ProbeEventSourceManager> ticking = pz::make_shared<ProbeEventSourceManager>(true);
    EXPECT_TRUE(ticking->TimerRunning());
    pz::shared_ptr<RegistrationJournal> source = Source({1});
    pz::shared_ptr<IEventSource> sensors = ticking->GetEventSource(Id(15), source).first;
    ASSERT_TRUE(sensors);
    std::atomic<int> announced{0};
    pz::shared_ptr<qortest::JournalEventListener> listener = pz::make_shared<qortest::JournalEventListener>();
    listener->m_onNewData = [&](IEventSource*, EDataType) { ++announced; };
    ASSERT_EQ(sensors->AddListener(qortest::WeakListener(listener)), 0);
    source->UpdateData(qortest::MakeRecord(1, 5));
    source->NotifyNewData(esm::datatypes::DT_Position);
    EXPECT_TRUE(qortest::Eventually([&] { return announced.load() == 1; }));
    ticking->Suspend();
    EXPECT_FALSE(ticking->TimerRunning());
    ticking->Resume();
    EXPECT_TRUE(ticking->TimerRunning());
    sensors.reset();
    // The tick drops the expired entries on its own.
    EXPECT_TRUE(qortest::Eventually([&] { return ticking->Keys().empty(); }));
    ticking.reset();
}

TEST_F(EventSourceManagerTest, InstanceLivesWhileHeld)
{
    pz::shared_ptr<IEventSourceManager> first = IEventSourceManager::GetInstance();
    ASSERT_TRUE(first);
    EXPECT_EQ(IEventSourceManager::GetInstance().get(), first.get());
    EXPECT_EQ(first->GetAvailableEventSources().size(), 22u);
    // A new manager after the last holder let go, empty.
    pz::shared_ptr<RegistrationJournal> source = Source({1});
    pz::shared_ptr<IEventSource> held = first->GetEventSource(Id(0), source).first;
    first.reset();
    pz::shared_ptr<IEventSourceManager> second = IEventSourceManager::GetInstance();
    ASSERT_TRUE(second);
    EXPECT_NE(second->GetEventSource(Id(0), source).first.get(), held.get());
}

} // namespace EventSourceManager_test
} // namespace
