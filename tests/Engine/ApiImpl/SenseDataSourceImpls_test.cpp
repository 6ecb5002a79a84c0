/*
 * Runs the engine-backed and the application-backed data source against journalling doubles and
 * compares return codes, records and the exact text and order of the calls that arrive. The
 * fixture installs seams, so a source under test gets its provider from the test, and that
 * provider sits on an engine source double and up to two event source doubles. The doubles share
 * one journal, which makes order checkable across them as well as within one; tests clear it
 * between preparation and the step they examine. Answers and event sources are read when a
 * provider is made, so a test sets them first and opens the source afterwards. Two derived
 * fixtures add mocked positions and the reopening of a source on a log path or a route.
 */
#include "support/FakeSdkServices.h"
#include "support/FakeSdkTimerFixture.h"
#include "support/SenseEngineDoubles.h"
#include "support/SenseSourceDoubles.h"

#include <API/Position.h>
#include <API/Route.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/Navigation/RouteSys.h>
#include <EventSource/DataSource/PlaybackDataSource.h>
#include <EventSource/DataStorage/RouteReader.h>
#include <EventSource/DataTypes/DataTypesFactory.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <Routing/Module/BaseRoute.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace SenseDataSourceImpls_test {

using namespace qor;
using qorImpl::SenseDataSourceImpl_Internal;
using qortest::JournalEngineSource;
using qortest::JournalEventSource;
using qortest::JournalProvider;
using qortest::ScopedSeam;
using Seams = qorImpl::SenseEngineSeams;
using Strings = std::vector<std::string>;
using TListener = qor::Listener<sense::IDataSourceListener>;
namespace ds = esm::datasource;
namespace dt = esm::datatypes;

// Holds strong references to what it hears. A listener local to a test body is gone before
// TearDown runs, but one that is a fixture member has to be emptied by hand, as Reopening does.
class RecordListener : public sense::IDataSourceListener {
public:
    void onNewData(std::shared_ptr<sense::IData> data) override { records.push_back(std::move(data)); }
    std::vector<std::shared_ptr<sense::IData>> records;
};

// The text of a string handle, empty for the default one.
std::string Text(const String& text) { return text.getConst() ? text->ConvertToString(0, -1) : std::string(); }
// Takes the UTF-16 units with their stated length and converts nothing, so a path with accents is
// compared unit by unit. A null handle and a null buffer both read as empty, because a
// std::u16string must not be built from a null pointer.
std::u16string Text16(const String& text)
{
    return text.getConst() && text->GetData() ? std::u16string(text->GetData(), size_t(text->GetLength())) : std::u16string();
}
// A null list and an empty one both count as 0. Where the difference matters, the test has to
// check the handle itself, as the test of the available kinds does.
template <class T> size_t Count(const List<T>& list) { return list.getConst() ? list->ToStd().size() : 0u; }

// The registry of a source as "kind:listener index:direct" lines, for the listeners given.
Strings Registry(const qorImpl::SenseDataSource& source, const std::vector<const RecordListener*>& listeners)
{
    // Lines follow the iteration order of GetListeners, kind by kind and then wrapper by wrapper,
    // so expected lists name kind 3 before kind 8 even if 8 was registered first. Listeners are
    // matched by address, and one that is not among those given adds no line: an empty result
    // speaks only for the listeners passed in.
    Strings lines;
    for (const auto& kind : source.GetListeners())
        for (const qorImpl::SenseDataSourceListener& wrapper : kind.second)
            for (size_t i = 0; i < listeners.size(); ++i)
                if (wrapper.GetListener().getUid() == listeners[i])
                    lines.push_back(std::to_string(int(kind.first)) + ":" + std::to_string(i) + ":" +
                                    (wrapper.IsDirect() ? "direct" : "posted"));
    return lines;
}

// The fake SDK that also makes lists of record kinds, as the SDK does.
class KindListSdk : public qortest::FakeSdk {
public:
    using FakeSdk::Produce;
    // The using-declaration above keeps the other Produce overloads visible; declaring this one
    // would otherwise hide them for calls made through this class.
    int Produce(IList<sense::EDataType>*& out) override
    {
        out = new qorImpl::CListImpl<sense::EDataType, sense::EDataType>();
        return 0;
    }
};

// A valid mount information record of the engine.
pz::shared_ptr<dt::IData> EngineMount() { return pz::make_shared<dt::MountInformation>(10, true, false, true); }

// Engine-backed sources over journalling engine doubles: each provider the seams make sits on the
// engine source it is given, with the fusion and map-matching event sources the test chose.
class EngineBackedSource : public qortest::FakeSdkTimerTest {
protected:
    // The seams capture just the fixture pointer, and Made reads the members when a source asks
    // for a provider. A test may therefore replace m_fusion or m_matching, or change an answer,
    // after this has run; the next opening picks it up.
    void SetUp() override
    {
        FakeSdkTimerTest::SetUp();
        // Global state: the pointer refers to a member of this fixture, so TearDown has to point
        // it back at Sdk() before the fixture is destroyed.
        qor::SDKPtr = &m_sdk;
        m_fusion = pz::make_shared<JournalEventSource>(m_journal, "fusion");
        m_matching = pz::make_shared<JournalEventSource>(m_journal, "matching");
        m_live = std::make_unique<ScopedSeam<Seams::TProvider>>([this](const pz::shared_ptr<ds::IDataSource>& engine) {
            return Made(pz::make_shared<JournalProvider>(m_journal, engine));
        });
        // A playback provider gets the same object twice, as its engine source and as its
        // playback. The list m_playbacksGiven also keeps it, which lets a test inspect a source
        // built by the engine's own factory, but that strong reference keeps the object alive
        // until the list is cleared.
        m_playback = std::make_unique<ScopedSeam<Seams::TPlaybackProvider>>(
            [this](const pz::shared_ptr<ds::IPlaybackDataSource>& playback) {
                m_playbacksGiven.push_back(playback);
                return Made(pz::make_shared<JournalProvider>(m_journal, pz::shared_ptr<ds::IDataSource>(playback), playback));
            });
    }
    // Releases users before what they use: the source, then the engine source and provider, then
    // the seams and event sources. The cleanups run after these references are gone and while the
    // SDK pointer still names m_sdk; the base fixture is torn down last.
    void TearDown() override
    {
        m_source.reset();
        m_engine.reset();
        m_provider.reset();
        m_playbacksGiven.clear();
        m_paths.reset();
        m_live.reset();
        m_playback.reset();
        m_fusion.reset();
        m_matching.reset();
        m_sdk.RunCleanups();
        qor::SDKPtr = &Sdk();
        FakeSdkTimerTest::TearDown();
    }
    // Serves both seams. A non-zero m_produceCode is handed back with a null provider, and
    // m_provider then still names the one made before. Otherwise the current settings are copied
    // into the new provider, so changing m_startAnswer or m_withFusion later does not reach it.
    // The reference kept in m_provider must be dropped by a test that checks whether a provider is
    // released.
    std::pair<int, pz::shared_ptr<esm::newdp::IPositionProvider>> Made(pz::shared_ptr<JournalProvider> provider)
    {
        if (m_produceCode)
            return {m_produceCode, pz::shared_ptr<esm::newdp::IPositionProvider>()};
        provider->m_startAnswer = m_startAnswer;
        provider->m_fusion = m_withFusion ? m_fusion : pz::shared_ptr<esm::eventsource::IEventSource>();
        provider->m_matching = m_withMatching ? m_matching : pz::shared_ptr<esm::eventsource::IEventSource>();
        m_provider = provider;
        return {0, provider};
    }
    // A source initialised over a new engine source of engine type 1 (playback) or 0 (live).
    void Open(int type)
    {
        // Each call builds a new engine source and a new source object, so values set on the
        // former m_engine or m_provider do not carry over and have to be set again after opening.
        m_engine = pz::make_shared<JournalEngineSource>(m_journal, "engine", type);
        m_source = std::make_shared<SenseDataSourceImpl_Internal>();
        // The pointer type selects the Init overload, and with it the playback or the live seam.
        // The double can be passed as either interface, so the explicit conversions decide which
        // kind of source is opened.
        const bool opened = type == 1 ? m_source->Init(pz::shared_ptr<ds::IPlaybackDataSource>(m_engine))
                                      : m_source->Init(pz::shared_ptr<ds::IDataSource>(m_engine));
        // A failing ASSERT leaves just this helper and the calling test goes on. The journal is
        // cleared afterwards so that lines written while opening do not show up in a test's
        // expectations.
        ASSERT_TRUE(opened);
        m_journal.Clear();
    }
    // setLogPath opens a new journalling playback source named after the path's file, unless the
    // path ends in ".foo".
    void UsePathPlayback()
    {
        // The maker stands in for the choice by file extension, so no recording has to exist on
        // disk. It stays installed until m_paths is reset.
        m_paths = std::make_unique<ScopedSeam<Seams::TPathPlayback>>([this](const pz::StringA& path) {
            m_journal.Write(std::string("factory ") + path.GetPtr());
            const std::string text = path.GetPtr();
            // The length test comes first because size() - 4 would wrap around for a shorter text
            // and compare would throw std::out_of_range.
            if (text.size() > 4 && text.compare(text.size() - 4, 4, ".foo") == 0)
                return pz::shared_ptr<ds::IPlaybackDataSource>();
            // The double is named by what follows the last slash: "/records/trip.xq" gives
            // "trip.xq", which then starts its journal lines. Without a slash rfind yields npos,
            // npos + 1 wraps to 0, and the whole text becomes the name.
            auto made = pz::make_shared<JournalEngineSource>(m_journal, text.substr(text.rfind('/') + 1));
            // The path is stored on the double because getLogPath of the source answers with the
            // path its playback source holds.
            made->m_path = pz::StringW(path.GetPtr());
            return pz::shared_ptr<ds::IPlaybackDataSource>(made);
        });
    }

    KindListSdk m_sdk;
    // Handed to the doubles, which must not outlive it. Being declared ahead of them, it is
    // destroyed after them.
    qortest::SenseCallJournal m_journal;
    pz::shared_ptr<JournalEventSource> m_fusion, m_matching;
    // False gives the provider a null event source. That differs from a double constructed with
    // false as its last argument, which is present but keeps the interface's default behaviour;
    // the preference tests cover both.
    bool m_withFusion = true, m_withMatching = true;
    // Non-zero m_produceCode means that no provider is made. For m_startAnswer both 0 and 1 let an
    // opening succeed, 1 standing for a provider that already runs, while 7 makes it fail.
    int m_produceCode = 0, m_startAnswer = 0;
    pz::shared_ptr<JournalEngineSource> m_engine;
    // The provider made last, whichever seam made it.
    pz::shared_ptr<JournalProvider> m_provider;
    std::vector<pz::shared_ptr<ds::IPlaybackDataSource>> m_playbacksGiven;
    std::shared_ptr<SenseDataSourceImpl_Internal> m_source;
    std::unique_ptr<ScopedSeam<Seams::TProvider>> m_live;
    std::unique_ptr<ScopedSeam<Seams::TPlaybackProvider>> m_playback;
    // Null unless UsePathPlayback was called; without it setLogPath goes to the engine's own
    // factory.
    std::unique_ptr<ScopedSeam<Seams::TPathPlayback>> m_paths;
};

TEST_F(EngineBackedSource, ASourceNotInitialisedAnswersNeutrallyAndRefusesWhatReportsAResult)
{
    // Init is not called here, so there is no provider to ask. Calls that report a result code
    // answer -40, while getters fall back to fixed values. setCurrentPosition belongs to the
    // second group although it returns a number, because that number is a position and not a code.
    auto source = std::make_shared<SenseDataSourceImpl_Internal>();
    const List<Parameter> none;
    EXPECT_EQ(source->start(), -40);
    EXPECT_EQ(source->stop(), -40);
    EXPECT_EQ(source->pause(), -40);
    EXPECT_EQ(source->resume(), -40);
    EXPECT_EQ(source->setPreferences(sense::Position, qortest::TextParameters({{"a", "1"}})), -40);
    EXPECT_EQ(source->setMockData(sense::Position, std::make_shared<qortest::MockPositionRecord>()), -40);
    EXPECT_EQ(source->AddProxyListener(sense::Position, none), -40);
    EXPECT_EQ(source->RemoveProxyListener(sense::Position), -40);

    EXPECT_EQ(source->getState(), sense::Unknown);
    EXPECT_FLOAT_EQ(source->getSpeedMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(source->getMinSpeedMultiplier(), 0.001f);
    EXPECT_FLOAT_EQ(source->getMaxSpeedMultiplier(), 10.0f);
    // An uninitialised source still offers itself as the playback. The empty handle is the answer
    // of a source that was opened on a live engine source.
    EXPECT_EQ(source->getPlayback().getRawPointer(), static_cast<sense::IPlayback*>(source.get()));
    // The state is Unknown, and unknown does not count as stopped.
    EXPECT_FALSE(source->isStopped());
    EXPECT_EQ(source->getDataSourceType(), 0);
    EXPECT_FALSE(source->isDataTypeAvailable(sense::Position));
    EXPECT_EQ(Text(source->getDataTypeDescription(sense::Position)), "");
    EXPECT_EQ(Count(source->getAvailableDataTypes()), 0u);
    EXPECT_EQ(Count(source->getPreferences(sense::Position)), 0u);
    EXPECT_FALSE(source->isMockData(sense::Position));
    // One kind for each way a record is fetched: raw data, the improved position and the mount
    // information. Each of them has to cope with the absent provider.
    for (const sense::EDataType kind : {sense::Position, sense::ImprovedPosition, sense::MountInformation}) {
        EXPECT_FALSE(source->getLatestData(kind)) << kind;
        EXPECT_FALSE(source->GetEsmLatestData(kind)) << kind;
    }
    // These return nothing to compare; what is checked is that they can be called without an
    // engine source behind them.
    source->step();
    source->setSpeedMultiplier(2.0f);
    source->setLoopMode(true);
    EXPECT_EQ(source->getCurrentPosition(), 0);
    EXPECT_EQ(source->setCurrentPosition(5000), 0);
    EXPECT_EQ(source->getDuration(), 0);
    EXPECT_EQ(Text(source->getLogPath()), "");
    EXPECT_EQ(source->getRoute().getConst(), Route().getConst());
}

TEST_F(EngineBackedSource, ControlsAnswerTheEngineSourceAndALiveSourceHasNoPlayback)
{
    for (const bool answer : {true, false}) {
        // Opened anew in each round, which also empties the journal, so the four expected lines
        // belong to one answer alone. The engine source's yes becomes 0 and its no becomes -35.
        Open(1);
        m_engine->m_controlAnswer = answer;
        const int expected = answer ? 0 : -35;
        EXPECT_EQ(m_source->start(), expected);
        EXPECT_EQ(m_source->stop(), expected);
        EXPECT_EQ(m_source->pause(), expected);
        EXPECT_EQ(m_source->resume(), expected);
        EXPECT_EQ(m_journal.Lines(), (Strings{"engine StartSource", "engine StopSource", "engine PauseSource",
                                              "engine ResumeSource"}));
    }
    // The source left over from the loop is the one whose engine refuses the controls; its type
    // and its playback handle do not depend on that.
    EXPECT_EQ(m_source->getDataSourceType(), 2);
    EXPECT_EQ(m_source->getPlayback().getRawPointer(), static_cast<sense::IPlayback*>(m_source.get()));

    // The control answer of the new double is left untouched, and start succeeds with 0 below. The
    // -35 for pause and resume therefore comes from the source being live and not from an engine
    // that refuses.
    Open(0);
    EXPECT_EQ(m_source->pause(), -35) << "a live engine source never pauses";
    EXPECT_EQ(m_source->resume(), -35);
    EXPECT_EQ(m_source->start(), 0);
    EXPECT_EQ(m_source->getDataSourceType(), 1);
    EXPECT_TRUE(m_source->getPlayback().isEmpty());
    // Its playback controls answer as a source that is not initialised.
    EXPECT_FLOAT_EQ(m_source->getSpeedMultiplier(), 1.0f);
    EXPECT_EQ(m_source->setCurrentPosition(100), 0);
    EXPECT_EQ(Text(m_source->getLogPath()), "");
    m_source->step();
    m_source->setSpeedMultiplier(2.0f);
    // Three counts that must each be 0 are added up. Map matching is included because a speed set
    // on a live source must not reach it either.
    EXPECT_EQ(m_journal.Starting("engine Seek").size() + m_journal.Starting("engine Step").size() +
                  m_journal.Starting("matching").size(),
              0u);
}

TEST_F(EngineBackedSource, EngineStatesAndPreferenceResultsThroughTheirTables)
{
    Open(1);
    // Engine states 0 and 2 both read as Playing. State 1 is Unknown just like 5 and -1, so a
    // number within the range need not have a public state of its own. isStopped holds for 4
    // alone.
    const std::pair<int, sense::EPlayingStatus> states[] = {{0, sense::Playing}, {1, sense::Unknown}, {2, sense::Playing},
                                                            {3, sense::Paused},  {4, sense::Stopped}, {5, sense::Unknown},
                                                            {-1, sense::Unknown}};
    for (const auto& state : states) {
        m_engine->m_state = ds::EPlayingStatus(state.first);
        EXPECT_EQ(m_source->getState(), state.second) << state.first;
        EXPECT_EQ(m_source->isStopped(), state.first == 4) << state.first;
    }

    // Without event sources the engine source's answer is the result.
    m_withFusion = m_withMatching = false;
    // Reopening is what makes the two flags take effect, since the earlier provider keeps the
    // event sources it was given.
    Open(1);
    // Engine code on the left, public code on the right: 2 becomes -15, for example. The codes 5,
    // 8 and -3 all end as -1, so -1 does not tell which of them the engine gave.
    const std::pair<int, int> results[] = {{0, 0},  {1, -5}, {2, -15}, {3, -11}, {4, -37},
                                           {5, -1}, {6, -7}, {7, -4},  {8, -1},  {-3, -1}};
    for (const auto& result : results) {
        m_engine->m_preferenceAnswer = result.first;
        EXPECT_EQ(m_source->setPreferences(sense::Position, qortest::TextParameters({{"a", "1"}})), result.second)
            << result.first;
    }
}

TEST_F(EngineBackedSource, DescriptionsAndAvailableKindsInThePublicKinds)
{
    // Built by hand instead of through Open, because the list of available kinds is an argument of
    // the double's constructor.
    m_engine = pz::make_shared<JournalEngineSource>(
        m_journal, "engine", 1,
        pz::vector<dt::EDataType>{dt::DT_Notification, dt::DT_Position, dt::DT_DeviceAcceleration,
                                  dt::DT_VehicleAcceleration, dt::DT_VehicleRotationRate, dt::DT_BatteryInformation,
                                  dt::DT_MountInformation, dt::DT_HudRotation, dt::DT_Pressure});
    m_source = std::make_shared<SenseDataSourceImpl_Internal>();
    ASSERT_TRUE(m_source->Init(pz::shared_ptr<ds::IPlaybackDataSource>(m_engine)));
    std::vector<int> kinds;
    // The result keeps the engine's order and is not sorted by public number: engine kinds 1, 2, 9
    // and 14 come out as 8, 0, 3 and 13. Kinds without a public counterpart are left out and not
    // reported as unknown.
    const List<sense::EDataType> available = m_source->getAvailableDataTypes();
    ASSERT_TRUE(available.getConst());
    for (const sense::EDataType kind : available->ToStd())
        kinds.push_back(int(kind));
    // Engine 0, 4, 5, 15, 16 and the route object (17) have no public kind.
    EXPECT_EQ(kinds, (std::vector<int>{8, 0, 3, 13}));
    // Public kind 3 is asked for as engine kind 9, and the accented character has to survive the
    // way into a String and back to UTF-8.
    EXPECT_EQ(Text(m_source->getDataTypeDescription(sense::Battery)), "kind 9 \xc3\xa9");
    m_journal.Clear();
    EXPECT_TRUE(m_source->isDataTypeAvailable(sense::Battery));
    EXPECT_FALSE(m_source->isDataTypeAvailable(sense::ImprovedPosition)) << "9 has no engine kind to ask";
    // One line for two questions: the improved position is refused before the engine source is
    // asked.
    EXPECT_EQ(m_journal.Lines(), Strings{"engine IsDataTypeAvailable 9"});
}

TEST_F(EngineBackedSource, LatestRecordsComeFromTheProviderByKind)
{
    Open(1);
    // Indexed by public kind, with the engine kind as the value and -1 where there is none: public
    // 8 is engine 1, public 3 is engine 9. The test walks the same table to fill the provider and
    // to build the expected calls, so a new kind has to be entered here and the loop bounds
    // raised.
    const int engineKinds[] = {2, 10, 7, 9, 12, 13, 6, 8, 1, -1, 3, 11, -1, 14};
    // Kind 13 has an engine number but gets no raw record, because its record is fetched through a
    // call of its own.
    for (int kind = 0; kind <= 13; ++kind)
        if (engineKinds[kind] >= 0 && kind != 13)
            m_provider->m_raw[engineKinds[kind]] = dt::DataTypesFactory::CreateDataPtr(dt::EDataType(engineKinds[kind]));
    m_provider->m_mount = EngineMount();
    m_provider->m_improved = qortest::ProducedPosition(48.5, 11.5);
    for (int kind = 0; kind <= 13; ++kind) {
        m_journal.Clear();
        const std::shared_ptr<sense::IData> record = m_source->GetEsmLatestData(sense::EDataType(kind));
        // Stays empty for kind 12, which must be answered without a call to the provider.
        Strings asked;
        if (kind == 9)
            asked = {"provider GetImprovedPosition"};
        else if (kind == 13)
            asked = {"provider GetMountInformation"};
        else if (kind != 12)
            asked = {"provider GetRawData " + std::to_string(engineKinds[kind])};
        EXPECT_EQ(m_journal.Lines(), asked) << kind;
        if (kind == 12) {
            EXPECT_FALSE(record);
            continue;
        }
        ASSERT_TRUE(record) << kind;
        // Recognised by its latitude of 48.5, which belongs to the record set as the provider's
        // improved position; the other kinds are recognised by their public number.
        if (kind == 9) {
            const auto* position = dynamic_cast<const sense::IPosition*>(record.get());
            ASSERT_TRUE(position);
            EXPECT_DOUBLE_EQ(position->getLatitude(), 48.5);
        } else {
            EXPECT_EQ(int(record->getType()), kind);
        }
    }
    // The first number past the last kind of the table yields no record.
    EXPECT_FALSE(m_source->GetEsmLatestData(sense::EDataType(14)));

    // getLatestData(9) is the improved position the source published last, not the provider's.
    m_source->NotifyImprovedPosition();
    // The object published last is kept by the source: asking again gives the identical pointer
    // and leaves the journal empty. The battery record further down is the contrast, being fetched
    // from the provider on demand as engine kind 9.
    const std::shared_ptr<sense::IData> published = m_source->getLatestData(sense::ImprovedPosition);
    ASSERT_TRUE(published);
    m_journal.Clear();
    EXPECT_EQ(m_source->getLatestData(sense::ImprovedPosition), published);
    EXPECT_TRUE(m_journal.Lines().empty());
    EXPECT_TRUE(m_source->getLatestData(sense::Battery));
    EXPECT_EQ(m_journal.Lines(), Strings{"provider GetRawData 9"});
}

TEST_F(EngineBackedSource, PreferencesOfTheEngineSourceFusionAndMatchingInThisOrder)
{
    Open(1);
    // Distinct keys make the order of the joined list visible. All three are asked with engine
    // kind 1, the counterpart of the public position kind.
    m_engine->m_preferences = qortest::TextParameters({{"engine", "1"}});
    m_fusion->m_preferences = qortest::TextParameters({{"fusion", "2"}});
    m_matching->m_preferences = qortest::TextParameters({{"matching", "3"}, {"snap", "4"}});
    EXPECT_EQ(qortest::ParameterText(m_source->getPreferences(sense::Position)), "engine=1,fusion=2,matching=3,snap=4");
    EXPECT_EQ(m_journal.Lines(),
              (Strings{"engine GetPreferences 1", "fusion GetPreferences 1", "matching GetPreferences 1"}));

    // A missing event source and one that keeps the interface's defaults add nothing.
    m_withFusion = false;
    // The false makes the double keep the interface's defaults: it is present, yet writes no
    // journal line and contributes no parameter. With fusion missing altogether, the engine
    // source's entry is all that remains.
    m_matching = pz::make_shared<JournalEventSource>(m_journal, "matching", false);
    Open(1);
    m_engine->m_preferences = qortest::TextParameters({{"engine", "1"}});
    EXPECT_EQ(qortest::ParameterText(m_source->getPreferences(sense::Battery)), "engine=1");
    EXPECT_EQ(m_journal.Lines(), Strings{"engine GetPreferences 9"});
}

TEST_F(EngineBackedSource, SetPreferencesGoesToAllThreeAndAcceptsWhenOneEventSourceDid)
{
    struct Case {
        const char* what;
        int fusion, matching; // engine answer; -1 missing, -2 keeps the interface default
        int engine, result;
    };
    // Fusion and matching are told first, then the engine source, whatever the others answered.
    // One 0 from an event source makes the result 0: fusion 0, matching 4 and engine 3 give 0.
    // Otherwise the engine source's code is translated, so fusion 3, matching 4 and engine 6 give
    // -7. An event source that is missing or keeps the default does not count as accepting.
    const Case cases[] = {
        {"event sources missing, engine refuses with 2", -1, -1, 2, -15},
        {"engine refuses, matching accepts", -1, 0, 2, 0},
        {"engine refuses, fusion accepts", 0, 4, 3, 0},
        {"both refuse: the engine source's answer", 3, 4, 6, -7},
        {"defaults kept, engine accepts", -2, -2, 0, 0},
        {"defaults kept, engine refuses", -2, -2, 1, -5},
    };
    for (const Case& c : cases) {
        m_withFusion = c.fusion != -1;
        m_withMatching = c.matching != -1;
        // Replaced in each round and before Open, as the provider takes the event sources when it
        // is made.
        m_fusion = pz::make_shared<JournalEventSource>(m_journal, "fusion", c.fusion != -2);
        m_matching = pz::make_shared<JournalEventSource>(m_journal, "matching", c.matching != -2);
        m_fusion->m_answer = c.fusion;
        m_matching->m_answer = c.matching;
        Open(1);
        m_engine->m_preferenceAnswer = c.engine;
        // The middle parameter has a value but an empty key. It has to vanish for all three
        // receivers and must not stop the ones around it.
        EXPECT_EQ(m_source->setPreferences(sense::Position, qortest::TextParameters({{"rate", "5"}, {"", "x"}, {"mode", "a"}})),
                  c.result)
            << c.what;
        Strings calls;
        // A negative number means that the event source is missing or keeps the default, and
        // neither of these writes a line.
        if (c.fusion >= 0)
            calls.push_back("fusion SetPreferences 1 rate=5,mode=a");
        if (c.matching >= 0)
            calls.push_back("matching SetPreferences 1 rate=5,mode=a");
        calls.push_back("engine SetPreferences 1 rate=5,mode=a");
        EXPECT_EQ(m_journal.Lines(), calls) << c.what << ": the parameter without a key is dropped";
    }
}

TEST_F(EngineBackedSource, MapMatchingHearsOnlyOfASpeedThePlaybackTook)
{
    Open(1);
    m_source->setSpeedMultiplier(2.5f);
    EXPECT_FLOAT_EQ(m_source->getSpeedMultiplier(), 2.5f);
    // Exactly two lines: the playback is asked first, map matching is told afterwards, and fusion
    // hears nothing.
    ASSERT_EQ(m_journal.Lines().size(), 2u);
    EXPECT_EQ(m_journal.Lines()[0], "engine SetPlaybackSpeed 2.500000");
    EXPECT_EQ(m_journal.Starting("matching SetPreferences 1 playbackSpeedMultiplier=").size(), 1u);
    // The list itself is examined because the journal shows it as text. The speed has to arrive as
    // a real number, and 2.5 is exact in float and in double, so widening it cannot disturb the
    // comparison.
    const IList<IParameter>* told = m_matching->m_last.getConst();
    ASSERT_TRUE(told);
    ASSERT_EQ(told->ToStd().size(), 1u);
    const Parameter& speed = told->ToStd()[0];
    EXPECT_EQ(speed->GetType(), EValueType::V_Real);
    EXPECT_DOUBLE_EQ(speed->GetValueAsReal(), 2.5);
    EXPECT_EQ(speed->GetName().ConvertToString(0, -1), "playbackSpeedMultiplier") << "no name of its own";

    // Refused by the playback: it keeps its speed and map matching its pace.
    m_journal.Clear();
    // One value above the maximum of 10, one below the minimum of 0.001, and NaN. NaN compares
    // false with both limits, so a check written as "too small or too large" would let it through.
    for (const float refused : {20.0f, 0.0f, std::nanf("")})
        m_source->setSpeedMultiplier(refused);
    EXPECT_FLOAT_EQ(m_source->getSpeedMultiplier(), 2.5f);
    EXPECT_TRUE(m_journal.Starting("matching").empty());
    // The limits are applied by the playback source: it is still asked all three times, and its
    // refusal is what keeps map matching uninformed.
    EXPECT_EQ(m_journal.Starting("engine SetPlaybackSpeed").size(), 3u);

    // Both limits are speeds; a matching source keeping the interface default hears nothing.
    m_matching = pz::make_shared<JournalEventSource>(m_journal, "matching", false);
    Open(1);
    // Both ends of the range are themselves accepted; the second call shows that the lower one is
    // kept as the speed.
    m_source->setSpeedMultiplier(10.0f);
    m_source->setSpeedMultiplier(0.001f);
    EXPECT_FLOAT_EQ(m_source->getSpeedMultiplier(), 0.001f);
    EXPECT_TRUE(m_journal.Starting("matching").empty());
}

TEST_F(EngineBackedSource, PlaybackControlsGoToThePlaybackSource)
{
    Open(1);
    m_engine->m_offset = 1200;
    m_engine->m_duration = 64000;
    m_engine->m_path = pz::StringW(u"/records/Fahrt \u00e9t\u00e9.xq");
    // The number returned is 1200, the offset from before the seek, while the position read next
    // is already 5000. It must not be taken for a result code or for the new position.
    EXPECT_EQ(m_source->setCurrentPosition(5000), 1200);
    EXPECT_EQ(m_source->getCurrentPosition(), 5000);
    EXPECT_EQ(m_source->getDuration(), 64000);
    m_source->setLoopMode(true);
    m_source->step();
    // Reading the position and the duration leaves no line, so just the three commands appear.
    EXPECT_EQ(m_journal.Lines(), (Strings{"engine Seek 5000", "engine SetLoopMode 1", "engine Step"}));
    EXPECT_EQ(Text16(m_source->getLogPath()), u"/records/Fahrt \u00e9t\u00e9.xq");
}

// Adds a way to read the engine source's position as its modifier leaves it. The record read last
// is kept in m_read because Read returns a reference into it.
class MockData : public EngineBackedSource {
protected:
    // The engine's position as it reads it now (through its modifier); a record that is not one
    // reads as the empty position.
    const dt::Position& Read()
    {
        // Replaces the record of the previous call, so a reference obtained from an earlier Read
        // must not be used after the next one.
        m_read = m_engine->GetLatestData(dt::DT_Position);
        // dynamic_cast of a null pointer is null as well, so a missing record takes this path too.
        // ADD_FAILURE is used because the ASSERT macros need a function returning void; the empty
        // position then gives the caller something valid to refer to.
        if (!dynamic_cast<const dt::Position*>(m_read.get())) {
            ADD_FAILURE() << "no position";
            m_read = pz::make_shared<dt::Position>();
        }
        return static_cast<const dt::Position&>(*m_read);
    }
    void TearDown() override
    {
        // An engine record must be let go before the base fixture takes the platform down.
        m_read.reset();
        EngineBackedSource::TearDown();
    }
    pz::shared_ptr<dt::IData> m_read;
};

TEST_F(MockData, RefusalsOfKindsAndRecords)
{
    Open(1);
    auto mock = std::make_shared<qortest::MockPositionRecord>();
    // Refusals fall into two groups. A number that is no kind gives -15, even with a null record,
    // so it is not mistaken for the removal of a mock. A known kind that cannot be mocked here,
    // such as the battery or the improved position, gives -4. For the position kind, -15 also
    // reports a record that cannot be applied.
    EXPECT_EQ(m_source->setMockData(sense::EDataType(14), mock), -15);
    EXPECT_EQ(m_source->setMockData(sense::EDataType(-1), nullptr), -15);
    EXPECT_EQ(m_source->setMockData(sense::Battery, mock), -4);
    EXPECT_EQ(m_source->setMockData(sense::ImprovedPosition, mock), -4);
    // A record of kind 8 that is not a position has nothing to apply.
    EXPECT_EQ(m_source->setMockData(sense::Position, qortest::MakeSenseRecord(sense::Position, 1)), -15);
    EXPECT_EQ(m_source->setMockData(sense::Position, qortest::MakeSenseRecord(sense::Battery, 1)), -15);
    EXPECT_TRUE(m_journal.Lines().empty()) << "nothing installed";
    EXPECT_FALSE(m_source->isMockData(sense::Position));
    EXPECT_FALSE(m_source->isMockData(sense::EDataType(14)));
}

TEST_F(MockData, ThePositionsOfTheEngineTakeTheMocksFieldsUntilItIsRemoved)
{
    Open(1);
    RecordListener listener;
    // Registered as direct, so the record arrives inside NotifyNewData and no Tick is needed
    // before looking at it.
    ASSERT_EQ(m_source->addListener(TListener(&listener), sense::Position, List<Parameter>(), true), 0);
    m_journal.Clear();
    // As constructed, this mock flags its coordinates but not its altitude. Setting m_altitude
    // alone must therefore have no effect, and 120.0 from the engine's record is expected further
    // down instead of 999.0.
    auto mock = std::make_shared<qortest::MockPositionRecord>();
    mock->m_latitude = 52.5;
    mock->m_longitude = 13.4;
    mock->m_altitude = 999.0; // not flagged
    ASSERT_EQ(m_source->setMockData(sense::Position, mock), 0);
    EXPECT_EQ(m_journal.Lines(), Strings{"engine SetDataModifiers 1"});
    EXPECT_TRUE(m_source->isMockData(sense::Position));
    EXPECT_FALSE(m_source->isMockData(sense::Battery));

    // UpdateData stores the record in the engine source and NotifyNewData then delivers it; the
    // modifier was installed before both.
    const pz::shared_ptr<dt::Position> stored = qortest::ProducedPosition(48.1, 11.6);
    stored->SetRecordedTimestamp(4500);
    m_engine->UpdateData(stored);
    m_engine->NotifyNewData(dt::DT_Position);
    ASSERT_EQ(listener.records.size(), 1u);
    const auto* heard = dynamic_cast<const sense::IPosition*>(listener.records[0].get());
    ASSERT_TRUE(heard);
    EXPECT_DOUBLE_EQ(heard->getLatitude(), 52.5) << "the listener hears the mocked position";
    EXPECT_DOUBLE_EQ(heard->getLongitude(), 13.4);

    // Latitude and longitude come from the mock, all fields checked after them from the engine's
    // record. The recorded timestamp was set to 4500 by hand to prove that it survives the
    // modifier too.
    const dt::Position& read = Read();
    EXPECT_DOUBLE_EQ(read.GetLatitude(), 52.5);
    EXPECT_DOUBLE_EQ(read.GetLongitude(), 13.4);
    EXPECT_DOUBLE_EQ(read.GetAltitude(), 120.0);
    EXPECT_DOUBLE_EQ(read.GetCourse(), 90.0);
    EXPECT_DOUBLE_EQ(read.GetSpeed(), 15.0);
    EXPECT_EQ(read.GetFixQuality(), dt::FQ_Quality1);
    EXPECT_EQ(read.GetAcquisitionTimestamp(), 5000);
    EXPECT_EQ(read.GetSatelliteTime(), 4000);
    EXPECT_EQ(read.GetRecordedTimestamp(), 4500);
    EXPECT_EQ(read.GetProvider(), dt::LP_Provider1);
    EXPECT_DOUBLE_EQ(read.GetHorizontalAccuracy(), 4.0);
    EXPECT_DOUBLE_EQ(read.GetVerticalAccuracy(), 6.0);
    EXPECT_DOUBLE_EQ(read.GetSpeedAccuracy(), 0.5);
    EXPECT_DOUBLE_EQ(read.GetCourseAccuracy(), 3.0);
    // The modifier has to work on a copy. If it wrote into the stored record, the engine's own
    // values would be lost once the mock is replaced or removed.
    EXPECT_DOUBLE_EQ(stored->GetLatitude(), 48.1) << "the stored record stays as it came";

    // A mock without coordinates but with altitude, course and speed, and its fix qualities.
    auto other = std::make_shared<qortest::MockPositionRecord>();
    // The opposite selection of fields. Latitude has to fall back to 48.1 and not stay at the 52.5
    // of the first mock, which shows that a new mock starts from the stored record and not from
    // the previous result.
    other->m_hasCoordinates = false;
    other->m_hasAltitude = other->m_hasCourse = other->m_hasSpeed = true;
    other->m_altitude = 33.0;
    other->m_course = 270.0;
    other->m_speed = 2.0;
    // The mock's number on the left, the quality read from the engine on the right. With -1 the
    // result is Quality1, the same as the stored record has. 0 becomes Unknown and 2 becomes
    // Quality2, while 3, 4 and -2 all end as Quality3.
    const std::pair<int, dt::EFixQuality> qualities[] = {
        {-1, dt::FQ_Quality1}, {0, dt::FQ_Unknown}, {2, dt::FQ_Quality2}, {3, dt::FQ_Quality3},
        {4, dt::FQ_Quality3},  {-2, dt::FQ_Quality3}};
    for (const auto& quality : qualities) {
        other->m_fixQuality = quality.first;
        // No removal in between: setting a mock replaces the one already installed.
        ASSERT_EQ(m_source->setMockData(sense::Position, other), 0);
        const dt::Position& again = Read();
        EXPECT_DOUBLE_EQ(again.GetLatitude(), 48.1);
        EXPECT_DOUBLE_EQ(again.GetLongitude(), 11.6);
        EXPECT_DOUBLE_EQ(again.GetAltitude(), 33.0);
        EXPECT_DOUBLE_EQ(again.GetCourse(), 270.0);
        EXPECT_DOUBLE_EQ(again.GetSpeed(), 2.0);
        EXPECT_EQ(again.GetFixQuality(), quality.second) << quality.first;
    }

    m_journal.Clear();
    // A null record of a valid kind removes the mock. The engine source then hands out the stored
    // object itself, which is why the last check can compare pointers and not just fields.
    EXPECT_EQ(m_source->setMockData(sense::Position, nullptr), 0);
    EXPECT_EQ(m_journal.Lines(), Strings{"engine ClearDataModifiers 1"});
    EXPECT_FALSE(m_source->isMockData(sense::Position));
    EXPECT_EQ(m_engine->GetLatestData(dt::DT_Position), pz::shared_ptr<dt::IData>(stored));
}

TEST_F(MockData, AnImprovedPositionMayServeAsTheMock)
{
    Open(1);
    auto mock = std::make_shared<qortest::MockPositionRecord>();
    // The kind of the record and the kind being mocked are separate matters: an improved position
    // is accepted as data for the position kind, although the improved position cannot itself be
    // mocked.
    mock->m_type = sense::ImprovedPosition;
    mock->m_latitude = 1.5;
    ASSERT_EQ(m_source->setMockData(sense::Position, mock), 0);
    // The engine record arrives after the mock was set this time, so the modifier must also apply
    // to data stored later.
    m_engine->UpdateData(qortest::ProducedPosition(48.1, 11.6));
    EXPECT_DOUBLE_EQ(Read().GetLatitude(), 1.5);
}

// Fixture for sources that exchange their engine source while listeners are registered. The
// listeners are members, so they can be checked before and after the exchange.
class Reopening : public EngineBackedSource {
protected:
    void SetUp() override
    {
        EngineBackedSource::SetUp();
        UsePathPlayback();
    }
    // The records the listeners heard hold engine records: they go before the platform.
    void TearDown() override
    {
        m_a.records.clear();
        m_b.records.clear();
        EngineBackedSource::TearDown();
    }
    // A live source with listeners a (8, direct, with parameters), b (8) and a (3).
    void OpenLiveWithListeners()
    {
        Open(0);
        // The direct flag and the parameters are there to be lost: a move to a new engine source
        // keeps the listener and its kind but neither of these.
        ASSERT_EQ(m_source->addListener(TListener(&m_a), sense::Position, qortest::TextParameters({{"rate", "5"}}), true), 0);
        ASSERT_EQ(m_source->addListener(TListener(&m_b), sense::Position, List<Parameter>(), false), 0);
        // The same listener under a second kind makes sure that moving works per registration and
        // not per listener.
        ASSERT_EQ(m_source->addListener(TListener(&m_a), sense::Battery, List<Parameter>(), false), 0);
        ASSERT_EQ(Registry(*m_source, {&m_a, &m_b}), (Strings{"3:0:posted", "8:0:direct", "8:1:posted"}));
        m_journal.Clear();
    }
    RecordListener m_a, m_b;
};

TEST_F(Reopening, SetLogPathMovesEveryListenerOverToTheNewPlayback)
{
    OpenLiveWithListeners();
    // Weak pointers, because the test has to see these objects die. The fixture's own strong
    // references are dropped just below; with them in place expired() could not become true.
    const pz::weak_ptr<esm::newdp::IPositionProvider> oldProvider(m_provider);
    const pz::weak_ptr<qorImpl::ProxyListener> oldProxy(m_source->GetProxyListener());
    const pz::weak_ptr<JournalEngineSource> oldEngine(m_engine);
    m_provider.reset();
    m_engine.reset();

    EXPECT_EQ(m_source->setLogPath(String(u"/records/trip \u00e9.xq")), 0);
    const Strings lines = m_journal.Lines();
    ASSERT_GE(lines.size(), 4u);
    // The old engine registrations go first (a removal from a kind emptied before is asked
    // again), then the factory and the new provider, then the registrations in kind order.
    EXPECT_EQ(lines.front(), "engine RemoveListener 9");
    // Two listeners of public kind 8 share one engine registration. There is one removal for
    // engine kind 1, and later one AddListener for it on the new source.
    EXPECT_EQ(m_journal.Starting("engine RemoveListener 1").size(), 1u);
    EXPECT_EQ(m_journal.Starting("factory"), Strings{"factory /records/trip \xc3\xa9.xq"});
    // The parameter text would follow the kind, so the blank at the end of each line stands for an
    // empty list. Engine kind 9 precedes 1 because the registrations move in the order of the
    // public kinds, 3 before 8.
    EXPECT_EQ(m_journal.Starting("trip \xc3\xa9.xq AddListener"),
              (Strings{"trip \xc3\xa9.xq AddListener 9 ", "trip \xc3\xa9.xq AddListener 1 "}))
        << "without the first listener's parameters";
    // Splits the journal at the factory call: what lies before it may concern just the old engine
    // source, and the line right after it has to be the start of the new provider.
    const auto factory = std::find(lines.begin(), lines.end(), "factory /records/trip \xc3\xa9.xq");
    EXPECT_TRUE(std::all_of(lines.begin(), factory, [](const std::string& line) { return line.rfind("engine ", 0) == 0; }));
    EXPECT_EQ(factory + 1 < lines.end() ? *(factory + 1) : "", "provider Start");
    EXPECT_EQ(Registry(*m_source, {&m_a, &m_b}), (Strings{"3:0:posted", "8:0:posted", "8:1:posted"}))
        << "moved without direct calls";
    EXPECT_EQ(Text16(m_source->getLogPath()), u"/records/trip \u00e9.xq");
    EXPECT_EQ(m_source->getDataSourceType(), 2);
    EXPECT_TRUE(oldProvider.expired());
    EXPECT_TRUE(oldProxy.expired());
    EXPECT_TRUE(oldEngine.expired()) << "released with its provider";

    // The new engine source delivers to both listeners of its kind.
    auto* engine = dynamic_cast<JournalEngineSource*>(m_source->GetPositionProvider()->GetDataSource().get());
    // The fixture's m_engine was reset, so the new double is reached through the provider that the
    // source now holds.
    ASSERT_TRUE(engine);
    engine->UpdateData(qortest::ProducedPosition(1.0, 2.0));
    engine->NotifyNewData(dt::DT_Position);
    // Neither registration is direct any more, so both records are delivered by this tick. That
    // includes the listener which was called directly on the old source.
    Tick();
    EXPECT_EQ(m_a.records.size(), 1u);
    EXPECT_EQ(m_b.records.size(), 1u);
}

TEST_F(Reopening, AFailedReopeningAnswers40AndLeavesNoListenerRegistered)
{
    struct Case {
        const char* what;
        const char* path;
        int produce, start, result;
    };
    // The opening is stopped at one stage after the other: no playback source, no provider, a
    // provider that does not start. The engine's 7 does not come through, as each of these answers
    // -40. The last row shows that a start answer of 1 counts as success.
    const Case cases[] = {
        {"unknown extension", "/records/trip.foo", 0, 0, -40},
        {"no provider", "/records/trip.xq", 7, 0, -40},
        {"provider does not start", "/records/trip.xq", 0, 7, -40},
        {"provider already running", "/records/trip.xq", 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Back to 0 before the live source is opened; otherwise the failure set for the previous
        // case would already hit this preparation.
        m_produceCode = m_startAnswer = 0;
        OpenLiveWithListeners();
        const pz::shared_ptr<esm::newdp::IPositionProvider> before = m_source->GetPositionProvider();
        const pz::shared_ptr<qorImpl::ProxyListener> proxy = m_source->GetProxyListener();
        m_produceCode = c.produce;
        m_startAnswer = c.start;
        EXPECT_EQ(m_source->setLogPath(String(c.path)), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(Registry(*m_source, {&m_a, &m_b}).size(), 3u) << c.what;
            continue;
        }
        // The listeners were taken off before the new source was tried and are not put back. A
        // caller that gets -40 still has a usable source, but must add its listeners again.
        EXPECT_TRUE(Registry(*m_source, {&m_a, &m_b}).empty()) << c.what;
        // Asked of the live double itself, to show that its registrations are gone too and not
        // just the source's own list.
        EXPECT_EQ(m_engine->ListenersOf(dt::DT_Position) + m_engine->ListenersOf(dt::DT_BatteryInformation), 0u)
            << c.what;
        // The source keeps what it had: still the live source, still initialised.
        EXPECT_EQ(m_source->GetPositionProvider(), before) << c.what;
        EXPECT_EQ(m_source->GetProxyListener(), proxy) << c.what;
        EXPECT_EQ(m_source->getDataSourceType(), 1) << c.what;
    }
}

TEST_F(Reopening, TheFactoryOfRecordingsHandsOutAnOpenedSourceRegisteredWithTheService)
{
    // Declared before the registry that borrows its address, so it is destroyed after it.
    qorImpl::CPositionService service;
    auto registry = std::make_unique<qortest::ScopedRegistry>();
    registry->Lend(registry->m_pPositionService, &service);
    qorImpl::TDataSourcePtr made;
    ASSERT_EQ(qorImpl::SenseDataSource::ProduceLogDS(made, String("/records/trip.xq")), 0);
    ASSERT_TRUE(made);
    EXPECT_TRUE(service.IsRegisteredDataSource(made.get()));
    EXPECT_EQ(made->getDataSourceType(), 2);
    ASSERT_TRUE(made->getPlayback().getRawPointer());
    EXPECT_EQ(Text(made->getPlayback().getRawPointer()->getLogPath()), "/records/trip.xq");
    // A failure also clears the pointer passed in, which drops the last reference to the first
    // source. The service's list is empty afterwards, so being registered does not keep a source
    // alive.
    EXPECT_EQ(qorImpl::SenseDataSource::ProduceLogDS(made, String("/records/trip.foo")), -40);
    EXPECT_FALSE(made);
    EXPECT_TRUE(service.GetDataSources().empty());
    // The fixture's references to the engine side go here, while the service and the lent registry
    // still exist.
    m_provider.reset();
    m_playbacksGiven.clear();
}

TEST_F(Reopening, ASourceThatNeverOpenedStaysUninitialisedWhenItsFirstOpeningFails)
{
    // The provider can be made but does not start, so the source gets as far as possible without
    // becoming initialised.
    m_startAnswer = 7;
    auto source = std::make_shared<SenseDataSourceImpl_Internal>();
    EXPECT_EQ(source->setLogPath(String("/records/trip.xq")), -40);
    EXPECT_FALSE(source->IsInitialised());
    // Nothing half-opened may stay behind: without a proxy listener and without initialisation,
    // start answers -40 as if no opening had been tried.
    EXPECT_FALSE(source->GetProxyListener());
    EXPECT_EQ(source->start(), -40);
}

TEST_F(Reopening, WithoutAMakerTheFactoryChoosesByExtension)
{
    // Taking the seam away lets setLogPath use the engine's own factory for the rest of the test.
    m_paths.reset();
    auto source = std::make_shared<SenseDataSourceImpl_Internal>();
    EXPECT_EQ(source->setLogPath(String("/nowhere/trip.foo")), -40);
    EXPECT_EQ(source->setLogPath(String("/nowhere/missing.xq")), -40) << "no reader for a missing file";
    // Both attempts end before a provider is asked for, so the playback seam, still installed, has
    // received nothing.
    EXPECT_TRUE(m_playbacksGiven.empty());
}

// A route of the tests with a computed result, so that it has a route object for simulation.
class SimulatedRoute : public CRouteSys {
public:
    // Puts a base route in place directly, so no route has to be calculated.
    SimulatedRoute() { m_baseRoute = pz::shared_ptr<IBaseRoute>(pz::make_shared<CBaseRoute>()); }
};

// A route reader whose start is decided by the test. It hands the route object on to the real base
// class and replaces Init alone.
class ScriptedReader : public esm::datastorage::RouteReader {
public:
    ScriptedReader(pz::shared_ptr<dt::IRouteObject> route, bool starts, qortest::SenseCallJournal& journal)
        : RouteReader(std::move(route)), m_starts(starts), m_journal(journal)
    {
    }
    bool Init(const pz::StringW& path) override
    {
        // The quotes make an empty path visible in the journal.
        m_journal.Write("reader Init \"" + std::string(pz::StringA(path).GetPtr()) + "\"");
        return m_starts;
    }
    // Fixed when the reader is made; the test changes the outcome for later readers through the
    // variable its seam reads.
    const bool m_starts;
    qortest::SenseCallJournal& m_journal;
};

TEST_F(Reopening, SetRouteOpensTheSimulationOfTheRoutesObject)
{
    Route route(new qorImpl::CRoute(pz::shared_ptr<CRouteSys>(pz::make_shared<SimulatedRoute>())), AdoptTag{});
    bool starts = true;
    pz::shared_ptr<dt::IRouteObject> object;
    // The lambda captures locals by reference. Seams declared after those locals are removed
    // before them, and a later change of "starts" reaches the next reader made.
    ScopedSeam<Seams::TRouteReader> readers([&](pz::shared_ptr<dt::IRouteObject> given) {
        object = given;
        return pz::shared_ptr<esm::datastorage::ILogReader>(pz::make_shared<ScriptedReader>(given, starts, m_journal));
    });
    pz::shared_ptr<JournalEngineSource> simulation;
    // Second stage of the opening: the reader from the first seam is turned into a playback
    // source. It is entered just when that reader has started.
    ScopedSeam<Seams::TReaderPlayback> playbacks([&](pz::shared_ptr<esm::datastorage::ILogReader> given) {
        EXPECT_TRUE(given);
        m_journal.Write("factory reader");
        simulation = pz::make_shared<JournalEngineSource>(m_journal, "simulation");
        return pz::shared_ptr<ds::IPlaybackDataSource>(simulation);
    });

    OpenLiveWithListeners();
    EXPECT_EQ(m_source->setRoute(route), 0);
    ASSERT_TRUE(object) << "the route's object for simulation";
    ASSERT_TRUE(simulation);
    EXPECT_EQ(simulation->m_route, object);
    // The sum stands for three single events: one Init of the reader, one call of the playback
    // maker and one SetRoute on the simulation.
    EXPECT_EQ(m_journal.Starting("reader").size() + m_journal.Starting("factory").size() +
                  m_journal.Starting("simulation SetRoute").size(),
              3u);
    // The path is empty because the reader got its data, the route object, through its
    // constructor.
    EXPECT_EQ(m_journal.Starting("reader"), Strings{"reader Init \"\""});
    EXPECT_EQ(Registry(*m_source, {&m_a, &m_b}).size(), 3u);
    EXPECT_EQ(m_source->GetPositionProvider()->GetDataSource(), pz::shared_ptr<ds::IDataSource>(simulation));
    EXPECT_EQ(m_source->getRoute().getConst(), Route().getConst()) << "never the route that was set";

    // A route without a live route object, and a reader that cannot start.
    starts = false;
    // The three refusals fail at different points. The default handle and the route without a
    // route system supply no object for simulation; the last one does, but its reader answers
    // false to Init.
    for (const Route& refused : {Route(), Route(new qorImpl::CRoute(), AdoptTag{}), route}) {
        // Needed in each round, since a failed opening leaves the source without listeners.
        OpenLiveWithListeners();
        simulation.reset();
        EXPECT_EQ(m_source->setRoute(refused), -40);
        // A reader that did not start must not be turned into a playback source.
        EXPECT_FALSE(simulation);
        EXPECT_TRUE(Registry(*m_source, {&m_a, &m_b}).empty());
    }
}

TEST_F(Reopening, WithoutMakersTheRouteReaderAndTheFactoryOfTheEngineServe)
{
    Route route(new qorImpl::CRoute(pz::shared_ptr<CRouteSys>(pz::make_shared<SimulatedRoute>())), AdoptTag{});
    auto source = std::make_shared<SenseDataSourceImpl_Internal>();
    ASSERT_EQ(source->setRoute(route), 0);
    ASSERT_EQ(m_playbacksGiven.size(), 1u);
    // The cast tells the engine's own playback class from a journalling double.
    const auto* playback = dynamic_cast<const ds::PlaybackDataSource*>(m_playbacksGiven[0].get());
    ASSERT_TRUE(playback);
    EXPECT_TRUE(m_playbacksGiven[0]->GetLatestData(dt::DT_RouteObject)) << "the playback source has the route object";
    // The source goes first, then the provider and the playback it was using, all while the
    // platform set up by the fixture still runs.
    source.reset();
    m_provider.reset();
    m_playbacksGiven.clear();
}

// The application's source: journals every call and answers what the test set.
class ApplicationSource : public sense::IDataSource {
public:
    explicit ApplicationSource(qortest::SenseCallJournal& journal) : m_journal(journal) {}
    // The comma operator writes the journal line first and then yields the value. 11 and 12 are no
    // codes the sources produce elsewhere in these tests, so seeing them proves that the answer is
    // passed on unchanged.
    int start() override { return Log("start"), 11; }
    int stop() override { return Log("stop"), 12; }
    bool isStopped() const override { return Log("isStopped"), true; }
    int getDataSourceType() const override { return Log("getDataSourceType"), 1; }
    bool isDataTypeAvailable(sense::EDataType kind) const override
    {
        return Log("isDataTypeAvailable " + std::to_string(int(kind))), kind == sense::Position;
    }
    String getDataTypeDescription(sense::EDataType kind) const override
    {
        return Log("getDataTypeDescription " + std::to_string(int(kind))), String("app");
    }
    List<sense::EDataType> getAvailableDataTypes() const override
    {
        Log("getAvailableDataTypes");
        List<sense::EDataType> kinds;
        kinds.push_back(sense::Position);
        return kinds;
    }
    std::shared_ptr<sense::IData> getLatestData(sense::EDataType kind) const override
    {
        Log("getLatestData " + std::to_string(int(kind)));
        // The record carries the kind asked for, so a caller can check that the number arrived
        // untranslated.
        return qortest::MakeSenseRecord(kind, 7);
    }
    int setPreferences(sense::EDataType kind, const List<Parameter>& parameters) override
    {
        Log("setPreferences " + std::to_string(int(kind)) + " " + qortest::ParameterText(parameters));
        return -11;
    }
    SearchableParameterList getPreferences(sense::EDataType) const override
    {
        // No journal line here; the entry "app=9" in the joined list is what shows that the
        // application was asked.
        SearchableParameterList list;
        list.push_back(Parameter(String("app"), String("9")));
        return list;
    }
    int addListener(Listener<sense::IDataSourceListener>, sense::EDataType, const List<Parameter>&, bool) override
    {
        return 0;
    }
    void removeListener(Listener<sense::IDataSourceListener>) override {}
    Listener<sense::IPlayback> getPlayback() override { return Log("getPlayback"), Listener<sense::IPlayback>(); }
    int setMockData(sense::EDataType kind, std::shared_ptr<sense::IData>) override
    {
        return Log("setMockData " + std::to_string(int(kind))), -4;
    }
    bool isMockData(sense::EDataType kind) const override { return Log("isMockData " + std::to_string(int(kind))), true; }
    bool pushData(std::shared_ptr<sense::IData>) override { return Log("pushData"), true; }

private:
    // Const because the const getters journal as well; writing through the reference member is
    // allowed there.
    void Log(const std::string& call) const { m_journal.Write("app " + call); }
    qortest::SenseCallJournal& m_journal;
};

TEST_F(EngineBackedSource, TheApplicationBackedSourceForwardsAndAddsTheEngineSide)
{
    auto app = std::make_shared<ApplicationSource>(m_journal);
    auto source = std::make_shared<qorImpl::SenseDataSourceImpl_External>(app);
    // Initialising asks a seam for a provider too, so m_provider, m_fusion and m_matching are
    // available below. The journal is cleared to keep that out of the comparison.
    ASSERT_TRUE(source->Init());
    m_journal.Clear();
    EXPECT_EQ(source->start(), 11);
    EXPECT_EQ(source->stop(), 12);
    EXPECT_TRUE(source->isStopped());
    EXPECT_EQ(source->getDataSourceType(), 1);
    EXPECT_TRUE(source->isDataTypeAvailable(sense::Position));
    EXPECT_EQ(Text(source->getDataTypeDescription(sense::Battery)), "app");
    EXPECT_EQ(Count(source->getAvailableDataTypes()), 1u);
    EXPECT_TRUE(source->getPlayback().isEmpty());
    EXPECT_EQ(source->setMockData(sense::Battery, nullptr), -4);
    EXPECT_TRUE(source->isMockData(sense::Compass));
    EXPECT_TRUE(source->pushData(qortest::MakeSenseRecord(sense::Position, 1)));
    EXPECT_EQ(m_journal.Lines(),
              (Strings{"app start", "app stop", "app isStopped", "app getDataSourceType", "app isDataTypeAvailable 8",
                       "app getDataTypeDescription 3", "app getAvailableDataTypes", "app getPlayback",
                       "app setMockData 3", "app isMockData 5", "app pushData"}));
    // The number is told apart from getDataSourceType, which was answered by the application with
    // 1.
    EXPECT_EQ(source->getOrigin(), 2);

    // Preferences: the event sources first, their answers ignored; the application answers.
    m_matching->m_answer = 0;
    // Matching accepts with 0, yet the result below is -11. An engine-backed source would answer 0
    // here; with an application behind the source, its answer decides.
    m_fusion->m_answer = 3;
    m_journal.Clear();
    EXPECT_EQ(source->setPreferences(sense::Position, qortest::TextParameters({{"rate", "5"}})), -11);
    // The event sources are addressed with engine kind 1, the application with public kind 8, for
    // one and the same call.
    EXPECT_EQ(m_journal.Lines(), (Strings{"fusion SetPreferences 1 rate=5", "matching SetPreferences 1 rate=5",
                                          "app setPreferences 8 rate=5"}));
    m_fusion->m_preferences = qortest::TextParameters({{"fusion", "2"}});
    m_matching->m_preferences = qortest::TextParameters({{"matching", "3"}});
    EXPECT_EQ(qortest::ParameterText(source->getPreferences(sense::Position)), "app=9,fusion=2,matching=3,app=9")
        << "the adapter's (the application's as texts), the event sources', the application's own";

    // Records: the application's, but the improved position and the mount information.
    m_journal.Clear();
    // Position records too come from the application here and not from the provider, as the
    // journal shows.
    for (const int kind : {0, 3, 8, 10, 11}) {
        const auto record = source->GetEsmLatestData(sense::EDataType(kind));
        ASSERT_TRUE(record);
        EXPECT_EQ(int(record->getType()), kind);
    }
    EXPECT_EQ(m_journal.Lines(),
              (Strings{"app getLatestData 0", "app getLatestData 3", "app getLatestData 8", "app getLatestData 10",
                       "app getLatestData 11"}));
    m_provider->m_mount = EngineMount();
    m_provider->m_improved = qortest::ProducedPosition(3.0, 4.0);
    m_journal.Clear();
    // The two kinds that the engine side supplies, even though the application would answer for
    // them. Kind 12 has no record at all, and the application is not asked about it either.
    ASSERT_TRUE(source->GetEsmLatestData(sense::MountInformation));
    EXPECT_EQ(int(source->GetEsmLatestData(sense::MountInformation)->getType()), 13);
    ASSERT_TRUE(source->GetEsmLatestData(sense::ImprovedPosition));
    EXPECT_FALSE(source->GetEsmLatestData(sense::Reserved12));
    EXPECT_TRUE(m_journal.Starting("app").empty());
    source.reset();
    m_provider.reset();
}

} // namespace SenseDataSourceImpls_test
} // namespace
