// The landmark details list beside FTS5 exact matches ordered by distance on the same names: 100
// nodes (50 places, 50 points of interest) of one detailed tile, each found by name and id and
// read whole (names, area, contour box and surface). Microseconds per item, the ratio.
#include "support/BenchMain.h"
#include "support/FtsNearest.h"
#include "support/LocationRecordsTestSupport.h"
#include "support/SilentLog.h"

#include <MapWriter/NodeWriter.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SSearchEngine.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using qorbench::TNamedPlace;

// Both sides of the comparison work from one list: WriteLandmarks encodes the nodes into a map and
// records each name and position in g_landmarks, from which the FTS5 side is built and
// LandmarksOurs makes its inputs. RegisterAll therefore has to write the map before it makes the
// FTS5 table, and g_landmarks has to stay unchanged while the benchmarks run.
constexpr uint32 kLandmarks = 100;

std::unique_ptr<qortest::LocationRecordsMap> g_pNodes;
sqlite3* g_pFts = nullptr;
std::vector<TNamedPlace> g_landmarks;

void LandmarksOurs(benchmark::State& state)
{
    TLocationSearchInfo info;
    CSearchResults results;
    CSSearchEngine engine(&g_pNodes->Tools(), &info, &results, nullptr);
    for (uint32 i = 0; i < kLandmarks; ++i) {
        TSearchInput::TLandmarkDetailsInput e;
        e.m_name.SetString(pz::StringW(g_landmarks[i].name.c_str()).GetString());
        e.m_position = pz::Vec2<int>(g_landmarks[i].x, g_landmarks[i].y);
        // The parity of i has to select the same half as in WriteLandmarks: even i is a place in
        // group 0 and asks with kind 1, odd i is in group 1 and asks with kind 3.
        e.m_detailKind = i % 2 ? 3 : 1;
        // Equals the modifier that WriteLandmarks gives each node.
        e.m_nodeAttribute = 7;
        info.m_input.m_landmarkDetails.push_back(e);
    }
    size_t named = 0;
    for (auto _ : state) {
        // Emptied each pass, so that named counts one pass alone and the check after the loop
        // judges the last one.
        results.m_locations.clear();
        engine.ExecuteLandmarkDetailsRead();
        named = 0;
        for (const TLocationData& d : results.m_locations)
            named += !d.m_Name.IsEmpty();
    }
    if (named != kLandmarks)
        state.SkipWithError("a landmark was not read");
    qorbench::PerItem(state, kLandmarks);
}

// 50 places and 50 points of interest of one detailed tile, each with a name of its own and id 7.
bool WriteLandmarks()
{
    g_pNodes.reset(new qortest::LocationRecordsMap(qortest::ELocRecordForm::eCompactArea));
    if (!g_pNodes->IsValid())
        return false;
    const pz::Envelope<int> env = g_pNodes->NodeEnvelope();
    mapwriter::TNodesSectionDesc section;
    section.hasFifth = true;
    for (uint32 i = 0; i < kLandmarks; ++i) {
        const bool place = i % 2 == 0;
        const std::string name = (place ? "ort " : "haus ") + std::to_string(i);
        mapwriter::TNodeRecordDesc r;
        r.type = place ? 3 : 11;
        r.x = 100 + 400 * i;
        r.y = 1000 + 50 * (i % 7);
        r.hasModifier = true;
        r.modifier = 7;
        // Widening char by char is enough because the names are plain ASCII.
        r.names = mapwriter::NameFields({g_pNodes->AddName(std::u16string(name.begin(), name.end()))});
        r.hasWiki = true; // 0: none
        r.hasImportance = true;
        r.importance = 2;
        r.hasContour = true;
        r.contour.partCounts = {0, 3};
        r.contour.deltas = {{0, 0}, {10, 0}, {0, 10}};
        section.groups[place ? 0 : 1].push_back(r);
        // Record offsets run right from the left edge and are subtracted from the bottom one: i =
        // 8 has x = 3300 and y = 1050, so it lies at left + 3300, bottom - 1050.
        g_landmarks.push_back({name, env.left + int(r.x), env.bottom - int(r.y)});
    }
    g_pNodes->SetNodeBytes(mapwriter::EncodeNodesSection(section));
    return g_pNodes->Publish();
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    // The short circuit keeps the order, and a failure of either step registers no benchmark.
    if (!WriteLandmarks() || !qorbench::MakeNearestFts(g_pFts, g_landmarks)) {
        std::fprintf(stderr, "the node tile could not be written\n");
        return;
    }
    qorbench::RegisterNearestPair("landmarks", "nodes", g_pFts, &g_landmarks, LandmarksOurs);
}

void TearDown()
{
    g_pNodes.reset();
    qorbench::CloseNearestFts(g_pFts);
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "fts5", "details", RegisterAll, true, TearDown);
}
