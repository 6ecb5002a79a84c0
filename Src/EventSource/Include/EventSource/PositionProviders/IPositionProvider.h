#pragma once
// A position provider: one data source with the sensor-fusion and map-matching event sources built
// over it; it answers the improved (map-matched) position, the mount information, the latest raw
// records, and takes the planned route that map matching follows.
#include <EventSource/DataSource/IDataSource.h>
#include <EventSource/DataSource/PlaybackDataSource.h>
#include <EventSource/DataTypes/IData.h>
#include <EventSource/DataTypes/Position.h>
#include <Platform/STL/shared_ptr.h>

#include <utility>

namespace esm {
namespace datatypes {
class IRouteObject;
} // namespace datatypes
namespace eventsource {
class IEventSource;
} // namespace eventsource

namespace newdp {

class IPositionProvider : public pzAlloc {
public:
    using PProduced = std::pair<int, pz::shared_ptr<IPositionProvider>>;

    // A provider over a live or application-fed source, code 0; 7 and empty when none was made.
    static PProduced Produce(pz::shared_ptr<datasource::IDataSource> dataSource);
    // A route simulation's provider for storage type 2, a recording's otherwise; codes as above.
    static PProduced Produce(pz::shared_ptr<datasource::IPlaybackDataSource> playback);

    virtual ~IPositionProvider() = default;
    // 0 live, 1 playback, 2 route simulation, 3 no data source or another kind.
    virtual int GetType() const = 0;
    // Result codes: 0 success, 1 already running, 2 already stopped, 4 no map matching, 7 failure.
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual int AttachPlannedRoute(pz::shared_ptr<datatypes::IRouteObject> route) = 0;
    // The data source's latest record of the kind; empty without a data source.
    virtual pz::shared_ptr<datatypes::IData> GetRawData(datatypes::EDataType kind) const = 0;
    // The latest map-matched position, and whether it is new since the last call.
    virtual std::pair<pz::shared_ptr<datatypes::IPosition>, bool> GetImprovedPosition() = 0;
    virtual pz::shared_ptr<datatypes::IData> GetMountInformation() const = 0;
    virtual pz::shared_ptr<datasource::IDataSource> GetDataSource() const = 0;
    // Empty for a live source.
    virtual pz::shared_ptr<datasource::IPlaybackDataSource> GetPlaybackDataSource() const = 0;
    virtual pz::shared_ptr<eventsource::IEventSource> GetSFEventSource() const = 0;
    virtual pz::shared_ptr<eventsource::IEventSource> GetMMEventSource() const = 0;
};

// The matched position at the data source's current time, as GetImprovedPosition answers it but
// never flagged: for readers besides the position service (the time service on any thread, the
// navigation), which must not take the service's flag. Empty before Start.
pz::shared_ptr<datatypes::IPosition> CurrentImprovedPosition(const IPositionProvider& provider);

} // namespace newdp
} // namespace esm
