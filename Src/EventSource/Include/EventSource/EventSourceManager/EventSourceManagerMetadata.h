#pragma once
// The fixed catalogue of event sources: for each id what it reads, the transformation that builds
// it, its description and its status update frequency.
#include <EventSource/DataTypes/DataType.h>
#include <EventSource/EventSources/EventSourceID.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <initializer_list>

namespace esm {
namespace eventsource {

// The class built for a catalogue id.
enum ETransformation : int32 {
    Transformation_Composite = 0, // a simple source over a raw input, else a composite
    Transformation_Filter = 1,
    Transformation_SensorFusion = 2,
    Transformation_MapMatching = 3,
};

class EventSourceIdMetadata {
public:
    class InputDependency {
    public:
        // A raw dependency on the data source's records of kind.
        explicit InputDependency(datatypes::EDataType kind) : m_dataType(kind), m_isRaw(true) {}
        // Mandatory ids first, then optional ones, each in the order given.
        InputDependency(std::initializer_list<int> mandatory, std::initializer_list<int> optional);

        bool IsRawDependency() const { return m_isRaw; }
        datatypes::EDataType GetDataType() const { return m_dataType; }
        // (id, mandatory) pairs.
        const pz::vector<pz::pair<EEventSourceID, bool>>& GetDependencies() const { return m_dependencies; }

    private:
        datatypes::EDataType m_dataType = datatypes::DT_Unknown;
        pz::vector<pz::pair<EEventSourceID, bool>> m_dependencies;
        bool m_isRaw;
    };

    EventSourceIdMetadata(EEventSourceID id, InputDependency input, ETransformation transformation,
                          const char* description, int32 statusUpdateFrequency,
                          std::initializer_list<datatypes::EDataType> produced = {});

    EEventSourceID m_id;
    InputDependency m_inputDependency;
    ETransformation m_transformation;
    pz::StringA m_description;
    int32 m_statusUpdateFrequency;
    pz::vector<datatypes::EDataType> m_producedDataTypes;
};

class EventSourceManagerMetadata {
public:
    static constexpr int kEventSourceCount = 22;

    EventSourceManagerMetadata();
    // The entry of id; null outside 0..21.
    const EventSourceIdMetadata* GetEventSourceTypeMetadata(EEventSourceID id) const;
    pz::vector<pz::pair<EEventSourceID, pz::StringA>> GetAvailableEventSources() const;

private:
    pz::vector<EventSourceIdMetadata> m_entries;
};

} // namespace eventsource
} // namespace esm
