// An overlay tile of 10^4 point features (2.0 layout, tile info block with labels and icons):
// Process, then every item's label (a lookup rule) and icon, against protozero reading the same
// feature stream into plain structs and making the same default labels, labels and icons from the
// string block.
//
// Where the time goes (each stage run alone once, ms per tile, ours / protozero's): decoding and
// the items 10.7 / 2.5, the default labels 9.0 / 1.0, the label texts 4.2 and the icons 5.6 /
// 3.2 together; in all 32 to 40 / 6.5, a ratio of 5 to 6 (on a shared machine). The costs are
// those of the design: the struct codec registers eight field decoders per record, through the
// tracked allocator; items are shared objects that reach their tile and provider through weak
// references, so every text locks both and takes the provider's lock twice (the text, then its
// translation); texts are copied and turned into UTF-16 (each rule key is compared in UTF-16);
// each icon formats its cache key and looks it up under the provider's lock. The peer decodes
// into plain structs and does none of this.
#include "support/BenchMain.h"

#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/OverlayTile.h>
#include <PayloadWriter/OverlayTileWriter.h>

#include "support/OverlayTestSupport.h"

#include <benchmark/benchmark.h>
#include <protozero/pbf_reader.hpp>
#include <protozero/varint.hpp>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kFeatures = 10000;

struct TTile {
    std::string bytes;
    std::vector<uint64_t> offsets; // name, value texts, icon, icon values
};

const TTile& Tile()
{
    static TTile tile;
    if (!tile.bytes.empty())
        return tile;
    std::vector<std::string> texts = {"name", "icon"};
    for (int i = 0; i < 100; ++i)
        texts.push_back("Place " + std::to_string(i));
    for (int i = 0; i < 10; ++i)
        texts.push_back(std::to_string(i));
    payloadwriter::OverlayTileInfo info;
    info.strings = payloadwriter::WriteOverlayStringBlock(texts, &tile.offsets);
    info.labelKeys = {tile.offsets[0]};
    info.iconKeys = {tile.offsets[1]};
    std::vector<payloadwriter::OverlayFeature> features(kFeatures);
    for (int i = 0; i < kFeatures; ++i) {
        payloadwriter::OverlayFeature& f = features[size_t(i)];
        f.id = uint64_t(i);
        f.hasGeometryType = true;
        f.points = {{i % 300, i % 200, false, 0}};
        f.keys = {uint32_t(tile.offsets[0]), uint32_t(tile.offsets[1])};
        f.values = {uint32_t(tile.offsets[2 + i % 100]), uint32_t(tile.offsets[102 + i % 10])};
    }
    tile.bytes = payloadwriter::WriteOverlayTile(payloadwriter::WriteOverlayTileInfo(info),
                                                 payloadwriter::WriteOverlayFeatures(features));
    return tile;
}

class BenchProvider : public dp::COverlayDataProvider {
public:
    bool IsTileDataExpired(dp::ITile&) const override { return false; }
};

// Made on first use; its decoded info goes back before the platform stops.
pz::shared_ptr<BenchProvider> g_provider;

pz::shared_ptr<BenchProvider> Provider()
{
    if (g_provider)
        return g_provider;
    qortest::OverlayInfoContent content;
    content.id = 3;
    for (uint32 i = 0; i < 10; ++i)
        content.icons.emplace_back(i, "icon " + std::to_string(i));
    pz::shared_ptr<qortest::FakeOverlayCache> cache = pz::make_shared<qortest::FakeOverlayCache>();
    cache->customInfo = qortest::OverlayInfoBytes(content);
    g_provider = pz::make_shared<BenchProvider>();
    g_provider->SetCache(cache);
    g_provider->DecodeOverlayInfo(true);
    return g_provider;
}

void Ours(benchmark::State& state)
{
    const TTile& tile = Tile();
    pz::shared_ptr<BenchProvider> provider = Provider();
    pz::BinMem bytes(const_cast<char*>(tile.bytes.data()), static_cast<unsigned long>(tile.bytes.size()), false);
    TLabelText rule;
    rule.m_concatenate = 0;
    rule.m_text1 = u"name";
    pz::vector<TLabelText> rules;
    rules.push_back(rule);
    size_t found = 0;
    for (auto _ : state) {
        dp::TTilePtr made = provider->CreateTile(0x80);
        provider->Process(made, bytes);
        const auto& items = dynamic_cast<dp::COverlayTile*>(made.get())->GetSerialFeats();
        for (const auto& item : items) {
            if (!item)
                continue;
            found += item->GetDefaultLabelString()[0] != 0;
            item->UpdateLabelText(rules);
            found += item->GetLabelText()[0] != 0;
            found += item->GetIcon() != nullptr;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFeatures);
}

// The peer's plain records.
struct TPeerPoint {
    uint8_t tag = 0;
    double x = 0, y = 0;
};
struct TPeerFeature {
    uint64_t id = 0;
    uint8_t type = 0;
    std::vector<TPeerPoint> points;
    std::vector<uint32_t> keys, values;
    std::u16string defaultLabel, label;
    const std::string* icon = nullptr;
};

int32_t ZigZag32(uint64_t v) { return protozero::decode_zigzag32(uint32_t(v)); }

void Packed(const char* data, const char* end, std::vector<uint32_t>& out)
{
    while (data < end)
        out.push_back(uint32_t(protozero::decode_varint(&data, end)));
}

// One group-framed record (03 ... 04) from data; protozero reads its keys, values and nested
// messages (it has no groups, so the framing is walked here).
bool PeerRecord(const char*& data, const char* end, TPeerFeature& f)
{
    if (data >= end || *data != 0x03)
        return false;
    ++data;
    while (data < end) {
        const uint64_t key = protozero::decode_varint(&data, end);
        if (key == 0x04)
            return true;
        const uint32_t field = uint32_t(key >> 3);
        if ((key & 7) == 0) {
            const uint64_t v = protozero::decode_varint(&data, end);
            if (field == 1)
                f.id = v;
            else if (field == 2)
                f.type = uint8_t(ZigZag32(v));
            continue;
        }
        const uint64_t n = protozero::decode_varint(&data, end);
        const char* body = data;
        data += n;
        if (field == 4) {
            protozero::pbf_reader point(body, size_t(n));
            TPeerPoint p;
            while (point.next()) {
                if (point.tag() == 3)
                    p.x = point.get_sint32();
                else if (point.tag() == 4)
                    p.y = point.get_sint32();
                else if (point.tag() == 5)
                    p.tag = uint8_t(point.get_uint32());
                else
                    point.skip();
            }
            f.points.push_back(p);
        } else if (field == 6) {
            Packed(body, data, f.keys);
        } else if (field == 7) {
            Packed(body, data, f.values);
        }
    }
    return false;
}

std::string PeerString(const std::string& block, uint64_t offset)
{
    uint32_t n = 0;
    std::memcpy(&n, block.data() + offset, 4);
    return block.substr(size_t(offset + 4), n);
}

void Protozero(benchmark::State& state)
{
    const TTile& tile = Tile();
    std::unordered_map<uint32_t, std::string> icons;
    for (uint32_t i = 0; i < 10; ++i)
        icons[pz::StringA::FormatString("%u_%u", 3u, i).HashCode()] = "icon " + std::to_string(i);
    size_t found = 0;
    for (auto _ : state) {
        const char* data = tile.bytes.data();
        uint64_t infoSize = 0;
        std::memcpy(&infoSize, data, 8);
        uint64_t stringsSize = 0;
        std::memcpy(&stringsSize, data + 8, 8);
        const std::string block(data + 16, size_t(stringsSize));
        uint32_t labelKeyCount = 0;
        std::memcpy(&labelKeyCount, data + 16 + stringsSize, 4);
        std::vector<uint64_t> labelKeys(labelKeyCount);
        std::memcpy(labelKeys.data(), data + 20 + stringsSize, 8 * size_t(labelKeyCount));
        const char* at = data + 16 + infoSize;
        const char* end = tile.bytes.data() + tile.bytes.size();
        std::vector<TPeerFeature> features;
        while (at < end) {
            features.emplace_back();
            if (!PeerRecord(at, end, features.back()))
                break;
        }
        for (TPeerFeature& f : features) {
            // The default label, made for every feature as the tile is filled: "key: value" of the
            // last label key that one of its pairs carries with both texts.
            for (uint64_t labelKey : labelKeys)
                for (size_t i = 0; i < f.keys.size() && i < f.values.size(); ++i) {
                    if (f.keys[i] != labelKey)
                        continue;
                    const std::string key = PeerString(block, f.keys[i]);
                    const std::string value = PeerString(block, f.values[i]);
                    if (!key.empty() && !value.empty()) {
                        const std::string text = key + ": " + value;
                        f.defaultLabel.assign(text.begin(), text.end());
                        break;
                    }
                }
            found += !f.defaultLabel.empty();
            for (size_t i = 0; i < f.keys.size(); ++i) {
                const std::string key = PeerString(block, f.keys[i]);
                const std::string value = PeerString(block, f.values[i]);
                if (key == "name" && f.label.empty())
                    f.label.assign(value.begin(), value.end());
                if (key == "icon") {
                    const uint32_t id = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
                    auto icon = icons.find(pz::StringA::FormatString("%u_%u", 3u, id).HashCode());
                    f.icon = icon == icons.end() ? nullptr : &icon->second;
                }
            }
            found += !f.label.empty();
            found += f.icon != nullptr;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFeatures);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("OverlayTile/protozero/10k", Protozero)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlayTile/dataprovider/10k", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protozero", "dataprovider", RegisterAll, true, [] { g_provider.reset(); });
}
