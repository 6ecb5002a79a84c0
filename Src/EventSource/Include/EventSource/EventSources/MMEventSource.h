#pragma once
// The map matching in the event-source graph: each update hands the merged records of its inputs
// (the fused or raw position and the route) to its matching engine; the improved position is read
// back for any time; the application's positioning preferences go to the engine; a re-opened
// world map gets a new engine, set up as the one it replaces.
//
// Locks: m_engineLock only guards the engine pointer and the applied preferences; no engine is
// called under it. It comes after the composite's m_dataLock when a tick posts records.
#include <DBReader/UpdateListener.h>
#include <EventSource/EventSources/CompositeEventSource.h>
#include <EventSource/MapMatching/IMapMatch.h>

namespace esm {
namespace eventsource {

class MMEventSource : public CompositeEventSource, public DBReader::IUpdateListener {
public:
    // Synchronous; joins the process-wide reader's update listeners, last in their order.
    MMEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource, int statusUpdateFrequency,
                  const PInputs& inputs);
    // Lets go of the inputs, then of the engine; the update listener base leaves the reader.
    ~MMEventSource() override;

    // 0 when the composite refuses or no engine can be made; the engine is configured by the id.
    int Init() override;
    // 0 as the time: the data source's current time. Empty without an engine.
    pz::shared_ptr<datatypes::IData> GetData(datatypes::EDataType kind, int64 timestamp) const override;
    PProducedDataTypes ComputeProducedDataTypesWithDescription(const PKinds& inputKinds) const override;
    pz::StringA GetTransformationDescription() const override;
    int CanInitTransformer(const PKinds& inputKinds) override;
    PKinds ApplyTransformation(const PBatch& batch) override;
    // Kind 4 with an engine: a new engine, configured by the id and given the preferences applied
    // so far and the latest route.
    void MapUpdated(TUpdType kind) override;
    // Positions (kind 1) only; always 0.
    int SetPreferences(datatypes::EDataType kind, const datasource::PParameters& preferences) override;
    // The publication rate and the default transport mode, for positions (kind 1) only.
    datasource::PParameters GetPreferences(datatypes::EDataType kind) override;
    pz::shared_ptr<mm::IMapMatch> GetMMPtr() const override;

    // The preferences, in the order of the table the application knows.
    enum EPreference : int {
        UpdateFreq = 0,
        DefTransportMode,
        SnapVehicle,
        SnapBike,
        PreferRouteSnap,
        PlaybackSpeedMultiplier,
        PreferenceCount,
    };

protected:
    // A matching engine over the process-wide reader's toolbox for the shared slot.
    virtual pz::shared_ptr<mm::IMapMatch> CreateEngine();

private:
    // The last value applied for each preference since Init; one slot each.
    struct AppliedPreferences {
        bool set[PreferenceCount] = {};
        int32 updateFreq = 0;
        datatypes::ETransportMode transportMode = datatypes::ETransportMode_Unknown;
        int32 snapVehicle = 0;
        int32 snapBike = 0;
        bool preferRouteSnap = false;
        double playbackSpeedMultiplier = 1.0;
    };

    // The id's configuration; none for ids other than 19, 20 and 21.
    void Configure(mm::IMapMatch& engine) const;
    static void Apply(mm::IMapMatch& engine, const AppliedPreferences& preferences, int which);

    pz::shared_ptr<mm::IMapMatch> m_engine;
    mutable pz::ThreadSync m_engineLock;
    AppliedPreferences m_applied;
};

} // namespace eventsource
} // namespace esm
