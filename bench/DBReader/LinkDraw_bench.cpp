// One link's draw record read by its offset, as the map query tools do: 1,000 master links of
// 10 points (a name, a country with speeds, two lanes and a sign each) in one bit-coded tile of
// the tests' in-memory storage, read by ReadLinkDraw with the caller's copy of the records area,
// without it (a read of the record per link), and by ReadLinkDraw_ChunkRead (every 8-byte refill
// a full ReadMapData); against protozero decoding an equivalent message per link (the routing
// fields, the points as packed sint32 deltas, name, country, speeds, lanes and signs) into the
// same record. Per link: nanoseconds.
#include "support/BenchMain.h"

#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/DetailedLinkWriter.h>

#include "support/LinkDrawTestSupport.h"

#include <benchmark/benchmark.h>
#include <protozero/pbf_builder.hpp>
#include <protozero/pbf_message.hpp>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kLinks = 1000, kPoints = 10;

// The builder and the message reader share these tags, so a field written under one name is read
// under the same one. In the protobuf format tags up to 15 fit a one-byte key with the wire type,
// while signs, at 16, takes two.
enum class TField : protozero::pbf_tag_type {
    header = 1, attr = 2, w1 = 3, cls = 4, length = 5, connections = 6, speed = 7, costs = 8, point = 9,
    master = 10, points = 11, name = 12, country = 13, speeds = 14, lanes = 15, signs = 16
};

// Entry i of both vectors is the same link: Ours stores the descriptions in a tile, Peer decodes
// the messages.
struct TData {
    std::vector<mapwriter::TDetailedLinkDesc> links;
    std::vector<std::string> messages;
};

const TData& Data()
{
    static TData d;
    if (!d.messages.empty())
        return d;
    std::mt19937 gen(71);
    for (uint32_t i = 0; i < kLinks; ++i) {
        mapwriter::TDetailedLinkDesc link;
        link.route = qortest::PlainRoute();
        link.route.kind = 2;
        link.route.attrByte = 0x62;
        link.route.w1 = 3;
        link.route.classByte = uint8_t(gen() % 16);
        link.route.length = 100 + gen() % 900;
        link.masterValue = gen() % 0x4000;
        int32_t x = int32_t(gen() % 3000), y = int32_t(gen() % 3000);
        for (uint32_t p = 0; p < kPoints; ++p) {
            link.points.push_back({x, y});
            // The walk moves at most 20 on each axis per point and is held at 0 from below, so a
            // coordinate stays within 2999 + 9 * 20 = 3179.
            x += int32_t(gen() % 41) - 20;
            y += int32_t(gen() % 41) - 20;
            x = x < 0 ? 0 : x;
            y = y < 0 ? 0 : y;
        }
        // Only the first point decides the selectors: a start at (300, 120) sets selectorX and
        // leaves selectorY clear.
        link.selectorX = link.points[0].first > 255;
        link.selectorY = link.points[0].second > 255;
        // The value sits above a zero low bit, which the peer shifts away again: link 250 stores
        // 100 and reads back 50.
        link.nameField = (i % 200) << 1;
        link.countryField = 3;
        link.linkSpeeds[0] = 5;
        link.linkSpeeds[1] = 7;
        // The first lane has an even reference, the second the value that Target turns into -1.
        // The second number of each pair holds a flag in its low bit: 3 splits into value 1 and
        // flag 1, 4 into value 2 and flag 0.
        link.lanes = {{(i % 300) << 1, 3}, {0x3FFFFFFF, 4}};
        link.signs = {{0x20, 0, 0x205}};
        d.links.push_back(link);

        std::string message;
        protozero::pbf_builder<TField> pbf(message);
        pbf.add_uint32(TField::header, 0);
        pbf.add_uint32(TField::attr, link.route.attrByte);
        pbf.add_uint32(TField::w1, link.route.w1);
        pbf.add_uint32(TField::cls, link.route.classByte);
        pbf.add_uint32(TField::length, link.route.length);
        pbf.add_packed_uint32(TField::connections, link.route.connections.begin(), link.route.connections.end());
        pbf.add_uint32(TField::speed, link.route.cost.speed);
        // The fields from header to master, apart from cls, have no case in Peer: they add to the
        // bytes it must step over, but their values are not stored.
        pbf.add_uint32(TField::costs, 0x4321);
        pbf.add_uint32(TField::point, 0x4080);
        pbf.add_uint32(TField::master, link.masterValue);
        std::vector<int32_t> deltas;
        for (uint32_t p = 0; p < kPoints; ++p) {
            // The first point is taken against 0, so it is written whole, and each later one as
            // the difference from the point before: (100, 50), (90, 65) becomes 100, 50, -10, 15.
            // The zigzag form of sint32 keeps small negative steps short; -10 is coded as 19, in
            // one byte.
            deltas.push_back(link.points[p].first - (p ? link.points[p - 1].first : 0));
            deltas.push_back(link.points[p].second - (p ? link.points[p - 1].second : 0));
        }
        pbf.add_packed_sint32(TField::points, deltas.begin(), deltas.end());
        pbf.add_uint32(TField::name, link.nameField);
        pbf.add_uint32(TField::country, link.countryField);
        pbf.add_packed_uint32(TField::speeds, link.linkSpeeds, link.linkSpeeds + 2);
        // The pairs are laid flat, reference then value, and the peer must take them off in the
        // same order, two at a time.
        const uint32_t lanes[4] = {link.lanes[0].first, link.lanes[0].second, link.lanes[1].first, link.lanes[1].second};
        pbf.add_packed_uint32(TField::lanes, lanes, lanes + 4);
        const uint32_t signs[2] = {link.signs[0].text, link.signs[0].target};
        pbf.add_packed_uint32(TField::signs, signs, signs + 2);
        d.messages.push_back(message);
    }
    return d;
}

// The target of a lane or sign reference, as the reader decodes it.
int32_t Target(uint32_t ref)
{
    // The special value must be tested first: it is odd, and the next test would turn it into
    // 0x1FFFFF. Otherwise the low bit picks the shift: the sign target 0x205 is odd and gives 1,
    // while an even 46 gives 23.
    return ref == 0x3FFFFFFF ? -1 : (ref & 1) ? int32_t(ref >> 9) : int32_t(ref >> 1);
}

void Peer(benchmark::State& state)
{
    const TData& d = Data();
    // One record serves all links, so nothing is allocated per link. Its point array belongs to
    // the vector below, which has room for 100 points where a link has 10.
    std::unique_ptr<DBReader::TLinkAllData> out(new DBReader::TLinkAllData);
    std::vector<pz::Vec2<int>> points(100);
    out->m_pPoints = points.data();
    const pz::Envelope<int> tile(0, 0, 8192, 8192, false);
    uint64_t total = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kLinks; ++i) {
            DBReader::TLinkAllData& l = *out;
            protozero::pbf_message<TField> msg(d.messages[i]);
            // Each field must be read or skipped before the next call of next(), which is why the
            // default case calls skip().
            while (msg.next()) {
                switch (msg.tag()) {
                case TField::cls:
                    l.m_ucDrawType = uint8(msg.get_uint32() & 31);
                    break;
                case TField::points: {
                    const auto range = msg.get_packed_sint32();
                    int32_t x = 0, y = 0;
                    uint32 n = 0;
                    for (auto it = range.begin(); it != range.end(); ++n) {
                        // Adding up the differences restores the coordinates. The iterator moves
                        // two values per turn and n counts points, so the packed list must hold an
                        // even number of values. The y axis is turned round, measured downwards
                        // from tile.bottom.
                        x += *it++;
                        y += *it++;
                        l.m_pPoints[n] = pz::Vec2<int>(tile.left + x, tile.bottom - y);
                    }
                    l.m_nNumPoints = int32(n);
                    break;
                }
                case TField::name:
                    l.m_uiNameOffset = msg.get_uint32() >> 1;
                    break;
                case TField::country:
                    l.m_uiCountryRef = msg.get_uint32() | 1;
                    break;
                case TField::speeds: {
                    auto range = msg.get_packed_uint32();
                    auto it = range.begin();
                    l.m_ucSpeed0 = uint8(*it++);
                    l.m_ucSpeed1 = uint8(*it);
                    break;
                }
                case TField::lanes: {
                    auto range = msg.get_packed_uint32();
                    // The record still holds the lanes of the link before. Without this reset the
                    // count would grow from link to link and the index would leave the array; the
                    // signs below need the same.
                    l.m_ucLanesCount = 0;
                    for (auto it = range.begin(); it != range.end();) {
                        DBReader::TLinkLane& lane = l.m_arrLanes[l.m_ucLanesCount++];
                        lane.m_nTargetOffset = Target(*it++);
                        const uint32_t v = *it++;
                        lane.m_unValue = uint16(v >> 1);
                        lane.m_ucFlag = uint8(v & 1);
                    }
                    break;
                }
                case TField::signs: {
                    auto range = msg.get_packed_uint32();
                    l.m_ucSignsCount = 0;
                    for (auto it = range.begin(); it != range.end();) {
                        // Steps over the text of the sign, as only its target is kept in the
                        // record.
                        ++it;
                        l.m_arrSigns[l.m_ucSignsCount++].m_nTargetOffset = Target(*it++);
                    }
                    break;
                }
                default:
                    msg.skip();
                }
            }
            benchmark::DoNotOptimize(l.m_pPoints[kPoints - 1]);
        }
        total += kLinks;
    }
    state.counters["links/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

void Ours(benchmark::State& state, qortest::EDrawRead how)
{
    const TData& d = Data();
    // The map of this run alone: a static one would outlive the platform and its memory count.
    qortest::LinkRouteMap map(qortest::TRouteMapOptions{true});
    if (!map.IsValid()) {
        state.SkipWithError("no map");
        return;
    }
    map.Storage().m_bKeepReads = false;
    qortest::LinkDrawTile tile(map);
    if (!tile.Put(d.links)) {
        state.SkipWithError("no tile");
        return;
    }
    // Built once outside the loop and reused for every link, as the peer does with its record, so
    // making it is not in the measured time.
    DBReader::TLinkAllDataEx out(&map.Reader());
    tile.m_bPoints = false;
    uint64_t total = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kLinks; ++i) {
            // A result of zero or less counts as a failure and ends the run, so no rate comes from
            // links that were not read.
            if (tile.Read(out, tile.Offset(i), 0x001A, how) <= 0) {
                state.SkipWithError("read failed");
                return;
            }
            benchmark::DoNotOptimize(out.m_pPoints[kPoints - 1]);
        }
        total += kLinks;
    }
    state.counters["links/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

void RegisterAll()
{
    using qortest::EDrawRead;
    // The peer has only one form, yet it is registered again for each of our three ways of
    // reading, so that each name has both halves of the comparison.
    for (const auto& form : {std::make_pair("Buffer", EDrawRead::eBuffer), std::make_pair("NoBuffer", EDrawRead::eNoBuffer),
                             std::make_pair("Chunked", EDrawRead::eChunked)}) {
        const std::string name = std::string("LinkDraw") + form.first + "VsProtozero";
        benchmark::RegisterBenchmark((name + "/peer/1000links").c_str(), Peer)->Unit(benchmark::kMicrosecond);
        // The lambda runs after this loop is over, so it captures a copy of the value; a reference
        // to the loop's variable would dangle by then.
        const EDrawRead how = form.second;
        benchmark::RegisterBenchmark((name + "/dbreader/1000links").c_str(), [how](benchmark::State& s) { Ours(s, how); })
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "dbreader", RegisterAll, true);
}
