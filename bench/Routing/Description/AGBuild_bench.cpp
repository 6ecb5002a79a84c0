// The junction model builder's Build over routes of 1,000 links on two maps from tools/RoadNet
// (a city grid of 48 x 48 nodes, and the same grid with a motorway and its exits laid along row
// 24), beside routino's router computing a route through the same places with its turn
// instructions (the routino package, one process per route, 99 waypoints along our route):
// - Build/routing/<map>: one Build per iteration (both passes, the models released again);
// - Build/routino/<map>: one routino-router run over the route's waypoints, text output with
//   its turn instructions.
// Times are per route, and so per 1,000 links (linksPerRoute shows the count); mapReadsPerLink
// the reads the map reader asked of its storage during the Builds (the storage client under a
// counting wrapper), per link; linkDDHitRate the share of the draw data loads during the Builds
// that the loader's cache served, by the loader's own count.
//
// One run on a shared machine, with the forward, connected, roundabout and intersection steps in:
// ours 29.6 ms per route on both maps, routino 44.1 ms (ratio 0.67; routino's time mostly its
// process start and database load); 8.06 map reads per link on the motorway map, hit rate 0.83.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <DBReader/DBStorage.h>
#include <DBReader/Storage/Client/StorageClient.h>
#include <DBTools/DBTools.h>
#include <RoadNet/Grid.h>
#include <RoadNet/Motorways.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kRouteLinks = 1000;
constexpr size_t kRoutes = 4;

// The storage client with the reads of tile data counted; everything else passes through.
class TCountingStorage : public DBReader::IDBStorage {
public:
    explicit TCountingStorage(DBReader::IDBStorageListener* listener) : m_pClient(new DBReader::CDBStorage_Client(listener)) {}
    // Reads so far (data reads and streams handed out).
    uint64_t Reads() const { return m_nReads.load(std::memory_order_relaxed); }

    void LockStorage() override { m_pClient->LockStorage(); }
    void UnlockStorage() override { m_pClient->UnlockStorage(); }
    bool RegisterWMHeaderSection(DBReader::CQTMapHeader& header) override { return m_pClient->RegisterWMHeaderSection(header); }
    bool Open(const char16_t* folder, DBReader::CMapBaseValues* values) override { return m_pClient->Open(folder, values); }
    bool ResizeFileCaches(uint32 mainChunks, uint32 auxChunks) override
    {
        return m_pClient->ResizeFileCaches(mainChunks, auxChunks);
    }
    uint32 ReadData(uint32 zone, uint32 tileIndex, uint32 offset, uint8* buffer, uint32 size, bool mainCache) override
    {
        m_nReads.fetch_add(1, std::memory_order_relaxed);
        return m_pClient->ReadData(zone, tileIndex, offset, buffer, size, mainCache);
    }
    pz::BinFile* GetStream(uint32 zone, uint32 tileIndex, uint32& offset) override
    {
        m_nReads.fetch_add(1, std::memory_order_relaxed);
        return m_pClient->GetStream(zone, tileIndex, offset);
    }
    pz::BinMem GetDirectData(uint32 tile) override { return m_pClient->GetDirectData(tile); }
    bool IsTileCached(uint32 tile) override { return m_pClient->IsTileCached(tile); }
    void GetTileRegions(uint32 tile, pz::vector<uint32>& regions) override { m_pClient->GetTileRegions(tile, regions); }
    DBReader::TDataLocation GetLastReadLocation() const override { return m_pClient->GetLastReadLocation(); }
    DBReader::TDataLocation GetTileLocation(uint32 tile) override { return m_pClient->GetTileLocation(tile); }
    uint32 GetExtendedZoneId() const override { return m_pClient->GetExtendedZoneId(); }
    const qttools::CQTreeZonesDef<unsigned int>* GetQTZone() const override { return m_pClient->GetQTZone(); }
    DBReader::CInstalledMapsList* GetMapList() override { return m_pClient->GetMapList(); }
    void GetOnlineStorageFileName(uint32 zone, pz::StringW& name) const override
    {
        m_pClient->GetOnlineStorageFileName(zone, name);
    }
    const char16_t* GetOnlineStorageFileType() const override { return m_pClient->GetOnlineStorageFileType(); }
    DBReader::IDBStorageUpdate* GetStorageUpd() override { return m_pClient->GetStorageUpd(); }
    int64 GetStorageTotalSize() const override { return m_pClient->GetStorageTotalSize(); }
    uint32 GetMapIdForPath(const char16_t* path) const override { return m_pClient->GetMapIdForPath(path); }
    bool IsEmptyOnlineCache() const override { return m_pClient->IsEmptyOnlineCache(); }
    void ReportCorruptTileData(uint32 tile) override { m_pClient->ReportCorruptTileData(tile); }
    bool MarkDBSectionCritical(uint64 a, uint64 b, bool on) override { return m_pClient->MarkDBSectionCritical(a, b, on); }
    void WaitDBCriticalSectionsReady() const override { m_pClient->WaitDBCriticalSectionsReady(); }
    void Suspend() override { m_pClient->Suspend(); }
    void Resume() override { m_pClient->Resume(); }
    bool IsSuspended() const override { return m_pClient->IsSuspended(); }
    void Release() override
    {
        m_pClient->Release();
        delete this;
    }
    bool GetChangeStamp(uint64& stamp) const override { return m_pClient->GetChangeStamp(stamp); }

private:
    ~TCountingStorage() override = default;

    DBReader::CDBStorage_Client* m_pClient;
    std::atomic<uint64_t> m_nReads{0};
};

struct TStep {
    uint32_t link;
    bool inverse; // travelled from its last node to its first
};

struct TTown {
    TTown(const char* name, bool motorway)
    {
        net = qorbench::CityNetwork(motorway);
        std::string error;
        const std::string json = roadnet::RoutingDescription(net, error);
        TCountingStorage** made = &storage;
        DBReader::IDBStorage::SetCreateCallback([made](DBReader::IDBStorageListener* listener) {
            *made = new TCountingStorage(listener);
            return static_cast<DBReader::IDBStorage*>(*made);
        });
        const bool opened = !json.empty() && map.OpenJson(json);
        DBReader::IDBStorage::RemoveCreateCallback();
        if (!opened || !storage) {
            std::fprintf(stderr, "%s: %s\n", name, json.empty() ? error.c_str() : map.Error().c_str());
            return;
        }
        tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
        if (!tools)
            return;
        preferences.m_transportMode = qor::ERouteTransportMode_Car;
        linkDD = std::make_unique<CLinkDD>(*tools, 50);
        std::mt19937 random(motorway ? 7 : 3);
        for (size_t r = 0; r < kRoutes; ++r)
            MakeRoute(Walk(random, motorway));
        dir = (std::filesystem::temp_directory_path() / (std::string("qor_agbuild_") + name)).string();
        const std::string why = qorbench::RoutinoDatabase(net, dir);
        routino = why.empty();
        if (!routino)
            std::fprintf(stderr, "%s: %s\n", name, why.c_str());
        valid = true;
    }
    ~TTown()
    {
        for (auto& b : builders)
            b.reset();
        linkDD.reset();
        routes.clear();
        waypoints.clear();
        tools.reset();
        map.Close();
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    // A walk of kRouteLinks links without U-turns; on the motorway map it keeps to motorway links
    // where it can.
    std::vector<TStep> Walk(std::mt19937& random, bool motorway) const
    {
        std::vector<TStep> steps;
        uint32_t node = uint32_t(random() % net.nodes.size());
        uint32_t last = ~0u;
        while (steps.size() < kRouteLinks) {
            std::vector<uint32_t> choices, preferred;
            for (const uint32_t l : net.meeting[node]) {
                const roadnet::TLink& link = net.links[l];
                if (l == last || link.from == link.to)
                    continue;
                choices.push_back(l);
                if (motorway && link.IsMotorway())
                    preferred.push_back(l);
            }
            if (choices.empty()) {
                if (last == ~0u)
                    return steps;
                choices.push_back(last);
            }
            const std::vector<uint32_t>& from = preferred.empty() ? choices : preferred;
            const uint32_t l = from[random() % from.size()];
            const bool inverse = net.links[l].to == node;
            steps.push_back({l, inverse});
            node = inverse ? net.links[l].from : net.links[l].to;
            last = l;
        }
        return steps;
    }

    void MakeRoute(const std::vector<TStep>& steps)
    {
        if (steps.size() < 2)
            return;
        pz::shared_ptr<CBaseRoute> route = pz::make_shared<CBaseRoute>();
        pz::shared_ptr<CRouteWaypointData> wps = pz::make_shared<CRouteWaypointData>();
        std::vector<roadnet::TPoint> places;
        for (size_t i = 0; i < steps.size(); ++i) {
            const roadnet::TLink& l = net.links[steps[i].link];
            CRCLink* link = new CRCLink;
            link->m_uuid = map.Id(l.name);
            link->m_bInverse = steps[i].inverse;
            link->m_nLengthM = l.length;
            if (i == 0 || i + 1 == steps.size()) {
                pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(0);
                wp->SetLinkUUID(link->m_uuid);
                link->m_nWaypointIndex = uint16(wps->GetWaypoints().size());
                wps->GetWaypoints().push_back(wp);
            }
            route->GetRCData()->m_links.push_back(link);
            ids.push_back(link->m_uuid);
            // Every tenth link's far node as one of routino's waypoints (99 at most).
            if ((i % 10 == 9 || i == 0) && places.size() < 99)
                places.push_back(net.nodes[steps[i].inverse ? l.from : l.to]);
        }
        builders.push_back(std::make_unique<CAGBuilder>(tools.get(), route.get(), &preferences, wps.get(), nullptr,
                                                        linkDD.get()));
        routes.push_back(route);
        waypoints.push_back(wps);
        std::string args;
        char one[96];
        for (size_t i = 0; i < places.size(); ++i) {
            std::snprintf(one, sizeof one, " --lat%zu=%.7f --lon%zu=%.7f", i + 1, double(places[i].second) / 3.2e6,
                          i + 1, double(places[i].first) / 3.2e6);
            args += one;
        }
        routinoArgs.push_back(args);
    }

    roadnet::TNetwork net;
    qortest::RoutingMapTree map;
    // The map reader's storage, owned by the reader.
    TCountingStorage* storage = nullptr;
    pz::shared_ptr<CDBTools> tools;
    CRoutePreferencesData preferences{nullptr};
    std::unique_ptr<CLinkDD> linkDD;
    std::vector<pz::shared_ptr<CBaseRoute>> routes;
    std::vector<pz::shared_ptr<CRouteWaypointData>> waypoints;
    std::vector<std::unique_ptr<CAGBuilder>> builders;
    std::vector<std::string> routinoArgs;
    std::vector<uint64> ids;
    std::string dir;
    bool routino = false;
    bool valid = false;
};

TTown* gTowns[2] = {nullptr, nullptr};

TTown* Town(int which)
{
    if (!gTowns[which])
        gTowns[which] = new TTown(which ? "motorway" : "city", which != 0);
    return gTowns[which]->valid && !gTowns[which]->routes.empty() ? gTowns[which] : nullptr;
}

void RunOurs(benchmark::State& state, int which)
{
    TTown* town = Town(which);
    if (!town) {
        state.SkipWithError("no map");
        return;
    }
    size_t r = 0, links = 0;
    const uint64_t reads = town->storage->Reads();
    const uint64 hits = town->linkDD->Hits(), misses = town->linkDD->Misses();
    for (auto _ : state) {
        const bool built = town->builders[r]->Build();
        if (!built) {
            state.SkipWithError("Build failed");
            break;
        }
        pz::deque<IRCLink*>& list = town->routes[r]->GetRCData()->m_links;
        for (IRCLink* l : list)
            static_cast<CRCLink*>(l)->ReleaseAbstractGeometry(false);
        links += list.size();
        r = (r + 1) % town->routes.size();
    }
    state.counters["linksPerRoute"] = state.iterations() ? double(links) / double(state.iterations()) : 0.0;
    state.counters["mapReadsPerLink"] = links ? double(town->storage->Reads() - reads) / double(links) : 0.0;
    const uint64 served = town->linkDD->Hits() - hits, loads = served + town->linkDD->Misses() - misses;
    state.counters["linkDDHitRate"] = loads ? double(served) / double(loads) : 0.0;
}

void RunRoutino(benchmark::State& state, int which)
{
    TTown* town = Town(which);
    if (!town || !town->routino) {
        state.SkipWithError("no routino database");
        return;
    }
    size_t r = 0;
    for (auto _ : state) {
        const std::string why = qorbench::RoutinoTurnsRun(town->dir, town->routinoArgs[r]);
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        r = (r + 1) % town->routes.size();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "routino", "routing",
        [] {
            const char* names[2] = {"city", "motorway"};
            for (int which = 0; which < 2; ++which) {
                benchmark::RegisterBenchmark((std::string("Build/routino/") + names[which]).c_str(), RunRoutino,
                                             which)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((std::string("Build/routing/") + names[which]).c_str(), RunOurs, which)
                    ->Unit(benchmark::kMillisecond);
            }
        },
        false, [] {
            for (TTown*& town : gTowns) {
                delete town;
                town = nullptr;
            }
        });
}
