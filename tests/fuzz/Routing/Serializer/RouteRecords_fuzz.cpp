// Outside bytes through the five readers of route records: as they come (the deflated readers
// then mostly meet corrupt streams), and deflated here, so that the track and route-link
// parsers see the bytes themselves.
#include "support/FuzzPlatform.h"

#include <Platform/Compression/ZCompressor.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Module/OrigRouteData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RoutingInfo.h>
#include <Routing/RoutingEngine.h>

#include "support/NeutralRoutePreferences.h"

namespace {

using Serializer = CRoutingEngine::CPreferencesSerializer;

void Read(pz::BinMem& bytes, bool plainReaders)
{
    if (plainReaders) {
        qortest::NeutralRoutePreferences preferences;
        pz::Time departure;
        bytes.SeekStart();
        Serializer::LoadPTSettings(preferences, bytes, departure);
        TRoutingInfo info;
        bytes.SeekStart();
        Serializer::DecodeRoutingInfo(info, bytes);
        Serializer::DecodeRouteHeaderLinks(bytes);
    }
    CRoutePreferencesModule module(nullptr);
    Serializer::DecodeRouteTrack(module, bytes);
    TOrigRouteData route;
    Serializer::DecodeRouteLinks(route, bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    pz::BinMem raw;
    if (size && raw.Write(data, size) != size)
        return 0;
    Read(raw, true);
    pz::BinMem deflated;
    pz::ZCompressor deflater;
    if (deflater.Init(pz::Zip::eLevelBest, false) && deflater.Compress(data, uint32(size), deflated, true))
        Read(deflated, false);
    return 0;
}
