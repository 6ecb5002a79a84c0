// 10^4 overlay data tiles' heads (the 5 leading bytes, then the record of two 64-bit values, a
// short byte field and the features section's place over 200 feature bytes), decoded by tb::TData
// through one reused struct decoder, against libprotobuf's coded stream reading the same fields
// (group keys read as tags) and passing over the section. Both sides check every head's section
// size.
//
// Where the time goes: ours runs at about 2.4 times the peer's time. A third is the codec's
// resumable field loop (a table lookup and a virtual decode per field, where the peer switches on
// the tag inline), a sixth the head's four fields registered again at every record, and the rest
// the stream object each head is read through.
#include "support/BenchMain.h"

#include <TileBuilder/Tile/TileDecoder.h>

#include <PayloadWriter/OverlayTileWriter.h>
#include <Platform/IO/MemStream.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

constexpr size_t kHeads = 10000;
constexpr size_t kFeatureBytes = 200;

const std::vector<std::string>& Tiles()
{
    static const std::vector<std::string> tiles = [] {
        std::vector<std::string> out;
        for (size_t i = 0; i < kHeads; ++i) {
            payloadwriter::OverlayDataTile tile;
            tile.field1 = 1700000000000ull + i;
            tile.field2 = "layer-" + std::to_string(i % 37);
            tile.features = std::string(kFeatureBytes, char(i));
            tile.field4 = i * 3;
            out.push_back(payloadwriter::WriteOverlayDataTile(tile));
        }
        return out;
    }();
    return tiles;
}

void Ours(benchmark::State& state)
{
    const std::vector<std::string>& tiles = Tiles();
    tb::TData data;
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(data));
    if (!decoder) {
        state.SkipWithError("no decoder");
        return;
    }
    bool ok = true;
    for (auto _ : state) {
        for (const std::string& tile : tiles) {
            data.m_featuresInfo.m_size = 0;
            pz::BinMem in(const_cast<char*>(tile.data()), static_cast<unsigned long>(tile.size()), false);
            in.Seek(5, pz::Stream::eSeekStart);
            ok = ok && decoder->decode_all(in) == pz::eDone && data.m_featuresInfo.m_size == kFeatureBytes;
        }
        benchmark::DoNotOptimize(data.m_field4);
    }
    if (!ok)
        state.SkipWithError("decoding failed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kHeads));
}

struct PeerHead {
    uint64_t field1 = 0;
    std::string field2;
    int64_t offset = 0;
    uint32_t size = 0;
    uint64_t field4 = 0;
};

bool PeerDecode(const std::string& tile, PeerHead& head)
{
    CodedInputStream in(reinterpret_cast<const uint8_t*>(tile.data()) + 5, static_cast<int>(tile.size() - 5));
    if (in.ReadTag() != 3)
        return false;
    head.size = 0;
    for (;;) {
        const uint32_t tag = in.ReadTag();
        uint32_t length = 0;
        if (tag == 4)
            return head.size != 0;
        if (tag == (1u << 3 | 0u)) {
            if (!in.ReadVarint64(&head.field1))
                return false;
        } else if (tag == (2u << 3 | 2u)) {
            if (!in.ReadVarint32(&length) || length > 32 || !in.ReadString(&head.field2, int(length)))
                return false;
        } else if (tag == (3u << 3 | 2u)) {
            if (!in.ReadVarint32(&length))
                return false;
            head.offset = 5 + in.CurrentPosition();
            head.size = length;
            if (!in.Skip(int(length)))
                return false;
        } else if (tag == (4u << 3 | 0u)) {
            if (!in.ReadVarint64(&head.field4))
                return false;
        } else if (tag == 0 || !WireFormatLite::SkipField(&in, tag)) {
            return false;
        }
    }
}

void Peer(benchmark::State& state)
{
    const std::vector<std::string>& tiles = Tiles();
    PeerHead head;
    bool ok = true;
    for (auto _ : state) {
        for (const std::string& tile : tiles)
            ok = ok && PeerDecode(tile, head) && head.size == kFeatureBytes;
        benchmark::DoNotOptimize(head.field4);
    }
    if (!ok)
        state.SkipWithError("decoding failed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kHeads));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "protobuf", "tilebuilder",
        [] {
            benchmark::RegisterBenchmark("tile_heads_10k/protobuf/decode", &Peer)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("tile_heads_10k/tilebuilder/decode", &Ours)->Unit(benchmark::kMicrosecond);
        },
        true);
}
