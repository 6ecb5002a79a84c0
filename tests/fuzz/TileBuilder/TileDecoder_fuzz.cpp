// Outside bytes as a vector overlay tile, in both layouts: through the section finder and the
// feature decoder, and as the tile of a GeoJSON conversion against a fixed, valid overlay-info
// stream. Every call ends without a crash, leak or hang; the sections found lie inside the tile,
// every triangle list left after a decode names points of its feature, and a conversion that fails
// writes nothing.
#include "support/FuzzPlatform.h"
#include <TileBuilder/Tile/TileDecoder.h>

#include <Platform/IO/MemStream.h>

#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/OverlayInfoStreamWriter.h>
#include <PayloadWriter/ProviderInfoWriter.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using qorfuzz::Check;

pz::BinMem Input(const uint8_t* data, size_t size)
{
    return pz::BinMem(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
}

// Version 2.0 with keys "name", "kind" and values "Alpha", "shop".
const std::string& OverlayInfo()
{
    static const std::string stream = [] {
        payloadwriter::OverlayInfoBody info;
        info.hasVersion = true;
        info.version = 2.0f;
        payloadwriter::KeyValBody keyVal;
        keyVal.keysBlob = payloadwriter::WriteTextsBlob({"name", "kind"});
        keyVal.valuesBlob = payloadwriter::WriteTextsBlob({"Alpha", "shop"});
        return payloadwriter::WriteInfoStream(
            {{"ores", payloadwriter::WriteOverlayInfoBody(info)}, {"kres", payloadwriter::WriteKeyValBody(keyVal)}});
    }();
    return stream;
}

void DecodeFeatures(const uint8_t* data, size_t size, float version)
{
    pz::BinMem tile = Input(data, size);
    uint64 infoOffset = 0, infoSize = 0, featuresOffset = 0, featuresSize = 0;
    if (!tb::GetTileSections(tile, version, infoOffset, infoSize, featuresOffset, featuresSize))
        return;
    Check(featuresOffset <= size && featuresSize <= size - featuresOffset);
    Check(infoOffset + 8 + infoSize <= size || double(version) < 2.0);
    Check(uint64(tile.Tell()) == featuresOffset);
    pz::BinMem features = Input(data + featuresOffset, size_t(featuresSize));
    tb::TGeoTileDec decoded;
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(decoded));
    Check(bool(decoder));
    decoder->decode_all(features);
    decoded.EndTile();
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const tb::TSerialFeat& f = decoded[i];
        Check(f.m_triangleIdxs.size() % 3 == 0);
        for (uint16 index : f.m_triangleIdxs)
            Check(index < f.m_points.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodeFeatures(data, size, 1.1f);
    DecodeFeatures(data, size, 2.0f);

    const std::string& info = OverlayInfo();
    pz::BinMem infoStream = Input(reinterpret_cast<const uint8_t*>(info.data()), info.size());
    pz::BinMem tile = Input(data, size);
    pz::BinMem geojson;
    const bool written = tb::DecodeTileToGeojson(geojson, infoStream, 0x80, tile);
    Check(written == (geojson.GetSize() > 0));
    Check(!written || geojson.GetBuffer()[0] == '{');
    return 0;
}
