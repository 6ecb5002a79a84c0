// The log writer: the recording's state machine over the binary writer and its worker thread.
#include <EventSource/DataStorage/BinaryLogReader.h>
#include <EventSource/DataStorage/LogWriter.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <cstdint>

namespace esm {
namespace datastorage {

namespace {

constexpr pz::Thread::PPriorities kWorkerPriority = pz::Thread::ePriorityNormal;

} // namespace

pz::shared_ptr<ILogWriter> ILogWriter::Produce(const TLogWriterConfiguration& configuration)
{
    if (configuration.m_recordedTypes.empty())
        return pz::shared_ptr<ILogWriter>();
    return pz::make_shared<LogWriter>(configuration);
}

void ILogWriter::ExportLog(const pz::StringW&, const pz::StringW&, const std::function<void(const pz::StringW&, int)>&) {}

long ILogWriter::GetLogDurationInSeconds(const pz::StringW& path)
{
    BinaryLogReader reader;
    if (!reader.Init(path, true))
        return 0;
    return reader.GetMetadata()->GetDurationInMillis() / 1000;
}

LogWriter::LogWriter(const TLogWriterConfiguration& configuration)
    : m_configuration(configuration), m_cameraRecorder(configuration.m_cameraRecorder)
{
}

LogWriter::~LogWriter()
{
    // The queued writes refer to the binary writer: they end before it does.
    m_worker.Release();
}

BinaryInitConfiguration LogWriter::InitConfiguration(const TLogWriterConfiguration& configuration)
{
    BinaryInitConfiguration init;
    init.SetMandatoryParameters(configuration.m_logFolder, configuration.m_recordedTypes, !!configuration.m_cameraRecorder);
    init.m_dataSourceDescription = configuration.m_dataSourceDescription;
    init.m_deviceModel = configuration.m_deviceModel;
    // Seconds up to 2^32 - 1 do not fit the writer's signed milliseconds: saturate, so that a
    // long minimum never wraps to one that keeps every recording.
    const uint64 ms = static_cast<uint64>(configuration.m_minDurationSeconds) * 1000u;
    init.m_minDurationMs = ms > static_cast<uint64>(INT32_MAX) ? INT32_MAX : static_cast<int32>(ms);
    return init;
}

ELogWriterStatus LogWriter::StatusOfCameraState(int32 state)
{
    static const ELogWriterStatus kStatuses[] = {ELogWriterStatus::Stopped, ELogWriterStatus::Starting, ELogWriterStatus::Recording, ELogWriterStatus::Stopping,
                                                 ELogWriterStatus::Pausing, ELogWriterStatus::Paused,   ELogWriterStatus::Resuming};
    return state >= 0 && state < static_cast<int32>(sizeof(kStatuses) / sizeof(kStatuses[0])) ? kStatuses[state] : ELogWriterStatus::Unknown;
}

const char* LogWriter::InterruptionText(int32 reason)
{
    static const char* const kTexts[] = {"Unknown",
                                         "Sensor stopped",
                                         "Video device not available in background",
                                         "Video device not available with multiple foreground apps",
                                         "Video interruption device not available due to system pressure",
                                         "Video device in use by another client",
                                         "Audio device in use by another client",
                                         "Bad file path",
                                         "Max video duration reached",
                                         "Max file size reached"};
    return reason >= 0 && reason < static_cast<int32>(sizeof(kTexts) / sizeof(kTexts[0])) ? kTexts[reason] : "";
}

bool LogWriter::Initialize()
{
    if (!m_binaryWriter.Init(InitConfiguration(m_configuration)))
        return false;
    {
        pz::ThreadSyncLock guard(m_statusLock);
        m_logPath = m_binaryWriter.GetFinalLogPath();
    }
    if (m_cameraRecorder) {
        pz::shared_ptr<livesensors::ICameraRecorderListener> self(shared_from_this());
        if (m_cameraRecorder->AddListener(self) != 0)
            return false;
    }
    if (m_worker.Create(1, kWorkerPriority) != 1)
        return false;
    SetStatus(ELogWriterStatus::Initialized);
    return true;
}

ELogWriterResponse LogWriter::StartRecording()
{
    pz::ThreadSyncLock operation(m_operationLock);
    {
        // A second start would truncate the running recording's parts: one recording per writer.
        pz::ThreadSyncLock guard(m_statusLock);
        if (m_status != ELogWriterStatus::Created)
            return ELogWriterResponse::Error;
    }
    SetStatus(ELogWriterStatus::Initializing);
    if (!Initialize() || GetStatus() != ELogWriterStatus::Initialized)
        return ELogWriterResponse::Error;
    SetStatus(ELogWriterStatus::Starting);
    if (m_cameraRecorder) {
        const int answer = m_cameraRecorder->StartRecording(m_configuration.m_frameWidth, m_configuration.m_frameHeight,
                                                            pz::StringA(m_binaryWriter.GetVideoLogPath()), m_configuration.m_recordAudio,
                                                            m_configuration.m_cameraOption, -1, -1);
        if (answer == 0)
            return ELogWriterResponse::Success;
        return answer == livesensors::ICameraRecorder::kStartRefused ? ELogWriterResponse::CameraStartRefused : ELogWriterResponse::Error;
    }
    SetStatus(ELogWriterStatus::Recording);
    return ELogWriterResponse::Success;
}

ELogWriterResponse LogWriter::PauseOrResume(ELogWriterStatus required, ELogWriterStatus first, ELogWriterStatus plainLast, bool pause)
{
    pz::ThreadSyncLock operation(m_operationLock);
    if (GetStatus() != required)
        return ELogWriterResponse::Error;
    SetStatus(first);
    if (m_cameraRecorder) {
        const int answer = pause ? m_cameraRecorder->PauseRecording() : m_cameraRecorder->ResumeRecording();
        return answer == 0 ? ELogWriterResponse::Success : ELogWriterResponse::Error;
    }
    SetStatus(plainLast);
    return ELogWriterResponse::Success;
}

ELogWriterResponse LogWriter::PauseRecording()
{
    return PauseOrResume(ELogWriterStatus::Recording, ELogWriterStatus::Pausing, ELogWriterStatus::Paused, true);
}

ELogWriterResponse LogWriter::ResumeRecording()
{
    return PauseOrResume(ELogWriterStatus::Paused, ELogWriterStatus::Resuming, ELogWriterStatus::Recording, false);
}

ELogWriterResponse LogWriter::StopRecording()
{
    pz::ThreadSyncLock operation(m_operationLock);
    const ELogWriterStatus status = GetStatus();
    if (status != ELogWriterStatus::Recording && status != ELogWriterStatus::Paused)
        return ELogWriterResponse::Error;
    SetStatus(ELogWriterStatus::Stopping);
    if (m_cameraRecorder) {
        // The finish follows the camera's stopped state, on its thread.
        if (m_cameraRecorder->StopRecording() != 0)
            pz::System::Assert(false, "false", PZ_FUNC_NAME, __FILE__, __LINE__);
        return ELogWriterResponse::Success;
    }
    SetNewStateAndNotify(ELogWriterStatus::Stopped);
    return ELogWriterResponse::Success;
}

bool LogWriter::PushData(pz::shared_ptr<datatypes::IData> record)
{
    if (!record)
        return false;
    pz::ThreadSyncLock guard(m_statusLock);
    if (m_status != ELogWriterStatus::Recording)
        return false;
    // One queued write takes every record pushed before it runs: a push costs the caller an
    // append, not a session of the pool.
    const size_t before = m_pending.size();
    m_pending.push_back(std::move(record));
    if (m_pending.size() == before)
        return false; // no room: the record is not written
    if (!m_writeQueued) {
        pz::shared_ptr<pz::ThreadsPool::TSession> session = m_worker.Execute(pz::procedure<void>([this] { WritePending(); }));
        if (!session) {
            m_pending.pop_back();
            return false;
        }
        m_writeQueued = true;
        m_lastWrite = std::move(session);
    }
    return true;
}

void LogWriter::WritePending()
{
    {
        pz::ThreadSyncLock guard(m_statusLock);
        m_pending.swap(m_writing);
        m_writeQueued = false;
    }
    for (pz::shared_ptr<datatypes::IData>& record : m_writing)
        m_binaryWriter.WriteData(record);
    m_writing.clear();
}

void LogWriter::SetAudioMuted(bool muted)
{
    pz::ThreadSyncLock operation(m_operationLock);
    if (!m_cameraRecorder)
        return;
    m_cameraRecorder->SetAudioMuted(muted);
    if (!muted)
        m_binaryWriter.AppendSoundMark();
}

void LogWriter::AddUserMetadata(const pz::StringA& key, const void* data, long size)
{
    pz::ThreadSyncLock guard(m_statusLock);
    if (m_status == ELogWriterStatus::Recording)
        m_binaryWriter.AddUserMetadata(key, data, size);
}

ELogWriterResponse LogWriter::AddListener(pz::weak_ptr<ILogWriterListener> listener)
{
    pz::ThreadSyncLock guard(m_listenerLock);
    const pz::shared_ptr<ILogWriterListener> live = listener.lock();
    if (!live)
        return ELogWriterResponse::InvalidListener;
    for (const pz::weak_ptr<ILogWriterListener>& entry : m_listeners) {
        if (entry.lock().get() == live.get())
            return ELogWriterResponse::AlreadyExists;
    }
    m_listeners.push_back(listener);
    return ELogWriterResponse::Success;
}

ELogWriterResponse LogWriter::RemoveListener(ILogWriterListener* listener)
{
    if (!listener)
        return ELogWriterResponse::InvalidListener;
    pz::ThreadSyncLock guard(m_listenerLock);
    for (pz::weak_ptr<ILogWriterListener>* entry = m_listeners.begin(); entry != m_listeners.end(); ++entry) {
        if (entry->lock().get() == listener) {
            m_listeners.erase(entry);
            return ELogWriterResponse::Success;
        }
    }
    return ELogWriterResponse::NotFound;
}

ELogWriterStatus LogWriter::GetStatus()
{
    pz::ThreadSyncLock guard(m_statusLock);
    return m_status;
}

pz::StringW LogWriter::GetLogPath()
{
    pz::ThreadSyncLock guard(m_statusLock);
    return m_logPath;
}

void LogWriter::OnRecordingInterrupted(livesensors::ECameraRecordingInterruptionReason reason)
{
    NotifyInterruption(ELogWriterInterruption::CameraRecordingInterrupted, pz::StringA(InterruptionText(reason)));
    StopRecording();
}

void LogWriter::OnRecordingStatusChanged(livesensors::RunningObject::EState state)
{
    const ELogWriterStatus status = StatusOfCameraState(state);
    if (status == ELogWriterStatus::Stopped && m_cameraRecorder)
        m_cameraRecorder->RemoveListener(this);
    if (status != GetStatus())
        SetNewStateAndNotify(status);
}

void LogWriter::SetStatus(ELogWriterStatus status)
{
    {
        pz::ThreadSyncLock guard(m_statusLock);
        m_status = status;
    }
    NotifyStatus(status);
}

void LogWriter::SetNewStateAndNotify(ELogWriterStatus status)
{
    pz::shared_ptr<pz::ThreadsPool::TSession> lastWrite;
    {
        pz::ThreadSyncLock guard(m_statusLock);
        m_status = status;
        // No write is queued once the status left Recording: the last one queued takes the rest.
        if (status == ELogWriterStatus::Stopped)
            lastWrite = m_lastWrite;
    }
    if (status == ELogWriterStatus::Stopped) {
        m_worker.Wait(lastWrite, -1);
        m_binaryWriter.FlushAll();
    }
    NotifyStatus(status);
}

void LogWriter::NotifyStatus(ELogWriterStatus status)
{
    pz::ThreadSyncLock guard(m_listenerLock);
    // By index: a listener may add listeners while it is told.
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        if (const pz::shared_ptr<ILogWriterListener> listener = m_listeners[i].lock())
            listener->OnLogWriterStatusChanged(status);
    }
}

void LogWriter::NotifyInterruption(ELogWriterInterruption kind, const pz::StringA& text)
{
    pz::ThreadSyncLock guard(m_listenerLock);
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        if (const pz::shared_ptr<ILogWriterListener> listener = m_listeners[i].lock())
            listener->OnLogWriterInterruption(kind, text);
    }
}

} // namespace datastorage
} // namespace esm
