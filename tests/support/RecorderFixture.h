/*
 * Drives a recorder by hand through replaced clock, free-space and log-writer hooks, so a test
 * decides when time passes and when notifications run. Registrations reach JournalSource, which
 * notes them before it answers or hands them on, and what the recorder reports back collects in
 * ProgressJournal. When the scripted writer is in use, its calls and answers go through the one
 * WriterScript that the fixture owns. Posted work runs on a tick of the main timer, so a test
 * acts, ticks and then reads the journals. The hooks capture the fixture and are cleared in
 * TearDown before it goes.
 */
#pragma once
// A recorder over an application-fed source that journals its registrations, in a temporary
// records folder, with the UTC clock and the free space set by the test and the main timer ticked
// by hand; a scripted log writer stands in for the real one where a test asks for it.
#include "support/BinaryLogWriterFixture.h"
#include "support/SdkObjectTest.h"
#include <APIExtensions/Recorder.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/ExternalDataSource.h>
#include <EventSource/ExternalSensorData.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

namespace sense = qor::sense;

// Keeps the order and any duplicates of the numbers given: {0, 4, 8} gives a list of three, and an
// empty initializer gives an empty list rather than a null one.
inline qor::List<sense::EDataType> SenseKinds(std::initializer_list<int> kinds)
{
    qor::List<sense::EDataType> list(new qorImpl::CListImpl<sense::EDataType, sense::EDataType>(), qor::AdoptTag{});
    for (const int kind : kinds)
        list.get()->AppendItem(sense::EDataType(kind));
    return list;
}

// An application-fed source that notes every registration and may answer one kind as told.
class JournalSource : public qorImpl::ExternalDataSource {
public:
    struct TCall {
        std::string what; // "add" or "remove"
        int kind;
        std::vector<std::string> parameters; // "key=value=name"
    };
    using ExternalDataSource::ExternalDataSource;
    using ExternalDataSource::removeListener;

    // Read from the field on each call, so a test can change the reported type after the source
    // was made.
    int getDataSourceType() const override { return m_type; }
    int addListener(TListener listener, sense::EDataType kind, const qor::List<qor::Parameter>& parameters,
                    bool direct) override
    {
        TCall call{"add", int(kind), {}};
        // A null list is accepted and noted as a call without parameters.
        if (parameters.getConst())
            for (const qor::Parameter& parameter : parameters->ToStd()) {
                qor::String value;
                parameter->GetValueAsString(*value.get());
                call.parameters.push_back(parameter->GetKey().ConvertToString(0, -1) + "=" +
                                          value->ConvertToString(0, -1) + "=" + parameter->GetName().ConvertToString(0, -1));
            }
        // Noted before the answer is chosen, so a registration that gets a scripted answer is in
        // the journal as well.
        m_calls.push_back(call);
        m_last = listener;
        // A scripted answer returns without calling the base class, so the listener is not
        // registered for that kind whatever the number says. Kinds without an entry in m_answers
        // take the real path.
        const auto answer = m_answers.find(int(kind));
        if (answer != m_answers.end())
            return answer->second;
        return ExternalDataSource::addListener(listener, kind, parameters, direct);
    }
    int removeListener(TListener listener, sense::EDataType kind) override
    {
        m_calls.push_back({"remove", int(kind), {}});
        return ExternalDataSource::removeListener(listener, kind);
    }
    // Only the call and the kind, such as "add 8" then "remove 8"; the parameters are read from
    // m_calls. Reading does not empty the journal.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        for (const TCall& call : m_calls)
            out.push_back(call.what + " " + std::to_string(call.kind));
        return out;
    }
    // The recorder's listener as the source holds it.
    sense::IDataSourceListener* Listener() const { return m_last.getRawPointer(); }

    std::vector<TCall> m_calls;
    std::map<int, int> m_answers;
    int m_type = 1;
    // Replaced by each addListener and not cleared by removeListener, so it still names the last
    // listener after its removal.
    TListener m_last;
};

// What a recorder's progress listener heard: "status N" and "complete CODE HINT".
class ProgressJournal : public qor::IProgressListener {
public:
    void notifyStart(bool) override { m_events.push_back("start"); }
    void notifyStatusChanged(int status) override { m_events.push_back("status " + std::to_string(status)); }
    void notifyComplete(int result, qor::String hint) override
    {
        // A null hint is written as nothing, which leaves the separating space at the end: result
        // 0 gives "complete 0 ".
        m_events.push_back("complete " + std::to_string(result) + " " + (hint.getConst() ? hint->ConvertToString(0, -1) : ""));
    }
    // Leaves the journal empty, so each call returns only what came since the one before.
    std::vector<std::string> Take() { return std::exchange(m_events, {}); }
    std::vector<std::string> m_events;
};

// The log writer as a test scripts it.
struct WriterScript {
    // When false the writer hook returns a null pointer in place of a writer.
    bool produce = true;
    esm::datastorage::ELogWriterResponse addListener = esm::datastorage::ELogWriterResponse::Success;
    esm::datastorage::ELogWriterResponse start = esm::datastorage::ELogWriterResponse::Success;
    // Independent of the value in start: a test can have Recording reported by a start that
    // answers with an error, or a successful start that reports nothing.
    bool reportRecording = true;
    bool reportStopped = true;
    std::string path = "/records/r.xq";
    qor::IRecorder* recorder = nullptr; // its status is noted with each metadata entry
    std::vector<esm::datastorage::TLogWriterConfiguration> configurations;
    std::vector<std::string> calls;
};

// Holds the script by reference, so the calls stay readable after the writer is gone, and the
// script must outlive every writer made from it.
class ScriptedWriter : public esm::datastorage::ILogWriter {
public:
    explicit ScriptedWriter(WriterScript& script) : m_script(script) {}
    bool PushData(pz::shared_ptr<esm::datatypes::IData> record) override
    {
        m_script.calls.push_back("push " + std::to_string(int(record->GetType())));
        return true;
    }
    void SetAudioMuted(bool muted) override { m_script.calls.push_back(std::string("muted ") + (muted ? "1" : "0")); }
    esm::datastorage::ELogWriterResponse StartRecording() override
    {
        m_script.calls.push_back("start");
        // The listener is called from inside StartRecording, before the caller has its return
        // value.
        if (m_script.reportRecording)
            Report(esm::datastorage::ELogWriterStatus::Recording);
        return m_script.start;
    }
    esm::datastorage::ELogWriterResponse PauseRecording() override { return esm::datastorage::ELogWriterResponse::Error; }
    esm::datastorage::ELogWriterResponse ResumeRecording() override { return esm::datastorage::ELogWriterResponse::Error; }
    esm::datastorage::ELogWriterResponse StopRecording() override
    {
        m_script.calls.push_back("stop");
        // As with the start, the report arrives before StopRecording returns; without it the
        // caller gets Success but no Stopped status.
        if (m_script.reportStopped)
            Report(esm::datastorage::ELogWriterStatus::Stopped);
        return esm::datastorage::ELogWriterResponse::Success;
    }
    esm::datastorage::ELogWriterResponse AddListener(pz::weak_ptr<esm::datastorage::ILogWriterListener> listener) override
    {
        // Stored even when the scripted answer is an error, so later reports still reach this
        // listener.
        m_listener = listener;
        return m_script.addListener;
    }
    esm::datastorage::ELogWriterResponse RemoveListener(esm::datastorage::ILogWriterListener*) override
    {
        return esm::datastorage::ELogWriterResponse::Success;
    }
    void AddUserMetadata(const pz::StringA& key, const void* data, long size) override
    {
        // Asked at the moment of the call, which shows in what state the recorder was when it
        // wrote the entry. Without a recorder in the script the status is "?", as in "meta k=v in
        // ?".
        const std::string status = m_script.recorder ? std::to_string(int(m_script.recorder->GetStatus())) : "?";
        m_script.calls.push_back("meta " + std::string(key.GetString()) + "=" +
                                 std::string(static_cast<const char*>(data), size_t(size)) + " in " + status);
    }
    esm::datastorage::ELogWriterStatus GetStatus() override { return esm::datastorage::ELogWriterStatus::Unknown; }
    pz::StringW GetLogPath() override { return RecordsFolder::Wide(m_script.path); }
    void Report(esm::datastorage::ELogWriterStatus status)
    {
        // The lock keeps the listener alive during the call; once it has expired, the report is
        // dropped.
        if (const pz::shared_ptr<esm::datastorage::ILogWriterListener> listener = m_listener.lock())
            listener->OnLogWriterStatusChanged(status);
    }

private:
    WriterScript& m_script;
    pz::weak_ptr<esm::datastorage::ILogWriterListener> m_listener;
};

class RecorderTest : public SdkObjectTest {
protected:
    void SetUp() override
    {
        SdkObjectTest::SetUp();
        m_timer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_timer, nullptr);
        // Reads m_nowMs at each call, so a change to the field is seen by a recorder that already
        // exists.
        qorImpl::RecorderImpl::ClockSeam() = [this] { return m_nowMs; };
        qorImpl::RecorderImpl::FreeSpaceSeam() = [this](const wchar* path) {
            m_freeSpacePaths.push_back(RecordsFolder::Narrow(pz::StringW(path)));
            return m_freeSpace;
        };
        m_source = std::make_shared<JournalSource>(SenseKinds({0, 4, 8}));
        m_source->start();
        m_progress = std::make_shared<ProgressJournal>();
    }
    void TearDown() override
    {
        // The order matters: the recorder is released first, then one tick runs what it had posted
        // while the hooks and the source are still in place. Only after that are they taken away.
        ReleaseRecorder();
        Tick();
        qorImpl::RecorderImpl::ClockSeam() = nullptr;
        qorImpl::RecorderImpl::FreeSpaceSeam() = nullptr;
        qorImpl::RecorderImpl::LogWriterSeam() = nullptr;
        m_source.reset();
        // Its configurations hold strings of the platform heap, which must be empty by now.
        m_script = WriterScript();
        SdkObjectTest::TearDown();
    }
    // One host tick: every posted notification and start runs.
    void Tick() { m_timer->TimerEvent(); }
    std::vector<std::string> Events()
    {
        // Notifications are posted, so without this tick the latest ones would be missing from the
        // result.
        Tick();
        return m_progress->Take();
    }

    std::shared_ptr<qor::RecorderConfiguration> Config(std::initializer_list<int> kinds = {8}) const
    {
        auto config = std::make_shared<qor::RecorderConfiguration>();
        config->dataSource = m_source;
        config->folder = qor::String(m_records.Path().c_str());
        config->dataTypes = SenseKinds(kinds);
        config->minDurationSeconds = 0;
        return config;
    }
    // A recorder with the progress journal as its listener.
    qorImpl::RecorderImpl& Make(std::shared_ptr<qor::RecorderConfiguration> config)
    {
        // One recorder at a time: the reference returned by an earlier Make is no longer to be
        // used. The progress journal is shared and not emptied here, so events of the earlier
        // recorder stay until taken.
        ReleaseRecorder();
        qor::IRecorder* made = nullptr;
        EXPECT_EQ(qorImpl::RecorderImpl::Produce(made, std::move(config)), 0);
        m_recorder = static_cast<qorImpl::RecorderImpl*>(made);
        EXPECT_EQ(m_recorder->AddListener(qor::Listener<qor::IProgressListener>(m_progress)), 0);
        return *m_recorder;
    }
    void ReleaseRecorder()
    {
        if (m_recorder)
            m_recorder->Release();
        // Cleared so that a second call, such as the one in TearDown after a test released the
        // recorder itself, does nothing.
        m_recorder = nullptr;
    }
    void UseScriptedWriter()
    {
        qorImpl::RecorderImpl::LogWriterSeam() = [this](const esm::datastorage::TLogWriterConfiguration& configuration) {
            // Noted before the produce check, so a refused request for a writer is counted too.
            m_script.configurations.push_back(configuration);
            if (!m_script.produce)
                return pz::shared_ptr<esm::datastorage::ILogWriter>();
            return pz::shared_ptr<esm::datastorage::ILogWriter>(pz::make_shared<ScriptedWriter>(m_script));
        };
    }
    // A position sample at the recorder's clock, which then moves on by stepMs.
    bool Push(long stepMs = 100)
    {
        const bool pushed = m_source->pushData(
            std::make_shared<ExternalPosition>(m_nowMs, 52.5, 13.4, 30.0, 90.0, 10.0, 1.0, 5.0, 8.0, 2.0));
        // The clock moves even when the push was refused. With the defaults the first sample is
        // stamped 1700000000000 and the next 1700000000100.
        m_nowMs += stepMs;
        return pushed;
    }
    std::vector<std::string> FolderFiles() const
    {
        std::vector<std::string> out;
        // With the error code a folder that cannot be opened gives an empty result instead of an
        // exception.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_records.Path(), ec))
            if (entry.is_regular_file())
                out.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting lets tests compare the whole list.
        std::sort(out.begin(), out.end());
        return out;
    }

    RecordsFolder m_records;
    pz::MultiTimer* m_timer = nullptr;
    int64 m_nowMs = 1700000000000;
    // 1099511627776; the cast comes before the shift because 40 is too far for a 32-bit int.
    int64 m_freeSpace = int64(1) << 40;
    std::vector<std::string> m_freeSpacePaths;
    std::shared_ptr<JournalSource> m_source;
    std::shared_ptr<ProgressJournal> m_progress;
    qorImpl::RecorderImpl* m_recorder = nullptr;
    WriterScript m_script;
};

} // namespace qortest
