#pragma once
// The answers of the loopback projection service and three-word-address service: conversions
// through WGS84 with PROJ (UTM 32601-32660 and 32701-32760, BNG 27700, Gauss-Krueger 31466 to
// 31469, Lambert 2154) and GeographicLib (MGRS), replies in the shapes the readers take, and a
// small table of three-word addresses. The loopback servers and the fuzz seeds share them.
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <nlohmann/json.hpp>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace qortest {

// lat/lon in degrees to and from one EPSG grid through PROJ (x east, y north).
class ProjGrid {
public:
    explicit ProjGrid(int epsg)
    {
        m_Ctx = proj_context_create();
        const std::string crs = "EPSG:" + std::to_string(epsg);
        PJ* raw = proj_create_crs_to_crs(m_Ctx, "EPSG:4326", crs.c_str(), nullptr);
        m_P = raw ? proj_normalize_for_visualization(m_Ctx, raw) : nullptr;
        if (raw)
            proj_destroy(raw);
    }
    ~ProjGrid()
    {
        if (m_P)
            proj_destroy(m_P);
        proj_context_destroy(m_Ctx);
    }
    ProjGrid(const ProjGrid&) = delete;
    ProjGrid& operator=(const ProjGrid&) = delete;
    bool Forward(double lat, double lon, double& x, double& y) const
    {
        if (!m_P)
            return false;
        const PJ_COORD out = proj_trans(m_P, PJ_FWD, proj_coord(lon, lat, 0, 0));
        x = out.xy.x;
        y = out.xy.y;
        return std::isfinite(x) && std::isfinite(y);
    }
    bool Inverse(double x, double y, double& lat, double& lon) const
    {
        if (!m_P)
            return false;
        const PJ_COORD out = proj_trans(m_P, PJ_INV, proj_coord(x, y, 0, 0));
        lon = out.lp.lam;
        lat = out.lp.phi;
        return std::isfinite(lat) && std::isfinite(lon);
    }

private:
    PJ_CONTEXT* m_Ctx = nullptr;
    PJ* m_P = nullptr;
};

inline int UtmEpsg(int zone, bool north) { return (north ? 32600 : 32700) + zone; }
// Gauss-Krueger zones 2 to 5 of the German grid.
inline int GkEpsg(int zone) { return 31464 + zone; }

// The source of a request body as a position; false when the body names none.
inline bool ProjSourceToWgs84(const nlohmann::json& body, double& lat, double& lon)
{
    const std::string from = body.value("from", "");
    auto num = [&](const char* key) { return body.contains(key) ? body[key].get<double>() : 0.0; };
    if (from == "wgs84") {
        lat = num("lat");
        lon = num("lon");
        return true;
    }
    if (from == "utm")
        return ProjGrid(UtmEpsg(body.value("zone", 0), body.value("hemisphere", "") == "NORTH"))
            .Inverse(num("x"), num("y"), lat, lon);
    if (from == "bng")
        return ProjGrid(27700).Inverse(num("x"), num("y"), lat, lon);
    if (from == "gk")
        return ProjGrid(GkEpsg(body.value("zone", 0))).Inverse(num("x"), num("y"), lat, lon);
    if (from == "lam")
        return ProjGrid(2154).Inverse(num("x"), num("y"), lat, lon);
    if (from == "mgrs") {
        char square[32];
        std::snprintf(square, sizeof square, "%s%s%05d%05d", body.value("zone", "").c_str(),
                      body.value("letters100k", "").c_str(), body.value("x", 0), body.value("y", 0));
        int zone = 0, prec = 0;
        bool north = true;
        double x = 0, y = 0;
        try {
            GeographicLib::MGRS::Reverse(square, zone, north, x, y, prec);
            GeographicLib::UTMUPS::Reverse(zone, north, x, y, lat, lon);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    return false;
}

// The reply of the target kind for a position, in the shape its reader takes.
inline bool ProjWgs84ToTarget(const std::string& to, double lat, double lon, nlohmann::json& out)
{
    double x = 0, y = 0;
    if (to == "wgs84") {
        out = {{"lat", lat}, {"lon", lon}};
        return true;
    }
    if (to == "utm") {
        const int zone = GeographicLib::UTMUPS::StandardZone(lat, lon);
        if (!ProjGrid(UtmEpsg(zone, lat >= 0)).Forward(lat, lon, x, y))
            return false;
        out = {{"x", x}, {"y", y}, {"zone", zone}, {"hemisphere", lat >= 0 ? "NORTH" : "SOUTH"}};
        return true;
    }
    if (to == "bng" || to == "lam") {
        if (!ProjGrid(to == "bng" ? 27700 : 2154).Forward(lat, lon, x, y))
            return false;
        out = {{"x", x}, {"y", y}};
        return true;
    }
    if (to == "gk") {
        const int zone = static_cast<int>(std::lround(lon / 3));
        if (zone < 2 || zone > 5 || !ProjGrid(GkEpsg(zone)).Forward(lat, lon, x, y))
            return false;
        out = {{"x", x}, {"y", y}, {"zone", zone}};
        return true;
    }
    if (to == "mgrs") {
        int zone = 0;
        bool north = true;
        std::string mgrs;
        try {
            GeographicLib::UTMUPS::Forward(lat, lon, zone, north, x, y);
            GeographicLib::MGRS::Forward(zone, north, x, y, lat, 5, mgrs);
        } catch (const std::exception&) {
            return false;
        }
        // "32UPU1234567890": zone and band, the square's two letters, five digits each.
        const size_t digits = mgrs.size() - 10;
        out = {{"zone", mgrs.substr(0, digits - 2)},
               {"letters100k", mgrs.substr(digits - 2, 2)},
               {"x", std::stoi(mgrs.substr(digits, 5))},
               {"y", std::stoi(mgrs.substr(digits + 5, 5))}};
        return true;
    }
    return false;
}

struct ThreeWordAddress {
    const char* words;
    double lat, lng;
};

inline const std::vector<ThreeWordAddress>& ThreeWordTable()
{
    static const std::vector<ThreeWordAddress> table = {
        {"index.home.raft", 51.521251, -0.203586},
        {"filled.count.soap", 48.137154, 11.576124},
        {"bench.marks.here", 45.0, 9.0},
    };
    return table;
}

// The three-word service's reply for one address.
inline nlohmann::json ThreeWordReply(const ThreeWordAddress& a)
{
    return {{"coordinates", {{"lat", a.lat}, {"lng", a.lng}}}, {"words", a.words}};
}

} // namespace qortest
