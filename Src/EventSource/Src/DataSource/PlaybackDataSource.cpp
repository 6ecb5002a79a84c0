/*
 * Plays a recorded log by wall-clock time. The public controls queue operations; a timer calls
 * Execute, which advances the clock, runs the queued functions in order and then lets FetchData
 * deliver the sets whose time has come. m_pPendingSet is the set waiting to be delivered, and
 * m_nCurrentOffset is the position in the log in milliseconds. The methods with a leading
 * underscore do the actual work on the timer's path and ask DoTransition for permission first.
 * StartSource has to come first, since it creates and runs the timer.
 */
#include <EventSource/DataSource/PlaybackDataSource.h>

#include <EventSource/ExecutionController/Timer.h>

#include <API/Parameter.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>

#include <cmath>

namespace esm {
namespace datasource {

using datastorage::DataSet;

namespace {

pz::vector<datatypes::EDataType> KindsOf(const pz::shared_ptr<datastorage::ILogReader>& reader)
{
    datastorage::ILogMetadata* metadata = reader ? reader->GetMetadata() : nullptr;
    return metadata ? metadata->GetAvailableDataTypes() : pz::vector<datatypes::EDataType>();
}

bool HoldsCameraFrame(const DataSet& set)
{
    for (const pz::shared_ptr<datatypes::IData>& record : set.m_data)
        if (record && record->GetType() == datatypes::DT_CameraFrame)
            return true;
    return false;
}

} // namespace

PlaybackDataSource::PlaybackDataSource(pz::shared_ptr<datastorage::ILogReader> reader)
    : DataSource(KindsOf(reader)), m_pReader(std::move(reader))
{
}

// The timer goes first: its callback reaches the source only weakly, and a running one is waited for.
PlaybackDataSource::~PlaybackDataSource() { m_pTimer.reset(); }

pz::StringA PlaybackDataSource::GetDataTypeDescription(datatypes::EDataType kind)
{
    return m_pReader->GetMetadata()->GetDataTypeDescription(kind);
}

int PlaybackDataSource::SetPreferences(datatypes::EDataType, const PParameters&) { return 7; }

PParameters PlaybackDataSource::GetPreferences(datatypes::EDataType) { return PParameters(); }

int PlaybackDataSource::GetStorageType() { return int(m_pReader->GetMetadata()->GetStorageType()); }

int64 PlaybackDataSource::StartTimestamp() { return m_pReader->GetMetadata()->GetStartTimestampInMillis(); }

// A log that starts at 1000000 and has played to offset 2500 gives 1002500, the scale on which a
// set's m_timestamp is compared.
int64 PlaybackDataSource::GetCurrentTimestampInMillis() { return StartTimestamp() + GetCurrentOffsetInMillis(); }

long PlaybackDataSource::GetCurrentOffsetInMillis()
{
    pz::ThreadSyncLock lock(m_PlayerSync);
    return long(m_nCurrentOffset);
}

int PlaybackDataSource::GetTotalLogDurationInMillis() { return m_pReader->GetMetadata()->GetDurationInMillis(); }

bool PlaybackDataSource::SetPlaybackSpeed(double multiplier)
{
    // Written as a range test so that NaN fails it.
    if (!(multiplier >= GetPlaybackMinSpeedMultiplier() && multiplier <= GetPlaybackMaxSpeedMultiplier()))
        return false;
    pz::ThreadSyncLock lock(m_PlayerSync);
    m_dSpeedMultiplier.store(multiplier);
    return true;
}

pz::StringW PlaybackDataSource::GetPath() const { return m_pReader->GetPath(); }

uint64 PlaybackDataSource::GetStorageId() { return m_pReader->GetId(); }

datastorage::ILogMetadata* PlaybackDataSource::GetLogMetadata() { return m_pReader->GetMetadata(); }

int64 PlaybackDataSource::WallClockMillis()
{
    pz::Time now;
    now.SetUniversalTime();
    return now.GetLongTimeStamp();
}

int64 PlaybackDataSource::GetPlayerTimeSync()
{
    pz::ThreadSyncLock lock(m_PlayerSync);
    return m_nPlayerTimeSync;
}

double PlaybackDataSource::GetSpeedMultiplierSync()
{
    pz::ThreadSyncLock lock(m_PlayerSync);
    return m_dSpeedMultiplier.load();
}

// Offset and sync time change together, and the fraction is dropped because it belonged to the old
// position.
void PlaybackDataSource::UpdatePlayerOffset(long offsetMs)
{
    const int64 now = WallClockMillis();
    pz::ThreadSyncLock lock(m_PlayerSync);
    m_nCurrentOffset = offsetMs;
    m_nPlayerTimeSync = now;
    m_dOffsetFraction = 0.0;
}

void PlaybackDataSource::AdvancePlayerClock()
{
    const int64 offset = GetCurrentOffsetInMillis();
    const int64 sync = GetPlayerTimeSync();
    const double speed = GetSpeedMultiplierSync();
    const int64 now = WallClockMillis();
    pz::ThreadSyncLock lock(m_PlayerSync);
    // Whole milliseconds go to the offset; the rest waits for the next advance.
    const double advance = speed * double(now - sync) + m_dOffsetFraction;
    // At speed 1.5, 33 ms give 49.5: the offset gains 49 and 0.5 is kept, so the next 33 ms give
    // 50. Without the kept part, short ticks would make playback lag.
    const double whole = std::trunc(advance);
    m_dOffsetFraction = advance - whole;
    m_nCurrentOffset = int64(double(offset) + whole);
    m_nPlayerTimeSync = now;
}

// An operation equal to the last queued one is refused, except a seek, whose function is replaced:
// after Seek(1000) and Seek(5000) before the next Execute, just the second runs. Pause, Resume,
// Pause stays as three entries.
bool PlaybackDataSource::EnqueueOperation(TOperationStruct operation)
{
    pz::ThreadSyncLock lock(m_QueueSync);
    if (!m_Operations.empty() && m_Operations.back().m_operation == operation.m_operation) {
        if (operation.m_operation != BeginSeek)
            return false;
        m_Operations.back().m_function = std::move(operation.m_function);
        return true;
    }
    m_Operations.push_back(std::move(operation));
    return true;
}

bool PlaybackDataSource::StartSource()
{
    if (!m_pTimer) {
        UpdatePlayerOffset(0);
        // Captured weakly so that the timer does not keep the source alive.
        pz::weak_ptr<PlaybackDataSource> weak = weak_from_this();
        m_pTimer = pz::make_shared<Timer>(pz::function<void>([weak] {
            if (pz::shared_ptr<PlaybackDataSource> source = weak.lock())
                source->Execute();
        }));
    }
    // _StopSource stops the timer, so a later start has to run it again, or the queued Start would
    // not be carried out.
    if (m_pTimer && !m_pTimer->IsRunning())
        m_pTimer->Start(TIMER_FREQUENCY_MILLIS);
    return EnqueueOperation({Start, pz::function<void>([this] { _StartSource(); })});
}

bool PlaybackDataSource::StopSource() { return EnqueueOperation({Stop, pz::function<void>([this] { _StopSource(); })}); }

bool PlaybackDataSource::PauseSource()
{
    return EnqueueOperation({Pause, pz::function<void>([this] { _PauseSource(); })});
}

bool PlaybackDataSource::ResumeSource()
{
    return EnqueueOperation({Resume, pz::function<void>([this] { _ResumeSource(); })});
}

bool PlaybackDataSource::Seek(long offsetMs)
{
    return EnqueueOperation({BeginSeek, pz::function<void>([this, offsetMs] { _Seek(offsetMs); })});
}

void PlaybackDataSource::Step()
{
    PauseSource();
    // Inside this class plain Step means the method, so the operation needs its qualifier. The
    // pause is queued first because the table accepts Step in Paused alone.
    EnqueueOperation({DataSource::Step, pz::function<void>([this] { _Step(); })});
}

void PlaybackDataSource::Execute()
{
    // Counted before the operations run, so that a pause freezes the offset at the present moment.
    if (GetState() == Playing)
        AdvancePlayerClock();
    pz::deque<TOperationStruct> operations;
    {
        pz::ThreadSyncLock lock(m_QueueSync);
        // Swapped out so the functions run without m_QueueSync; what gets queued meanwhile waits
        // for the next Execute.
        operations.swap(m_Operations);
    }
    for (TOperationStruct& operation : operations)
        if (operation.m_function)
            operation.m_function();
    FetchData();
    if (GetState() == Playing)
        AdvancePlayerClock();
}

void PlaybackDataSource::FetchData()
{
    // BeginFetch is accepted from Playing alone, so nothing is fetched while paused or stopped.
    if (!DoTransition(BeginFetch))
        return;
    if (!m_pPendingSet)
        m_pPendingSet = m_pReader->ReadNextDataSet();
    if (!m_pPendingSet) {
        // Fetching must end first, as neither a seek nor a stop is accepted in that status. The
        // stop is queued and runs at the next Execute.
        DoTransition(EndFetch);
        if (m_bLoopMode.load())
            _Seek(0);
        else
            StopSource();
        return;
    }
    const int64 now = GetCurrentTimestampInMillis();
    const int64 delay = now - m_pPendingSet->m_timestamp;
    // When playback is this far behind, one set is delivered per call instead of all that are due.
    if (delay > kDelayLimitMs) {
        UpdateData(m_pPendingSet);
        m_pPendingSet = m_pReader->ReadNextDataSet();
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "I")
            .LogA_("<%s><%s> dataDelay of %lld exceeds %d!", "EventSource", PZ_FUNC_NAME, (long long)delay,
                   int(kDelayLimitMs));
    } else {
        while (m_pPendingSet && m_pPendingSet->m_timestamp <= now) {
            UpdateData(m_pPendingSet);
            m_pPendingSet = m_pReader->ReadNextDataSet();
        }
    }
    // delay is the value measured before delivery. Moving the clock to the pending set gives up
    // the backlog: in a log starting at 10000 with a set at 12500 pending, playback goes on from
    // offset 2500.
    if (m_pPendingSet && delay > kResyncThresholdMs)
        UpdatePlayerOffset(long(m_pPendingSet->m_timestamp - StartTimestamp()));
    const int64 wall = WallClockMillis();
    if (wall - m_nLastProgressTime > kProgressIntervalMs) {
        m_nLastProgressTime = wall;
        NotifyNewProgress(GetCurrentOffsetInMillis());
    }
    DoTransition(EndFetch);
}

void PlaybackDataSource::UpdateData(pz::shared_ptr<DataSet> set)
{
    const pz::vector<pz::shared_ptr<datatypes::IData>> records = set->m_data;
    for (const pz::shared_ptr<datatypes::IData>& record : records) {
        if (!record)
            continue;
        // Stored before the announcement, so a listener that asks for the latest record in its
        // callback finds it.
        DataSource::UpdateData(record);
        NotifyNewData(record->GetType());
    }
}

void PlaybackDataSource::_StartSource()
{
    if (!DoTransition(Start))
        return;
    _Seek(0);
    NotifyPlayingStatusChanged(GetState());
}

void PlaybackDataSource::_StopSource()
{
    if (!DoTransition(Stop))
        return;
    {
        pz::ThreadSyncLock lock(m_PlayerSync);
        m_nCurrentOffset = GetTotalLogDurationInMillis();
        m_dOffsetFraction = 0.0;
    }
    NotifyPlayingStatusChanged(GetState());
    if (m_pTimer)
        m_pTimer->Stop();
}

void PlaybackDataSource::_PauseSource()
{
    if (DoTransition(Pause))
        NotifyPlayingStatusChanged(GetState());
}

void PlaybackDataSource::_ResumeSource()
{
    if (!DoTransition(Resume))
        return;
    // Same offset, new sync time: otherwise ten paused seconds would count as played and move the
    // clock 10000 ms ahead at speed 1.
    UpdatePlayerOffset(GetCurrentOffsetInMillis());
    NotifyPlayingStatusChanged(GetState());
}

// Works from Playing and Paused and returns to the one it came from. The clock takes the time of
// the set found, which may differ from offsetMs, while listeners get offsetMs as progress.
bool PlaybackDataSource::_Seek(long offsetMs)
{
    if (!DoTransition(BeginSeek))
        return false;
    bool done = false;
    if (offsetMs >= 0 && offsetMs <= GetTotalLogDurationInMillis() && m_pReader->Seek(offsetMs)) {
        m_pPendingSet = m_pReader->ReadNextDataSet();
        if (m_pPendingSet) {
            UpdatePlayerOffset(long(m_pPendingSet->m_timestamp - StartTimestamp()));
            UpdateData(m_pPendingSet);
            NotifyNewProgress(offsetMs);
            done = true;
        }
    }
    // EndSeek is evaluated first, so the status is restored after a failed seek too.
    return DoTransition(EndSeek) && done;
}

void PlaybackDataSource::_Step()
{
    if (!DoTransition(DataSource::Step) || !m_pPendingSet)
        return;
    // The pending set stays where it is, and so does the offset (at its time).
    const long pendingOffset = long(m_pPendingSet->m_timestamp - StartTimestamp());
    // Delivers sets up to and including the next one with a camera frame; if none follows, it runs
    // to the end of the log.
    while (pz::shared_ptr<DataSet> set = m_pReader->ReadNextDataSet()) {
        UpdateData(set);
        UpdatePlayerOffset(pendingOffset);
        NotifyNewProgress(GetCurrentOffsetInMillis());
        if (HoldsCameraFrame(*set))
            break;
    }
}

} // namespace datasource
} // namespace esm
