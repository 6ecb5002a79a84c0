#include <DBReader/LocationHeaders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <MapWriter/LocationHeadWriter.h>
#include <MapWriter/WorldMapWriter.h>
#include <Platform/IO/MemStream.h>

#include "support/DBReaderTestSupport.h"
#include "support/LocationHeadSamples.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace LocationHeaders_test {

using DBReader::TLocationHead;
using DBReader::TLocHeadMgr;
using Bytes = std::vector<uint8_t>;

// Version 1: blocks 6, 7, 8 of 0x10, 0x20 and 0x30 bytes, tail value 0x40, tail values 1..8.
const Bytes kHeadV1 = {0x10, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0x30, 0, 0, 0, 0x40, 0, 0, 0, //
                       1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0};

// Version 2 with two parts (narrow offsets): block 1 parts 10, 20; block 2 parts 1, 2; values
// 7, 8; block 6 parts 3, 4; block 7 parts 5, 6; block 5 of 9 bytes with value 11; block 8 of 12
// bytes; tail value 13; tail values 0x21..0x29.
const Bytes kHeadV2 = {2,    0, 0, 0,                                                  // n
                       10,   0, 0, 0, 20, 0, 0, 0,                                     // block 1
                       1,    0, 0, 0, 2,  0, 0, 0,                                     // block 2
                       7,    0, 0, 0, 8,  0, 0, 0,                                     // values
                       3,    0, 0, 0, 4,  0, 0, 0,                                     // block 6
                       5,    0, 0, 0, 0,  0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0,             // block 7
                       9,    0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0, 0,           // 5, 8, tail
                       0x21, 0, 0, 0, 0x22, 0, 0, 0, 0x23, 0, 0, 0, 0x24, 0, 0, 0, 0x25, 0, 0, 0, //
                       0x26, 0, 0, 0, 0x27, 0, 0, 0, 0x28, 0, 0, 0, 0x29, 0, 0, 0};

// Version 3 with one part (narrow offsets): blocks 1..4 of 10, 1, 2, 3 bytes; value 7; block 6 of
// 4, block 7 of 5 bytes; block 5 of 9 bytes with value 11; block 8 of 12; tail value 13; tail
// values 0x21..0x29; tail bytes 0xE1, 0xE2.
const Bytes kHeadV3 = {1,    0, 0, 0,                                         // n
                       10,   0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,     // blocks 1..4
                       7,    0, 0, 0, 4, 0, 0, 0,                             // value, block 6
                       5,    0, 0, 0, 0, 0, 0, 0,                             // block 7
                       9,    0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0, 0,  // 5, 8, tail
                       0x21, 0, 0, 0, 0x22, 0, 0, 0, 0x23, 0, 0, 0, 0x24, 0, 0, 0, 0x25, 0, 0, 0, //
                       0x26, 0, 0, 0, 0x27, 0, 0, 0, 0x28, 0, 0, 0, 0x29, 0, 0, 0, //
                       0xE1, 0xE2};

// The same head with 64-bit offsets, as real maps have it: only the block 8 size widens, to a u64.
const Bytes kHeadV3Wide = {1,    0, 0, 0,                                        // n
                           10,   0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,    // blocks 1..4
                           7,    0, 0, 0, 4, 0, 0, 0,                            // value, block 6
                           5,    0, 0, 0, 0, 0, 0, 0,                            // block 7
                           9,    0, 0, 0, 11, 0, 0, 0,                           // block 5
                           12,   0, 0, 0, 0, 0, 0, 0, 13, 0, 0, 0,               // block 8, tail
                           0x21, 0, 0, 0, 0x22, 0, 0, 0, 0x23, 0, 0, 0, 0x24, 0, 0, 0, 0x25, 0, 0, 0, //
                           0x26, 0, 0, 0, 0x27, 0, 0, 0, 0x28, 0, 0, 0, 0x29, 0, 0, 0, //
                           0xE1, 0xE2};

// The head the bytes give under the reading function; false when it refuses them.
bool Read(const Bytes& bytes, const std::function<bool(pz::Stream&, TLocationHead&)>& read, TLocationHead& head)
{
    Bytes copy = bytes;
    pz::BinMem stream(copy.empty() ? nullptr : copy.data(), (unsigned long)copy.size(), false);
    return read(stream, head);
}

std::function<bool(pz::Stream&, TLocationHead&)> Version(int version, bool offsets64 = false)
{
    return [version, offsets64](pz::Stream& s, TLocationHead& h) {
        return version == 1   ? DBReader::ReadLocOffsets_1(s, h)
               : version == 2 ? DBReader::ReadLocOffsets_2(s, h, offsets64)
                              : DBReader::ReadLocOffsets_3(s, h, offsets64);
    };
}

template <class Block> std::vector<uint64> Offsets(const Block& block, uint32 n)
{
    return std::vector<uint64>(block.m_PartOffsets, block.m_PartOffsets + n);
}
template <class Block> std::vector<uint64> Sizes(const Block& block, uint32 n)
{
    return std::vector<uint64>(block.m_PartSizes, block.m_PartSizes + n);
}

// Start and size of every block, in the order 1..8.
std::vector<uint64> Blocks(const TLocationHead& h)
{
    return {h.m_Block1.m_Start, h.m_Block1.m_Size, h.m_Block2.m_Start, h.m_Block2.m_Size, h.m_Block3.m_Start,
            h.m_Block3.m_Size,  h.m_Block4.m_Start, h.m_Block4.m_Size, h.m_Block5Start,    h.m_Block5Size,
            h.m_Block6.m_Start, h.m_Block6.m_Size, h.m_Block7.m_Start, h.m_Block7.m_Size, h.m_Block8Start,
            h.m_Block8Size};
}

using LocationHeadsTest = qortest::PlatformTest;

TEST_F(LocationHeadsTest, VersionOneGoldenBothWays)
{
    mapwriter::TLocHeadV1Desc d;
    d.block6Size = 0x10;
    d.block7Size = 0x20;
    d.block8Size = 0x30;
    d.tailValue = 0x40;
    for (uint32_t i = 0; i < 8; ++i)
        d.tailValues[i] = i + 1;
    EXPECT_EQ(mapwriter::EncodeLocHeadV1(d), kHeadV1);
    TLocationHead h;
    ASSERT_TRUE(Read(kHeadV1, Version(1), h));
    EXPECT_EQ(h.m_PartCount, 1u);
    // Blocks 1, 3, 4 and 5 at the head's end, block 2 at 0, all empty; 6, 7, 8 back to back.
    EXPECT_EQ(Blocks(h), (std::vector<uint64>{52, 0, 0, 0, 52, 0, 52, 0, 52, 0, 52, 16, 68, 32, 100, 48}));
    EXPECT_EQ(h.m_Block8End, 148u);
    EXPECT_EQ(Sizes(h.m_Block6, 2), (std::vector<uint64>{16, 0}));
    EXPECT_EQ(Offsets(h.m_Block6, 2), (std::vector<uint64>{0, 16}));
    EXPECT_EQ(Sizes(h.m_Block7, 2), (std::vector<uint64>{32, 0}));
    EXPECT_EQ(h.m_TailValue, 0x40u);
    EXPECT_EQ(h.m_TailValues[7], 8u);
    EXPECT_EQ(h.m_TailValues[8], 0u);
}

TEST_F(LocationHeadsTest, VersionTwoGoldenBothWays)
{
    EXPECT_EQ(mapwriter::EncodeLocHeadV2(qortest::SampleLocHead(false), false), kHeadV2);
    // With 64-bit offsets only the block 8 size widens: the head is 4 bytes longer.
    Bytes wide = kHeadV2;
    wide.insert(wide.begin() + 64, {0, 0, 0, 0}); // after the low half of the block 8 size
    EXPECT_EQ(mapwriter::EncodeLocHeadV2(qortest::SampleLocHead(false), true), wide);
    struct Case {
        const char* name;
        const Bytes& bytes;
        bool offsets64;
        uint64 length;
    } cases[] = {{"narrow", kHeadV2, false, 104}, {"64-bit offsets", wide, true, 108}};
    for (const Case& c : cases) {
        TLocationHead h;
        ASSERT_TRUE(Read(c.bytes, Version(2, c.offsets64), h)) << c.name;
        const uint64 l = c.length;
        EXPECT_EQ(h.m_PartCount, 2u) << c.name;
        // Blocks on disk: 1, 2, 6, 7, 5, 8; blocks 3 and 4 empty at the head's end.
        EXPECT_EQ(Blocks(h), (std::vector<uint64>{l, 30, l + 30, 3, l, 0, l, 0, l + 51, 9, l + 33, 7, l + 40, 11,
                                                  l + 60, 12}))
            << c.name;
        EXPECT_EQ(h.m_Block8End, uint32(l + 72)) << c.name;
        // Parts 2..8 continue the offsets with size 0; nothing past the nine stored parts.
        EXPECT_EQ(Offsets(h.m_Block1, 10), (std::vector<uint64>{0, 10, 30, 30, 30, 30, 30, 30, 30, 0})) << c.name;
        EXPECT_EQ(Sizes(h.m_Block1, 10), (std::vector<uint64>{10, 20, 0, 0, 0, 0, 0, 0, 0, 0})) << c.name;
        EXPECT_EQ(Offsets(h.m_Block7, 3), (std::vector<uint64>{0, 5, 11})) << c.name;
        EXPECT_EQ(std::vector<uint32>(h.m_PartValues, h.m_PartValues + 3), (std::vector<uint32>{7, 8, 0})) << c.name;
        EXPECT_EQ(h.m_Block5Value, 11u) << c.name;
        EXPECT_EQ(h.m_TailValue, 13u) << c.name;
        EXPECT_EQ(h.m_TailValues[8], 0x29u) << c.name;
    }
}

TEST_F(LocationHeadsTest, VersionThreeGoldenBothWays)
{
    EXPECT_EQ(mapwriter::EncodeLocHeadV3(qortest::SampleLocHead(true), false), kHeadV3);
    EXPECT_EQ(mapwriter::EncodeLocHeadV3(qortest::SampleLocHead(true), true), kHeadV3Wide);
    // The blocks start where the head's bytes end: 90 bytes, 94 with the wide block 8 size.
    struct Case {
        const char* name;
        const Bytes& bytes;
        bool offsets64;
        uint64 length;
    } cases[] = {{"narrow", kHeadV3, false, 90}, {"64-bit offsets", kHeadV3Wide, true, 94}};
    for (const Case& c : cases) {
        TLocationHead h;
        ASSERT_TRUE(Read(c.bytes, Version(3, c.offsets64), h)) << c.name;
        const uint64 l = c.length;
        EXPECT_EQ(l, c.bytes.size()) << c.name;
        EXPECT_EQ(h.m_PartCount, 1u) << c.name;
        // Blocks on disk: 1, 2, 3, 4, 6, 7, 5, 8.
        EXPECT_EQ(Blocks(h), (std::vector<uint64>{l, 10, l + 10, 1, l + 11, 2, l + 13, 3, l + 25, 9, l + 16, 4,
                                                  l + 20, 5, l + 34, 12}))
            << c.name;
        EXPECT_EQ(h.m_Block8End, uint32(l + 46)) << c.name;
        EXPECT_EQ(Offsets(h.m_Block1, 3), (std::vector<uint64>{0, 10, 10})) << c.name;
        EXPECT_EQ(h.m_Block1.m_PartOffsets[59], 10u) << c.name;
        EXPECT_EQ(h.m_PartValues[0], 7u) << c.name;
        EXPECT_EQ(h.m_Block5Value, 11u) << c.name;
        EXPECT_EQ(h.m_TailValue, 13u) << c.name;
        EXPECT_EQ(h.m_TailValues[8], 0x29u) << c.name;
        EXPECT_EQ(h.m_TailByte1, 0xE1u) << c.name;
        EXPECT_EQ(h.m_TailByte2, 0xE2u) << c.name;
    }

    // Where each location data type starts, in the wide head of a real map.
    TLocationHead h;
    ASSERT_TRUE(Read(kHeadV3Wide, Version(3, true), h));
    const std::vector<std::pair<uint32, uint64>> starts = {{6, 128},  {7, 110},  {8, 114},  {16, 140}, {17, 94},
                                                           {18, 104}, {19, 105}, {20, 107}, {21, 119}};
    for (const auto& s : starts) {
        uint64 start = 0;
        EXPECT_TRUE(DBReader::GetLocationDataStart(h, s.first, start)) << s.first;
        EXPECT_EQ(start, s.second) << s.first;
    }
    for (uint32 other : {0u, 5u, 9u, 15u, 22u}) {
        uint64 start = 77;
        EXPECT_FALSE(DBReader::GetLocationDataStart(h, other, start)) << other;
        EXPECT_EQ(start, 77u) << other;
    }
}

// Parts beyond what a version stores are read and counted; the part count has a bound.
TEST_F(LocationHeadsTest, PartCounts)
{
    mapwriter::TLocHeadDesc twelve;
    for (uint32_t i = 1; i <= 12; ++i) {
        twelve.block1.push_back(i);
        twelve.block2.push_back(0);
        twelve.values.push_back(100 + i);
        twelve.block6.push_back(0);
        twelve.block7.push_back(0);
    }
    TLocationHead h;
    ASSERT_TRUE(Read(mapwriter::EncodeLocHeadV2(twelve, false), Version(2), h));
    EXPECT_EQ(h.m_PartCount, 12u);
    EXPECT_EQ(h.m_Block1.m_Size, 78u);
    EXPECT_EQ(h.m_Block2.m_Start, 24u * 12 + 56 + 78);
    EXPECT_EQ(Offsets(h.m_Block1, 10), (std::vector<uint64>{0, 1, 3, 6, 10, 15, 21, 28, 36, 0}));
    EXPECT_EQ(Sizes(h.m_Block1, 10), (std::vector<uint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    EXPECT_EQ(h.m_PartValues[8], 109u);
    EXPECT_EQ(h.m_PartValues[9], 0u);

    auto parts = [](uint32_t n, bool version3) {
        mapwriter::TLocHeadDesc d;
        d.block1 = d.block2 = d.block3 = d.block4 = d.values = d.block6 = std::vector<uint32_t>(n, 1);
        d.block7 = std::vector<uint64_t>(n, 1);
        return version3 ? mapwriter::EncodeLocHeadV3(d, false) : mapwriter::EncodeLocHeadV2(d, false);
    };
    TLocationHead sixty;
    ASSERT_TRUE(Read(parts(60, true), Version(3), sixty));
    EXPECT_EQ(sixty.m_Block4.m_PartOffsets[59], 59u);
    EXPECT_EQ(sixty.m_Block4.m_Size, 60u);
    ASSERT_TRUE(Read(parts(60, false), Version(2), sixty));
    EXPECT_EQ(sixty.m_Block1.m_Size, 60u);
    TLocationHead refused;
    EXPECT_FALSE(Read(parts(61, true), Version(3), refused));
    EXPECT_FALSE(Read(parts(61, false), Version(2), refused));
}

// A head cut anywhere is refused, whichever version.
TEST_F(LocationHeadsTest, ShortHeadsAreRefused)
{
    Bytes wideV2 = mapwriter::EncodeLocHeadV2(qortest::SampleLocHead(false), true);
    struct Case {
        const char* name;
        const Bytes& bytes;
        std::function<bool(pz::Stream&, TLocationHead&)> read;
    } cases[] = {{"version 1", kHeadV1, Version(1)},
                 {"version 2", kHeadV2, Version(2)},
                 {"version 2, 64-bit offsets", wideV2, Version(2, true)},
                 {"version 3", kHeadV3, Version(3)},
                 {"version 3, 64-bit offsets", kHeadV3Wide, Version(3, true)}};
    for (const Case& c : cases) {
        for (size_t n = 0; n < c.bytes.size(); ++n) {
            TLocationHead h;
            EXPECT_FALSE(Read(Bytes(c.bytes.begin(), c.bytes.begin() + long(n)), c.read, h)) << c.name << ", " << n;
        }
    }
}

TEST_F(LocationHeadsTest, ManagerAppendsAHeadPerRegion)
{
    // A file with a version-3 head at offset 5 (after junk).
    Bytes file = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    file.insert(file.end(), kHeadV3.begin(), kHeadV3.end());
    pz::BinMem stream(file.data(), (unsigned long)file.size(), false);
    TLocHeadMgr heads;
    pz::list<uint16> countries;
    countries.push_back(4);
    countries.push_back(1);
    const pz::Envelope<int> envelope(1, 2, 30, 40, false);
    ASSERT_TRUE(heads.LoadHead(stream, 5, 3, false, envelope, countries));
    pz::list<uint16> none;
    ASSERT_TRUE(heads.LoadHead(stream, 5, 3, false, pz::Envelope<int>(), none));
    // An unknown version, a head past the file or one read from the wrong place append nothing.
    EXPECT_FALSE(heads.LoadHead(stream, 5, 4, false, envelope, countries));
    EXPECT_FALSE(heads.LoadHead(stream, uint32(file.size()) + 1, 3, false, envelope, countries));
    EXPECT_FALSE(heads.LoadHead(stream, 6, 3, false, envelope, countries));
    ASSERT_EQ(heads.GetCount(), 2u);
    const TLocationHead* first = heads.GetHead(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Index, 0u);
    EXPECT_EQ(first->m_Block8End, 136u);
    EXPECT_EQ(first->m_Envelope.right, 30);
    EXPECT_EQ(std::vector<uint16>(first->m_Countries.begin(), first->m_Countries.end()), (std::vector<uint16>{4, 1}));
    ASSERT_NE(heads.GetHead(1), nullptr);
    EXPECT_EQ(heads.GetHead(1)->m_Index, 1u);
    EXPECT_TRUE(heads.GetHead(1)->m_Countries.empty());
    // Nothing is handed out at or past the count.
    EXPECT_EQ(heads.GetHead(2), nullptr);
    EXPECT_EQ(heads.GetHead(0xFFFFFFFFu), nullptr);
    // A load over the installed maps starts afresh; only versions 1 to 3 exist.
    DBReader::CInstalledMapsList noRegions;
    EXPECT_TRUE(heads.Load(noRegions, 3, false));
    EXPECT_EQ(heads.GetCount(), 0u);
    EXPECT_FALSE(heads.Load(noRegions, 4, false));
}

TEST_F(LocationHeadsTest, ReaderHandsOutNoHeadPastItsCount)
{
    qortest::ScopedFakeStorage storage;
    qortest::WorldMapFolder folder;
    pz::shared_ptr<DBReader::CDBReader> reader = pz::make_shared<DBReader::CDBReader>(nullptr);
    EXPECT_EQ(reader->LocHeaders(), 0u);
    EXPECT_EQ(reader->LocHeader(0), nullptr);
    mapwriter::CWorldMapWriter map;
    map.Section(0, mapwriter::EncodeBaseValues(qortest::PlainBaseValues()));
    ASSERT_TRUE(reader->Create(folder.Write("WM_1.map", map.Bytes()).c_str(), nullptr));
    Bytes head = kHeadV1;
    pz::BinMem stream(head.data(), (unsigned long)head.size(), false);
    pz::list<uint16> countries;
    ASSERT_TRUE(reader->GetLocHeadMgr()->LoadHead(stream, 0, 1, false, pz::Envelope<int>(), countries));
    EXPECT_EQ(reader->LocHeaders(), 1u);
    ASSERT_NE(reader->LocHeader(0), nullptr);
    EXPECT_EQ(reader->LocHeader(0)->m_Block8End, 148u);
    EXPECT_EQ(reader->LocHeader(1), nullptr);
}

} // namespace LocationHeaders_test
} // namespace
