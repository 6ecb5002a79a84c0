// Provider info records with a 4 KB custom block (a filler chunk, then the storage settings):
// our decode and our recommended page size beside libprotobuf parsing the same message as a
// DynamicMessage of the four fields (and, for the page size, the storage settings body as one of
// two signed fields after a scan of the chunk headers). 10^5 records per iteration: 1,000
// distinct ones, 4 MB, walked 100 times, so the working set stays that of a cache's info records
// rather than of main memory.
#include "support/BenchMain.h"

#include <DataProvider/Cache/ProviderInfo.h>
#include <PayloadWriter/ProviderInfoWriter.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Measures two jobs on the same in-memory records, decoding a record and finding its page size,
// each done once by protobuf and once by the pz code. Records() and Peer() build their data on
// first use and keep it for the whole process, and the benchmarks call them before their timed
// loops. The page size pair shares SumPages, so both sides run the same loop and differ only in
// the callable they pass. A failure on any record stops that benchmark with an error instead of
// giving a time for partial work.
constexpr int kDistinct = 1000;
constexpr int kRounds = 100;

const std::vector<std::string>& Records()
{
    static std::vector<std::string> records;
    // Filled on the first call; later calls return the same strings, so references and pointers
    // into them stay good for the whole run.
    if (!records.empty())
        return records;
    for (int i = 0; i < kDistinct; ++i) {
        payloadwriter::InfoRecordFields f;
        f.hasTime = f.hasValidity = f.hasCustom = f.hasHash = true;
        f.datasetTimeMs = 1700000000000ull + uint64(i) * 1000;
        f.validitySec = 3600;
        f.hashValidation = i % 2 == 0;
        f.custom = payloadwriter::WriteStorageCustomBlock(1000 + i * 37, 4096 - 12 - 24);
        records.push_back(payloadwriter::WriteInfoRecord(f));
    }
    return records;
}

// A message schema built at run time, with no generated classes. The factory owns both prototypes,
// so info and storage are borrowed pointers, and messages made from them must not outlive this
// object.
struct PeerSchema {
    google::protobuf::DescriptorPool pool;
    // Must stay below pool: members are built in this order and destroyed in reverse, and the
    // factory works on the pool's descriptors.
    google::protobuf::DynamicMessageFactory factory;
    const google::protobuf::Message* info = nullptr;
    const google::protobuf::Message* storage = nullptr;

    PeerSchema() : factory(&pool)
    {
        using P = google::protobuf::FieldDescriptorProto;
        google::protobuf::FileDescriptorProto file;
        file.set_name("info.proto");
        file.set_package("bench");
        auto add = [](google::protobuf::DescriptorProto* m, int number, P::Type type) {
            P* field = m->add_field();
            field->set_name("f" + std::to_string(number));
            field->set_number(number);
            field->set_label(P::LABEL_OPTIONAL);
            field->set_type(type);
        };
        google::protobuf::DescriptorProto* info = file.add_message_type();
        info->set_name("Info");
        add(info, 1, P::TYPE_UINT64);
        add(info, 2, P::TYPE_UINT32);
        add(info, 3, P::TYPE_BYTES);
        add(info, 4, P::TYPE_BOOL);
        google::protobuf::DescriptorProto* storage = file.add_message_type();
        storage->set_name("Storage");
        add(storage, 1, P::TYPE_SINT64);
        add(storage, 2, P::TYPE_SINT64);
        const google::protobuf::FileDescriptor* built = pool.BuildFile(file);
        // BuildFile returns null when it rejects the schema; both prototypes then stay null, which
        // the benchmarks test before they use them. The locals named info and storage hide the
        // members, hence this->.
        if (built) {
            this->info = factory.GetPrototype(built->FindMessageTypeByName("Info"));
            this->storage = factory.GetPrototype(built->FindMessageTypeByName("Storage"));
        }
    }
};

PeerSchema& Peer()
{
    static PeerSchema peer;
    return peer;
}

// The record's fields without its group keys.
bool PeerParse(google::protobuf::Message& message, const std::string& record)
{
    // One key byte is cut from each end. The size test comes first because a shorter record would
    // give a negative length. Parsing clears the message beforehand, so one message can be reused
    // without keeping fields of the previous record.
    return record.size() >= 2 && message.ParseFromArray(record.data() + 1, static_cast<int>(record.size() - 2));
}

// The same reading as ours on the peer's side: chunk headers by hand, the "sres" body parsed.
uint32 PeerPageSize(const google::protobuf::Message& info, google::protobuf::Message& storage)
{
    const google::protobuf::FieldDescriptor* customField = info.GetDescriptor()->FindFieldByNumber(3);
    // GetStringReference may return a reference to this string, so it has to live as long as
    // custom is read.
    std::string scratch;
    const std::string& custom = info.GetReflection()->GetStringReference(info, customField, &scratch);
    size_t at = 0;
    // A chunk header takes 12 bytes: a 4-byte tag, then an 8-byte length. The subtraction cannot
    // wrap, because the length check below keeps at from passing the end of the block.
    while (custom.size() - at >= 12) {
        uint64 length = 0;
        std::memcpy(&length, custom.data() + at + 4, 8);
        if (length > custom.size() - at - 12)
            return 0;
        if (std::memcmp(custom.data() + at, "sres", 4) == 0) {
            // The body starts after the 12 header bytes, and its first and last bytes are group
            // keys, hence 13 and length - 2. A length under 2 is refused before that unsigned
            // subtraction could wrap.
            if (length < 2 || !storage.ParseFromArray(custom.data() + at + 13, static_cast<int>(length - 2)))
                return 0;
            const int64 m = storage.GetReflection()->GetInt64(storage, storage.GetDescriptor()->FindFieldByNumber(1));
            // Goes up to the next multiple of 512, even from an exact one: 1000 gives 1024, 512
            // gives 1024 and 0 gives 512. Values outside 0 to 1048575 give 0, which SumPages takes
            // as a failure.
            return m < 0 || m >= 1048576 ? 0 : uint32(512 * (m / 512 + 1));
        }
        at += 12 + length;
    }
    return 0;
}

void DecodeProtobuf(benchmark::State& state)
{
    PeerSchema& peer = Peer();
    const std::vector<std::string>& records = Records();
    if (!peer.info) {
        state.SkipWithError("no schema");
        return;
    }
    std::unique_ptr<google::protobuf::Message> message(peer.info->New());
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round)
            for (const std::string& r : records)
                if (!PeerParse(*message, r)) {
                    state.SkipWithError("parse failed");
                    return;
                }
        benchmark::DoNotOptimize(message.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDistinct * kRounds);
}

void DecodePz(benchmark::State& state)
{
    const std::vector<std::string>& records = Records();
    dp::TInfo info;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round)
            for (const std::string& r : records)
                if (!dp::DecodeInfo(r.data(), static_cast<unsigned long>(r.size()), info)) {
                    state.SkipWithError("decode failed");
                    return;
                }
        benchmark::DoNotOptimize(info);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDistinct * kRounds);
}

// Every record's page size through page(i), 10^5 per iteration; a record without one fails the run.
template <class F> void SumPages(benchmark::State& state, F page)
{
    // The sum gives the results a use, so the calls cannot be optimised away. It needs 64 bits: at
    // 1024 a record an iteration adds about 10^8, which would overflow 32 bits after some 42
    // iterations.
    uint64 sum = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round)
            for (int i = 0; i < kDistinct; ++i) {
                const uint32 size = page(i);
                if (!size) {
                    state.SkipWithError("no page size");
                    return;
                }
                sum += size;
            }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kDistinct * kRounds);
}

void PageSizeProtobuf(benchmark::State& state)
{
    PeerSchema& peer = Peer();
    const std::vector<std::string>& records = Records();
    if (!peer.info || !peer.storage) {
        state.SkipWithError("no schema");
        return;
    }
    std::unique_ptr<google::protobuf::Message> message(peer.info->New());
    std::unique_ptr<google::protobuf::Message> storage(peer.storage->New());
    // The order matters: PeerPageSize reads the custom block out of the message that PeerParse has
    // just filled. A failed parse becomes 0 and ends the run.
    SumPages(state, [&](int i) { return PeerParse(*message, records[i]) ? PeerPageSize(*message, *storage) : 0; });
}

void PageSizePz(benchmark::State& state)
{
    const std::vector<std::string>& records = Records();
    // Built ahead of the timed loop, so that wrapping the records is not measured; each stream is
    // then read again in every round.
    std::vector<pz::BinMem> streams;
    streams.reserve(records.size());
    for (const std::string& r : records)
        streams.emplace_back(const_cast<char*>(r.data()), static_cast<unsigned long>(r.size()), false);
    SumPages(state, [&](int i) { return dp::GetRecommendedPageSize(streams[i]); });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "pz", [] {
        benchmark::RegisterBenchmark("info/protobuf/decode", &DecodeProtobuf)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("info/pz/decode", &DecodePz)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("info/protobuf/pagesize", &PageSizeProtobuf)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("info/pz/pagesize", &PageSizePz)->Unit(benchmark::kMillisecond);
    }, true);
}
