#pragma once
// One recording: the binary writer behind a small state machine (initialise, start, pause, resume,
// stop), pushed records written in push order on a worker thread of its own, listeners told of
// every status, and an optional camera recorder driven and followed.
//
// Locks: the operation lock (a whole start, pause, resume, stop or audio switch) is taken before
// the status lock or the listener lock; the status lock is never held while listeners run.
#include <EventSource/DataStorage/BinaryLogWriter.h>
#include <EventSource/DataStorage/ILogWriter.h>
#include <EventSource/LiveSensors/ICameraRecorder.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/ThreadsPool.h>

namespace esm {
namespace datastorage {

class LogWriter : public ILogWriter, public livesensors::ICameraRecorderListener, public pz::enable_shared_from_this<LogWriter> {
public:
    explicit LogWriter(const TLogWriterConfiguration& configuration);
    // Releases everything without finishing: the parts stay in the temporary folder.
    ~LogWriter() override;
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // What the binary writer is initialised with.
    static BinaryInitConfiguration InitConfiguration(const TLogWriterConfiguration& configuration);
    static ELogWriterStatus StatusOfCameraState(int32 state);
    // Empty for a reason outside 0 to 9.
    static const char* InterruptionText(int32 reason);

    bool PushData(pz::shared_ptr<datatypes::IData> record) override;
    void SetAudioMuted(bool muted) override;
    ELogWriterResponse StartRecording() override;
    ELogWriterResponse PauseRecording() override;
    ELogWriterResponse ResumeRecording() override;
    ELogWriterResponse StopRecording() override;
    ELogWriterResponse AddListener(pz::weak_ptr<ILogWriterListener> listener) override;
    ELogWriterResponse RemoveListener(ILogWriterListener* listener) override;
    void AddUserMetadata(const pz::StringA& key, const void* data, long size) override;
    ELogWriterStatus GetStatus() override;
    pz::StringW GetLogPath() override;

    void OnRecordingInterrupted(livesensors::ECameraRecordingInterruptionReason reason) override;
    void OnRecordingStatusChanged(livesensors::RunningObject::EState state) override;

private:
    // The binary writer, the camera registration and the worker; false when any fails.
    bool Initialize();
    // Status set under the status lock, then listeners told.
    void SetStatus(ELogWriterStatus status);
    // As SetStatus; Stopped first waits for the worker's queue to drain and finishes the files.
    void SetNewStateAndNotify(ELogWriterStatus status);
    // Pause or resume: from required, through first, to the plain writer's last status.
    ELogWriterResponse PauseOrResume(ELogWriterStatus required, ELogWriterStatus first, ELogWriterStatus plainLast, bool pause);
    // On the worker: the pending records, oldest first.
    void WritePending();
    void NotifyStatus(ELogWriterStatus status);
    void NotifyInterruption(ELogWriterInterruption kind, const pz::StringA& text);

    TLogWriterConfiguration m_configuration;
    BinaryLogWriter m_binaryWriter;
    pz::ThreadsPool m_worker;
    pz::shared_ptr<livesensors::ICameraRecorder> m_cameraRecorder;
    pz::ThreadSync m_operationLock;
    pz::ThreadSync m_statusLock;
    pz::ThreadSync m_listenerLock;
    ELogWriterStatus m_status = ELogWriterStatus::Created;
    pz::vector<pz::weak_ptr<ILogWriterListener>> m_listeners;
    // Under the status lock: the final path once the files exist; the records pushed and not yet
    // taken by the worker, in push order, with whether a write of them is queued; and the last
    // write queued (with one worker, once it is done every earlier one is, and nothing is left).
    pz::StringW m_logPath;
    pz::vector<pz::shared_ptr<datatypes::IData>> m_pending;
    bool m_writeQueued = false;
    pz::shared_ptr<pz::ThreadsPool::TSession> m_lastWrite;
    // The worker's: the records it writes now (kept to reuse its storage).
    pz::vector<pz::shared_ptr<datatypes::IData>> m_writing;
};

} // namespace datastorage
} // namespace esm
