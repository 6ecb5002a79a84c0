/*
 * Loads one tile of areas from several threads at once and checks that each load equals a load
 * done alone beforehand. For both area formats it encodes 40 polygons and 20 polylines, flattens
 * the single-threaded result into a vector of numbers, then lets six threads repeat the load 20
 * times each. The threads share the reader, the tile and the encoded section, while each load has
 * its own arena and area list.
 */
#include <DBReader/AreasProvider.h>
#include <DBReader/DrawArea.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AreaWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AreaReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace MapDBReader_AreaThreads_test {

using DBReader::TDrawArea;

class AreaThreads : public qortest::PlatformTest {};

// Everything a load hands over, flattened for comparison.
std::vector<int64_t> Flatten(const qortest::AreaList& areas)
{
    // Values are copied instead of pointers, because each load puts its areas elsewhere. Both
    // counts precede the points and indices, so a point moved between neighbouring areas changes
    // the result.
    std::vector<int64_t> out;
    for (bool polyline : {false, true})
        for (const TDrawArea& a : polyline ? areas.m_Polylines : areas.m_Polygons) {
            out.insert(out.end(), {a.m_uiFlags, a.m_uiType, a.m_uiNameID, a.m_uiTileID, a.m_uiNumPoints, a.m_uiNumIndices});
            for (uint32 i = 0; i < a.m_uiNumPoints; ++i)
                out.insert(out.end(), {a.m_pPoints[i].x, a.m_pPoints[i].y});
            out.insert(out.end(), a.m_pIndices, a.m_pIndices + a.m_uiNumIndices);
        }
    return out;
}

// The loaders keep no state between calls and take no lock: threads loading the same tile at once
// (format 1 sharing the reader's one class-code decoder, format 2 taking its exception slots from
// the reader's buffers) each get the whole tile.
TEST_F(AreaThreads, ConcurrentLoadsOfOneTileAgree)
{
    for (qortest::TAreaMapKind kind : {qortest::eAreasFormat1, qortest::eAreasFormat2}) {
        qortest::AreaTileReader map(kind);
        ASSERT_TRUE(map.IsValid());
        mapwriter::TAreasSectionDesc desc;
        for (int i = 0; i < 40; ++i) {
            mapwriter::TAreaRecordDesc r;
            // The different divisors mix records with and without a name or a type.
            r.hasName = i % 3 != 0;
            r.nameId = uint32_t(i * 11);
            r.hasType = i % 5 == 0;
            r.type = uint32_t(i);
            r.triangulated = true;
            for (int p = 0; p < 6 + i % 7; ++p)
                r.points.push_back({10 * i + p * 3, 400 - p * (i % 4)});
            // A fan of triangles around point 0: six points give k = 1 to 4, so four triangles and
            // 12 indices.
            for (uint32_t k = 1; k + 1 < r.points.size(); ++k)
                r.indices.insert(r.indices.end(), {0, k, k + 1});
            desc.polygons.push_back(r);
            if (i % 2 == 0) {
                // This only ever shortens the list: a polygon has at least 6 points, and 2 + i % 5
                // is at most 6.
                r.points.resize(2 + i % 5);
                desc.polylines.push_back(r);
            }
        }
        bool ok = false;
        const std::vector<uint8_t> section = map.Encode(desc, &ok);
        ASSERT_TRUE(ok);
        const DBReader::TTileData tile = map.Put(qttools::TTileIdOps::BuildID(100, 200, 12), section);
        qortest::NodeArena referenceArena;
        qortest::AreaList reference;
        ASSERT_TRUE(map.Reader().LoadTileAreas(tile, section.data(), {DBReader::eDBAccessShared, &referenceArena, nullptr},
                                               reference));
        const std::vector<int64_t> expected = Flatten(reference);

        constexpr int kThreads = 6;
        std::atomic<int> ready{0}, wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                ++ready;
                // Holds every thread until all six have started, so that their loads overlap.
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                for (int round = 0; round < 20; ++round) {
                    // Declared before the list, so it is destroyed after it.
                    qortest::NodeArena arena;
                    qortest::AreaList areas;
                    areas.m_bKeepCalls = false;
                    // Flatten runs only if the load succeeded; a failure and a difference both
                    // count as one wrong load.
                    if (!map.Reader().LoadTileAreas(tile, section.data(), {DBReader::eDBAccessShared, &arena, nullptr},
                                                    areas) ||
                        Flatten(areas) != expected)
                        ++wrong;
                }
            });
        for (std::thread& t : threads)
            t.join();
        // Read after all threads have joined, so the count covers all 6 * 20 = 120 loads.
        EXPECT_EQ(wrong.load(), 0);
    }
}

} // namespace MapDBReader_AreaThreads_test
} // namespace
