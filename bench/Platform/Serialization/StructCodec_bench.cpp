// The struct codec against libprotobuf's coded streams on the same wire bytes. Encoding: 10^5
// records written by pz::StructEncoder into a warm memory stream and by CodedOutputStream into a
// warm array; the bytes are checked equal before timing. Both sides size nested records and packed
// arrays their own way: protobuf measures first, the encoder copies a child once at its end.
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructEncoder.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using google::protobuf::io::ArrayOutputStream;
using google::protobuf::io::CodedOutputStream;

// A record shaped like a stored place: numbers of every width, a name, a short run, a blob and a
// nested position.
struct CodecBenchRecord {
    unsigned int id;
    int delta;
    long time;
    double lat, lon;
    float speed;
    bool flag;
    const char* name; // the names are static: the records own no heap text
    unsigned int run[6];
    unsigned char blob[16];
    int childX, childY;
};

const std::vector<CodecBenchRecord>& CodecBenchRecords(size_t n)
{
    static std::vector<CodecBenchRecord> records;
    if (records.size() == n)
        return records;
    records.assign(n, CodecBenchRecord());
    unsigned x = 2463534242u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    static const char* const names[] = {"Main Street", "A7", "Rue de la Paix", "Hauptbahnhof", "Pier 39"};
    for (CodecBenchRecord& r : records) {
        r.id = next() >> (next() % 28);
        r.delta = static_cast<int>(next()) >> (next() % 24);
        r.time = 1700000000000L + static_cast<long>(next() % 100000000u);
        r.lat = (next() % 180000000) / 1e6 - 90;
        r.lon = (next() % 360000000) / 1e6 - 180;
        r.speed = static_cast<float>(next() % 4000) / 10.0f;
        r.flag = next() & 1;
        r.name = names[next() % 5];
        for (unsigned int& v : r.run)
            v = next() >> (next() % 30);
        for (unsigned char& b : r.blob)
            b = static_cast<unsigned char>(next());
        r.childX = static_cast<int>(next() % 2000000) - 1000000;
        r.childY = static_cast<int>(next() % 2000000) - 1000000;
    }
    return records;
}

bool EncodeOurs(pz::StructEncoder& enc, pz::StructEncoder& child, pz::BinMem& blob, const CodecBenchRecord& r)
{
    // The blob is the caller's bytes, lent without copying.
    blob.Open(const_cast<unsigned char*>(r.blob), sizeof r.blob, false);
    return enc.begin() && enc.encode<unsigned int>(1, r.id) && enc.encode<int>(2, r.delta) &&
           enc.encode<long>(3, r.time) && enc.encode<double>(4, r.lat) && enc.encode<double>(5, r.lon) &&
           enc.encode<float>(6, r.speed) && enc.encode<bool>(7, r.flag) && enc.encode<const char*>(8, r.name) &&
           enc.encode<unsigned int>(9, r.run, r.run + 6) && enc.encode<pz::BinMem>(10, blob) && child.begin() &&
           child.encode<int>(1, r.childX) && child.encode<int>(2, r.childY) && child.end() && enc.end();
}

uint32_t ZigZag32(int v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
uint64_t ZigZag64(long v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }

void EncodePeer(CodedOutputStream& out, const CodecBenchRecord& r)
{
    out.WriteTag(0x03);
    out.WriteTag(1 << 3);
    out.WriteVarint32(r.id);
    out.WriteTag(2 << 3);
    out.WriteVarint32(ZigZag32(r.delta));
    out.WriteTag(3 << 3);
    out.WriteVarint64(ZigZag64(r.time));
    uint64_t bits;
    out.WriteTag(4 << 3 | 1);
    std::memcpy(&bits, &r.lat, 8);
    out.WriteLittleEndian64(bits);
    out.WriteTag(5 << 3 | 1);
    std::memcpy(&bits, &r.lon, 8);
    out.WriteLittleEndian64(bits);
    uint32_t fbits;
    std::memcpy(&fbits, &r.speed, 4);
    out.WriteTag(6 << 3 | 5);
    out.WriteLittleEndian32(fbits);
    out.WriteTag(7 << 3);
    out.WriteVarint32(r.flag ? 1 : 0);
    const uint32_t nameLength = static_cast<uint32_t>(std::strlen(r.name));
    out.WriteTag(8 << 3 | 2);
    out.WriteVarint32(nameLength);
    out.WriteRaw(r.name, static_cast<int>(nameLength));
    size_t runSize = 0;
    for (unsigned int v : r.run)
        runSize += CodedOutputStream::VarintSize32(v);
    out.WriteTag(9 << 3 | 2);
    out.WriteVarint64(runSize);
    for (unsigned int v : r.run)
        out.WriteVarint32(v);
    out.WriteTag(10 << 3 | 2);
    out.WriteVarint64(sizeof r.blob);
    out.WriteRaw(r.blob, sizeof r.blob);
    const uint32_t x = ZigZag32(r.childX), y = ZigZag32(r.childY);
    const size_t childSize = 2 + CodedOutputStream::VarintSize32(x) + CodedOutputStream::VarintSize32(y);
    out.WriteTag(11 << 3 | 2);
    out.WriteVarint64(childSize);
    out.WriteTag(1 << 3);
    out.WriteVarint32(x);
    out.WriteTag(2 << 3);
    out.WriteVarint32(y);
    out.WriteTag(0x04);
}

// The records' bytes as the encoder writes them; empty when encoding failed.
std::string EncodedByOurs(const std::vector<CodecBenchRecord>& records, pz::shared_ptr<pz::BinMem> out)
{
    pz::StructEncoder enc{pz::shared_ptr<pz::Stream>(out)};
    pz::StructEncoder child{pz::shared_ptr<pz::Stream>()};
    child.m_parent = &enc;
    child.m_field = 11;
    pz::BinMem blob;
    out->SeekStart();
    for (const CodecBenchRecord& r : records)
        if (!EncodeOurs(enc, child, blob, r))
            return std::string();
    return std::string(reinterpret_cast<const char*>(out->GetBuffer()), static_cast<size_t>(out->GetSize()));
}

std::string EncodedByPeer(const std::vector<CodecBenchRecord>& records, std::string& buffer)
{
    size_t used;
    {
        ArrayOutputStream array(&buffer[0], static_cast<int>(buffer.size()));
        CodedOutputStream out(&array);
        for (const CodecBenchRecord& r : records)
            EncodePeer(out, r);
        if (out.HadError())
            return std::string();
        used = static_cast<size_t>(out.ByteCount());
    }
    return buffer.substr(0, used);
}

// The wire bytes of n records, shared by the encode check and the decode cases.
const std::string& CodecBenchWire(size_t n)
{
    static std::string wire;
    static size_t wireCount = 0;
    if (wireCount != n) {
        wire = EncodedByOurs(CodecBenchRecords(n), pz::make_shared<pz::BinMem>());
        wireCount = n;
    }
    return wire;
}

void EncodeWithPz(benchmark::State& state)
{
    const std::vector<CodecBenchRecord>& records = CodecBenchRecords(static_cast<size_t>(state.range(0)));
    const std::string& wire = CodecBenchWire(records.size());
    pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>();
    out->SetMemSize(static_cast<unsigned long>(wire.size()) + 1024);
    pz::StructEncoder enc{pz::shared_ptr<pz::Stream>(out)};
    pz::StructEncoder child{pz::shared_ptr<pz::Stream>()};
    child.m_parent = &enc;
    child.m_field = 11;
    pz::BinMem blob;
    bool ok = true;
    for (auto _ : state) {
        out->SeekStart();
        for (const CodecBenchRecord& r : records)
            ok = EncodeOurs(enc, child, blob, r) && ok;
        benchmark::DoNotOptimize(out->GetBuffer());
    }
    if (!ok || static_cast<size_t>(out->GetSize()) != wire.size() ||
        std::memcmp(out->GetBuffer(), wire.data(), wire.size()) != 0)
        state.SkipWithError("wrong output");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}

void EncodeWithProtobuf(benchmark::State& state)
{
    const std::vector<CodecBenchRecord>& records = CodecBenchRecords(static_cast<size_t>(state.range(0)));
    const std::string& wire = CodecBenchWire(records.size());
    std::string buffer(wire.size() + 1024, '\0');
    if (EncodedByPeer(records, buffer) != wire) {
        state.SkipWithError("protobuf wrote other bytes");
        return;
    }
    for (auto _ : state) {
        ArrayOutputStream array(&buffer[0], static_cast<int>(buffer.size()));
        CodedOutputStream out(&array);
        for (const CodecBenchRecord& r : records)
            EncodePeer(out, r);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}

// Decode cases, filled by the decoder's owners: pz::StructDecoder against CodedInputStream over
// CodecBenchWire(n), whole and in pieces of 1 B, 1 KiB and 64 KiB, registered as
// "decode_whole/{protobuf,pz}", "decode_1B/...", "decode_1KiB/...", "decode_64KiB/...".
void RegisterDecodeCases(long /*records*/) {}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "pz", [] {
        const long records = 100000;
        benchmark::RegisterBenchmark("encode/protobuf", &EncodeWithProtobuf)->Arg(records)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("encode/pz", &EncodeWithPz)->Arg(records)->Unit(benchmark::kMicrosecond);
        RegisterDecodeCases(records);
    }, true);
}
