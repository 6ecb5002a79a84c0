#pragma once
// Stand-in for the data sources of the positioning API until they land here: no device, log,
// simulation or wrapping source is here yet, so none is made (-45) unless a maker is set on its
// seam. Its owner replaces the bodies in this file.
#include <API/List.h>
#include <Engine/ApiImpl/ProducerSeam.h>
// The application-fed source that the SDK wraps with ProduceExternalDS.
#include <Engine/ApiImpl/SenseDataSourceImpl/ExternalDataSource.h>

#include <memory>

namespace qor {
class Route;
class String;
namespace sense {
class IDataSource;
enum EDataType : int;
} // namespace sense
} // namespace qor

namespace qorImpl {

using TDataSourcePtr = std::shared_ptr<qor::sense::IDataSource>;

// Each producer stores the new source in out and returns 0, or a negative result.
class SenseDataSource {
public:
    // Positions of the device.
    using TLiveSeam = TProducerSeam<SenseDataSource, int(TDataSourcePtr& out)>;
    static int ProduceLiveDS(TDataSourcePtr& out) { return TLiveSeam::Produce(out); }
    // A source that delivers nothing.
    using TDummySeam = TProducerSeam<SenseDataSource*, int(TDataSourcePtr& out)>;
    static int ProduceDummy(TDataSourcePtr& out) { return TDummySeam::Produce(out); }
    // Playback of the recording at path.
    using TLogSeam = TProducerSeam<SenseDataSource, int(TDataSourcePtr& out, const qor::String& path)>;
    static int ProduceLogDS(TDataSourcePtr& out, const qor::String& path) { return TLogSeam::Produce(out, path); }
    // Simulation along route.
    using TSimulationSeam = TProducerSeam<SenseDataSource, int(TDataSourcePtr& out, const qor::Route& route)>;
    static int ProduceSimulationDS(TDataSourcePtr& out, const qor::Route& route)
    {
        return TSimulationSeam::Produce(out, route);
    }
    // A wrapper of an application-fed source.
    using TExternalSeam = TProducerSeam<SenseDataSource, int(TDataSourcePtr& out, TDataSourcePtr source)>;
    static int ProduceExternalDS(TDataSourcePtr& out, TDataSourcePtr source)
    {
        return TExternalSeam::Produce(out, std::move(source));
    }
};

} // namespace qorImpl
