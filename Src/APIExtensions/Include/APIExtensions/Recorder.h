#pragma once
// The recorder: it listens to a data source for the configured kinds and pushes each sample into
// a log writer, cuts long trips into records, keeps its folder within a disk budget by deleting
// old unprotected records, recovers records an earlier run left unfinished, and tells its progress
// listeners, on the API thread, of every status change and every finished record.
#include <API/Recorder.h>
#include <EventSource/DataStorage/ILogWriter.h>
#include <EventSource/DataStorage/LogWriterConfiguration.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>
#include <functional>
#include <memory>

namespace qorImpl {

// One stored progress listener; two are the same when they resolve to the same object.
struct SafeRecorderListener {
    bool Same(const qor::Listener<qor::IProgressListener>& other) const { return m_listener.getUid() == other.getUid(); }

    qor::Listener<qor::IProgressListener> m_listener;
};

class RecorderImpl : public qor::IRecorder,
                     public qor::sense::IDataSourceListener,
                     public esm::datastorage::ILogWriterListener,
                     public pz::enable_shared_from_this<RecorderImpl>,
                     public pzAlloc {
public:
    // What the data source holds: it refers to the recorder weakly, so the source never keeps the
    // recorder alive, and does nothing once the recorder is gone.
    class SenseProxyListener : public qor::sense::IDataSourceListener {
    public:
        explicit SenseProxyListener(pz::weak_ptr<RecorderImpl> recorder) : m_recorder(std::move(recorder)) {}
        using qor::sense::IDataSourceListener::onNewData;
        void onNewData(std::shared_ptr<qor::sense::IData> data) override;
        void onDataInterruptionEvent(qor::sense::EDataType kind, qor::sense::EDataInterruptionReason reason,
                                     bool flag) override;
        void onProgressChanged(long progress) override;

    private:
        pz::weak_ptr<RecorderImpl> m_recorder;
    };

    // The current UTC time in milliseconds since 1970; empty: the system clock. Tests set it.
    using TClock = std::function<int64()>;
    static TClock& ClockSeam();
    // Free bytes of the file system holding a path; empty: pz::System::FreeSpace. Tests set it.
    using TFreeSpace = std::function<int64(const wchar* path)>;
    static TFreeSpace& FreeSpaceSeam();
    // The log writer of a record; empty: esm::datastorage::ILogWriter::Produce. Tests set it.
    using TLogWriterFactory =
        std::function<pz::shared_ptr<esm::datastorage::ILogWriter>(const esm::datastorage::TLogWriterConfiguration&)>;
    static TLogWriterFactory& LogWriterSeam();

    // -15 without a configuration or a data source, -14 without memory; else Init's result, the
    // recorder being dropped when that is not 0.
    static int Produce(qor::IRecorder*& out, std::shared_ptr<qor::RecorderConfiguration> configuration);
    // The Camera kind is recorded or audio may be.
    static bool RecordCameraDataOrAudioData(const qor::RecorderConfiguration& configuration);
    static int64 DiskSpaceUsedPerSecond(const qor::RecorderConfiguration& configuration);
    // Bytes one record of chunkDurationSeconds takes: the room a start and each sample need.
    static int64 Budget(const qor::RecorderConfiguration& configuration);
    // What the log writer of a record under configuration is given.
    static esm::datastorage::TLogWriterConfiguration LogWriterConfiguration(const qor::RecorderConfiguration& configuration);
    // The registration parameters of a kind: the camera's for the Camera kind with a resolution,
    // else none.
    static qor::List<qor::Parameter> RegistrationParameters(qor::sense::EDataType kind,
                                                            qor::sense::EResolution::Enum resolution);

    // Made by Produce only (pz::make_shared); reads the folder's protected records.
    explicit RecorderImpl(std::shared_ptr<qor::RecorderConfiguration> configuration);
    ~RecorderImpl() override;
    RecorderImpl(const RecorderImpl&) = delete;
    RecorderImpl& operator=(const RecorderImpl&) = delete;

    // Owns itself, makes the proxy listener and recovers interrupted records: 0, -14 without memory.
    int Init();

    void StartAudioRecording() override;
    void StopAudioRecording() override;
    bool IsAudioRecording() override;
    int StartRecording() override;
    int StopRecording() override;
    int SetConfiguration(std::shared_ptr<qor::RecorderConfiguration> configuration) override;
    std::shared_ptr<qor::RecorderConfiguration> GetConfiguration() const override { return m_configuration; }
    int AddListener(qor::Listener<qor::IProgressListener> listener) override;
    int RemoveListener(qor::Listener<qor::IProgressListener> listener) override;
    qor::ERecorderStatus GetStatus() override { return m_status.load(std::memory_order_relaxed); }
    int64_t AddUserData(unsigned long identifier, const qor::IDataBuffer& data) override;
    void AddUserMetadata(const qor::IString& key, const qor::IDataBuffer& value) override;
    // Gives up the recorder's own reference: a running record goes on, registrations stay.
    void Release() override;
    int64_t DiskSpaceUsedPerSecond() const override;

    using qor::sense::IDataSourceListener::onNewData;
    void onDataInterruptionEvent(qor::sense::EDataType kind, qor::sense::EDataInterruptionReason reason,
                                 bool flag) override;
    void onNewData(std::shared_ptr<qor::sense::IData> data) override;
    void OnLogWriterStatusChanged(esm::datastorage::ELogWriterStatus status) override;
    void OnLogWriterInterruption(esm::datastorage::ELogWriterInterruption, pz::StringA) override {}

    // The source's latest record of kind as an engine record; empty when there is none.
    pz::shared_ptr<esm::datatypes::IData> GetLatestData(qor::sense::EDataType kind) const;

private:
    int InternalStart();
    int FailStart(int code);
    int InternalStop(bool restart);
    // Grants or refuses a change of status and tells the listeners of a granted one.
    bool updateStatus(qor::ERecorderStatus status);
    bool IsTimeToSaveRecord();
    // 0, or -9 after posting the low disk space completion.
    int CheckRecordingAllowance();
    int64 DiskSpaceLogsUsed(bool includeProtected) const;
    int64 DiskSpaceAvailable(bool includeProtected) const;
    void DoCleanup();
    void GetProtectedList();
    void RecoverOldLogs();
    void NotifyOnRecorderStatusChanged(qor::ERecorderStatus status);
    void NotifyComplete(int code, const qor::String& hint);
    pz::vector<SafeRecorderListener> CopyListeners();
    pz::StringW Folder() const;
    // The UTC clock.
    static int64 NowMs();
    static double NowSeconds();

    std::shared_ptr<qor::RecorderConfiguration> m_configuration;
    bool m_audioMuted = true;
    pz::shared_ptr<esm::datastorage::ILogWriter> m_logWriter;
    pz::ThreadSync m_listenersLock;
    pz::vector<SafeRecorderListener> m_listeners;
    pz::vector<pz::StringW> m_protectedLogs;
    pz::ThreadSync m_statusLock;
    std::atomic<qor::ERecorderStatus> m_status{qor::ERecorderStatus::Stopped};
    double m_recordStartSeconds = 0;
    bool m_dataInterrupted = false;
    pz::shared_ptr<RecorderImpl> m_self;
    std::shared_ptr<SenseProxyListener> m_proxyListener;
    // The camera interruption closed the record and nothing stopped the recorder since: only then
    // does the camera's return start a record.
    bool m_restartOnCameraReturn = false;
    // A saved record's successor is posted and has not started yet.
    bool m_nextRecordPosted = false;
};

} // namespace qorImpl
