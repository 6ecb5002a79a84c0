// The compact records of route settings and links: golden bytes both ways, cut records, and the
// count fields that outside bytes control.
#include <gtest/gtest.h>

#include <Platform/Compression/ZCompressor.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Module/OrigRouteData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RoutingInfo.h>
#include <Routing/RoutingEngine.h>

#include "support/NeutralRoutePreferences.h"
#include "support/PlatformFixture.h"

#include <string>
#include <vector>

namespace {
namespace PreferencesSerializer_test {

using Serializer = CRoutingEngine::CPreferencesSerializer;
using Bytes = std::vector<unsigned char>;

// Preferences that keep what the readers set.
class KeptPreferences : public qortest::NeutralRoutePreferences {
public:
    // The setters only store. Enums are kept as int, so that the tests can compare them with plain
    // numbers.
    void SetAvoidMotorways(bool v) override { motorways = v; }
    void SetAvoidTollRoads(bool v) override { tolls = v; }
    void SetAvoidFerries(bool v) override { ferries = v; }
    void SetAvoidUnpavedRoads(bool v) override { unpaved = v; }
    void SetAvoidCarpoolLanes(bool v) override { carpool = v; }
    void SetTransportMode(qor::ERouteTransportMode v) override { mode = int(v); }
    void SetRouteType(qor::ERouteType v) override { type = int(v); }
    void SetAvoidTraffic(qor::ETrafficAvoidance v) override { traffic = int(v); }
    void SetAccurateTrackMatch(bool v) override { accurate = v; }
    void SetAlgorithmType(qor::EPTAlgorithmType v) override { algorithm = int(v); }
    qor::EPTAlgorithmType GetAlgorithmType() const override { return qor::EPTAlgorithmType(algorithm); }
    void SetSortingStrategy(qor::EPTSortingStrategy v) override { sorting = int(v); }
    qor::EPTSortingStrategy GetSortingStrategy() const override { return qor::EPTSortingStrategy(sorting); }
    void SetUseWheelchair(bool v) override { wheelchair = v; }
    bool GetUseWheelchair() const override { return wheelchair; }
    void SetMinimumTransferTimeInMinutes(unsigned int v) override { minTransfer = v; }
    unsigned int GetMinimumTransferTimeInMinutes() const override { return minTransfer; }
    void SetMaximumWalkDistance(unsigned int v) override { walk = v; }
    unsigned int GetMaximumWalkDistance() const override { return walk; }
    void SetRouteTypePreferences(int v) override { kinds = v; }
    int GetRouteTypePreferences() const override { return kinds; }
    void SetRouteGroupIdsEarlierLater(const qor::IList<int>& list) override { ids = list.ToStd(); }
    const qor::IList<int>& GetRouteGroupIdsEarlierLater() const override
    {
        // The getter returns a reference, so the values go into a member that outlives the call,
        // mutable because the getter is const. The next call refills the same list.
        m_ids.ToStd() = ids;
        return m_ids;
    }

    // The starting values make a setter that is not called show up: motorways, tolls and ferries
    // start true and must end false, and mode starts at -1 and must end at 0.
    bool motorways = true, tolls = true, ferries = true, unpaved = false, carpool = true, accurate = false;
    bool wheelchair = false;
    int mode = -1, type = -1, traffic = -1, algorithm = 0, sorting = 0, kinds = 0;
    unsigned int minTransfer = 0, walk = 0;
    std::vector<int> ids;

private:
    mutable qorImpl::CListImpl<int, int> m_ids;
};

Bytes Of(pz::BinMem& stream)
{
    // Takes the whole buffer from its beginning, wherever the stream's position is.
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Rewound after writing, since a reader that goes on from the current position would otherwise
// find nothing. An empty vector is not written, as its data() may be null.
pz::BinMem Stream(const Bytes& bytes)
{
    pz::BinMem stream;
    if (!bytes.empty())
        stream.Write(bytes.data(), bytes.size());
    stream.SeekStart();
    return stream;
}

// Raw deflate of plain, as the route object sends its records.
pz::BinMem Deflated(const Bytes& plain)
{
    pz::BinMem out;
    pz::ZCompressor deflater;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. A failure is
    // reported, but the test goes on with whatever out holds.
    EXPECT_TRUE(deflater.Init(pz::Zip::eLevelBest, false));
    EXPECT_TRUE(deflater.Compress(plain.data(), uint32(plain.size()), out, true));
    out.SeekStart();
    return out;
}

void PutLE32(Bytes& b, uint32 v)
{
    // Shifting puts the low byte first on every host: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8(v >> (8 * i)));
}

using Pair = std::pair<uint64, uint32>;
using PairList = std::vector<Pair>;
PairList Pairs(const TRouteHeaderLinks& links)
{
    // Copied into standard pairs, so that one check compares the whole list, order included.
    PairList out;
    for (const auto& p : links)
        out.push_back(Pair(p.first, p.second));
    return out;
}

using SerializerTest = qortest::PlatformTest;

TEST_F(SerializerTest, NavigationSettingsWordBits)
{
    const struct {
        const char* name;
        uint64 word;
        // With shifted set, the later fields lie one bit higher: unpaved moves from 11 to 12, and
        // the bit that turns accurate track match off from 19 to 20. That last bit has a reversed
        // sense, so a clear bit means true.
        bool shifted;
        // The two unit bits are not read as a plain number: 0x180 >> 7 is 3, yet the expected unit
        // is 2. Bit 7 alone gives 1, neither bit gives 0.
        int units;
        bool unpaved, accurate;
    } cases[] = {
        {"bits 7 and 8", 0x180, false, 2, false, true},
        {"bit 7 alone", 0x080, false, 1, false, true},
        {"unpaved at bit 11", 1u << 11, false, 0, true, true},
        {"shifted: bit 11 is carpool, not unpaved", 1u << 11, true, 0, false, true},
        {"shifted: unpaved at bit 12", 1u << 12, true, 0, true, true},
        {"bit 19 turns accurate track match off", 1u << 19, false, 0, false, false},
        {"shifted: bit 20 turns it off", 1u << 20, true, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeptPreferences p;
        qor::EUnitSystem units = qor::EMetric;
        EXPECT_TRUE(Serializer::LoadNavigationSettings(p, c.word, c.shifted, units));
        EXPECT_EQ(int(units), c.units);
        EXPECT_EQ(p.unpaved, c.unpaved);
        EXPECT_EQ(p.accurate, c.accurate);
        EXPECT_FALSE(p.motorways || p.tolls || p.ferries);
        EXPECT_EQ(p.mode, 0);
    }
    // Mode in bits 1-3, route type bit 1 at 14 (+1 shifted), traffic avoidance bit 0 at 10 (+1).
    KeptPreferences p;
    qor::EUnitSystem units = qor::EMetric;
    // Traced: 2 << 1 gives mode 2; the route type is 3, with 2 from bit 15 and 1 from bit 0 of the
    // word; bit 11 gives traffic avoidance 1.
    Serializer::LoadNavigationSettings(p, (2u << 1) | (1u << 15) | (1u << 11) | 1u, true, units);
    EXPECT_EQ(p.mode, 2);
    EXPECT_EQ(p.type, 3);
    EXPECT_EQ(p.traffic, 1);
}

TEST_F(SerializerTest, PublicTransportRecordRoundTrip)
{
    KeptPreferences in;
    in.algorithm = 1;
    in.sorting = 2;
    in.wheelchair = true;
    in.minTransfer = 7;
    in.walk = 900;
    in.kinds = 0x15;
    // A negative id and one too large for 16 bits show that sign and full width survive the trip.
    in.ids = {11, -2, 300000};
    pz::BinMem stream;
    ASSERT_TRUE(Serializer::SavePTSettings(in, stream));
    const Bytes bytes = Of(stream);
    ASSERT_EQ(bytes.size(), 45u) << "33 fixed bytes and 12 for the ids";
    // 0x0D is 1 + (2 << 1) + 8: the algorithm in bit 0, the strategy from bit 1 and wheelchair in
    // bit 3.
    EXPECT_EQ(bytes[0], 0x0D) << "arrival, strategy 2, wheelchair";
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 16), Bytes(8, 0xFF)) << "departure slot -1";
    // The id count is the last fixed byte and one byte wide, which is what limits a record to 255
    // ids.
    EXPECT_EQ(bytes[32], 3);

    KeptPreferences out;
    // Starts at 5, so that the -1 checked below must have been written by the load.
    pz::Time departure(int64(5));
    stream.SeekStart();
    ASSERT_TRUE(Serializer::LoadPTSettings(out, stream, departure));
    EXPECT_EQ(departure.GetTime(), -1) << "the raw time value -1";
    EXPECT_EQ(out.algorithm, 1);
    EXPECT_EQ(out.sorting, 2);
    EXPECT_TRUE(out.wheelchair);
    EXPECT_EQ(out.minTransfer, 7u);
    EXPECT_EQ(out.walk, 900u);
    EXPECT_EQ(out.kinds, 0x15);
    EXPECT_EQ(out.ids, in.ids);
}

TEST_F(SerializerTest, PublicTransportRecordFailures)
{
    // More ids than the one-byte count holds: refused before anything is written.
    KeptPreferences many;
    many.ids.assign(256, 1);
    pz::BinMem refused;
    EXPECT_FALSE(Serializer::SavePTSettings(many, refused));
    EXPECT_EQ(refused.GetSize(), 0);
    // The largest list that can be saved: 33 + 4 * 255 = 1053 bytes.
    many.ids.resize(255);
    pz::BinMem full;
    EXPECT_TRUE(Serializer::SavePTSettings(many, full));
    EXPECT_EQ(full.GetSize(), 33 + 4 * 255);

    // A record cut anywhere stops at the first failed read and sets nothing.
    KeptPreferences in;
    in.ids = {1, 2};
    in.walk = 50;
    pz::BinMem whole;
    ASSERT_TRUE(Serializer::SavePTSettings(in, whole));
    const Bytes bytes = Of(whole);
    // The whole record has 33 + 8 = 41 bytes. The cuts leave nothing, end before the departure
    // slot, end just before the count, keep the count but no ids, and drop only the last byte.
    for (size_t cut : {size_t(0), size_t(7), size_t(32), size_t(33), bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        pz::BinMem stream = Stream(Bytes(bytes.begin(), bytes.begin() + long(cut)));
        KeptPreferences out;
        pz::Time departure;
        EXPECT_FALSE(Serializer::LoadPTSettings(out, stream, departure));
        // The walk distance belongs to the fixed part, which is complete at cuts 33 and 40. It
        // must still be unset there, so the loader has to read everything before it calls the
        // first setter.
        EXPECT_EQ(out.walk, 0u);
        EXPECT_TRUE(out.ids.empty());
    }
    // A departure in the slot's low 32 bits is a UNIX time.
    Bytes timed = bytes;
    // 1700000000 is 0x6553F100, so the slot holds 00 F1 53 65 and then four zero bytes.
    const uint32 unix = 1700000000u;
    for (int i = 0; i < 8; ++i)
        timed[size_t(8 + i)] = i < 4 ? uint8(unix >> (8 * i)) : 0;
    pz::BinMem stream = Stream(timed);
    KeptPreferences out;
    pz::Time departure;
    ASSERT_TRUE(Serializer::LoadPTSettings(out, stream, departure));
    pz::Time expected;
    // The expected time goes through the platform's own conversion, so the test does not depend on
    // the scale of the raw value.
    expected.SetTimeFromAnsiTime(int32(unix), true);
    EXPECT_EQ(departure.GetTime(), expected.GetTime());
}

TEST_F(SerializerTest, RoutingInfoVersions)
{
    // Header, directions 1 and 2, two floats 0.5 and 90.0, then by version.
    const Bytes common = {0x01, 0x02, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0xB4, 0x42};
    // The first two bytes are the header. Its second byte tells the versions apart: 0x00 here,
    // 0x10 for version 1.
    Bytes v0 = {0x00, 0x00};
    v0.insert(v0.end(), common.begin(), common.end());
    // The bytes AA BB CC DD reach none of the fields checked below. The start link follows as low
    // word 0x1234 and high word 5.
    v0.insert(v0.end(), {0xAA, 0xBB, 0xCC, 0xDD, 0x34, 0x12, 0, 0, 5, 0, 0, 0});
    Bytes v1 = {0x00, 0x10};
    v1.insert(v1.end(), common.begin(), common.end());
    // Version 1 carries the end position 0.75 and end heading 180.0 ahead of both links. The eight
    // FF bytes at the end are an end link of -1.
    v1.insert(v1.end(), {0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x34, 0x43, 0x34, 0x12, 0, 0, 5, 0, 0, 0,
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    {
        TRoutingInfo info;
        pz::BinMem stream = Stream(v0);
        ASSERT_TRUE(Serializer::DecodeRoutingInfo(info, stream));
        EXPECT_EQ(info.m_version, 0);
        EXPECT_EQ(info.m_departureDirection, 1);
        EXPECT_EQ(info.m_destinationDirection, 2);
        EXPECT_EQ(info.nfMatchPositionOnLinkStart, 0.5f);
        EXPECT_EQ(info.nfMatchHeadingOnLinkStart, 90.0f);
        EXPECT_EQ(info.m_startLink, int64(0x0000000500001234));
        EXPECT_EQ(info.m_endPosition, PZ_FLOAT_ERR) << "version 0 carries no end link";
        EXPECT_EQ(info.m_endLink, -1);
    }
    {
        TRoutingInfo info;
        // 77 would survive if the decoder left the end link alone, so the -1 below must come from
        // the record.
        info.m_endLink = 77;
        pz::BinMem stream = Stream(v1);
        ASSERT_TRUE(Serializer::DecodeRoutingInfo(info, stream));
        EXPECT_EQ(info.m_version, 1);
        EXPECT_EQ(info.m_endPosition, 0.75f);
        EXPECT_EQ(info.m_endHeading, 180.0f);
        EXPECT_EQ(info.m_startLink, int64(0x0000000500001234));
        EXPECT_EQ(info.m_endLink, -1);
    }
    // Cuts at 0, 5 and so on up to 35 of 36 bytes; the last one lacks a single byte of the end
    // link.
    for (size_t cut = 0; cut < v1.size(); cut += 5) {
        TRoutingInfo info;
        pz::BinMem stream = Stream(Bytes(v1.begin(), v1.begin() + long(cut)));
        EXPECT_FALSE(Serializer::DecodeRoutingInfo(info, stream)) << cut;
    }
}

TEST_F(SerializerTest, HeaderLinks)
{
    // High word 5, low word 0x1234 passed backwards: (5 << 32) | 0x2469; turn cost 300.
    const Bytes golden = {0xE9, 0xC8, 0x80, 0x80, 0x50, 0xAC, 0x02};
    Bytes two = golden;
    // Link value 2 with cost 0. It is expected back as 2, so link values are absolute and not
    // differences from the pair before.
    two.insert(two.end(), {0x02, 0x00});
    const struct {
        const char* name;
        Bytes bytes;
        // A link value cut short ends the list and keeps the pairs before it. A link value whose
        // cost is cut or absent empties the list instead, even of the complete pair 2, 0 in the
        // last row.
        PairList links;
    } cases[] = {
        {"one pair", golden, {{(uint64(5) << 32) | 0x2469, 300u}}},
        {"two pairs", two, {{(uint64(5) << 32) | 0x2469, 300u}, {2, 0}}},
        {"empty", {}, {}},
        {"cut inside the second link value", Bytes{0xE9, 0xC8, 0x80, 0x80, 0x50, 0xAC, 0x02, 0x82},
         {{(uint64(5) << 32) | 0x2469, 300u}}},
        {"cut inside a turn cost", Bytes(golden.begin(), golden.end() - 1), {}},
        {"a link value without a cost", Bytes{0x02, 0x00, 0x04}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pz::BinMem stream = Stream(c.bytes);
        // The position is left at the end and the pairs are still expected, so the decoder must go
        // back to the start itself.
        stream.SeekEnd();
        const TRouteHeaderLinks links = Serializer::DecodeRouteHeaderLinks(stream);
        EXPECT_EQ(Pairs(links), c.links);
    }
}

class TrackTest : public SerializerTest {
protected:
    void SetUp() override
    {
        SerializerTest::SetUp();
        m_module = pz::make_shared<CRoutePreferencesModule>(nullptr);
        ASSERT_TRUE(m_module);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the module is released while the base fixture is still set up.
        m_module.reset();
        SerializerTest::TearDown();
    }
    // Points (10, 20), (13, 16), (12, 16); indexes 0 and 2.
    static Bytes Plain()
    {
        // Counts, first point and first index take four bytes each; the rest are varints. Point
        // differences are zigzag coded: 06 and 07 mean +3 and -4, which leads from (10, 20) to
        // (13, 16), and 01 and 00 mean -1 and 0, which leads to (12, 16).
        Bytes b;
        PutLE32(b, 3);
        PutLE32(b, 10);
        PutLE32(b, 20);
        b.insert(b.end(), {0x06, 0x07, 0x01, 0x00});
        PutLE32(b, 2);
        PutLE32(b, 0);
        // Index differences are not zigzag coded, unlike those of the points: 02 means +2 from
        // index 0.
        b.push_back(0x02);
        return b;
    }
    void Preload()
    {
        // A track of one point and one index, without altitudes, lets a test see whether decoding
        // replaced or cleared what the module held.
        TRouteTrackPoints points{pz::Vec2<int>(1, 1)};
        TRouteIndexList controls{0};
        m_module->SetTrackData(&points, &controls, nullptr, false);
    }
    const IRoutePreferencesData& Data() const { return m_module->data(); }
    pz::shared_ptr<CRoutePreferencesModule> m_module;
};

TEST_F(TrackTest, PointsIndexesAndAltitudes)
{
    // Altitudes 12.5 m, 10 m, 10.01 m.
    Bytes plain = Plain();
    // Zigzag differences in hundredths of a metre, starting from 0: C4 13 is 2500, so +1250 gives
    // 12.5 m; F3 03 is 499, so -250 gives 10 m; 02 is +1 and gives 10.01 m.
    plain.insert(plain.end(), {0xC4, 0x13, 0xF3, 0x03, 0x02});
    Preload();
    pz::BinMem stream = Deflated(plain);
    ASSERT_TRUE(Serializer::DecodeRouteTrack(*m_module, stream));
    ASSERT_TRUE(Data().GetTrack());
    const TRouteTrackPoints& points = *Data().GetTrack();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1], pz::Vec2<int>(13, 16));
    EXPECT_EQ(points[2], pz::Vec2<int>(12, 16));
    ASSERT_TRUE(Data().GetTrackCtrlPts());
    const std::vector<uint32> controls(Data().GetTrackCtrlPts()->begin(), Data().GetTrackCtrlPts()->end());
    EXPECT_EQ(controls, (std::vector<uint32>{0, 2}));
    ASSERT_TRUE(Data().GetTrackElevs());
    const std::vector<float> altitudes(Data().GetTrackElevs()->begin(), Data().GetTrackElevs()->end());
    EXPECT_EQ(altitudes, (std::vector<float>{12.5f, 10.0f, 10.01f}));
}

TEST_F(TrackTest, CutAndMissingParts)
{
    const Bytes plain = Plain();
    Bytes cutAltitudes = plain;
    // The top bit of F3 announces another byte that does not come. One incomplete altitude fails
    // the whole track, points included.
    cutAltitudes.insert(cutAltitudes.end(), {0xC4, 0x13, 0xF3});
    // Counts 0: the first point and index are still there.
    Bytes empty;
    PutLE32(empty, 0);
    PutLE32(empty, 10);
    PutLE32(empty, 20);
    PutLE32(empty, 0);
    PutLE32(empty, 9);
    // Four bytes shorter than the record above. The first index is required even when its count is
    // 0, so this one fails.
    Bytes withoutFirstIndex;
    PutLE32(withoutFirstIndex, 0);
    PutLE32(withoutFirstIndex, 10);
    PutLE32(withoutFirstIndex, 20);
    PutLE32(withoutFirstIndex, 0);
    // Counts far beyond what the bytes hold: read fails, nothing huge reserved.
    Bytes huge;
    PutLE32(huge, 0xFFFFFFFFu);
    PutLE32(huge, 10);
    PutLE32(huge, 20);
    const struct {
        const char* name;
        Bytes plain;
        bool ok;
        // Points left in the module after the call. A failed decode leaves 0 as well: the earlier
        // track does not come back.
        size_t points;
        bool altitudes;
    } cases[] = {
        {"no altitude part", plain, true, 3, false},
        {"altitudes cut", cutAltitudes, false, 0, false},
        {"counts 0", empty, true, 0, false},
        {"counts 0 without the first index", withoutFirstIndex, false, 0, false},
        {"a count beyond the bytes", huge, false, 0, false},
        {"cut inside a point", Bytes(plain.begin(), plain.begin() + 13), false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded again for each row, or a track cleared by the row before would let the clearing
        // check pass by itself.
        Preload();
        pz::BinMem stream = Deflated(c.plain);
        EXPECT_EQ(Serializer::DecodeRouteTrack(*m_module, stream), c.ok);
        const TRouteTrackPoints* points = Data().GetTrack();
        // A null track and an empty one both count as 0 points.
        EXPECT_EQ(points ? points->size() : 0u, c.points) << "the module's track is cleared first";
        EXPECT_EQ(Data().GetTrackElevs() != nullptr, c.altitudes);
    }
    Preload();
    pz::BinMem none;
    EXPECT_TRUE(Serializer::DecodeRouteTrack(*m_module, none));
    EXPECT_FALSE(Data().GetTrack()) << "empty input clears the track";
    Preload();
    // The low three bits of the first byte are all ones, which names deflate's reserved block type
    // 3, so inflating fails at once.
    pz::BinMem corrupt = Stream({0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(Serializer::DecodeRouteTrack(*m_module, corrupt));
}

TEST_F(SerializerTest, OriginalRouteLinks)
{
    // Link 0x0000000700000010 backwards with recalculation allowed: h = 0x10 << 3 | 4 | 2 | 1,
    // tile +7; then low word 0x1FFFFFFF (bit 28 set) along, same tile.
    const uint32 h1 = (0x10u << 3) | 7u;
    // This is 0xFFFFFFF8. Its low three bits are clear, so the link has no flags and no tile
    // difference follows it.
    const uint32 h2 = 0x1FFFFFFFu << 3;
    // Zigzag keeps small negative numbers short: 7 becomes 14 and -143 becomes 285.
    auto zz = [](int32 v) { return uint32((uint32(v) << 1) ^ uint32(v >> 31)); };
    auto varint = [](Bytes& b, uint32 v) {
        for (; v >= 0x80; v >>= 7)
            b.push_back(uint8(v | 0x80));
        b.push_back(uint8(v));
    };
    Bytes plain;
    varint(plain, zz(int32(h1)));
    varint(plain, zz(7));
    // The difference is taken between whole h values, low bits included, and wraps at 32 bits:
    // 0xFFFFFFF8 - 0x87 is -143 as an int32, so two bytes, 9D 02, are enough.
    varint(plain, zz(int32(h2 - h1)));
    TOrigRouteData route;
    // Four links beforehand, so that the size of 2 shows the list being replaced and not added to.
    route.m_links.resize(4);
    pz::BinMem stream = Deflated(plain);
    ASSERT_TRUE(Serializer::DecodeRouteLinks(route, stream));
    ASSERT_EQ(route.m_links.size(), 2u);
    EXPECT_EQ(route.m_links[0].m_linkId, 0x0000000700000010ull);
    EXPECT_EQ(route.m_links[0].m_flags, 3);
    // Only 29 bits of the low word travel. 0x1FFFFFFF comes back as 0xFFFFFFFF, while 0x10, with
    // bit 28 clear, comes back unchanged.
    EXPECT_EQ(route.m_links[1].m_linkId, 0x00000007FFFFFFFFull) << "bit 28 repeats into bits 29-31";
    EXPECT_EQ(route.m_links[1].m_flags, 0);

    const struct {
        const char* name;
        Bytes plain;
        // The place of the cut decides. An incomplete varint where a new link would begin counts
        // as the end and keeps the links before it; a link whose announced tile difference is
        // absent fails the call.
        bool ok;
        size_t links;
    } cases[] = {
        {"a cut first varint is dropped", Bytes{plain[0], plain[1], plain[2], 0x80}, true, 1},
        {"a cut tile difference fails", Bytes{plain[0], plain[1]}, false, 0},
    };
    // The rows above take h1 to be two bytes long, 8E 02, with the tile difference 0E third.
    // Another h1 could change that length and move the cuts elsewhere.
    ASSERT_EQ(plain[2], zz(7));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TOrigRouteData cut;
        pz::BinMem in = Deflated(c.plain);
        EXPECT_EQ(Serializer::DecodeRouteLinks(cut, in), c.ok);
        EXPECT_EQ(cut.m_links.size(), c.links);
    }
    pz::BinMem empty;
    // DecodeRouteTrack clears the track on empty input; this decoder leaves the two links from the
    // first part of the test in place.
    EXPECT_TRUE(Serializer::DecodeRouteLinks(route, empty));
    EXPECT_EQ(route.m_links.size(), 2u) << "empty input keeps the links";
    pz::BinMem corrupt = Stream({0xFF, 0x00, 0xFF});
    EXPECT_FALSE(Serializer::DecodeRouteLinks(route, corrupt));
}

} // namespace PreferencesSerializer_test
} // namespace
