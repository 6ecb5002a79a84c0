// Writing and reading a marker collection of 10^5 markers (a name and one part of 8 points each)
// as a collection message, beside libprotobuf's dynamic messages of the same content: a
// collection of type, name and repeated markers, each marker a name and repeated parts of one
// coordinate blob. Bytes per second are those of the message.
#include "support/BenchMain.h"
#include "support/DynamicProtoSchema.h"
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerCollectionSerializer.h>
#include <Platform/IO/MemStream.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Times four loops over one polyline collection: writing and parsing it with TSerializer and
// TDeserializer, and the same two steps with protobuf reflection messages. Data() builds the
// collection and its encoded form once, on first use, and PeerMessage() copies the names and
// coordinates out of it, so both sides carry the same content. The benchmarks touch these shared
// objects before their loops, which keeps the building out of the timing. The last callback in
// main empties the collection, so no benchmark may use it after that.
constexpr int kMarkers = 100000;
constexpr int kPoints = 8;

struct Collection {
    pz::shared_ptr<qorImpl::CMarkerCollectionCore> core;
    pz::BinMem message;
    Collection()
    {
        core = qorImpl::CMarkerCollectionCore::Create(qor::MT_Polyline);
        core->SetName(pz::StringW(u"bench"));
        for (int i = 0; i < kMarkers; ++i) {
            qorImpl::CMarker m;
            const pz::shared_ptr<qorImpl::CMarkerCore>& c = m.GetCore();
            c->m_name = pz::StringA(("marker " + std::to_string(i)).c_str());
            qorImpl::CMarkerCore::TPart part;
            // The points run along a straight line in steps of (1000, -500): marker 2 has (74,
            // 22), (1074, -478) and so on. The largest x, 99999 * 37 + 7000 = 3706963, is far
            // inside an int.
            for (int k = 0; k < kPoints; ++k)
                part.coordinates.push_back(pz::Vec2<int>(i * 37 + k * 1000, i * 11 - k * 500));
            part.coordinates.push_back(part.coordinates[0]);
            // The fields are written straight into the core, so the derived values are computed by
            // hand: the envelope before the part is copied into m_parts, the area once the part is
            // there.
            qorImpl::ComputeMarkerPartEnvelope(part);
            c->m_parts.push_back(part);
            qorImpl::ComputeMarkerArea(*c);
            core->AddMarker(m);
        }
        qorImpl::TSerializer::Serialize(*core, message, false);
    }
};

Collection& Data()
{
    static Collection c;
    return c;
}

struct PeerSchema : qorbench::DynamicProtoSchema {
    PeerSchema()
    {
        google::protobuf::FileDescriptorProto file;
        file.set_name("markers.proto");
        file.set_package("bench");
        auto* part = file.add_message_type();
        part->set_name("Part");
        Add(part, 1, P::TYPE_BYTES);
        auto* marker = file.add_message_type();
        marker->set_name("Marker");
        Add(marker, 1, P::TYPE_STRING);
        // PeerMessage finds the fields by these numbers and appends here with AddMessage, which
        // works on repeated fields only.
        Add(marker, 2, P::TYPE_MESSAGE, true, "Part");
        auto* collection = file.add_message_type();
        collection->set_name("Collection");
        // A sint32 is zigzag coded, so the value 1 set by PeerMessage goes out as 2, still one
        // byte. The declared type must agree with the SetInt32 call there.
        Add(collection, 1, P::TYPE_SINT32);
        Add(collection, 2, P::TYPE_STRING);
        Add(collection, 3, P::TYPE_MESSAGE, true, "Marker");
        Build(file, "Collection");
    }
};

PeerSchema& Peer()
{
    static PeerSchema peer;
    return peer;
}

// The peer's message filled from our collection's markers.
const google::protobuf::Message& PeerMessage()
{
    static std::unique_ptr<google::protobuf::Message> message = [] {
        // Peer() is first completed inside this initializer at the latest, so at exit its static
        // is destroyed after the message, which must not outlive the schema it was made from.
        PeerSchema& peer = Peer();
        std::unique_ptr<google::protobuf::Message> m(peer.prototype->New());
        const google::protobuf::Reflection* r = m->GetReflection();
        const google::protobuf::Descriptor* d = m->GetDescriptor();
        r->SetInt32(m.get(), d->FindFieldByNumber(1), 1);
        r->SetString(m.get(), d->FindFieldByNumber(2), "bench");
        const qorImpl::CMarkerCollectionCore& core = *Data().core;
        for (unsigned i = 0; i < core.GetMarkerCount(); ++i) {
            const qorImpl::CMarkerCore* c = core.GetMarker(i)->GetCore();
            google::protobuf::Message* marker = r->AddMessage(m.get(), d->FindFieldByNumber(3));
            const google::protobuf::Reflection* mr = marker->GetReflection();
            const google::protobuf::Descriptor* md = marker->GetDescriptor();
            mr->SetString(marker, md->FindFieldByNumber(1), c->m_name.GetPtr());
            for (const qorImpl::CMarkerCore::TPart& p : c->m_parts) {
                google::protobuf::Message* part = mr->AddMessage(marker, md->FindFieldByNumber(2));
                // A 4-byte count in the machine's byte order, then two 4-byte ints a point: 4 + 8
                // * 8 = 68 bytes for eight points.
                std::string blob(4 + 8 * p.Size(), '\0');
                const uint32_t n = p.Size();
                std::memcpy(&blob[0], &n, 4);
                std::memcpy(&blob[4], p.coordinates.data(), 8 * n);
                part->GetReflection()->SetString(part, part->GetDescriptor()->FindFieldByNumber(1), blob);
            }
        }
        return m;
    }();
    return *message;
}

void WriteWithProtobuf(benchmark::State& state)
{
    const google::protobuf::Message& m = PeerMessage();
    size_t bytes = 0;
    for (auto _ : state) {
        // A new buffer each pass, so its growth and release are timed; WriteWithPz does the same
        // with its BinMem.
        std::string out;
        m.SerializeToString(&out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void WriteWithPz(benchmark::State& state)
{
    const Collection& data = Data();
    size_t bytes = 0;
    for (auto _ : state) {
        pz::BinMem out;
        if (!qorImpl::TSerializer::Serialize(*data.core, out, false))
            state.SkipWithError("write failed");
        bytes = static_cast<size_t>(out.GetSize());
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void ReadWithProtobuf(benchmark::State& state)
{
    std::string wire;
    PeerMessage().SerializeToString(&wire);
    for (auto _ : state) {
        // Making and destroying the message both fall inside the timing, as they do for the core
        // in ReadWithPz.
        std::unique_ptr<google::protobuf::Message> m(Peer().prototype->New());
        if (!m->ParseFromString(wire))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(m.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(wire.size()));
}

void ReadWithPz(benchmark::State& state)
{
    pz::BinMem& wire = Data().message;
    for (auto _ : state) {
        pz::shared_ptr<qorImpl::CMarkerCollectionCore> core = qorImpl::CMarkerCollectionCore::Create();
        {
            // The decoder is built on the reader, so it is declared after it and destroyed first.
            // The block ends both before the markers are deleted.
            qorImpl::TDeserializer reader(core);
            std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(reader));
            // The stream is shared by all passes and decoding moves its position, so each pass has
            // to rewind it.
            wire.SeekStart();
            if (!dec || dec->decode_all(wire) != pz::eDone)
                state.SkipWithError("read failed");
        }
        // Part of the timing on purpose of balance: the protobuf loop also frees what it parsed.
        core->DeleteAllMarkers();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(wire.GetSize()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "pz", [] {
        benchmark::RegisterBenchmark("write/protobuf/markers", &WriteWithProtobuf)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("write/pz/markers", &WriteWithPz)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("read/protobuf/markers", &ReadWithProtobuf)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("read/pz/markers", &ReadWithPz)->Unit(benchmark::kMillisecond);
    }, true, [] {
        // The collection's memory goes while the platform's allocator still runs.
        Collection& data = Data();
        // Markers go while the core still exists, then the reference, then the encoded bytes. The
        // static's own destructor later finds an empty pointer and a closed stream.
        if (data.core)
            data.core->DeleteAllMarkers();
        data.core.reset();
        data.message.Close();
    });
}
