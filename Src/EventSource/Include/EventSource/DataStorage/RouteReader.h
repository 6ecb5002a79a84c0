#pragma once
// A log without a file: a planned route played back as an endless stream of simulated positions,
// one data set every 16 ms of simulation time from the moment of construction; the first set also
// carries the route object, so that consumers learn which route is driven.
#include <EventSource/DataStorage/ILogReader.h>
#include <EventSource/DataTypes/IRouteObject.h>
#include <EventSource/RouteSimulator/IRouteSimulator.h>

namespace esm {
namespace datastorage {

class RouteReader : public ILogReader {
public:
    // Starts the simulation now. A route the simulator refuses outright (an empty handle, no links,
    // no transport mode) is not kept: the reader then has no duration and reads nothing.
    explicit RouteReader(pz::shared_ptr<datatypes::IRouteObject> route);
    ~RouteReader() override = default;

    // The path is ignored: always true.
    bool Init(const pz::StringW& path) override;
    // The route's id; 0 without a route.
    uint64 GetId() const override;
    TMetadata* GetMetadata() override { return &m_metadata; }
    // false (time unchanged) for an offset beyond the route's duration.
    bool Seek(int64 offsetMs) override;
    // Never ends while there is a route; empty without one.
    pz::shared_ptr<DataSet> ReadNextDataSet() override;
    uint64 GetUserDataCount() const override { return 0; }
    pz::shared_ptr<datatypes::IUserData> GetUserData(uint64) override { return pz::shared_ptr<datatypes::IUserData>(); }
    pz::StringW GetPath() const override { return pz::StringW(); }

    // The set at simulation time timeMs; empty when the simulator gives no position.
    pz::shared_ptr<DataSet> CreateDataSet(int64 timeMs);

private:
    TMetadata m_metadata;
    pz::shared_ptr<sim::IRouteSimulator> m_simulator;
    pz::shared_ptr<datatypes::IRouteObject> m_routeObject;
    int64 m_currentTime = 0;
    int64 m_step = 16;
};

} // namespace datastorage
} // namespace esm
