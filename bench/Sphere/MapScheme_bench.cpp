// Loading a generated map scheme resource of the built-in file's shape (about 475 KB) with Init,
// beside libprotobuf parsing the same structure part (schemes, categories, textures: what Init
// decodes) as a DynamicMessage under the equivalent schema built at run time. Init reads the
// file id, decodes the structure part, and skips the translations and blob sections by their
// lengths; protobuf reads the structure part alone. Both read the file through a buffered stream
// each iteration and check the category count.
//
// Init takes about 2.5 times protobuf's time: the codec reads the file a few bytes at a time, and
// every Read, Tell and GetSize of pz::BinFile takes the stream's operation lock and goes through
// QIODevice (about 45% of Init's profile in the lock alone). The windowed pz::BuffBinFile takes
// the same lock per call and was slower still here.
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Sphere/MapSchemeData.h>
#include "support/BenchMain.h"
#include "support/DynamicProtoSchema.h"
#include "support/ProtobufFileParse.h"
#include "support/ScratchFile.h"
#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/zero_copy_stream_impl.h>
#include <google/protobuf/message.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct SchemeFile {
    qorbench::ScratchFile file;
    std::string path;
    size_t size = 0;
    size_t structure = 0; // bytes of the structure part, from offset 13
    SchemeFile()
    {
        mapschemewriter::TMapScheme description = mapschemewriter::GenerateBuiltInShape();
        const std::string bytes = mapschemewriter::WriteMapScheme(description);
        description.translations.reset();
        description.blobs.reset();
        structure = mapschemewriter::WriteMapScheme(description).size() - 14;
        if (!file.Write("qor-mapscheme-bench", bytes))
            return;
        path = file.path();
        size = bytes.size();
    }
};

const SchemeFile& File()
{
    static SchemeFile file;
    return file;
}

struct PeerSchema : qorbench::DynamicProtoSchema {
    PeerSchema()
    {
        google::protobuf::FileDescriptorProto file;
        file.set_name("mapscheme.proto");
        file.set_package("bench");
        const auto message = [&file](const char* name) {
            google::protobuf::DescriptorProto* m = file.add_message_type();
            m->set_name(name);
            return m;
        };
        auto* icon = message("Icon");
        Add(icon, 1, P::TYPE_UINT32);
        Add(icon, 2, P::TYPE_FLOAT);
        auto* text = message("Text");
        Add(text, 1, P::TYPE_UINT32);
        Add(text, 2, P::TYPE_UINT32);
        Add(text, 3, P::TYPE_FLOAT);
        auto* labelDef = message("LabelDef");
        Add(labelDef, 1, P::TYPE_MESSAGE, false, "Icon");
        Add(labelDef, 2, P::TYPE_MESSAGE, false, "Text");
        auto* label = message("Label");
        Add(label, 1, P::TYPE_UINT32);
        Add(label, 2, P::TYPE_MESSAGE, false, "Icon");
        Add(label, 3, P::TYPE_MESSAGE, false, "Text");
        auto* chain = message("Chain");
        Add(chain, 1, P::TYPE_UINT32);
        Add(chain, 2, P::TYPE_UINT32);
        auto* link = message("Link");
        for (int k = 1; k <= 4; ++k)
            Add(link, k, P::TYPE_FLOAT);
        auto* scheme = message("Scheme");
        Add(scheme, 1, P::TYPE_STRING);
        Add(scheme, 3, P::TYPE_MESSAGE, false, "LabelDef");
        Add(scheme, 4, P::TYPE_MESSAGE, true, "Label");
        Add(scheme, 5, P::TYPE_MESSAGE, false, "LabelDef");
        Add(scheme, 6, P::TYPE_MESSAGE, true, "Label");
        Add(scheme, 7, P::TYPE_MESSAGE, true, "Chain");
        Add(scheme, 8, P::TYPE_MESSAGE, true, "Chain");
        Add(scheme, 10, P::TYPE_MESSAGE, false, "Link");
        auto* sub = message("Sub");
        Add(sub, 1, P::TYPE_UINT32);
        auto* poi = message("Poi");
        Add(poi, 1, P::TYPE_UINT32);
        Add(poi, 3, P::TYPE_MESSAGE, true, "Sub");
        auto* generic = message("Generic");
        Add(generic, 1, P::TYPE_UINT32);
        Add(generic, 3, P::TYPE_UINT32, true);
        Add(generic, 5, P::TYPE_UINT32);
        auto* texture = message("Texture");
        Add(texture, 1, P::TYPE_STRING);
        Add(texture, 2, P::TYPE_UINT32);
        auto* root = message("Root");
        Add(root, 1, P::TYPE_MESSAGE, true, "Scheme");
        Add(root, 2, P::TYPE_MESSAGE, true, "Poi");
        Add(root, 3, P::TYPE_MESSAGE, true, "Generic");
        Add(root, 4, P::TYPE_MESSAGE, true, "Texture");
        Build(file, "Root");
    }
};

void LoadWithProtobuf(benchmark::State& state)
{
    static PeerSchema peer;
    const SchemeFile& file = File();
    if (!peer.prototype || file.path.empty()) {
        state.SkipWithError("no schema or file");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<google::protobuf::Message> root(peer.prototype->New());
        const bool ok = qorbench::ParseFileRange(file.path, 13, static_cast<int64_t>(file.structure), *root);
        const google::protobuf::FieldDescriptor* pois = root->GetDescriptor()->FindFieldByNumber(2);
        if (!ok || root->GetReflection()->FieldSize(*root, pois) != 275) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.structure));
}

void LoadWithPz(benchmark::State& state)
{
    const SchemeFile& file = File();
    if (file.path.empty()) {
        state.SkipWithError("no file");
        return;
    }
    const pz::StringW path(file.path.c_str());
    for (auto _ : state) {
        mapcustomization::CMapSchemeResource resource;
        if (!resource.Init(path.GetString()) || resource.GetData()->m_PoiCategories.size() != 275) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(resource.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.structure));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "pz", [] {
        benchmark::RegisterBenchmark("load/protobuf/mapscheme", &LoadWithProtobuf)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("load/pz/mapscheme", &LoadWithPz)->Unit(benchmark::kMicrosecond);
    }, true);
}
