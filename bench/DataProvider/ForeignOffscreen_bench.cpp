// The mosaic of 100 engine tiles at level 14 (a 10 x 10 block near 45 degrees north) from 5
// workers, re-cut from the web-mercator PNG tiles that cover them, against two peers on the same
// PNG tiles and extents:
// - gdal: GDAL's warper (the library behind gdalwarp) re-projecting each engine tile's foreign
//   tiles, opened from memory with their world files, to the tile's extent in degrees;
// - qpainter: Qt decoding each foreign tile once into 16 bits and composing each engine tile's
//   tiles side by side with QPainter.
// Every iteration starts with no decoded foreign tile (ours: after a clean-up).
#include "support/BenchMain.h"
#include "support/ForeignOffscreenTestSupport.h"

#include <DataProvider/ForeignOffscreenDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeDef_Slippy.h>
#include <QTreeTools/QTreeIdOps.h>

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Times three ways of filling the same 100 map tiles from shared PNG tiles. Data() prepares
// everything once: the list of cuts, the PNG bytes, a copy in the provider's store and a set of
// files in GDAL's memory file system. Each benchmark then hands OnWorkers a function that makes
// one cut, and the threads are started and joined within every iteration, so that cost falls on
// all three alike. The functions run concurrently and must guard whatever they write in common.
// Held() keeps the pointer through which main's callback frees the data after use.
constexpr int kWorkers = 5;
constexpr uint32 kLevel = 14;

// One engine tile to produce: the foreign tiles that cover it, as a range whose right and bottom
// are exclusive, and its extent in degrees, which only the GDAL side needs.
struct TCut {
    uint64 engineId;
    dp::CForeignOffscreenDataProvider::TGridEnvelope grid;
    pz::Envelope<double> degrees;
};

struct TData {
    // Declared first so that it is destroyed last, after the provider obtained from it has been
    // released.
    qortest::ScopedForeignOffscreen scope;
    pz::shared_ptr<dp::CForeignOffscreenDataProvider> provider;
    std::vector<TCut> cuts;
    // GDAL's memory files point straight into these strings. Map nodes do not move as the map
    // grows, but a string must not be changed or erased while its file is in use.
    std::map<uint64, std::string> png;
    bool ok = false;
};

// A reference to the pointer, so that Data() can set it and main can delete and clear it. If
// Data() was never called it is null, and deleting it does nothing.
TData*& Held()
{
    static TData* data = nullptr;
    return data;
}

TData& Data()
{
    // Static initialisation runs once, even with several threads calling. The static keeps its own
    // copy of the pointer, so Data() must not be called again once main's callback has deleted the
    // object.
    static TData* data = Held() = [] {
        auto* d = new TData();
        if (!d->scope.Start() || !(d->provider = d->scope.Provider(1)))
            return d;
        // Near 10 E, 45 N.
        const uint32 column0 = uint32((10.0 + 180.0) * 3200000.0 / qttools::CQTOps::m_QTDefs.GetTileSide(kLevel));
        // Degrees are counted from 180 W and 90 S at 3200000 units each, then divided by the tile
        // side and cut down to a whole tile. For the row, 45 N is 135 degrees, or 432000000 units.
        const uint32 row0 = uint32((45.0 + 90.0) * 3200000.0 / qttools::CQTOps::m_QTDefs.GetTileSide(kLevel));
        for (uint32 r = 0; r < 10; ++r)
            for (uint32 c = 0; c < 10; ++c) {
                TCut cut;
                cut.engineId = qttools::TTileIdOps64::BuildID64(column0 + c, row0 + r, kLevel);
                pz::Envelope<int> e;
                qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(cut.engineId, e);
                cut.grid = d->provider->GetGridEnvelope(e, nullptr, nullptr);
                cut.degrees = pz::Envelope<double>(e.left / 3.2e6, e.top / 3.2e6, e.right / 3.2e6, e.bottom / 3.2e6, false);
                for (int y = cut.grid.range.top; y < cut.grid.range.bottom; ++y)
                    for (int x = cut.grid.range.left; x < cut.grid.range.right; ++x) {
                        const uint64 id = dp::CForeignOffscreenDataProvider::GetForeignTileId(uint32(x), uint32(y), cut.grid.level);
                        // Neighbouring cuts can need the same foreign tile, so each is made and
                        // stored only the first time it turns up.
                        if (d->png.count(id))
                            continue;
                        d->png[id] = qortest::ScopedForeignOffscreen::TileImage(id);
                        d->scope.Store(id, d->png[id]);
                        // The tile and its world file in GDAL's memory file system.
                        const std::string name = "/vsimem/t" + std::to_string(id);
                        // FALSE leaves the buffer with the map, so nothing is copied. Closing the
                        // handle does not remove the file, which stays open to GDALOpen under its
                        // name.
                        VSIFCloseL(VSIFileFromMemBuffer((name + ".png").c_str(), reinterpret_cast<GByte*>(&d->png[id][0]),
                                                        vsi_l_offset(d->png[id].size()), FALSE));
                        const pz::Envelope<double> t = qttools::CQTOps_Slippy::GetTileEnvelope(uint32(x), uint32(y), cut.grid.level);
                        const double px = (t.right - t.left) / 256.0;
                        char world[256];
                        // A world file lists the x pixel size, two rotation terms, the y pixel
                        // size (negative, since rows run south) and the centre of the top left
                        // pixel. In this envelope bottom is the northern edge. A tile 2560 wide
                        // gives a pixel of 10 and a centre 5 inside both edges.
                        std::snprintf(world, sizeof world, "%.10f\n0\n0\n%.10f\n%.10f\n%.10f\n", px, -px, t.left + px / 2,
                                      t.bottom - px / 2);
                        VSILFILE* f = VSIFOpenL((name + ".wld").c_str(), "wb");
                        VSIFWriteL(world, 1, std::strlen(world), f);
                        VSIFCloseL(f);
                    }
                d->cuts.push_back(cut);
            }
        // Set last, so an early return above leaves it false and MosaicOurs reports the missing
        // provider.
        d->ok = true;
        return d;
    }();
    return *data;
}

// Runs each worker over its share of the cuts.
template <class F> void OnWorkers(F work)
{
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([w, &work] {
            const std::vector<TCut>& cuts = Data().cuts;
            // Steps by the worker count: worker 0 takes cuts 0, 5, 10 up to 95. With ten cuts to a
            // row, worker w gets columns w and w + 5 of every row, 20 cuts in all.
            for (size_t i = size_t(w); i < cuts.size(); i += kWorkers)
                work(cuts[i]);
        });
    // The threads hold work by reference, so they must all finish before this function returns.
    for (std::thread& t : workers)
        t.join();
}

void MosaicOurs(benchmark::State& state)
{
    TData& d = Data();
    if (!d.ok) {
        state.SkipWithError("no provider");
        return;
    }
    for (auto _ : state) {
        // Part of the measured time, and run before any worker starts, so no load is under way
        // while it clears.
        d.provider->CleanupExpiredData();
        OnWorkers([&](const TCut& cut) {
            dp::TTilePtr tile = d.provider->CreateTile(cut.engineId);
            d.provider->SyncLoadTile(tile, dp::CDataProvider::LoadFinishCallback());
            benchmark::DoNotOptimize(static_cast<dp::COffscreenDataProvider::COffscreenTile*>(tile.get())->GetOffscreen().GetImage());
        });
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(d.cuts.size()));
}

void MosaicQPainter(benchmark::State& state)
{
    TData& d = Data();
    for (auto _ : state) {
        std::mutex sync;
        std::map<uint64, std::shared_ptr<std::once_flag>> once;
        std::map<uint64, QImage> decoded;
        // Every key is inserted before the workers start. They then only look entries up, and the
        // maps do not change shape under concurrent reads. The flags sit behind pointers because a
        // once_flag can be neither copied nor moved.
        for (const auto& p : d.png) {
            once[p.first] = std::make_shared<std::once_flag>();
            decoded[p.first] = QImage();
        }
        OnWorkers([&](const TCut& cut) {
            const int cols = cut.grid.range.right - cut.grid.range.left, rows = cut.grid.range.bottom - cut.grid.range.top;
            QImage out(cols * 256, rows * 256, QImage::Format_RGB16);
            out.fill(Qt::white);
            QPainter painter(&out);
            for (int y = cut.grid.range.top; y < cut.grid.range.bottom; ++y)
                for (int x = cut.grid.range.left; x < cut.grid.range.right; ++x) {
                    const uint64 id = dp::CForeignOffscreenDataProvider::GetForeignTileId(uint32(x), uint32(y), cut.grid.level);
                    // The first worker to need a tile decodes it while others wanting the same one
                    // wait here. Decoding happens outside the lock, so different tiles decode in
                    // parallel and the mutex covers only the store.
                    std::call_once(*once.at(id), [&] {
                        const std::string& bytes = d.png.at(id);
                        QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "PNG")
                                           .convertToFormat(QImage::Format_RGB16);
                        std::lock_guard<std::mutex> lock(sync);
                        decoded[id] = image;
                    });
                    QImage image;
                    {
                        // Copying a QImage shares its pixels, so the lock is held briefly and the
                        // drawing below goes on without it.
                        std::lock_guard<std::mutex> lock(sync);
                        image = decoded[id];
                    }
                    painter.drawImage((x - cut.grid.range.left) * 256, (y - cut.grid.range.top) * 256, image);
                }
            painter.end();
            benchmark::DoNotOptimize(out.constBits());
        });
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(d.cuts.size()));
}

void MosaicGdal(benchmark::State& state)
{
    TData& d = Data();
    GDALAllRegister();
    // Atomic because the workers add to it concurrently.
    std::atomic<int> failed{0};
    for (auto _ : state) {
        OnWorkers([&](const TCut& cut) {
            const int cols = cut.grid.range.right - cut.grid.range.left, rows = cut.grid.range.bottom - cut.grid.range.top;
            std::vector<GDALDatasetH> sources;
            for (int y = cut.grid.range.top; y < cut.grid.range.bottom; ++y)
                for (int x = cut.grid.range.left; x < cut.grid.range.right; ++x) {
                    const uint64 id = dp::CForeignOffscreenDataProvider::GetForeignTileId(uint32(x), uint32(y), cut.grid.level);
                    // Opened and closed within one cut, so no dataset handle passes between
                    // threads; a tile that two cuts share is opened once for each.
                    GDALDatasetH h = GDALOpen(("/vsimem/t" + std::to_string(id) + ".png").c_str(), GA_ReadOnly);
                    if (h)
                        sources.push_back(h);
                }
            // The -te option wants xmin, ymin, xmax, ymax. In these envelopes top is the smaller
            // latitude, so it goes second.
            const std::string te[4] = {std::to_string(cut.degrees.left), std::to_string(cut.degrees.top),
                                       std::to_string(cut.degrees.right), std::to_string(cut.degrees.bottom)};
            // The same pixel size as the QPainter mosaic: 256 for each foreign column and row, so
            // a range of 3 by 2 tiles gives 768 by 512.
            const std::string w = std::to_string(cols * 256), h = std::to_string(rows * 256);
            const char* argv[] = {"-q", "-of", "MEM", "-s_srs", "EPSG:3857", "-t_srs", "EPSG:4326", "-r", "near",
                                  "-te", te[0].c_str(), te[1].c_str(), te[2].c_str(), te[3].c_str(),
                                  "-ts", w.c_str(), h.c_str(), nullptr};
            GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(argv), nullptr);
            int usage = 0;
            GDALDatasetH out = GDALWarp("", nullptr, int(sources.size()), sources.data(), options, &usage);
            GDALWarpAppOptionsFree(options);
            if (out)
                GDALClose(out);
            else
                ++failed;
            for (GDALDatasetH s : sources)
                GDALClose(s);
        });
    }
    // Workers only count failures; the benchmark's own thread reports them here, after the last
    // join.
    if (failed)
        state.SkipWithError("GDAL could not warp a tile");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(d.cuts.size()));
}

void RegisterAll()
{
    // Wall-clock time is needed because the work runs on other threads, while the benchmark thread
    // mostly waits in join and uses little CPU time itself.
    benchmark::RegisterBenchmark("Mosaic100/gdal/level14", MosaicGdal)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Mosaic100/qpainter/level14", MosaicQPainter)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Mosaic100/dataprovider/level14", MosaicOurs)->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "gdal,qpainter", "dataprovider", RegisterAll, true, [] {
        delete Held();
        Held() = nullptr;
    });
}
