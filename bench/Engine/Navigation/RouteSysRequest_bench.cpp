// Encoding a navigated online route request: the live route's SendRouteRequest (the framed
// message with its recalculation block, the route-links block of 10^4 links and the track block
// of 10^4 points, both raw-deflated at level 9) handed to a seam in place of the HTTP engine,
// beside libprotobuf's CodedOutputStream writing the same fields and zlib's raw deflate of the
// same blocks. Microseconds a request; the target is at most 1.5 times the peer.
#include "support/BenchMain.h"
#include "support/RouteDescriptionFixture.h"
#include <Engine/Navigation/RouteSys.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesModule.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <zlib.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Times two encoders that start from the same generated track, control points and links.
// Workload() is built once and read by both. EncodeOurs puts it into a BenchRoute, whose
// constructor fills the preferences module, waypoints and base route that SendRouteRequest draws
// on, and catches the finished body through a callback. EncodeProtobuf writes the track and links
// into separate strings, deflates them, then places them as length-prefixed fields in a
// hand-written message. Both publish the size of their last message as "bytes", so the two outputs
// can be compared in size as well as time.
constexpr int kTrackPoints = 10000;
constexpr int kLinks = 10000;
constexpr int kControlPoints = 100;

struct TWorkload {
    std::vector<pz::Vec2<int>> track;
    std::vector<uint32> controls;
    std::vector<uint64> links;
    std::vector<bool> inverse;
};

const TWorkload& Workload()
{
    static const TWorkload w = [] {
        TWorkload out;
        std::mt19937 random(326);
        std::uniform_int_distribution<int> step(-300, 300), offset(1, 40), tileStep(0, 9);
        pz::Vec2<int> p(32000000, 144000000);
        // A random walk of at most 300 units per axis and step. Even 10^4 steps one way drift only
        // 3 million units, so both coordinates stay positive and well inside an int.
        for (int i = 0; i < kTrackPoints; ++i) {
            out.track.push_back(p);
            p.x += step(random);
            p.y += step(random);
        }
        for (int c = 0; c < kControlPoints; ++c)
            out.controls.push_back(uint32(int64_t(c) * (kTrackPoints - 1) / (kControlPoints - 1)));
        // The tile goes in the high 32 bits and rises for about one link in ten; the low half
        // grows by 1 to 40 each time. It ends at 400,100 at most, so it never carries into the
        // tile, the ids are all distinct, and a later shift by 3 still fits 32 bits.
        uint64 tile = 0x80123456ull, low = 100;
        for (int i = 0; i < kLinks; ++i) {
            if (tileStep(random) == 0)
                ++tile;
            low += uint64(offset(random));
            out.links.push_back((tile << 32) | (low & 0xFFFFFFFFull));
            out.inverse.push_back((i % 3) == 0);
        }
        return out;
    }();
    return w;
}

class BenchRoute : public CRouteSys {
public:
    BenchRoute()
    {
        const TWorkload& w = Workload();
        m_prefModule = IRoutePreferencesModule::Produce(nullptr);
        TRouteTrackPoints track;
        for (const pz::Vec2<int>& p : w.track)
            track.push_back(p);
        TRouteIndexList controls;
        for (uint32 c : w.controls)
            controls.push_back(c);
        m_prefModule->SetTrackData(&track, &controls, nullptr, false);
        for (int i = 0; i < 3; ++i) {
            // Takes track points 0, 4999 and 9998, so the largest index stays below the 10^4
            // points.
            TWayPoint waypoint(pz::Vec2<int>(w.track[size_t(i) * 4999].x, w.track[size_t(i) * 4999].y));
            waypoint.SetCoordinate(w.track[size_t(i) * 4999]);
            m_waypoints.InsertWaypoint(waypoint, i, false);
        }
        m_routingInfo.m_updateMode = 1;
        m_gpsWaypoint.SetCoordinate(w.track[0]);
        // The links go through the fixture's text form, one "L" line per link. The stream must
        // return to decimal after each id because the hex setting is sticky.
        std::ostringstream text;
        text << "W 45 10\nW 45.1 10.1\nS 0 1\nE 22\nE 10\n";
        for (size_t i = 0; i < w.links.size(); ++i)
            text << "L 0x" << std::hex << w.links[i] << std::dec << (w.inverse[i] ? " inv" : "") << "\n";
        const qortest::DescribedText described = qortest::DescriptionFromText(text.str());
        pz::shared_ptr<CBaseRoute> base = pz::make_shared<CBaseRoute>();
        CRouteDescription& d = static_cast<CRouteDescription&>(*base->GetDescription());
        d.m_segments = described.description->m_segments;
        // Walks the elements of the description and marks the route links among them; the cast
        // yields null for other element types, which are skipped.
        for (IRDIterRLEx it = d.beginRLEx(0, 1, 0); it != d.endRLEx(0); ++it)
            if (CRDRouteLink* link = dynamic_cast<CRDRouteLink*>(it.ptr().get()))
                link->m_recalculationAllowed = true;
        m_baseRoute = base;
    }
};

pz::shared_ptr<BenchRoute> g_route;

void EncodeOurs(benchmark::State& state)
{
    if (!g_route)
        g_route = pz::make_shared<BenchRoute>();
    size_t bytes = 0;
    // The callback holds a reference to the local bytes, so it must be cleared before this
    // function returns; a later request would otherwise write through a dangling reference.
    CRouteSys::RequestSeam() = [&bytes](const pz::shared_ptr<pz::BinMem>& body) {
        bytes = size_t(body->GetSize());
        return 0;
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(g_route->SendRouteRequest());
    CRouteSys::RequestSeam() = nullptr;
    state.counters["bytes"] = double(bytes);
}

// Maps small signed values to small unsigned ones so that they make short varints: 0, -1, 1, -2
// become 0, 1, 2, 3. The right shift spreads the sign bit over the whole word.
uint32 ZigZag(int32 v) { return (uint32(v) << 1) ^ uint32(v >> 31); }

std::string DeflateRaw(const std::string& plain)
{
    z_stream z{};
    // Negative window bits select raw deflate, with no zlib header or checksum.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound is asked for after the init, so it reflects these settings and leaves room to
    // finish in a single deflate call; the unused tail is cut off afterwards.
    std::string out(deflateBound(&z, uLong(plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

void EncodeProtobuf(benchmark::State& state)
{
    using google::protobuf::io::CodedOutputStream;
    using google::protobuf::io::StringOutputStream;
    const TWorkload& w = Workload();
    size_t bytes = 0;
    for (auto _ : state) {
        // Declared inside the loop because StringOutputStream appends: strings kept from the last
        // iteration would make the message grow.
        std::string track, links, message;
        {
            // The coded stream hands back its unused buffer only when destroyed, so the string has
            // its true length only after this block closes. The other inner blocks exist for the
            // same reason.
            StringOutputStream raw(&track);
            CodedOutputStream out(&raw);
            out.WriteLittleEndian32(uint32(w.track.size()));
            out.WriteLittleEndian32(uint32(w.track[0].x));
            out.WriteLittleEndian32(uint32(w.track[0].y));
            // Steps of -300 to 300 become 0 to 600 after zigzag, so each takes one or two bytes.
            for (size_t i = 1; i < w.track.size(); ++i) {
                out.WriteVarint32(ZigZag(w.track[i].x - w.track[i - 1].x));
                out.WriteVarint32(ZigZag(w.track[i].y - w.track[i - 1].y));
            }
            out.WriteLittleEndian32(uint32(w.controls.size()));
            out.WriteLittleEndian32(w.controls[0]);
            // The indexes only ascend, so their differences need no zigzag; each is 101 and fits
            // one byte.
            for (size_t i = 1; i < w.controls.size(); ++i)
                out.WriteVarint32(w.controls[i] - w.controls[i - 1]);
        }
        {
            StringOutputStream raw(&links);
            CodedOutputStream out(&raw);
            // Starting from tile 0 makes the first link differ, so it always carries its tile.
            uint32 previous = 0, previousTile = 0;
            for (size_t i = 0; i < w.links.size(); ++i) {
                const uint32 tile = uint32(w.links[i] >> 32);
                // Bit 0 says that a tile difference follows, bit 1 is always set and bit 2 marks
                // an inverse link. In an unchanged tile, low 110 inverse gives 886 and low 130
                // forward gives 1042; the difference 156 is written as 312, in two bytes.
                const uint32 v = (uint32(w.links[i]) << 3) | (tile != previousTile ? 1u : 0u) | 2u |
                                 (w.inverse[i] ? 4u : 0u);
                out.WriteVarint32(ZigZag(int32(v - previous)));
                if (tile != previousTile) {
                    out.WriteVarint32(ZigZag(int32(tile - previousTile)));
                    previousTile = tile;
                }
                previous = v;
            }
        }
        const std::string trackBlock = DeflateRaw(track), linksBlock = DeflateRaw(links);
        {
            StringOutputStream raw(&message);
            CodedOutputStream out(&raw);
            // Tag 3 opens a group with field number 0, and the tag 4 at the end closes it. In the
            // tags between, the low three bits give the wire type: 0 varint, 1 eight bytes, 2
            // length-prefixed, 5 four bytes.
            out.WriteTag(3);
            out.WriteTag(2 << 3);
            out.WriteVarint32(0);
            out.WriteTag(4 << 3);
            out.WriteVarint64(0x40200);
            out.WriteTag(5 << 3);
            out.WriteVarint32(1);
            out.WriteTag(6 << 3);
            // x fills the high half and y the low. Each goes through uint32 first, so a sign could
            // not spread into the other half.
            out.WriteVarint64((uint64(uint32(w.track[0].x)) << 32) | uint32(w.track[0].y));
            // The length precedes the content, so the three positions are encoded apart first;
            // with these coordinates each takes nine bytes, 27 in all.
            std::string packed;
            for (int i = 0; i < 3; ++i) {
                const pz::Vec2<int>& p = w.track[size_t(i) * 4999];
                const uint64 v = (uint64(uint32(p.x)) << 32) | uint32(p.y);
                std::string one;
                {
                    StringOutputStream r(&one);
                    CodedOutputStream o(&r);
                    o.WriteVarint64(v);
                }
                packed += one;
            }
            out.WriteTag((7 << 3) | 2);
            out.WriteVarint32(uint32(packed.size()));
            out.WriteString(packed);
            out.WriteTag((8 << 3) | 2);
            out.WriteVarint32(3);
            out.WriteRaw("\0\0\0", 3);
            out.WriteTag(9 << 3);
            out.WriteVarint32(1700000000);
            out.WriteTag((10 << 3) | 2);
            out.WriteVarint32(0);
            out.WriteTag((11 << 3) | 2);
            out.WriteVarint32(0);
            out.WriteTag((12 << 3) | 2);
            // Must equal what follows: 4 + 4 * 4 + 8 + 8 = 36 bytes.
            out.WriteVarint32(36);
            out.WriteLittleEndian32(0x01020000);
            for (int i = 0; i < 4; ++i)
                out.WriteLittleEndian32(0);
            out.WriteLittleEndian64(0);
            out.WriteLittleEndian64(~uint64(0));
            out.WriteTag(13 << 3);
            out.WriteVarint32(0);
            // The roadblocks (none) and the transit settings record.
            out.WriteTag((28 << 3) | 2);
            out.WriteVarint32(1);
            out.WriteRaw("\0", 1);
            out.WriteTag((29 << 3) | 2);
            // Again counted by hand: two 8-byte values, four 4-byte values and one byte make 33.
            out.WriteVarint32(33);
            out.WriteLittleEndian64(0);
            out.WriteLittleEndian64(~uint64(0));
            for (uint32 v : {1u, 300u, 5000u, 0u})
                out.WriteLittleEndian32(v);
            out.WriteRaw("\0", 1);
            for (uint32 field : {30u, 31u, 48u})
                out.WriteTag(field << 3), out.WriteVarint32(0);
            out.WriteTag(32 << 3);
            out.WriteVarint32(4);
            out.WriteTag(40 << 3);
            out.WriteVarint32(0);
            // Built apart so that its size is known before its length prefix is written into the
            // message.
            std::string parameters;
            {
                StringOutputStream r(&parameters);
                CodedOutputStream o(&r);
                // Only the encoded size of the value matters to the stream: 1800 lies between 128
                // and 16383 and takes two bytes, while the 70 and 25 below take one.
                for (uint32 field : {1u, 2u, 3u, 4u, 5u, 6u, 42u, 7u, 66u})
                    o.WriteTag(field << 3), o.WriteVarint32(1800);
                o.WriteTag((67 << 3) | 5);
                o.WriteLittleEndian32(0x40000000);
                // The car's profile, the shared records and the car's record.
                for (uint32 field : {79u, 43u})
                    o.WriteTag(field << 3), o.WriteVarint32(0);
                o.WriteTag((68 << 3) | 1);
                o.WriteLittleEndian64(0);
                o.WriteTag(24 << 3);
                o.WriteVarint32(5);
                for (uint32 field : {25u, 26u})
                    o.WriteTag((field << 3) | 5), o.WriteLittleEndian32(0x3f000000);
                for (uint32 field : {27u, 28u, 29u, 30u, 64u})
                    o.WriteTag(field << 3), o.WriteVarint32(70);
                o.WriteTag((65 << 3) | 5);
                o.WriteLittleEndian32(0x3f000000);
                for (uint32 field : {73u, 74u, 75u, 76u, 77u, 31u, 32u, 33u, 78u})
                    o.WriteTag(field << 3), o.WriteVarint32(2100);
                for (uint32 field : {34u, 35u, 36u, 37u})
                    o.WriteTag(field << 3), o.WriteVarint32(25);
                for (uint32 field : {59u, 60u, 61u, 62u, 63u})
                    o.WriteTag((field << 3) | 5), o.WriteLittleEndian32(0x41a00000);
            }
            out.WriteTag((34 << 3) | 2);
            out.WriteVarint32(uint32(parameters.size()));
            out.WriteString(parameters);
            out.WriteTag((37 << 3) | 2);
            out.WriteVarint32(uint32(trackBlock.size()));
            out.WriteString(trackBlock);
            out.WriteTag((35 << 3) | 2);
            out.WriteVarint32(uint32(linksBlock.size()));
            out.WriteString(linksBlock);
            for (uint32 field : {45u, 49u})
                out.WriteTag(field << 3), out.WriteVarint32(0);
            out.WriteTag((50 << 3) | 1);
            out.WriteLittleEndian64(0);
            out.WriteTag((51 << 3) | 1);
            out.WriteLittleEndian64(0);
            out.WriteTag(4);
        }
        bytes = message.size();
        benchmark::DoNotOptimize(message.data());
    }
    state.counters["bytes"] = double(bytes);
}

void RegisterAll()
{
    // One iteration is one request, so the reported time is already microseconds per request and
    // no per-call counter is needed.
    benchmark::RegisterBenchmark("NavigatedRequest/protobuf/10000links", EncodeProtobuf)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("NavigatedRequest/ours/10000links", EncodeOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

void ReleaseAll()
{
    // Drops the route before the static data and the routing parameters are released; it is a
    // no-op if EncodeOurs did not run.
    g_route.reset();
    CRouteSys::ReleaseStaticData();
    TrafficAndRoutingParams::ReleaseResource();
}

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "ours", RegisterAll, true, ReleaseAll);
}
