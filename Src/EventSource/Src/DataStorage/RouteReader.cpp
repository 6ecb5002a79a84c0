// The route reader.
#include <EventSource/DataStorage/RouteReader.h>

#include <EventSource/RouteSimulator/RouteSimulator.h>

namespace esm {
namespace datastorage {

namespace {

constexpr int64 kStepMs = 16;

} // namespace

RouteReader::RouteReader(pz::shared_ptr<datatypes::IRouteObject> route)
{
    m_simulator = sim::IRouteSimulator::CreateRouteDemo();
    // -2 stands in for a simulator that could not be created, so the test below drops the route. A
    // null m_routeObject then means no data sets, id 0 and a duration of 0.
    const int started = m_simulator ? m_simulator->StartRouteDemo(route) : -2;
    // -2 and -3 for a route without a mode leave the simulator without a route; an unknown mode
    // (-3 as well) keeps it standing at the start.
    if (route && (started == 0 || (started == -3 && route->GetTransportMode() != datatypes::ETransportMode_Unknown)))
        m_routeObject = route;

    m_metadata.m_storageType = EStorageType::Simulation;
    m_metadata.m_dataSourceDescription = pz::StringA("Route log");
    m_metadata.m_dataTypes.push_back(TMetadata::TDataTypeEntry(datatypes::DT_Position, pz::StringW(u"Simulator position")));
    m_metadata.m_dataTypes.push_back(TMetadata::TDataTypeEntry(datatypes::DT_RouteObject, pz::StringW(u"Route")));
    // The simulation is laid on the system clock: it starts at the moment of construction, and
    // m_currentTime counts in the same absolute milliseconds.
    m_metadata.m_startTimestamp = sim::RouteSimulator::GetCurrentSystemTimestampMsec();
    m_metadata.m_endTimestamp = m_metadata.m_startTimestamp + (m_routeObject && m_simulator ? m_simulator->GetSimDurationInMillis() : 0);

    m_step = kStepMs;
    m_currentTime = m_metadata.m_startTimestamp;
}

bool RouteReader::Init(const pz::StringW&) { return true; }

uint64 RouteReader::GetId() const { return m_routeObject ? uint64(m_routeObject->GetId()) : 0; }

// An offset equal to the duration is still accepted; a larger one is refused and leaves the
// current time unchanged.
bool RouteReader::Seek(int64 offsetMs)
{
    if (offsetMs > m_metadata.GetDurationInMillis())
        return false;
    m_currentTime = m_metadata.m_startTimestamp + offsetMs;
    return true;
}

// The clock moves on by 16 ms even when no set could be made, so repeated calls do not stay stuck
// at one time.
pz::shared_ptr<DataSet> RouteReader::ReadNextDataSet()
{
    pz::shared_ptr<DataSet> set = CreateDataSet(m_currentTime);
    m_currentTime += m_step;
    return set;
}

pz::shared_ptr<DataSet> RouteReader::CreateDataSet(int64 timeMs)
{
    if (!m_routeObject || !m_simulator)
        return pz::shared_ptr<DataSet>();
    pz::shared_ptr<datatypes::IData> position = m_simulator->GetData(datatypes::DT_Position, timeMs);
    if (!position)
        return pz::shared_ptr<DataSet>();
    pz::shared_ptr<DataSet> set = pz::make_shared<DataSet>();
    if (!set)
        return set;
    set->m_timestamp = timeMs;
    set->m_data.push_back(position);
    // The route itself travels only with the set stamped exactly at the start. A Seek to offset 0
    // therefore delivers it again, while reading from a later offset goes without it.
    if (timeMs == m_metadata.m_startTimestamp)
        set->m_data.push_back(pz::shared_ptr<datatypes::IData>(m_routeObject));
    return set;
}

} // namespace datastorage
} // namespace esm
