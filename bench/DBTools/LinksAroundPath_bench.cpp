// Map links around a track and a corridor over a 20 km straight track at about 60 degrees
// latitude, 2,000 points every 10 m with 200 control points, through a generated town of 26
// detailed tiles (a main road along the track in four links per tile, a parallel road 100 m off,
// six cross streets per tile):
// - Path: FindMapLinksAroundPath (30 m, 20 degrees, coverage 0.5, 10 m steps).
// - Corridor: FindMapLinksAroundCorridor with the same radius and step.
// Beside both, GEOS's STRtree of the same links in memory, queried with the radius box at every
// point of the track and each candidate's distance taken (GEOSDistance): the plain "which links
// lie within r" search, without reading the map or densifying the links.
//
// Ratios are ours / GEOS in real time: about 1.2 for the path and 0.75 for the corridor on one
// machine. The path's filter compares the bearings of the link's points with those of the track's
// segments: both are taken once (per link, per call), and a control segment whose widened pieces
// miss the link's box is passed over; without these every point of every link met every piece of
// every control segment with four arc tangents each (about 65 times GEOS).
#include "support/BenchMain.h"

#include <DBTools/DBTools.h>

#include "support/CustomizationToolbox.h"
#include "support/GeosLinkTree.h"
#include "support/RoutingMapTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

typedef pz::Vec2<int> V;

constexpr int kTiles = 26, kTileSide = 46880, kTrackPoints = 2000, kControls = 200;
constexpr unsigned int kRadius = 30, kStep = 10;
// The left and bottom edges of the first tile (column 4000, row 2000 of level 12).
constexpr int kLeft = -388480000, kBottom = -194240000 + 46880;

QJsonArray Points(const std::vector<std::pair<int, int>>& points)
{
    QJsonArray out;
    for (const auto& p : points)
        out.append(QJsonArray{p.first, p.second});
    return out;
}

QJsonObject Link(const std::string& name, const std::vector<std::pair<int, int>>& points)
{
    return QJsonObject{{"name", QString::fromStdString(name)}, {"level", 0}, {"drawType", 6}, {"length", 100},
                       {"points", Points(points)}, {"start", QJsonArray()}, {"end", QJsonArray()}};
}

struct TTown {
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    std::vector<std::vector<V>> links; // absolute map units, for the peer
    std::vector<V> track;
    std::vector<unsigned int> controls;
    int r = 0;
    bool valid = false;

    TTown()
    {
        QFile file(":/dbtoolsmaps/path_town.json");
        if (!file.open(QIODevice::ReadOnly))
            return;
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QJsonObject routing = root["routing"].toObject();
        QJsonArray regions = routing["regions"].toArray();
        QJsonObject region = regions[0].toObject();
        QJsonArray tiles;
        std::mt19937 gen(83);
        std::uniform_int_distribution<int> wobble(-40, 40);
        for (int c = 0; c < kTiles; ++c) {
            QJsonArray tileLinks;
            const auto add = [&](const std::string& name, const std::vector<std::pair<int, int>>& pts) {
                tileLinks.append(Link(name + std::to_string(c), pts));
                std::vector<V> absolute;
                for (const auto& p : pts)
                    absolute.emplace_back(kLeft + c * kTileSide + p.first, kBottom - p.second);
                links.push_back(absolute);
            };
            for (int k = 0; k < 4; ++k) {
                std::vector<std::pair<int, int>> pts;
                for (int s = 0; s <= 4; ++s)
                    pts.emplace_back(k * 11720 + s * 2930, 10000 + (s == 0 || s == 4 ? 0 : wobble(gen)));
                add("main" + std::to_string(k) + "_", pts);
            }
            add("parallel0_", {{0, 16000}, {23440, 16000}});
            add("parallel1_", {{23440, 16000}, {46880, 16000}});
            for (int m = 0; m < 6; ++m)
                add("cross" + std::to_string(m) + "_", {{4000 + m * 7000, 2000}, {4000 + m * 7000, 10000},
                                                        {4000 + m * 7000, 18000}});
            tiles.append(QJsonObject{{"column", 4000 + c}, {"row", 2000}, {"links", tileLinks}});
        }
        region["tiles"] = tiles;
        regions[0] = region;
        routing["regions"] = regions;
        root["routing"] = routing;
        if (!map.OpenJson(QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString()) ||
            !toolbox.Open(map.Reader()))
            return;
        // 10 m steps east from the first tile's main road, a few units off it.
        const CWGS84Utils& utils = toolbox.Tools().GetWGS84Utils();
        const V start(kLeft + 500, kBottom - 10000);
        for (int i = 0; i < kTrackPoints; ++i) {
            const V p = utils.Translate(start, i * 10, 0);
            track.emplace_back(p.x, p.y + wobble(gen));
        }
        for (int k = 0; k < kControls; ++k)
            controls.push_back(unsigned(int64_t(k) * (kTrackPoints - 1) / (kControls - 1)));
        r = int(std::max(utils.TransformMeterToWGS84(track[0], kRadius, true),
                         utils.TransformMeterToWGS84(track[0], kRadius, false)));
        valid = track.back().x < kLeft + kTiles * kTileSide;
    }
};

std::unique_ptr<TTown>& Town()
{
    static std::unique_ptr<TTown> town;
    return town;
}

size_t Count(const CDBTools::TPathLinks& links)
{
    size_t n = 0;
    for (size_t j = 0; j < links.size(); ++j)
        n += links[j].size();
    return n;
}

void PathOurs(benchmark::State& state)
{
    TTown& town = *Town();
    CDBTools::TPathLinks links;
    pz::vector<bool> onMap;
    for (auto _ : state) {
        links.clear();
        if (!town.toolbox.Tools().FindMapLinksAroundPath(town.track.data(), kTrackPoints, town.controls.data(),
                                                         kControls, kRadius, false, 20.0, 0.5, kStep, links, onMap))
            state.SkipWithError("the path search failed");
    }
    state.counters["records"] = double(Count(links));
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrackPoints);
}

void CorridorOurs(benchmark::State& state)
{
    TTown& town = *Town();
    CDBTools::TPathLinks links;
    for (auto _ : state) {
        links.clear();
        if (!town.toolbox.Tools().FindMapLinksAroundCorridor(town.track.data(), kTrackPoints, town.controls.data(),
                                                             kControls, kRadius, false, kStep, links))
            state.SkipWithError("the corridor search failed");
    }
    state.counters["records"] = double(Count(links));
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrackPoints);
}

// The same links in a GEOS STRtree, queried at every track point with the radius box.
void Peer(benchmark::State& state)
{
    TTown& town = *Town();
    const qorbench::GeosLinkTree tree(town.links);
    size_t found = 0;
    for (auto _ : state) {
        found = tree.CountNear(town.track, town.r);
        benchmark::DoNotOptimize(found);
    }
    state.counters["records"] = double(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrackPoints);
}

void RegisterAll()
{
    Town().reset(new TTown);
    if (!Town()->valid) {
        std::fprintf(stderr, "the town could not be written: %s\n", Town()->map.Error().c_str());
        return;
    }
    benchmark::RegisterBenchmark("Path/geos/track", Peer);
    benchmark::RegisterBenchmark("Path/dbtools/track", PathOurs);
    benchmark::RegisterBenchmark("Corridor/geos/track", Peer);
    benchmark::RegisterBenchmark("Corridor/dbtools/track", CorridorOurs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos", "dbtools", RegisterAll, true, [] { Town().reset(); });
}
