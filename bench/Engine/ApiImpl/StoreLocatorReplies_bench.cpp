// A store query reply of 10^4 records (text, identifier, marker name, number each), decoded into
// a request of 10^4 store locations, against libprotobuf's coded stream reading the same bytes
// (group keys read as tags) into plain structs with std::string names. Both sides check the
// record count and the last record's values.
//
// Where the time goes: ours runs at about 5.5 times the peer's time. About a third is the
// marker's name: the API's strings hold UTF-16, so the record's UTF-8 name is converted into the
// reply's one reused string, and the test marker converts it back to keep it, where the peer
// assigns a std::string. About a quarter is the codec's resumable field loop, and a tenth the
// four fields registered again for every record, as each binds to its own location and the codec
// passes over a field that the current record's map left out.
#include "support/BenchMain.h"
#include "support/FakeSdk.h"

#include <Engine/ApiImpl/StoreLocatorReplies.h>
#include <Platform/IO/MemStream.h>

#include <PayloadWriter/StoreLocatorReplyWriter.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

constexpr size_t kRecords = 10000;

const std::string& ReplyBytes()
{
    static const std::string bytes = [] {
        std::vector<payloadwriter::StoreQueryRecord> records;
        for (size_t i = 0; i < kRecords; ++i) {
            payloadwriter::StoreQueryRecord r;
            r.hasText = r.hasValue = r.hasName = r.hasNumber = true;
            r.text = "page " + std::to_string(i / 100);
            r.value = 1000000000000ull + i;
            r.name = "Store number " + std::to_string(i);
            r.number = int32_t(i % 500) - 250;
            records.push_back(r);
        }
        return payloadwriter::WriteStoreQueryReply(records);
    }();
    return bytes;
}

void Ours(benchmark::State& state)
{
    qortest::ScopedFakeSdk sdk;
    const std::string& bytes = ReplyBytes();
    qorImpl::TStoreLocations locations(kRecords);
    qorImpl::CStoreQueryReply reply(locations);
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(reply));
    if (!decoder) {
        state.SkipWithError("no decoder");
        return;
    }
    bool ok = true;
    for (auto _ : state) {
        reply.m_Index = 0;
        pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
        ok = ok && decoder->decode_all(in) == pz::eDone && reply.m_Index == kRecords && reply.m_Ignored == 0 &&
             locations.back().identifier == int64_t(1000000000000ull + kRecords - 1);
        benchmark::DoNotOptimize(locations.back().number);
    }
    if (!ok)
        state.SkipWithError("decoding failed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}

struct PeerLocation {
    int64_t identifier = 0;
    int32_t number = 0;
    std::string name;
};

bool ReadText(CodedInputStream& in, std::string& text)
{
    uint32_t length = 0;
    return in.ReadVarint32(&length) && in.ReadString(&text, static_cast<int>(length));
}

// Records back to back, each between the group keys 03 and 04.
bool PeerDecode(CodedInputStream& in, std::vector<PeerLocation>& locations, std::string& text, size_t& index)
{
    index = 0;
    std::string name;
    while (const uint32_t start = in.ReadTag()) {
        if (start != 3 || index >= locations.size())
            return false;
        PeerLocation& l = locations[index];
        name.clear();
        for (;;) {
            const uint32_t tag = in.ReadTag();
            uint64_t value = 0;
            uint32_t number = 0;
            if (tag == 4)
                break;
            if (tag == (1u << 3 | 2u)) {
                if (!ReadText(in, text))
                    return false;
            } else if (tag == (2u << 3 | 0u)) {
                if (!in.ReadVarint64(&value))
                    return false;
                l.identifier = int64_t(value);
            } else if (tag == (5u << 3 | 2u)) {
                if (!ReadText(in, name))
                    return false;
            } else if (tag == (6u << 3 | 0u)) {
                if (!in.ReadVarint32(&number))
                    return false;
                l.number = WireFormatLite::ZigZagDecode32(number);
            } else if (tag == 0 || !WireFormatLite::SkipField(&in, tag)) {
                return false;
            }
        }
        l.name = name;
        ++index;
    }
    return true;
}

void Peer(benchmark::State& state)
{
    const std::string& bytes = ReplyBytes();
    std::vector<PeerLocation> locations(kRecords);
    std::string text;
    bool ok = true;
    for (auto _ : state) {
        CodedInputStream in(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
        size_t index = 0;
        ok = ok && PeerDecode(in, locations, text, index) && index == kRecords &&
             locations.back().identifier == int64_t(1000000000000ull + kRecords - 1);
        benchmark::DoNotOptimize(locations.back().number);
    }
    if (!ok)
        state.SkipWithError("decoding failed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "protobuf", "qor",
        [] {
            benchmark::RegisterBenchmark("store_query_10k/protobuf/records", &Peer)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("store_query_10k/qor/records", &Ours)->Unit(benchmark::kMicrosecond);
        },
        true);
}
