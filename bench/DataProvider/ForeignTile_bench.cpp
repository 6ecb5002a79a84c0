// A foreign-database tile of 10^4 features (polylines of four vertices with two attribute pairs):
// Process, then every data object's label (a lookup rule), against protozero reading the same
// message (the bytes between the group keys) into plain structs, decoding the vertices and making
// the same labels from the pool.
//
// Where the time goes (ms per tile, ours / protozero's, on a shared machine): in all 17 / 3.8, a
// ratio of about 4.5; Process alone is 14, the labels 3. A profile puts a third of our time in the
// tracked allocator (its bookkeeping, malloc and free: five lists per feature, a shared data
// object each, and the label texts), and most of the rest in the struct codec's per-feature work
// (appending to the feature list, which moves the records as it grows, and registering the
// feature's eight field decoders). Both follow from the design: features are decoded into records
// of lists, then each becomes a shared object with its own copies. The peer decodes into
// std::vector without tracking and builds no objects.
#include "support/BenchMain.h"

#include <DataProvider/ForeignDatabaseProvider.h>
#include <DataProvider/ForeignTile.h>
#include <PayloadWriter/ForeignTileWriter.h>
#include <QTreeTools/QTreeDef.h>

#include <benchmark/benchmark.h>
#include <protozero/pbf_reader.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFeatures = 10000;
constexpr dp::TTileId kTile = 0x80;

const std::string& Payload()
{
    static std::string bytes;
    if (!bytes.empty())
        return bytes;
    std::vector<std::string> texts = {"name", "kind"};
    for (int i = 0; i < 100; ++i)
        texts.push_back("Road " + std::to_string(i));
    std::vector<uint64_t> offsets;
    const std::string pool = payloadwriter::WriteForeignStringPool(texts, &offsets);
    std::vector<payloadwriter::ForeignFeature> features(kFeatures);
    for (int i = 0; i < kFeatures; ++i) {
        payloadwriter::ForeignFeature& f = features[size_t(i)];
        f.id = uint64_t(i);
        f.hasGeometryType = true;
        f.geometryType = 2;
        f.coordinates = {{i % 300, i % 200}, {5, -3}, {7, 2}, {-1, 4}};
        f.keyOffsets = {offsets[1], offsets[0]};
        f.valueOffsets = {offsets[2 + i % 100], offsets[2 + (i + 1) % 100]};
    }
    bytes = payloadwriter::WriteForeignTile(features, &pool);
    return bytes;
}

class BenchProvider : public dp::CForeignDatabaseProvider {
public:
    bool IsTileDataExpired(dp::ITile&) const override { return false; }
};

void Ours(benchmark::State& state)
{
    const std::string& payload = Payload();
    pz::shared_ptr<BenchProvider> provider = pz::make_shared<BenchProvider>();
    pz::BinMem bytes(const_cast<char*>(payload.data()), static_cast<unsigned long>(payload.size()), false);
    TLabelText rule;
    rule.m_text1 = u"name";
    pz::vector<TLabelText> rules;
    rules.push_back(rule);
    size_t found = 0;
    for (auto _ : state) {
        dp::TTilePtr tile = provider->CreateTile(kTile);
        provider->Process(tile, bytes);
        for (const auto& data : dynamic_cast<dp::CForeignTile*>(tile.get())->GetData()) {
            if (!data)
                continue;
            data->UpdateLabelText(rules);
            found += data->GetLabelText()[0] != 0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFeatures);
}

// The peer's plain records.
struct TPeerFeature {
    uint64_t id = 0;
    int32_t type = 0;
    int32_t count = 1;
    std::vector<std::pair<int32_t, int32_t>> vertices;
    std::vector<uint16_t> triangles;
    std::vector<uint32_t> clip;
    std::vector<uint64_t> keys, values;
    std::u16string label;
};

std::string PeerString(const std::string& pool, uint64_t offset)
{
    uint32_t n = 0;
    if (offset + 4 > pool.size())
        return std::string();
    std::memcpy(&n, pool.data() + offset, 4);
    return n > pool.size() - offset - 4 ? std::string() : pool.substr(size_t(offset + 4), n);
}

void Protozero(benchmark::State& state)
{
    const std::string& payload = Payload();
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(kTile, envelope);
    size_t found = 0;
    for (auto _ : state) {
        std::string pool;
        std::vector<TPeerFeature> features;
        protozero::pbf_reader root(payload.data() + 1, payload.size() - 2);
        while (root.next()) {
            if (root.tag() == 2) {
                pool = root.get_bytes();
                continue;
            }
            if (root.tag() != 1) {
                root.skip();
                continue;
            }
            features.emplace_back();
            TPeerFeature& f = features.back();
            protozero::pbf_reader feature = root.get_message();
            while (feature.next()) {
                switch (feature.tag()) {
                case 1: f.id = feature.get_uint64(); break;
                case 2: f.type = feature.get_sint32(); break;
                case 6: f.count = feature.get_sint32(); break;
                case 3: {
                    protozero::pbf_reader c = feature.get_message();
                    int32_t x = 0, y = 0;
                    while (c.next()) {
                        if (c.tag() == 1)
                            x = c.get_sint32();
                        else if (c.tag() == 2)
                            y = c.get_sint32();
                        else
                            c.skip();
                    }
                    f.vertices.emplace_back(x, y);
                    break;
                }
                case 4: for (uint64_t v : feature.get_packed_uint64()) f.keys.push_back(v); break;
                case 5: for (uint64_t v : feature.get_packed_uint64()) f.values.push_back(v); break;
                case 7: for (uint32_t v : feature.get_packed_uint32()) f.triangles.push_back(uint16_t(v)); break;
                case 8: for (uint32_t v : feature.get_packed_uint32()) f.clip.push_back(v); break;
                default: feature.skip();
                }
            }
            uint32_t x = uint32_t(envelope.left), y = uint32_t(envelope.bottom);
            for (auto& v : f.vertices) {
                x += uint32_t(v.first);
                y += uint32_t(v.second);
                v = {int32_t(x), int32_t(y)};
            }
        }
        for (TPeerFeature& f : features) {
            if (f.vertices.empty())
                continue;
            for (size_t i = 0; i < f.keys.size() && f.label.empty(); ++i) {
                const std::string value = i < f.values.size() ? PeerString(pool, f.values[i]) : std::string();
                if (!value.empty() && PeerString(pool, f.keys[i]) == "name")
                    f.label.assign(value.begin(), value.end());
            }
            found += !f.label.empty();
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFeatures);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("ForeignTile/protozero/10k", Protozero)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ForeignTile/dataprovider/10k", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protozero", "dataprovider", RegisterAll, true);
}
