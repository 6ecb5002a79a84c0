#pragma once
// Route objects written by hand for map matching: entries laid out in metres east and north of a
// fixed origin (10 N, 20 E), each entry's points in driving order.
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/LatLon.h>

#include <Platform/STL/shared_ptr.h>

#include <cmath>
#include <utility>
#include <vector>

namespace qortest {

class RouteObjectBuilder {
public:
    using TPoints = std::vector<std::pair<double, double>>;

    static constexpr double kOriginLat = 10.0, kOriginLon = 20.0;
    static constexpr double kMetresPerDegree = 6371010.0 * 3.141592653589793 / 180.0;

    // Degrees (latitude, longitude) of a point east and north of the origin.
    static esm::mm::TLatLon Deg(double eastM, double northM)
    {
        return esm::mm::TLatLon(kOriginLat + northM / kMetresPerDegree,
                                kOriginLon + eastM / (kMetresPerDegree * std::cos(kOriginLat * 3.141592653589793 / 180.0)));
    }
    static esm::mm::TLatLon Rad(double eastM, double northM) { return Deg(eastM, northM).toRad(); }

    RouteObjectBuilder() : m_route(pz::make_shared<esm::datatypes::RouteObjectImpl>(esm::datatypes::ETransportMode_Car, 1)) {}

    RouteObjectBuilder& Entry(unsigned long id, const TPoints& points, bool inverse = false)
    {
        esm::datatypes::AbstractRouteLink* l = m_route->AddEmptyRouteLink();
        l->SetLinkUUID(id);
        l->SetIsGeometryInverse(inverse);
        for (const auto& p : points) {
            const esm::mm::TLatLon d = Deg(p.first, p.second);
            l->AddPointToGeometry(d.m_lat, d.m_lon);
        }
        return *this;
    }
    // Entry id ids[i] from (i x length, 0) eastwards to ((i + 1) x length, 0) through its midpoint.
    RouteObjectBuilder& East(const std::vector<unsigned long>& ids, double length = 100.0, double fromM = 0.0,
                             const std::vector<bool>& inverse = {})
    {
        for (size_t i = 0; i < ids.size(); ++i) {
            const double a = fromM + double(i) * length;
            Entry(ids[i], {{a, 0.0}, {a + length / 2, 0.0}, {a + length, 0.0}}, i < inverse.size() && inverse[i]);
        }
        return *this;
    }

    pz::shared_ptr<esm::datatypes::RouteObjectImpl> Route() const { return m_route; }

private:
    pz::shared_ptr<esm::datatypes::RouteObjectImpl> m_route;
};

} // namespace qortest
