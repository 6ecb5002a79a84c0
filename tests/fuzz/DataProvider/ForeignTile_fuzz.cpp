// Outside bytes as a foreign-database tile payload: decoded, turned into data objects, and every
// object's strings, vertices and triangles read back. Nothing may be read outside the pool or the
// vertices, whatever the offsets and indices say.
#include "support/FuzzPlatform.h"
#include <DataProvider/ForeignDatabaseData.h>

#include <cstdint>
#include <memory>

namespace {

using qorfuzz::Check;
using Tile = dp::CFdwDataSource::CFdwDataTile;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pz::BinMem payload(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
    dp::TFdwTileDecode decoded;
    {
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(decoded));
        Check(bool(decoder));
        (void)decoder->decode_all(payload);
    }
    Check(uint64(decoded.stringPool.GetSize()) <= size);
    dp::CFdwDataSource source;
    Tile tile(0x80, &source);
    pz::BinMem pool(decoded.stringPool.GetBuffer(), static_cast<unsigned long>(decoded.stringPool.GetSize()), false);
    tile.ProcessTileInfo(pool);
    tile.ProcessFeatures(0x80, decoded.features);
    for (const auto& item : tile.GetData()) {
        if (!item)
            continue;
        Check(item->IsValid() && item->GetCoordinatesCount() > 0);
        const uint16* triangles = item->GetTriangleIdxs();
        Check(item->GetTriangleIdxsCount() % 3 == 0 && (triangles != nullptr) == (item->GetTriangleIdxsCount() > 0));
        for (uint32 i = 0; i < item->GetTriangleIdxsCount(); ++i)
            Check(triangles[i] < item->GetCoordinatesCount());
        (void)item->GetLabelCoord();
        for (uint64 offset : item->GetKeyOffsets()) {
            pz::StringA text;
            if (item->GetKeyValueString(offset, text))
                Check(text.GetLength() + offset + 4 <= size);
        }
        for (uint64 offset : item->GetValueOffsets()) {
            pz::StringA text;
            item->GetKeyValueString(offset, text);
        }
    }
    return 0;
}
