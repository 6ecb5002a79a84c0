/*
 * Lets a test script the answers an engine gives and check afterwards which calls reached it, and
 * in what order. A call on a double is written to the journal first, then answered from a public
 * field the test has set or handed on to a base class. Since the doubles share one journal, its
 * lines give a single order across source, provider and event sources; the source and event
 * sources put their name in front. The journal is held by reference and so must outlive them. Only
 * the journal is locked: answer fields are plain members, to be set before another thread uses the
 * double.
 */
#pragma once
// Doubles of the engine behind an engine-backed API data source, each writing one line per call
// into a shared journal: a playback source over the engine's common base (its listener registry,
// latest records and data modifiers are the engine's own), a position provider over it, event
// sources that take preferences or keep the interface's defaults, and a public position whose
// fields and flags a test sets.
#include "support/DataSourceDoubles.h"

#include <API/DataSource.h>
#include <API/Parameter.h>
#include <API/Position.h>
#include <EventSource/DataSource/PlaybackDataSource.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/EventSources/IEventSource.h>
#include <EventSource/PositionProviders/IPositionProvider.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

class SenseCallJournal {
public:
    void Write(const std::string& line)
    {
        // Calls may come from several threads; without the lock two push_backs could corrupt the
        // vector.
        std::lock_guard<std::mutex> hold(m_lock);
        m_lines.push_back(line);
    }
    std::vector<std::string> Lines() const
    {
        // The copy is made while the lock is held, so a caller can walk the result while other
        // threads go on writing.
        std::lock_guard<std::mutex> hold(m_lock);
        return m_lines;
    }
    // The lines that start with prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        // Takes its snapshot through Lines() and does not lock here: std::mutex is not recursive,
        // so holding it around that call would lock it twice. A line shorter than the prefix does
        // not match, and an empty prefix matches every line.
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }
    void Clear()
    {
        // Lets a test drop the lines of its set-up and then check only what follows.
        std::lock_guard<std::mutex> hold(m_lock);
        m_lines.clear();
    }

private:
    // Mutable because the const readers must lock it too.
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// "key=value" per parameter, comma-separated.
inline std::string ParameterText(const qor::List<qor::Parameter>& parameters)
{
    // The text stays empty for a list without an object behind it, so journal lines built from it
    // then end in a space, as in "AddListener 3 " for kind 3. A test comparing whole lines must
    // include that space.
    std::string text;
    if (const qor::IList<qor::IParameter>* list = parameters.getConst())
        for (const qor::Parameter& parameter : list->ToStd()) {
            // An empty handle in the list is left out; going on would use a parameter that is not
            // there.
            if (!parameter.getConst())
                continue;
            qor::String value;
            if (qor::IString* out = value.get())
                parameter->GetValueAsString(*out);
            // An entry holds at least its "=", so text is empty only before the first one and the
            // comma lands only between entries: rate with 5 and mode with an empty value give
            // "rate=5,mode=". Commas and equals signs inside keys or values are not escaped.
            text += (text.empty() ? "" : ",") + parameter->GetKey().ConvertToString(0, -1) + "=" +
                    (value.getConst() ? value->ConvertToString(0, -1) : std::string());
        }
    return text;
}

inline qor::List<qor::Parameter> TextParameters(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // Pairs go in as given, with no check for repeated keys. Both texts pass through c_str(), so
    // they end at their first zero byte.
    qor::List<qor::Parameter> list;
    for (const auto& pair : pairs)
        list.push_back(qor::Parameter(qor::String(pair.first.c_str()), qor::String(pair.second.c_str())));
    return list;
}

// Engine type 1 (playback) or 0 (live); a live one keeps the interface's pause and resume.
class JournalEngineSource : public esm::datasource::IPlaybackDataSource, public TestDataSource {
public:
    // The type is fixed for the object's life and decides how pause and resume behave. The kinds
    // go to TestDataSource, which answers for availability.
    JournalEngineSource(SenseCallJournal& journal, std::string name, int type = 1,
                        const pz::vector<esm::datatypes::EDataType>& kinds = {esm::datatypes::DT_Position,
                                                                              esm::datatypes::DT_BatteryInformation})
        : TestDataSource(kinds), m_journal(journal), m_name(std::move(name)), m_type(type)
    {
    }

    int GetDataSourceType() override { return m_type; }
    esm::datasource::EPlayingStatus GetState() const override { return m_state; }
    bool IsDataTypeAvailable(esm::datatypes::EDataType kind) const override
    {
        Log("IsDataTypeAvailable " + std::to_string(int(kind)));
        // The base must be named here and in the other forwarding methods; a plain call would come
        // back to this override and recurse without end.
        return TestDataSource::IsDataTypeAvailable(kind);
    }
    pz::StringA GetDataTypeDescription(esm::datatypes::EDataType kind) override
    {
        // Ends in a two-byte UTF-8 character, so a caller that converts the text byte by byte
        // gives a visibly different result.
        return pz::StringA(("kind " + std::to_string(int(kind)) + " \xc3\xa9").c_str());
    }
    int SetPreferences(esm::datatypes::EDataType kind, const esm::datasource::PParameters& preferences) override
    {
        // Records the preferences but does not store them: GetPreferences answers with
        // m_preferences, which only the test fills. Setting and then getting therefore does not
        // return what was set.
        Log("SetPreferences " + std::to_string(int(kind)) + " " + ParameterText(preferences));
        return m_preferenceAnswer;
    }
    esm::datasource::PParameters GetPreferences(esm::datatypes::EDataType kind) override
    {
        Log("GetPreferences " + std::to_string(int(kind)));
        return m_preferences;
    }
    int AddListener(pz::weak_ptr<esm::datasource::IDataSourceListener> listener, esm::datatypes::EDataType kind,
                    const esm::datasource::PParameters& parameters) override
    {
        Log("AddListener " + std::to_string(int(kind)) + " " + ParameterText(parameters));
        return TestDataSource::AddListener(std::move(listener), kind, parameters);
    }
    int RemoveListener(esm::datasource::IDataSourceListener* listener, esm::datatypes::EDataType kind) override
    {
        Log("RemoveListener " + std::to_string(int(kind)));
        return TestDataSource::RemoveListener(listener, kind);
    }
    // The control calls answer m_controlAnswer and leave m_state alone, so a test that needs
    // GetState to change after a start must set it itself.
    bool StartSource() override { return Control("StartSource"); }
    bool StopSource() override { return Control("StopSource"); }
    // For type 0 the interface's own method answers, so m_controlAnswer has no effect and this
    // class writes no line.
    bool PauseSource() override { return m_type == 0 ? IDataSource::PauseSource() : Control("PauseSource"); }
    bool ResumeSource() override { return m_type == 0 ? IDataSource::ResumeSource() : Control("ResumeSource"); }
    void SetRoute(pz::shared_ptr<esm::datatypes::IRouteObject> route) override
    {
        Log("SetRoute");
        m_route = std::move(route);
    }
    void SetDataModifiers(esm::datatypes::EDataType kind, esm::datasource::PDataModifier modifier) override
    {
        // Must come before the move below: the name of the line depends on whether a modifier was
        // given, and a moved-from pointer would be logged as a clear.
        Log(std::string(modifier ? "SetDataModifiers " : "ClearDataModifiers ") + std::to_string(int(kind)));
        TestDataSource::SetDataModifiers(kind, std::move(modifier));
    }
    double GetPlaybackSpeed() override { return m_speed; }

    bool Seek(long offsetMs) override
    {
        // Any offset is taken, even a negative one or one beyond m_duration, and
        // GetCurrentOffsetInMillis then returns it.
        Log("Seek " + std::to_string(offsetMs));
        m_offset = offsetMs;
        return true;
    }
    long GetCurrentOffsetInMillis() override { return m_offset; }
    int GetTotalLogDurationInMillis() override { return m_duration; }
    // The engine's range, both ends allowed.
    bool SetPlaybackSpeed(double multiplier) override
    {
        // Written before the range check, so refused speeds show up too. std::to_string gives six
        // decimals: 0.5 is logged as "0.500000".
        Log("SetPlaybackSpeed " + std::to_string(multiplier));
        // The negated form also refuses NaN, for which both comparisons are false; testing for
        // below or above the range would let it through. A refused speed leaves m_speed as it was.
        if (!(multiplier >= 0.001 && multiplier <= 10.0))
            return false;
        m_speed = multiplier;
        return true;
    }
    void Step() override { Log("Step"); }
    pz::StringW GetPath() const override { return m_path; }
    uint64 GetStorageId() override { return 0; }
    esm::datastorage::ILogMetadata* GetLogMetadata() override { return nullptr; }
    void SetLoopMode(bool loop) override { Log(std::string("SetLoopMode ") + (loop ? "1" : "0")); }

    // The registrations of the kind in the engine's registry.
    size_t ListenersOf(esm::datatypes::EDataType kind) { return GetNumberOfListenerForDataType(kind); }

    esm::datasource::EPlayingStatus m_state = esm::datasource::EPlayingStatus(0);
    bool m_controlAnswer = true;
    int m_preferenceAnswer = 0;
    esm::datasource::PParameters m_preferences;
    double m_speed = 1.0;
    long m_offset = 0;
    int m_duration = 0;
    pz::StringW m_path;
    pz::shared_ptr<esm::datatypes::IRouteObject> m_route;

private:
    // Const so that const queries can log; the journal behind the reference can still be written.
    void Log(const std::string& call) const { m_journal.Write(m_name + " " + call); }
    bool Control(const char* call)
    {
        Log(call);
        return m_controlAnswer;
    }

    SenseCallJournal& m_journal;
    const std::string m_name;
    const int m_type;
};

// Takes preferences when it overrides them, answering m_answer; otherwise keeps the interface's.
class JournalEventSource : public esm::eventsource::IEventSource {
public:
    JournalEventSource(SenseCallJournal& journal, std::string name, bool overrides = true)
        : m_journal(journal), m_name(std::move(name)), m_overrides(overrides)
    {
    }
    const esm::eventsource::IEventSourceMetadata* GetMetadata() const override { return nullptr; }
    // Listeners are accepted but not kept, so this source delivers no events to them.
    int AddListener(pz::weak_ptr<esm::eventsource::IEventSourceListener>) override { return 0; }
    int RemoveListener(esm::eventsource::IEventSourceListener*) override { return 0; }
    pz::shared_ptr<esm::datatypes::IData> GetData(esm::datatypes::EDataType, int64) const override { return {}; }
    int SetPreferences(esm::datatypes::EDataType kind, const esm::datasource::PParameters& preferences) override
    {
        // Without overrides the interface answers: no line is written, and m_answer and m_last
        // play no part.
        if (!m_overrides)
            return IEventSource::SetPreferences(kind, preferences);
        m_journal.Write(m_name + " SetPreferences " + std::to_string(int(kind)) + " " + ParameterText(preferences));
        // Kept apart from m_preferences, so a test can check what was received without changing
        // what GetPreferences returns.
        m_last = preferences;
        return m_answer;
    }
    esm::datasource::PParameters GetPreferences(esm::datatypes::EDataType kind) override
    {
        if (!m_overrides)
            return IEventSource::GetPreferences(kind);
        m_journal.Write(m_name + " GetPreferences " + std::to_string(int(kind)));
        return m_preferences;
    }

    int m_answer = 0;
    esm::datasource::PParameters m_preferences;
    esm::datasource::PParameters m_last;

private:
    SenseCallJournal& m_journal;
    const std::string m_name;
    const bool m_overrides;
};

class JournalProvider : public esm::newdp::IPositionProvider {
public:
    // The two sources are stored as given, with no check that they are the same object. Only
    // playback decides the type: 1 when it is set, 0 when it is left out, whatever the engine
    // reports of itself.
    JournalProvider(SenseCallJournal& journal, pz::shared_ptr<esm::datasource::IDataSource> engine,
                    pz::shared_ptr<esm::datasource::IPlaybackDataSource> playback = {})
        : m_journal(journal), m_engine(std::move(engine)), m_playback(std::move(playback))
    {
    }
    int GetType() const override { return m_playback ? 1 : 0; }
    int Start() override
    {
        // Only records the call and answers; the engine source is not started from here.
        m_journal.Write("provider Start");
        return m_startAnswer;
    }
    int Stop() override { return 0; }
    int AttachPlannedRoute(pz::shared_ptr<esm::datatypes::IRouteObject>) override { return 0; }
    pz::shared_ptr<esm::datatypes::IData> GetRawData(esm::datatypes::EDataType kind) const override
    {
        m_journal.Write("provider GetRawData " + std::to_string(int(kind)));
        // Looked up with find, because operator[] is not available in a const method and would add
        // an empty entry. A kind the test did not fill gives a null pointer.
        const auto found = m_raw.find(int(kind));
        return found == m_raw.end() ? pz::shared_ptr<esm::datatypes::IData>() : found->second;
    }
    std::pair<pz::shared_ptr<esm::datatypes::IPosition>, bool> GetImprovedPosition() override
    {
        m_journal.Write("provider GetImprovedPosition");
        // The flag follows the pointer, so the pair cannot claim a position while holding none.
        return {m_improved, bool(m_improved)};
    }
    pz::shared_ptr<esm::datatypes::IData> GetMountInformation() const override
    {
        m_journal.Write("provider GetMountInformation");
        return m_mount;
    }
    pz::shared_ptr<esm::datasource::IDataSource> GetDataSource() const override { return m_engine; }
    pz::shared_ptr<esm::datasource::IPlaybackDataSource> GetPlaybackDataSource() const override { return m_playback; }
    pz::shared_ptr<esm::eventsource::IEventSource> GetSFEventSource() const override { return m_fusion; }
    pz::shared_ptr<esm::eventsource::IEventSource> GetMMEventSource() const override { return m_matching; }

    int m_startAnswer = 0;
    std::map<int, pz::shared_ptr<esm::datatypes::IData>> m_raw;
    pz::shared_ptr<esm::datatypes::IPosition> m_improved;
    pz::shared_ptr<esm::datatypes::IData> m_mount;
    pz::shared_ptr<esm::eventsource::IEventSource> m_fusion;
    pz::shared_ptr<esm::eventsource::IEventSource> m_matching;

private:
    SenseCallJournal& m_journal;
    pz::shared_ptr<esm::datasource::IDataSource> m_engine;
    pz::shared_ptr<esm::datasource::IPlaybackDataSource> m_playback;
};

// A public position; a flag false leaves its field to the engine's record.
class MockPositionRecord : public qor::sense::IPosition {
public:
    qor::sense::EDataType getType() const override { return m_type; }
    double getLatitude() const override { return m_latitude; }
    double getLongitude() const override { return m_longitude; }
    double getAltitude() const override { return m_altitude; }
    double getSpeed() const override { return m_speed; }
    double getCourse() const override { return m_course; }
    // Fixed, with no flag of its own. It equals none of the fixed numbers in ProducedPosition, so
    // a test can tell which record an accuracy came from.
    double getHorizontalAccuracy() const override { return 99.0; }
    int getFixQuality() const override { return m_fixQuality; }
    bool hasCoordinates() const override { return m_hasCoordinates; }
    bool hasAltitude() const override { return m_hasAltitude; }
    bool hasSpeed() const override { return m_hasSpeed; }
    bool hasCourse() const override { return m_hasCourse; }

    qor::sense::EDataType m_type = qor::sense::Position;
    // The getters do not look at the flags: with m_altitude 300 and m_hasAltitude false,
    // getAltitude still returns 300. A reader has to ask the flag first.
    double m_latitude = 0.0, m_longitude = 0.0, m_altitude = 0.0, m_speed = 0.0, m_course = 0.0;
    int m_fixQuality = -1;
    // Coordinates count as present from the start, so an untouched record states a position at 0,
    // 0.
    bool m_hasCoordinates = true, m_hasAltitude = false, m_hasSpeed = false, m_hasCourse = false;
};

// An engine position of the producers: provider 1, fix quality 1, every accuracy set.
inline pz::shared_ptr<esm::datatypes::Position> ProducedPosition(double latitude, double longitude)
{
    // Each call makes a new object, so changing one result does not touch another. The fixed
    // numbers all differ, which makes a mix-up between two fields show in a comparison.
    return pz::make_shared<esm::datatypes::Position>(5000, 4000, esm::datatypes::LP_Provider1, latitude, longitude,
                                                     120.0, 90.0, 15.0, 4.0, 6.0, 0.5, 3.0,
                                                     esm::datatypes::FQ_Quality1);
}

} // namespace qortest
