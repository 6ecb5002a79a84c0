// The header links and the original route links of a 20,000-link route: encoded by the route
// (EncodeRouteHeaderLinks, EncodeRouteLinks with raw deflate at the best level) and decoded by
// the preferences serializer, beside libprotobuf's CodedOutputStream / CodedInputStream varints
// and zlib's raw deflate (window bits -15, level 9) on the same values, in MB/s of plain record
// bytes; the closing table gives the ratio (target at most 2: the same varints and deflate).
//
// Medians of 3, pinned to one core of a shared machine: encode 6.45 ms protobuf, 7.18 ms ours
// (1.11), nearly all of it in deflate at the best level; decode 0.62 ms, 0.75 ms (1.22), ours a
// byte at a time through the stream and a deque of links against the peer's vector.
#include "support/BenchMain.h"
#include "support/LegacyRouteBuilder.h"

#include <Engine/Navigation/RouteSys.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/OrigRouteData.h>
#include <Routing/RoutingEngine.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Link i runs from latitude 45 + 0.00005 * i to the next step, so 20,000 links end at 46, the
// second W point in Workload. Another count needs that point, and the 20k in the benchmark names,
// changed with it.
constexpr int kLinks = 20000;

// Opens the engine's base route and path links to the benchmark, so that the real encoders run on
// a route described in text instead of a calculated one.
class BenchRoute : public CRouteSys {
public:
    // Replaces the base route and fills the path segments and links from the text. On failure the
    // reason goes to stderr and the result is false.
    bool Describe(const std::string& text)
    {
        std::string error;
        m_baseRoute = qortest::DescribedRoute(text, m_pathSegments, m_pathLinks, &error);
        if (!m_baseRoute)
            std::fprintf(stderr, "route: %s\n", error.c_str());
        return bool(m_baseRoute);
    }
    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_pathLinks;
};

// The route's links in driving order: tiles change every 40 links, a fifth are passed backwards,
// turn costs up to 90 s; every link allows recalculation.
struct TWorkload {
    // Also the mark that the workload is built. Main's last callback drops it, because the static
    // around it outlives main; a later call of Workload would append a second set of values to the
    // vectors.
    pz::shared_ptr<BenchRoute> route;
    std::vector<uint64_t> hashes, ids;
    std::vector<uint32_t> costs;
    std::vector<bool> inverse;
    // Plain sizes, set by main before the benchmarks are registered and read by SetBytes.
    size_t headerBytes = 0, linkBytes = 0;
};

// Builds the route and the peer's plain values together on the first call, from the same random
// draws, so that both sides encode the same links. Main makes that first call, which keeps the
// building out of the timed loops.
TWorkload& Workload()
{
    static TWorkload w;
    if (w.route)
        return w;
    // The fixed seed gives the same links in every run.
    std::mt19937 random(211);
    std::ostringstream text;
    // The default of 6 digits would print 45.00005 and its neighbours as 45 or 45.0001, and most
    // links would lose their length.
    text.precision(12);
    text << "W 45 10\nW 46 10\nS 0 1\nE 22\nE 10\n";
    uint32_t tile = 0x2A000;
    uint32_t low = 1000;
    for (int i = 0; i < kLinks; ++i) {
        // The comma puts both assignments under the if. The low part starts again at 1000 to 5999
        // and grows by at most 1,600 within a tile, so it stays far below the bits that the shifts
        // by 1 and by 3 push out.
        if (i % 40 == 0)
            tile += 1 + random() % 3, low = 1000 + random() % 5000;
        low += 1 + random() % 40;
        const uint64_t id = (uint64_t(tile) << 32) | low;
        const bool back = random() % 5 == 0;
        const uint32_t cost = random() % 91;
        w.ids.push_back(id);
        w.inverse.push_back(back);
        w.costs.push_back(cost);
        // The tile stays in the upper half; the low part moves up one bit to make room for the
        // direction. A low part of 1001 becomes 2002 forwards and 2003 backwards.
        w.hashes.push_back((id & 0xFFFFFFFF00000000ull) | (uint32_t(id << 1) & ~1u) | (back ? 1u : 0u));
        const double a = 45.0 + 0.00005 * i, b = a + 0.00005;
        text << "L " << id << " class=5 t=1,0,0 d=5,0,0 cost=" << cost << (back ? " inv" : "") << " p=" << a
             << ",10 p=" << b << ",10\n";
    }
    w.route = pz::make_shared<BenchRoute>();
    if (!w.route->Describe(text.str()))
        std::abort();
    // The description hands its links out as const, hence the cast. The flag has to be set on
    // every link because PeerLinksPlain writes its bit 2u for every link.
    CRouteDescription& description = static_cast<CRouteDescription&>(*w.route->m_baseRoute->GetDescription());
    for (uint32_t i = 0; i < description.GetRouteLinksCount(); ++i)
        const_cast<CRDRouteLink*>(static_cast<const CRDRouteLink*>(description.GetRouteLink(i)))->m_recalculationAllowed = true;
    return w;
}

// Folds the sign into bit 0 so that small steps either way stay short varints: 0, -1, 1, -2 become
// 0, 1, 2, 3. The right shift of a negative value must copy the sign.
uint32_t ZigZag(int32_t v) { return (uint32_t(v) << 1) ^ uint32_t(v >> 31); }

// The original route links' varints, as the route writes them.
std::string PeerLinksPlain(const TWorkload& w)
{
    std::string plain;
    {
        // The inner scope matters: the coded stream hands its unused buffer back to the string
        // only when destroyed, so the string has its true length only after the brace.
        google::protobuf::io::StringOutputStream raw(&plain);
        google::protobuf::io::CodedOutputStream coded(&raw);
        // Starting at tile 0, which no link uses, makes the first link write its tile.
        uint32_t previous = 0, previousTile = 0;
        for (size_t i = 0; i < w.ids.size(); ++i) {
            const uint32_t tile = uint32_t(w.ids[i] >> 32);
            const bool newTile = tile != previousTile;
            // Bit 0 announces a tile step, bit 2 the direction. A first link with low part 1001,
            // forwards, gives 8008 + 3 = 8011; a following 1005 backwards gives 8040 + 6 = 8046, a
            // step of 35, written as the single byte 70.
            const uint32_t v = (uint32_t(w.ids[i]) << 3) | (newTile ? 1u : 0u) | 2u | (w.inverse[i] ? 4u : 0u);
            // The low part restarts with a new tile, so the step can be negative; the unsigned
            // difference wraps and the cast recovers the sign.
            coded.WriteVarint32(ZigZag(int32_t(v - previous)));
            if (newTile)
                coded.WriteVarint32(ZigZag(int32_t(tile - previousTile))), previousTile = tile;
            previous = v;
        }
    }
    return plain;
}

std::string Deflate(const std::string& plain)
{
    z_stream z{};
    // Negative window bits leave out the zlib header and checksum; Inflate must use the same
    // value.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings, so it is asked after deflateInit2. With that much room
    // one Z_FINISH call takes the whole input.
    std::string out(deflateBound(&z, uLong(plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The output buffer does not grow, so hint must be at least the plain size; the caller passes it
// exactly.
std::string Inflate(const std::string& in, size_t hint)
{
    z_stream z{};
    inflateInit2(&z, -15);
    std::string out(hint, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Both sides are credited with the same plain bytes, so the rates compare the time alone and not
// how well either one compresses.
void SetBytes(benchmark::State& state)
{
    const TWorkload& w = Workload();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.headerBytes + w.linkBytes));
}

void EncodeProtobuf(benchmark::State& state)
{
    const TWorkload& w = Workload();
    for (auto _ : state) {
        std::string header;
        {
            google::protobuf::io::StringOutputStream raw(&header);
            google::protobuf::io::CodedOutputStream coded(&raw);
            for (size_t i = 0; i < w.hashes.size(); ++i) {
                coded.WriteVarint64(w.hashes[i]);
                coded.WriteVarint32(w.costs[i]);
            }
        }
        // The varints are written anew in each pass, so their cost is timed together with the
        // deflate.
        std::string links = Deflate(PeerLinksPlain(w));
        benchmark::DoNotOptimize(header.data());
        benchmark::DoNotOptimize(links.data());
    }
    SetBytes(state);
}

void EncodeRouting(benchmark::State& state)
{
    const TWorkload& w = Workload();
    for (auto _ : state) {
        pz::BinMem header = w.route->EncodeRouteHeaderLinks(0, unsigned(kLinks - 1));
        pz::BinMem links;
        w.route->EncodeRouteLinks(links);
        benchmark::DoNotOptimize(header.GetBuffer());
        benchmark::DoNotOptimize(links.GetBuffer());
    }
    SetBytes(state);
}

// Encodes once before the loop, so only inflating, reading varints and filling the vectors is
// timed.
void DecodeProtobuf(benchmark::State& state)
{
    TWorkload& w = Workload();
    std::string header;
    {
        google::protobuf::io::StringOutputStream raw(&header);
        google::protobuf::io::CodedOutputStream coded(&raw);
        for (size_t i = 0; i < w.hashes.size(); ++i)
            coded.WriteVarint64(w.hashes[i]), coded.WriteVarint32(w.costs[i]);
    }
    const std::string plain = PeerLinksPlain(w);
    const std::string links = Deflate(plain);
    for (auto _ : state) {
        std::vector<std::pair<uint64_t, uint32_t>> pairs;
        google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(header.data()), int(header.size()));
        uint64_t value = 0;
        uint32_t cost = 0;
        // A read at the end of the data returns false, which ends the loop without a stored count.
        while (in.ReadVarint64(&value) && in.ReadVarint32(&cost))
            pairs.emplace_back(value, cost);
        const std::string inflated = Inflate(links, plain.size());
        google::protobuf::io::CodedInputStream rin(reinterpret_cast<const uint8_t*>(inflated.data()), int(inflated.size()));
        std::vector<TOrigRouteData::TRouteLink> route;
        uint32_t h = 0, t = 0, z = 0;
        while (rin.ReadVarint32(&z)) {
            // Undoes ZigZag: 70 gives 35 and 1 gives all ones, which the wrapping addition takes
            // as -1.
            h += uint32_t((z >> 1) ^ (0u - (z & 1u)));
            // Bit 0 of the running value, not of the step, says that a tile step follows. Without
            // it the tile of the previous link holds.
            if (h & 1u) {
                if (!rin.ReadVarint32(&z))
                    break;
                t += uint32_t((z >> 1) ^ (0u - (z & 1u)));
            }
            TOrigRouteData::TRouteLink link;
            // Drops the three flag bits: 8046 gives 1005 again. Its direction moves from bit 2 to
            // bit 0 and bit 1 stays, so the flags become 3.
            link.m_linkId = uint64_t(t) << 32 | uint32_t(int32_t(h) >> 3);
            link.m_flags = uint8_t(((h >> 2) & 1u) | (h & 2u));
            route.push_back(link);
        }
        benchmark::DoNotOptimize(pairs.data());
        benchmark::DoNotOptimize(route.data());
    }
    SetBytes(state);
}

void DecodeRouting(benchmark::State& state)
{
    const TWorkload& w = Workload();
    pz::BinMem header = w.route->EncodeRouteHeaderLinks(0, unsigned(kLinks - 1));
    pz::BinMem links;
    w.route->EncodeRouteLinks(links);
    for (auto _ : state) {
        const auto pairs = CRoutingEngine::CPreferencesSerializer::DecodeRouteHeaderLinks(header);
        TOrigRouteData route;
        // Each pass reads the same buffer, so its position goes back to the start first.
        links.SeekStart();
        CRoutingEngine::CPreferencesSerializer::DecodeRouteLinks(route, links);
        benchmark::DoNotOptimize(pairs.size());
        benchmark::DoNotOptimize(route.m_links.size());
    }
    SetBytes(state);
}

} // namespace

int main(int argc, char** argv)
{
    qorbench::BenchFlags flags(argc, argv, false);
    return qorbench::RunWithPlatform(flags, "protobuf", "routing", [] {
        TWorkload& w = Workload();
        // The header size is taken from the routing encoder's own output, the link size from the
        // peer's varints before deflate, since the routing encoder returns them already
        // compressed.
        pz::BinMem header = w.route->EncodeRouteHeaderLinks(0, unsigned(kLinks - 1));
        w.headerBytes = size_t(header.GetSize());
        w.linkBytes = PeerLinksPlain(w).size();
        std::fprintf(stderr, "header links %zu bytes, route links %zu bytes plain\n", w.headerBytes, w.linkBytes);
        benchmark::RegisterBenchmark("RouteRecords/protobuf/Encode20k", EncodeProtobuf)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("RouteRecords/routing/Encode20k", EncodeRouting)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("RouteRecords/protobuf/Decode20k", DecodeProtobuf)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("RouteRecords/routing/Decode20k", DecodeRouting)->Unit(benchmark::kMillisecond);
    }, [] { Workload().route.reset(); });
}
