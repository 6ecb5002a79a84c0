/*
 * Turns a record kind into either a fresh, empty record or a decoder for that record's class. Both
 * paths go through one switch, so a new kind is added in a single place and the two cannot
 * disagree. Records are made anew on each request, while decoders are created on first use and
 * then kept by the factory, so later callers share the same one. A kind without a class gives a
 * null pointer, which callers must expect.
 */
#include <EventSource/DataTypes/DataTypesFactory.h>
#include <EventSource/DataTypes/SharedDecoderFactory.h>

#include <EventSource/DataTypes/BaseData.h>
#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/EnvironmentRecords.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/DataTypes/SharedDecoder.h>

namespace esm {
namespace datatypes {

namespace {

// Carries a class as an empty value, so a generic lambda can learn the type from its argument
// without a record being constructed.
template <class T> struct TClassOf {
    using type = T;
};

// The one table from kinds to record classes: make(TClassOf<T>) for the kind's class, else
// none(). Kinds 0, 17 (the route object) and 19 (the audio frame) are never read from a recording.
template <class R, class Make, class None> R WithRecordClass(EDataType kind, Make make, None none)
{
    switch (kind) {
    case DT_Position: return make(TClassOf<Position>());
    case DT_DeviceAcceleration: return make(TClassOf<DeviceAcceleration>());
    case DT_DeviceRotationRate: return make(TClassOf<DeviceRotationRate>());
    case DT_VehicleAcceleration: return make(TClassOf<VehicleAcceleration>());
    case DT_VehicleRotationRate: return make(TClassOf<VehicleRotationRate>());
    case DT_MagneticField: return make(TClassOf<MagneticField>());
    case DT_Attitude: return make(TClassOf<Attitude>());
    case DT_Orientation: return make(TClassOf<Orientation>());
    case DT_BatteryInformation: return make(TClassOf<BatteryInformation>());
    case DT_Activity: return make(TClassOf<Activity>());
    case DT_Temperature: return make(TClassOf<Temperature>());
    case DT_CameraFrame: return make(TClassOf<CameraFrame>());
    case DT_Compass: return make(TClassOf<Compass>());
    case DT_MountInformation: return make(TClassOf<MountInformation>());
    case DT_HudRotation: return make(TClassOf<HudRotation>());
    case DT_Pressure: return make(TClassOf<Pressure>());
    case DT_UserData: return make(TClassOf<UserData>());
    default: return none();
    }
}

} // namespace

// The record comes back default-constructed, with timestamp 0 in the classes whose constructors
// pass one, ready to be filled by decoding.
pz::shared_ptr<IData> DataTypesFactory::CreateDataPtr(EDataType kind)
{
    // The result type is spelled out because each case makes a pointer to a different class, and
    // all of them have to convert to one type.
    return WithRecordClass<pz::shared_ptr<IData>>(
        kind,
        [](auto of) {
            using T = typename decltype(of)::type;
            return pz::shared_ptr<IData>(pz::make_shared<T>());
        },
        [] { return pz::shared_ptr<IData>(); });
}

SharedDecoderFactory::SharedDecoderFactory() = default;

SharedDecoderFactory::~SharedDecoderFactory() = default;

pz::shared_ptr<ISharedDecoder> SharedDecoderFactory::GetBaseDataDecoder()
{
    // Created once and held in m_baseDecoder, so each later call returns the same object.
    if (!m_baseDecoder)
        m_baseDecoder = SharedDecoder<BaseData>::Create();
    return m_baseDecoder;
}

pz::shared_ptr<ISharedDecoder> SharedDecoderFactory::GetInstanceDecoder(EDataType kind)
{
    const int32 at = static_cast<int32>(kind);
    // Checked before m_slots is indexed, since the kind may be a number cast from outside the
    // enum. A kind given a class above must also lie below kSlots to be reached here.
    if (at < 0 || at >= kSlots)
        return pz::shared_ptr<ISharedDecoder>();
    // Has to be a reference: the assignment below then fills the cache itself and not a local
    // copy.
    pz::shared_ptr<ISharedDecoder>& slot = m_slots[at];
    if (!slot) {
        // For a kind without a class the slot stays null, so the lookup runs again on the next
        // call and gives null again.
        slot = WithRecordClass<pz::shared_ptr<ISharedDecoder>>(
            kind, [](auto of) { return SharedDecoder<typename decltype(of)::type>::Create(); },
            [] { return pz::shared_ptr<ISharedDecoder>(); });
    }
    return slot;
}

} // namespace datatypes
} // namespace esm
