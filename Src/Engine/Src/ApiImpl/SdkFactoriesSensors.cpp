// The SDK's factories of the application-fed sensor records and their data-type lists. A record is
// made together with its shared-ownership block and handed out only through the caller's shared
// pointer: the plain out pointer is never written.
#include "SdkFactories.h"

#include <API/String.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <EventSource/ExternalSensorData.h>

namespace qorImpl {

namespace sdk_factories_sensors {
// The maker's record replaces what shared held; 0 unless the maker failed or made nothing.
template <class R> int Record(std::shared_ptr<R>& shared, int result, std::shared_ptr<R> made)
{
    shared = std::move(made);
    if (result == 0 && !shared)
        return -14;
    return result;
}
} // namespace sdk_factories_sensors

using sdk_factories_sensors::Record;

int CSdk::Produce(qor::IList<qor::sense::EDataType>*& out)
{
    return sdk_factories::Made(out, new CListImpl<qor::sense::EDataType, qor::sense::EDataType>());
}

int CSdk::Produce(qor::sense::IPosition*&, int64_t time, double latitude, double longitude, double altitude,
                  double course, double speed, double speedAccuracy, double horizontalAccuracy,
                  double verticalAccuracy, double courseAccuracy, std::shared_ptr<qor::sense::IPosition>& shared)
{
    std::shared_ptr<qor::sense::IPosition> made;
    const int result = ExternalPosition::Make(made, time, latitude, longitude, altitude, course, speed, speedAccuracy,
                                              horizontalAccuracy, verticalAccuracy, courseAccuracy);
    return Record(shared, result, std::move(made));
}
int CSdk::Produce(qor::sense::IPosition*&, const qor::String& sentence, std::shared_ptr<qor::sense::IPosition>& shared)
{
    // A new parser each time: no sentence carries its values into the next call.
    return Record(shared, 0, NmeaSentenceParser().producePosition(sentence));
}
int CSdk::Produce(qor::sense::IAcceleration*&, int64_t time, double x, double y, double z,
                  qor::sense::EUnitOfMeasurement unit, std::shared_ptr<qor::sense::IAcceleration>& shared)
{
    std::shared_ptr<qor::sense::IAcceleration> made;
    const int result = ExternalAcceleration::Make(made, time, x, y, z, unit);
    return Record(shared, result, std::move(made));
}
int CSdk::Produce(qor::sense::IRotationRate*&, int64_t time, double x, double y, double z,
                  std::shared_ptr<qor::sense::IRotationRate>& shared)
{
    std::shared_ptr<qor::sense::IRotationRate> made;
    const int result = ExternalRotationRate::Make(made, time, x, y, z);
    return Record(shared, result, std::move(made));
}
int CSdk::Produce(qor::sense::ICamera*&, int64_t time, const qor::sense::CameraConfiguration& configuration,
                  void* buffer, qor::sense::EDirectBufferType type, std::shared_ptr<qor::sense::ICamera>& shared)
{
    std::shared_ptr<qor::sense::ICamera> made;
    const int result = ExternalCamera::Make(made, time, configuration, buffer, type);
    return Record(shared, result, std::move(made));
}

} // namespace qorImpl
