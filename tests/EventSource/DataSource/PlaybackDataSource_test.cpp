// The playback data source over a scripted reader, on a wall clock the test moves and ticked by
// the test: its defaults and what it reports of the reader, the speed range, the request queue,
// the player clock (fractions of a millisecond carried), replay from the start, the fetch with
// its delay limit and resynchronisation, the end with and without loop, seeks and steps.
#include <EventSource/DataSource/PlaybackDataSource.h>
#include <EventSource/ExecutionController/ExecutionController.h>

#include <API/Parameter.h>

#include <support/CaptureLog.h>
#include <support/ClockedPlaybackSource.h>
#include <support/FakeSdkFixture.h>
#include <support/ScriptedLogReader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace PlaybackDataSource_test {

using esm::datasource::EPlayingStatus;
using esm::datasource::IDataSource;
using esm::datasource::IDataSourceListener;
using esm::datasource::PlaybackDataSource;
using esm::datatypes::EDataType;
using qortest::ClockedPlaybackSource;
using qortest::ScriptedLogReader;
using Journal = std::vector<std::string>;
using TSet = ScriptedLogReader::TSet;

// The tests give a playback source a list of timed record sets through a scripted reader, queue
// requests on it and call Tick to move a wall clock and run the source once. A tick carries out
// the queued requests in order and then, while playing, delivers the sets that are due by the
// player clock. A listener writes each notification as a short string, and the tests compare that
// journal and the current offset after each tick. A set delivered by a start or a seek stays
// pending, so the same tick's fetch delivers it again unless the source is paused.
constexpr int64 kStart = 1700000000000;
// Wall time and recording time start 100000000000 ms apart, so a value taken from the wrong clock
// cannot pass for a right one.
constexpr int64 kWall = 1800000000000;

EDataType Kind(int k) { return static_cast<EDataType>(k); }

// "kind@offset" per record announced, checking that it is the latest of its kind when it is;
// "status:s" and "progress:p" for the other notifications.
class RecordingListener : public IDataSourceListener {
public:
    void OnPlayingStatusChanged(EPlayingStatus status) override { m_journal.push_back("status:" + std::to_string(status)); }
    void OnDataInterruptionEvent(EDataType, esm::datasource::EDataInterruptionReason, bool) override {}
    // Reads the record back from the source during the notification, so a record announced before
    // it is stored would show as an older one or as "none". Times are written relative to the
    // recording's start: 1700000000040 of kind 2 becomes "2@40".
    void OnNewData(IDataSource* source, EDataType kind) override
    {
        pz::shared_ptr<esm::datatypes::IData> latest = source->GetLatestData(kind);
        m_journal.push_back(std::to_string(kind) + "@" +
                            (latest ? std::to_string(latest->GetAcquisitionTimestamp() - kStart) : "none"));
    }
    void OnProgressChanged(long offset) override { m_journal.push_back("progress:" + std::to_string(offset)); }

    // Empties the journal as it returns it, so each check covers just what happened since the one
    // before.
    Journal Take()
    {
        Journal out;
        out.swap(m_journal);
        return out;
    }
    Journal m_journal;
};

// Installed as the hook that starts timer threads. Refusing keeps the ticks on the test's own
// thread, where their number and timing are exact.
bool RefuseStart(pz::ThreadTimer&, uint32) { return false; }

// An SDK makes the parameter lists the source answers.
class PlaybackTest : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        // The test ticks: the pipeline's thread never starts.
        esm::ExecutionController::SetThreadTimerStart(&RefuseStart);
    }
    // The source goes first, before the reader and listener it works with. What was released
    // during a tick is freed before the base takes the SDK down.
    void TearDown() override
    {
        m_source.reset();
        m_reader.reset();
        m_listener.reset();
        esm::ExecutionController::SetThreadTimerStart(nullptr);
        esm::ExecutionController::FreeReleasedInTick();
        FakeSdkTest::TearDown();
    }
    // Each call replaces the source, reader and listener of the fixture. A reference from an
    // earlier call dangles from then on, so a test that calls this twice must use the new one.
    ClockedPlaybackSource& Make(std::vector<TSet> sets, int32 duration = 10000, std::vector<int> kinds = {1})
    {
        m_reader = pz::make_shared<ScriptedLogReader>(kStart, duration, std::move(sets), kinds);
        // The path is set before the source is built over the reader.
        m_reader->Init(pz::StringW(u"/rec/track.gpx"));
        m_source = pz::make_shared<ClockedPlaybackSource>(m_reader, kWall);
        m_listener = pz::make_shared<RecordingListener>();
        // One listener is registered for each kind, so progress arrives once per kind: with kinds
        // 1 and 12 each progress line appears twice. Nothing is announced yet, as the source has
        // no records.
        for (int kind : kinds) {
            EXPECT_EQ(m_source->AddListener(pz::weak_ptr<IDataSourceListener>(m_listener), Kind(kind),
                                            esm::datasource::PParameters()),
                      0);
        }
        return *m_source;
    }
    // Started and through its first tick, the journal cleared.
    ClockedPlaybackSource& Playing(std::vector<TSet> sets, int32 duration = 10000, std::vector<int> kinds = {1})
    {
        ClockedPlaybackSource& source = Make(std::move(sets), duration, kinds);
        EXPECT_TRUE(source.StartSource());
        // This tick runs the queued start and the first fetch. Set 0 has then been delivered twice
        // and the next set is pending; the offset is 0.
        EXPECT_TRUE(source.Tick());
        EXPECT_EQ(source.GetState(), esm::datasource::Playing);
        m_listener->Take();
        return source;
    }
    // Sets of kind 1 every step ms from 0 to last.
    static std::vector<TSet> Every(int64 step, int64 last)
    {
        std::vector<TSet> sets;
        for (int64 t = 0; t <= last; t += step)
            sets.push_back({t, {1}});
        return sets;
    }
    Journal Take() { return m_listener->Take(); }

    pz::shared_ptr<ScriptedLogReader> m_reader;
    pz::shared_ptr<ClockedPlaybackSource> m_source;
    pz::shared_ptr<RecordingListener> m_listener;
};

TEST_F(PlaybackTest, ANewSourceReportsItsDefaultsAndTheReader)
{
    ClockedPlaybackSource& source = Make({{0, {1}}}, 4321, {1, 12});
    // Changed after the source was built, so the storage id expected below must come from the
    // reader at the time of the call and not from a copy.
    m_reader->m_id = 99;
    EXPECT_EQ(source.GetState(), esm::datasource::Stopped);
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 0);
    EXPECT_EQ(source.GetCurrentTimestampInMillis(), kStart);
    EXPECT_EQ(source.GetPlaybackSpeed(), 1.0);
    EXPECT_EQ(source.GetDataSourceType(), 1);
    EXPECT_EQ(source.SetPreferences(Kind(1), esm::datasource::PParameters()), 7);
    EXPECT_EQ(source.GetPreferences(Kind(1))->GetCount(), 0);
    const pz::vector<EDataType>& kinds = source.GetAvailableDataTypes();
    // The reader offers kinds 1 and 12; the base adds 17 at the end.
    EXPECT_EQ(std::vector<EDataType>(kinds.begin(), kinds.end()), (std::vector<EDataType>{Kind(1), Kind(12), Kind(17)}));
    EXPECT_EQ(std::u16string(source.GetPath().GetPtr()), u"/rec/track.gpx");
    EXPECT_EQ(source.GetStorageId(), 99u);
    EXPECT_EQ(source.GetStorageType(), 5);
    EXPECT_EQ(source.GetTotalLogDurationInMillis(), 4321);
    EXPECT_EQ(source.GetLogMetadata(), m_reader->GetMetadata());
    EXPECT_EQ(std::string(source.GetDataTypeDescription(Kind(12)).GetString()), "kind");
    EXPECT_EQ(PlaybackDataSource::GetPlaybackMinSpeedMultiplier(), 0.001);
    EXPECT_EQ(PlaybackDataSource::GetPlaybackMaxSpeedMultiplier(), 10.0);
    // The timer does not exist before the first StartSource, and asking for it until then gives
    // null.
    EXPECT_FALSE(source.GetTimer());
    EXPECT_TRUE(Take().empty());
}

TEST_F(PlaybackTest, SpeedsOutsideTheRangeAreRefusedAndKeepTheSpeed)
{
    // Both ends of the range, 0.001 and 10, are accepted. NaN is there because every ordered
    // comparison with it is false: a check that merely rejects values below the minimum or above
    // the maximum would let it through.
    const struct {
        double speed;
        bool accepted;
    } cases[] = {{0.001, true},  {10.0, true},   {0.5, true},
                 {0.0009, false}, {10.5, false}, {0.0, false},
                 {-1.0, false},  {std::numeric_limits<double>::quiet_NaN(), false},
                 {std::numeric_limits<double>::infinity(), false}};
    ClockedPlaybackSource& source = Make({{0, {1}}});
    for (const auto& c : cases) {
        // Sets a speed that none of the cases uses, so a refused value that was stored all the
        // same would be noticed.
        ASSERT_TRUE(source.SetPlaybackSpeed(2.0));
        EXPECT_EQ(source.SetPlaybackSpeed(c.speed), c.accepted) << c.speed;
        EXPECT_EQ(source.GetPlaybackSpeed(), c.accepted ? c.speed : 2.0) << c.speed;
    }
}

TEST_F(PlaybackTest, OnlyTheLastQueuedRequestIsCompared)
{
    ClockedPlaybackSource& source = Make(Every(100, 9000));
    EXPECT_TRUE(source.StartSource());
    // A request equal to the last one in the queue is dropped and reported with false.
    EXPECT_FALSE(source.StartSource());
    // A repeated seek replaces the queued target.
    EXPECT_TRUE(source.Seek(1000));
    EXPECT_TRUE(source.Seek(5000));
    EXPECT_TRUE(source.Tick());
    EXPECT_EQ(m_reader->m_seeks, 2); // the start's seek to 0, then 5000 alone
    // The start delivers set 0 and its status, the seek delivers set 5000, and the fetch that ends
    // the tick delivers 5000 again because it is still pending. The replaced target 1000 leaves no
    // trace.
    EXPECT_EQ(Take(), (Journal{"1@0", "progress:0", "status:0", "1@5000", "progress:5000", "1@5000", "progress:5000"}));
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 5000);

    // Pause, resume, pause: three requests; a second pause in a row is dropped.
    EXPECT_TRUE(source.PauseSource());
    EXPECT_TRUE(source.ResumeSource());
    // Accepted although a pause is already queued, because the resume stands between them and only
    // the last entry is compared. All three run in one tick, each with its own status line.
    EXPECT_TRUE(source.PauseSource());
    EXPECT_FALSE(source.PauseSource());
    EXPECT_TRUE(source.Tick());
    EXPECT_EQ(Take(), (Journal{"status:3", "status:0", "status:3"}));
    EXPECT_EQ(source.GetState(), esm::datasource::Paused);
}

TEST_F(PlaybackTest, RequestsQueuedWhileTheTimerIsStoppedRunAfterTheNextStart)
{
    ClockedPlaybackSource& source = Make(Every(1000, 9000));
    // No timer yet: the seek waits, and runs on a stopped source, where it does nothing.
    EXPECT_TRUE(source.Seek(3000));
    // False tells that no timer was running, so the queue was left as it is.
    EXPECT_FALSE(source.Tick());
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(source.StartSource());
    EXPECT_TRUE(source.Tick());
    // The old seek ran first and met a stopped source, so it has no line. What follows is the
    // start's own seek to 0, the status, and the fetch of the same set.
    EXPECT_EQ(Take(), (Journal{"1@0", "progress:0", "status:0", "1@0", "progress:0"}));

    EXPECT_TRUE(source.StopSource());
    // True, because the timer was still running when the tick began; the stop carried out in it
    // then halts the timer. The next tick returns false.
    EXPECT_TRUE(source.Tick());
    EXPECT_EQ(source.GetState(), esm::datasource::Stopped);
    EXPECT_FALSE(source.GetTimer()->IsRunning());
    EXPECT_TRUE(source.Seek(2000));
    EXPECT_TRUE(source.PauseSource());
    EXPECT_FALSE(source.Tick());
    Take();
    // Seek and pause run, refused, before the start, which replays from the beginning.
    EXPECT_TRUE(source.StartSource());
    EXPECT_TRUE(source.Tick());
    // The fetch adds no progress line this time. The start's seek sends progress regardless, but a
    // fetch sends it at most once per second of wall time, and the first start has used that
    // second up.
    EXPECT_EQ(Take(), (Journal{"1@0", "progress:0", "status:0", "1@0"}));
    EXPECT_EQ(source.GetState(), esm::datasource::Playing);
}

TEST_F(PlaybackTest, ATickAfterTheSourceIsGoneDoesNothing)
{
    ClockedPlaybackSource& source = Playing(Every(100, 9000));
    // Holding the timer keeps it alive past the source, so its event can be fired late.
    pz::shared_ptr<esm::Timer> timer = source.GetTimer();
    ASSERT_TRUE(timer);
    pz::weak_ptr<ClockedPlaybackSource> watched = m_source;
    m_source.reset();
    // The source is gone although its timer still exists, so the timer does not keep it alive. The
    // reference source must not be used from here on.
    EXPECT_TRUE(watched.expired());
    timer->TimerEvent();
    EXPECT_TRUE(Take().empty());
}

TEST_F(PlaybackTest, StartReplaysFromTheBeginningEachRecordStoredThenAnnounced)
{
    // Kind 1 occurs twice in the first set. Each record is stored and announced before the next
    // one, so both come through, in the order of the set.
    ClockedPlaybackSource& source = Make({{0, {1, 2, 1}}, {40, {2}}, {5000, {1}}}, 10000, {1, 2});
    EXPECT_TRUE(source.StartSource());
    EXPECT_TRUE(source.Tick());
    // Progress reaches the listener once per kind it listens to.
    EXPECT_EQ(Take(), (Journal{"1@0", "2@0", "1@0", "progress:0", "progress:0", "status:0", "1@0", "2@0", "1@0",
                               "progress:0", "progress:0"}));
    EXPECT_TRUE(source.Tick(40));
    EXPECT_EQ(Take(), (Journal{"2@40"}));
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 40);

    // A start after a pause replays from 0 too.
    EXPECT_TRUE(source.PauseSource());
    EXPECT_TRUE(source.Tick(10));
    EXPECT_TRUE(source.StartSource());
    EXPECT_TRUE(source.Tick(10));
    // The pause runs first, then the start goes back to 0 as from a stopped source. The set at 0
    // comes once from the seek and once from the fetch, the latter without progress because less
    // than a second has passed.
    EXPECT_EQ(Take(), (Journal{"status:3", "1@0", "2@0", "1@0", "progress:0", "progress:0", "status:0", "1@0", "2@0",
                               "1@0"}));
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 0);
}

TEST_F(PlaybackTest, ThePlayerClockScalesWallTimeAndSkipsPauses)
{
    ClockedPlaybackSource& source = Playing({{0, {1}}, {60000, {1}}}, 60000);
    ASSERT_TRUE(source.SetPlaybackSpeed(2.0));
    for (int i = 0; i < 100; ++i)
        source.Tick(10);
    // 100 ticks of 10 ms at double speed make 2000 ms of recording.
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 2000);
    EXPECT_EQ(source.GetCurrentTimestampInMillis(), kStart + 2000);

    // The new speed scales the interval since the last tick.
    ASSERT_TRUE(source.SetPlaybackSpeed(1.0));
    source.Tick(100);
    // The 100 ms since the last tick count at the speed set just before, giving 2100; at the old
    // speed it would be 2200.
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 2100);

    EXPECT_TRUE(source.PauseSource());
    source.Tick(10);
    // The 10 ms before the pause took effect are still played.
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 2110);
    source.m_now += 5000;
    EXPECT_TRUE(source.Tick());
    // The 5000 ms of wall time spent paused leave the offset alone.
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 2110);
    EXPECT_TRUE(source.ResumeSource());
    source.Tick(10);
    // The tick that carries out the resume sets the clock going again and adds nothing itself; the
    // next one adds its 10 ms.
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 2110);
    source.Tick(10);
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 2120);
}

TEST_F(PlaybackTest, FractionsOfAMillisecondAreCarriedFromTickToTick)
{
    // Speed 0.05 with ticks of 10 ms moves the clock by 0.5 ms a tick. Cutting that to whole
    // milliseconds would hold the offset at 0; carried over, 1000 ticks give 500 ms.
    const struct {
        double speed;
        int64 tick;
    } cases[] = {{0.05, 10}, {1.5, 7}, {1.5, 10}, {0.001, 5}, {0.3, 3}, {2.5, 1}, {9.99, 13}};
    for (const auto& c : cases) {
        // The second set is so late that no case reaches it: the fastest gets to about 99870 ms.
        // Late data cannot move the clock and spoil the sum.
        ClockedPlaybackSource& source = Playing({{0, {1}}, {100000, {1}}}, 100000);
        ASSERT_TRUE(source.SetPlaybackSpeed(c.speed));
        const int64 before = source.GetCurrentOffsetInMillis();
        int64 wall = 0;
        // Counts whole ticks only, so the expected offset is computed from the time really passed:
        // ticks of 7 ms end at 9996 ms, which at speed 1.5 is 14994.
        while (wall + c.tick <= 10000) {
            source.Tick(c.tick);
            wall += c.tick;
        }
        const double expected = c.speed * double(wall);
        EXPECT_NEAR(double(source.GetCurrentOffsetInMillis() - before), expected, 1.0)
            << "speed " << c.speed << " ticks of " << c.tick << " ms";
    }
}

TEST_F(PlaybackTest, AFetchDeliversTheSetsDueByThePlayerClock)
{
    ClockedPlaybackSource& source = Playing({{0, {1}}, {50, {1}}, {50, {1}}, {80, {1}}, {300, {1}}});
    source.Tick(90);
    // Sets of one time come one after the other; the set at 300 waits.
    EXPECT_EQ(Take(), (Journal{"1@50", "1@50", "1@80"}));
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 90);
    // 90 + 209 = 299, one millisecond short of the set. The next tick reaches 300 exactly, and a
    // set due at the current offset is delivered.
    source.Tick(209);
    EXPECT_TRUE(Take().empty());
    source.Tick(1);
    EXPECT_EQ(Take(), (Journal{"1@300"}));
}

TEST_F(PlaybackTest, LateDataIsDeliveredOneSetPerTickWithTheClockJumpingToTheData)
{
    ClockedPlaybackSource& source = Playing({{0, {1}}, {1000, {1}}, {1100, {1}}, {1200, {1}}});
    qortest::ScopedCaptureLog log;
    // Stalled: the clock is 3000 ms past the pending set at 1000.
    source.Tick(4000);
    // The clock stands at 4000 and the pending set at 1000, a delay of 3000 and above the limit of
    // 2000. One set is delivered and the clock is put back to the next one, at 1100, which is also
    // the progress sent.
    EXPECT_EQ(Take(), (Journal{"1@1000", "progress:1100"}));
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 1100);
    const auto lines = log.Matching("dataDelay");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eInfo);
    EXPECT_NE(qortest::LoggedMessage(lines[0]).find("<EventSource><esm::datasource::PlaybackDataSource::FetchData> "
                                                    "dataDelay of 3000 exceeds 2000!"),
              std::string::npos)
        << qortest::LoggedMessage(lines[0]);
    // No time passes, yet the set at 1100 comes: the clock was set to its time, so it is already
    // due.
    source.Tick(0);
    EXPECT_EQ(Take(), (Journal{"1@1100"}));
}

TEST_F(PlaybackTest, ADelayAboveOneHundredMillisecondsResynchronisesTheClock)
{
    ClockedPlaybackSource& source = Playing({{0, {1}}, {500, {1}}, {2000, {1}}, {2500, {1}}});
    // This set is 50 ms late, which is within the tolerance of 100, so the clock keeps its own
    // 550.
    source.Tick(550);
    EXPECT_EQ(Take(), (Journal{"1@500"}));
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 550);
    // 150 ms late: the clock goes on from the next set rather than its own time.
    source.Tick(1600);
    EXPECT_EQ(Take(), (Journal{"1@2000", "progress:2500"}));
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 2500);
}

TEST_F(PlaybackTest, ProgressIsNotifiedAtMostOncePerSecondOfWallTime)
{
    // With the second set a minute away no data arrives in this time, so the lines counted come
    // from the passing of time alone.
    ClockedPlaybackSource& source = Playing({{0, {1}}, {60000, {1}}}, 60000);
    int progress = 0;
    for (int i = 0; i < 300; ++i) {
        source.Tick(10);
        for (const std::string& line : Take())
            progress += line.compare(0, 9, "progress:") == 0;
    }
    // 3000 ms after the first fetch's: at 1010 and 2020 ms.
    EXPECT_EQ(progress, 2);
}

TEST_F(PlaybackTest, TheEndStopsTheSourceOrLoops)
{
    ClockedPlaybackSource& source = Playing({{0, {1}}, {100, {1}}}, 150);
    source.Tick(100);
    EXPECT_EQ(Take(), (Journal{"1@100"}));
    // The recording ends: a stop is queued and runs on the next tick.
    source.Tick(10);
    EXPECT_EQ(source.GetState(), esm::datasource::Playing);
    source.Tick(10);
    EXPECT_EQ(source.GetState(), esm::datasource::Stopped);
    // A source stopped by its end reports the full duration, not the 110 it had reached.
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 150);
    EXPECT_EQ(Take(), (Journal{"status:4"}));
    EXPECT_FALSE(source.GetTimer()->IsRunning());

    ClockedPlaybackSource& looping = Playing({{0, {1}}, {100, {1}}}, 150);
    looping.SetLoopMode(true);
    looping.Tick(100);
    looping.Tick(10);
    // In loop mode the same tick that finds the end seeks back to 0. There is no status line,
    // since the source does not stop playing.
    EXPECT_EQ(Take(), (Journal{"1@100", "1@0", "progress:0"}));
    EXPECT_EQ(looping.GetState(), esm::datasource::Playing);
    EXPECT_EQ(looping.GetCurrentOffsetInMillis(), 0);
    looping.Tick(10);
    EXPECT_EQ(Take(), (Journal{"1@0"}));
}

TEST_F(PlaybackTest, SeeksOutsideTheRecordingOrWithoutDataFailSilently)
{
    ClockedPlaybackSource& source = Playing({{0, {1}}, {1000, {1}}, {5000, {1}}}, 5000);
    // The cases run in turn on one source. The offset equal to the duration is still valid, 5001
    // is not. A playing source delivers the set twice, by the seek and by the fetch after it; a
    // paused one has no fetch.
    const struct {
        long offset;
        EPlayingStatus status;
        Journal delivered;
    } cases[] = {
        {-1, esm::datasource::Playing, {}},
        {5001, esm::datasource::Playing, {}},
        {-1, esm::datasource::Paused, {}},
        {5000, esm::datasource::Paused, {"1@5000", "progress:5000"}},
        {5000, esm::datasource::Playing, {"1@5000", "progress:5000", "1@5000"}},
    };
    for (const auto& c : cases) {
        if (c.status != source.GetState()) {
            c.status == esm::datasource::Paused ? source.PauseSource() : source.ResumeSource();
            source.Tick();
            Take();
        }
        // Counted as a difference, because the start has already made one seek. Offsets outside
        // the recording must be refused before the reader is asked.
        const int seeks = m_reader->m_seeks;
        // True means that the request was queued. An offset that cannot be reached shows no error;
        // the tick just leaves everything unchanged.
        EXPECT_TRUE(source.Seek(c.offset));
        source.Tick();
        EXPECT_EQ(m_reader->m_seeks - seeks, c.delivered.empty() ? 0 : 1) << c.offset;
        EXPECT_EQ(Take(), c.delivered) << c.offset;
        EXPECT_EQ(source.GetState(), c.status) << c.offset;
    }

    // A reader that cannot seek.
    ClockedPlaybackSource& stuck = Playing({{0, {1}}, {1000, {1}}, {5000, {1}}}, 5000);
    // Switched off after the start, which needs a working seek to 0 itself.
    m_reader->m_canSeek = false;
    EXPECT_TRUE(stuck.Seek(1000));
    stuck.Tick();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(stuck.GetState(), esm::datasource::Playing);

    // No data at or after the offset: nothing is pending, so the next fetch ends the recording.
    ClockedPlaybackSource& empty = Playing({{0, {1}}, {1000, {1}}}, 5000);
    // 4000 lies within the duration of 5000 but behind the last set at 1000, so the reader finds
    // nothing to deliver.
    EXPECT_TRUE(empty.Seek(4000));
    empty.Tick();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(empty.GetState(), esm::datasource::Playing);
    // The tick before found nothing pending and queued a stop, which is carried out here.
    empty.Tick();
    EXPECT_EQ(empty.GetState(), esm::datasource::Stopped);
    EXPECT_EQ(Take(), (Journal{"status:4"}));
}

TEST_F(PlaybackTest, ASeekDeliversTheSetAtOnceAndKeepsItPending)
{
    ClockedPlaybackSource& source = Playing(Every(100, 9000));
    EXPECT_TRUE(source.Seek(1050));
    // Queued behind the seek, so both run in one tick and no fetch follows. What is seen comes
    // from the seek alone.
    EXPECT_TRUE(source.PauseSource());
    source.Tick();
    // The requested offset is notified, the offset is the set's; no status for the seek.
    EXPECT_EQ(Take(), (Journal{"1@1100", "progress:1050", "status:3"}));
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 1100);
    EXPECT_TRUE(source.ResumeSource());
    source.Tick();
    // The set at 1100 was delivered by the seek and stayed pending, so the first fetch after the
    // resume delivers it again.
    EXPECT_EQ(Take(), (Journal{"status:0", "1@1100"}));
}

TEST_F(PlaybackTest, AStepPausesAndDeliversUpToTheNextCameraFrame)
{
    // Kind 12 marks the camera frame that ends a step. After the first tick the set at 100 is
    // pending and the reader stands before the one at 200, which is where the step begins to read.
    ClockedPlaybackSource& source =
        Playing({{0, {1}}, {100, {1}}, {200, {1}}, {300, {1, 12}}, {400, {1}}, {500, {12}}}, 1000, {1, 12});
    source.Step();
    source.Tick();
    // The pending set (100) is neither delivered nor replaced: the offset stays at its time.
    EXPECT_EQ(Take(), (Journal{"status:3", "1@200", "progress:100", "progress:100", "1@300", "12@300",
                               "progress:100", "progress:100"}));
    // The first step pauses the source; the second finds it paused and sends no further status.
    EXPECT_EQ(source.GetState(), esm::datasource::Paused);
    EXPECT_EQ(source.GetCurrentOffsetInMillis(), 100);
    source.Step();
    // The second passes without moving the offset, since the source is paused. Progress is sent
    // for each set and repeats the 100 of the pending one.
    source.Tick(1000);
    EXPECT_EQ(Take(), (Journal{"1@400", "progress:100", "progress:100", "12@500", "progress:100", "progress:100"}));
    // Without a camera frame the step runs to the end.
    source.Step();
    source.Tick();
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(source.ResumeSource());
    source.Tick();
    // The set at 100 has been pending since before the first step, so it comes now, after later
    // sets were already delivered.
    EXPECT_EQ(Take(), (Journal{"status:0", "1@100"}));
}

} // namespace PlaybackDataSource_test
} // namespace
