// The legacy path arrays of a 10^4-link route (one leg, 2,500 elements of four links, every
// element with a translated instruction text):
// - legacy_containers/pz: CLegacyLayer::CreateLegacyContainers into the engine's pz::deques;
// - legacy_containers/deque: the same fields copied from the same description into std::deques of
//   plain structs, in the same order, the text looked up from the same language utilities.
// The closing table gives the ratio.
//
// One run on a shared machine (median of 3): deque 0.92 ms, pz 1.62 ms, ratio 1.76 (the working
// records' strings and shares copied into every entry, and the texts fetched through the map
// tools' reader).
#include "support/BenchMain.h"
#include "support/LegacyPathFakes.h"

#include <Routing/Module/LegacyLayer.h>
#include <Routing/RoutingEngine.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

namespace {

// Four links for each of 2,500 elements gives 10,000 links. Build, the size check in BenchOurs and
// the countdown in BenchPeer all derive their totals from these two constants, so they change
// together.
constexpr int kElements = 2500;
constexpr int kLinksPerElement = 4;

// BenchPeer fills this by position, so the order of the fields must match its initializer. The low
// and high fields take the two halves of the link's 64-bit id, and length and length2 receive the
// same value.
struct TPlainLink {
    int32 envelope[4];
    int32 x, y, low, length, length2, time, element, high, speed, index;
    int16 waypoint;
    bool inverse;
    uint8 drawType;
    const IRDRouteLink* link;
};

// Also filled by position in BenchPeer. The linkIndex field is a position in the peer's link
// deque, not a link number along the route.
struct TPlainElement {
    double heading;
    int32 x, y, legEnd, exit, linkIndex;
    uint32 kind;
    uint8 drawType;
    std::u16string text, region;
    const IRDRouteElement* element;
};

struct TWorld {
    std::unique_ptr<qortest::legacypath::Route> route;
    std::unique_ptr<qortest::legacypath::Texts> texts;
};
// Points at main's local world, because the benchmark functions receive nothing but their state.
// Both benchmarks read the same route and texts through it.
TWorld* g_world = nullptr;

// Registers the two texts first, then one segment with all elements. The first element is added
// with 22, the last with 24 and those between with 0.
void Build(TWorld& world)
{
    world.texts.reset(new qortest::legacypath::Texts);
    world.texts->language.texts[0x3DC6328Du] = u"Continue straight on";
    world.texts->language.texts[0x1001u] = u"Turn left";
    world.route.reset(new qortest::legacypath::Route);
    qortest::legacypath::Route& r = *world.route;
    r.AddSegment();
    for (int e = 0; e < kElements; ++e) {
        qortest::legacypath::Element& element = r.AddElement(e == 0 ? 22 : e == kElements - 1 ? 24 : 0);
        // Odd and even elements alternate between the two ids registered above, so every text
        // lookup has an entry to find.
        element.guidance.legacy = e % 2 ? 0x1001u : 0x3DC6328Du;
        element.guidance.coordinate = pz::Vec2<int>(e * 100, e * 50);
        element.guidance.heading = double(e % 360);
        // Runs through 0 to 30. The top value matters because BenchPeer stores draw type 5 for
        // classes from 30 up and asks the attributes for the type below that.
        element.guidance.attributes.linkClass = uint32(e % 31);
        element.guidance.attributes.region = "DEU";
        for (int l = 0; l < kLinksPerElement; ++l) {
            // Numbers the links across the whole route: link 1 of element 2 is n = 9, which gives
            // the id 0x300000009 and the arguments 42 and 7.
            const int n = e * kLinksPerElement + l;
            qortest::legacypath::Link& link = r.AddLink(0x0000000300000000ull + uint64(n), 40 + n % 7, 3 + n % 5);
            link.attributes.speed = 8.0 + n % 20;
            // Each link ends where the next begins: link 0 runs from (0, 0) to (25, 10) and link 1
            // starts at (25, 10). The envelope below is the box spanned by the same two points.
            link.shape.push_back(pz::Vec2<int>(n * 25, n * 10));
            link.shape.push_back(pz::Vec2<int>(n * 25 + 25, n * 10 + 10));
            link.envelope = pz::Envelope<int>(n * 25, n * 10, n * 25 + 25, n * 10 + 10, false);
        }
    }
}

void BenchOurs(benchmark::State& state)
{
    pz::deque<TPathSegmentData> elements;
    pz::deque<TLinkPathData> links;
    for (auto _ : state) {
        CLegacyLayer::CreateLegacyContainers(g_world->route.get(), elements, links, g_world->texts->tools.get());
        benchmark::DoNotOptimize(links.size());
    }
    // The containers outlive the iterations, so these totals of 10,000 and 2,500 hold only if each
    // call replaces the entries of the one before.
    if (links.size() != size_t(kElements * kLinksPerElement) || elements.size() != size_t(kElements))
        state.SkipWithError("wrong array sizes");
}

void BenchPeer(benchmark::State& state)
{
    std::deque<TPlainElement> elements;
    std::deque<TPlainLink> links;
    const qortest::legacypath::Language& language = g_world->texts->language;
    for (auto _ : state) {
        // Without clearing, the entries of earlier iterations would stay in front and shift every
        // linkIndex, which is computed from links.size().
        elements.clear();
        links.clear();
        const pz::deque<pz::shared_ptr<IRDSegment>>& segments = g_world->route->GetDescription()->GetSegments();
        // Both numbers start at the last entry, 9999 and 2499, and count down with the backward
        // walk. They are declared outside the loops, so they number the whole route rather than
        // one segment.
        int32 index = kElements * kLinksPerElement - 1, element = kElements - 1;
        // The test comes before the decrement, so the unsigned index runs from size - 1 to 0 and
        // an empty container is skipped without wrapping.
        for (size_t si = segments.size(); si-- > 0;) {
            const pz::deque<pz::shared_ptr<IRDRouteElement>>& es = segments[si]->GetRouteElements();
            for (size_t ei = es.size(); ei-- > 0; --element) {
                const IRDRouteElement* e = es[ei].get();
                const pz::deque<pz::shared_ptr<IRDRouteLink>>& ls = e->GetRouteLinks();
                for (size_t li = ls.size(); li-- > 0; --index) {
                    const IRDRouteLink* l = ls[li].get();
                    const pz::Envelope<int> envelope = l->GetEnvelopeIN();
                    // Takes the link's first shape point, so the geometry must not be empty; Build
                    // gives each link two points.
                    const pz::Vec2<int> first = l->GetGeometryRaw().front()->Vec2iN();
                    const uint64 id = l->GetUUID();
                    const int32 length = int32(l->GetTimeDistance().GetDistanceM(0));
                    // Appending during the backward walk leaves the links in reverse route order,
                    // with index 9999 at position 0. The speed is turned from m/s into km/h and
                    // rounded, so 8.0 becomes 28.8 and is stored as 29.
                    links.push_back(TPlainLink{{envelope.left, envelope.top, envelope.right, envelope.bottom},
                                               first.x,
                                               first.y,
                                               int32(uint32(id)),
                                               length,
                                               length,
                                               int32(l->GetTimeDistance().GetTimeS(0)),
                                               element,
                                               int32(uint32(id >> 32)),
                                               int32(std::lround(l->GetAttributes().GetSpeedMS() * 3.5999999046325684)),
                                               index,
                                               0x7FFF,
                                               l->GetInverse(),
                                               l->GetAttributes().GetMapDrawTypeFromClass(),
                                               l});
                }
                const IRDGuidance* g = &e->GetGuidance();
                const pz::Vec2<int> point = g->GetCoordinate().Vec2iN();
                const IRDRouteLinkAttributes* a = &g->GetAttributes();
                const pz::StringA region = a->GetRegion();
                // Widens the region character by character, which is enough for ASCII codes such
                // as DEU. The local copy above keeps the buffer alive while it is read.
                std::u16string regionText(region.GetPtr(), region.GetPtr() + std::char_traits<char>::length(region.GetPtr()));
                // Adding at the front restores route order for the elements. The element's own
                // first link was pushed last, so links.size() - 1 is its position: element 2499
                // gets 3, where the link with index 9996 lies, and element 0 gets 9999.
                elements.push_front(TPlainElement{g->GetHeading(), point.x, point.y, kElements - 1, -1,
                                                  int32(links.size()) - 1, g->GetGuidanceDirection().GetDirectionLegacy(),
                                                  uint8(a->GetClass() >= 30 ? 5 : a->GetMapDrawTypeFromClass()),
                                                  language.GetString(g->GetGuidanceDirection().GetDirectionLegacy()), regionText, e});
            }
        }
        benchmark::DoNotOptimize(links.size());
    }
}

} // namespace

int main(int argc, char** argv)
{
    TWorld world;
    g_world = &world;
    return qorbench::RunWithPlatform(
        argc, argv, "deque", "pz",
        [&world] {
            // The world is filled before the benchmarks are registered, so building the route is
            // not part of any timing.
            Build(world);
            benchmark::RegisterBenchmark("legacy_containers/deque", BenchPeer)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("legacy_containers/pz", BenchOurs)->Unit(benchmark::kMillisecond);
        },
        false,
        [&world] {
            // The description's vectors live on the platform's heap.
            world.route.reset();
            // Both halves are released in this callback; left to the destructor of world, they
            // would be freed only after RunWithPlatform has returned.
            world.texts.reset();
        });
}
