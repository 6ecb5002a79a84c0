/*
 * Runs the batches of its inputs through a sensor-fusion engine and returns what the engine has
 * for a kind and time. The engine exists only after a successful Init; without it
 * ApplyTransformation drops the batch and GetData gives a null pointer. Which inputs suffice and
 * what they yield is answered by static functions of ISensorFusion, so those questions need no
 * engine.
 */
#include <EventSource/EventSources/SFEventSource.h>

namespace esm {
namespace eventsource {

SFEventSource::SFEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource,
                             const PInputs& inputs, int statusUpdateFrequency)
    : CompositeEventSource(id, std::move(dataSource), inputs, statusUpdateFrequency, true)
{
}

SFEventSource::~SFEventSource()
{
    m_engine.reset();
}

pz::shared_ptr<sf::ISensorFusion> SFEventSource::CreateEngine()
{
    return sf::ISensorFusion::CreateSensorFusion();
}

int SFEventSource::Init()
{
    const int result = CompositeEventSource::Init();
    if (result == 0)
        return 0;
    m_engine = CreateEngine();
    if (m_engine) {
        pz::shared_ptr<datasource::IDataSource> source = GetDataSource();
        // A playback replays one mount throughout.
        m_engine->SetAlwaysFixedMountMode(source && source->GetDataSourceType() == 1);
        // Event source 17 starts in precise mode; the others can be switched later by
        // PromoteToHighPrecision.
        m_engine->SetPrecisePositionMode(m_metadata.GetEventSourceId() == 17);
    }
    return result;
}

// Has no effect before Init, which sets the mode from the id anyway.
void SFEventSource::PromoteToHighPrecision()
{
    if (m_engine)
        m_engine->SetPrecisePositionMode(true);
}

pz::shared_ptr<datatypes::IData> SFEventSource::GetData(datatypes::EDataType kind, int64 timestamp) const
{
    if (!m_engine)
        return pz::shared_ptr<datatypes::IData>();
    // 0 asks for the present by the clock of the data source, and stays 0 if there is no source.
    if (timestamp == 0)
        if (pz::shared_ptr<datasource::IDataSource> source = GetDataSource())
            timestamp = source->GetCurrentTimestampInMillis();
    return m_engine->GetData(kind, static_cast<long>(timestamp));
}

SFEventSource::PProducedDataTypes SFEventSource::ComputeProducedDataTypesWithDescription(const PKinds& inputKinds) const
{
    return sf::ISensorFusion::ComputeProducedDataTypesWithDescription(inputKinds);
}

pz::StringA SFEventSource::GetTransformationDescription() const
{
    return sf::ISensorFusion::GetDescription();
}

int SFEventSource::CanInitTransformer(const PKinds& inputKinds)
{
    return sf::ISensorFusion::CanInitSF(inputKinds) ? 2 : 0;
}

SFEventSource::PKinds SFEventSource::ApplyTransformation(const PBatch& batch)
{
    if (m_engine)
        m_engine->PostData(batch);
    return m_metadata.GetOutputDataTypes();
}

} // namespace eventsource
} // namespace esm
