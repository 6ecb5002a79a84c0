// Map-service data of 10 versions of 10^4 items each (ids and sizes as deltas, the later versions
// taking the first one's ids) decoded by the services list's decoder, against libprotobuf's coded
// streams reading the same fields (each version without its group keys) and resolving the deltas
// alike; and the credentials of an external service asked for on 8 threads, against a std::map of
// credential lists under a std::shared_mutex with the same draw. Both decoders check the item
// count and the last id.
// The decoding ratio (about 4) is the struct codec's: a profile puts nine tenths of the time in its
// generic steps (each item record registers its two field decoders again, every varint is read
// resumably byte by byte with a position query per field, each field is a virtual call through
// the table), the delta resolution itself about one twentieth.
#include "support/BenchMain.h"
#include "support/OnlineServicesProbe.h"

#include <Engine/SDK/OnlineServicesServiceData.h>
#include <PayloadWriter/ServiceDataWriter.h>
#include <Platform/IO/MemStream.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace {

using google::protobuf::io::CodedInputStream;
using google::protobuf::internal::WireFormatLite;

constexpr size_t kVersions = 10;
constexpr int32_t kItems = 10000;
// Ids 3, 5, 7 ... : the last one.
constexpr int32_t kLastId = 1 + 2 * kItems;

std::vector<payloadwriter::MapServiceVersion> Versions()
{
    std::vector<payloadwriter::MapServiceVersion> versions(kVersions);
    for (size_t v = 0; v < kVersions; ++v) {
        payloadwriter::MapServiceVersion& version = versions[v];
        version.version = static_cast<uint32_t>(100 + v);
        version.capability = 12;
        version.publishSeconds = 1700000000 + static_cast<int64_t>(v);
        version.windowDays = v == 0 ? 3 : 0;
        version.thresholdMB = 500;
        for (int32_t i = 0; i < kItems; ++i)
            version.items.emplace_back(v == 0 ? (i == 0 ? 3 : 2) : 0, i == 0 ? 1000000 : (i % 7) - 3);
    }
    return versions;
}

const std::string& MapBytes()
{
    static const std::string bytes = payloadwriter::WriteMapServiceData(Versions());
    return bytes;
}

void DecodeWithPz(benchmark::State& state)
{
    const std::string& bytes = MapBytes();
    const pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    bool ok = true;
    for (auto _ : state) {
        COnlineServicesController::TService::TMapServiceData data;
        ok = ok && COnlineServicesController::TMapServiceSpecificDataDecoder::Decode(in, data) &&
             data.m_maps.size() == kVersions && data.m_maps.back().m_items.size() == size_t(kItems) &&
             data.m_maps.back().m_items.back().first == kLastId;
        benchmark::DoNotOptimize(data.m_maps.size());
    }
    if (!ok)
        state.SkipWithError("decoding failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

struct PeerMap {
    uint32_t version = 0, capability = 0, window = 0, threshold = 0;
    int64_t publish = 0;
    std::vector<std::pair<int32_t, int64_t>> items;
};

bool ReadItem(CodedInputStream& in, std::pair<int32_t, int64_t>& item)
{
    uint32_t length = 0;
    if (!in.ReadVarint32(&length))
        return false;
    const CodedInputStream::Limit limit = in.PushLimit(static_cast<int>(length));
    while (const uint32_t tag = in.ReadTag()) {
        uint64_t raw = 0;
        if ((tag & 7) != 0) {
            if (!WireFormatLite::SkipField(&in, tag))
                return false;
            continue;
        }
        if (!in.ReadVarint64(&raw))
            return false;
        if (tag >> 3 == 1)
            item.first = WireFormatLite::ZigZagDecode32(static_cast<uint32_t>(raw));
        else if (tag >> 3 == 2)
            item.second = WireFormatLite::ZigZagDecode64(raw);
    }
    in.PopLimit(limit);
    return true;
}

bool DecodeVersion(const std::string& body, const PeerMap* previous, PeerMap& map)
{
    CodedInputStream in(reinterpret_cast<const uint8_t*>(body.data()), static_cast<int>(body.size()));
    while (const uint32_t tag = in.ReadTag()) {
        const uint32_t field = tag >> 3;
        if (field == 3 && (tag & 7) == 2) {
            map.items.emplace_back(0, 0);
            if (!ReadItem(in, map.items.back()))
                return false;
            continue;
        }
        uint64_t raw = 0;
        if ((tag & 7) != 0 || !in.ReadVarint64(&raw)) {
            if ((tag & 7) == 0 || !WireFormatLite::SkipField(&in, tag))
                return false;
            continue;
        }
        switch (field) {
        case 1: map.version = static_cast<uint32_t>(raw); break;
        case 2: map.capability = static_cast<uint32_t>(raw); break;
        case 4: map.publish = WireFormatLite::ZigZagDecode64(raw); break;
        case 5: map.window = static_cast<uint32_t>(raw); break;
        case 6: map.threshold = static_cast<uint32_t>(raw); break;
        default: break;
        }
    }
    if (map.items.empty())
        return false;
    for (size_t i = 0; i < map.items.size(); ++i) {
        auto& item = map.items[i];
        if (item.first == 0) {
            if (!previous || i >= previous->items.size())
                return false;
            item.first = previous->items[i].first;
        } else if (i > 0) {
            item.first = static_cast<int32_t>(static_cast<uint32_t>(item.first) + static_cast<uint32_t>(map.items[i - 1].first));
        }
        if (i > 0)
            item.second += map.items[i - 1].second;
    }
    if (map.window != 0) {
        const uint64_t ms = uint64_t(map.window) * 86400000u;
        map.window = ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
    } else if (previous) {
        map.window = previous->window;
        map.threshold = previous->threshold;
    }
    return true;
}

void DecodeWithProtobuf(benchmark::State& state)
{
    // Each version's fields without its group keys.
    std::vector<std::string> bodies;
    for (const auto& version : Versions()) {
        const std::string bytes = payloadwriter::WriteMapServiceData({version});
        bodies.push_back(bytes.substr(1, bytes.size() - 2));
    }
    size_t total = 0;
    for (const std::string& body : bodies)
        total += body.size() + 2;
    bool ok = true;
    for (auto _ : state) {
        std::vector<PeerMap> maps;
        for (const std::string& body : bodies) {
            maps.emplace_back();
            ok = ok && DecodeVersion(body, maps.size() > 1 ? &maps[maps.size() - 2] : nullptr, maps.back());
        }
        ok = ok && maps.back().items.size() == size_t(kItems) && maps.back().items.back().first == kLastId;
        benchmark::DoNotOptimize(maps.size());
    }
    if (!ok)
        state.SkipWithError("decoding failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

// ---- Credentials on 8 threads ----

class BenchSettings : public IOnlineServicesController::IOnlineServiceRestrictionStateListener {
public:
    void OnlineServiceStateChanged(pz::TServicesIDs, bool) override {}
};

BenchSettings g_Settings;
pz::shared_ptr<IOnlineServicesController> g_Online;
bool g_Answering = false;
// External services as a list might name them, three credentials each.
const uint32_t kExternal[] = {3, 7, 11, 19, 23, 42};

struct PeerCredentials {
    std::string value1, value2, serviceValue;
};

struct TPeer {
    TPeer()
    {
        for (uint32_t id : kExternal)
            for (int k = 0; k < 3; ++k)
                lists[id].push_back(std::make_shared<PeerCredentials>(
                    PeerCredentials{"key" + std::to_string(id) + "-" + std::to_string(k), "secret", "shared"}));
    }
    std::shared_mutex mutex;
    std::map<uint32_t, std::vector<std::shared_ptr<PeerCredentials>>> lists;
} g_Peer;

void MakeController(const benchmark::State&)
{
    COnlineServicesController::TEndpoints endpoints = COnlineServicesController::DefaultEndpoints();
    endpoints.m_servicesUrl = "http://127.0.0.1:9";
    endpoints.m_relayUrl = "http://127.0.0.1:9/";
    COnlineServicesController::SetEndpoints(endpoints);
    g_Online = IOnlineServicesController::Instance(g_Settings);
    auto& online = static_cast<COnlineServicesController&>(*g_Online);
    COnlineServicesControllerProbe::SetState(online, COnlineServicesController::ServicesListValid);
    COnlineServicesControllerProbe::SetServices(online, {{pz::eExternalServiceCredentials, {"https://x.example"}}});
    std::vector<payloadwriter::CredentialsRecord> records;
    for (uint32_t id : kExternal) {
        payloadwriter::CredentialsRecord record;
        record.id = id;
        for (int k = 0; k < 3; ++k)
            record.credentials.emplace_back("key" + std::to_string(id) + "-" + std::to_string(k), "secret");
        record.hasServiceValue = true;
        record.serviceValue = "shared";
        records.push_back(record);
    }
    const std::string bytes = payloadwriter::WriteCredentialsData(records);
    const auto data = pz::make_shared<COnlineServicesController::TService::TCredentialsServiceData>();
    const pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    g_Answering = data && COnlineServicesController::TCredentialsServiceSpecificDataDecoder::Decode(in, *data);
    COnlineServicesControllerProbe::SetUrlData(online, pz::eExternalServiceCredentials, 0, data);
    g_Answering = g_Answering && g_Online->GetExternalServiceCredentials(7, false) != nullptr;
}

void DropController(const benchmark::State&)
{
    g_Online.reset();
    COnlineServicesController::SetEndpoints(COnlineServicesController::DefaultEndpoints());
}

uint32_t ExternalOf(size_t i) { return kExternal[i % (sizeof kExternal / sizeof *kExternal)]; }

void OursCredentials(benchmark::State& state)
{
    if (!g_Answering) {
        state.SkipWithError("the controller does not answer the listed credentials");
        return;
    }
    size_t total = 0;
    size_t i = static_cast<size_t>(state.thread_index());
    for (auto _ : state) {
        const auto credentials = g_Online->GetExternalServiceCredentials(ExternalOf(i++), false);
        total += credentials ? credentials->m_strValue1.GetLength() : 0;
    }
    benchmark::DoNotOptimize(total);
}

void PeerCredentialsRun(benchmark::State& state)
{
    size_t total = 0;
    size_t i = static_cast<size_t>(state.thread_index());
    for (auto _ : state) {
        std::shared_ptr<PeerCredentials> credentials;
        {
            std::shared_lock<std::shared_mutex> lock(g_Peer.mutex);
            const auto it = g_Peer.lists.find(ExternalOf(i++));
            if (it != g_Peer.lists.end() && !it->second.empty()) {
                // The same draw as the controller's.
                srand(static_cast<unsigned>(time(nullptr)));
                credentials = it->second[static_cast<size_t>(rand()) % it->second.size()];
            }
        }
        total += credentials ? credentials->value1.size() : 0;
    }
    benchmark::DoNotOptimize(total);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("map_service_data/protobuf/10x10000", &DecodeWithProtobuf)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("map_service_data/pz/10x10000", &DecodeWithPz)->Unit(benchmark::kMillisecond);
    qorbench::RegisterOn8Threads("GetExternalServiceCredentials", "shared_mutex", "pz", PeerCredentialsRun,
                                 OursCredentials, MakeController, DropController);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf,shared_mutex", "pz", RegisterAll, true);
}
