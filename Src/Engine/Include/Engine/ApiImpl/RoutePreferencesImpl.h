#pragma once
// Stand-in for the preferences of a route until route preferences land here: only the values
// the route's map presentation reads. Its owner replaces this file's bodies.

namespace qorImpl {

class CRoutePreferences {
public:
    // 0 car, 1 truck, 2 pedestrian, 3 bike, 4 public transport.
    int GetTransportMode() const { return m_transportMode; }
    // 0 full, 1 draft, 2 path.
    int GetResultDetails() const { return m_resultDetails; }
    // 0 a route, 1 a range.
    int GetResultType() const { return m_resultType; }

    void SetTransportMode(int mode) { m_transportMode = mode; }
    void SetResultDetails(int details) { m_resultDetails = details; }
    void SetResultType(int type) { m_resultType = type; }

private:
    int m_transportMode = 0;
    int m_resultDetails = 0;
    int m_resultType = 0;
};

} // namespace qorImpl
