// Loading a generated style of 500 layers (every registration of the style schema, about 0.8 MB)
// from a file with the scene view, beside libprotobuf parsing the same bytes after the header as a
// DynamicMessage under the equivalent schema (one message per container type, a repeated message
// per nested-container registration, a repeated string for the string array), built at run time
// from the style writer's table. Both read the file through a buffered stream each iteration; ours
// frames the struct as a group (03 ... 04) and protobuf parses what lies between. Both check the
// layer count.
#include <Sphere/SceneView.h>
#include <StyleWriter/StyleSchemaTable.h>
#include <StyleWriter/StyleWriter.h>
#include "support/BenchMain.h"
#include "support/ProtobufFileParse.h"
#include "support/ScratchFile.h"
#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl.h>
#include <google/protobuf/message.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kLayers = 500;

struct StyleFile {
    qorbench::ScratchFile file;
    std::string path;
    size_t size = 0;
    StyleFile()
    {
        std::string bytes, error;
        if (!stylewriter::WriteStyle(stylewriter::GenerateStyleDescription(kLayers), bytes, error) ||
            !file.Write("qor-style-bench", bytes))
            return;
        path = file.path();
        size = bytes.size();
    }
};

const StyleFile& File()
{
    static StyleFile file;
    return file;
}

std::string MessageName(int type) { return "T" + std::to_string(type); }

struct PeerSchema {
    google::protobuf::DescriptorPool pool;
    google::protobuf::DynamicMessageFactory factory;
    const google::protobuf::Message* prototype = nullptr;

    PeerSchema() : factory(&pool)
    {
        using P = google::protobuf::FieldDescriptorProto;
        using stylewriter::EStyleKind;
        google::protobuf::FileDescriptorProto file;
        file.set_name("stylefile.proto");
        file.set_package("bench");
        // Type 19 has no registrations but is nested by the layers.
        file.add_message_type()->set_name(MessageName(19));
        for (const auto& type : stylewriter::StyleSchemaTable()) {
            google::protobuf::DescriptorProto* message = file.add_message_type();
            message->set_name(MessageName(type.first));
            for (const stylewriter::TStyleField& f : type.second) {
                P* field = message->add_field();
                field->set_name("f" + std::to_string(f.field));
                field->set_number(f.field);
                field->set_label(P::LABEL_OPTIONAL);
                switch (f.kind) {
                case EStyleKind::UInt32: field->set_type(P::TYPE_UINT32); break;
                case EStyleKind::String: field->set_type(P::TYPE_STRING); break;
                case EStyleKind::Double: field->set_type(P::TYPE_DOUBLE); break;
                case EStyleKind::Bool: field->set_type(P::TYPE_BOOL); break;
                case EStyleKind::Strings:
                    field->set_type(P::TYPE_STRING);
                    field->set_label(P::LABEL_REPEATED);
                    break;
                case EStyleKind::Binary: field->set_type(P::TYPE_BYTES); break;
                case EStyleKind::UInt64: field->set_type(P::TYPE_UINT64); break;
                case EStyleKind::Nested:
                    field->set_type(P::TYPE_MESSAGE);
                    field->set_label(P::LABEL_REPEATED);
                    field->set_type_name(".bench." + MessageName(f.component));
                    break;
                }
            }
        }
        const google::protobuf::FileDescriptor* built = pool.BuildFile(file);
        if (built)
            prototype = factory.GetPrototype(built->FindMessageTypeByName(MessageName(0)));
    }
};

// The layers of the one style set: root field 3 (style sets) > 1 (set) > 3 (layers) > 1 (layer).
int PeerLayers(const google::protobuf::Message& root)
{
    const google::protobuf::Message* m = &root;
    for (int number : {3, 1, 3}) {
        const google::protobuf::FieldDescriptor* f = m->GetDescriptor()->FindFieldByNumber(number);
        if (!f || m->GetReflection()->FieldSize(*m, f) != 1)
            return -1;
        m = &m->GetReflection()->GetRepeatedMessage(*m, f, 0);
    }
    return m->GetReflection()->FieldSize(*m, m->GetDescriptor()->FindFieldByNumber(1));
}

void LoadWithProtobuf(benchmark::State& state)
{
    static PeerSchema peer;
    const StyleFile& file = File();
    if (!peer.prototype || file.path.empty()) {
        state.SkipWithError("no schema or file");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<google::protobuf::Message> root(peer.prototype->New());
        const bool ok = qorbench::ParseFileRange(file.path, 65, static_cast<int64_t>(file.size - 65 - 1), *root);
        if (!ok || PeerLayers(*root) != kLayers) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size));
}

void LoadWithPz(benchmark::State& state)
{
    const StyleFile& file = File();
    if (file.path.empty()) {
        state.SkipWithError("no file");
        return;
    }
    const pz::StringW path(file.path.c_str());
    for (auto _ : state) {
        SceneView view(0, 0, 0, 0, 0, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false);
        unsigned long id = 0;
        const IStyleContainer* layers = nullptr;
        if (view.SetStyleFromProtoFile(path.GetString(), true, &id) == 0) {
            const IStyleContainer* root = view.GetStyleContainer()->GetStyleAtId(0);
            const IStyleContainer* sets = root ? root->GetStyleAtId(5) : nullptr;
            const IStyleContainer* set = sets ? sets->GetStyleAtId(1) : nullptr;
            layers = set ? set->GetStyleAtId(8) : nullptr;
        }
        if (!layers || layers->GetStyleContainers().size() != kLayers) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(layers);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "pz", [] {
        benchmark::RegisterBenchmark("load/protobuf/style500", &LoadWithProtobuf)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("load/pz/style500", &LoadWithPz)->Unit(benchmark::kMillisecond);
    }, true);
}
