#pragma once
// Around a log writer: a listener that keeps every status and interruption with the thread that
// told it, a scripted camera recorder that answers as set and reports states and interruptions
// from a thread of its own, and a position that notes the thread and order of its first write.
#include <EventSource/DataStorage/ILogWriter.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/LiveSensors/ICameraRecorder.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qortest {

class LogWriterListenerRecorder : public esm::datastorage::ILogWriterListener {
public:
    struct TStatus {
        int status;
        std::thread::id thread;
    };

    // Runs inside each status notification, before it is kept.
    std::function<void(esm::datastorage::ELogWriterStatus)> m_onStatus;

    void OnLogWriterStatusChanged(esm::datastorage::ELogWriterStatus status) override
    {
        if (m_onStatus)
            m_onStatus(status);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statuses.push_back({static_cast<int>(status), std::this_thread::get_id()});
    }
    void OnLogWriterInterruption(esm::datastorage::ELogWriterInterruption kind, pz::StringA text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interruptions.emplace_back(static_cast<int>(kind), std::string(text.GetString()));
    }

    std::vector<int> Statuses() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> out;
        for (const TStatus& s : m_statuses)
            out.push_back(s.status);
        return out;
    }
    std::vector<TStatus> StatusesWithThreads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statuses;
    }
    std::vector<std::pair<int, std::string>> Interruptions() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_interruptions;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statuses.clear();
        m_interruptions.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<TStatus> m_statuses;
    std::vector<std::pair<int, std::string>> m_interruptions;
};

class ScriptedCameraRecorder : public esm::livesensors::ICameraRecorder {
public:
    struct TStart {
        int width, height;
        std::string path;
        bool recordAudio, cameraOption;
        int last1, last2;
    };

    // The answers to the writer's calls.
    std::atomic<int> m_addAnswer{0}, m_startAnswer{0}, m_stopAnswer{0}, m_pauseAnswer{0}, m_resumeAnswer{0};
    // With it set, a start reports state 2 (running) from the camera's thread before it answers.
    bool m_runOnStart = true;

    int AddListener(pz::shared_ptr<esm::livesensors::ICameraRecorderListener> listener) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back("add");
        if (m_addAnswer == 0)
            m_listener = listener;
        return m_addAnswer;
    }
    void RemoveListener(esm::livesensors::ICameraRecorderListener* listener) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back("remove");
        if (m_listener.get() == listener)
            m_removed = std::move(m_listener);
    }
    void SetAudioMuted(bool muted) override { Note(muted ? "muted" : "unmuted"); }
    int StartRecording(int width, int height, const pz::StringA& path, bool recordAudio, bool cameraOption, int a, int b) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back("start");
            m_starts.push_back({width, height, path.GetString(), recordAudio, cameraOption, a, b});
        }
        if (m_startAnswer == 0 && m_runOnStart)
            ReportState(2);
        return m_startAnswer;
    }
    int StopRecording() override { return Note("stop"), m_stopAnswer.load(); }
    int PauseRecording() override { return Note("pause"), m_pauseAnswer.load(); }
    int ResumeRecording() override { return Note("resume"), m_resumeAnswer.load(); }

    // Reports on the camera's own thread and waits for the writer to take it.
    void ReportState(int state)
    {
        OnCameraThread([state](esm::livesensors::ICameraRecorderListener& l) {
            l.OnRecordingStatusChanged(static_cast<esm::livesensors::RunningObject::EState>(state));
        });
    }
    void ReportInterruption(int reason)
    {
        OnCameraThread([reason](esm::livesensors::ICameraRecorderListener& l) {
            l.OnRecordingInterrupted(static_cast<esm::livesensors::ECameraRecordingInterruptionReason>(reason));
        });
    }
    std::thread::id LastReportThread() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reportThread;
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<TStart> Starts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_starts;
    }
    bool HasListener() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !!m_listener;
    }
    // Lets the writer go when a test ends without the camera's stop (the writer and the camera
    // otherwise hold each other).
    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listener.reset();
        m_removed.reset();
    }

private:
    void Note(const char* call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    void OnCameraThread(const std::function<void(esm::livesensors::ICameraRecorderListener&)>& report)
    {
        pz::shared_ptr<esm::livesensors::ICameraRecorderListener> listener;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            listener = m_listener;
        }
        if (!listener)
            return;
        std::thread camera([&] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_reportThread = std::this_thread::get_id();
            }
            report(*listener);
        });
        camera.join();
    }

    mutable std::mutex m_mutex;
    pz::shared_ptr<esm::livesensors::ICameraRecorderListener> m_listener;
    pz::shared_ptr<esm::livesensors::ICameraRecorderListener> m_removed; // let go outside the report
    std::vector<std::string> m_calls;
    std::vector<TStart> m_starts;
    std::thread::id m_reportThread;
};

// The order and thread of the writes: the log writer reads a record's time first when it writes
// it, and nothing before.
struct WriteLog {
    std::mutex mutex;
    std::vector<std::pair<long, std::thread::id>> firstTouches; // record time, thread
    // The first write waits this long, so that the others are still queued behind it.
    int firstDelayMs = 0;
};

class NotedPosition : public esm::datatypes::Position {
public:
    NotedPosition(WriteLog& log, long timestamp)
        : Position(timestamp, timestamp + 1, esm::datatypes::ELocationProvider(1), 52.5 + timestamp * 1e-7, 13.4, 30.0, 1.5, 10.0,
                   5.0, 6.0, 1.0, 2.0, esm::datatypes::EFixQuality(3)),
          m_log(log)
    {
    }
    long GetAcquisitionTimestamp() const override
    {
        const long time = Position::GetAcquisitionTimestamp();
        if (!m_touched.exchange(true)) {
            std::unique_lock<std::mutex> lock(m_log.mutex);
            if (m_log.firstTouches.empty() && m_log.firstDelayMs > 0) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(m_log.firstDelayMs));
                lock.lock();
            }
            m_log.firstTouches.emplace_back(time, std::this_thread::get_id());
        }
        return time;
    }

private:
    WriteLog& m_log;
    mutable std::atomic<bool> m_touched{false};
};

} // namespace qortest
