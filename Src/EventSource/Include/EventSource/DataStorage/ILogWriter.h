#pragma once
// The recording engine as the recorder sees it: one log writer per recording, its statuses and
// what it tells its listeners.
#include <EventSource/DataStorage/LogWriterConfiguration.h>
#include <EventSource/DataTypes/IData.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

#include <functional>

namespace esm {
namespace datastorage {

enum class ELogWriterStatus : int32 {
    Unknown = 0, // a camera state outside the known ones
    Created = 1,
    Initializing = 2,
    Initialized = 3,
    Starting = 4,
    Recording = 5,
    Paused = 6,
    Pausing = 7,
    Resuming = 8,
    Stopped = 9,
    Stopping = 10,
};

enum class ELogWriterResponse : int32 {
    Success = 0,
    Error = -1,
    InvalidListener = -2,
    AlreadyExists = -4,
    NotFound = -5,
    CameraStartRefused = -6,
};

enum class ELogWriterInterruption : int32 {
    CameraRecordingInterrupted = 0,
};

class ILogWriterListener {
public:
    virtual ~ILogWriterListener() = default;
    virtual void OnLogWriterStatusChanged(ELogWriterStatus status) = 0;
    virtual void OnLogWriterInterruption(ELogWriterInterruption kind, pz::StringA text) = 0;
};

class ILogWriter : public pzAlloc {
public:
    // Empty when the configuration names no record kind.
    static pz::shared_ptr<ILogWriter> Produce(const TLogWriterConfiguration& configuration);
    // Does nothing; the callback is never called.
    static void ExportLog(const pz::StringW& path, const pz::StringW& target, const std::function<void(const pz::StringW&, int)>& callback);
    // Whole seconds of the recording's metadata duration; 0 for a file that is no readable recording.
    static long GetLogDurationInSeconds(const pz::StringW& path);

    virtual ~ILogWriter() = default;
    virtual bool PushData(pz::shared_ptr<datatypes::IData> record) = 0;
    virtual void SetAudioMuted(bool muted) = 0;
    virtual ELogWriterResponse StartRecording() = 0;
    virtual ELogWriterResponse PauseRecording() = 0;
    virtual ELogWriterResponse ResumeRecording() = 0;
    virtual ELogWriterResponse StopRecording() = 0;
    virtual ELogWriterResponse AddListener(pz::weak_ptr<ILogWriterListener> listener) = 0;
    virtual ELogWriterResponse RemoveListener(ILogWriterListener* listener) = 0;
    virtual void AddUserMetadata(const pz::StringA& key, const void* data, long size) = 0;
    virtual ELogWriterStatus GetStatus() = 0;
    virtual pz::StringW GetLogPath() = 0;
};

} // namespace datastorage
} // namespace esm
