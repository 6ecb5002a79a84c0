#pragma once
// The sensor fusion in the event-source graph: each update hands the merged records of its inputs
// (positions and, when present, device accelerations and rotation rates) to its fusion engine,
// and the fused records are read back for any time.
#include <EventSource/EventSources/CompositeEventSource.h>
#include <EventSource/SensorFusion/ISensorFusion.h>

namespace esm {
namespace eventsource {

class SFEventSource : public CompositeEventSource {
public:
    // Synchronous: the fusion runs inside the manager's tick.
    SFEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource, const PInputs& inputs,
                  int statusUpdateFrequency);
    // The engine goes before the composite base.
    ~SFEventSource() override;

    // 0 when the composite refuses; then the engine is made and set for the source's kind and id.
    int Init() override;
    // 0 as the time: the data source's current time.
    pz::shared_ptr<datatypes::IData> GetData(datatypes::EDataType kind, int64 timestamp) const override;
    PProducedDataTypes ComputeProducedDataTypesWithDescription(const PKinds& inputKinds) const override;
    pz::StringA GetTransformationDescription() const override;
    int CanInitTransformer(const PKinds& inputKinds) override;
    PKinds ApplyTransformation(const PBatch& batch) override;
    void PromoteToHighPrecision() override;

protected:
    // The engine Init stores.
    virtual pz::shared_ptr<sf::ISensorFusion> CreateEngine();

private:
    // Written only by Init, before the manager shares the source.
    pz::shared_ptr<sf::ISensorFusion> m_engine;
};

} // namespace eventsource
} // namespace esm
