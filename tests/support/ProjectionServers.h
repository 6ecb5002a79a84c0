/*
 * Registers handlers that compute each reply from the request, so a client can be exercised over
 * loopback. A projection request goes from its JSON body to WGS84 and from there to the target
 * grid; a three-word request is looked up in ThreeWordTable, by exact words one way and by least
 * distance the other. The handlers keep no state between requests.
 */
#pragma once
// Loopback stand-ins of the online projection service and the three-word-address service, with
// the answers of ProjectionAnswers.h; the three-word server answers the nearest address it knows.
#include "support/HttpTestServer.h"
#include "support/ProjectionAnswers.h"

#include <string>

namespace qortest {

// Serves "/proj/convert/from/<kind>/to/<kind>" on server; an unknown pair or a position outside
// the target grid answers {"error": "Cannot make conversion"}.
inline void ServeProjection(HttpTestServer& server)
{
    const char* kinds[] = {"bng", "lam", "utm", "mgrs", "gk", "wgs84"};
    // Six kinds give 36 routes, a kind to itself included. The source kind in the path only
    // selects the route: the conversion goes by the body's "from".
    for (const char* from : kinds)
        for (const char* to : kinds) {
            const std::string target = to;
            // The target is captured by value because the handler runs after this loop's variables
            // are gone.
            server.Handle(std::string("/proj/convert/from/") + from + "/to/" + to,
                          [target](const httplib::Request& req, httplib::Response& res) {
                              // With exceptions off, malformed JSON comes back as a discarded
                              // value, which has to be tested before the body is read.
                              const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
                              double lat = 0, lon = 0;
                              nlohmann::json out;
                              if (body.is_discarded() || !ProjSourceToWgs84(body, lat, lon) ||
                                  !ProjWgs84ToTarget(target, lat, lon, out))
                                  out = {{"error", "Cannot make conversion"}};
                              res.set_content(out.dump(), "application/json");
                          });
        }
}

// Serves "<prefix>convert-to-coordinates" and "<prefix>convert-to-3wa" (prefix ends in "/v3/").
inline void ServeThreeWords(HttpTestServer& server, const std::string& prefix)
{
    server.Handle(prefix + "convert-to-coordinates", [](const httplib::Request& req, httplib::Response& res) {
        const std::string words = req.get_param_value("words");
        for (const ThreeWordAddress& a : ThreeWordTable())
            if (words == a.words) {
                const nlohmann::json out = ThreeWordReply(a);
                res.set_content(out.dump(), "application/json");
                return;
            }
        const nlohmann::json out = {{"error", {{"code", "BadWords"}, {"message", "unknown words"}}}};
        res.status = 400;
        res.set_content(out.dump(), "application/json");
    });
    server.Handle(prefix + "convert-to-3wa", [](const httplib::Request& req, httplib::Response& res) {
        double lat = 0, lng = 0;
        // Both numbers are required: "48,11" gives 2 and passes, while "48" gives 1 and is
        // answered with 400.
        if (std::sscanf(req.get_param_value("coordinates").c_str(), "%lf,%lf", &lat, &lng) != 2) {
            res.status = 400;
            res.set_content(R"({"error": {"code": "BadCoordinates"}})", "application/json");
            return;
        }
        const ThreeWordAddress* best = nullptr;
        double bestDistance = 1e300;
        for (const ThreeWordAddress& a : ThreeWordTable()) {
            // Plain distance in degrees, without wrapping longitude. For "48,11" the rows lie
            // about 11.7, 0.59 and 3.6 away, so "filled.count.soap" wins.
            const double d = std::hypot(a.lat - lat, a.lng - lng);
            if (d < bestDistance) {
                bestDistance = d;
                best = &a;
            }
        }
        const nlohmann::json out = ThreeWordReply(*best);
        res.set_content(out.dump(), "application/json");
    });
}

} // namespace qortest
