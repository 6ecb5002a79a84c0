// An online route answer from outside bytes, in chunks into a fresh pipeline state: the first
// byte seeds the chunk sizes. Decoding must end on any input, with bounded memory, and in
// chunks it must come to the same verdict and the same routes as in one piece.
#include "support/RouteStateSupport.h"
#include <Engine/Navigation/RouteSerializer.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/TerrainProfile.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct TOutcome {
    bool accepted = true;
    bool complete = false;
    int32 error = 0;
    std::string links;
};

// Counts of the records' lists, the waypoints' names and types, the UUIDs and point counts of
// every route link.
std::string Render(const TRouteStateVector& state)
{
    std::string text = std::to_string(state.GetState()) + ":";
    const IRouteWaypointData* waypoints = state.m_pWaypoints.get();
    if (waypoints)
        for (const auto& w : waypoints->GetWaypoints())
            text += std::string(w->GetName().GetString()) + "/" + std::to_string(w->GetType()) + ",";
    const CRouteCollectionData* routes = state.GetRouteCollection();
    if (!routes)
        return text;
    for (const auto& route : routes->GetRoutes()) {
        const IRouteDescription& description = *route->GetDescription();
        text += "r" + std::to_string(route->GetPTRoute().GetBuyTicketDataList().size()) + "/" +
                std::to_string(description.GetTerrainProfile() ? description.GetTerrainProfile()->GetElevations().size() : 0) +
                "/" + std::to_string(description.GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll)) + ";";
        for (const auto& segment : description.GetSegments()) {
            text += "s" + std::to_string(segment->GetPTInformation().GetAlerts().size()) + "/" +
                    std::to_string(segment->GetPTInformation().GetArrivalTime().GetTime()) + ";";
            for (const auto& element : segment->GetRouteElements()) {
                const IRDGuidance& g = element->GetGuidance();
                text += "e" + std::to_string(g.GetSigns().GetSigns().size()) + "/" +
                        std::to_string(g.GetAttributes().GetNames().size()) + "/" +
                        std::to_string(g.GetAttributes().GetTunnel()) + "/" + g.GetPTInformationBase().GetName().GetString() + ";";
                for (const auto& link : element->GetRouteLinks())
                    text += std::to_string(link->GetUUID()) + "/" + std::to_string(link->GetGeometryRaw().size()) + ";";
            }
        }
    }
    return text;
}

TOutcome Decode(const uint8_t* body, size_t size, uint32_t seed)
{
    TOutcome out;
    pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
    pz::shared_ptr<IRouteSerializer> serializer = CRouteSerializer::Produce(IRouteSerializer::eProtocolVersion4);
    Check(state && serializer);
    const CRouteSerializer& own = static_cast<const CRouteSerializer&>(*serializer);
    // After the end key one piece drops the rest: so do the chunks.
    for (size_t at = 0; at < size && out.accepted && !own.HasMessageEnded();) {
        size_t n = size - at;
        if (seed) {
            seed = seed * 1103515245u + 12345u;
            n = 1 + (seed >> 16) % 64;
            if (n > size - at)
                n = size - at;
        }
        Check(serializer->BeginDeserialize(state));
        out.accepted = serializer->Deserialize(body + at, uint32(n));
        at += n;
    }
    out.complete = serializer->EndDeserialize();
    out.error = state->GetError();
    out.links = Render(*state);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const TOutcome whole = Decode(data + 1, size - 1, 0);
    const TOutcome chunked = Decode(data + 1, size - 1, 1u + data[0]);
    Check(whole.accepted == chunked.accepted);
    Check(whole.complete == chunked.complete);
    if (whole.accepted) {
        Check(whole.error == chunked.error);
        Check(whole.links == chunked.links);
    }
    return 0;
}
