// Outside bytes as a downloaded elevation tile record (repacked) and as a stored payload
// (processed into the height grid). No size read from the bytes may allocate beyond the cap or
// read past the input.
#include "support/FuzzPlatform.h"
#include <DataProvider/ElevationDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>

#include <cstdint>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static pz::shared_ptr<dp::CElevationDataProvider> provider = pz::make_shared<dp::CElevationDataProvider>();
    Check(bool(provider));
    const pz::BinMem bytes(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
    const pz::pair<pz::BinMem, bool> repacked = provider->RepackTileData(bytes);
    Check(!repacked.second || size == 0 || repacked.first.GetSize() > 0);

    // The first byte chooses the level, so that every precision is met.
    const uint32 level = size ? data[0] % 18 : 0;
    dp::TTilePtr tile = provider->CreateTile(qttools::TTileIdOps64::BuildID64(0, 0, level));
    provider->Process(tile, bytes);
    const auto& elevation = *dynamic_cast<dp::CElevationDataProvider::CElevationTile*>(tile.get());
    const int32 n = elevation.GetDataResolution();
    Check(n >= 0 && n <= 4096);
    Check((n == 0) == !elevation.GetElevationGrid());
    return 0;
}
