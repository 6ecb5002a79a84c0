#pragma once
// The route demo's vehicle: it drives each link at its own speed (cars and trucks) or at one fixed
// speed (pedestrians, bicycles), smooths what it reports over a few metres of the route around it
// and scales the reported speed by how fast simulation time runs against the wall clock.
#include <EventSource/DataTypes/Position.h>
#include <EventSource/RouteSimulator/IRouteSimulator.h>
#include <Platform/Math/Vectors/Vector2.h>

namespace sim {

class RouteSimulator : public IRouteSimulator {
public:
    RouteSimulator() = default;
    ~RouteSimulator() override = default;

    int StartRouteDemo(pz::shared_ptr<esm::datatypes::IRouteObject> route) override;
    pz::shared_ptr<esm::datatypes::IData> GetData(esm::datatypes::EDataType type, int64 timeMs) override;
    int64 GetSimDurationInMillis() override;

    // Every field back to its default except the route, the result and the two positions.
    void ResetSimulation();
    // On link 0's first point (where it has one) facing its second, clocks at the current time.
    void SetStartPosition();
    // m/s: the fixed speed in fixed-speed mode, without a route or past the last link.
    double GetSpeedOnLink(uint64 link) const;
    // Seconds; 0 when the link's speed is not above zero.
    double GetTimeOnLink(uint64 link) const;
    // The position distance metres along the route from the current one (backwards when negative);
    // distance keeps what could not be driven. Only with commit does the vehicle move.
    pz::Vec2<double> ProjectPosition(double& distance, bool commit);
    // from moved distance metres towards to; heading the bearing from -> to in [0, 360).
    pz::Vec2<double> ProjectPosition_Move(const pz::Vec2<double>& from, const pz::Vec2<double>& to, double distance,
                                          double& heading) const;
    void SmoothPosition();
    // Drives the simulation time elapsed since the previous request; false without a route or for
    // a request earlier than the previous one.
    bool MovePosition();
    void EstimateSpeedMultiplier(int64 timeMs);
    void CreateReturnStructure();

    // The wall clock (UTC, ms): the only place the simulator and the route reader read it.
    static int64 GetCurrentSystemTimestampMsec();
    // Replaces the wall clock; null restores it.
    using TClock = int64 (*)();
    static void SetClock(TClock clock);

    // The state, read-only.
    const pz::shared_ptr<esm::datatypes::IRouteObject>& GetRoute() const { return m_routeObject; }
    const pz::shared_ptr<esm::datatypes::Position>& GetResult() const { return m_result; }
    const pz::Vec2<double>& GetCurrentPosition() const { return m_currentPosition; }
    const pz::Vec2<double>& GetSmoothedPosition() const { return m_smoothedPosition; }
    double GetSpeed() const { return m_speed; }
    double GetHeading() const { return m_heading; }
    double GetSmoothedHeading() const { return m_smoothedHeading; }
    uint64 GetLinkIndex() const { return m_linkIndex; }
    int64 GetSegmentIndex() const { return m_segmentIndex; }
    bool IsFixedSpeedMode() const { return m_fixedSpeedMode; }
    double GetFixedSpeed() const { return m_fixedSpeed; }
    double GetSpeedMultiplier() const { return m_speedMultiplier; }
    int64 GetLastSimTime() const { return m_lastSimTime; }
    int64 GetLastSystemTime() const { return m_lastSystemTime; }
    int64 GetElapsed() const { return m_elapsed; }

    // 50 km/h: the fixed speed's default, and what a car or truck link without any speed is driven at.
    static constexpr double kDefaultFixedSpeed = 13.88888888888889;

private:
    // The speed a link is driven at, whatever the mode says.
    double LinkSpeed(uint64 link) const;
    // The link's shape; valid only for link below the route's link count.
    const esm::datatypes::TRouteGeometry& Geometry(uint64 link) const;

    pz::shared_ptr<esm::datatypes::IRouteObject> m_routeObject;
    pz::shared_ptr<esm::datatypes::Position> m_result;
    pz::Vec2<double> m_currentPosition;
    pz::Vec2<double> m_smoothedPosition;
    double m_speed = 0;
    double m_heading = 0;
    double m_smoothedHeading = 0;
    uint64 m_linkIndex = 0;
    int64 m_segmentIndex = 0;
    bool m_fixedSpeedMode = false;
    double m_fixedSpeed = kDefaultFixedSpeed;
    double m_speedMultiplier = 1.0;
    int64 m_lastSimTime = -1;
    int64 m_lastSystemTime = -1;
    int64 m_elapsed = 0;
    int64 m_accumulatedSimTime = 0;
    int64 m_accumulatedSystemTime = 0;
};

} // namespace sim
