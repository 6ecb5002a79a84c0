// Info requests and replies beside libprotobuf's coded streams on the same wire bytes.
// Build: 10^5 request bodies (200 providers of types 2 to 6, each with 500 dataset times)
// written by the info downloader's struct encoder into a warm memory stream, and by a
// CodedOutputStream over a warm array, one per body; the bytes are checked equal before timing.
// Reply: 10^5 info records (1,000 distinct ones with a small custom block, walked 100 times),
// each taken by a new downloader in two pieces and completed, so that its listener hears the
// record's values; the peer collects the same pieces into a warm buffer and reads the four fields
// with CodedInputStream (the custom block located and skipped, unknown fields skipped, nothing
// after the end key). The sides are not alike: ours pays per record a downloader and a reply body
// that grows from nothing, as a real reply does, the peer neither. Decode: the record alone, read
// by the cache's reading (a decoder made for the call), by one warm decoder kept across all
// records, and by the peer's. Every side checks the sum of the dataset times it read.
//
// Where the reply's cost lies: dp::DecodeInfo makes a decoder, its block allocator and its field
// table for every call, which is the bulk of the cold decode; the codec itself does not ask for
// that, since a decoder goes on record after record and rebinding its fields allocates nothing.
// The warm case measures what reading the bytes costs once that is gone; the rest of the reply's
// gap is the downloader and its body made per record.
#include "support/BenchMain.h"

#include "../../Src/DataProvider/Src/InfoDownloader.h"
#include <DataProvider/Cache/ProviderInfo.h>
#include <PayloadWriter/ProviderInfoWriter.h>
#include <Platform/Serialization/StructDecoder.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using dp::online::CInfoDownloader;
using google::protobuf::io::ArrayInputStream;
using google::protobuf::io::ArrayOutputStream;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;

constexpr int kProviders = 200;
constexpr int kTimesPerProvider = 500;
constexpr int kDistinctReplies = 1000;
constexpr int kRounds = 100;

// The generic tile data provider ids of types 2 to 6.
constexpr uint8 kGenericIds[] = {4, 3, 1, 2, 6};

uint32 Type(int provider) { return 2 + uint32(provider % 5); }
uint32 Param(int provider) { return uint32(provider * 37 % 400); }
uint32 DatasetTime(int i) { return 1700000000u + uint32(i) * 3600u; }

std::vector<std::unique_ptr<CInfoDownloader>>& Downloaders()
{
    static std::vector<std::unique_ptr<CInfoDownloader>> downloaders;
    if (downloaders.empty())
        for (int p = 0; p < kProviders; ++p)
            downloaders.emplace_back(new CInfoDownloader(Type(p), Param(p), {}, {}));
    return downloaders;
}

// A coded stream over the body's buffer per request, as ours has an encoder over its stream.
size_t PeerWriteRequest(uint8* at, int room, uint8 generic, uint32 param, uint32 time)
{
    ArrayOutputStream array(at, room);
    CodedOutputStream out(&array);
    out.WriteTag(3);
    out.WriteTag(0x08);
    out.WriteVarint32(generic);
    out.WriteTag(0x10);
    out.WriteVarint32(param);
    out.WriteTag(0x18);
    out.WriteVarint32(time);
    out.WriteTag(4);
    return out.HadError() ? 0 : size_t(out.ByteCount());
}

void BuildPz(benchmark::State& state)
{
    std::vector<std::unique_ptr<CInfoDownloader>>& downloaders = Downloaders();
    pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>();
    uint64 bytes = 0;
    for (auto _ : state) {
        for (int p = 0; p < kProviders; ++p)
            for (int t = 0; t < kTimesPerProvider; ++t) {
                out->SeekStart();
                if (!downloaders[size_t(p)]->EncodeRequest(DatasetTime(t), out)) {
                    state.SkipWithError("encode failed");
                    return;
                }
                bytes += uint64(out->GetSize());
            }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kProviders * kTimesPerProvider);
}

void BuildProtobuf(benchmark::State& state)
{
    uint8 out[32];
    uint64 bytes = 0;
    for (auto _ : state) {
        for (int p = 0; p < kProviders; ++p)
            for (int t = 0; t < kTimesPerProvider; ++t) {
                bytes += PeerWriteRequest(out, int(sizeof out), kGenericIds[p % 5], Param(p), DatasetTime(t));
                benchmark::DoNotOptimize(out);
            }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kProviders * kTimesPerProvider);
}

const std::vector<std::string>& Replies()
{
    static std::vector<std::string> replies;
    if (!replies.empty())
        return replies;
    for (int i = 0; i < kDistinctReplies; ++i) {
        payloadwriter::InfoRecordFields f;
        f.hasTime = f.hasValidity = f.hasCustom = f.hasHash = true;
        f.datasetTimeMs = 1700000000000ull + uint64(i) * 1000;
        f.validitySec = 3600 + uint32(i);
        f.hashValidation = i % 2 == 0;
        f.custom = payloadwriter::WriteStorageCustomBlock(1000 + i * 37, 16);
        replies.push_back(payloadwriter::WriteInfoRecord(f));
    }
    return replies;
}

uint64 ExpectedTimeSum()
{
    uint64 sum = 0;
    for (int i = 0; i < kDistinctReplies; ++i)
        sum += (1700000000000ull + uint64(i) * 1000) / 1000;
    return sum * kRounds;
}

class SummingListener : public CInfoDownloader::IListener {
public:
    void OnInfoDownloaded(dp::TDatasetTimestamp datasetTime, uint32 validSeconds, const pz::BinMem&,
                          bool hashValidation) override
    {
        m_nTimes += datasetTime;
        m_nOther += validSeconds + hashValidation;
    }
    void OnInfoDownloadFailed(int) override { ++m_nFailed; }
    uint64 m_nTimes = 0;
    uint64 m_nOther = 0;
    int m_nFailed = 0;
};

void ReplyPz(benchmark::State& state)
{
    const std::vector<std::string>& replies = Replies();
    pz::shared_ptr<SummingListener> listener = pz::make_shared<SummingListener>();
    for (auto _ : state) {
        listener->m_nTimes = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const std::string& r : replies) {
                CInfoDownloader d(6, 3, {}, listener);
                const size_t half = r.size() / 2;
                d.HttpDataReceived(reinterpret_cast<const signed char*>(r.data()), uint32(half));
                d.HttpDataReceived(reinterpret_cast<const signed char*>(r.data() + half), uint32(r.size() - half));
                d.HttpRequestCompleted(0);
            }
        if (listener->m_nTimes != ExpectedTimeSum() || listener->m_nFailed) {
            state.SkipWithError("wrong reading");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDistinctReplies * kRounds);
}

struct TPeerInfo {
    uint64 time = 0;
    uint32 validity = 0;
    int customOffset = -1;
    uint32 customSize = 0;
    bool hash = false;
};

// The group record from its start key to its end key, nothing after it.
bool PeerReadInfo(const std::string& body, TPeerInfo& info)
{
    info = TPeerInfo();
    CodedInputStream in(reinterpret_cast<const uint8*>(body.data()), int(body.size()));
    if (in.ReadTag() != 3)
        return false;
    for (;;) {
        const uint32 tag = in.ReadTag();
        if (tag == 0)
            return false;
        const uint32 wire = tag & 7;
        if (wire == 4)
            break;
        switch (tag) {
        case 0x08:
            if (!in.ReadVarint64(&info.time))
                return false;
            continue;
        case 0x10:
            if (!in.ReadVarint32(&info.validity))
                return false;
            continue;
        case 0x1A:
            if (!in.ReadVarint32(&info.customSize))
                return false;
            info.customOffset = in.CurrentPosition();
            if (!in.Skip(int(info.customSize)))
                return false;
            continue;
        case 0x20: {
            uint64 v = 0;
            if (!in.ReadVarint64(&v))
                return false;
            info.hash = v != 0;
            continue;
        }
        default:
            break;
        }
        uint64 skipped = 0;
        uint32 length = 0;
        if (wire == 0 ? !in.ReadVarint64(&skipped)
                      : wire == 1 ? !in.Skip(8)
                                  : wire == 5 ? !in.Skip(4)
                                              : wire != 2 || !in.ReadVarint32(&length) || !in.Skip(int(length)))
            return false;
    }
    return in.CurrentPosition() == int(body.size());
}

void ReplyProtobuf(benchmark::State& state)
{
    const std::vector<std::string>& replies = Replies();
    std::string collected;
    collected.reserve(1024);
    TPeerInfo info;
    uint64 times = 0, other = 0;
    for (auto _ : state) {
        times = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const std::string& r : replies) {
                collected.clear();
                const size_t half = r.size() / 2;
                collected.append(r.data(), half);
                collected.append(r.data() + half, r.size() - half);
                if (!PeerReadInfo(collected, info)) {
                    state.SkipWithError("parse failed");
                    return;
                }
                times += info.time / 1000;
                other += info.validity + info.hash;
            }
        if (times != ExpectedTimeSum()) {
            state.SkipWithError("wrong reading");
            return;
        }
        benchmark::DoNotOptimize(other);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDistinctReplies * kRounds);
}

// The record alone, as the cache reads it again and as the peer reads it, without the
// downloader around it: what of the reply's cost is the codec's.
void DecodePz(benchmark::State& state)
{
    const std::vector<std::string>& replies = Replies();
    dp::TInfo info;
    uint64 times = 0;
    for (auto _ : state) {
        times = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const std::string& r : replies) {
                if (!dp::DecodeInfo(r.data(), static_cast<unsigned long>(r.size()), info)) {
                    state.SkipWithError("decode failed");
                    return;
                }
                times += info.m_timestamp;
            }
        if (times != ExpectedTimeSum()) {
            state.SkipWithError("wrong reading");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDistinctReplies * kRounds);
}

// One decoder over a scratch record for all records: the values are copied out of it after each,
// and it is reset only after a failure.
void DecodeWarmPz(benchmark::State& state)
{
    const std::vector<std::string>& replies = Replies();
    dp::TInfo scratch;
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(scratch));
    if (!decoder) {
        state.SkipWithError("no decoder");
        return;
    }
    uint64 times = 0;
    for (auto _ : state) {
        times = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const std::string& r : replies) {
                pz::BinMem in(const_cast<char*>(r.data()), static_cast<unsigned long>(r.size()), false);
                if (decoder->decode_all(in) != pz::eDone) {
                    decoder->reset();
                    state.SkipWithError("decode failed");
                    return;
                }
                times += scratch.m_timestamp;
            }
        if (times != ExpectedTimeSum()) {
            state.SkipWithError("wrong reading");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDistinctReplies * kRounds);
}

void DecodeProtobuf(benchmark::State& state)
{
    const std::vector<std::string>& replies = Replies();
    TPeerInfo info;
    uint64 times = 0;
    for (auto _ : state) {
        times = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const std::string& r : replies) {
                if (!PeerReadInfo(r, info)) {
                    state.SkipWithError("parse failed");
                    return;
                }
                times += info.time / 1000;
            }
        if (times != ExpectedTimeSum()) {
            state.SkipWithError("wrong reading");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDistinctReplies * kRounds);
}

// The two sides write the same bytes for every request.
bool SameRequests()
{
    std::vector<std::unique_ptr<CInfoDownloader>>& downloaders = Downloaders();
    pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>();
    uint8 peer[32];
    for (int p = 0; p < kProviders; ++p)
        for (int t = 0; t < kTimesPerProvider; t += 97) {
            out->SeekStart();
            const size_t n = PeerWriteRequest(peer, int(sizeof peer), kGenericIds[p % 5], Param(p), DatasetTime(t));
            if (!downloaders[size_t(p)]->EncodeRequest(DatasetTime(t), out) || size_t(out->GetSize()) != n ||
                std::memcmp(out->GetBuffer(), peer, n) != 0)
                return false;
        }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "protobuf", "pz",
        [] {
            if (!SameRequests()) {
                std::fprintf(stderr, "the request bodies differ\n");
                std::exit(1);
            }
            benchmark::RegisterBenchmark("info/protobuf/build", &BuildProtobuf)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("info/pz/build", &BuildPz)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("info/protobuf/reply", &ReplyProtobuf)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("info/pz/reply", &ReplyPz)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("info/protobuf/decode", &DecodeProtobuf)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("info/pz/decode", &DecodePz)->Unit(benchmark::kMillisecond);
            // The peer's reading holds nothing across records: the same run pairs with the warm case.
            benchmark::RegisterBenchmark("info/protobuf/decode-warm", &DecodeProtobuf)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("info/pz/decode-warm", &DecodeWarmPz)->Unit(benchmark::kMillisecond);
        },
        true, [] { Downloaders().clear(); });
}
