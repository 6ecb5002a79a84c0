/*
 * Drives the proxy listener between the engine's two event streams, data source and fusion source,
 * and the application's listeners, and checks what arrives. Some tests call the proxy's handlers
 * by hand over a probe source; the others build a source through the factory, which gets its
 * provider from the seam installed in the fixture. Journals write into one shared list of lines,
 * so the order of calls across listeners can be compared. Deliveries are posted, so a test has to
 * call Tick() before it looks for them in that list.
 */
#include "support/DataSourceDoubles.h"
#include "support/FakeSdkTimerFixture.h"
#include "support/PlatformFixture.h"
#include "support/SenseKindLists.h"
#include "support/SenseSourceDoubles.h"

#include <API/Position.h>
#include <API/SenseRecords.h>
#include <Engine/ApiImpl/DataSourceAdapter.h>
#include <Engine/ApiImpl/ProxyListener.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <EventSource/DataTypes/DataTypesFactory.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/EventSources/IEventSource.h>
#include <EventSource/ExternalSensorData.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {
namespace ProxyListener_test {

using qorImpl::ExternalDataSource;
using qorImpl::ProxyListener;
using qorImpl::SenseDataSource;
using qortest::ScopedSeam;
namespace sense = qor::sense;
namespace dt = esm::datatypes;
using TListener = qor::Listener<sense::IDataSourceListener>;
using Strings = std::vector<std::string>;
using Seams = qorImpl::SenseEngineSeams;

// Latitude is the one value a test chooses. The journal cuts it to a whole number, so use whole
// degrees: 48.0 is logged as 48.
pz::shared_ptr<dt::IData> EnginePosition(double latitude)
{
    return pz::make_shared<dt::Position>(1000, 0, static_cast<signed char>(0), latitude, 11.0, 0.0, 0.0, 0.0, 5.0, 8.0,
                                         1.0, 2.0);
}

// Writes one line per call of the application's listener.
class Journal : public sense::IDataSourceListener {
public:
    // The lines are held by reference: several journals can share one ordered log, and the vector
    // has to outlive them.
    explicit Journal(std::string name, Strings& lines) : m_name(std::move(name)), m_lines(lines) {}
    void onNewData(std::shared_ptr<sense::IData> data) override
    {
        // The number is the public kind, not the engine's: a position has engine kind 1 but is
        // logged as 8. Journal "p" with latitude 48.0 gives "p:data:8:48", a mount record gives
        // "m:data:13:camera" or "m:data:13:free", and a record of neither type ends after the
        // kind.
        std::string line = m_name + ":data:" + std::to_string(int(data->getType()));
        if (const auto* position = dynamic_cast<const sense::IPosition*>(data.get()))
            line += ":" + std::to_string(int(position->getLatitude()));
        if (const auto* mount = dynamic_cast<const sense::IMountInformation*>(data.get()))
            line += mount->isMountedForCameraUse() ? ":camera" : ":free";
        m_lines.push_back(line);
        // Taken for data calls alone, so entry n belongs to the n-th data line of this journal.
        m_threads.push_back(std::this_thread::get_id());
    }
    void onPlayingStatusChanged(sense::EDataType kind, sense::EPlayingStatus status) override
    {
        m_lines.push_back(m_name + ":status:" + std::to_string(int(kind)) + "," + std::to_string(int(status)));
    }
    void onDataInterruptionEvent(sense::EDataType kind, sense::EDataInterruptionReason reason, bool flag) override
    {
        m_lines.push_back(m_name + ":interruption:" + std::to_string(int(kind)) + "," + std::to_string(int(reason)) +
                          (flag ? ",1" : ",0"));
    }
    void onProgressChanged(long progress) override { m_lines.push_back(m_name + ":progress:" + std::to_string(progress)); }

    const std::string m_name;
    Strings& m_lines;
    std::vector<std::thread::id> m_threads;
};

// The fusion event source with scripted answers and a mount information record.
class FusionDouble : public esm::eventsource::IEventSource {
public:
    const esm::eventsource::IEventSourceMetadata* GetMetadata() const override { return nullptr; }
    // Stores the listener before answering, so a test can see who was passed even when the
    // scripted answer is an error. The weak pointer does not keep the listener alive.
    int AddListener(pz::weak_ptr<esm::eventsource::IEventSourceListener> listener) override
    {
        m_listener = listener;
        return m_addAnswer;
    }
    // The raw pointer is kept for comparing identity and is not dereferenced here.
    int RemoveListener(esm::eventsource::IEventSourceListener* listener) override
    {
        m_removed = listener;
        return m_removeAnswer;
    }
    // Returns the same record whatever kind is asked for, so the log is what proves the right
    // question was put: kind 14 at time 0 becomes "14@0". The log is mutable because this method
    // is const.
    pz::shared_ptr<dt::IData> GetData(dt::EDataType kind, int64 time) const override
    {
        m_asked.push_back(std::to_string(int(kind)) + "@" + std::to_string(time));
        return m_record;
    }
    int m_addAnswer = 0;
    int m_removeAnswer = 0;
    pz::weak_ptr<esm::eventsource::IEventSourceListener> m_listener;
    esm::eventsource::IEventSourceListener* m_removed = nullptr;
    pz::shared_ptr<dt::IData> m_record = pz::make_shared<dt::MountInformation>(1000, true, false, true);
    mutable Strings m_asked;
};

// An engine source that journals the registrations it is asked for and refuses them as told.
class RecordingEngine : public qortest::TestDataSource {
public:
    RecordingEngine() : TestDataSource({dt::DT_Position}) {}
    // The call is journalled before the answer is chosen, so refused registrations show up too. An
    // answer of 0 passes the call on to the base class, which does the real registration; any
    // other value is returned without registering anything.
    int AddListener(pz::weak_ptr<esm::datasource::IDataSourceListener> listener, dt::EDataType kind,
                    const esm::datasource::PParameters& parameters) override
    {
        m_journal.push_back("add " + std::to_string(int(kind)));
        // Just the address is kept, to show that the caller's own list arrived; it may dangle
        // later and must not be read through.
        m_parameters = &parameters;
        return m_addAnswer ? m_addAnswer : DataSource::AddListener(listener, kind, parameters);
    }
    int RemoveListener(esm::datasource::IDataSourceListener* listener, dt::EDataType kind) override
    {
        m_journal.push_back("remove " + std::to_string(int(kind)));
        return m_removeAnswer ? m_removeAnswer : DataSource::RemoveListener(listener, kind);
    }
    int m_addAnswer = 0;
    int m_removeAnswer = 0;
    Strings m_journal;
    const void* m_parameters = nullptr;
};

// A provider over the given data source (the adapter when none) and the fusion double.
class Provider : public qortest::FakeSenseProvider {
public:
    using FakeSenseProvider::FakeSenseProvider;
    pz::shared_ptr<esm::eventsource::IEventSource> GetSFEventSource() const override { return m_fusion; }
    pz::shared_ptr<esm::eventsource::IEventSource> m_fusion;
};

class Proxy : public qortest::FakeSdkTimerTest {
protected:
    // The lambda captures the fixture and reads its members when the factory runs, not here. A
    // test can therefore still set m_engine or m_providerMade after SetUp, as long as it does so
    // before it produces a source.
    void SetUp() override
    {
        FakeSdkTimerTest::SetUp();
        Tick();
        m_fusion = pz::make_shared<FusionDouble>();
        m_seam = std::make_unique<ScopedSeam<Seams::TProvider>>([this](const pz::shared_ptr<esm::datasource::IDataSource>& adapter) {
            if (!m_providerMade)
                return std::make_pair(7, pz::shared_ptr<esm::newdp::IPositionProvider>());
            // With m_engine set, the provider serves that engine and the adapter handed in is left
            // aside; without it, the real adapter is exercised.
            auto made = pz::make_shared<Provider>(m_engine ? m_engine : adapter);
            made->m_fusion = m_fusion;
            m_provider = made;
            return std::make_pair(0, pz::shared_ptr<esm::newdp::IPositionProvider>(made));
        });
    }
    // The seam goes first, because its lambda points into this fixture and uses the members
    // released below it.
    void TearDown() override
    {
        m_seam.reset();
        m_proxy.reset();
        m_probe.reset();
        m_provider.reset();
        m_engine.reset();
        m_fusion.reset();
        FakeSdkTimerTest::TearDown();
    }
    // An API source over a probe registry, with a proxy listener over it.
    void Probe()
    {
        m_probe = std::make_shared<qortest::ProbeSenseSource>(std::set<int>{0, 8});
        // The proxy gets a weak reference, so resetting m_probe is enough to simulate a source
        // that has gone away.
        m_proxy = pz::make_shared<ProxyListener>(std::weak_ptr<SenseDataSource>(m_probe));
    }
    // A failed assertion here leaves this helper but not the calling test, which runs on.
    void Listen(Journal& journal, sense::EDataType kind)
    {
        ASSERT_EQ(m_probe->addListener(TListener(&journal), kind, qor::List<qor::Parameter>(), false), 0);
    }

    Strings m_lines;
    std::unique_ptr<ScopedSeam<Seams::TProvider>> m_seam;
    pz::shared_ptr<esm::datasource::IDataSource> m_engine;
    pz::shared_ptr<FusionDouble> m_fusion;
    pz::shared_ptr<Provider> m_provider;
    bool m_providerMade = true;
    std::shared_ptr<qortest::ProbeSenseSource> m_probe;
    pz::shared_ptr<ProxyListener> m_proxy;
};

// The notifications carry a kind and no record, so the proxy has to fetch the record from the
// source passed in. The first half sends notifications that must be dropped, the second sends two
// that must arrive.
TEST_F(Proxy, NewDataOfKindsWithAPublicFormReachesTheKindsWrappers)
{
    Probe();
    Journal position("p", m_lines), mount("m", m_lines), acceleration("a", m_lines);
    Listen(position, sense::Position);
    Listen(mount, sense::MountInformation);
    Listen(acceleration, sense::Acceleration);
    qortest::TestDataSource engine({dt::DT_Position, dt::DT_VehicleAcceleration, dt::DT_HudRotation,
                                    dt::DT_MountInformation});

    m_proxy->OnNewData(&engine, dt::DT_Position) /* nothing stored yet */;
    engine.UpdateData(dt::DataTypesFactory::CreateDataPtr(dt::DT_VehicleAcceleration));
    engine.UpdateData(dt::DataTypesFactory::CreateDataPtr(dt::DT_HudRotation));
    m_proxy->OnNewData(&engine, dt::DT_VehicleAcceleration);
    m_proxy->OnNewData(&engine, dt::DT_HudRotation);
    engine.UpdateData(EnginePosition(48.0));
    // A position is stored by now, but it is announced as fusion output. That path must ignore it,
    // without even asking the fusion source for a record.
    m_proxy->OnNewOutputData(m_fusion.get(), dt::DT_Position);
    Tick();
    EXPECT_TRUE(m_lines.empty());
    EXPECT_TRUE(m_fusion->m_asked.empty());

    // The same stored position, now announced by the data source, is delivered: engine kind 1
    // arrives as public kind 8. Mount information takes the other path, asked of the fusion source
    // as 14 and delivered as 13.
    m_proxy->OnNewData(&engine, dt::DT_Position);
    m_proxy->OnNewOutputData(m_fusion.get(), dt::DT_MountInformation);
    Tick();
    EXPECT_EQ(m_lines, (Strings{"p:data:8:48", "m:data:13:camera"}));
    EXPECT_EQ(m_fusion->m_asked, (Strings{"14@0"}));

    m_lines.clear();
    m_fusion->m_record = pz::shared_ptr<dt::IData>();
    m_proxy->OnNewOutputData(m_fusion.get(), dt::DT_MountInformation);
    // The engine still holds the position, so the silence after the next call can be put down to
    // the missing source and not to missing data.
    m_probe.reset();
    m_proxy->OnNewData(&engine, dt::DT_Position);
    Tick();
    EXPECT_TRUE(m_lines.empty()) << "an empty record and a source that is gone call nobody";
}

// Calls are ordered by kind first and by registration within a kind: "a" hears about kind 0 before
// kind 8 although it registered for 8 first, and "a" precedes "b" on kind 8.
TEST_F(Proxy, StatusAndProgressWalkEveryKindInOrderAndInterruptionsReachTheKind)
{
    Probe();
    Journal a("a", m_lines), b("b", m_lines);
    Listen(a, sense::Position);
    Listen(b, sense::Position);
    Listen(a, sense::Acceleration);
    // Engine status 2 must come out as public status 3, and engine status 7 as 0.
    const struct {
        int engine, api;
    } statuses[] = {{2, 3}, {7, 0}};
    for (const auto& s : statuses) {
        m_proxy->OnPlayingStatusChanged(esm::datasource::EPlayingStatus(s.engine));
    }
    // Progress has no kind, so a listener registered for two kinds is called twice: "a" logs 1500
    // two times, "b" once.
    m_proxy->OnProgressChanged(1500);
    // Reason 9 passes through unchanged while 10 becomes 0; the flag is handed on as given. The
    // vehicle acceleration interruption leaves no line, although "a" listens to the public
    // acceleration kind.
    m_proxy->OnDataInterruptionEvent(dt::DT_Position, esm::datasource::EDataInterruptionReason(9), true);
    m_proxy->OnDataInterruptionEvent(dt::DT_Position, esm::datasource::EDataInterruptionReason(10), false);
    m_proxy->OnDataInterruptionEvent(dt::DT_VehicleAcceleration, esm::datasource::EDataInterruptionReason(1), true);
    // The event source's three other notifications are not the API's.
    m_proxy->OnInputDataSourcePlayingStatusChanged(esm::datasource::Playing);
    m_proxy->OnOutputDataTypeInterruption(dt::DT_Position, esm::datasource::EDataInterruptionReason(1), true);
    m_proxy->OnOutputDataProgressChanged(3);
    Tick();
    EXPECT_EQ(m_lines, (Strings{"a:status:0,3", "a:status:8,3", "b:status:8,3", "a:status:0,0", "a:status:8,0",
                                "b:status:8,0", "a:progress:1500", "a:progress:1500", "b:progress:1500",
                                "a:interruption:8,9,1", "b:interruption:8,9,1", "a:interruption:8,0,0",
                                "b:interruption:8,0,0"}));
}

TEST_F(Proxy, AttachingGoesToTheFusionSourceForMountInformationAndToTheDataSourceOtherwise)
{
    auto engine = pz::make_shared<RecordingEngine>();
    // Has to be set before the source is produced, since the seam picks the engine at that moment.
    m_engine = engine;
    std::shared_ptr<qor::sense::IDataSource> made;
    ASSERT_EQ(SenseDataSource::ProduceExternalDS(made, ExternalDataSource::produce(qortest::SenseKinds({8, 13}))), 0);
    auto& source = static_cast<qorImpl::SenseDataSourceImpl_External&>(*made);
    const pz::shared_ptr<ProxyListener>& proxy = source.GetProxyListener();
    qor::List<qor::Parameter> parameters;
    parameters.push_back(qor::Parameter(qor::String("k"), qor::String("v")));

    // For kind 13 the fusion source decides alone: its answer 2 turns into -5 for both adding and
    // removing, and the engine journal stays empty. For kind 8 the engine is asked with kind 1,
    // and its answer 3 becomes -5 on adding but -11 on removing. Public kinds 9 and 14 are passed
    // on as -1 and fail although the script answers 0; public 14 is not the engine's 14, which is
    // mount information.
    const struct {
        int kind, fusionAnswer, engineAnswer, added, removed;
        Strings engineCalls;
    } cases[] = {
        {13, 0, 0, 0, 0, {}},
        {13, 2, 0, -5, -5, {}},
        {8, 0, 0, 0, 0, {"add 1", "remove 1"}},
        {8, 0, 3, -5, -11, {"add 1", "remove 1"}},
        {9, 0, 0, -5, -11, {"add -1", "remove -1"}},
        {14, 0, 0, -5, -11, {"add -1", "remove -1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        m_fusion->m_addAnswer = m_fusion->m_removeAnswer = c.fusionAnswer;
        engine->m_addAnswer = engine->m_removeAnswer = c.engineAnswer;
        // Cleared for each case, so that a pointer or line left by an earlier case cannot satisfy
        // the checks.
        engine->m_journal.clear();
        m_fusion->m_listener.reset();
        m_fusion->m_removed = nullptr;
        EXPECT_EQ(source.AddProxyListener(sense::EDataType(c.kind), parameters), c.added);
        EXPECT_EQ(source.RemoveProxyListener(sense::EDataType(c.kind)), c.removed);
        EXPECT_EQ(engine->m_journal, c.engineCalls);
        if (c.kind == 13) {
            // The proxy is known to the two sources through different base interfaces, whose
            // addresses may differ within one object. It is therefore cast to the interface the
            // source in question received.
            EXPECT_EQ(m_fusion->m_listener.lock().get(), static_cast<esm::eventsource::IEventSourceListener*>(proxy.get()));
            EXPECT_EQ(m_fusion->m_removed, static_cast<esm::eventsource::IEventSourceListener*>(proxy.get()));
        }
    }
    engine->m_addAnswer = 0;
    ASSERT_EQ(source.AddProxyListener(sense::Position, parameters), 0);
    EXPECT_EQ(engine->m_parameters, &parameters) << "the parameters go to the engine";
    // Exactly one, because the successful add in the table was undone by its matching remove.
    EXPECT_EQ(engine->GetDataTypeListeners(dt::DT_Position).size(), 1u);
    EXPECT_EQ(engine->GetDataTypeListeners(dt::DT_Position)[0].get(),
              static_cast<esm::datasource::IDataSourceListener*>(proxy.get()));
}

// No engine is set here, so the registrations reach the adapter itself.
TEST_F(Proxy, AnApplicationSourceAsksItsAdapterForEngineKindMinusOne)
{
    std::shared_ptr<qor::sense::IDataSource> made;
    ASSERT_EQ(SenseDataSource::ProduceExternalDS(made, ExternalDataSource::produce(qortest::SenseKinds({8}))), 0);
    auto& source = static_cast<qorImpl::SenseDataSourceImpl_External&>(*made);
    EXPECT_EQ(source.AddProxyListener(sense::ImprovedPosition, qor::List<qor::Parameter>()), -5);
    // The order of these four calls matters. The second add is refused with -5 and leaves no extra
    // registration behind, so one remove succeeds and the next finds nothing and gives -11.
    EXPECT_EQ(source.AddProxyListener(sense::Position, qor::List<qor::Parameter>()), 0);
    EXPECT_EQ(source.AddProxyListener(sense::Position, qor::List<qor::Parameter>()), -5) << "already registered";
    EXPECT_EQ(source.RemoveProxyListener(sense::Position), 0);
    EXPECT_EQ(source.RemoveProxyListener(sense::Position), -11);

    std::shared_ptr<qor::sense::IDataSource> dummy;
    ASSERT_EQ(SenseDataSource::ProduceDummy(dummy), 0);
    auto& internal = static_cast<qorImpl::SenseDataSourceImpl_Internal&>(*dummy);
    // A source from ProduceDummy answers -40 to adding and removing alike, unlike the -5 and -11
    // of an external source.
    EXPECT_EQ(internal.AddProxyListener(sense::Position, qor::List<qor::Parameter>()), -40);
    EXPECT_EQ(internal.RemoveProxyListener(sense::Position), -40);
}

// Follows one record the whole way: pushed on a worker thread, stored by the adapter, announced to
// the proxy, posted, and delivered when Tick() runs on the test's thread.
TEST_F(Proxy, APositionPushedOnAnotherThreadReachesTheListenerOnTheApiThread)
{
    const std::shared_ptr<ExternalDataSource> application = ExternalDataSource::produce(qortest::SenseKinds({8}));
    std::shared_ptr<qor::sense::IDataSource> source;
    ASSERT_EQ(SenseDataSource::ProduceExternalDS(source, application), 0);
    ASSERT_TRUE(source);
    source->start();
    Journal journal("j", m_lines);
    ASSERT_EQ(source->addListener(TListener(&journal), sense::Position, qor::List<qor::Parameter>(), false), 0);

    // Joining at once means the push has finished before the lines are read. The empty list then
    // shows that delivery waits for Tick(), and the test reads no data the worker is still
    // writing.
    std::thread([&] {
        std::shared_ptr<sense::IPosition> position;
        ASSERT_EQ(ExternalPosition::Make(position, int64_t(1700000000000), 52.0, 13.0, 30.0, 90.0, 10.0, 1.0, 4.0,
                                         6.0, 2.0),
                  0);
        EXPECT_TRUE(application->pushData(position));
    }).join();
    EXPECT_TRUE(m_lines.empty()) << "posted to the API thread";
    Tick();
    EXPECT_EQ(m_lines, (Strings{"j:data:8:52"}));
    ASSERT_EQ(journal.m_threads.size(), 1u);
    EXPECT_EQ(journal.m_threads[0], std::this_thread::get_id());
    // The record the listener got is the engine's record seen as a public position.
    const auto latest = m_provider->GetDataSource()->GetLatestData(dt::DT_Position);
    ASSERT_TRUE(latest);
    EXPECT_DOUBLE_EQ(latest->CastPtr<dt::IPosition>()->GetLatitude(), 52.0);

    // A fresh wrapper around the same journal is enough to remove it, so matching goes by the
    // listener inside. The count staying at 1 shows that the second push was not delivered.
    EXPECT_EQ(source->removeListener(TListener(&journal), sense::Position), 0);
    application->pushData(std::make_shared<ExternalPosition>(1, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0));
    Tick();
    EXPECT_EQ(m_lines.size(), 1u);
}

// Both failures must end in -14 with the output pointer left empty. The provider maker's own code,
// 7, is not passed through.
TEST_F(Proxy, AnAdapterOrProviderThatCannotBeMadeFailsTheFactory)
{
    std::shared_ptr<qor::sense::IDataSource> source;
    m_providerMade = false;
    EXPECT_EQ(SenseDataSource::ProduceExternalDS(source, ExternalDataSource::produce(qortest::SenseKinds({8}))), -14);
    EXPECT_FALSE(source);
    // Switched back so that a failing provider cannot be the cause of the second -14.
    m_providerMade = true;
    // Made before the faults begin, so its own allocations are not refused; the inner block ends
    // the faults before the remaining checks.
    const std::shared_ptr<ExternalDataSource> application = ExternalDataSource::produce(qortest::SenseKinds({8}));
    {
        // Every block of the memory manager refused: no adapter.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(SenseDataSource::ProduceExternalDS(source, application), -14);
    }
    EXPECT_FALSE(source);
    // The seam sets m_provider whenever it makes one, and in the first half it returned before
    // that point, so a null pointer here covers both attempts.
    EXPECT_FALSE(m_provider) << "no provider is asked for without an adapter";
}

} // namespace ProxyListener_test
} // namespace
