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

} // namespace newdp
} // namespace esm
