#pragma once
// Stand-in for the application-fed sensor records until the sensor data types land here: no
// record class is here yet, so none is made (-45) unless a maker is set on its seam. Each record
// is made together with its shared-ownership block. Their owner replaces the bodies in this file.
#include <Engine/ApiImpl/ProducerSeam.h>

#include <cstdint>
#include <memory>

namespace qor {
class String;
}
namespace qor::sense {
class IPosition;
class IAcceleration;
class IRotationRate;
class ICamera;
struct CameraConfiguration;
enum EUnitOfMeasurement : int;
enum EDirectBufferType : int;
} // namespace qor::sense

class ExternalPosition {
public:
    // Time, then latitude, longitude, altitude, course, speed, speed accuracy, horizontal,
    // vertical and course accuracy.
    using TMakeSeam = qorImpl::TProducerSeam<ExternalPosition,
                                             int(std::shared_ptr<qor::sense::IPosition>& out, int64_t time, double lat,
                                                 double lon, double alt, double course, double speed,
                                                 double speedAccuracy, double horizontalAccuracy,
                                                 double verticalAccuracy, double courseAccuracy)>;
    template <class... A> static int Make(std::shared_ptr<qor::sense::IPosition>& out, A... args)
    {
        return TMakeSeam::Produce(out, args...);
    }
};

class ExternalAcceleration {
public:
    using TMakeSeam =
        qorImpl::TProducerSeam<ExternalAcceleration, int(std::shared_ptr<qor::sense::IAcceleration>& out, int64_t time,
                                                         double x, double y, double z,
                                                         qor::sense::EUnitOfMeasurement unit)>;
    template <class... A> static int Make(std::shared_ptr<qor::sense::IAcceleration>& out, A... args)
    {
        return TMakeSeam::Produce(out, args...);
    }
};

class ExternalRotationRate {
public:
    using TMakeSeam = qorImpl::TProducerSeam<ExternalRotationRate, int(std::shared_ptr<qor::sense::IRotationRate>& out,
                                                                       int64_t time, double x, double y, double z)>;
    template <class... A> static int Make(std::shared_ptr<qor::sense::IRotationRate>& out, A... args)
    {
        return TMakeSeam::Produce(out, args...);
    }
};

class ExternalCamera {
public:
    using TMakeSeam = qorImpl::TProducerSeam<ExternalCamera,
                                             int(std::shared_ptr<qor::sense::ICamera>& out, int64_t time,
                                                 const qor::sense::CameraConfiguration& configuration, void* buffer,
                                                 qor::sense::EDirectBufferType type)>;
    static int Make(std::shared_ptr<qor::sense::ICamera>& out, int64_t time,
                    const qor::sense::CameraConfiguration& configuration, void* buffer, qor::sense::EDirectBufferType type)
    {
        return TMakeSeam::Produce(out, time, configuration, buffer, type);
    }
};

// One NMEA sentence into a position.
class NmeaSentenceParser {
public:
    // 0 and the position; empty when the sentence yields none.
    using TParseSeam =
        qorImpl::TProducerSeam<NmeaSentenceParser, int(std::shared_ptr<qor::sense::IPosition>& out, const qor::String& sentence)>;
    int producePosition(std::shared_ptr<qor::sense::IPosition>& out, const qor::String& sentence)
    {
        return TParseSeam::Produce(out, sentence);
    }
};
