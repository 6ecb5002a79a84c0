// The map-matching event source: the engine's configuration by id, the improved position asked
// for at the data source's time and speed, the positioning preferences, and the engine replaced
// on a re-opened world map with its configuration, preferences and route carried over.
#include <EventSource/EventSources/MMEventSource.h>

#include <API/Parameter.h>
#include <DBReader/MapDBReader.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <support/EstimationEngineDoubles.h>
#include <support/EventSourceDoubles.h>
#include <support/FakeSdkFixture.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace MMEventSource_test {

using namespace esm::eventsource;
using esm::datatypes::EDataType;
using qortest::EngineJournal;
using qortest::SteeredDataSource;
using qortest::JournalMapMatch;
using Kind = DBReader::IUpdateListener::TUpdType;

// Makes journalling engines in place of the matching; none while m_noEngine is set.
class ProbeMatching : public MMEventSource {
public:
    using MMEventSource::MMEventSource;
    // The hook runs before the flag is looked at and before the new engine is stored, so a test
    // can act on the source at the moment its engine is being made.
    pz::shared_ptr<esm::mm::IMapMatch> CreateEngine() override
    {
        if (m_whileCreating)
            m_whileCreating();
        if (m_noEngine)
            return pz::shared_ptr<esm::mm::IMapMatch>();
        m_engines.push_back(pz::make_shared<JournalMapMatch>());
        return m_engines.back();
    }
    // Needs at least one engine, since back() on an empty vector is undefined. After a replacement
    // it names the new engine; a reference taken earlier still names the old one.
    JournalMapMatch& Engine() { return *m_engines.back(); }
    std::size_t InputCount() const { return m_inputs.size(); }

    // Holds engines in the order they were made. Keeping a replaced engine alive here also means
    // that its address cannot be reused, so comparing engine addresses in the tests is conclusive.
    std::vector<pz::shared_ptr<JournalMapMatch>> m_engines;
    bool m_noEngine = false;
    std::function<void()> m_whileCreating;
};

// Journals the map updates it hears of.
class UpdateJournal : public DBReader::IUpdateListener {
public:
    // The journal is borrowed and must outlive the listener. Constructing the object is enough to
    // join the registered reader's list; no separate call is made.
    UpdateJournal(EngineJournal* journal, std::string name)
        : IUpdateListener(true, false), m_journal(journal), m_name(std::move(name))
    {
    }
    // The kind is written as its number, so a reopened world map reads "first:4" for a listener
    // named "first".
    void MapUpdated(TUpdType kind) override { m_journal->push_back(m_name + ":" + std::to_string(kind)); }
    EngineJournal* m_journal;
    std::string m_name;
};

class MMEventSourceTest : public qortest::FakeSdkTest {
protected:
    // The data source is started before the inputs are built on it. A failed assertion here makes
    // gtest skip the test body, though TearDown still runs.
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_data = pz::make_shared<SteeredDataSource>(
            pz::vector<EDataType>{esm::datatypes::DT_Position, esm::datatypes::DT_RouteObject});
        ASSERT_TRUE(m_data->DoTransition(esm::datasource::DataSource::Start));
        m_position = pz::make_shared<qortest::InputEventSource>(m_data, "P", std::vector<int>{1});
        m_route = pz::make_shared<qortest::InputEventSource>(m_data, "R", std::vector<int>{17});
    }
    // Locals of the test body, the matchings among them, are gone by now. The inputs go before the
    // data source they were built on, and the base fixture is torn down last.
    void TearDown() override
    {
        m_position.reset();
        m_route.reset();
        m_data.reset();
        if (m_reader) {
            // An empty pointer takes the singleton's place before the fixture lets go of its
            // reader, so the next test does not find this one registered.
            DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
            m_reader.reset();
        }
        FakeSdkTest::TearDown();
    }
    // Only builds the source, so that a test can set flags or refusals before Init. The order of
    // the inputs shows in the description, "MM(P,R)".
    pz::shared_ptr<ProbeMatching> Make(int id)
    {
        return pz::make_shared<ProbeMatching>(static_cast<EEventSourceID>(id), m_data, 10,
                                              CompositeEventSource::PInputs{m_position, m_route});
    }
    // Init answers 2 on success and 0 on failure. EXPECT is used because gtest's ASSERT macros
    // return without a value and cannot stand in a function that returns one.
    pz::shared_ptr<ProbeMatching> Ready(int id)
    {
        pz::shared_ptr<ProbeMatching> matching = Make(id);
        EXPECT_EQ(matching->Init(), 2);
        return matching;
    }
    // Has to run before the listeners and the matching are made, as they join the reader that is
    // registered at that time. Tests that call MapUpdated directly do without it.
    void UseReader()
    {
        m_reader = pz::make_shared<DBReader::CDBReader>(nullptr);
        DBReader::RegisterDBReaderSingleton(m_reader);
    }

    pz::shared_ptr<SteeredDataSource> m_data;
    pz::shared_ptr<qortest::InputEventSource> m_position;
    pz::shared_ptr<qortest::InputEventSource> m_route;
    // Stays empty unless UseReader was called, which is how TearDown knows whether there is a
    // singleton to clear.
    pz::shared_ptr<DBReader::CDBReader> m_reader;
};

// Typed parameters as an application sets them.
qor::Parameter Text(const char* key, const char* value)
{
    return qor::Parameter(qor::String(key), qor::String(value));
}
// Takes 64 bits so that a test can pass a value wider than the engine's setting. The adopt tag
// hands the new object over to the Parameter, so nothing is released here.
qor::Parameter Integer(const char* key, int64_t value)
{
    return qor::Parameter(new qorImpl::CParameter(*qor::String(key), value), qor::AdoptTag{});
}
// Kept apart from the integer form so that the argument's type, bool here, selects the CParameter
// constructor.
qor::Parameter Boolean(const char* key, bool value)
{
    return qor::Parameter(new qorImpl::CParameter(*qor::String(key), value), qor::AdoptTag{});
}
qor::Parameter Real(const char* key, double value)
{
    return qor::Parameter(new qorImpl::CParameter(*qor::String(key), value), qor::AdoptTag{});
}
// Keeps the given order, which the tests rely on where parameters are applied one after another.
qor::List<qor::Parameter> List(std::vector<qor::Parameter> parameters)
{
    qor::List<qor::Parameter> list;
    for (qor::Parameter& parameter : parameters)
        list.push_back(std::move(parameter));
    return list;
}

// "key=value" per parameter of a list.
std::vector<std::string> Texts(const qor::List<qor::Parameter>& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->GetCount(); ++i) {
        const qor::IParameter* parameter = list->GetItem(i);
        qor::String value;
        // Reads a value of whatever type as text, so the integer 30 comes back as "30" and one
        // comparison serves for numbers and modes alike.
        parameter->GetValueAsString(*value.get());
        texts.push_back(parameter->GetKey().ConvertToString(0, -1) + "=" + value->ConvertToString(0, -1));
    }
    return texts;
}

// Id 21 differs from 19 and 20 only in the third number. Ids 16 and 0 still get an engine, but no
// configure call reaches it.
TEST_F(MMEventSourceTest, InitConfiguresTheEngineById)
{
    struct Case {
        int id;
        EngineJournal configuration;
    };
    const Case cases[] = {
        {21, {"configure:30,0,1,0,350,100"}},
        {19, {"configure:30,0,0,0,350,100"}},
        {20, {"configure:30,0,0,0,350,100"}},
        {16, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        pz::shared_ptr<ProbeMatching> matching = Ready(c.id);
        ASSERT_EQ(matching->m_engines.size(), 1u);
        EXPECT_EQ(matching->Engine().m_journal, c.configuration) << c.id;
        // The source hands out the very object that CreateEngine returned, not a wrapper around
        // it.
        EXPECT_EQ(matching->GetMMPtr().get(), matching->m_engines[0].get());
    }
}

TEST_F(MMEventSourceTest, InitFailures)
{
    // No engine: the inputs are let go.
    pz::shared_ptr<ProbeMatching> engineless = Make(19);
    // Set between construction and Init, because Init is what calls CreateEngine. Ready cannot be
    // used here, as it expects Init to succeed.
    engineless->m_noEngine = true;
    EXPECT_EQ(engineless->Init(), 0);
    EXPECT_EQ(engineless->InputCount(), 0u);
    EXPECT_FALSE(engineless->GetMMPtr());
    EXPECT_FALSE(engineless->GetData(esm::datatypes::DT_Position, 0));
    // The composite refuses (the data source takes no registration): no engine is made.
    m_data->m_refuseRegistrations = 2;
    pz::shared_ptr<ProbeMatching> refused = Make(19);
    EXPECT_EQ(refused->Init(), 0);
    // An empty list shows the order inside Init: the inputs are registered first, and CreateEngine
    // is reached only if that succeeds.
    EXPECT_TRUE(refused->m_engines.empty());
}

TEST_F(MMEventSourceTest, DescribesTheMatchingWhateverItsInputs)
{
    pz::shared_ptr<ProbeMatching> matching = Ready(19);
    // Even an empty list of inputs is accepted with 2, the same value as a successful Init.
    EXPECT_EQ(matching->CanInitTransformer({}), 2);
    EXPECT_STREQ(matching->GetTransformationDescription().GetString(), "MM");
    EXPECT_STREQ(matching->GetMetadata()->GetEventSourceDescription().GetString(), "MM(P,R)");
    // Neither kind passed in is a position, yet the answer is position alone: the argument has no
    // influence on the result.
    const EventSource::PProducedDataTypes produced =
        matching->ComputeProducedDataTypesWithDescription({esm::datatypes::DT_Compass, esm::datatypes::DT_Pressure});
    ASSERT_EQ(produced.size(), 1u);
    EXPECT_EQ(produced[0].first, esm::datatypes::DT_Position);
    EXPECT_STREQ(produced[0].second.GetString(), "MapMatchInfo");
}

// The journal entry reads kind, time, speed. A timestamp of 0 is replaced by the source's present
// time, 5000, while 700 is passed on unchanged. With storage 1 the speed stays 1.0 although the
// source says 4.0; storages 0 and 2 pass the source's speed on.
TEST_F(MMEventSourceTest, ImprovedPositionAtTheSourcesTimeAndSpeed)
{
    struct Case {
        int storage;
        double speed;
        int64 timestamp;
        const char* asked;
    };
    m_data->m_now = 5000;
    const Case cases[] = {
        {1, 4.0, 0, "get:1,5000,1.000000"},   // storage 1 keeps 1.0
        {0, 4.0, 0, "get:1,5000,4.000000"},   // a playback's speed
        {2, 0.5, 700, "get:1,700,0.500000"},
        {0, 1.0, 0, "get:1,5000,1.000000"},   // live
    };
    pz::shared_ptr<ProbeMatching> matching = Ready(19);
    for (const Case& c : cases) {
        // Changed after Init and with one matching for all cases, so storage and speed must be
        // read at each request and not remembered from the start.
        m_data->m_storage = c.storage;
        m_data->m_speed = c.speed;
        // Drops the configure entry written by Init and the request of the previous case, leaving
        // just this case's request to compare.
        matching->Engine().m_journal.clear();
        EXPECT_TRUE(matching->GetData(esm::datatypes::DT_Position, c.timestamp));
        EXPECT_EQ(matching->Engine().m_journal, EngineJournal({c.asked}));
    }
}

TEST_F(MMEventSourceTest, JoinsTheReadersUpdateListenersLastAndLeavesOnDestruction)
{
    UseReader();
    EngineJournal heard;
    // Built before the matching, so it stands ahead of it in the reader's list.
    UpdateJournal first(&heard, "first");
    pz::shared_ptr<ProbeMatching> matching = Ready(19);
    ASSERT_EQ(m_reader->GetUpdateListenersCount(), 2u);
    // The matching hears after the listener before it: its engine is replaced then.
    first.m_journal = &heard;
    // Turns the making of the new engine into a journal entry, so that its place after the first
    // listener's entry can be compared. The text is fixed here; it does not come from the kind
    // received.
    matching->m_whileCreating = [&] { heard.push_back("matching:4"); };
    m_reader->NotifyMapUpdate(DBReader::IUpdateListener::eUpdWorldMapReopened);
    EXPECT_EQ(heard, EngineJournal({"first:4", "matching:4"}));
    EXPECT_EQ(matching->m_engines.size(), 2u);
    matching->m_whileCreating = nullptr;
    // This is the only reference, so the destructor runs at once and takes the matching off the
    // list. The count falls from 2 to 1 because the first listener is still there.
    matching.reset();
    EXPECT_EQ(m_reader->GetUpdateListenersCount(), 1u);
}

TEST_F(MMEventSourceTest, OnlyAReopenedWorldMapReplacesAnExistingEngine)
{
    pz::shared_ptr<ProbeMatching> matching = Ready(19);
    const esm::mm::IMapMatch* original = matching->GetMMPtr().get();
    // These are the kinds around 4, the reopened world map; for each of them the engine must stay
    // the same object.
    for (int kind : {0, 1, 2, 3, 5, 6}) {
        matching->MapUpdated(static_cast<Kind>(kind));
        EXPECT_EQ(matching->GetMMPtr().get(), original) << kind;
    }
    EXPECT_EQ(matching->m_engines.size(), 1u);
    matching->MapUpdated(DBReader::IUpdateListener::eUpdWorldMapReopened);
    ASSERT_EQ(matching->m_engines.size(), 2u);
    EXPECT_NE(matching->GetMMPtr().get(), original);
    EXPECT_EQ(matching->GetMMPtr().get(), matching->m_engines[1].get());

    // No engine (never initialised): nothing is made.
    pz::shared_ptr<ProbeMatching> idle = Make(19);
    // MapUpdated looks for an engine to replace before it makes one, so an update that comes
    // before Init cannot bring an engine into being.
    idle->MapUpdated(DBReader::IUpdateListener::eUpdWorldMapReopened);
    EXPECT_TRUE(idle->m_engines.empty());
}

TEST_F(MMEventSourceTest, NothingPassesWhileTheEngineIsReplaced)
{
    pz::shared_ptr<ProbeMatching> matching = Ready(19);
    pz::shared_ptr<JournalMapMatch> old = matching->m_engines[0];
    // Starts as true, so the check below also fails if the hook was never run.
    bool answered = true;
    // Runs inside MapUpdated on the same thread. Reading and ticking from here also shows that
    // neither blocks while an engine is being made.
    matching->m_whileCreating = [&] {
        answered = static_cast<bool>(matching->GetData(esm::datatypes::DT_Position, 10)) ||
                   static_cast<bool>(matching->GetMMPtr());
        // A record that arrives with a tick in the middle of the replacement is dropped: it goes
        // neither to the old engine nor, afterwards, to the new one.
        m_position->Put(qortest::MakeRecord(1, 300));
        matching->UpdateState();
    };
    matching->MapUpdated(DBReader::IUpdateListener::eUpdWorldMapReopened);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(old->m_posted.empty());
    EXPECT_TRUE(matching->Engine().m_posted.empty());
    // Failed creation: the source goes on without an engine, and a later update makes none.
    matching->m_whileCreating = nullptr;
    matching->m_noEngine = true;
    matching->MapUpdated(DBReader::IUpdateListener::eUpdWorldMapReopened);
    EXPECT_FALSE(matching->GetMMPtr());
    EXPECT_FALSE(matching->GetData(esm::datatypes::DT_Position, 10));
    // Without an engine, setting still answers 0 and reading gives an empty list rather than a
    // null one, so callers may go on to use the list.
    EXPECT_EQ(matching->SetPreferences(esm::datatypes::DT_Position, List({Integer("improvedPositionUpdateFreq", 5)})), 0);
    EXPECT_EQ(matching->GetPreferences(esm::datatypes::DT_Position)->GetCount(), 0);
}

TEST_F(MMEventSourceTest, PreferencesReachTheEngineByExactKey)
{
    struct Case {
        const char* what;
        qor::Parameter parameter;
        EngineJournal effect;
    };
    // Frequencies are cut to their low 32 bits, so 2^32 + 7 arrives as 7, and -3 is passed on
    // unclamped. Each snap key sets one of two thresholds and gives 2147483647, the largest 32-bit
    // int, for the other: 30 for vehicles becomes "30,2147483647", 12 for bikes "2147483647,12".
    // Keys and mode names must match in full and in case.
    const Case cases[] = {
        {"frequency", Integer("improvedPositionUpdateFreq", 10), {"maxFreq:10"}},
        {"frequency as 32 bits", Integer("improvedPositionUpdateFreq", (int64_t(1) << 32) + 7), {"maxFreq:7"}},
        {"negative frequency", Integer("improvedPositionUpdateFreq", -3), {"maxFreq:-3"}},
        {"mode", Text("improvedPositionDefTransportMode", "pedestrian"), {"mode:1"}},
        {"bicycle", Text("improvedPositionDefTransportMode", "bicycle"), {"mode:2"}},
        {"truck", Text("improvedPositionDefTransportMode", "truck"), {"mode:8"}},
        {"mode in capitals", Text("improvedPositionDefTransportMode", "Car"), {}},
        {"unknown mode", Text("improvedPositionDefTransportMode", "boat"), {}},
        {"vehicle snap", Integer("snapToMapLinkThreshold_Vehicle", 30), {"snap:30,2147483647"}},
        {"bike snap", Integer("snapToMapLinkThreshold_Bike", 12), {"snap:2147483647,12"}},
        {"route snap", Boolean("preferRouteSnap", true), {"onRoute:1"}},
        {"multiplier", Real("playbackSpeedMultiplier", 2.5), {"multiplier:2.500000"}},
        {"key in other capitals", Integer("ImprovedPositionUpdateFreq", 10), {}},
        {"empty key", Integer("", 10), {}},
        {"other key", Integer("improvedPositionUpdateFrequency", 10), {}},
    };
    pz::shared_ptr<ProbeMatching> matching = Ready(19);
    for (const Case& c : cases) {
        matching->Engine().m_journal.clear();
        // The answer is 0 even for an unknown key or mode, so the engine's journal is the only
        // evidence of whether a value was taken.
        EXPECT_EQ(matching->SetPreferences(esm::datatypes::DT_Position, List({c.parameter})), 0);
        EXPECT_EQ(matching->Engine().m_journal, c.effect) << c.what;
    }
    // A list is applied in order; other kinds are accepted and change nothing.
    matching->Engine().m_journal.clear();
    EXPECT_EQ(matching->SetPreferences(esm::datatypes::DT_Position,
                                       List({Boolean("preferRouteSnap", false), Integer("improvedPositionUpdateFreq", 4)})),
              0);
    // Compared together with the call before it: the 9 must not appear among the engine's entries.
    EXPECT_EQ(matching->SetPreferences(esm::datatypes::DT_Activity, List({Integer("improvedPositionUpdateFreq", 9)})), 0);
    EXPECT_EQ(matching->Engine().m_journal, EngineJournal({"onRoute:0", "maxFreq:4"}));
}

TEST_F(MMEventSourceTest, PreferencesReportTheRateAndTheModeText)
{
    struct Case {
        esm::datatypes::ETransportMode mode;
        const char* text;
    };
    const Case cases[] = {
        {esm::datatypes::ETransportMode_Bike, "bike"},   {esm::datatypes::ETransportMode_Pedestrian, "pedestrian"},
        {esm::datatypes::ETransportMode_Unknown, "auto"}, {esm::datatypes::ETransportMode_Car, "car"},
        {esm::datatypes::ETransportMode_Truck, "truck"}, {static_cast<esm::datatypes::ETransportMode>(3), "auto"},
    };
    pz::shared_ptr<ProbeMatching> matching = Ready(19);
    for (const Case& c : cases) {
        // The mode is changed on the engine itself, behind the source's back, so the source has to
        // ask the engine at each read. Values without a name of their own, such as 3, read as
        // "auto".
        matching->Engine().m_mode = c.mode;
        EXPECT_EQ(Texts(matching->GetPreferences(esm::datatypes::DT_Position)),
                  std::vector<std::string>({"improvedPositionUpdateFreq=30",
                                            std::string("improvedPositionDefTransportMode=") + c.text}));
    }
    // "bicycle" reads back as "bike".
    matching->SetPreferences(esm::datatypes::DT_Position, List({Text("improvedPositionDefTransportMode", "bicycle")}));
    EXPECT_EQ(Texts(matching->GetPreferences(esm::datatypes::DT_Position))[1], "improvedPositionDefTransportMode=bike");
    EXPECT_EQ(matching->GetPreferences(esm::datatypes::DT_Activity)->GetCount(), 0);
}

TEST_F(MMEventSourceTest, ANewEngineAfterAMapUpdateGoesOnAsTheOldOne)
{
    pz::shared_ptr<ProbeMatching> matching = Ready(21);
    // The frequency is given twice, with the mode in between. Replay sends just the 10, and sends
    // it before the mode, which tells the table's order apart from the order in which the values
    // were last set.
    ASSERT_EQ(matching->SetPreferences(
                  esm::datatypes::DT_Position,
                  List({Integer("improvedPositionUpdateFreq", 12), Text("improvedPositionDefTransportMode", "bicycle"),
                        Integer("improvedPositionUpdateFreq", 10), Integer("snapToMapLinkThreshold_Bike", 12),
                        Real("playbackSpeedMultiplier", 2.0)})),
              0);
    pz::shared_ptr<esm::datatypes::IData> route = qortest::MakeRecord(17, 0);
    m_route->Put(route);
    matching->UpdateState();
    // Makes sure that the old engine really had the route; otherwise the check of the carry-over
    // below would prove nothing.
    ASSERT_EQ(matching->Engine().RouteIndex(), 0);

    matching->MapUpdated(DBReader::IUpdateListener::eUpdWorldMapReopened);
    ASSERT_EQ(matching->m_engines.size(), 2u);
    JournalMapMatch& renewed = matching->Engine();
    // The id's configuration, then the last value of each preference in the table's order.
    EXPECT_EQ(renewed.m_journal, EngineJournal({"configure:30,0,1,0,350,100", "maxFreq:10", "mode:2",
                                                "snap:2147483647,12", "multiplier:2.000000"}));
    EXPECT_EQ(Texts(matching->GetPreferences(esm::datatypes::DT_Position)),
              std::vector<std::string>({"improvedPositionUpdateFreq=10", "improvedPositionDefTransportMode=bike"}));
    EXPECT_TRUE(renewed.m_computePath);
    // The route, which the inputs will not hand on again, is followed on.
    ASSERT_EQ(renewed.m_posted.size(), 1u);
    EXPECT_EQ(renewed.m_posted[0][0].get(), route.get());
    // A position alone is put in now; the new engine must still have its route after that tick.
    m_position->Put(qortest::MakeRecord(1, 400));
    matching->UpdateState();
    EXPECT_EQ(renewed.RouteIndex(), 0);
}

} // namespace MMEventSource_test
} // namespace
