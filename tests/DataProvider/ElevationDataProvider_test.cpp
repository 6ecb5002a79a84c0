#include <DataProvider/DataProviderController.h>
#include <DataProvider/ElevationDataProvider.h>
#include <PayloadWriter/ElevationTileWriter.h>
#include <Platform/Utils/Platform.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
namespace ElevationDataProvider_test {

using Provider = dp::CElevationDataProvider;
using Tile = Provider::CElevationTile;
using payloadwriter::WriteElevationPayload;
using payloadwriter::WriteElevationRecord;
using payloadwriter::WriteStoredElevation;

// Rice parameter and precision per level, typed from the format's table.
const uint32_t kRiceK[18] = {5, 5, 5, 5, 5, 5, 4, 3, 3, 2, 2, 2, 1, 1, 1, 1, 1, 1};
const uint32_t kPrecision[18] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 2};

dp::TTileId TileAt(uint32_t level) { return qttools::TTileIdOps64::BuildID64(0, 0, level); }

std::string Bytes(const pz::BinMem& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()), static_cast<size_t>(m.GetSize()));
}

pz::BinMem View(const std::string& s)
{
    return pz::BinMem(const_cast<char*>(s.data()), static_cast<unsigned long>(s.size()), false);
}

class ElevationTest : public qortest::PlatformTest {
protected:
    pz::Exception LastError() const { return *pz::Platform::GetLastErrorData(); }
    Provider m_provider;
};

// Golden bytes: a level-0 tile of N = 2, r0 = 5 and zero residuals; every sample is 5 + 432.
TEST_F(ElevationTest, GoldenRecordBothWays)
{
    const std::string in("\x03\x08\x80\x01\x1A\x07\x04\x00\x02\x0A\x00\x00\x00\x04", 14);
    std::string stored("\x04\x00\x02", 3);
    stored.resize(16, '\0');
    stored += std::string("\xB5\x01\xB5\x01\xB5\x01\xB5\x01", 8);
    const std::string out = std::string("\x03\x08\x80\x01\x1A\x18", 6) + stored + "\x04";

    EXPECT_EQ(WriteElevationRecord(0x80, "", WriteElevationPayload(2, 0, 1, {437, 437, 437, 437}, 5, 0)), in);
    EXPECT_EQ(WriteStoredElevation(2, 0, 1, {437, 437, 437, 437}), stored);
    const pz::pair<pz::BinMem, bool> repacked = m_provider.RepackTileData(View(in));
    ASSERT_TRUE(repacked.second);
    EXPECT_EQ(Bytes(repacked.first), out);
}

// Golden bytes with residuals of both signs, long and short quotients and every predictor case:
// a level-7 tile (k = 3, p = 0) of N = 3, minimum -5, maximum 30; residuals 8, 5, -3, -4, 9, -3,
// -2, 11, -154.
TEST_F(ElevationTest, GoldenRiceCodedPayloadBothWays)
{
    const std::vector<int16_t> samples = {440, 445, 447, 436, 450, 449, 430, 455, 300};
    const std::string payload("\x06\x09\x3C\x10\x49\x7D\x52\x9B\xFF\xFF\xFF\xFF\x7F\x03", 14);
    std::string stored("\x06\x09\x3C", 3);
    stored.resize(16, '\0');
    stored += std::string("\xB8\x01\xBD\x01\xBF\x01\xB4\x01\xC2\x01\xC1\x01\xAE\x01\xC7\x01\x2C\x01", 18);

    EXPECT_EQ(WriteElevationPayload(3, -5, 30, samples, 3, 0), payload);
    EXPECT_EQ(WriteStoredElevation(3, -5, 30, samples), stored);
    const pz::pair<pz::BinMem, bool> repacked = m_provider.RepackTileData(View(WriteElevationRecord(TileAt(7), "", payload)));
    ASSERT_TRUE(repacked.second);
    EXPECT_EQ(Bytes(repacked.first), WriteElevationRecord(TileAt(7), "", stored));
}

// Synthetic terrain at every level, through the writer's encoder and our repacking.
TEST_F(ElevationTest, RepackingRestoresTheSamplesAtEveryLevel)
{
    struct Terrain {
        const char* name;
        int32_t n;
        int16_t (*sample)(int32_t y, int32_t x, uint32_t p);
    };
    const Terrain terrains[] = {
        {"ramp", 65, [](int32_t y, int32_t x, uint32_t p) { return int16_t((432 + 3 * x + 5 * y) << p); }},
        {"noise", 33, [](int32_t y, int32_t x, uint32_t p) { return int16_t(((432 + (x * 7919 + y * 104729) % 300)) << p); }},
        {"cliff", 17, [](int32_t y, int32_t x, uint32_t p) { return int16_t((x < 8 ? 432 : 432 + 4000 + y) << p); }},
        // Above 7,759.75 m at precision 2 the samples wrap; the predictor wraps alike.
        {"high", 9, [](int32_t y, int32_t x, uint32_t p) { return int16_t(uint16_t((432 + 7800 + x + y) << p)); }},
        {"single", 1, [](int32_t, int32_t, uint32_t p) { return int16_t(500 << p); }},
    };
    for (uint32_t level = 0; level < 18; ++level)
        for (const Terrain& t : terrains) {
            std::vector<int16_t> samples;
            for (int32_t y = 0; y < t.n; ++y)
                for (int32_t x = 0; x < t.n; ++x)
                    samples.push_back(t.sample(y, x, kPrecision[level]));
            const std::string block(32, '\x11');
            const std::string in = WriteElevationRecord(
                TileAt(level), block, WriteElevationPayload(t.n, -5, 8000, samples, kRiceK[level], kPrecision[level]));
            const pz::pair<pz::BinMem, bool> repacked = m_provider.RepackTileData(View(in));
            ASSERT_TRUE(repacked.second) << t.name << " level " << level;
            EXPECT_EQ(Bytes(repacked.first), WriteElevationRecord(TileAt(level), block, WriteStoredElevation(t.n, -5, 8000, samples)))
                << t.name << " level " << level;
        }
}

TEST_F(ElevationTest, BlockWhoseFirstEightBytesAreZeroIsDropped)
{
    const std::string payload = WriteElevationPayload(1, 0, 0, {432}, 5, 0);
    const std::string zeroHead = std::string(8, '\0') + std::string(24, '\x22');
    const pz::pair<pz::BinMem, bool> repacked = m_provider.RepackTileData(View(WriteElevationRecord(0x80, zeroHead, payload)));
    ASSERT_TRUE(repacked.second);
    EXPECT_EQ(Bytes(repacked.first), WriteElevationRecord(0x80, "", WriteStoredElevation(1, 0, 0, {432})));
}

// The block is 32 bytes or nothing: one of another length is dropped and the tile kept.
TEST_F(ElevationTest, BlockOfAnotherLengthIsDropped)
{
    const std::string payload = WriteElevationPayload(1, 0, 0, {432}, 5, 0);
    for (const size_t length : {16u, 40u}) {
        const pz::pair<pz::BinMem, bool> repacked =
            m_provider.RepackTileData(View(WriteElevationRecord(0x80, std::string(length, '\x22'), payload)));
        ASSERT_TRUE(repacked.second) << length;
        EXPECT_EQ(Bytes(repacked.first), WriteElevationRecord(0x80, "", WriteStoredElevation(1, 0, 0, {432}))) << length;
    }
}

TEST_F(ElevationTest, EmptyInputIsEmptyAndTrue)
{
    const pz::pair<pz::BinMem, bool> repacked = m_provider.RepackTileData(pz::BinMem());
    EXPECT_TRUE(repacked.second);
    EXPECT_EQ(repacked.first.GetSize(), 0);
}

// Failures: error type 33 with the code, and the log line printing it. N is checked before
// anything is sized from it.
TEST_F(ElevationTest, RepackFailuresCarryTheirCode)
{
    const std::string good = WriteElevationPayload(2, 0, 1, {437, 437, 437, 437}, 5, 0);
    struct Case {
        const char* what;
        std::string record;
        int32_t code;
    };
    const std::string record = WriteElevationRecord(0x80, "", good);
    const Case cases[] = {
        {"no field 3", std::string("\x03\x08\x80\x01\x04", 5), 1},
        {"empty field 3", std::string("\x03\x08\x80\x01\x1A\x00\x04", 7), 1},
        {"ends inside field 3", record.substr(0, record.size() - 4), 1},
        {"N = 0", WriteElevationRecord(0x80, "", WriteElevationPayload(0, 0, 0, {}, 5, 0) + std::string(8, '\0')), 1},
        {"N = -3", WriteElevationRecord(0x80, "", std::string("\x05\x00\x00", 3) + std::string(64, '\0')), 1},
        // Bits enough for 4097 x 4097 zero residuals at k = 1: only the cap refuses it.
        {"N = 4097", WriteElevationRecord(TileAt(12), "", std::string("\x82\x40\x00\x00", 4) + std::string(4196400, '\0')), 1},
        // More residuals than the bits can hold: refused before the buffers are sized.
        {"N = 4096 in a few bytes", WriteElevationRecord(0x80, "", std::string("\x80\x40\x00\x00", 4) + std::string(64, '\0')), 1},
        // Enough bits by count, but all ones: the Rice codes run off the end.
        {"bit stream too short", WriteElevationRecord(0x80, "", std::string("\x04\x00\x02\x0A\xFF\xFF\xFF\xFF", 8)), 3},
    };
    for (const Case& c : cases) {
        qortest::ScopedCaptureLog log;
        PZ_SET_LAST_ERROR(pz::Exception::eNoError, 0, __FILE__, nullptr);
        const pz::pair<pz::BinMem, bool> repacked = m_provider.RepackTileData(View(c.record));
        EXPECT_FALSE(repacked.second) << c.what;
        EXPECT_EQ(repacked.first.GetSize(), 0) << c.what;
        EXPECT_EQ(LastError().m_Type, pz::Exception::eResultCode) << c.what;
        EXPECT_EQ(LastError().m_SysErr, c.code) << c.what;
        const std::vector<qortest::LogLine> lines = log.Matching("Error re-packing");
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(qortest::LoggedMessage(lines[0]),
                  "<DataProvider><dp::CElevationDataProvider::RepackTileData> Error re-packing elevation tile data: " + std::to_string(c.code))
            << c.what;
        EXPECT_EQ(lines[0].level, int(pz::Log::eError)) << c.what;
        EXPECT_EQ(lines[0].text.rfind("E/DataProvider ", 0), 0u) << lines[0].text;
    }
}

// A payload cut anywhere in its last bytes, inside a Rice code or across the word-wide refill,
// fails with code 3: the decoder never reads past the bytes or pads them. Large residuals keep
// every cut above the bits the count alone demands.
TEST_F(ElevationTest, PayloadCutShortFailsWithCodeThree)
{
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < 9 * 9; ++i)
        samples.push_back(int16_t((432 + (i * 7919) % 900) << 2));
    const std::string payload = WriteElevationPayload(9, 0, 0, samples, 2, 2);
    ASSERT_TRUE(m_provider.RepackTileData(View(WriteElevationRecord(TileAt(11), "", payload))).second);
    std::vector<std::string> cuts;
    for (size_t cut = 1; cut <= 24; ++cut)
        cuts.push_back(payload.substr(0, payload.size() - cut));
    // Inside r0: a continuation byte and then nothing.
    cuts.push_back(std::string("\x02\x00\x00\x80", 4));
    for (const std::string& cut : cuts) {
        qortest::ScopedCaptureLog log;
        PZ_SET_LAST_ERROR(pz::Exception::eNoError, 0, __FILE__, nullptr);
        const pz::pair<pz::BinMem, bool> repacked = m_provider.RepackTileData(View(WriteElevationRecord(TileAt(11), "", cut)));
        EXPECT_FALSE(repacked.second) << cut.size() << " bytes";
        EXPECT_EQ(LastError().m_SysErr, 3) << cut.size() << " bytes";
    }
}

pz::shared_ptr<Tile> Processed(Provider& provider, uint32_t level, const std::string& stored)
{
    dp::TTilePtr tile = provider.CreateTile(TileAt(level));
    provider.Process(tile, View(stored));
    return pz::shared_ptr<Tile>(tile, dynamic_cast<Tile*>(tile.get()));
}

TEST_F(ElevationTest, CreatedTileHasItsInitialValues)
{
    const pz::shared_ptr<Tile> tile = Processed(m_provider, 3, WriteStoredElevation(5000, 1, 2, {}));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->GetMinElevation(), -1);
    EXPECT_EQ(tile->GetMaxElevation(), -1);
    EXPECT_EQ(tile->GetDataResolution(), 0);
    EXPECT_EQ(tile->GetGridDivision(), 0);
    EXPECT_FALSE(tile->GetElevationGrid());
}

TEST_F(ElevationTest, GridOfSixtyFiveSamplesIsTheSamples)
{
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < 65 * 65; ++i)
        samples.push_back(int16_t(432 + (i % 65) + 2 * (i / 65)));
    const pz::shared_ptr<Tile> tile = Processed(m_provider, 5, WriteStoredElevation(65, -3, 200, samples));
    ASSERT_TRUE(tile && tile->GetElevationGrid());
    EXPECT_EQ(tile->GetMinElevation(), -96);
    EXPECT_EQ(tile->GetMaxElevation(), 6400);
    EXPECT_EQ(tile->GetDataResolution(), 65);
    EXPECT_EQ(tile->GetGridDivision(), 64);
    for (int32_t i = 0; i < 65 * 65; ++i)
        ASSERT_EQ(tile->GetElevationGrid()[i], (samples[i] - 432) * 32) << i;
}

TEST_F(ElevationTest, GridOfThirtyThreeHoldsTheLastButOneSample)
{
    std::vector<int16_t> samples;
    for (int32_t y = 0; y < 33; ++y)
        for (int32_t x = 0; x < 33; ++x)
            samples.push_back(int16_t(432 + 10 * x + 1000 * y));
    const pz::shared_ptr<Tile> tile = Processed(m_provider, 5, WriteStoredElevation(33, 0, 0, samples));
    ASSERT_TRUE(tile && tile->GetElevationGrid());
    const auto grid = [&](int j, int c) { return tile->GetElevationGrid()[j * 65 + c]; };
    EXPECT_EQ(grid(0, 1), 5 * 32);        // half-way between samples 0 and 1
    EXPECT_EQ(grid(0, 62), 31 * 10 * 32); // sample N - 2
    EXPECT_EQ(grid(0, 63), 31 * 10 * 32); // between N - 2 and N - 1: still N - 2
    EXPECT_EQ(grid(0, 64), 32 * 10 * 32); // last column: N - 1
    EXPECT_EQ(grid(63, 0), 31 * 1000 * 32);
    EXPECT_EQ(grid(64, 64), (32 * 10 + 32 * 1000) * 32);
}

TEST_F(ElevationTest, GridCases)
{
    struct Case {
        const char* what;
        uint32_t level;
        std::string stored;
        int32_t first, last, minimum;
    };
    const std::string one = WriteStoredElevation(1, 100, 100, {int16_t(432 + 250)});
    const std::string flat = WriteStoredElevation(2, 100, 100, {2128, 2128, 2128, 2128});
    // Only the first two samples are stored: the rest stay 0, that is -432 m.
    const std::string shortPayload = WriteStoredElevation(2, 0, 0, {532, 532});
    const Case cases[] = {
        {"N = 1", 5, one, 250 * 32, 250 * 32, 3200},
        {"2128 at precision 2", 11, flat, 3200, 3200, 3200},
        {"short payload", 5, shortPayload, 100 * 32, -432 * 32, 0},
    };
    for (const Case& c : cases) {
        const pz::shared_ptr<Tile> tile = Processed(m_provider, c.level, c.stored);
        ASSERT_TRUE(tile && tile->GetElevationGrid()) << c.what;
        EXPECT_EQ(tile->GetElevationGrid()[0], c.first) << c.what;
        EXPECT_EQ(tile->GetElevationGrid()[65 * 65 - 1], c.last) << c.what;
        EXPECT_EQ(tile->GetMinElevation(), c.minimum) << c.what;
    }
}

// Samples off the precision's grid, between grid points and one negative: each rounding term and
// the arithmetic shift show in one of the points (values worked out from the formulas by hand).
TEST_F(ElevationTest, GridRoundsAtEveryStep)
{
    const std::vector<int16_t> samples = {2129, 2131, 2134, 2139, 2201, 2150, -5,   2300,
                                          2000, 2400, 2401, 2003, 1990, 1700, 2222, 2500};
    const pz::shared_ptr<Tile> tile = Processed(m_provider, 11, WriteStoredElevation(4, 0, 0, samples));
    ASSERT_TRUE(tile && tile->GetElevationGrid() && tile->GetElevationData());
    EXPECT_EQ(tile->GetDataPrecision(), 2);
    EXPECT_EQ(tile->GetElevationData()[6], -5);
    struct Point {
        int j, c;
        int32_t value;
    };
    const Point points[] = {{0, 0, 3200}, {0, 1, 3202}, {1, 0, 3232}, {7, 22, 3119}, {22, 43, -13248}, {64, 64, 6176}};
    for (const Point& pt : points)
        EXPECT_EQ(tile->GetElevationGrid()[pt.j * 65 + pt.c], pt.value) << pt.j << ", " << pt.c;
}

TEST_F(ElevationTest, ProviderAnswers)
{
    EXPECT_EQ(m_provider.GetCacheStoragePageSize(), 32784u);
    EXPECT_EQ(m_provider.GetCacheVersion(), 2u);
    EXPECT_EQ(m_provider.GetFullDataCoverageMinLevel(), 8u);
}

} // namespace ElevationDataProvider_test
} // namespace
