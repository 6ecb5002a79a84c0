// A services-list reply of 100 services (three URLs each, map-service data on the first) decoded
// into the controller's reply table, whole and in 1-byte pieces, against libprotobuf's coded
// streams reading the same fields (the body without its group keys) into a std::map of URL texts.
// Both sides check the service and URL counts.
#include "support/BenchMain.h"

#include <Engine/SDK/OnlineServicesController.h>
#include <PayloadWriter/ServiceDataWriter.h>
#include <PayloadWriter/ServicesListWriter.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using google::protobuf::io::ArrayInputStream;
using google::protobuf::io::CodedInputStream;

constexpr size_t kServices = 100;
constexpr size_t kUrlsPerService = 3;

// One map version with one item: the map service's data.
std::string MapData()
{
    payloadwriter::MapServiceVersion version;
    version.version = 8;
    version.items = {{5, 100}};
    return payloadwriter::WriteMapServiceData({version});
}

const std::string& ReplyBytes()
{
    static const std::string bytes = [] {
        payloadwriter::ServicesListReply reply;
        reply.hasToken = true;
        reply.token = "bench-token";
        for (uint32_t id = 1; id <= kServices; ++id) {
            payloadwriter::ServicesListService service;
            service.id = id;
            for (size_t k = 0; k < kUrlsPerService; ++k)
                service.urls.push_back({true, "https://service" + std::to_string(id) + "-" + std::to_string(k) +
                                                  ".bench.test:8443/api/v1",
                                        id == 1 && k == 0, MapData()});
            reply.services.push_back(service);
        }
        return payloadwriter::WriteServicesList(reply);
    }();
    return bytes;
}

size_t CountUrls(const COnlineServicesController::TDecoder& target)
{
    size_t urls = 0;
    for (const auto& service : target.m_services)
        urls += service.second.m_urls.size();
    return urls;
}

void DecodeWithPz(benchmark::State& state)
{
    const size_t piece = static_cast<size_t>(state.range(0));
    const std::string& bytes = ReplyBytes();
    auto target = pz::make_shared<COnlineServicesController::TDecoder>();
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
    if (!decoder) {
        state.SkipWithError("no decoder");
        return;
    }
    bool ok = true;
    for (auto _ : state) {
        int status = pz::eNeedMore;
        const size_t step = piece ? piece : bytes.size();
        for (size_t at = 0; at < bytes.size(); at += step) {
            pz::BinMem in(const_cast<char*>(bytes.data() + at),
                          static_cast<unsigned long>(std::min(step, bytes.size() - at)), false);
            status = decoder->decode_all(in);
        }
        ok = ok && status == pz::eDone && target->m_services.size() == kServices &&
             CountUrls(*target) == kServices * kUrlsPerService;
        benchmark::DoNotOptimize(target->m_services.size());
    }
    if (!ok)
        state.SkipWithError("decoding failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

struct PeerTable {
    std::string token;
    std::map<uint32_t, std::vector<std::pair<std::shared_ptr<std::string>, std::shared_ptr<std::string>>>> services;
};

using google::protobuf::internal::WireFormatLite;

bool ReadText(CodedInputStream& in, std::string& text)
{
    uint32_t length = 0;
    return in.ReadVarint32(&length) && in.ReadString(&text, static_cast<int>(length));
}

// Runs body over the fields of one length-delimited record.
template <class F> bool ReadRecord(CodedInputStream& in, F body)
{
    uint32_t length = 0;
    if (!in.ReadVarint32(&length))
        return false;
    const CodedInputStream::Limit limit = in.PushLimit(static_cast<int>(length));
    while (const uint32_t tag = in.ReadTag()) {
        bool known = false;
        if (!body(tag, known))
            return false;
        if (!known && !WireFormatLite::SkipField(&in, tag))
            return false;
    }
    const bool whole = in.ConsumedEntireMessage() || in.BytesUntilLimit() == 0;
    in.PopLimit(limit);
    return whole;
}

bool DecodePeer(CodedInputStream& in, PeerTable& table)
{
    table.token.clear();
    table.services.clear();
    while (const uint32_t tag = in.ReadTag()) {
        bool ok = true;
        if (tag == (1u << 3 | 2u)) {
            ok = ReadRecord(in, [&](uint32_t t, bool& known) {
                known = t == (1u << 3 | 2u);
                return !known || ReadText(in, table.token);
            });
        } else if (tag == (2u << 3 | 2u)) {
            uint32_t id = 0;
            ok = ReadRecord(in, [&](uint32_t t, bool& known) {
                if (t == (1u << 3 | 0u)) {
                    known = true;
                    return in.ReadVarint32(&id);
                }
                if (t != (2u << 3 | 2u))
                    return true;
                known = true;
                std::string url, data;
                const bool read = ReadRecord(in, [&](uint32_t u, bool& k) {
                    k = u == (1u << 3 | 2u) || u == (2u << 3 | 2u);
                    return !k || ReadText(in, u == (1u << 3 | 2u) ? url : data);
                });
                if (!read || url.empty() || id == 0)
                    return false;
                auto& urls = table.services[id];
                std::shared_ptr<std::string> shared;
                if (!data.empty())
                    shared = std::make_shared<std::string>(data);
                else if (id == 1 && !urls.empty())
                    shared = urls.back().second;
                urls.emplace_back(std::make_shared<std::string>(url), shared);
                return true;
            });
        } else {
            ok = WireFormatLite::SkipField(&in, tag);
        }
        if (!ok)
            return false;
    }
    return true;
}

void DecodeWithProtobuf(benchmark::State& state)
{
    const size_t piece = static_cast<size_t>(state.range(0));
    // The same fields without the group keys.
    const std::string body = ReplyBytes().substr(1, ReplyBytes().size() - 2);
    PeerTable table;
    bool ok = true;
    for (auto _ : state) {
        ArrayInputStream array(body.data(), static_cast<int>(body.size()), piece ? static_cast<int>(piece) : -1);
        CodedInputStream in(&array);
        size_t urls = 0;
        ok = ok && DecodePeer(in, table);
        for (const auto& service : table.services)
            urls += service.second.size();
        ok = ok && table.services.size() == kServices && urls == kServices * kUrlsPerService;
        benchmark::DoNotOptimize(table.services.size());
    }
    if (!ok)
        state.SkipWithError("decoding failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

// A host's log at its usual level: the verbose line per URL is asked for and dropped.
class InfoLog : public pz::LogInterface {
public:
    void Log(int, char*, unsigned) override {}
    int GetLogLevel() const override { return pz::Log::eInfo; }
    bool UseSystemLog() const override { return false; }
};

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new InfoLog());
    static const struct {
        const char* name;
        long piece;
    } cases[] = {{"services_list_whole", 0}, {"services_list_1B", 1}};
    for (const auto& c : cases) {
        benchmark::RegisterBenchmark((std::string(c.name) + "/protobuf").c_str(), &DecodeWithProtobuf)
            ->Arg(c.piece)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string(c.name) + "/pz").c_str(), &DecodeWithPz)
            ->Arg(c.piece)
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "protobuf", "pz", RegisterAll, true); }
