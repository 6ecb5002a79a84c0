#pragma once
// The optional camera recorder that writes the video part of a recording, and what it reports
// back. The engine has no implementation of it; an application may supply one.
#include <EventSource/LiveSensors/SensorTypes.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

namespace esm {
namespace livesensors {

// Why the camera recording stopped on its own; the log writer turns 0 to 9 into texts.
enum ECameraRecordingInterruptionReason : int32 {
    CameraInterruptionUnknown = 0,
    CameraInterruptionSensorStopped = 1,
    CameraInterruptionInBackground = 2,
    CameraInterruptionMultipleForegroundApps = 3,
    CameraInterruptionSystemPressure = 4,
    CameraInterruptionVideoInUse = 5,
    CameraInterruptionAudioInUse = 6,
    CameraInterruptionBadFilePath = 7,
    CameraInterruptionMaxDuration = 8,
    CameraInterruptionMaxFileSize = 9,
};

// Called on the camera recorder's own threads.
class ICameraRecorderListener {
public:
    virtual ~ICameraRecorderListener() = default;
    virtual void OnRecordingInterrupted(ECameraRecordingInterruptionReason reason) = 0;
    // 0 stopped, 1 starting, 2 running, 3 stopping, 4 pausing, 5 paused, 6 resuming.
    virtual void OnRecordingStatusChanged(RunningObject::EState state) = 0;
};

class ICameraRecorder : public pzAlloc {
public:
    // StartRecording's answer when the camera refuses to start (reported apart from other errors).
    static constexpr int kStartRefused = 8;

    virtual ~ICameraRecorder() = default;
    // 0 when registered.
    virtual int AddListener(pz::shared_ptr<ICameraRecorderListener> listener) = 0;
    virtual void RemoveListener(ICameraRecorderListener* listener) = 0;
    virtual void SetAudioMuted(bool muted) = 0;
    // The video goes to path (UTF-8); 0 when started, kStartRefused or another value otherwise.
    virtual int StartRecording(int width, int height, const pz::StringA& path, bool recordAudio, bool cameraOption, int, int) = 0;
    virtual int StopRecording() = 0;
    virtual int PauseRecording() = 0;
    virtual int ResumeRecording() = 0;
};

} // namespace livesensors
} // namespace esm
