// Loading a generated style of 500 layers (every registration of the style schema, about 0.8 MB)
// from a file with the scene view, beside libprotobuf parsing the same bytes after the header as a
// DynamicMessage under the equivalent schema (one message per container type, a repeated message
// per nested-container registration, a repeated string for the string array), built at run time
// from the style writer's table. Both read the file through a buffered stream each iteration; ours
// frames the struct as a group (03 ... 04) and protobuf parses what lies between. Both check the
// layer count.
//
// Then a style of at least 1 MB loaded from the caller's buffer and applied to a scene of a stand-in
// globe (object 0, which reads every layer's type as the globe's layer factory chooses layers) and
// 100 further objects, beside libprotobuf parsing the same bytes after the header from memory and
// reading every layer's type through reflection.
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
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
#include <vector>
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

// The layer list of the one style set: root field 3 (style sets) > 1 (set) > 3 (layers), whose
// field 1 is the layers; null when the path is not there once each.
const google::protobuf::Message* PeerLayerList(const google::protobuf::Message& root)
{
    const google::protobuf::Message* m = &root;
    for (int number : {3, 1, 3}) {
        const google::protobuf::FieldDescriptor* f = m->GetDescriptor()->FindFieldByNumber(number);
        if (!f || m->GetReflection()->FieldSize(*m, f) != 1)
            return nullptr;
        m = &m->GetReflection()->GetRepeatedMessage(*m, f, 0);
    }
    return m;
}

int PeerLayers(const google::protobuf::Message& root)
{
    const google::protobuf::Message* m = PeerLayerList(root);
    return m ? m->GetReflection()->FieldSize(*m, m->GetDescriptor()->FindFieldByNumber(1)) : -1;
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

// The smallest generated style of at least 1 MB, in steps of 25 layers.
struct StyleBytes {
    std::string bytes;
    int layers = 0;
    StyleBytes()
    {
        std::string error;
        for (int n = 500; n <= 2000 && bytes.size() < (1u << 20); n += 25) {
            if (!stylewriter::WriteStyle(stylewriter::GenerateStyleDescription(n), bytes, error)) {
                bytes.clear();
                return;
            }
            layers = n;
        }
    }
};

const StyleBytes& Bytes()
{
    static StyleBytes style;
    return style;
}

// Object 0: reads each layer's type of the first style set, as the globe picks its layers.
struct StandInGlobe : IGraphicObject {
    StandInGlobe() : IGraphicObject(0) {}
    size_t types = 0;
    void InitStyle(C3DCameraView*, IStyleContainer* root) override
    {
        types = 0;
        IStyleContainer* sets = root ? root->GetStyleAtId(5) : nullptr;
        IStyleContainer* set = sets ? sets->GetStyleAtId(1) : nullptr;
        IStyleContainer* layers = set ? set->GetStyleAtId(8) : nullptr;
        if (!layers)
            return;
        pz::StringW type;
        for (const auto& layer : layers->GetStyleContainers())
            types += layer.second && layer.second->GetStringValue(40, type) && !type.IsEmpty();
    }
};

// The scene of the stand-in globe and 100 objects, seen by one view through one camera.
struct AppliedScene {
    CSceneNew scene{1};
    StandInGlobe* globe = nullptr;
    std::unique_ptr<SceneView> view;
    AppliedScene()
    {
        pz::shared_ptr<StandInGlobe> g = pz::make_shared<StandInGlobe>();
        globe = g.get();
        pz::shared_ptr<IGraphicObject> object = g;
        scene.InsertSceneElement(object);
        for (long id = 1; id <= 100; ++id) {
            pz::shared_ptr<IGraphicObject> other = pz::make_shared<IGraphicObject>(id);
            scene.InsertSceneElement(other);
        }
        pz::shared_ptr<ICamera> c = scene.CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        view.reset(new SceneView(1, 0, 0, 1280, 720, &scene, nullptr, nullptr, 96, 1.0, nullptr, false));
        view->Init(nullptr, nullptr, pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get())), 96);
    }
};

void ApplyWithProtobuf(benchmark::State& state)
{
    static PeerSchema peer;
    const StyleBytes& style = Bytes();
    if (!peer.prototype || style.bytes.empty()) {
        state.SkipWithError("no schema or style");
        return;
    }
    // A layer's type (component 40) under its field number of the layer's list.
    int typeField = 0;
    for (const stylewriter::TStyleField& f : stylewriter::StyleFieldsOf(9))
        if (f.component == 40 && f.kind == stylewriter::EStyleKind::String)
            typeField = f.field;
    // The struct between the header and its end key (03 ... 04).
    const char* body = style.bytes.data() + 65;
    const int length = static_cast<int>(style.bytes.size() - 65 - 1);
    for (auto _ : state) {
        std::unique_ptr<google::protobuf::Message> root(peer.prototype->New());
        size_t types = 0;
        if (root->ParseFromArray(body, length)) {
            const google::protobuf::Message* m = PeerLayerList(*root);
            const google::protobuf::FieldDescriptor* list = m ? m->GetDescriptor()->FindFieldByNumber(1) : nullptr;
            for (int i = 0; list && i < m->GetReflection()->FieldSize(*m, list); ++i) {
                const google::protobuf::Message& layer = m->GetReflection()->GetRepeatedMessage(*m, list, i);
                const google::protobuf::FieldDescriptor* type = layer.GetDescriptor()->FindFieldByNumber(typeField);
                types += type && !layer.GetReflection()->GetString(layer, type).empty();
            }
        }
        if (types != static_cast<size_t>(style.layers)) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(style.bytes.size()));
}

void ApplyWithPz(benchmark::State& state)
{
    const StyleBytes& style = Bytes();
    if (style.bytes.empty()) {
        state.SkipWithError("no style");
        return;
    }
    AppliedScene applied;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(style.bytes.data());
    for (auto _ : state) {
        if (applied.view->SetStyleFromProtoBuffer(data, static_cast<int>(style.bytes.size()), nullptr) != 0 ||
            applied.globe->types != static_cast<size_t>(style.layers)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(applied.view->GetStyleContainer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(style.bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "pz", [] {
        benchmark::RegisterBenchmark("load/protobuf/style500", &LoadWithProtobuf)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("load/pz/style500", &LoadWithPz)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("apply/protobuf/style1MB", &ApplyWithProtobuf)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("apply/pz/style1MB", &ApplyWithPz)->Unit(benchmark::kMillisecond);
    }, true);
}
