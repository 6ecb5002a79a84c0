// An upper-links tile decoded for drawing: 1,000 links of 10 points each one level above the
// detailed level, read by LoadTileUpperLinks (bit form and byte form) into a vector provider with
// a bump allocator; against protozero decoding the same links from a message per link (flags,
// type, country, name and the points as packed sint32 deltas) into the same records, points
// scaled and placed the same way. Per tile: microseconds, and links per second.
#include "support/BenchMain.h"

#include <DBReader/DrawLink.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/UpperLinkWriter.h>

#include "support/DetailedLinksTestSupport.h"

#include "BumpAllocator.h"

#include <benchmark/benchmark.h>
#include <protozero/pbf_builder.hpp>
#include <protozero/pbf_message.hpp>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Both sides take their sizes from these two: the input, the peer's record array, the arena, and
// the index kPoints - 1 under which each run reads a last point back.
constexpr uint32_t kLinks = 1000, kPoints = 10;
const pz::Envelope<int> kTile(0, 0, 8192, 8192, false);

// Room for every point of a tile twice over.
constexpr size_t kArenaBytes = size_t(kLinks) * kPoints * 8 * 2 + 65536;

enum class TField : protozero::pbf_tag_type { flags = 1, type = 2, country = 3, name = 4, points = 5 };

// One set of links in three codings. messages[i] holds the same link as links[i], while each
// section holds all the links in one block.
struct TData {
    std::vector<mapwriter::TUpperLinkDesc> links;
    std::vector<uint8_t> sections[2]; // byte form, bit form
    std::vector<std::string> messages;
};

// Filled on the first call and shared by the runs after it; a non-empty messages list marks it as
// filled. The fixed seed gives the same links on every run, so results can be compared.
const TData& Data()
{
    static TData d;
    if (!d.messages.empty())
        return d;
    std::mt19937 gen(103);
    for (uint32_t i = 0; i < kLinks; ++i) {
        mapwriter::TUpperLinkDesc link;
        link.flags = uint8_t(0x11 | (gen() % 2 ? 0x40 : 0));
        // The type sits in the upper seven bits and bit 0 says that a country follows: type 5
        // gives 10, or 11 with a country. One link in 50 carries one, so 20 of the 1,000.
        link.typeByte = uint8_t((gen() % 32) << 1 | (i % 50 == 0 ? 1 : 0));
        link.country = 3;
        // 200 different values, each shared by five links. The value is stored doubled, and the
        // peer halves it again to get the offset.
        link.nameField = (i % 200) << 1;
        // A start of at most 2999 and nine steps of at most 20 keep a coordinate at or below 3179.
        // Doubled that is 6358, inside the 8192 tile, so the peer's clamps run but change no
        // point.
        int32_t x = int32_t(gen() % 3000), y = int32_t(gen() % 3000);
        for (uint32_t p = 0; p < kPoints; ++p) {
            link.points.push_back({x, y});
            // A step of -20 to 20. The cast comes before the subtraction because the generator's
            // result is unsigned, and 3 - 20 would wrap.
            x += int32_t(gen() % 41) - 20;
            y += int32_t(gen() % 41) - 20;
            x = x < 0 ? 0 : x;
            y = y < 0 ? 0 : y;
        }
        // Set when the first point's coordinate needs more than eight bits: 255 leaves it false,
        // 256 sets it.
        link.selectorX = link.points[0].first > 255;
        link.selectorY = link.points[0].second > 255;
        d.links.push_back(link);

        std::string message;
        protozero::pbf_builder<TField> pbf(message);
        pbf.add_uint32(TField::flags, link.flags);
        pbf.add_uint32(TField::type, link.typeByte >> 1);
        if (link.typeByte & 1)
            pbf.add_uint32(TField::country, link.country);
        pbf.add_uint32(TField::name, link.nameField);
        // The first point is stored as its distance from 0, the others as the distance from the
        // point before: (100,50), (110,45) becomes 100, 50, 10, -5. Signed coding keeps a small
        // negative step as short as a positive one.
        std::vector<int32_t> deltas;
        for (uint32_t p = 0; p < kPoints; ++p) {
            deltas.push_back(link.points[p].first - (p ? link.points[p - 1].first : 0));
            deltas.push_back(link.points[p].second - (p ? link.points[p - 1].second : 0));
        }
        pbf.add_packed_sint32(TField::points, deltas.begin(), deltas.end());
        d.messages.push_back(message);
    }
    const mapwriter::TLinkCodeParams params = qortest::RouteCodeParams();
    // Without code parameters the section is written in byte form, with them in bit form; Ours
    // picks by the same index.
    d.sections[0] = mapwriter::EncodeUpperLinksSection(d.links, nullptr);
    d.sections[1] = mapwriter::EncodeUpperLinksSection(d.links, &params);
    return d;
}

// Takes 64-bit values so that doubling and shifting a decoded coordinate can't overflow before the
// limits apply.
int Clamp(int64_t v, int64_t low, int64_t high)
{
    return int(v > high ? high : v < low ? low : v);
}

// Decodes the whole tile once per iteration. The records are reused between iterations, while
// their points live in the arena and last only until its next Reset.
void Peer(benchmark::State& state)
{
    const TData& d = Data();
    qorbench::BumpAllocator arena(kArenaBytes);
    std::vector<DBReader::TDrawLink> records(kLinks);
    uint64_t total = 0;
    for (auto _ : state) {
        // A tile takes 80,000 bytes of points, so without this the third pass would outgrow the
        // arena's 225,536 bytes.
        arena.Reset();
        for (uint32_t i = 0; i < kLinks; ++i) {
            DBReader::TDrawLink& l = records[i];
            // Clears what the previous iteration left, as a message sets the flags only when the
            // field is present.
            l.m_uiFlags = 0;
            protozero::pbf_message<TField> msg(d.messages[i]);
            while (msg.next()) {
                switch (msg.tag()) {
                case TField::flags:
                    l.m_uiFlags = msg.get_uint32();
                    break;
                case TField::type:
                    l.m_ucType = uint8(msg.get_uint32());
                    break;
                case TField::country:
                    l.m_ucCountryId = uint8(msg.get_uint32());
                    break;
                case TField::name:
                    l.m_uiNameOffset = msg.get_uint32() >> 1;
                    break;
                case TField::points: {
                    const auto range = msg.get_packed_sint32();
                    // x and y alternate in the packed field, so 20 values make 10 points.
                    const uint32 count = uint32(range.size() / 2);
                    l.m_pPoints = static_cast<pz::Vec2<int>*>(arena.Alloc(count * 8));
                    l.m_uiNumPoints = uint16(count);
                    int32_t x = 0, y = 0;
                    uint32 n = 0;
                    for (auto it = range.begin(); it != range.end(); ++n) {
                        x += *it++;
                        y += *it++;
                        // Stored units are two map units wide, and y counts upwards from the
                        // tile's bottom edge: the point (100,50) lands at (200, 8092).
                        l.m_pPoints[n] = pz::Vec2<int>(Clamp(int64_t(kTile.left) + int64_t(x) * 2, kTile.left, kTile.right),
                                                       Clamp(int64_t(kTile.bottom) - int64_t(y) * 2, kTile.top, kTile.bottom));
                    }
                    // Built from the placed points, so it has to follow the loop that fills them.
                    l.m_rcEnvelope = pz::Envelope<int>(l.m_pPoints, count);
                    break;
                }
                default:
                    msg.skip();
                }
            }
        }
        benchmark::DoNotOptimize(records.back().m_pPoints[kPoints - 1]);
        total += kLinks;
    }
    state.counters["links/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

// The flag has to choose both the map's options and the section: the reader decodes the section in
// the form its map was set up for.
void Ours(benchmark::State& state, bool bits)
{
    const TData& d = Data();
    // The map of this run alone: a static one would outlive the platform and its memory count.
    qortest::LinkRouteMap map(qortest::TRouteMapOptions{bits});
    if (!map.IsValid()) {
        state.SkipWithError("no map");
        return;
    }
    const std::vector<uint8_t>& section = d.sections[bits ? 1 : 0];
    DBReader::TTileData tile = DBReader::TTileData();
    tile.m_uiID = 0x2A0011;
    tile.m_Envelope = kTile;
    tile.m_Level = 11;
    tile.m_Flags = 0x04;
    // The size travels in the tile, as LoadTileUpperLinks gets only a bare pointer to the bytes.
    tile.m_SectionSize[DBReader::eTileSectionUpperLinks] = uint32(section.size());
    qorbench::BumpAllocator arena(kArenaBytes);
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &arena, nullptr};
    qortest::VectorLinksProvider links;
    uint64_t total = 0;
    for (auto _ : state) {
        arena.Reset();
        if (!map.Reader().LoadTileUpperLinks(tile, section.data(), custom, links)) {
            state.SkipWithError("load failed");
            return;
        }
        // Reads through to the last link's last point, as the peer does, so the decoded result
        // counts as used.
        benchmark::DoNotOptimize(links.m_Links.back().m_pPoints[kPoints - 1]);
        total += links.m_Links.size();
    }
    state.counters["links/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

// The two names of a pair differ only in the middle part, "peer" or "dbreader", the words main
// passes on. The peer is registered twice so that each form has its own partner.
void RegisterAll()
{
    benchmark::RegisterBenchmark("UpperLinksVsProtozero/peer/tile", Peer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("UpperLinksVsProtozero/dbreader/tile", [](benchmark::State& s) { Ours(s, true); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("UpperLinksBytesVsProtozero/peer/tile", Peer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("UpperLinksBytesVsProtozero/dbreader/tile", [](benchmark::State& s) { Ours(s, false); })
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "dbreader", RegisterAll, true);
}
