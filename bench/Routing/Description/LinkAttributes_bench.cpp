// The junction model builder's attribute read of one link (CAGBuilder::GetAGLinkAttribute: the
// link's draw data and routing record, flags, access and its ten headings, short links extended
// over a lone continuation) over a city of street grid links (tools/RoadNet, 48 x 48 nodes, about
// 4,300 links, some with a shape point between their ends), with a warm loader (every link
// cached), beside GeographicLib's Geodesic::Inverse for the ten headings on the same points:
// - LinkAttribute/routing/city: our read, one link per iteration;
// - LinkAttribute/geographiclib/city: ten Inverse calls per link (azimuths between the points
//   that the ten headings join: the end segments, the skip points, the 15 m and 50 m points);
// - MapReads/reads/city: the two map reads of our read alone (the loader's cached draw data and
//   the routing record), so that the share of the headings shows.
// Times are per link; the closing table gives the ratio of our read to the ten geodesics.
//
// One run on a shared machine (load 9 on 15 cores): ours 2.57 us, the ten geodesics 5.94 us
// (ratio 0.43), the two reads alone 1.75 us: the routing record's decoding is most of our read.
#include "support/BenchMain.h"

#include <DBReader/LinkDataHolders.h>
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesData.h>

#include "support/RoutingMapTestSupport.h"

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TCity {
    TCity()
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = 48;
        o.unified = false;
        o.sphericalLengths = true;
        net = roadnet::Grid(o).Network();
        std::string error;
        const std::string json = roadnet::RoutingDescription(net, error);
        if (json.empty() || !map.OpenJson(json)) {
            std::fprintf(stderr, "city: %s\n", json.empty() ? error.c_str() : map.Error().c_str());
            return;
        }
        tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
        if (!tools)
            return;
        preferences.m_transportMode = qor::ERouteTransportMode_Car;
        linkDD = std::make_unique<CLinkDD>(*tools, unsigned(net.links.size() * 2));
        route = pz::make_shared<CBaseRoute>();
        builder = std::make_unique<CAGBuilder>(tools.get(), route.get(), &preferences, nullptr, nullptr, linkDD.get());
        builder->m_cdmEval = CRoutingCDMEval::Produce(&preferences, 0, 0);
        for (const roadnet::TLink& l : net.links)
            ids.push_back(map.Id(l.name));
        // The ten point pairs of every link, and one read of each to warm the loader.
        for (const uint64 id : ids) {
            TAGBLinkAttribute a;
            a.m_uuid = id;
            if (!builder->GetAGLinkAttribute(a, nullptr)) {
                std::fprintf(stderr, "city: link %llu unreadable\n", static_cast<unsigned long long>(id));
                return;
            }
            AddPairs(builder->m_shapePoints, a.m_nLengthM);
        }
        valid = true;
    }
    ~TCity()
    {
        builder.reset();
        linkDD.reset();
        route.reset();
        tools.reset();
        map.Close();
    }
    void AddPairs(const pz::vector<pz::Vec2<int>>& shape, uint32 lengthM)
    {
        const size_t n = shape.size();
        const pz::Vec2<int> first = shape[0], last = shape[n - 1];
        const pz::Vec2<int> second = shape[1], beforeLast = shape[n - 2];
        const pz::Vec2<int> third = shape[n > 2 ? 2 : 1], beforeBeforeLast = shape[n > 2 ? n - 3 : n - 2];
        const double total = lengthM ? double(lengthM) : 1.0;
        int segment = 0;
        CWGS84Utils* utils = const_cast<CWGS84Utils*>(&tools->GetWGS84Utils());
        auto at = [&](double percent) { return CHelperFunctions::_GetPointFromPercent(utils, shape, percent, segment); };
        const double p15 = std::min(100.0, 1500.0 / total), p50 = std::min(100.0, 5000.0 / total);
        const pz::Vec2<int> pairs[10][2] = {
            {first, second},         {beforeLast, last},     {first, third},          {beforeBeforeLast, last},
            {first, at(p15)},        {at(100 - p15), last},  {first, at(p50)},        {at(100 - p50), last},
            {first, second},         {beforeLast, last}};
        for (const auto& p : pairs)
            points.push_back({p[0].y / 3.2e6, p[0].x / 3.2e6, p[1].y / 3.2e6, p[1].x / 3.2e6});
    }

    roadnet::TNetwork net;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    CRoutePreferencesData preferences{nullptr};
    std::unique_ptr<CLinkDD> linkDD;
    pz::shared_ptr<CBaseRoute> route;
    std::unique_ptr<CAGBuilder> builder;
    std::vector<uint64> ids;
    // Latitude and longitude of both ends, ten per link.
    struct TPair {
        double lat1, lon1, lat2, lon2;
    };
    std::vector<TPair> points;
    bool valid = false;
};

TCity* gCity = nullptr;

TCity* City()
{
    if (!gCity)
        gCity = new TCity();
    return gCity->valid ? gCity : nullptr;
}

void RunOurs(benchmark::State& state)
{
    TCity* city = City();
    if (!city) {
        state.SkipWithError("no city");
        return;
    }
    size_t i = 0;
    TAGBLinkAttribute a;
    for (auto _ : state) {
        a.m_uuid = city->ids[i];
        a.m_nRouteIndex = -1;
        benchmark::DoNotOptimize(city->builder->GetAGLinkAttribute(a, nullptr));
        benchmark::DoNotOptimize(a.m_dNearHeading50);
        if (++i == city->ids.size())
            i = 0;
    }
}

void RunGeographicLib(benchmark::State& state)
{
    TCity* city = City();
    if (!city) {
        state.SkipWithError("no city");
        return;
    }
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    size_t i = 0;
    for (auto _ : state) {
        double sum = 0;
        for (size_t k = 0; k < 10; ++k) {
            const TCity::TPair& p = city->points[i * 10 + k];
            double s12 = 0, azi1 = 0, azi2 = 0;
            g.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
            sum += azi1;
        }
        benchmark::DoNotOptimize(sum);
        if (++i == city->ids.size())
            i = 0;
    }
}

void RunReads(benchmark::State& state)
{
    TCity* city = City();
    if (!city) {
        state.SkipWithError("no city");
        return;
    }
    DBReader::TLinkRoutingDataEx record(city->tools->GetReaderPtr());
    size_t i = 0;
    for (auto _ : state) {
        const uint64 id = city->ids[i];
        benchmark::DoNotOptimize(city->linkDD->LoadDD(uint32(id), uint32(id >> 32), false));
        benchmark::DoNotOptimize(city->tools->ReadLinkRouteData(&record, int64(id)));
        if (++i == city->ids.size())
            i = 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "geographiclib", "routing",
        [] {
            benchmark::RegisterBenchmark("LinkAttribute/geographiclib/city", RunGeographicLib)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("LinkAttribute/routing/city", RunOurs)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("MapReads/reads/city", RunReads)->Unit(benchmark::kMicrosecond);
        },
        false, [] {
            delete gCity;
            gCity = nullptr;
        });
}
