// The link tile beside its peers. Fill: 10^4 links of four vertices handed over as the map reader
// does (Resize, GetNextLink, vertices from the tile's Alloc, Finished) against a std::vector of
// heap-allocated link records, each with its own vertex vector. Hit test: IsLayerSelected over
// 10^4 links whose boxes all meet the envelope and none of which passes close enough, against
// GEOS's GEOSDistance from the envelope's centre to each link met (the lines built beforehand).
#include "support/BenchMain.h"

#include <DBReader/DrawLink.h>
#include <DataProvider/LinkDataProvider.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <memory>
#include <vector>

namespace {

using dp::CLinkDataProvider;
using CLinkTile = CLinkDataProvider::CLinkTile;

constexpr int kLinks = 10000;
// Vertex divides by kVertices - 1, so at least two are needed; four give x = 0, 333, 666 and 1000.
constexpr int kVertices = 4;

// Link i: a line across x 0..1000 at y = 100 i + 50.
pz::Vec2<int> Vertex(int link, int v) { return pz::Vec2<int>(v * 1000 / (kVertices - 1), 100 * link + 50); }

// The level and the room for all links are set before the first GetNextLink, and each link is
// filled completely before it is passed to Finished.
void FillOurs(CLinkTile& tile)
{
    tile.ResetZ();
    tile.AddZLevel(0, kLinks);
    tile.Resize(kLinks);
    for (int i = 0; i < kLinks; ++i) {
        DBReader::TDrawLink* link = tile.GetNextLink();
        // The vertices lie in memory obtained from the tile, so nothing here frees them and the
        // pointer must not be used after the tile is gone.
        auto* points = static_cast<pz::Vec2<int>*>(tile.Alloc(kVertices * sizeof(pz::Vec2<int>)));
        if (!link || !points)
            return;
        for (int v = 0; v < kVertices; ++v)
            points[v] = Vertex(i, v);
        link->m_pPoints = points;
        link->m_uiNumPoints = link->m_uiNumAllPoints = kVertices;
        link->m_uiOffset = uint32(i) * 16;
        link->m_ucType = 3;
        // Computed from the vertices, so it has to come after the loop that writes them. Link 2
        // gets x 0 to 1000 and y 250 to 250.
        link->m_rcEnvelope = pz::Envelope<int>(points, kVertices);
        tile.Finished(link);
    }
}

void FillArena(benchmark::State& state)
{
    for (auto _ : state) {
        // A new tile for each iteration: its construction and destruction are timed with the fill,
        // as the peer's vector of links is.
        CLinkTile tile(0x80);
        FillOurs(tile);
        benchmark::DoNotOptimize(tile.GetItemsCount(0));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinks);
}

// The record's m_pPoints aims into this object's own vertices, so a plain copy would still point
// at the source's buffer.
struct HeapLink {
    DBReader::TDrawLink record;
    std::vector<pz::Vec2<int>> vertices;
};

void FillHeap(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<std::unique_ptr<HeapLink>> links;
        // Reserved up front, so growth of the pointer array stays out of the comparison and the
        // cost is that of the separate link and vertex allocations.
        links.reserve(kLinks);
        for (int i = 0; i < kLinks; ++i) {
            std::unique_ptr<HeapLink> link(new HeapLink());
            // Sized before data() is taken below; a later resize could move the buffer and leave
            // m_pPoints dangling.
            link->vertices.resize(kVertices);
            for (int v = 0; v < kVertices; ++v)
                link->vertices[v] = Vertex(i, v);
            link->record.m_pPoints = link->vertices.data();
            link->record.m_uiNumPoints = link->record.m_uiNumAllPoints = kVertices;
            link->record.m_uiOffset = uint32(i) * 16;
            link->record.m_ucType = 3;
            link->record.m_rcEnvelope = pz::Envelope<int>(link->vertices.data(), kVertices);
            links.push_back(std::move(link));
        }
        benchmark::DoNotOptimize(links.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinks);
}

// Width 10, centre (505, 500000): every link's box meets it, the nearest link is 50 away.
const pz::Envelope<int> kQuery(500, 0, 510, 1000000, false);

void SelectOurs(benchmark::State& state)
{
    CLinkTile tile(0x80);
    FillOurs(tile);
    bool selected = false;
    // The 3 equals the m_ucType that FillOurs gives every link. A selection in any iteration
    // sticks, and is reported as an error because the benchmark is meant to go through all links
    // without a hit.
    for (auto _ : state)
        selected |= tile.IsLayerSelected(kQuery, 3);
    if (selected)
        state.SkipWithError("a link was selected");
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinks);
}

void SelectGeos(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    std::vector<pz::Envelope<int>> boxes;
    for (int i = 0; i < kLinks; ++i) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, kVertices, 2);
        pz::Vec2<int> points[kVertices];
        for (int v = 0; v < kVertices; ++v) {
            points[v] = Vertex(i, v);
            GEOSCoordSeq_setXY_r(h, seq, unsigned(v), points[v].x, points[v].y);
        }
        // The line string takes ownership of seq, so only the geometry is destroyed at the end.
        lines.push_back(GEOSGeom_createLineString_r(h, seq));
        boxes.push_back(pz::Envelope<int>(points, kVertices));
    }
    const double width = kQuery.right - kQuery.left;
    // Both halves are integer divisions, exact here: 1010 / 2 = 505 and 1000000 / 2 = 500000. An
    // odd sum would lose its half.
    GEOSGeometry* centre = GEOSGeom_createPointFromXY_r(h, (kQuery.left + kQuery.right) / 2, (kQuery.top + kQuery.bottom) / 2);
    bool selected = false;
    for (auto _ : state) {
        bool hit = false;
        for (int i = 0; i < kLinks && !hit; ++i) {
            const pz::Envelope<int>& b = boxes[size_t(i)];
            // Strict comparisons let boxes that merely touch count as meeting. Link 0, with x 0 to
            // 1000 and y 50, passes all four and goes on to the distance.
            if (b.right < kQuery.left || kQuery.right < b.left || b.bottom < kQuery.top || kQuery.bottom < b.top)
                continue;
            // Starting from 0 means that a distance call which fails without writing d counts as a
            // hit and shows up in the check after the loop.
            double d = 0;
            GEOSDistance_r(h, centre, lines[size_t(i)], &d);
            // The nearest links give 50 < 10, which is false, so the inner loop reaches the last
            // link.
            hit = d < width;
        }
        selected |= hit;
    }
    if (selected)
        state.SkipWithError("a link was selected");
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinks);
    // The geometries were made with this context, so they are destroyed before it is finished.
    GEOSGeom_destroy_r(h, centre);
    for (GEOSGeometry* g : lines)
        GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("Fill/peer/links", FillHeap)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Fill/ours/links", FillArena)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Select/peer/links", SelectGeos)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Select/ours/links", SelectOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", RegisterAll, true);
}
