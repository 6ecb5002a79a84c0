// The recorder over an application-fed source: creation and lifetime, the start sequence and its
// failures, the log writer's configuration, statuses and their notifications, samples, cuts, the
// stop, configuration swaps, user data and metadata, audio and camera interruptions.
#include "support/CaptureLog.h"
#include "support/RecorderFixture.h"
#include <EventSource/DataStorage/LogUtils.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace Recorder_test {

namespace fs = std::filesystem;
using esm::datastorage::ELogWriterResponse;
using qor::ERecorderStatus;
using qorImpl::RecorderImpl;
using qortest::JournalSource;
using qortest::ReadRecording;
using qortest::RecorderTest;
using qortest::ScopedHeapFaults;
using qortest::SenseKinds;
using TEvents = std::vector<std::string>;

// Owns a DataBuffer filled from a string, so a test can pass literal bytes where the recorder
// takes an IDataBuffer. Dereferencing gives a reference into this object; a temporary such as
// *Buffer("kept") therefore lives just until the end of the call it is passed to.
class Buffer {
public:
    // The length comes from the string's size, so the terminating zero is not part of the data and
    // an embedded zero does not cut it short.
    explicit Buffer(const std::string& bytes) { m_buffer.get()->SetData(bytes.data(), int(bytes.size())); }
    const qor::IDataBuffer& operator*() const { return *m_buffer; }
    qor::DataBuffer m_buffer;
};

// Each refused call starts with a non-null out pointer, so the null check afterwards proves that
// Produce cleared it rather than left it alone.
TEST_F(RecorderTest, ProduceNeedsAConfigurationWithASourceAndMemory)
{
    auto noSource = Config();
    noSource->dataSource.reset();
    // The fixture's own address serves as a recognisable non-null value. It is compared and
    // overwritten, not dereferenced.
    qor::IRecorder* out = reinterpret_cast<qor::IRecorder*>(this);
    EXPECT_EQ(RecorderImpl::Produce(out, nullptr), -15);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<qor::IRecorder*>(this);
    EXPECT_EQ(RecorderImpl::Produce(out, noSource), -15);
    EXPECT_EQ(out, nullptr);
    const auto config = Config();
    {
        // The configuration is built before this scope opens, so the injected allocation failure
        // falls inside Produce and not inside the test's own Config() call.
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        out = reinterpret_cast<qor::IRecorder*>(this);
        EXPECT_EQ(RecorderImpl::Produce(out, config), -14);
        EXPECT_EQ(out, nullptr);
    }
    // Through the SDK's factory.
    qor::IRecorder* made = nullptr;
    EXPECT_EQ(Sdk().Produce(made, Config()), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetStatus(), ERecorderStatus::Stopped);
    made->Release();
}

// A released recorder disappears without closing its record or leaving its source. The source
// still accepts a sample afterwards, but the listener it kept no longer resolves to an object, so
// the sample ends there.
TEST_F(RecorderTest, ReleaseNeitherStopsNorUnregistersAndLateSamplesDoNothing)
{
    RecorderImpl& recorder = Make(Config());
    ASSERT_EQ(recorder.StartRecording(), 0);
    ASSERT_TRUE(Push());
    EXPECT_EQ(Events(), (TEvents{"status 2", "status 3"}));
    recorder.Release();
    // The fixture's pointer is cleared together with the release, because the object may be gone
    // and must not be reached through the fixture again.
    m_recorder = nullptr;
    // The registration stays with the source, and its samples reach nothing.
    EXPECT_EQ(m_source->Calls(), (TEvents{"add 8"}));
    EXPECT_TRUE(Push());
    EXPECT_EQ(m_source->Listener(), nullptr);
    EXPECT_TRUE(Events().empty());
    // The record was never closed: its parts stay for the next recovery.
    EXPECT_TRUE(FolderFiles().empty());
    EXPECT_FALSE(fs::is_empty(m_records.Path() + "/temp"));
}

// The status numbers in the journal are 2 for Starting, 3 for Recording, 1 for Stopping, 0 for
// Stopped and, after a cut, 4 for Restarting. A completed record is announced between Stopping and
// Stopped, when its file can already be read.
TEST_F(RecorderTest, ANormalRecordGoesThroughItsStatusesAndHoldsItsSamples)
{
    RecorderImpl& recorder = Make(Config({8, 0}));
    ASSERT_EQ(recorder.StartRecording(), 0);
    // Nothing reaches the listener before the next tick.
    EXPECT_TRUE(m_progress->m_events.empty());
    // The status has already changed although the listener has heard nothing: GetStatus answers
    // from the recorder's state at once, while notifications wait for the tick.
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Recording);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Push());
    EXPECT_EQ(recorder.StopRecording(), 0);
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
    const TEvents events = Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(TEvents(events.begin(), events.begin() + 3), (TEvents{"status 2", "status 3", "status 1"}));
    const std::string prefix = "complete 0 " + m_records.Path() + "/";
    EXPECT_EQ(events[3].substr(0, prefix.size()), prefix);
    EXPECT_EQ(events[4], "status 0");
    // The text "complete 0 " is 11 characters long, so substr(11) leaves the path of the finished
    // record. The other tests here cut the path out the same way.
    const qortest::ReadBackParts parts = ReadRecording(events[3].substr(11));
    ASSERT_TRUE(parts.m_ok);
    ASSERT_EQ(parts.m_records.size(), 5u);
    // The first sample carries the engine's type 1, which is what kind 8 maps to in the writer
    // configuration, and its time stamp in milliseconds.
    EXPECT_EQ(parts.m_records[0], std::make_pair(1, long(1700000000000)));
    // Kinds are registered in the order the configuration lists them, 8 then 0, and removed in
    // that same order, not in reverse.
    EXPECT_EQ(m_source->Calls(), (TEvents{"add 8", "add 0", "remove 8", "remove 0"}));
    // A stop while stopped answers 0 and tells nothing.
    EXPECT_EQ(recorder.StopRecording(), 0);
    EXPECT_TRUE(Events().empty());
}

// Adding a listener that is already registered answers -5 and removing an unknown one answers -11.
// Neither refusal disturbs the list: the later removal of the first listener still succeeds, and
// the second then hears both statuses.
TEST_F(RecorderTest, ListenersAreAddedOnceAndRemovedOnlyWhenThere)
{
    RecorderImpl& recorder = Make(Config());
    const auto other = std::make_shared<qortest::ProgressJournal>();
    EXPECT_EQ(recorder.AddListener(qor::Listener<qor::IProgressListener>(m_progress)), -5);
    EXPECT_EQ(recorder.RemoveListener(qor::Listener<qor::IProgressListener>(other)), -11);
    EXPECT_EQ(recorder.AddListener(qor::Listener<qor::IProgressListener>(other.get())), 0);
    EXPECT_EQ(recorder.RemoveListener(qor::Listener<qor::IProgressListener>(m_progress)), 0);
    ASSERT_EQ(recorder.StartRecording(), 0);
    // The tick is run directly because the notifications are expected in the other journal; the
    // fixture's own journal must stay empty.
    Tick();
    EXPECT_TRUE(m_progress->m_events.empty());
    EXPECT_EQ(other->Take(), (TEvents{"status 2", "status 3"}));
    EXPECT_EQ(recorder.RemoveListener(qor::Listener<qor::IProgressListener>(other.get())), 0);
}

// A refused second start must leave the running record untouched. The samples pushed before and
// after it therefore both end up in the same file, and no extra status is reported.
TEST_F(RecorderTest, AStartIsRefusedUnlessStoppedOrRestarting)
{
    RecorderImpl& recorder = Make(Config());
    ASSERT_EQ(recorder.StartRecording(), 0);
    ASSERT_TRUE(Push());
    EXPECT_EQ(recorder.StartRecording(), -38);
    ASSERT_TRUE(Push());
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Recording);
    EXPECT_EQ(Events(), (TEvents{"status 2", "status 3"}));
    recorder.StopRecording();
    const TEvents events = Events();
    // The first two statuses were taken earlier, so what remains is Stopping, the completed record
    // at index 1, and Stopped.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(ReadRecording(events[1].substr(11)).m_records.size(), 2u);
}

// A start that fails on its input still passes through Starting and falls back to Stopped, so
// listeners see the attempt. The check comes before any registration, which is why the source's
// journal is empty after all three cases.
TEST_F(RecorderTest, AStartWithoutFolderSourceOrKindsFailsWithInvalidInput)
{
    struct Case {
        const char* name;
        void (*spoil)(qor::RecorderConfiguration&);
    } const cases[] = {
        {"empty folder", [](qor::RecorderConfiguration& c) { c.folder = qor::String(""); }},
        {"no source", [](qor::RecorderConfiguration& c) { c.dataSource.reset(); }},
        {"no kinds", [](qor::RecorderConfiguration& c) { c.dataTypes = SenseKinds({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = Config();
        RecorderImpl& recorder = Make(config);
        // The configuration is spoiled after the recorder exists, because Produce itself refuses
        // one without a source. It works because the recorder shares the configuration object and
        // reads it again at the start.
        c.spoil(*config);
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(recorder.StartRecording(), -15);
        EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
        EXPECT_EQ(Events(), (TEvents{"status 2", "status 0"}));
        bool logged = false;
        for (const qortest::LogLine& line : log.lines())
            if (line.level == pz::Log::eError && qortest::LoggedMessage(line).find("> failed with: -15") != std::string::npos)
                logged = true;
        EXPECT_TRUE(logged);
    }
    EXPECT_TRUE(m_source->Calls().empty());
}

// Kinds are registered one by one and the first refusal ends the start. With kinds 8, 0, 4 and a
// refusal for 0, kind 4 is not tried and kind 8 is not taken back.
TEST_F(RecorderTest, ASourceRefusingAKindFailsTheStartWithItsAnswerAndKeepsTheEarlierRegistrations)
{
    struct Case {
        int answer;
        int result;
    } const cases[] = {{-15, -15}, {-4, -4}, {-5, 0}, {-7, -7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        m_source = std::make_shared<JournalSource>(SenseKinds({0, 4, 8}));
        m_source->start();
        m_source->m_answers[0] = c.answer;
        RecorderImpl& recorder = Make(Config({8, 0, 4}));
        EXPECT_EQ(recorder.StartRecording(), c.result);
        if (c.result != 0) {
            EXPECT_EQ(m_source->Calls(), (TEvents{"add 8", "add 0"}));
            EXPECT_EQ(Events(), (TEvents{"status 2", "status 0"}));
        } else {
            EXPECT_EQ(m_source->Calls(), (TEvents{"add 8", "add 0", "add 4"}));
            EXPECT_EQ(Events(), (TEvents{"status 2", "status 3"}));
            recorder.StopRecording();
            // Takes the notifications of the stop out of the journal, so they don't show up among
            // the next case's events.
            Events();
        }
    }
}

// Covers a writer that can't be made, one that refuses the listener, and each answer to its start.
// The case names are the numeric answers; -3 and -7 are cast from plain numbers and come out as
// the general failure -1.
TEST_F(RecorderTest, TheWritersAnswersMapToApiResults)
{
    UseScriptedWriter();
    struct Case {
        const char* name;
        bool produce;
        ELogWriterResponse addListener;
        ELogWriterResponse start;
        int result;
    } const cases[] = {
        {"no writer", false, ELogWriterResponse::Success, ELogWriterResponse::Success, -1},
        {"listener refused", true, ELogWriterResponse::Error, ELogWriterResponse::Success, -1},
        {"started", true, ELogWriterResponse::Success, ELogWriterResponse::Success, 0},
        {"-1", true, ELogWriterResponse::Success, ELogWriterResponse::Error, -1},
        {"-2", true, ELogWriterResponse::Success, ELogWriterResponse::InvalidListener, -15},
        {"-3", true, ELogWriterResponse::Success, ELogWriterResponse(-3), -1},
        {"-4", true, ELogWriterResponse::Success, ELogWriterResponse::AlreadyExists, -10},
        {"-5", true, ELogWriterResponse::Success, ELogWriterResponse::NotFound, -11},
        {"-6", true, ELogWriterResponse::Success, ELogWriterResponse::CameraStartRefused, -44},
        {"-7", true, ELogWriterResponse::Success, ELogWriterResponse(-7), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole script is replaced for each case, which also empties the list of calls left by
        // the previous one.
        m_script = qortest::WriterScript();
        m_script.produce = c.produce;
        m_script.addListener = c.addListener;
        m_script.start = c.start;
        // The writer is kept from reporting that it records. A successful start therefore stays in
        // Starting, which shows that the writer's report, not its answer, moves the recorder to
        // Recording.
        m_script.reportRecording = false;
        RecorderImpl& recorder = Make(Config());
        EXPECT_EQ(recorder.StartRecording(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Starting);
            EXPECT_EQ(m_script.calls, (TEvents{"start", "muted 1"}));
            EXPECT_EQ(Events(), (TEvents{"status 2"}));
        } else {
            EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
            EXPECT_EQ(Events(), (TEvents{"status 2", "status 0"}));
            // The failed start dropped its writer: a stop reaches none.
            recorder.StopRecording();
            EXPECT_EQ(std::count(m_script.calls.begin(), m_script.calls.end(), "stop"), 0);
        }
    }
}

// With kinds 8 and 4, the second registration is the camera's and the first carries no parameters.
// Each parameter is journalled as key, value and display name, so 1280x720 gives
// "width=1280=width".
TEST_F(RecorderTest, CameraRegistrationParametersFollowTheResolution)
{
    auto config = Config({8, 4});
    config->resolution = qor::sense::EResolution::Res1280x720;
    RecorderImpl& recorder = Make(config);
    ASSERT_EQ(recorder.StartRecording(), 0);
    ASSERT_EQ(m_source->m_calls.size(), 2u);
    EXPECT_TRUE(m_source->m_calls[0].parameters.empty());
    // Without a display name a parameter answers its key; the wide formatter writes 0.0 as "0".
    EXPECT_EQ(m_source->m_calls[1].parameters,
              (TEvents{"width=1280=width", "height=720=height", "pxformat=7=pxformat", "setMinAperture=1=setMinAperture",
                       "autoFocusMode=0=autoFocusMode", "lensFocusDist=0=lensFocusDist"}));
    // A camera without a resolution gets an empty parameter set, not one with a width and height
    // of zero.
    EXPECT_TRUE(RecorderImpl::RegistrationParameters(qor::sense::Camera, qor::sense::EResolution::None)->ToStd().empty());
}

// Both dimensions travel in one 64-bit number: 1280x720 is 1280 in the low 32 bits and 720 in the
// high ones. Values outside the enumeration, here 7 and -1, give 0.
TEST(RecorderResolution, SizePacksWidthLowAndHeightHigh)
{
    const std::pair<int, uint64_t> cases[] = {
        {0, 0},
        {1, 640 | uint64_t(480) << 32},
        {2, 1280 | uint64_t(720) << 32},
        {3, 1920 | uint64_t(1080) << 32},
        {4, 2560 | uint64_t(1440) << 32},
        {5, 3840 | uint64_t(2160) << 32},
        {6, 7680 | uint64_t(4320) << 32},
        {7, 0},
        {-1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qor::sense::EResolution::getSize(qor::sense::EResolution::Enum(c.first)), c.second) << c.first;
}

// LogWriterConfiguration is called directly with one configuration that is altered step by step,
// so each block builds on the values left by the one before.
TEST_F(RecorderTest, TheWriterConfigurationTakesFolderModelSizeFlagsDurationSourceAndKinds)
{
    // Descriptions of the source's own; kinds beyond the table and those without an engine form
    // go as -1.
    class Described : public JournalSource {
    public:
        using JournalSource::JournalSource;
        qor::String getDataTypeDescription(qor::sense::EDataType kind) const override
        {
            return qor::String(("d" + std::to_string(int(kind))).c_str());
        }
    };
    auto source = std::make_shared<Described>(SenseKinds({8}));
    // The list deliberately holds more kinds than the source offers. The translation keeps every
    // entry and its order, and does not filter by what the source can deliver.
    auto config = Config({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 40});
    config->dataSource = source;
    config->deviceModel = qor::String("Pixel");
    config->resolution = qor::sense::EResolution::Res7680x4320;
    config->cameraOption = true;
    // The configuration holds 64 bits and the writer's field is expected to hold at most
    // 4294967295. 2^32 is one too many and is clamped to that maximum instead of wrapping to 0;
    // below, 2^32 - 2 passes unchanged as 4294967294.
    config->minDurationSeconds = uint64_t(1) << 32;
    esm::datastorage::TLogWriterConfiguration out = RecorderImpl::LogWriterConfiguration(*config);
    EXPECT_EQ(qortest::RecordsFolder::Narrow(out.m_logFolder), m_records.Path());
    EXPECT_EQ(qortest::RecordsFolder::Narrow(out.m_deviceModel), "Pixel");
    // The camera option is passed on in its own field and does not turn on the camera recorder
    // flag.
    EXPECT_FALSE(out.m_cameraRecorder);
    EXPECT_EQ(out.m_frameWidth, 7680);
    EXPECT_EQ(out.m_frameHeight, 4320);
    EXPECT_FALSE(out.m_recordAudio);
    EXPECT_TRUE(out.m_cameraOption);
    EXPECT_EQ(out.m_minDurationSeconds, 4294967295u);
    EXPECT_EQ(qortest::RecordsFolder::Narrow(out.m_dataSourceDescription), "Sensors DS");
    // Read together with the kinds below by position: kind 0 becomes engine type 2, kind 8 becomes
    // 1, and kind 9 has no counterpart and becomes -1. An unmapped kind keeps its place and its
    // description.
    const int engine[] = {2, 10, 7, 9, 12, 13, 6, 8, 1, -1, 3, 11, -1, 14, -1, -1};
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 40};
    ASSERT_EQ(out.m_recordedTypes.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(int(out.m_recordedTypes[i].first), engine[i]) << i;
        EXPECT_EQ(qortest::RecordsFolder::Narrow(out.m_recordedTypes[i].second), "d" + std::to_string(kinds[i]));
    }

    // Without the Camera kind and without audio there is no frame size; playback and sources
    // that are not initialised are "Log DS".
    config->dataTypes = SenseKinds({8});
    config->minDurationSeconds = (uint64_t(1) << 32) - 2;
    for (const int type : {0, 2}) {
        source->m_type = type;
        out = RecorderImpl::LogWriterConfiguration(*config);
        EXPECT_EQ(out.m_frameWidth, 0);
        EXPECT_EQ(out.m_frameHeight, 0);
        EXPECT_EQ(out.m_minDurationSeconds, 4294967294u);
        EXPECT_EQ(qortest::RecordsFolder::Narrow(out.m_dataSourceDescription), "Log DS");
    }
    // Audio alone is enough to bring the frame size back, even though the Camera kind is still
    // absent from the list.
    config->recordAudio = true;
    config->resolution = qor::sense::EResolution::Res640x480;
    out = RecorderImpl::LogWriterConfiguration(*config);
    EXPECT_EQ(out.m_frameWidth, 640);
    EXPECT_EQ(out.m_frameHeight, 480);
    EXPECT_TRUE(out.m_recordAudio);

    // The recorder hands its writer exactly that.
    UseScriptedWriter();
    // The fixture's source replaces the described one, which this test did not start and left with
    // type 2, before a recorder is really started on the configuration.
    config->dataSource = m_source;
    RecorderImpl& recorder = Make(config);
    ASSERT_EQ(recorder.StartRecording(), 0);
    ASSERT_EQ(m_script.configurations.size(), 1u);
    EXPECT_EQ(m_script.configurations[0].m_frameWidth, 640);
    EXPECT_EQ(qortest::RecordsFolder::Narrow(m_script.configurations[0].m_logFolder), m_records.Path());
}

// Samples come 100 ms apart. The first 20 cover 0 to 1.9 s, the 21st lies at exactly 2.0 s and
// does not cut, and the 22nd at 2.1 s does. The sample that triggers the cut still belongs to the
// old record, hence 22 records in the first file.
TEST_F(RecorderTest, ARecordCutByTimeIsFollowedByTheNextWhenContinuous)
{
    auto config = Config();
    config->chunkDurationSeconds = 2;
    RecorderImpl& recorder = Make(config);
    ASSERT_EQ(recorder.StartRecording(), 0);
    EXPECT_EQ(Events(), (TEvents{"status 2", "status 3"}));
    // 2.0 s elapsed is not more than the chunk; the sample after it is.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Push());
    ASSERT_TRUE(Push());
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Recording);
    ASSERT_TRUE(Push());
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Restarting);
    // The next record is started at the tick on the API thread, never by the writer.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Taking the events also runs the tick, so this call starts the second record; its Starting
    // and Recording follow the completed record in the same batch.
    TEvents events = Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], "status 4");
    const std::string first = events[1].substr(11);
    EXPECT_EQ(ReadRecording(first).m_records.size(), 22u);
    EXPECT_EQ(TEvents(events.begin() + 2, events.end()), (TEvents{"status 2", "status 3"}));
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Recording);
    ASSERT_TRUE(Push());
    recorder.StopRecording();
    events = Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_NE(events[1].substr(11), first);
    EXPECT_EQ(ReadRecording(events[1].substr(11)).m_records.size(), 1u);
}

// Between the cut and the tick there is no open record, just a pending restart. A stop in that gap
// cancels the restart and completes at once, without waiting for a writer.
TEST_F(RecorderTest, AStopBeforeTheNextRecordStartsEndsTheRecording)
{
    auto config = Config();
    config->chunkDurationSeconds = 1;
    RecorderImpl& recorder = Make(config);
    ASSERT_EQ(recorder.StartRecording(), 0);
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(Push());
    // Saved, and the next record waits for the tick.
    ASSERT_EQ(recorder.GetStatus(), ERecorderStatus::Restarting);
    EXPECT_EQ(recorder.StopRecording(), 0);
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
    const TEvents events = Events();
    // The six events are Starting, Recording, Restarting, the completed record, Stopping and
    // Stopped. There is no second completed record, since nothing was open when the stop came.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(TEvents(events.begin() + 4, events.end()), (TEvents{"status 1", "status 0"}));
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(recorder.StartRecording(), 0);
    EXPECT_EQ(Events(), (TEvents{"status 2", "status 3"}));
}

// Without continuous recording the same cut goes through Stopping to Stopped instead of
// Restarting.
TEST_F(RecorderTest, ARecordCutByTimeEndsTheRecordingWhenNotContinuous)
{
    auto config = Config();
    config->chunkDurationSeconds = 1;
    config->continuousRecording = false;
    RecorderImpl& recorder = Make(config);
    ASSERT_EQ(recorder.StartRecording(), 0);
    // Samples at 0 to 1.1 s: the last is more than a second after the start.
    for (int i = 0; i < 12; ++i)
        Push();
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
    const TEvents events = Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2], "status 1");
    EXPECT_EQ(events[4], "status 0");
    EXPECT_EQ(ReadRecording(events[3].substr(11)).m_records.size(), 12u);
    // A further tick proves that no restart was left pending.
    Tick();
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
}

// A chunk duration of 0 means no limit: five samples an hour apart stay in one record. While audio
// is being recorded a limit that has passed is ignored, and the first sample after the audio stops
// makes the cut.
TEST_F(RecorderTest, AChunkOfZeroNeverCutsAndAudioDefersTheCut)
{
    auto config = Config();
    RecorderImpl& recorder = Make(config);
    ASSERT_EQ(recorder.StartRecording(), 0);
    for (int i = 0; i < 5; ++i)
        Push(3600 * 1000);
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Recording);
    recorder.StopRecording();
    Events();

    // Without recordAudio the audio switch does nothing.
    config->chunkDurationSeconds = 1;
    recorder.StartAudioRecording();
    EXPECT_FALSE(recorder.IsAudioRecording());
    config->recordAudio = true;
    ASSERT_EQ(recorder.StartRecording(), 0);
    recorder.StartAudioRecording();
    EXPECT_TRUE(recorder.IsAudioRecording());
    for (int i = 0; i < 5; ++i)
        Push(1000);
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Recording);
    recorder.StopAudioRecording();
    EXPECT_FALSE(recorder.IsAudioRecording());
    Push();
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Restarting);
}

// The writer is told its audio state right after its start: "muted 0" when audio is being
// recorded, where the recordings without audio get "muted 1". Stopping the audio mutes the writer
// and leaves the recording running.
TEST_F(RecorderTest, AudioOnlyRecordingUnmutesTheWriterAtStart)
{
    UseScriptedWriter();
    auto config = Config();
    config->recordAudio = true;
    RecorderImpl& recorder = Make(config);
    ASSERT_EQ(recorder.StartRecording(), 0);
    EXPECT_TRUE(recorder.IsAudioRecording());
    EXPECT_EQ(m_script.calls, (TEvents{"start", "muted 0"}));
    recorder.StopAudioRecording();
    EXPECT_EQ(m_script.calls.back(), "muted 1");
}

TEST_F(RecorderTest, SamplesArePushedOnlyWhileRecording)
{
    UseScriptedWriter();
    m_script.reportRecording = false;
    RecorderImpl& recorder = Make(Config());
    ASSERT_EQ(recorder.StartRecording(), 0);
    // Still Starting: the writer has not said it records.
    recorder.onNewData(std::make_shared<ExternalPosition>(m_nowMs, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(m_script.calls, (TEvents{"start", "muted 1"}));
    qortest::ScriptedWriter* writer = nullptr;
    (void)writer;
    // The test plays the writer's part and makes the report that the script held back.
    recorder.OnLogWriterStatusChanged(esm::datastorage::ELogWriterStatus::Recording);
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Recording);
    recorder.onNewData(std::make_shared<ExternalPosition>(m_nowMs, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(m_script.calls.back(), "push 1");
    // A second report of recording changes nothing.
    recorder.OnLogWriterStatusChanged(esm::datastorage::ELogWriterStatus::Recording);
    EXPECT_EQ(Events(), (TEvents{"status 2", "status 3"}));
}

// The provider is asked once per stop, before the writer is told to stop, because metadata can be
// added only while the record is open. The order comes from the map's keys, not from the order of
// insertion.
TEST_F(RecorderTest, TheStopAddsTheProvidersMetadataInKeyOrderWhileStillRecording)
{
    UseScriptedWriter();
    auto config = Config({8, 0});
    int asked = 0;
    config->userMetadataProvider = [&asked](std::map<qor::String, qor::DataBuffer>& entries) {
        ++asked;
        for (const char* key : {"zeta", "alpha", "mid"}) {
            qor::DataBuffer value;
            // Two bytes of each key serve as its value, so "alpha" is journalled with the value
            // "al".
            value.get()->SetData(key, 2);
            entries[qor::String(key)] = value;
        }
    };
    RecorderImpl& recorder = Make(config);
    // The script needs the recorder to note its status with each metadata call. The "in 3" below
    // means it was still Recording at that point.
    m_script.recorder = &recorder;
    ASSERT_EQ(recorder.StartRecording(), 0);
    m_script.calls.clear();
    recorder.StopRecording();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_script.calls, (TEvents{"meta alpha=al in 3", "meta mid=mi in 3", "meta zeta=ze in 3", "stop"}));
    EXPECT_EQ(m_source->Calls(), (TEvents{"add 8", "add 0", "remove 8", "remove 0"}));
    const TEvents events = Events();
    EXPECT_EQ(events, (TEvents{"status 2", "status 3", "status 1", "complete 0 /records/r.xq", "status 0"}));
}

// User data answers with the time stamp it was stored under, or 0 when nothing was stored. User
// metadata gives no answer, so its absence has to be proved from the writer's calls.
TEST_F(RecorderTest, UserDataAndMetadataAreRecordedOnlyWhileRecording)
{
    RecorderImpl& recorder = Make(Config());
    const Buffer data("payload");
    EXPECT_EQ(recorder.AddUserData(7, *data), 0);
    ASSERT_EQ(recorder.StartRecording(), 0);
    // A record without positions is not kept.
    ASSERT_TRUE(Push());
    // A distinct clock value, 1234 ms past the base time, shows that the entry is stamped with the
    // current time and not with that of the last sample.
    m_nowMs = 1700000001234;
    EXPECT_EQ(recorder.AddUserData(7, *data), 1700000001234);
    recorder.AddUserMetadata(*qor::String("note"), *Buffer("kept"));
    recorder.StopRecording();
    EXPECT_EQ(recorder.AddUserData(7, *data), 0);
    const TEvents events = Events();
    ASSERT_EQ(events.size(), 5u);
    const std::string path = events[3].substr(11);
    const qortest::ReadBackParts parts = ReadRecording(path);
    ASSERT_EQ(parts.m_records.size(), 2u);
    EXPECT_EQ(parts.m_records[1], std::make_pair(int(esm::datatypes::DT_UserData), long(1700000001234)));
    pz::shared_ptr<esm::datastorage::TMetadata> metadata =
        esm::datastorage::LogUtils::GetLogMetadata(qortest::RecordsFolder::Wide(path));
    ASSERT_TRUE(metadata);
    ASSERT_EQ(metadata->GetUserDataOffsets().size(), 1u);
    // The user metadata entry lies in the record's metadata part.
    const std::string bytes = qortest::ReadFileBytes(path);
    EXPECT_NE(bytes.find("note"), std::string::npos);
    EXPECT_NE(bytes.find("kept"), std::string::npos);

    // The existing recorder picks up the scripted writer at its next start, since it makes a new
    // writer for each record. The metadata offered before that start and after the stop must reach
    // neither record.
    UseScriptedWriter();
    recorder.AddUserMetadata(*qor::String("late"), *Buffer("x"));
    ASSERT_EQ(recorder.StartRecording(), 0);
    recorder.StopRecording();
    recorder.AddUserMetadata(*qor::String("late"), *Buffer("x"));
    EXPECT_EQ(std::count_if(m_script.calls.begin(), m_script.calls.end(),
                            [](const std::string& call) { return call.rfind("meta", 0) == 0; }),
              0);
}

// The writer's reports are held back so that each passing status lasts long enough to be tested. A
// change is refused with -38 in Starting, Restarting and Stopping, and a refusal leaves the
// current configuration in place.
TEST_F(RecorderTest, SetConfigurationIsRefusedWhileAStatusChangeIsUnderWay)
{
    UseScriptedWriter();
    RecorderImpl& recorder = Make(Config());
    EXPECT_EQ(recorder.SetConfiguration(nullptr), -15);
    m_script.reportRecording = false;
    m_script.reportStopped = false;
    ASSERT_EQ(recorder.StartRecording(), 0);
    auto other = Config();
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Starting);
    EXPECT_EQ(recorder.SetConfiguration(other), -38);
    recorder.OnLogWriterStatusChanged(esm::datastorage::ELogWriterStatus::Recording);
    // Restarting: the writer has not saved the record yet.
    EXPECT_EQ(recorder.SetConfiguration(other), 0);
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Restarting);
    EXPECT_EQ(recorder.SetConfiguration(Config()), -38);
    EXPECT_EQ(recorder.GetConfiguration(), other);
    recorder.StopRecording();
    // The writer still has an unsaved record, so this stop has to wait in Stopping. Had the record
    // been saved already, the stop would have ended in Stopped directly.
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopping);
    EXPECT_EQ(recorder.SetConfiguration(Config()), -38);
    EXPECT_EQ(recorder.GetConfiguration(), other);
}

// The swap closes the running record with the old provider and the old source before anything
// touches the new ones. The new source sees its first registration at the tick, when the next
// record starts.
TEST_F(RecorderTest, SetConfigurationWhileRecordingClosesTheRecordUnderTheOldOneAndStartsTheNextUnderTheNew)
{
    int oldAsked = 0;
    int newAsked = 0;
    auto config = Config({8, 0});
    config->userMetadataProvider = [&oldAsked](std::map<qor::String, qor::DataBuffer>&) { ++oldAsked; };
    RecorderImpl& recorder = Make(config);
    ASSERT_EQ(recorder.StartRecording(), 0);
    ASSERT_TRUE(Push());
    // The old source is kept under its own name because the fixture's Config() and Push() work on
    // m_source, which is about to be replaced.
    const std::shared_ptr<JournalSource> oldSource = m_source;
    m_source = std::make_shared<JournalSource>(SenseKinds({4, 8}));
    m_source->start();
    auto next = Config({4});
    next->userMetadataProvider = [&newAsked](std::map<qor::String, qor::DataBuffer>&) { ++newAsked; };
    EXPECT_EQ(recorder.SetConfiguration(next), 0);
    EXPECT_EQ(oldAsked, 1);
    EXPECT_EQ(newAsked, 0);
    EXPECT_EQ(oldSource->Calls(), (TEvents{"add 8", "add 0", "remove 8", "remove 0"}));
    EXPECT_TRUE(m_source->Calls().empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const TEvents events = Events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[2], "status 4");
    EXPECT_EQ(ReadRecording(events[3].substr(11)).m_records.size(), 1u);
    EXPECT_EQ(TEvents(events.begin() + 4, events.end()), (TEvents{"status 2", "status 3"}));
    EXPECT_EQ(m_source->Calls(), (TEvents{"add 4"}));
    // The old source holds no registration of the recorder.
    for (const auto kind : {qor::sense::Position, qor::sense::Acceleration})
        EXPECT_EQ(oldSource->ExternalDataSource::removeListener(oldSource->m_last, kind), -11);
}

// The last argument tells the direction: false when the data goes away, true when it comes back.
// The recorder remembers that the camera ended the recording, and a stop by the application in
// between clears that memory.
TEST_F(RecorderTest, ACameraInterruptionClosesTheRecordAndOnlyItsReturnRestartsIt)
{
    RecorderImpl& recorder = Make(Config({8, 4}));
    ASSERT_EQ(recorder.StartRecording(), 0);
    // The interruptions go through the listener that was registered with the source, the way a
    // real source would deliver them. The same pointer is used across the later stops and starts.
    qor::sense::IDataSourceListener* proxy = m_source->Listener();
    ASSERT_NE(proxy, nullptr);
    ASSERT_TRUE(Push());
    // Other kinds' interruptions are ignored.
    proxy->onDataInterruptionEvent(qor::sense::Position, qor::sense::EDataInterruptionReason(1), false);
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Recording);
    proxy->onDataInterruptionEvent(qor::sense::Camera, qor::sense::EDataInterruptionReason(1), false);
    // An interruption leads to Stopped, not Restarting, so a tick alone does not bring the
    // recording back.
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
    Events();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    proxy->onDataInterruptionEvent(qor::sense::Camera, qor::sense::EDataInterruptionReason(1), true);
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Recording);
    EXPECT_EQ(Events(), (TEvents{"status 2", "status 3"}));

    // Interrupted, then stopped by the application: the camera's return starts nothing.
    proxy->onDataInterruptionEvent(qor::sense::Camera, qor::sense::EDataInterruptionReason(1), false);
    recorder.StopRecording();
    proxy->onDataInterruptionEvent(qor::sense::Camera, qor::sense::EDataInterruptionReason(1), true);
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
    // Nor does it for a recorder the camera never stopped.
    proxy->onDataInterruptionEvent(qor::sense::Camera, qor::sense::EDataInterruptionReason(1), true);
    EXPECT_EQ(recorder.GetStatus(), ERecorderStatus::Stopped);
}

// The application may start recording while the camera is away, and such a start succeeds, but
// samples of other kinds are held off too: the position sample at the end must not reach the
// writer.
TEST_F(RecorderTest, SamplesAreIgnoredWhileCameraDataIsInterrupted)
{
    UseScriptedWriter();
    RecorderImpl& recorder = Make(Config({8, 4}));
    ASSERT_EQ(recorder.StartRecording(), 0);
    recorder.onDataInterruptionEvent(qor::sense::Camera, qor::sense::EDataInterruptionReason(0), false);
    // Started again by the application while the camera is still away.
    ASSERT_EQ(recorder.StartRecording(), 0);
    ASSERT_EQ(recorder.StopRecording(), 0);
    ASSERT_EQ(recorder.StartRecording(), 0);
    recorder.onDataInterruptionEvent(qor::sense::Camera, qor::sense::EDataInterruptionReason(0), false);
    // Earlier calls are dropped, so the count at the end covers just the last start and the sample
    // after it.
    m_script.calls.clear();
    ASSERT_EQ(recorder.StartRecording(), 0);
    recorder.onNewData(std::make_shared<ExternalPosition>(m_nowMs, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(std::count(m_script.calls.begin(), m_script.calls.end(), "push 1"), 0);
}

} // namespace Recorder_test
} // namespace
