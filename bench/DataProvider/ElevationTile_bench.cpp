// Elevation tiles: repacking a downloaded N x N tile (Rice codes through the wrapping predictor
// into 16-bit samples) at N = 65 and 257, in MB of samples a second, against zlib's uncompress
// of the same samples deflated; and the 65 x 65 resampling of a stored 257 x 257 tile against
// GDAL's bilinear RasterIO of the same samples from a memory dataset.
//
// Where the time goes (repacking, ours / zlib's, on a shared machine): about 0.8 at N = 65 and 0.7
// at N = 257. The Rice codes are read from a 64-bit window over the payload, a count of trailing
// ones and a mask a code, refilled a word at a time. The resampling is about 0.25-0.4 of GDAL's:
// fixed-point with no per-call set-up.
#include "support/BenchMain.h"

#include <DataProvider/ElevationDataProvider.h>
#include <PayloadWriter/ElevationTileWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_priv.h>
#include <zlib.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Level 11: Rice parameter 2, precision 2.
const dp::TTileId kTile = qttools::TTileIdOps64::BuildID64(0, 0, 11);

std::vector<int16_t> Terrain(int n)
{
    std::vector<int16_t> samples;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            samples.push_back(int16_t((432 + 800 + int(300 * std::sin(x * 0.05) * std::cos(y * 0.07)) + (x * 31 + y * 17) % 5) * 4));
    return samples;
}

void RepackOurs(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::string record = payloadwriter::WriteElevationRecord(
        kTile, "", payloadwriter::WriteElevationPayload(n, 500, 1500, Terrain(n), 2, 2));
    pz::shared_ptr<dp::CElevationDataProvider> provider = pz::make_shared<dp::CElevationDataProvider>();
    const pz::BinMem in(const_cast<char*>(record.data()), static_cast<unsigned long>(record.size()), false);
    for (auto _ : state) {
        pz::pair<pz::BinMem, bool> out = provider->RepackTileData(in);
        benchmark::DoNotOptimize(out.first.GetBuffer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * n * n);
}

void RepackZlib(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<int16_t> samples = Terrain(n);
    uLongf packedSize = compressBound(uLong(samples.size() * 2));
    std::vector<Bytef> packed(packedSize);
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(samples.data()), uLong(samples.size() * 2), 6);
    std::vector<Bytef> out(samples.size() * 2);
    for (auto _ : state) {
        uLongf outSize = uLongf(out.size());
        uncompress(out.data(), &outSize, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * n * n);
}

void ResampleOurs(benchmark::State& state)
{
    const std::string stored = payloadwriter::WriteStoredElevation(257, 500, 1500, Terrain(257));
    pz::shared_ptr<dp::CElevationDataProvider> provider = pz::make_shared<dp::CElevationDataProvider>();
    const pz::BinMem in(const_cast<char*>(stored.data()), static_cast<unsigned long>(stored.size()), false);
    for (auto _ : state) {
        dp::TTilePtr tile = provider->CreateTile(kTile);
        provider->Process(tile, in);
        benchmark::DoNotOptimize(tile.get());
    }
}

void ResampleGdal(benchmark::State& state)
{
    GDALAllRegister();
    std::vector<int16_t> samples = Terrain(257);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDataset* dataset = driver ? driver->Create("", 257, 257, 1, GDT_Int16, nullptr) : nullptr;
    if (!dataset) {
        state.SkipWithError("no GDAL memory driver");
        return;
    }
    GDALRasterBand* band = dataset->GetRasterBand(1);
    if (band->RasterIO(GF_Write, 0, 0, 257, 257, samples.data(), 257, 257, GDT_Int16, 0, 0) != CE_None)
        state.SkipWithError("write failed");
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = GRIORA_Bilinear;
    std::vector<int32_t> grid(65 * 65);
    for (auto _ : state) {
        // The copy of the samples and the grid array stand for what Process makes per tile.
        std::vector<int16_t> copy(samples);
        benchmark::DoNotOptimize(copy.data());
        if (band->RasterIO(GF_Read, 0, 0, 257, 257, grid.data(), 65, 65, GDT_Int32, 0, 0, &extra) != CE_None) {
            state.SkipWithError("GDAL could not resample the grid");
            break;
        }
        benchmark::DoNotOptimize(grid.data());
    }
    GDALClose(dataset);
}

void RegisterAll()
{
    for (int n : {65, 257}) {
        benchmark::RegisterBenchmark("Repack/zlib", RepackZlib)->Arg(n);
        benchmark::RegisterBenchmark("Repack/dataprovider", RepackOurs)->Arg(n);
    }
    benchmark::RegisterBenchmark("Resample/gdal/257", ResampleGdal);
    benchmark::RegisterBenchmark("Resample/dataprovider/257", ResampleOurs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "zlib,gdal", "dataprovider", RegisterAll, true);
}
