/*
 * Builds the fixed table that tells the manager how each event source id is made: from one raw
 * data kind or from other ids, by which transformation and at what update frequency. The
 * constructor fills the table once, and the lookups only read it. An entry's position is its id,
 * so the rows must stay in id order without gaps.
 */
#include <EventSource/EventSourceManager/EventSourceManagerMetadata.h>

namespace esm {
namespace eventsource {

using datatypes::EDataType;

namespace {

EEventSourceID Id(int id)
{
    return static_cast<EEventSourceID>(id);
}

EDataType Kind(int kind)
{
    return static_cast<EDataType>(kind);
}

} // namespace

// Mandatory ids go first, so CreateEventSource meets a missing one before it builds any optional
// input. For {0} and {1, 3} the list becomes (0, true), (1, false), (3, false).
EventSourceIdMetadata::InputDependency::InputDependency(std::initializer_list<int> mandatory,
                                                        std::initializer_list<int> optional)
    : m_isRaw(false)
{
    m_dependencies.reserve(mandatory.size() + optional.size());
    for (int id : mandatory)
        m_dependencies.push_back(pz::pair<EEventSourceID, bool>(Id(id), true));
    for (int id : optional)
        m_dependencies.push_back(pz::pair<EEventSourceID, bool>(Id(id), false));
}

EventSourceIdMetadata::EventSourceIdMetadata(EEventSourceID id, InputDependency input, ETransformation transformation,
                                             const char* description, int32 statusUpdateFrequency,
                                             std::initializer_list<EDataType> produced)
    : m_id(id), m_inputDependency(std::move(input)), m_transformation(transformation), m_description(description),
      m_statusUpdateFrequency(statusUpdateFrequency)
{
    for (EDataType kind : produced)
        m_producedDataTypes.push_back(kind);
}

EventSourceManagerMetadata::EventSourceManagerMetadata()
{
    using Input = EventSourceIdMetadata::InputDependency;
    const ETransformation composite = Transformation_Composite;
    m_entries.reserve(kEventSourceCount);
    const auto raw = [&](int id, int kind, const char* description) {
        // CreateEventSource does not hand the frequency 0 on to the source it makes for a raw
        // entry.
        m_entries.push_back(EventSourceIdMetadata(Id(id), Input(Kind(kind)), composite, description, 0));
    };
    raw(0, 1, "Position");
    raw(1, 2, "Device acceleration");
    raw(2, 4, "Vehicle acceleration");
    raw(3, 3, "Device rotation rate");
    raw(4, 5, "Vehicle rotation rate");
    raw(5, 6, "Magnetic field");
    raw(6, 7, "Attitude");
    raw(7, 8, "Orientation");
    raw(8, 9, "Battery information");
    raw(9, 10, "Activity");
    raw(10, 11, "Temperature");
    raw(11, 12, "Camera frame");
    raw(12, 13, "Compass");
    // The second number is a data kind, not an event source id: this 16 has nothing to do with the
    // entry 16 that other rows depend on.
    raw(13, 16, "Pressure");
    // The produced kinds become the filter's list of kinds to let through. With frequency 40, a
    // tick 30 after the last update is skipped and one at 40 runs.
    m_entries.push_back(EventSourceIdMetadata(Id(14), Input({16}, {}), Transformation_Filter, "Mount info", 40,
                                              {datatypes::DT_MountInformation}));
    // With no mandatory input, a data source that offers only some of these kinds is enough.
    // Frequency 0 lets every tick through NeedsUpdate.
    m_entries.push_back(EventSourceIdMetadata(Id(15), Input({}, {0, 1, 3, 5, 6, 7, 8, 10, 12}), composite,
                                              "ALL DEVICE SERSORS", 0));
    m_entries.push_back(EventSourceIdMetadata(Id(16), Input({0}, {1, 3}), Transformation_SensorFusion,
                                              "SF (position + acceleration + rotation + compass + battery)", 10));
    m_entries.push_back(EventSourceIdMetadata(Id(17), Input({0}, {1, 3}), Transformation_SensorFusion,
                                              "SF_ADAS (position + acceleration + rotation + compass + battery)", 10));
    raw(18, 17, "Route");
    m_entries.push_back(EventSourceIdMetadata(Id(19), Input({16, 18}, {}), Transformation_MapMatching,
                                              "MM ( SF (position + acceleration + rotation + compass) ) ", 10));
    m_entries.push_back(EventSourceIdMetadata(Id(20), Input({0, 18}, {}), Transformation_MapMatching,
                                              "MM ( Position + Route - simulation ) ", 10));
    m_entries.push_back(EventSourceIdMetadata(Id(21), Input({0, 18}, {}), Transformation_MapMatching,
                                              "MM_ADAS ( Position + Route - simulation ) ", 10));
}

const EventSourceIdMetadata* EventSourceManagerMetadata::GetEventSourceTypeMetadata(EEventSourceID id) const
{
    const int index = static_cast<int>(id);
    // Keeps the index inside the table: -1 or 22 gives null, which CreateEventSource answers with
    // code 3. The pointer returned otherwise points into m_entries and must not outlive this
    // object.
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return nullptr;
    return &m_entries[index];
}

pz::vector<pz::pair<EEventSourceID, pz::StringA>> EventSourceManagerMetadata::GetAvailableEventSources() const
{
    pz::vector<pz::pair<EEventSourceID, pz::StringA>> list;
    list.reserve(m_entries.size());
    // Lists the whole table, whether or not a given data source can feed the entry.
    for (const EventSourceIdMetadata& entry : m_entries)
        list.push_back(pz::pair<EEventSourceID, pz::StringA>(entry.m_id, entry.m_description));
    return list;
}

} // namespace eventsource
} // namespace esm
