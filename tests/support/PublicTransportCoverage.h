#pragma once
// The info stream of the public transport overlay with coverage records, written by the payload
// writer, and the packed country codes the manager keeps.
#include "support/CountryMapTestSupport.h"
#include "support/InfoStreamTestSupport.h"

#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/OverlayInfoStreamWriter.h>

#include <string>
#include <vector>

namespace qortest {
namespace ptoverlay {

constexpr uint32 kTransit = 3076010;

inline std::vector<uint32> Std(const pz::vector<uint32>& v) { return std::vector<uint32>(v.begin(), v.end()); }

inline uint32 Pack(const char* iso) { return uint32(uint8(iso[0])) | uint32(uint8(iso[1])) << 8 | uint32(uint8(iso[2])) << 16; }

// The info stream of the transit overlay with these extra information records.
inline std::string CoverageInfo(const std::vector<payloadwriter::ExtraInfoRecord>& extra)
{
    using payloadwriter::OverlayInfoPath;
    payloadwriter::OverlayInfoBody body;
    body.hasVersion = true;
    body.version = 2.0f;
    body.fields.push_back(qortest::InfoVarint(OverlayInfoPath::Layer, 1, kTransit));
    body.fields.push_back(qortest::InfoText(OverlayInfoPath::Layer, 2, "Transit"));
    body.fields.push_back(qortest::InfoVarint(OverlayInfoPath::Tile, 3, 2));
    body.extraInfo = extra;
    return payloadwriter::WriteInfoStream({{"ores", payloadwriter::WriteOverlayInfoBody(body)}});
}

inline payloadwriter::ExtraInfoRecord Categories(std::vector<int64_t> ids)
{
    payloadwriter::ExtraInfoRecord r;
    r.name = "covered_poi_categories";
    r.signedValues = std::move(ids);
    return r;
}

inline payloadwriter::ExtraInfoRecord Countries(std::vector<std::string> isos)
{
    payloadwriter::ExtraInfoRecord r;
    r.name = "covered_countries";
    r.textValues = std::move(isos);
    return r;
}

// The level-12 tile of Paris on a map's grid.
inline uint32 ParisTile(ScopedCountryMap& probe)
{
    return probe.TileAt(pz::Vec2<int>(int(2.35 * 3200000), int(48.85 * 3200000)));
}

} // namespace ptoverlay
} // namespace qortest
