// The terrain profile: filling over hand-computed links, the stream form's bytes, the totals
// between two distances, truncation and merge, climbs and steepness bands.
#include <Routing/TerrainProfile.h>

#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Routing/Dijkstra/DefRoutingParams.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/WalkEvalTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <cmath>
#include <vector>

namespace {
namespace TerrainProfile_test {

using TerrainProfileTest = qortest::PlatformTest;
using Bytes = std::vector<uint8_t>;
using Sample = CTerrainProfile::TElvSample;

std::vector<float> Elevations(const CTerrainProfile& p) { return std::vector<float>(p.GetElevations().begin(), p.GetElevations().end()); }

void Fill(CTerrainProfile& p, const std::vector<float>& elevations, int32 covered, uint32 residual = 0)
{
    p.m_elevations.clear();
    for (float e : elevations)
        p.m_elevations.push_back(e);
    p.m_coveredLength = covered;
    p.m_residualStart = residual;
    p.RebuildMinMax();
}

Bytes Serialized(const CTerrainProfile& p, bool* ok = nullptr)
{
    pz::BinMem out;
    const bool written = p.Serialize(out);
    if (ok)
        *ok = written;
    const uint8_t* data = out.GetBuffer();
    return data ? Bytes(data, data + out.GetSize()) : Bytes();
}

bool Deserialized(CTerrainProfile& p, const Bytes& bytes, unsigned covered)
{
    uint8_t none = 0;
    pz::BinMem in(bytes.empty() ? &none : const_cast<uint8_t*>(bytes.data()), bytes.size(), false);
    return p.Deserialize(in, covered);
}

// ---------------------------------------------------------------------------------------------
// Filling

// Three links at spacing 10 with minimum variation 6, each sample computed by hand:
//   A 25 m, all of it, samples (100 @ 0) (110 @ 20): 100 @ 0, 105 @ 10, 110 @ 20 (at the last
//     sample), next at 30 > 25: pending 110, residual 5.
//   B 40 m from 50 %, samples (110 @ 0) (100 @ 10) (123 @ 30): p 25 -> 117.25, 35 -> 123 (past
//     the last), pending 123, residual 5.
//   C 30 m, samples (90 @ 10) (80 @ 20) (77 @ 35): p 5 -> 90 (before the first), 15 -> 85,
//     25 -> 79, pending 77 (next at 35 > 30: the last sample), residual 5.
// Totals under the rule: up 10 (110) + 7.25 (117.25); down 27.25 (90) + 11 (79); 105, 123 and 85
// are within 6 of their reference. Finish adds 77 - 79 without the rule.
TEST_F(TerrainProfileTest, FillingSamplesLinksByHand)
{
    CTerrainProfile p(10, 6.0f);
    const Sample a[] = {{100.0f, 0.0f}, {110.0f, 20.0f}};
    const Sample b[] = {{110.0f, 0.0f}, {100.0f, 10.0f}, {123.0f, 30.0f}};
    const Sample c[] = {{90.0f, 10.0f}, {80.0f, 20.0f}, {77.0f, 35.0f}};
    p.Add(25, 0.0f, 100.0f, a, 2);
    EXPECT_EQ(p.GetRezidualStartLength(), 5u);
    EXPECT_EQ(p.GetCoveredLength(), 25);
    p.Add(40, 50.0f, 100.0f, b, 3);
    p.Add(30, 0.0f, 100.0f, c, 3);
    EXPECT_EQ(p.GetRezidualStartLength(), 5u);
    EXPECT_EQ(p.GetCoveredLength(), 75);
    EXPECT_FLOAT_EQ(p.GetTotalUp(), 17.25f);
    EXPECT_FLOAT_EQ(p.GetTotalDown(), 38.25f);

    qortest::ScopedCaptureLog log;
    p.Finish();
    const std::vector<float> expected = {100, 105, 110, 117.25f, 123, 90, 85, 79, 77};
    ASSERT_EQ(Elevations(p).size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(Elevations(p)[i], expected[i]) << "sample " << i;
    EXPECT_EQ(p.GetRezidualStartLength(), 0u);
    EXPECT_FLOAT_EQ(p.GetTotalUp(), 17.25f);
    EXPECT_FLOAT_EQ(p.GetTotalDown(), 40.25f);
    EXPECT_FLOAT_EQ(p.GetMaxElevation(), 123.0f);
    EXPECT_EQ(p.GetMaxElevationIdx(), 4u);
    // The final sample does not move the minimum.
    EXPECT_FLOAT_EQ(p.GetMinElevation(), 79.0f);
    EXPECT_EQ(p.GetMinElevationIdx(), 7u);
    // Nine samples: one block of 128 (512 bytes) and the map's one entry (8).
    const auto lines = log.Matching("Terrain profile mem size");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eInfo);
    EXPECT_NE(lines[0].text.find("<Routing><"), std::string::npos);
    EXPECT_NE(lines[0].text.find("> Terrain profile mem size: 0.51 KB"), std::string::npos) << lines[0].text;
}

TEST_F(TerrainProfileTest, ExtremesAtOrBelowZeroAndRepeatedValues)
{
    CTerrainProfile p(10, 0.5f);
    Fill(p, {-5.0f, -2.0f, -9.0f, -2.0f, -9.0f}, 40);
    // The maximum starts below every elevation; the first occurrence wins.
    EXPECT_FLOAT_EQ(p.GetMaxElevation(), -2.0f);
    EXPECT_EQ(p.GetMaxElevationIdx(), 1u);
    EXPECT_FLOAT_EQ(p.GetMinElevation(), -9.0f);
    EXPECT_EQ(p.GetMinElevationIdx(), 2u);
}

TEST_F(TerrainProfileTest, GentleProfileCountsOnlyTheFinalStep)
{
    // Never more than 1 m from the reference: only the last step against it counts.
    CTerrainProfile p(10, 1.0f);
    Fill(p, {10.0f, 10.8f, 10.2f, 10.9f, 10.5f}, 40);
    EXPECT_FLOAT_EQ(p.GetTotalUp(), 0.5f);
    EXPECT_FLOAT_EQ(p.GetTotalDown(), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Stream form

TEST_F(TerrainProfileTest, StreamFormBytesAndRoundTrip)
{
    struct Case {
        std::vector<float> elevations;
        Bytes bytes;
    } cases[] = {
        {{1.5f, 1.2f, 3.0f}, {0xAC, 0x02, 0x3B, 0xE8, 0x02}},
        {{}, {}},
        // Truncated toward zero: -0.019 m is 1 cm down, zigzag 1.
        {{-0.019f, 0.0f}, {0x01, 0x02}},
        {{0.0f, 0.0f, 21474836.0f}, {0x00, 0x00, 0xA0, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : cases) {
        CTerrainProfile p(20, 0.0f);
        Fill(p, c.elevations, 100);
        bool ok = false;
        EXPECT_EQ(Serialized(p, &ok), c.bytes) << c.elevations.size() << " samples";
        EXPECT_TRUE(ok);
        if (c.bytes.empty())
            continue;
        CTerrainProfile back(20, 0.0f);
        ASSERT_TRUE(Deserialized(back, c.bytes, 300));
        ASSERT_EQ(back.GetElevations().size(), c.elevations.size());
        for (size_t i = 0; i < c.elevations.size(); ++i)
            EXPECT_NEAR(back.GetElevations()[i], c.elevations[i], 0.01f);
        EXPECT_EQ(back.GetCoveredLength(), 300);
        EXPECT_EQ(back.GetRezidualStartLength(), 0u);
    }
}

// A memory stream of a derived type: its own byte operations must be the ones used.
class CountingMem : public pz::BinMem {
public:
    using pz::BinMem::BinMem;
    using pz::BinMem::Read;
    using pz::BinMem::Write;
    bool Write(unsigned char v) override { return ++writes, pz::BinMem::Write(v); }
    bool Read(unsigned char& v) override { return ++reads, pz::BinMem::Read(v); }
    int writes = 0, reads = 0;
};

TEST_F(TerrainProfileTest, StreamFormOverStoreBlocksCutAtTheFront)
{
    // 400 samples over several store blocks with varints of one to three bytes; the cut leaves
    // the first block starting part-way.
    std::vector<float> samples;
    for (int k = 0; k < 400; ++k)
        samples.push_back(float(100.0 + 90.0 * std::sin(k * 0.37) + (k % 7) * 0.01));
    CTerrainProfile p(20, 0.5f);
    Fill(p, samples, 20 * 399);
    p.Truncate(20 * 399, 20 * 399 - 20 * 50);
    ASSERT_EQ(p.GetElevations().size(), 350u);
    const std::vector<float> rest(samples.begin() + 50, samples.end());
    Bytes expected;
    int32 previous = 0;
    for (float e : rest) {
        const int32 c = int32(double(e) * 100.0);
        uint32 v = (uint32(c - previous) << 1) ^ uint32((c - previous) >> 31);
        previous = c;
        for (; v >= 0x80; v >>= 7)
            expected.push_back(uint8_t(v | 0x80));
        expected.push_back(uint8_t(v));
    }
    EXPECT_EQ(Serialized(p), expected);
    CountingMem counted;
    ASSERT_TRUE(p.Serialize(counted));
    EXPECT_EQ(counted.writes, int(expected.size()));
    ASSERT_EQ(Bytes(counted.GetBuffer(), counted.GetBuffer() + counted.GetSize()), expected);

    // Read back through both kinds of stream: the same samples, and the extremes and totals of a
    // profile filled with them directly.
    CTerrainProfile filled(20, 0.5f);
    Fill(filled, rest, 100);
    CTerrainProfile back(20, 0.5f);
    ASSERT_TRUE(Deserialized(back, expected, 100));
    counted.SeekStart();
    CTerrainProfile backCounted(20, 0.5f);
    ASSERT_TRUE(backCounted.Deserialize(counted, 100));
    EXPECT_EQ(counted.reads, int(expected.size()) + 1);
    for (const CTerrainProfile* q : {&back, &backCounted}) {
        ASSERT_EQ(q->GetElevations().size(), rest.size());
        for (size_t i = 0; i < rest.size(); ++i)
            ASSERT_NEAR(q->GetElevations()[i], rest[i], 0.01f) << i;
        EXPECT_EQ(q->GetMinElevationIdx(), filled.GetMinElevationIdx());
        EXPECT_EQ(q->GetMaxElevationIdx(), filled.GetMaxElevationIdx());
        EXPECT_NEAR(q->GetTotalUp(), filled.GetTotalUp(), 0.5f);
        EXPECT_NEAR(q->GetTotalDown(), filled.GetTotalDown(), 0.5f);
    }
    // The cut profile's own extremes are those of its samples.
    EXPECT_EQ(p.GetMinElevationIdx(), filled.GetMinElevationIdx());
    EXPECT_EQ(p.GetMaxElevationIdx(), filled.GetMaxElevationIdx());
}

TEST_F(TerrainProfileTest, SerializeReportsAFailingWrite)
{
    CTerrainProfile p(20, 0.0f);
    Fill(p, {1.5f, 1.2f, 3.0f}, 40);
    // Room for the first two values only: the third's first byte fails.
    unsigned char room[3];
    pz::BinMem out(room, sizeof room, true);
    EXPECT_FALSE(p.Serialize(out));
}

TEST_F(TerrainProfileTest, DeserializeReadsWhatTheBytesHold)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::vector<float> elevations;
    } cases[] = {
        {"a value cut by the end is dropped", {0xAC, 0x02, 0x3B, 0xE8}, true, {1.5f, 1.2f}},
        {"no bytes", {}, false, {}},
        {"no whole first value", {0xAC}, false, {}},
        {"five bytes, 32 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, true, {-21474836.48f}},
        {"bits above 32 in the fifth byte", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, false, {}},
        {"more than five bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, false, {}},
        {"an overlong value after good ones", {0x02, 0x80, 0x80, 0x80, 0x80, 0x40}, false, {}},
        // 2147483647 cm, then one more: the running value wraps to -2^31.
        {"running value wraps", {0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x02}, true, {21474836.47f, -21474836.48f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTerrainProfile p(20, 0.0f);
        Fill(p, {7.0f}, 10);
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Deserialized(p, c.bytes, 500), c.ok);
        if (!c.ok) {
            // A refused stream leaves the profile as it was.
            EXPECT_EQ(Elevations(p), std::vector<float>{7.0f});
            EXPECT_TRUE(log.Matching("Terrain profile mem size").empty());
            continue;
        }
        EXPECT_EQ(Elevations(p), c.elevations);
        const auto lines = log.Matching("Terrain profile mem size: ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find("> Terrain profile mem size: 520"), std::string::npos) << lines[0].text;
    }
}

TEST_F(TerrainProfileTest, DeserializeRebuildsTotalsAndExtremes)
{
    CTerrainProfile p(10, 1.0f);
    // 100, 103, 102.5, 98: up 3, down 5 (102.5 within 1 of 103), final step 0.
    ASSERT_TRUE(Deserialized(p, {0xA0, 0x9C, 0x01, 0xD8, 0x04, 0x63, 0x83, 0x07}, 30));
    EXPECT_EQ(Elevations(p), (std::vector<float>{100.0f, 103.0f, 102.5f, 98.0f}));
    EXPECT_FLOAT_EQ(p.GetTotalUp(), 3.0f);
    EXPECT_FLOAT_EQ(p.GetTotalDown(), 5.0f);
    EXPECT_EQ(p.GetMaxElevationIdx(), 1u);
    EXPECT_EQ(p.GetMinElevationIdx(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Totals between two distances

TEST_F(TerrainProfileTest, TotalUpDownBetweenTwoDistances)
{
    // Spacing 10, minimum variation 3, samples 0 10 12 4 8.
    struct Case {
        uint32 residual;
        int from, to;
        float up, down;
    } cases[] = {
        // Start 5 between 0 and 10; 10 (+5) counts, 12 does not, 4 (-6) counts; end 6 between
        // 4 and 8, +2 without the rule.
        {0, 5, 35, 7.0f, 6.0f},
        // The same stretch of samples with the first lying 5 m before the start.
        {5, 0, 30, 7.0f, 6.0f},
        // Within one spacing: start 2, end 8, one step.
        {0, 2, 8, 6.0f, 0.0f},
        // The whole profile: to = covered length reaches the last sample, +4 without the rule.
        {0, 0, 40, 14.0f, 6.0f},
        {0, -1, 20, 0.0f, 0.0f},
        {0, 20, 20, 0.0f, 0.0f},
        {0, 0, 41, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CTerrainProfile p(10, 3.0f);
        Fill(p, {0.0f, 10.0f, 12.0f, 4.0f, 8.0f}, 40, c.residual);
        const pz::pair<float, float> r = p.GetTotalUpDown(c.from, c.to);
        EXPECT_FLOAT_EQ(r.first, c.up) << c.from << ".." << c.to << " residual " << c.residual;
        EXPECT_FLOAT_EQ(r.second, c.down) << c.from << ".." << c.to << " residual " << c.residual;
    }
}

TEST_F(TerrainProfileTest, ShortDecodedProfileReadsOnlyItsSamples)
{
    // Three samples for 1000 m: the last one stands for the rest.
    CTerrainProfile p(10, 0.0f);
    ASSERT_TRUE(Deserialized(p, {0x00, 0xD0, 0x0F, 0xD0, 0x0F}, 1000));
    const pz::pair<float, float> r = p.GetTotalUpDown(0, 1000);
    EXPECT_FLOAT_EQ(r.first, 20.0f);
    EXPECT_FLOAT_EQ(r.second, 0.0f);
    EXPECT_FLOAT_EQ(p.GetTotalUpDown(990, 1000).first, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Truncate and merge

uint32 DetailNumber(const pz::Exception& e, int k)
{
    uint32 v;
    std::memcpy(&v, e.m_Details + 4 * k, 4);
    return v;
}

TEST_F(TerrainProfileTest, TruncateDropsTheFrontAndLeavesTheRest)
{
    struct Case {
        unsigned previous, next;
        size_t dropped;
        uint32 residual;
    } cases[] = {{1000, 700, 15, 0}, {1000, 690, 15, 10}, {1000, 1000, 0, 0}, {1000, 0, 50, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.next);
        // 51 samples at spacing 20: 1000 m; the lowest point lies in the front.
        std::vector<float> samples;
        for (int k = 0; k <= 50; ++k)
            samples.push_back(k == 3 ? 1.0f : 100.0f + float(k));
        CTerrainProfile p(20, 0.0f);
        Fill(p, samples, 1000);
        pz::Exception* record = pz::Platform::GetLastErrorData();
        ASSERT_NE(record, nullptr);
        p.Truncate(c.previous, c.next);
        ASSERT_EQ(p.GetElevations().size(), 51 - c.dropped);
        EXPECT_FLOAT_EQ(p.GetElevations().front(), samples[c.dropped]);
        EXPECT_EQ(p.GetRezidualStartLength(), c.residual);
        EXPECT_EQ(p.GetCoveredLength(), int32(c.next));
        EXPECT_FLOAT_EQ(p.GetMinElevation(), c.dropped > 3 ? samples[c.dropped] : 1.0f);
        EXPECT_FLOAT_EQ(p.GetMaxElevation(), 150.0f);
        // Reset after the cut; the packet's bytes past the emptied first one still tell what it held.
        EXPECT_EQ(record->m_Type, pz::Exception::eNoError);
        const uint32 cut = c.previous - c.next;
        const uint32 numbers[7] = {c.previous, c.next, 0, cut, uint32(c.dropped), 51, c.residual};
        EXPECT_EQ(DetailNumber(*record, 0) >> 8, numbers[0] >> 8);
        for (int k = 1; k < 7; ++k)
            EXPECT_EQ(DetailNumber(*record, k), numbers[k]) << "number " << k;
    }
}

TEST_F(TerrainProfileTest, TruncateCountsTheResidual)
{
    // Residual 10: 1000 + 10 - 700 = 310 m cut, 15 samples and 10 m left.
    CTerrainProfile p(20, 0.0f);
    Fill(p, std::vector<float>(52, 5.0f), 1000, 10);
    p.Truncate(1000, 700);
    EXPECT_EQ(p.GetElevations().size(), 37u);
    EXPECT_EQ(p.GetRezidualStartLength(), 10u);
}

TEST_F(TerrainProfileTest, MergeJoinsByItsThreeSteps)
{
    // This: 0 10 20 30 over 30 m. Other: 100 110 over 15 m with its first sample 4 m before its
    // start. c = 30 - 4 - 10 = 16: 16 (from 10 and 20 at 6/10), then c = 6: 6 (0 and 10), then
    // this profile's first sample; residual 4.
    CTerrainProfile p(10, 0.0f), other(10, 0.0f);
    Fill(p, {0.0f, 10.0f, 20.0f, 30.0f}, 30);
    Fill(other, {100.0f, 110.0f}, 15, 4);
    p.Merge(other);
    EXPECT_EQ(Elevations(p), (std::vector<float>{0.0f, 6.0f, 16.0f, 100.0f, 110.0f}));
    EXPECT_EQ(Elevations(other), (std::vector<float>{0.0f, 10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(p.GetRezidualStartLength(), 4u);
    EXPECT_EQ(p.GetCoveredLength(), 45);
    EXPECT_FLOAT_EQ(p.GetMaxElevation(), 110.0f);
    EXPECT_EQ(p.GetMaxElevationIdx(), 4u);
    EXPECT_FLOAT_EQ(p.GetTotalUp(), 110.0f);
}

// ---------------------------------------------------------------------------------------------
// Climbs

// The built-in records, made before the tuned copy that reads them.
struct DefaultParams {
    CDefRoutingParams m_defaults;
};

// Car, pedestrian and bicycle records of their own, on the built-in others.
class ClimbParams : private DefaultParams, public qortest::TunedRoutingParams {
public:
    ClimbParams() : TunedRoutingParams(m_defaults) { car = m_defaults.GetCarParams(); }
    const TCarParams& GetCarParams() const override { return car; }
    static IRoutingParameters::TClimbCategParams Climb(std::vector<IRoutingParameters::TClimbCategParams::TCriterion> criteria)
    {
        IRoutingParameters::TClimbCategParams c;
        for (const auto& k : criteria)
            c.m_criteria.push_back(k);
        c.m_windowLengthM = 200;
        c.m_minGradePercent = 3;
        return c;
    }
    TCarParams car;
};

// Elevations from 100 m by interval rises in centimetres, spacing 10.
struct Rises {
    std::vector<int> cm;
    Rises& Add(int count, int rise)
    {
        cm.insert(cm.end(), size_t(count), rise);
        return *this;
    }
};

void FillRises(CTerrainProfile& p, const Rises& r)
{
    std::vector<float> e = {100.0f};
    for (int d : r.cm)
        e.push_back(e.back() + float(d) / 100.0f);
    Fill(p, e, int32(r.cm.size() * 10));
}

struct ClimbRow {
    const char* name;
    Rises rises;
    std::vector<IRoutingParameters::TClimbCategParams::TCriterion> criteria;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> categories;
    std::vector<float> grades;
};

TEST_F(TerrainProfileTest, ClimbSectionsFromTheWindowWalk)
{
    using C = IRoutingParameters::TClimbCategParams::TCriterion;
    const std::vector<C> rated = {{500, 8, 3}, {200, 10, 2}, {100, 5, 1}};
    // Window 200 m of 20 intervals at spacing 10, minimum window grade 3 % (600 cm a window).
    const ClimbRow rows[] = {
        {"a climb of exactly W is dropped", Rises().Add(30, 0).Add(20, 100).Add(40, 0), rated, {}, {}, {}},
        {"the first matching criterion rates it", Rises().Add(30, 0).Add(21, 100).Add(40, 0), rated, {{300, 510}}, {2}, {10.0f}},
        {"a criterion short of the grade passes to the next", Rises().Add(30, 0).Add(21, 100).Add(40, 0),
         {{200, 11, 2}, {100, 5, 1}}, {{300, 510}}, {1}, {10.0f}},
        {"no criterion accepts it", Rises().Add(30, 0).Add(21, 100).Add(40, 0), {{500, 1, 9}}, {}, {}, {}},
        {"intervals of at most 50 cm are trimmed at both ends",
         Rises().Add(30, 0).Add(4, 50).Add(25, 100).Add(4, 50).Add(30, 0), {{0, 0, 4}}, {{340, 590}}, {4}, {10.0f}},
        {"two climbs over W, 30 m apart, become one",
         Rises().Add(30, 0).Add(25, 100).Add(3, -1000).Add(25, 100).Add(30, 0), {{0, 0, 7}}, {{300, 830}}, {7}, {2000.0f / 530.0f}},
        {"a climb open at the end runs to the covered length", Rises().Add(30, 0).Add(30, 100), {{0, 0, 5}}, {{300, 600}}, {5}, {10.0f}},
    };
    for (const ClimbRow& row : rows) {
        SCOPED_TRACE(row.name);
        ClimbParams params;
        params.car.m_climb = ClimbParams::Climb(row.criteria);
        CTerrainProfile p(10, 0.0f);
        FillRises(p, row.rises);
        const pz::deque<ITerrainProfile::TClimbSection>& climbs = p.GetClimbSections(params, 0);
        ASSERT_EQ(climbs.size(), row.ranges.size());
        for (size_t i = 0; i < climbs.size(); ++i) {
            EXPECT_EQ(climbs[i].m_range.low, row.ranges[i].first);
            EXPECT_EQ(climbs[i].m_range.high, row.ranges[i].second);
            EXPECT_EQ(climbs[i].m_category, row.categories[i]);
            EXPECT_NEAR(climbs[i].m_grade, row.grades[i], 1e-4);
        }
    }
}

TEST_F(TerrainProfileTest, ClimbSectionsTakeTheModesRecordAndKeepTheFirstResult)
{
    using C = IRoutingParameters::TClimbCategParams::TCriterion;
    const Rises climb = Rises().Add(30, 0).Add(21, 100).Add(40, 0);
    // Mode -> the category its record gives; -1 none.
    const std::pair<int, int> modes[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, -1}, {-1, -1}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.first);
        ClimbParams params;
        params.car.m_climb = ClimbParams::Climb({C{0, 0, 1}});
        params.pedestrian.m_climb = ClimbParams::Climb({C{0, 0, 2}});
        params.bike.m_climb = ClimbParams::Climb({C{0, 0, 3}});
        CTerrainProfile p(10, 0.0f);
        FillRises(p, climb);
        const pz::deque<ITerrainProfile::TClimbSection>& first = p.GetClimbSections(params, m.first);
        if (m.second < 0) {
            EXPECT_TRUE(first.empty());
        } else {
            ASSERT_EQ(first.size(), 1u);
            EXPECT_EQ(first[0].m_category, m.second);
        }
        // Kept whatever the later arguments.
        const pz::deque<ITerrainProfile::TClimbSection>& again = p.GetClimbSections(params, m.first == 4 ? 0 : 4);
        EXPECT_EQ(&again, &first);
        EXPECT_EQ(again.size(), m.second < 0 ? 0u : 1u);
    }
}

// ---------------------------------------------------------------------------------------------
// Steepness bands

std::vector<std::pair<int, int>> Steep(const CTerrainProfile& p, std::vector<float> thresholds, unsigned window)
{
    pz::vector<float> t;
    for (float v : thresholds)
        t.push_back(v);
    std::vector<std::pair<int, int>> out;
    for (const ITerrainProfile::TSteepSection& s : p.GetSteepSections(t, window))
        out.emplace_back(s.m_start, s.m_category);
    return out;
}

TEST_F(TerrainProfileTest, SteepSectionsKeepABandWithinItsHysteresis)
{
    // Spacing 100: a rise of x m is a slope of x %. Slopes 0 3.5 1.5 6.5 7.5 5.5 4.5 0.5 2.5 with
    // thresholds 2 and 6: band 0 holds (..., 3), band 1 [1, 7), band 2 [5, ...).
    CTerrainProfile p(100, 0.0f);
    Fill(p, {100, 100, 103.5f, 105, 111.5f, 119, 124.5f, 129, 129.5f, 132}, 900);
    const std::vector<std::pair<int, int>> bands = {{0, 0}, {100, 1}, {400, 2}, {600, 1}, {700, 0}};
    struct Case {
        unsigned window;
        std::vector<float> thresholds;
        std::vector<std::pair<int, int>> sections;
    } cases[] = {
        // A window of one spacing, or under two, leaves the slopes unsmoothed.
        {100, {2, 6}, bands},
        {150, {6, 2}, bands},
        {0, {2, 6}, bands},
        // Rebuilt at every call: no thresholds, one band.
        {100, {}, {{0, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Steep(p, c.thresholds, c.window), c.sections) << "window " << c.window;
}

TEST_F(TerrainProfileTest, SteepSectionsOfAFlatProfile)
{
    CTerrainProfile p(20, 0.0f);
    Fill(p, std::vector<float>(30, 250.0f), 580);
    EXPECT_EQ(Steep(p, {2, 6}, 200), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(Steep(p, {-4, -1, 3}, 200), (std::vector<std::pair<int, int>>{{0, 2}}));
    CTerrainProfile lone(20, 0.0f);
    Fill(lone, {250.0f}, 0);
    EXPECT_TRUE(Steep(lone, {2}, 200).empty());
}

TEST_F(TerrainProfileTest, SteepSectionsSmoothOverTheWindow)
{
    // One steep interval among flat ones: window 300 m at spacing 100 averages each slope with
    // the one before it, so the 10 % step shows as 5 % over two slopes.
    CTerrainProfile p(100, 0.0f);
    Fill(p, {0, 0, 0, 10, 10, 10, 10}, 600);
    EXPECT_EQ(Steep(p, {3, 6}, 300), (std::vector<std::pair<int, int>>{{0, 0}, {200, 1}, {400, 0}}));
    EXPECT_EQ(Steep(p, {3, 6}, 100), (std::vector<std::pair<int, int>>{{0, 0}, {200, 2}, {300, 0}}));
}

} // namespace TerrainProfile_test
} // namespace
