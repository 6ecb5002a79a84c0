#pragma once
// Online route answers that the payload writer makes from packed links, each given by its id,
// its points (engine units), direction, time and length, road class and speed, its link type
// and colours and its restricted modes, in the element after the departure of each leg; and a
// live route over the first route of one. Its path links are numbered from the destination, as the calculation
// numbers them, so that a path-link index translates into a link position. Positions on the
// route may be answered by the test instead of by the route. Free of the test framework, so that
// the benchmarks take it too.
#include "support/RouteStateSupport.h"
#include <Engine/Navigation/RouteSerializer.h>
#include <Engine/Navigation/RouteSys.h>
#include <PayloadWriter/PayloadDescription.h>
#include <PayloadWriter/RouteAnswerWriter.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteStateVector.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qortest {

struct AnsweredLink {
    uint64 id;
    std::vector<pz::Vec2<int>> points;
    uint32 type = 0;
    int32_t fill = 0, outline = 0;
    uint32 restrictedModes = 0;
    uint32 metres = 100;
    // Travelled against the digitised direction.
    bool inverse = false;
    int seconds = -1; // below 0: a tenth of the metres
    uint8_t roadClass = 0;
    float speedMS = 0;
};

// A link of tile with index n, from the points.
inline AnsweredLink LinkIn(uint32 tile, uint32 n, std::vector<pz::Vec2<int>> points)
{
    AnsweredLink link;
    link.id = uint64(tile) << 32 | (n << 1);
    link.points = std::move(points);
    return link;
}

// The answer of one route whose legs, each between two waypoints, run over these links;
// restricted makes the first leg's beginning restricted. Empty when the writer refuses it.
inline std::string AnswerOfLegs(const std::vector<std::vector<AnsweredLink>>& legs, int transportMode = 0,
                                uint32 restricted = 0)
{
    auto timeOf = [](const AnsweredLink& l) { return l.seconds < 0 ? l.metres / 10 : uint32(l.seconds); };
    auto tdText = [](uint32 time, uint32 distance) {
        return R"({"time": )" + std::to_string(time) + R"(, "distance": )" + std::to_string(distance) + "}";
    };
    // Each leg's totals, so that each link and element tells its way to the destination (an
    // element's way includes the element).
    std::vector<uint32> legMetres(legs.size(), 0), legSeconds(legs.size(), 0);
    for (size_t leg = 0; leg < legs.size(); ++leg)
        for (const AnsweredLink& l : legs[leg])
            legMetres[leg] += l.metres, legSeconds[leg] += timeOf(l);
    pz::Vec2<int> previous(0, 0);
    uint32 metres = 0, seconds = 0;
    for (size_t leg = 0; leg < legs.size(); ++leg)
        metres += legMetres[leg], seconds += legSeconds[leg];
    uint32 afterMetres = metres, afterSeconds = seconds;
    std::string segments, waypoints = "{}";
    for (size_t leg = 0; leg < legs.size(); ++leg) {
        afterMetres -= legMetres[leg], afterSeconds -= legSeconds[leg];
        uint32 inMetres = legMetres[leg], inSeconds = legSeconds[leg];
        std::string body;
        for (const AnsweredLink& l : legs[leg]) {
            const uint32 time = timeOf(l);
            inMetres -= l.metres, inSeconds -= time;
            payloadwriter::PackedLink packed;
            packed.uuid = l.id;
            packed.flags = uint64(1) << 20 | (l.inverse ? uint64(1) << 4 : 0);
            if (l.restrictedModes) {
                packed.flags |= uint64(1) << 19;
                packed.restrictedModes = l.restrictedModes;
            }
            packed.roadClass = l.roadClass;
            packed.speed = l.speedMS;
            packed.type = l.type;
            packed.fill = l.fill;
            packed.outline = l.outline;
            packed.link.distance = l.metres;
            packed.link.time = time;
            packed.next.distance = inMetres;
            packed.next.time = inSeconds;
            int32_t top = 0x7FFFFFFF, left = 0x7FFFFFFF, bottom = -0x7FFFFFFF, right = -0x7FFFFFFF;
            for (const pz::Vec2<int>& p : l.points) {
                payloadwriter::PackedPoint d;
                d.dx = int32_t(uint32(p.x) - uint32(previous.x));
                d.dy = int32_t(uint32(p.y) - uint32(previous.y));
                packed.points.push_back(d);
                previous = p;
                left = std::min(left, p.x), top = std::min(top, p.y), right = std::max(right, p.x), bottom = std::max(bottom, p.y);
            }
            if (!l.points.empty()) {
                packed.left = left, packed.top = top;
                packed.width = uint32(right - left), packed.height = uint32(bottom - top);
            }
            std::string hex;
            for (unsigned char c : payloadwriter::WritePackedLink(packed)) {
                char two[3];
                std::snprintf(two, sizeof(two), "%02x", c);
                hex += two;
            }
            body += std::string(body.empty() ? "" : ", ") + R"({"bytes": ")" + hex + R"("})";
        }
        const std::string td = restricted && leg == 0
                                   ? R"("td": {"distance": 100, "beginDistance": )" + std::to_string(restricted) + "}, "
                                   : std::string();
        // Guidance directions: departure 22, a waypoint's departure 23 and arrival 24, destination 25.
        const bool last = leg + 1 == legs.size();
        segments += std::string(segments.empty() ? "" : ", ") + "{" + td + R"("departure": )" + std::to_string(leg) +
                    R"(, "destination": )" + std::to_string(leg + 1) + R"(, "elements": [{"guidance": {"direction": )" +
                    (leg == 0 ? "22" : "23") + R"(}}, {"guidance": {"direction": )" + (last ? "25" : "24") + R"(}, "td": )" +
                    tdText(legSeconds[leg], legMetres[leg]) + R"(, "finalDestination": )" +
                    tdText(afterSeconds + legSeconds[leg], afterMetres + legMetres[leg]) + R"(, "links": [)" + body + "]}]}";
        waypoints += ", {}";
    }
    std::string bytes, error;
    const bool written = payloadwriter::WritePayload(
        R"({"record": "routeanswer", "state": 2, "preferences": {"transportMode": )" + std::to_string(transportMode) +
            R"(}, "waypoints": {"waypoints": [)" + waypoints + R"(]}, "routes": {"error": 0, "routes": [{"description": {)"
            R"("td": )" + tdText(seconds, metres) + R"(, "segments": [)" + segments + "]}}]}}",
        bytes, error);
    return written ? bytes : std::string();
}

// The answer of one route of these links.
inline std::string AnswerOf(const std::vector<AnsweredLink>& links, int transportMode = 0, uint32 restricted = 0)
{
    return AnswerOfLegs({links}, transportMode, restricted);
}

// The first route of the answer, decoded; empty when it does not decode.
inline pz::shared_ptr<IBaseRoute> DecodeAnsweredRoute(const std::string& bytes)
{
    pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(UnboundTools(), nullptr);
    const pz::shared_ptr<IRouteSerializer> serializer = CRouteSerializer::Produce(IRouteSerializer::eProtocolVersion4);
    if (!state || !serializer || !serializer->BeginDeserialize(state) ||
        !serializer->Deserialize(reinterpret_cast<const uint8*>(bytes.data()), uint32(bytes.size())) ||
        !serializer->EndDeserialize() || state->GetRouteCollection()->GetRoutes().empty())
        return pz::shared_ptr<IBaseRoute>();
    return state->GetRouteCollection()->GetRoutes()[0];
}

class AnsweredRouteSys : public CRouteSys {
public:
    using TPosition = std::function<int(int distance, pz::Vec2<int>& position, pz::pair<uint32, uint32>* where)>;

    AnsweredRouteSys() { m_state = CRoutingEngine::Ready; }

    // Decodes the answer and takes its first route; false when it does not decode.
    bool Answer(const std::string& bytes, int transportMode = 0)
    {
        pz::shared_ptr<IBaseRoute> decoded = DecodeAnsweredRoute(bytes);
        if (!decoded)
            return false;
        m_baseRoute = decoded;
        GetPreferences().SetTransportMode(qor::ERouteTransportMode(transportMode));
        const uint32 count = m_baseRoute->GetDescription()->GetRouteLinksCount();
        m_pathLinks.clear();
        for (uint32 i = 0; i < count; ++i) {
            TLinkPathData link;
            link.m_routeLinkIndex = int(count - 1 - i);
            m_pathLinks.push_back(link);
        }
        return true;
    }
    // Empty when the answer cannot be written or decoded.
    static pz::shared_ptr<AnsweredRouteSys> Make(const std::vector<AnsweredLink>& links, int transportMode = 0,
                                                 uint32 restricted = 0)
    {
        pz::shared_ptr<AnsweredRouteSys> route = pz::make_shared<AnsweredRouteSys>();
        if (!route->Answer(AnswerOf(links, transportMode, restricted), transportMode))
            return pz::shared_ptr<AnsweredRouteSys>();
        return route;
    }

    TTimeDistance GetTimeDistance(bool remaining) const override
    {
        return m_hasTimeDistance ? m_timeDistance : CRouteSys::GetTimeDistance(remaining);
    }
    int GetPositionOnRoute(int distance, pz::Vec2<int>& position, int fromLink, bool byDistance,
                           pz::pair<uint32, uint32>* where) const override
    {
        m_asked.push_back(distance);
        return m_position ? m_position(distance, position, where)
                          : CRouteSys::GetPositionOnRoute(distance, position, fromLink, byDistance, where);
    }

    bool m_hasTimeDistance = false;
    TTimeDistance m_timeDistance;
    TPosition m_position;
    mutable std::vector<int> m_asked;
    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_pathLinks;
};

} // namespace qortest
