/*
 * Feeds batches of input data to a map-matching engine and hands out what it matched. Init builds
 * the engine, ApplyTransformation posts batches to it and GetData queries it. A reopened map makes
 * MapUpdated replace the engine, so the other methods take a counted copy through GetMMPtr for
 * each use and must cope with finding none. The preferences that were set are kept in m_applied,
 * from which a replacement engine is given them again; m_engineLock guards both that record and
 * the engine pointer.
 */
#include <EventSource/EventSources/MMEventSource.h>

#include <API/Parameter.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>


namespace esm {
namespace eventsource {

using datatypes::EDataType;
using datatypes::ETransportMode;

namespace {

// In the order their effects are applied to a new engine.
const char* const kPreferenceKeys[MMEventSource::PreferenceCount] = {
    "improvedPositionUpdateFreq",    "improvedPositionDefTransportMode", "snapToMapLinkThreshold_Vehicle",
    "snapToMapLinkThreshold_Bike",   "preferRouteSnap",                  "playbackSpeedMultiplier",
};

// Passed to SetSnapThreshold, which takes the vehicle and the bike threshold together, in the
// place of the one that a preference does not concern.
constexpr int kKeepThreshold = 2147483647;

struct ModeText {
    const char* text;
    ETransportMode mode;
};
// Searched from the front in both directions, text to mode in SetPreferences and mode to text in
// ModeName, so the order counts: with "bike" ahead of "bicycle", a mode set as "bicycle" is read
// back as "bike".
const ModeText kModeTexts[] = {
    {"auto", datatypes::ETransportMode_Unknown}, {"pedestrian", datatypes::ETransportMode_Pedestrian},
    {"bike", datatypes::ETransportMode_Bike},    {"bicycle", datatypes::ETransportMode_Bike},
    {"car", datatypes::ETransportMode_Car},      {"truck", datatypes::ETransportMode_Truck},
};

// The text of a mode; the first of the table for modes with two.
const char* ModeName(ETransportMode mode)
{
    for (const ModeText& entry : kModeTexts)
        if (entry.mode == mode)
            return entry.text;
    // A mode without an entry reads the same as ETransportMode_Unknown.
    return "auto";
}

} // namespace

MMEventSource::MMEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource,
                             int statusUpdateFrequency, const PInputs& inputs)
    : CompositeEventSource(id, std::move(dataSource), inputs, statusUpdateFrequency, true),
      DBReader::IUpdateListener(true, false)
{
}

// The inputs are let go while the engine still exists. The reset takes the lock that GetMMPtr
// copies under; a copy handed out earlier keeps the engine alive until its holder drops it.
MMEventSource::~MMEventSource()
{
    ReleaseDependencies();
    pz::ThreadSyncLock lock(m_engineLock);
    m_engine.reset();
}

// Used by Init and again by MapUpdated, so each engine is built on database tools requested at
// that moment. The result can be null, which both callers check.
pz::shared_ptr<mm::IMapMatch> MMEventSource::CreateEngine()
{
    pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, DBReader::GetDBReaderSingleton());
    return mm::IMapMatch::CreateMapMatch(tools);
}

// Ids 19, 20 and 21 differ just in the third argument; for any other id the engine stays as it was
// created. It has to run on each new engine, the replacement included.
void MMEventSource::Configure(mm::IMapMatch& engine) const
{
    switch (static_cast<int>(m_metadata.GetEventSourceId())) {
    case 21:
        engine.Configure(30, datatypes::ETransportMode_Unknown, true, false, 350.0f, 100.0f);
        break;
    case 19:
    case 20:
        engine.Configure(30, datatypes::ETransportMode_Unknown, false, false, 350.0f, 100.0f);
        break;
    default:
        break;
    }
}

// Gives 0 on failure, otherwise the result of the base class.
int MMEventSource::Init()
{
    const int result = CompositeEventSource::Init();
    if (result == 0)
        return 0;
    pz::shared_ptr<mm::IMapMatch> engine = CreateEngine();
    if (!engine) {
        // The base class has already initialised by now, so its dependencies are given back before
        // the failure is reported.
        ReleaseDependencies();
        return 0;
    }
    {
        pz::ThreadSyncLock lock(m_engineLock);
        m_engine = engine;
        // A new engine has been given no preferences yet. Entries left from an earlier Init would
        // be replayed by MapUpdated although this engine never had them.
        m_applied = AppliedPreferences();
    }
    Configure(*engine);
    return result;
}

// The copy is made under the lock but used outside it, so an engine call never holds up
// MapUpdated, and the engine survives being replaced in the middle of a call.
pz::shared_ptr<mm::IMapMatch> MMEventSource::GetMMPtr() const
{
    pz::ThreadSyncLock lock(m_engineLock);
    return m_engine;
}

// A timestamp of 0 means now by the clock of the data source; with no source it is passed on as 0.
// The multiplier stays 1.0 unless there is a source whose storage type is other than 1, in which
// case its playback speed is used.
pz::shared_ptr<datatypes::IData> MMEventSource::GetData(EDataType kind, int64 timestamp) const
{
    pz::shared_ptr<datasource::IDataSource> source = GetDataSource();
    double multiplier = 1.0;
    if (source) {
        if (timestamp == 0)
            timestamp = source->GetCurrentTimestampInMillis();
        if (source->GetStorageType() != 1)
            multiplier = source->GetPlaybackSpeed();
    }
    pz::shared_ptr<mm::IMapMatch> engine = GetMMPtr();
    if (!engine)
        return pz::shared_ptr<datatypes::IData>();
    return engine->GetData(kind, static_cast<long>(timestamp), multiplier);
}

MMEventSource::PProducedDataTypes MMEventSource::ComputeProducedDataTypesWithDescription(const PKinds&) const
{
    PProducedDataTypes produced;
    produced.push_back(pz::pair<EDataType, pz::StringA>(datatypes::DT_Position, pz::StringA("MapMatchInfo")));
    return produced;
}

pz::StringA MMEventSource::GetTransformationDescription() const
{
    return pz::StringA("MM");
}

int MMEventSource::CanInitTransformer(const PKinds&)
{
    return 2;
}

// A batch that arrives while MapUpdated has no engine in place is dropped, yet the output kinds
// are returned all the same.
MMEventSource::PKinds MMEventSource::ApplyTransformation(const PBatch& batch)
{
    if (pz::shared_ptr<mm::IMapMatch> engine = GetMMPtr())
        engine->PostData(batch);
    return m_metadata.GetOutputDataTypes();
}

// Sends a single preference to the engine. SetPreferences and MapUpdated share it, so a replayed
// value takes the same path as one newly set.
void MMEventSource::Apply(mm::IMapMatch& engine, const AppliedPreferences& preferences, int which)
{
    switch (which) {
    case UpdateFreq:
        engine.SetMaxFreq(preferences.updateFreq);
        break;
    case DefTransportMode:
        engine.SetDefTransportMode(preferences.transportMode);
        break;
    case SnapVehicle:
        engine.SetSnapThreshold(preferences.snapVehicle, kKeepThreshold);
        break;
    case SnapBike:
        engine.SetSnapThreshold(kKeepThreshold, preferences.snapBike);
        break;
    case PreferRouteSnap:
        engine.SetAlwaysPutOnRoute(preferences.preferRouteSnap);
        break;
    case PlaybackSpeedMultiplier:
        engine.SetPlaybackSpeedMultiplier(preferences.playbackSpeedMultiplier);
        break;
    default:
        break;
    }
}

// Works in three steps: drop the old engine, prepare a new one with m_engineLock free, then
// publish it. In between GetMMPtr gives null, so GetData returns nothing rather than results from
// the old map.
void MMEventSource::MapUpdated(TUpdType kind)
{
    if (kind != eUpdWorldMapReopened)
        return;
    {
        pz::ThreadSyncLock lock(m_engineLock);
        // Without an engine there is nothing to replace; a map update must not create one that
        // Init did not.
        if (!m_engine)
            return;
        m_engine.reset();
    }
    pz::shared_ptr<mm::IMapMatch> engine = CreateEngine();
    if (engine) {
        // The new engine goes on as the old one did: the same configuration, the preferences and
        // the route, which the inputs hand on again only when it is another object.
        Configure(*engine);
        AppliedPreferences applied;
        {
            pz::ThreadSyncLock lock(m_engineLock);
            applied = m_applied;
        }
        // Runs after Configure, whose transport mode argument might otherwise displace a mode that
        // was set. Preferences never set are skipped, as their fields hold no chosen value.
        for (int which = 0; which < PreferenceCount; ++which)
            if (applied.set[which])
                Apply(*engine, applied, which);
        pz::shared_ptr<datatypes::IData> route;
        {
            pz::ThreadSyncLock lock(m_dataLock);
            route = m_latestData[datatypes::DT_RouteObject];
        }
        if (route)
            engine->PostData(PBatch{route});
    }
    // Published last, so other threads cannot reach an engine that still lacks its preferences or
    // route.
    pz::ThreadSyncLock lock(m_engineLock);
    m_engine = engine;
}

// Returns 0 in every case, also for a kind other than position or a missing engine. Entries are
// applied in list order, so of two with the same key the later one wins.
int MMEventSource::SetPreferences(EDataType kind, const datasource::PParameters& preferences)
{
    if (kind != datatypes::DT_Position)
        return 0;
    pz::shared_ptr<mm::IMapMatch> engine = GetMMPtr();
    if (!engine || !preferences.operator->())
        return 0;
    // One copy for the whole list: only the API thread sets preferences.
    AppliedPreferences applied;
    {
        pz::ThreadSyncLock lock(m_engineLock);
        applied = m_applied;
    }
    const int count = preferences->GetCount();
    for (int i = 0; i < count; ++i) {
        const qor::IParameter* parameter = preferences->GetItem(i);
        if (!parameter || parameter->GetKey().GetLength() == 0)
            continue;
        // The position of the key in kPreferenceKeys is the enumerator itself. An unknown key runs
        // the index up to PreferenceCount, which lands in the default branch and skips the entry.
        int which = 0;
        while (which < PreferenceCount && parameter->GetKey().CompareCaseSensitive(kPreferenceKeys[which]) != 0)
            ++which;
        switch (which) {
        case UpdateFreq:
            applied.updateFreq = static_cast<int32>(parameter->GetValueAsLargeInteger());
            break;
        case DefTransportMode: {
            qor::String text;
            parameter->GetValueAsString(*text.get());
            const ModeText* found = nullptr;
            for (const ModeText& entry : kModeTexts)
                if (text->CompareCaseSensitive(entry.text) == 0) {
                    found = &entry;
                    break;
                }
            // This continue belongs to the loop over the parameters: an unknown mode text leaves
            // the earlier mode in force and is not marked as set.
            if (!found)
                continue;
            applied.transportMode = found->mode;
            break;
        }
        case SnapVehicle:
            applied.snapVehicle = static_cast<int32>(parameter->GetValueAsLargeInteger());
            break;
        case SnapBike:
            applied.snapBike = static_cast<int32>(parameter->GetValueAsLargeInteger());
            break;
        case PreferRouteSnap:
            applied.preferRouteSnap = parameter->GetValueAsBool();
            break;
        case PlaybackSpeedMultiplier:
            applied.playbackSpeedMultiplier = parameter->GetValueAsReal();
            break;
        default:
            continue;
        }
        applied.set[which] = true;
        Apply(*engine, applied, which);
    }
    // Stored once the list is through, for MapUpdated to replay on the next engine.
    pz::ThreadSyncLock lock(m_engineLock);
    m_applied = applied;
    return 0;
}

// Reads the values back from the engine, not from m_applied, so defaults show up too. It reports
// the update frequency and the transport mode, both as text; the list is empty for other kinds or
// without an engine.
datasource::PParameters MMEventSource::GetPreferences(EDataType kind)
{
    datasource::PParameters list;
    if (kind != datatypes::DT_Position)
        return list;
    pz::shared_ptr<mm::IMapMatch> engine = GetMMPtr();
    if (!engine)
        return list;
    pz::StringA frequency;
    frequency.Format_("%u", static_cast<unsigned>(engine->GetMaxFreq()));
    list.push_back(qor::Parameter(qor::String(kPreferenceKeys[UpdateFreq]), qor::String(frequency.GetString())));
    list.push_back(qor::Parameter(qor::String(kPreferenceKeys[DefTransportMode]),
                                  qor::String(ModeName(engine->GetDefTransportMode()))));
    return list;
}

} // namespace eventsource
} // namespace esm
