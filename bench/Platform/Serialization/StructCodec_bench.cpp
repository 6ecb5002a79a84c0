// The struct codec against libprotobuf's coded streams on the same wire bytes. Encoding: 10^5
// records written by pz::StructEncoder into a warm memory stream and by CodedOutputStream into a
// warm array; the bytes are checked equal before timing. Both sides size nested records and packed
// arrays their own way: protobuf measures first, the encoder copies a child once at its end.
// Decoding: the same bytes read back into records, whole and in pieces of 1 B, 1 KiB and 64 KiB
// (each piece a new input: a memory stream for the struct decoder, a block of ArrayInputStream for
// CodedInputStream); both sides check the record count and a checksum of what they read.
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/FieldDecoders.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <algorithm>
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
    // Written as one packed array in field 9, a length followed by the bare varints.
    unsigned int run[6];
    unsigned char blob[16];
    // The two numbers travel as a nested struct in field 11, with field numbers 1 and 2 of its
    // own.
    int childX, childY;
};

const std::vector<CodecBenchRecord>& CodecBenchRecords(size_t n)
{
    // Only one set is kept. A call with another n refills the same vector, which changes what
    // earlier references see, so a caller must not hold a reference across such a call.
    static std::vector<CodecBenchRecord> records;
    if (records.size() == n)
        return records;
    records.assign(n, CodecBenchRecord());
    // The generator restarts from this value at each refill, so the same n gives the same records
    // again.
    unsigned x = 2463534242u;
    auto next = [&x] {
        // A xorshift step: a state that is not zero never becomes zero, so the sequence cannot get
        // stuck.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    static const char* const names[] = {"Main Street", "A7", "Rue de la Paix", "Hauptbahnhof", "Pier 39"};
    for (CodecBenchRecord& r : records) {
        // Shifting by a random 0 to 27 bits spreads the magnitudes, so the varints come out in
        // lengths from one to five bytes instead of nearly all at five.
        r.id = next() >> (next() % 28);
        // The shift is made on the signed value and keeps its sign, so small and large deltas of
        // both signs occur and the zigzag coding is exercised.
        r.delta = static_cast<int>(next()) >> (next() % 24);
        // Zigzag doubles these to about 3.4 * 10^12, which needs 42 bits, so each time takes
        // exactly six varint bytes.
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
        // Ranges from -1000000 to 999999.
        r.childX = static_cast<int>(next() % 2000000) - 1000000;
        r.childY = static_cast<int>(next() % 2000000) - 1000000;
    }
    return records;
}

bool EncodeOurs(pz::StructEncoder& enc, pz::StructEncoder& child, pz::BinMem& blob, const CodecBenchRecord& r)
{
    // The blob is the caller's bytes, lent without copying.
    blob.Open(const_cast<unsigned char*>(r.blob), sizeof r.blob, false);
    // The order of the calls is the order of the bytes, so it must stay the same as in EncodePeer.
    // The child's begin and end lie between those of enc because it is nested in that record. The
    // chain stops at the first call that fails, which leaves the record incomplete, and the
    // callers treat that as failure.
    return enc.begin() && enc.encode<unsigned int>(1, r.id) && enc.encode<int>(2, r.delta) &&
           enc.encode<long>(3, r.time) && enc.encode<double>(4, r.lat) && enc.encode<double>(5, r.lon) &&
           enc.encode<float>(6, r.speed) && enc.encode<bool>(7, r.flag) && enc.encode<const char*>(8, r.name) &&
           enc.encode<unsigned int>(9, r.run, r.run + 6) && enc.encode<pz::BinMem>(10, blob) && child.begin() &&
           child.encode<int>(1, r.childX) && child.encode<int>(2, r.childY) && child.end() && enc.end();
}

// Zigzag maps small numbers of either sign to small unsigned ones: 0, -1, 1, -2 become 0, 1, 2, 3.
// The right shift yields all ones for a negative v, so the xor flips the doubled value: -3 gives
// 5.
uint32_t ZigZag32(int v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
// The shift by 63 relies on a 64-bit long.
uint64_t ZigZag64(long v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }

void EncodePeer(CodedOutputStream& out, const CodecBenchRecord& r)
{
    // Tags are the field number shifted left by three, plus the wire type. This one is field 0
    // with type 3, start of group; the matching end, type 4, closes the record. Field 0 cannot
    // clash with the record's own fields, 1 to 11.
    out.WriteTag(0x03);
    out.WriteTag(1 << 3);
    out.WriteVarint32(r.id);
    out.WriteTag(2 << 3);
    out.WriteVarint32(ZigZag32(r.delta));
    out.WriteTag(3 << 3);
    out.WriteVarint64(ZigZag64(r.time));
    uint64_t bits;
    // Type 1 is a fixed eight-byte value. The double's bits are copied into an integer with
    // memcpy, which avoids reading it through a pointer of another type.
    out.WriteTag(4 << 3 | 1);
    std::memcpy(&bits, &r.lat, 8);
    out.WriteLittleEndian64(bits);
    out.WriteTag(5 << 3 | 1);
    std::memcpy(&bits, &r.lon, 8);
    out.WriteLittleEndian64(bits);
    uint32_t fbits;
    std::memcpy(&fbits, &r.speed, 4);
    // Type 5 is a fixed four-byte value.
    out.WriteTag(6 << 3 | 5);
    out.WriteLittleEndian32(fbits);
    out.WriteTag(7 << 3);
    out.WriteVarint32(r.flag ? 1 : 0);
    const uint32_t nameLength = static_cast<uint32_t>(std::strlen(r.name));
    out.WriteTag(8 << 3 | 2);
    out.WriteVarint32(nameLength);
    out.WriteRaw(r.name, static_cast<int>(nameLength));
    // The length goes before the elements, so a first pass adds up their varint sizes and a second
    // writes them. A value of 300, for example, adds two bytes.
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
    // The 2 stands for the two tags below, one byte each. With childX -1 and childY 100 the zigzag
    // values are 1 and 200, taking one and two bytes, so the size is 5.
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
    // The child has no stream of its own; the parent pointer and field number tie it to enc, so
    // its bytes end up in field 11 of the record being written. enc must therefore outlive it.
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
        // The inner block destroys both streams before the buffer is read, since the coded stream
        // may hold bytes back until then. The count has to be taken inside, while it still exists.
        ArrayOutputStream array(&buffer[0], static_cast<int>(buffer.size()));
        CodedOutputStream out(&array);
        for (const CodecBenchRecord& r : records)
            EncodePeer(out, r);
        // The array cannot grow, so a buffer that is too small shows up here as an error and gives
        // an empty result.
        if (out.HadError())
            return std::string();
        used = static_cast<size_t>(out.ByteCount());
    }
    return buffer.substr(0, used);
}

// The wire bytes of n records, shared by the encode check and the decode cases.
const std::string& CodecBenchWire(size_t n)
{
    // Holds the bytes for one n at a time; asking for another n replaces them under any reference
    // still held. A failed encoding is kept as an empty string and not tried again for the same n.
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
    // Room for the whole output plus a margin is set before timing, so that growing the stream
    // does not count against the encoder.
    out->SetMemSize(static_cast<unsigned long>(wire.size()) + 1024);
    pz::StructEncoder enc{pz::shared_ptr<pz::Stream>(out)};
    pz::StructEncoder child{pz::shared_ptr<pz::Stream>()};
    child.m_parent = &enc;
    child.m_field = 11;
    pz::BinMem blob;
    bool ok = true;
    for (auto _ : state) {
        // Going back to the start makes each iteration overwrite the same memory instead of
        // appending.
        out->SeekStart();
        // The call stands before "&& ok" so that each record is still encoded after a failure,
        // while the failure is remembered.
        for (const CodecBenchRecord& r : records)
            ok = EncodeOurs(enc, child, blob, r) && ok;
        benchmark::DoNotOptimize(out->GetBuffer());
    }
    // Checks what the last iteration left in the stream, once the clock has stopped. The reference
    // bytes come from the same encoder in a separate stream; EncodeWithProtobuf compares its own
    // output with them too, which ties the two sides together.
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
    // Run once before the loop, which also touches the buffer's memory ahead of timing. The loop
    // itself does not compare again.
    if (EncodedByPeer(records, buffer) != wire) {
        state.SkipWithError("protobuf wrote other bytes");
        return;
    }
    for (auto _ : state) {
        // An array stream hands out its memory once, so each iteration needs new streams over the
        // same buffer.
        ArrayOutputStream array(&buffer[0], static_cast<int>(buffer.size()));
        CodedOutputStream out(&array);
        for (const CodecBenchRecord& r : records)
            EncodePeer(out, r);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}

using google::protobuf::io::ArrayInputStream;
using google::protobuf::io::CodedInputStream;

// What a decoded record keeps; the checksum folds every field in.
struct CodecBenchChild {
    int x = 0, y = 0;
};

struct CodecBenchDecoded {
    unsigned int id = 0;
    int delta = 0;
    long time = 0;
    double lat = 0, lon = 0;
    float speed = 0;
    bool flag = false;
    pz::StringA name;
    pz::vector<unsigned int> run;
    pz::BinMem blob;
    CodecBenchChild child;
    // The count and the running sum are kept by CodecBenchSink; DecodeWithProtobuf counts and sums
    // in its own locals.
    size_t records = 0;
    uint64_t sum = 0;

    // The lengths are passed in because the two decoders keep the name and blob in different
    // types: the struct decoder in the members here, protobuf in strings outside. Only the lengths
    // enter the sum, not the contents.
    uint64_t Checksum(size_t nameLength, size_t blobSize) const
    {
        uint64_t h = id * 31u + static_cast<uint32_t>(delta) + static_cast<uint64_t>(time) + (flag ? 7 : 0);
        h += static_cast<uint64_t>(lat * 1e6) + static_cast<uint64_t>(lon * 1e6) + static_cast<uint64_t>(speed * 10);
        h += nameLength + static_cast<uint32_t>(child.x) * 3u + static_cast<uint32_t>(child.y);
        for (unsigned int v : run)
            h = h * 5 + v;
        return h + blobSize;
    }
};

bool MapCodecBenchChild(pz::StructDecoder& d, CodecBenchChild& c)
{
    // The numbers must match those the child is encoded with, 1 for childX and 2 for childY.
    return d.add<int>(1, c.x) && d.add<int>(2, c.y);
}

// The owner of the main decoder: binds the fields of each record, folds it in at its end.
struct CodecBenchSink {
    CodecBenchDecoded r;
    pz::function<bool, pz::StructDecoder&, CodecBenchChild&> mapChild{&MapCodecBenchChild};

    bool begin(bool&)
    {
        // One object receives all the records, so the array must start empty for each. The other
        // fields need no reset, since each record on the wire carries all of them.
        r.run.clear();
        return true;
    }
    bool map(pz::StructDecoder& d)
    {
        // Binds each field number to a member of r. Numbers and types must agree with EncodeOurs,
        // and the sink must live as long as the decoder that refers to it.
        return d.add<unsigned int>(1, r.id) && d.add<int>(2, r.delta) && d.add<long>(3, r.time) &&
               d.add<double>(4, r.lat) && d.add<double>(5, r.lon) && d.add<float>(6, r.speed) &&
               d.add<bool>(7, r.flag) && d.add<pz::StringA>(8, r.name) && d.add_array(9, r.run) &&
               d.add<pz::BinMem>(10, r.blob) && d.add_struct<CodecBenchChild>(11, r.child, mapChild);
    }
    bool end()
    {
        // Runs when a record is complete, so the checksum sees all its fields. DecodeWithPz
        // compares this count with the number expected.
        ++r.records;
        r.sum += r.Checksum(static_cast<size_t>(r.name.GetLength()), static_cast<size_t>(r.blob.GetSize()));
        return true;
    }
};

// Feeds the wire to the decoder in pieces of `piece` bytes (0: whole); false on a decoding failure.
bool DecodeWithPzOnce(pz::StructDecoder& dec, const std::string& wire, size_t piece)
{
    // BinMem takes a pointer to writable bytes, hence the cast; here it is only used as input.
    unsigned char* data = reinterpret_cast<unsigned char*>(const_cast<char*>(wire.data()));
    // With piece 0 the step is the whole wire, so the loop runs once. With 2500 bytes and a piece
    // of 1024 it runs over 1024, 1024 and 452. An empty wire skips the loop, and the record count
    // then fails the check in DecodeWithPz.
    const size_t step = piece ? piece : wire.size();
    for (size_t off = 0; off < wire.size(); off += step) {
        const size_t n = std::min(step, wire.size() - off);
        pz::BinMem in(data + off, static_cast<unsigned long>(n), false);
        // A piece can hold many records, so decode is called again while bytes remain. Either the
        // decoder asks for more, in the middle of something, or the piece is used up exactly; both
        // lead to the next piece. The decoder keeps its state between them, which is why the same
        // dec is used throughout.
        for (;;) {
            const pz::DecStat st = dec.decode(in);
            if (st == pz::eFailed)
                return false;
            if (st == pz::eNeedMore || in.Tell() >= in.GetSize())
                break;
        }
    }
    // A wire that ends inside a record counts as a failure.
    return !dec.in_struct();
}

void DecodeWithPz(benchmark::State& state)
{
    const size_t records = static_cast<size_t>(state.range(0)), piece = static_cast<size_t>(state.range(1));
    const std::string& wire = CodecBenchWire(records);
    CodecBenchSink sink;
    // The caller owns the decoder and deletes it after the loop, while the sink it reports to is
    // still alive. A null result only clears ok.
    pz::StructDecoder* dec = pz::StructDecoder::create(sink);
    bool ok = dec != nullptr;
    uint64_t sum = 0;
    for (auto _ : state) {
        // The sink lives across iterations, so its totals must start from zero each time for the
        // count to match.
        sink.r.records = 0;
        sink.r.sum = 0;
        // Once ok is false the decoder is not called again, which also keeps a null dec from being
        // used.
        ok = ok && DecodeWithPzOnce(*dec, wire, piece) && sink.r.records == records;
        sum = sink.r.sum;
        benchmark::DoNotOptimize(sum);
    }
    delete dec;
    if (!ok)
        state.SkipWithError("decoding failed");
    // The remainder is small enough for a double to hold exactly. DecodeWithProtobuf reports its
    // sum in the same way, so the two counters can be compared.
    state.counters["checksum"] = static_cast<double>(sum % 1000000007u);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}

// Reverses ZigZag32: the low bit gives the sign, and subtracting it from zero yields all ones for
// odd values. So 5 becomes 2 with every bit flipped, which is -3.
int32_t UnZigZag32(uint32_t v) { return static_cast<int32_t>((v >> 1) ^ (0u - (v & 1))); }
int64_t UnZigZag64(uint64_t v) { return static_cast<int64_t>((v >> 1) ^ (0ull - (v & 1))); }

// One record in the same form as the struct decoder's fields; false on malformed input.
bool DecodePeerRecord(CodedInputStream& in, CodecBenchDecoded& r, std::string& name, std::string& blob)
{
    // ReadTag returns 0 at the end of the input, so missing data is refused here just like a wrong
    // tag.
    if (in.ReadTag() != 0x03)
        return false;
    // The elements are appended below, so those of the previous record must go first.
    r.run.clear();
    for (;;) {
        const uint32_t tag = in.ReadTag();
        uint32_t v32 = 0, len = 0;
        uint64_t v64 = 0;
        // Each label holds field number and wire type together, so a known field with another type
        // falls to the default and fails, as does the 0 that marks the end of input. Only the end
        // tag gives success.
        switch (tag) {
        case 0x04:
            return true;
        case 1 << 3: if (!in.ReadVarint32(&r.id)) return false; break;
        case 2 << 3: if (!in.ReadVarint32(&v32)) return false; r.delta = UnZigZag32(v32); break;
        case 3 << 3: if (!in.ReadVarint64(&v64)) return false; r.time = UnZigZag64(v64); break;
        case 4 << 3 | 1: if (!in.ReadLittleEndian64(&v64)) return false; std::memcpy(&r.lat, &v64, 8); break;
        case 5 << 3 | 1: if (!in.ReadLittleEndian64(&v64)) return false; std::memcpy(&r.lon, &v64, 8); break;
        case 6 << 3 | 5: if (!in.ReadLittleEndian32(&v32)) return false; std::memcpy(&r.speed, &v32, 4); break;
        case 7 << 3: if (!in.ReadVarint32(&v32)) return false; r.flag = v32 != 0; break;
        case 8 << 3 | 2:
            if (!in.ReadVarint32(&len) || !in.ReadString(&name, static_cast<int>(len)))
                return false;
            break;
        case 9 << 3 | 2: {
            if (!in.ReadVarint32(&len))
                return false;
            // The limit makes the stream end after len bytes, so the loop stops when the packed
            // run is used up, however many elements it has. PopLimit must follow, or the fields
            // after it could not be read.
            const CodedInputStream::Limit limit = in.PushLimit(static_cast<int>(len));
            while (in.BytesUntilLimit() > 0) {
                if (!in.ReadVarint32(&v32))
                    return false;
                r.run.push_back(v32);
            }
            in.PopLimit(limit);
            break;
        }
        case 10 << 3 | 2:
            if (!in.ReadVarint32(&len) || !in.ReadString(&blob, static_cast<int>(len)))
                return false;
            break;
        case 11 << 3 | 2: {
            if (!in.ReadVarint32(&len))
                return false;
            // The nested struct has a length and no end tag, so the same limit tells where it
            // stops. Each pass reads one tag and its varint.
            const CodedInputStream::Limit limit = in.PushLimit(static_cast<int>(len));
            while (in.BytesUntilLimit() > 0) {
                const uint32_t t = in.ReadTag();
                if (!in.ReadVarint32(&v32))
                    return false;
                (t == (1 << 3) ? r.child.x : r.child.y) = UnZigZag32(v32);
            }
            in.PopLimit(limit);
            break;
        }
        default:
            return false;
        }
    }
}

void DecodeWithProtobuf(benchmark::State& state)
{
    const size_t records = static_cast<size_t>(state.range(0)), piece = static_cast<size_t>(state.range(1));
    const std::string& wire = CodecBenchWire(records);
    CodecBenchDecoded r;
    std::string name, blob;
    bool ok = true;
    uint64_t sum = 0;
    for (auto _ : state) {
        // A block size of -1 hands out the whole array at once; otherwise the coded stream gets
        // blocks of that many bytes and has to join values that cross a border, as the struct
        // decoder does with its pieces.
        ArrayInputStream array(wire.data(), static_cast<int>(wire.size()), piece ? static_cast<int>(piece) : -1);
        CodedInputStream in(&array);
        // Set just above the wire's size, so that the stream's own cap on total bytes does not end
        // the reading early.
        in.SetTotalBytesLimit(static_cast<int>(wire.size()) + 1);
        sum = 0;
        // Reads exactly the expected number of records and stops at the first bad one. Since ok is
        // never set back, later iterations decode nothing.
        for (size_t i = 0; i < records && ok; ++i) {
            ok = DecodePeerRecord(in, r, name, blob);
            sum += r.Checksum(name.size(), blob.size()); // as the struct decoder's sink
        }
        benchmark::DoNotOptimize(sum);
    }
    if (!ok)
        state.SkipWithError("decoding failed");
    state.counters["checksum"] = static_cast<double>(sum % 1000000007u);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}

void RegisterDecodeCases(long records)
{
    // A piece of 0 means the whole wire in one go. Both decoders read the piece from range(1) and
    // the record count from range(0), so a pair runs on equal terms.
    static const struct {
        const char* name;
        long piece;
    } cases[] = {{"decode_whole", 0}, {"decode_1B", 1}, {"decode_1KiB", 1024}, {"decode_64KiB", 65536}};
    for (const auto& c : cases) {
        benchmark::RegisterBenchmark((std::string(c.name) + "/protobuf").c_str(), &DecodeWithProtobuf)
            ->Args({records, c.piece})
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string(c.name) + "/pz").c_str(), &DecodeWithPz)
            ->Args({records, c.piece})
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "pz", [] {
        // The same count goes to the encode and decode cases, so the cached records and wire bytes
        // are made once and stay valid for all of them.
        const long records = 100000;
        benchmark::RegisterBenchmark("encode/protobuf", &EncodeWithProtobuf)->Arg(records)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("encode/pz", &EncodeWithPz)->Arg(records)->Unit(benchmark::kMicrosecond);
        RegisterDecodeCases(records);
    }, true);
}
