// The log writer: statuses and their notifications, records written behind the caller on its
// worker, the finish after the queue drained, listeners, user metadata and sound marks, and a
// scripted camera recorder's answers, states and interruptions.
#include <EventSource/DataStorage/LogWriter.h>

#include <support/AssertionLines.h>
#include <support/BinaryLogWriterFixture.h>
#include <support/LogWriterDoubles.h>
#include <support/RecordingFileBytes.h>
#include <support/RecordingRecords.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <mutex>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace LogWriter_test {

using namespace esm::datastorage;
using qortest::LogWriterListenerRecorder;
using qortest::RecordsFolder;
using qortest::ScriptedCameraRecorder;

// Each test gets its own folder, a configuration with one record kind and a recording listener. No
// writer exists until Make, so a test can still change m_config before it.
class LogWriterTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The platform comes up before the first platform string is assigned; TearDown runs in the
        // reverse order.
        PlatformTest::SetUp();
        m_config.m_logFolder = m_folder.Wide();
        m_config.m_deviceModel = pz::StringW(u"Bench rig 7");
        m_config.m_dataSourceDescription = pz::StringW(u"Sensors DS");
        m_config.m_recordedTypes.push_back(TLogWriterConfiguration::TRecordedType(esm::datatypes::DT_Position, pz::StringW(u"Position")));
        m_listener = pz::make_shared<LogWriterListenerRecorder>();
    }
    void TearDown() override
    {
        // The camera is told to forget while the writer still exists; only then are the writer and
        // the fixture's own references released.
        if (m_camera)
            m_camera->Forget();
        m_writer.reset();
        m_camera.reset();
        m_listener.reset();
        // The fixture's members are destroyed only after TearDown, so the configuration has to be
        // emptied here, before the platform goes down. This also drops its reference to the
        // camera.
        m_config = TLogWriterConfiguration(); // its strings live on the platform heap
        PlatformTest::TearDown();
    }

    // A writer with the listener registered; with camera, over the scripted camera recorder.
    void Make(bool camera = false)
    {
        // Without camera the configuration is left as it stands, so a camera set by an earlier
        // call in the same test stays in it.
        if (camera) {
            m_camera = pz::make_shared<ScriptedCameraRecorder>();
            m_config.m_cameraRecorder = m_camera;
            m_config.m_frameWidth = 1280;
            m_config.m_frameHeight = 720;
            m_config.m_recordAudio = true;
            m_config.m_cameraOption = false;
        }
        // Calling Make again replaces the writer but keeps the listener, whose noted statuses pile
        // up across writers until Clear.
        m_writer = ILogWriter::Produce(m_config);
        ASSERT_TRUE(m_writer);
        ASSERT_EQ(m_writer->AddListener(m_listener), ELogWriterResponse::Success);
    }
    // Starts the writer and then clears the listener, so tests see only what follows Recording: a
    // pause afterwards reads {7, 6}, not {2, 3, 4, 5, 7, 6}.
    void MakeRecording(bool camera = false)
    {
        Make(camera);
        ASSERT_EQ(m_writer->StartRecording(), ELogWriterResponse::Success);
        ASSERT_EQ(m_writer->GetStatus(), ELogWriterStatus::Recording);
        m_listener->Clear();
    }
    // Positions a second apart from the given time on.
    void PushPositions(int count, long from = 1680703389000L)
    {
        // A count of n spans n - 1 seconds: 6 positions cover five seconds. The latitude moves a
        // little each time, so no two positions in a batch are equal.
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(m_writer->PushData(qortest::PositionRecordAt(from + 1000L * i, 52.5 + i * 1e-4, 13.4)));
        }
    }
    // Asks the writer each time. The path is known once recording has started, but the file itself
    // appears there only when the recording is finished.
    std::string FinalPath() { return RecordsFolder::Narrow(m_writer->GetLogPath()); }

    RecordsFolder m_folder;
    TLogWriterConfiguration m_config;
    pz::shared_ptr<ScriptedCameraRecorder> m_camera;
    pz::shared_ptr<ILogWriter> m_writer;
    pz::shared_ptr<LogWriterListenerRecorder> m_listener;
};

TEST_F(LogWriterTest, ProduceNeedsRecordKindsAndStartsCreated)
{
    // Works on a copy so that m_config keeps its record kind for Make below. Without any kind,
    // Produce answers with an empty pointer.
    TLogWriterConfiguration none = m_config;
    none.m_recordedTypes = pz::vector<TLogWriterConfiguration::TRecordedType>();
    EXPECT_FALSE(ILogWriter::Produce(none));

    Make();
    EXPECT_EQ(m_writer->GetStatus(), ELogWriterStatus::Created);
    EXPECT_TRUE(m_writer->GetLogPath().IsEmpty());
}

TEST_F(LogWriterTest, PlainStartNotifiesEachStepAndRecordsTheConfiguration)
{
    Make();
    EXPECT_EQ(m_writer->StartRecording(), ELogWriterResponse::Success);
    // The numbers are ELogWriterStatus values, among them 2 for Initializing and 5 for Recording.
    // Without a camera all steps are notified before StartRecording returns, so the list can be
    // compared at once.
    EXPECT_EQ(m_listener->Statuses(), (std::vector<int>{2, 3, 4, 5}));
    // Taken while recording and used again after the stop, so the path must not change in between.
    const std::string path = FinalPath();
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), m_folder.Path());
    EXPECT_EQ(std::filesystem::path(path).extension().string(), ".xq");

    PushPositions(3);
    ASSERT_EQ(m_writer->StopRecording(), ELogWriterResponse::Success);
    const qortest::ReadBackParts parts = qortest::ReadRecording(path);
    ASSERT_TRUE(parts.m_ok);
    EXPECT_STREQ(parts.m_metadata.m_deviceModel.GetString(), "Bench rig 7");
    EXPECT_STREQ(parts.m_metadata.m_dataSourceDescription.GetString(), "Sensors DS");
    EXPECT_EQ(parts.m_records.size(), 3u);
}

TEST_F(LogWriterTest, InitConfigurationCarriesTheSettingsAndSaturatesTheMinimumDuration)
{
    // Seconds become signed 32-bit milliseconds. 2147483 s gives 2147483000, just below INT32_MAX
    // (2147483647); 2147484 s would give 2147484000 and is held at INT32_MAX instead of wrapping
    // to a negative minimum.
    struct Case {
        uint32 seconds;
        int32 ms;
    } cases[] = {{0, 0}, {30, 30000}, {2147483, 2147483000}, {2147484, INT32_MAX}, {0xFFFFFFFFu, INT32_MAX}};
    for (const Case& c : cases) {
        m_config.m_minDurationSeconds = c.seconds;
        const BinaryInitConfiguration init = LogWriter::InitConfiguration(m_config);
        EXPECT_EQ(init.m_minDurationMs, c.ms) << c.seconds;
        EXPECT_EQ(RecordsFolder::Narrow(init.m_path), m_folder.Path());
        ASSERT_EQ(init.m_dataTypes.size(), 1u);
        EXPECT_EQ(init.m_dataTypes[0].first, esm::datatypes::DT_Position);
        EXPECT_FALSE(init.m_hasVideo);
        EXPECT_EQ(RecordsFolder::Narrow(init.m_deviceModel), "Bench rig 7");
        EXPECT_EQ(RecordsFolder::Narrow(init.m_dataSourceDescription), "Sensors DS");
    }
    // Only the recorder is added, with no frame size set here, so its presence alone decides
    // m_hasVideo.
    m_config.m_cameraRecorder = pz::make_shared<ScriptedCameraRecorder>();
    EXPECT_TRUE(LogWriter::InitConfiguration(m_config).m_hasVideo);
}

TEST_F(LogWriterTest, ARecordingShorterThanTheMinimumIsDiscardedHoweverLongTheMinimum)
{
    // The recording lasts five seconds, so a minimum of 4 keeps it and 6 discards it. For
    // 0xFFFFFFFF the product with 1000 would wrap to -1000 in 32 bits, a minimum that any
    // recording meets; the saturated value discards the file.
    struct Case {
        uint32 seconds;
        bool kept;
    } cases[] = {{4, true}, {6, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        RecordsFolder folder;
        m_config.m_logFolder = folder.Wide();
        m_config.m_minDurationSeconds = c.seconds;
        MakeRecording();
        PushPositions(6); // five seconds
        // Read before the stop, so the check looks for the very file this recording was to become.
        const std::string path = FinalPath();
        ASSERT_EQ(m_writer->StopRecording(), ELogWriterResponse::Success);
        EXPECT_EQ(std::filesystem::exists(path), c.kept) << c.seconds;
        // A discarded recording is not reported as a failure: the stop answers Success and
        // listeners hear Stopping and Stopped as for a kept one.
        EXPECT_EQ(m_listener->Statuses(), (std::vector<int>{10, 9}));
    }
}

TEST_F(LogWriterTest, PushDataTakesRecordsOnlyWhileRecording)
{
    Make();
    EXPECT_FALSE(m_writer->PushData(qortest::PositionRecordAt(1000)));
    ASSERT_EQ(m_writer->StartRecording(), ELogWriterResponse::Success);
    // A null record is refused even in Recording, the status that accepts data.
    EXPECT_FALSE(m_writer->PushData(pz::shared_ptr<esm::datatypes::IData>()));
    EXPECT_TRUE(m_writer->PushData(qortest::PositionRecordAt(1000)));
    // Without a camera the pause is complete on return, so the next push already meets Paused.
    ASSERT_EQ(m_writer->PauseRecording(), ELogWriterResponse::Success);
    EXPECT_FALSE(m_writer->PushData(qortest::PositionRecordAt(2000)));
    ASSERT_EQ(m_writer->ResumeRecording(), ELogWriterResponse::Success);
    EXPECT_TRUE(m_writer->PushData(qortest::PositionRecordAt(3000)));
    ASSERT_EQ(m_writer->StopRecording(), ELogWriterResponse::Success);
    EXPECT_FALSE(m_writer->PushData(qortest::PositionRecordAt(4000)));
    // Refused records leave no trace: the times 2000 (paused) and 4000 (stopped) are missing, and
    // the accepted ones keep their order across the pause.
    EXPECT_EQ(qortest::ReadRecording(FinalPath()).m_records, (std::vector<std::pair<int, long>>{{1, 1000}, {1, 3000}}));
}

TEST_F(LogWriterTest, RecordsAreWrittenInPushOrderOnOneWorkerAndAllBeforeStopped)
{
    constexpr int kRecords = 10000;
    MakeRecording();
    qortest::WriteLog log;
    log.firstDelayMs = 200;
    std::string pathAtStopped;
    size_t touchedAtStopped = 0;
    // Without a camera this runs inside StopRecording, before it returns. Counting here shows that
    // the queue was drained before Stopped was announced, not merely by the time the caller got
    // control back.
    m_listener->m_onStatus = [&](ELogWriterStatus status) {
        if (status == ELogWriterStatus::Stopped) {
            pathAtStopped = FinalPath();
            // The worker notes its touches in the same log, so the count is read under the log's
            // mutex.
            std::lock_guard<std::mutex> lock(log.mutex);
            touchedAtStopped = log.firstTouches.size();
        }
    };
    const std::thread::id caller = std::this_thread::get_id();
    for (int i = 0; i < kRecords; ++i) {
        ASSERT_TRUE(m_writer->PushData(pz::make_shared<qortest::NotedPosition>(log, 1680703389000L + 10L * i)));
    }
    ASSERT_EQ(m_writer->StopRecording(), ELogWriterResponse::Success);
    EXPECT_EQ(m_listener->Statuses(), (std::vector<int>{10, 9}));
    EXPECT_EQ(touchedAtStopped, static_cast<size_t>(kRecords));

    ASSERT_EQ(log.firstTouches.size(), static_cast<size_t>(kRecords));
    // The thread of the first record is the yardstick: comparing every later record with it shows
    // that one worker handled all of them, and the times, 10 ms apart, show that it kept the push
    // order.
    const std::thread::id worker = log.firstTouches[0].second;
    EXPECT_NE(worker, caller);
    for (int i = 0; i < kRecords; ++i) {
        ASSERT_EQ(log.firstTouches[i].first, 1680703389000L + 10L * i) << i;
        ASSERT_EQ(log.firstTouches[i].second, worker) << i;
    }
    // The listener that hears Stopped finds the joined file where the writer names it.
    EXPECT_EQ(pathAtStopped, FinalPath());
    const qortest::ReadBackParts parts = qortest::ReadRecording(pathAtStopped);
    ASSERT_TRUE(parts.m_ok);
    EXPECT_EQ(parts.m_records.size(), static_cast<size_t>(kRecords));
}

TEST_F(LogWriterTest, PlainPauseAndResumeGoThroughTheirIntermediateStatuses)
{
    MakeRecording();
    EXPECT_EQ(m_writer->PauseRecording(), ELogWriterResponse::Success);
    EXPECT_EQ(m_writer->ResumeRecording(), ELogWriterResponse::Success);
    EXPECT_EQ(m_writer->PauseRecording(), ELogWriterResponse::Success);
    EXPECT_EQ(m_writer->StopRecording(), ELogWriterResponse::Success);
    // Pause gives 7, 6 (Pausing, Paused), resume 8, 5 (Resuming, Recording), the second pause 7, 6
    // again, and the stop 10, 9 (Stopping, Stopped). The stop goes straight from Paused, with no
    // resume in between.
    EXPECT_EQ(m_listener->Statuses(), (std::vector<int>{7, 6, 8, 5, 7, 6, 10, 9}));
}

TEST_F(LogWriterTest, OperationsOutOfTheirStatusAreRefusedSilently)
{
    enum Op { Start, Pause, Resume, Stop };
    // The setup operations bring a fresh writer to the status under test; op must then be refused,
    // and status is the one that must still hold afterwards.
    struct Case {
        const char* name;
        std::vector<Op> setup;
        Op op;
        ELogWriterStatus status;
    } cases[] = {
        {"pause when paused", {Start, Pause}, Pause, ELogWriterStatus::Paused},
        {"resume when recording", {Start}, Resume, ELogWriterStatus::Recording},
        {"stop when created", {}, Stop, ELogWriterStatus::Created},
        {"pause when created", {}, Pause, ELogWriterStatus::Created},
        {"start when recording", {Start}, Start, ELogWriterStatus::Recording},
        {"start when paused", {Start, Pause}, Start, ELogWriterStatus::Paused},
        {"start when stopped", {Start, Stop}, Start, ELogWriterStatus::Stopped},
        {"stop when stopped", {Start, Stop}, Stop, ELogWriterStatus::Stopped},
    };
    auto run = [&](Op op) {
        switch (op) {
        case Start:
            return m_writer->StartRecording();
        case Pause:
            return m_writer->PauseRecording();
        case Resume:
            return m_writer->ResumeRecording();
        case Stop:
            return m_writer->StopRecording();
        }
        return ELogWriterResponse::Success;
    };
    for (const Case& c : cases) {
        // A new folder and a new writer for each case, because a stopped writer cannot be started
        // again, as one of the cases itself shows.
        RecordsFolder folder;
        m_config.m_logFolder = folder.Wide();
        Make();
        for (Op op : c.setup) {
            ASSERT_EQ(run(op), ELogWriterResponse::Success) << c.name;
        }
        // Drops the notifications of the setup, so an empty list below speaks for the refused
        // operation alone.
        m_listener->Clear();
        EXPECT_EQ(run(c.op), ELogWriterResponse::Error) << c.name;
        EXPECT_EQ(m_writer->GetStatus(), c.status) << c.name;
        EXPECT_TRUE(m_listener->Statuses().empty()) << c.name;
    }
}

TEST_F(LogWriterTest, ASecondStartLeavesTheRunningRecordingWhole)
{
    MakeRecording();
    PushPositions(5);
    EXPECT_EQ(m_writer->StartRecording(), ELogWriterResponse::Error);
    // Starts five seconds after the first batch, whose last position lies at four seconds, so the
    // one-second spacing runs on across the refused start.
    PushPositions(5, 1680703394000L);
    ASSERT_EQ(m_writer->StopRecording(), ELogWriterResponse::Success);
    const qortest::ReadBackParts parts = qortest::ReadRecording(FinalPath());
    ASSERT_TRUE(parts.m_ok);
    EXPECT_EQ(parts.m_records.size(), 10u);
    // Counts the entries left in the temp folder. None may remain after the finish, neither parts
    // of the joined recording nor anything begun by the refused start.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path() + "/temp"), std::filesystem::directory_iterator()), 0);
}

TEST_F(LogWriterTest, ListenersAreRegisteredOnceAndRemovedByTheirFirstEntry)
{
    Make();
    const pz::shared_ptr<LogWriterListenerRecorder> other = pz::make_shared<LogWriterListenerRecorder>();
    pz::weak_ptr<ILogWriterListener> expired;
    {
        // The writer keeps only a weak reference: at the end of this scope the listener dies
        // although it is registered, and its entry stays behind in the list.
        const pz::shared_ptr<LogWriterListenerRecorder> gone = pz::make_shared<LogWriterListenerRecorder>();
        EXPECT_EQ(m_writer->AddListener(gone), ELogWriterResponse::Success);
        expired = gone;
    }
    EXPECT_EQ(m_writer->AddListener(pz::weak_ptr<ILogWriterListener>()), ELogWriterResponse::InvalidListener);
    // The answer is InvalidListener and not AlreadyExists, although this listener was registered
    // before: one that is no longer alive cannot be added.
    EXPECT_EQ(m_writer->AddListener(expired), ELogWriterResponse::InvalidListener);
    EXPECT_EQ(m_writer->AddListener(m_listener), ELogWriterResponse::AlreadyExists);
    EXPECT_EQ(m_writer->RemoveListener(nullptr), ELogWriterResponse::InvalidListener);
    EXPECT_EQ(m_writer->RemoveListener(other.get()), ELogWriterResponse::NotFound);
    EXPECT_EQ(m_writer->AddListener(other), ELogWriterResponse::Success);

    // The expired entry between them is passed over.
    ASSERT_EQ(m_writer->StartRecording(), ELogWriterResponse::Success);
    EXPECT_EQ(m_listener->Statuses(), (std::vector<int>{2, 3, 4, 5}));
    // This listener was added after the expired one, so it hears the statuses only if the dead
    // entry does not end the round.
    EXPECT_EQ(other->Statuses(), (std::vector<int>{2, 3, 4, 5}));

    EXPECT_EQ(m_writer->RemoveListener(m_listener.get()), ELogWriterResponse::Success);
    // NotFound right after a successful removal shows that there was one entry only; the
    // AlreadyExists answer above had added no second one.
    EXPECT_EQ(m_writer->RemoveListener(m_listener.get()), ELogWriterResponse::NotFound);
    EXPECT_EQ(m_writer->PauseRecording(), ELogWriterResponse::Success);
    EXPECT_EQ(m_listener->Statuses(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(other->Statuses(), (std::vector<int>{2, 3, 4, 5, 7, 6}));
    EXPECT_EQ(m_writer->AddListener(m_listener), ELogWriterResponse::Success);

    const pz::shared_ptr<ILogWriter> fresh = ILogWriter::Produce(m_config);
    // Each writer has its own list: the listener is registered again with m_writer, yet a new
    // writer does not know it.
    EXPECT_EQ(fresh->RemoveListener(m_listener.get()), ELogWriterResponse::NotFound);
}

TEST_F(LogWriterTest, UserMetadataOnlyWhileRecordingAndNoSoundMarkWithoutCamera)
{
    Make();
    // The call returns nothing, so whether an entry was taken shows only in the finished file. Of
    // the entries offered in Created, Recording and Paused, just "during" is found there.
    m_writer->AddUserMetadata(pz::StringA("before"), "b", 1);
    ASSERT_EQ(m_writer->StartRecording(), ELogWriterResponse::Success);
    PushPositions(3);
    m_writer->AddUserMetadata(pz::StringA("during"), "dd", 2);
    // Called in Recording, where metadata is accepted, so it is the absence of a camera that keeps
    // the sound mark out of the file.
    m_writer->SetAudioMuted(false);
    ASSERT_EQ(m_writer->PauseRecording(), ELogWriterResponse::Success);
    m_writer->AddUserMetadata(pz::StringA("paused"), "p", 1);
    ASSERT_EQ(m_writer->StopRecording(), ELogWriterResponse::Success);
    const qortest::ReadBackParts parts = qortest::ReadRecording(FinalPath());
    ASSERT_TRUE(parts.m_ok);
    ASSERT_EQ(parts.m_metadata.m_userMetadata.size(), 1u);
    EXPECT_STREQ(parts.m_metadata.m_userMetadata.begin()->first.GetString(), "during");
    EXPECT_TRUE(parts.m_metadata.m_soundMarks.empty());
}

TEST_F(LogWriterTest, ListenersMayAskTheWriterFromTheirNotification)
{
    Make();
    std::vector<int> seen;
    std::vector<bool> pushed;
    // Calls back into the writer on the thread that is inside StartRecording or StopRecording. A
    // writer that notified while holding a non-recursive lock needed by these calls would hang
    // here. The new status must be set before it is announced, since GetStatus has to match the
    // argument.
    m_listener->m_onStatus = [&](ELogWriterStatus status) {
        seen.push_back(static_cast<int>(m_writer->GetStatus()));
        pushed.push_back(m_writer->PushData(qortest::PositionRecordAt(1680703389000L + 1000L * static_cast<long>(seen.size()))));
        EXPECT_EQ(static_cast<int>(status), seen.back());
    };
    ASSERT_EQ(m_writer->StartRecording(), ELogWriterResponse::Success);
    ASSERT_EQ(m_writer->StopRecording(), ELogWriterResponse::Success);
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 10, 9}));
    // One entry per status in the order of seen: only the fourth push, made from the notification
    // of Recording, is taken. Stopping already refuses data.
    EXPECT_EQ(pushed, (std::vector<bool>{false, false, false, true, false, false}));
}

TEST_F(LogWriterTest, ExportLogNeverCallsBack)
{
    bool called = false;
    ILogWriter::ExportLog(pz::StringW(u"/nowhere.xq"), pz::StringW(u"/nowhere.gpx"), [&](const pz::StringW&, int) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(LogWriterTest, LogDurationIsTheWholeSecondsOfAReadableRecording)
{
    MakeRecording();
    PushPositions(13); // twelve seconds
    // Ends the recording at 12.9 seconds. The expected 12 shows that the fraction is cut off;
    // rounding to the nearest second would give 13.
    ASSERT_TRUE(m_writer->PushData(qortest::PositionRecordAt(1680703389000L + 12900L)));
    ASSERT_EQ(m_writer->StopRecording(), ELogWriterResponse::Success);
    EXPECT_EQ(ILogWriter::GetLogDurationInSeconds(m_writer->GetLogPath()), 12);

    const std::string garbage = m_folder.Path() + "/garbage.xq";
    // A file that exists but is no recording. It yields 0 just like the missing one below, so a
    // caller cannot tell either from a recording shorter than a second.
    qortest::WriteFileBytes(garbage, std::string(64, 'x'));
    EXPECT_EQ(ILogWriter::GetLogDurationInSeconds(RecordsFolder::Wide(garbage)), 0);
    EXPECT_EQ(ILogWriter::GetLogDurationInSeconds(RecordsFolder::Wide(m_folder.Path() + "/missing.xq")), 0);
}

// ---- With the scripted camera recorder ----

TEST_F(LogWriterTest, CameraStartHandsOverTheVideoSettingsAndMapsItsAnswer)
{
    // The camera's answer 0 means started and 8 has a response of its own; the other answers
    // tried, 3 and -1, become the general Error.
    struct Case {
        int answer;
        ELogWriterResponse response;
    } cases[] = {{0, ELogWriterResponse::Success}, {8, ELogWriterResponse::CameraStartRefused}, {3, ELogWriterResponse::Error}, {-1, ELogWriterResponse::Error}};
    for (const Case& c : cases) {
        RecordsFolder folder;
        m_config.m_logFolder = folder.Wide();
        if (m_camera)
            m_camera->Forget();
        // The listener is shared by all cases, and Make does not clear it.
        m_listener->Clear();
        Make(true);
        // Set after Make but before StartRecording, which is when the writer asks the camera to
        // start.
        m_camera->m_startAnswer = c.answer;
        EXPECT_EQ(m_writer->StartRecording(), c.response) << c.answer;
        const auto starts = m_camera->Starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].width, 1280);
        EXPECT_EQ(starts[0].height, 720);
        EXPECT_TRUE(starts[0].recordAudio);
        EXPECT_FALSE(starts[0].cameraOption);
        EXPECT_EQ(starts[0].last1, -1);
        EXPECT_EQ(starts[0].last2, -1);
        // The camera writes its video into the temp folder below the log folder. The final path
        // also ends in .mp4, where a writer without a camera uses .xq, and it is set even when the
        // camera refuses to start.
        EXPECT_EQ(std::filesystem::path(starts[0].path).parent_path().string(), folder.Path() + "/temp");
        EXPECT_EQ(std::filesystem::path(starts[0].path).extension().string(), ".mp4");
        EXPECT_EQ(std::filesystem::path(FinalPath()).extension().string(), ".mp4");
        // Only the camera's running state brings the writer to Recording.
        EXPECT_EQ(m_listener->Statuses(), c.answer == 0 ? (std::vector<int>{2, 3, 4, 5}) : (std::vector<int>{2, 3, 4}));
    }
}

TEST_F(LogWriterTest, CameraRegistrationRefusedFailsTheStart)
{
    Make(true);
    m_camera->m_addAnswer = 1;
    EXPECT_EQ(m_writer->StartRecording(), ELogWriterResponse::Error);
    EXPECT_EQ(m_writer->GetStatus(), ELogWriterStatus::Initializing);
    // The refusal ends the start at its first step: the writer is not put back to Created but
    // stays in Initializing, and takes no data there.
    EXPECT_EQ(m_listener->Statuses(), (std::vector<int>{2}));
    EXPECT_FALSE(m_writer->PushData(qortest::PositionRecordAt(1000)));
}

TEST_F(LogWriterTest, CameraStatesSetTheStatusOnce)
{
    // The camera numbers its states differently from ELogWriterStatus: its 2 means Recording,
    // which the writer reports as 5. Values without a counterpart, such as 7 and -1, become
    // Unknown. State 0 is not among the cases because it finishes the recording and removes the
    // camera's listener.
    struct Case {
        int state;
        ELogWriterStatus status;
    } cases[] = {{1, ELogWriterStatus::Starting}, {2, ELogWriterStatus::Recording}, {3, ELogWriterStatus::Stopping}, {4, ELogWriterStatus::Pausing},
                 {5, ELogWriterStatus::Paused},   {6, ELogWriterStatus::Resuming},  {7, ELogWriterStatus::Unknown},  {-1, ELogWriterStatus::Unknown}};
    for (const Case& c : cases) {
        RecordsFolder folder;
        m_config.m_logFolder = folder.Wide();
        if (m_camera)
            m_camera->Forget();
        MakeRecording(true);
        m_camera->ReportState(c.state);
        // The repeated report must not notify again, since the status no longer changes.
        m_camera->ReportState(c.state);
        EXPECT_EQ(m_writer->GetStatus(), c.status) << c.state;
        // The writer is already in Recording when the camera reports that state, so even the first
        // report is silent there.
        const std::vector<int> once = c.status == ELogWriterStatus::Recording ? std::vector<int>{} : std::vector<int>{static_cast<int>(c.status)};
        EXPECT_EQ(m_listener->Statuses(), once) << c.state;
        EXPECT_TRUE(m_camera->HasListener()) << c.state;
    }
}

TEST_F(LogWriterTest, CameraStopFinishesOnlyWithItsStoppedStateOnItsThread)
{
    MakeRecording(true);
    PushPositions(4);
    m_writer->SetAudioMuted(false);
    ASSERT_EQ(m_writer->StopRecording(), ELogWriterResponse::Success);
    // StopRecording has already set Stopping, so the camera's own stopping state adds no second
    // 10. The final file must not exist yet, because the finish waits for state 0.
    m_camera->ReportState(3);
    EXPECT_EQ(m_listener->Statuses(), (std::vector<int>{10}));
    EXPECT_FALSE(std::filesystem::exists(FinalPath()));

    std::string pathAtStopped;
    m_listener->m_onStatus = [&](ELogWriterStatus status) {
        if (status == ELogWriterStatus::Stopped)
            pathAtStopped = FinalPath();
    };
    // State 0 triggers the finish. It runs on the camera's reporting thread, so listeners hear
    // Stopped there and not on the thread that called StopRecording.
    m_camera->ReportState(0);
    const auto statuses = m_listener->StatusesWithThreads();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[1].status, static_cast<int>(ELogWriterStatus::Stopped));
    EXPECT_EQ(statuses[1].thread, m_camera->LastReportThread());
    EXPECT_NE(statuses[1].thread, std::this_thread::get_id());
    EXPECT_FALSE(m_camera->HasListener());
    // The writer removes itself from the camera only after the stop, once the stopped state has
    // come in; removing itself earlier would lose that state, and with it the finish.
    EXPECT_EQ(m_camera->Calls(), (std::vector<std::string>{"add", "start", "unmuted", "stop", "remove"}));
    EXPECT_EQ(pathAtStopped, FinalPath());
}

TEST_F(LogWriterTest, CameraAudioSwitchHandsTheFlagOnAndMarksTheLastPosition)
{
    MakeRecording(true);
    qortest::WriteLog log;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_writer->PushData(pz::make_shared<qortest::NotedPosition>(log, 1680703389000L + 1000L * i)));
    }
    // From here on no record is accepted, so the third position stays the last one while the sound
    // is switched. With a camera the call only reaches Pausing; the report of state 5 completes
    // the pause.
    ASSERT_EQ(m_writer->PauseRecording(), ELogWriterResponse::Success);
    m_camera->ReportState(5);
    // The mark takes the worker's last position: let the worker take the three.
    for (int i = 0; i < 2000; ++i) {
        {
            // Polls under the log's mutex, for at most 2000 rounds of about a millisecond, so a
            // stuck worker fails the checks below instead of hanging the test.
            std::lock_guard<std::mutex> lock(log.mutex);
            if (log.firstTouches.size() == 3)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The touch is noted when the worker first reads a record, which may be before it has finished
    // with it. The extra wait lets it store the third position as its last.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Both switches are passed on to the camera, but the finished file is expected to hold a
    // single mark for the pair.
    m_writer->SetAudioMuted(true);
    m_writer->SetAudioMuted(false);
    ASSERT_EQ(m_writer->ResumeRecording(), ELogWriterResponse::Success);
    m_camera->ReportState(2);
    // A camera frame makes the video part that the finish joins the sensors onto.
    ASSERT_TRUE(m_writer->StopRecording() == ELogWriterResponse::Success);
    // The scripted camera has written no video, so the test puts a file at the path handed over at
    // the start. It has to be there before state 0, which sets off the joining.
    qortest::WriteFileBytes(m_camera->Starts()[0].path, std::string("video"));
    m_camera->ReportState(0);
    EXPECT_EQ(m_camera->Calls(), (std::vector<std::string>{"add", "start", "pause", "muted", "unmuted", "resume", "stop", "remove"}));
    const qortest::ReadBackParts parts = qortest::ReadRecording(FinalPath());
    ASSERT_TRUE(parts.m_ok);
    ASSERT_EQ(parts.m_metadata.m_soundMarks.size(), 1u);
    // Offset in milliseconds from the first record: the third position lies 2 * 1000 ms after it.
    EXPECT_EQ(parts.m_metadata.m_soundMarks[0].m_offset, 2000);
    // The expected latitude is computed from the record's time, so it identifies the third
    // position and no other.
    EXPECT_DOUBLE_EQ(parts.m_metadata.m_soundMarks[0].m_latitude, 52.5 + (1680703389000L + 2000L) * 1e-7);
}

TEST_F(LogWriterTest, CameraRefusalsOfPauseAndStop)
{
    MakeRecording(true);
    m_camera->m_pauseAnswer = 2;
    EXPECT_EQ(m_writer->PauseRecording(), ELogWriterResponse::Error);
    // A refused pause is not rolled back: the writer stays in Pausing until the camera reports a
    // state. Each refusal in this test is therefore followed by a report that brings the writer to
    // where the next call is allowed.
    EXPECT_EQ(m_writer->GetStatus(), ELogWriterStatus::Pausing);
    m_camera->ReportState(5);
    m_camera->m_resumeAnswer = 1;
    EXPECT_EQ(m_writer->ResumeRecording(), ELogWriterResponse::Error);
    m_camera->ReportState(2);

    qortest::ScopedCaptureLog log;
    m_camera->m_stopAnswer = 4;
    // Unlike pause and resume, a refused stop still answers Success; the refusal shows only as one
    // assertion line in the log.
    EXPECT_EQ(m_writer->StopRecording(), ELogWriterResponse::Success);
    const std::vector<std::string> assertions = qortest::AssertionLines(log);
    ASSERT_EQ(assertions.size(), 1u);
    EXPECT_EQ(assertions[0].substr(assertions[0].find('|')), "|false");
    // The list ends with 10: without the camera's state 0 the writer remains in Stopping and never
    // announces Stopped.
    EXPECT_EQ(m_listener->Statuses(), (std::vector<int>{7, 6, 8, 5, 10}));
}

TEST_F(LogWriterTest, InterruptionsAreToldWithTheirTextsThenTheRecordingStops)
{
    // The index is the interruption reason, 0 to 9. The loop also tries -1 and 10, one step
    // outside either end, for which the text must be empty.
    const char* texts[] = {"Unknown",
                           "Sensor stopped",
                           "Video device not available in background",
                           "Video device not available with multiple foreground apps",
                           "Video interruption device not available due to system pressure",
                           "Video device in use by another client",
                           "Audio device in use by another client",
                           "Bad file path",
                           "Max video duration reached",
                           "Max file size reached"};
    for (int reason = -1; reason <= 10; ++reason) {
        RecordsFolder folder;
        m_config.m_logFolder = folder.Wide();
        if (m_camera)
            m_camera->Forget();
        MakeRecording(true);
        m_camera->ReportInterruption(reason);
        const std::string text = reason >= 0 && reason < 10 ? texts[reason] : "";
        EXPECT_EQ(m_listener->Interruptions(), (std::vector<std::pair<int, std::string>>{{0, text}})) << reason;
        // The writer stops by itself, with no call from the test: an interruption sets Stopping
        // and sends "stop" to the camera. Unknown reasons do so too. Stopped does not follow, as
        // no state 0 is reported.
        EXPECT_EQ(m_listener->Statuses(), (std::vector<int>{10})) << reason;
        EXPECT_EQ(m_camera->Calls().back(), "stop") << reason;
    }
}

} // namespace LogWriter_test
} // namespace
