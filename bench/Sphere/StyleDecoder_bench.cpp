// Decoding a generated style tree of 500 layers (each with a name, a few numbers, a string array
// and paint properties holding two stops containers of three stops) with the style decoder, beside
// libprotobuf parsing the same field bytes as a DynamicMessage under an equivalent schema built at
// run time (a repeated message per nested-container registration, a repeated string for the string
// array). Our bytes are framed as a group (03 ... 04); protobuf parses what lies between. Each
// iteration builds the whole tree and frees it again; both sides check the layer count.
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Sphere/StyleDecoder.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = IStyleContainer::eStyleComponentDataType;
using Type = IStyleContainer::eContainerTypeEnum;
constexpr int kLayers = 500;

// One registration: component id and kind; a nested one names its container type by the id.
struct Field {
    int component;
    Kind kind;
};
struct Container {
    // Also the component id under which a parent lists this container: Root's field {9,
    // eDataContainers} leads to the entry of type 9, Layer.
    int type;
    const char* name;
    std::vector<Field> fields;
};

// The position of a field in its list is its number on the wire, counted from 1. In Layer,
// component 20 stands fifth, so StyleBytes writes the paint under field 5. Reordering or inserting
// an entry therefore means changing the encode calls as well.
const std::vector<Container>& Schema()
{
    static const std::vector<Container> schema = {
        {0, "Root", {{1, IStyleContainer::eDataUInt32}, {9, IStyleContainer::eDataContainers}}},
        {9, "Layer",
         {{1, IStyleContainer::eDataUInt32}, {2, IStyleContainer::eDataString}, {54, IStyleContainer::eDataUInt32},
          {40, IStyleContainer::eDataString}, {20, IStyleContainer::eDataContainers},
          {52, IStyleContainer::eDataUInt32}, {53, IStyleContainer::eDataUInt32},
          {65, IStyleContainer::eDataStringArray}, {61, IStyleContainer::eDataBool},
          {11, IStyleContainer::eDataDouble}}},
        {20, "Paint", {{22, IStyleContainer::eDataContainers}, {25, IStyleContainer::eDataContainers}}},
        {22, "ColorStops", {{23, IStyleContainer::eDataContainers}, {57, IStyleContainer::eDataUInt32}}},
        {23, "ColorStop", {{1, IStyleContainer::eDataUInt32}, {10, IStyleContainer::eDataUInt32}}},
        {25, "WidthStops", {{26, IStyleContainer::eDataContainers}, {57, IStyleContainer::eDataUInt32}}},
        {26, "WidthStop", {{1, IStyleContainer::eDataUInt32}, {11, IStyleContainer::eDataDouble}}},
    };
    return schema;
}

// Appends in list order, because the decoder's schema carries no explicit field numbers. The
// target has to start empty, or the new entries would land at later positions.
void FillSchema(CStylesDecoders& schema)
{
    for (const Container& c : Schema())
        for (const Field& f : c.fields)
            schema[static_cast<Type>(c.type)].push_back(pz::pair<int, Kind>(f.component, f.kind));
}

// A child encoder of parent under field.
struct Child {
    // The child has no stream of its own and is tied to its parent by address, so the parent must
    // stay in place and outlive it.
    Child(pz::StructEncoder& parent, uint32 field) : enc(pz::shared_ptr<pz::Stream>())
    {
        enc.m_parent = &parent;
        enc.m_field = field;
    }
    pz::StructEncoder enc;
};

// Writes one stops container: three stops under field 1, then the value 1 under field 2. Colour
// and width stops share this shape and differ only in the type of the stop's second field.
bool WriteStops(pz::StructEncoder& paint, uint32 field, bool colour, unsigned int seed)
{
    Child stops(paint, field);
    // One encoder serves all three stops, with a begin and end pair around each.
    Child stop(stops.enc, 1);
    bool ok = stops.enc.begin();
    for (unsigned int zoom : {5u, 12u, 18u}) {
        // The chain stops at the first failed write and ok carries that to the caller. With seed
        // 10 and zoom 12 the colour is 0xFF000000 | 120 = 0xFF000078, and the width is 0.25 * 12 +
        // 10 % 7 = 6.0.
        ok = ok && stop.enc.begin() && stop.enc.encode<unsigned int>(1, zoom) &&
             (colour ? stop.enc.encode<unsigned int>(2, 0xFF000000u | (seed * zoom))
                     : stop.enc.encode<double>(2, 0.25 * zoom + seed % 7)) &&
             stop.enc.end();
    }
    return ok && stops.enc.encode<unsigned int>(2, 1u) && stops.enc.end();
}

// Encodes the tree once and keeps it, so both decoders read identical bytes. A failed encode
// leaves the string empty, which the benchmarks then report as an error.
const std::string& StyleBytes()
{
    static std::string bytes;
    if (!bytes.empty())
        return bytes;
    pz::StructEncoder root{pz::shared_ptr<pz::Stream>()};
    Child layer(root, 2);
    bool ok = root.begin() && root.encode<unsigned int>(1, 1u);
    for (unsigned int k = 1; k <= kLayers; ++k) {
        const std::string name = "layer-" + std::to_string(k);
        // Values vary with k: layer 3 gets 3 % 9 = 3, 3 % 4 = 3, true and 1.5. Field 8 is written
        // twice, which makes a string array of two entries.
        ok = ok && layer.enc.begin() && layer.enc.encode<unsigned int>(1, k) &&
             layer.enc.encode<pz::StringW>(2, pz::StringW(name.c_str())) && layer.enc.encode<unsigned int>(3, k % 9) &&
             layer.enc.encode<pz::StringW>(4, pz::StringW("roads")) && layer.enc.encode<unsigned int>(6, k % 4) &&
             layer.enc.encode<unsigned int>(7, 18u) && layer.enc.encode<pz::StringW>(8, pz::StringW("name")) &&
             layer.enc.encode<pz::StringW>(8, pz::StringW("ref")) && layer.enc.encode<bool>(9, k % 3 == 0) &&
             layer.enc.encode<double>(10, 0.5 * k);
        // The paint is opened while its layer is still open and must end before the layer does. It
        // follows field 10 although its number is 5; protobuf accepts fields in any order.
        Child paint(layer.enc, 5);
        ok = ok && paint.enc.begin() && WriteStops(paint.enc, 1, true, k) && WriteStops(paint.enc, 2, false, k) &&
             paint.enc.end() && layer.enc.end();
    }
    ok = ok && root.end();
    // The commit comes before the buffer is read. The bytes are then copied out by length, since
    // root's memory ends with this function and the data may contain zero bytes.
    root.commit();
    if (ok)
        bytes.assign(reinterpret_cast<const char*>(root.GetMem().GetBuffer()),
                     static_cast<size_t>(root.GetMem().GetSize()));
    return bytes;
}

// The equivalent protobuf schema, one message per container type.
struct PeerSchema {
    // The factory is built on the pool and owns the prototype, so the pool is declared first and
    // is destroyed last.
    google::protobuf::DescriptorPool pool;
    google::protobuf::DynamicMessageFactory factory;
    const google::protobuf::Message* prototype = nullptr;

    PeerSchema() : factory(&pool)
    {
        google::protobuf::FileDescriptorProto file;
        file.set_name("style.proto");
        file.set_package("bench");
        // Maps a component id to its message name; an id without a container gives an empty
        // string.
        auto nameOf = [](int type) {
            for (const Container& c : Schema())
                if (c.type == type)
                    return std::string(c.name);
            return std::string();
        };
        for (const Container& c : Schema()) {
            google::protobuf::DescriptorProto* message = file.add_message_type();
            message->set_name(c.name);
            int number = 1;
            for (const Field& f : c.fields) {
                google::protobuf::FieldDescriptorProto* field = message->add_field();
                field->set_name("f" + std::to_string(number));
                // The number restarts at 1 in each message and goes up by one per field, matching
                // the positions the encoder writes.
                field->set_number(number++);
                field->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
                using P = google::protobuf::FieldDescriptorProto;
                switch (f.kind) {
                case IStyleContainer::eDataUInt32: field->set_type(P::TYPE_UINT32); break;
                case IStyleContainer::eDataString: field->set_type(P::TYPE_STRING); break;
                case IStyleContainer::eDataDouble: field->set_type(P::TYPE_DOUBLE); break;
                case IStyleContainer::eDataBool: field->set_type(P::TYPE_BOOL); break;
                case IStyleContainer::eDataStringArray:
                    field->set_type(P::TYPE_STRING);
                    field->set_label(P::LABEL_REPEATED);
                    break;
                case IStyleContainer::eDataBinary: field->set_type(P::TYPE_BYTES); break;
                case IStyleContainer::eDataUInt64: field->set_type(P::TYPE_UINT64); break;
                // Meant for nested containers, as a repeated message. A new scalar kind needs its
                // own case: here it would refer to a message by its component id, and with no such
                // container BuildFile would fail. The leading dot makes the type name fully
                // qualified.
                default:
                    field->set_type(P::TYPE_MESSAGE);
                    field->set_label(P::LABEL_REPEATED);
                    field->set_type_name(".bench." + nameOf(f.component));
                    break;
                }
            }
        }
        // BuildFile returns null for an invalid schema; prototype then stays null and
        // DecodeWithProtobuf skips with an error.
        const google::protobuf::FileDescriptor* built = pool.BuildFile(file);
        if (built)
            prototype = factory.GetPrototype(built->FindMessageTypeByName("Root"));
    }
};

void DecodeWithProtobuf(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count.
    static PeerSchema peer;
    const std::string& bytes = StyleBytes();
    // At least the two framing bytes must be there, as the parse length below is size - 2.
    if (!peer.prototype || bytes.size() < 2) {
        state.SkipWithError("no schema or bytes");
        return;
    }
    // Field 2 of Root is the repeated Layer.
    const google::protobuf::FieldDescriptor* layers = peer.prototype->GetDescriptor()->FindFieldByNumber(2);
    for (auto _ : state) {
        std::unique_ptr<google::protobuf::Message> root(peer.prototype->New());
        // Skips the opening 03 and leaves off the closing 04. Read as a protobuf tag, 03 would
        // start a group with field number 0, which the parser rejects.
        if (!root->ParseFromArray(bytes.data() + 1, static_cast<int>(bytes.size() - 2)) ||
            root->GetReflection()->FieldSize(*root, layers) != kLayers) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(root.get());
    }
    // Counts the framing bytes as well, so both sides divide their time by the same size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void DecodeWithPz(benchmark::State& state)
{
    std::unique_ptr<CStylesDecoders> schema(new CStylesDecoders());
    // The schema is filled once, outside the timing, and must outlive each decoder, which gets a
    // plain pointer to it.
    FillSchema(*schema);
    const std::string& bytes = StyleBytes();
    for (auto _ : state) {
        pz::shared_ptr<CStyleContainer> target = pz::make_shared<CStyleContainer>();
        std::unique_ptr<pz::StructDecoder> decoder(
            CStyleContainer::NewStructDecoder(IStyleContainer::eContainerRoot, schema.get(), target));
        pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
        // root is null if there is no decoder, if decoding ends in anything but eDone, or if no
        // style is found under 1; the layer count then catches an incomplete tree.
        const IStyleContainer* root = decoder && decoder->decode(in) == pz::eDone ? target->GetStyleAtId(1) : nullptr;
        if (!root || root->GetStyleContainers().size() != kLayers) {
            state.SkipWithError("decode failed");
            return;
        }
        // Released by hand so that the target is the last thing left; it is freed at the end of
        // the iteration, inside the timing.
        decoder.reset();
        benchmark::DoNotOptimize(target.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "pz", [] {
        benchmark::RegisterBenchmark("decode/protobuf/style500", &DecodeWithProtobuf)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("decode/pz/style500", &DecodeWithPz)->Unit(benchmark::kMicrosecond);
    }, true);
}
