/*
 * Checks the Huffman decoder with tables small enough to walk by hand, first directly and then
 * through the reader that loads them from map sections. Raw bytes or the writer's output go into
 * one decoder kept by the fixture, and a list of bits drives each walk while counting what the
 * walk consumed. That shared decoder matters: a later load has to replace the table or, when
 * refused, leave the earlier one usable. The last test wraps such tables in a world map and looks
 * at the reader's decoders or its first logged error.
 */
#include <DBReader/Huffman.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/HuffmanWriter.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace Huffman_test {

using DBReader::CHuffman;
using Bytes = std::vector<uint8_t>;

// A single leaf 0x1234, and one inner node with links 1, 2 over the leaves 0xAA and 0xBB; typed
// from the format.
const Bytes kOneLeaf = {0x00, 0x00, 0x01, 0x00, 0x34, 0x12};
// Two 16-bit counts, low byte first, come before the values: 1 inner node and 2 leaves. The node
// takes two values and each leaf one, so the whole table is 4 + 4 + 4 = 12 bytes.
const Bytes kOneInner = {0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0xAA, 0x00, 0xBB, 0x00};

// Bits for a walk, counting what was taken.
struct BitList {
    std::vector<int> bits;
    size_t taken = 0;
    bool ReadBit(unsigned char& bit)
    {
        // Running out of bits is reported without advancing, so taken never exceeds the list.
        if (taken == bits.size())
            return false;
        bit = bits[taken++] != 0 ? 0x80 : 0; // any non-zero value is a one
        return true;
    }
};

class HuffmanTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The decoder is released before the base fixture is torn down.
        m_pTable.reset();
        qortest::PlatformTest::TearDown();
    }
    CHuffman& Table()
    {
        // Created on first use and then kept, so successive loads within a test act on the same
        // object.
        if (!m_pTable)
            m_pTable.reset(new CHuffman());
        return *m_pTable;
    }
    bool Load(const Bytes& bytes) { return Table().Load(bytes.data(), uint32(bytes.size())); }
    std::unique_ptr<CHuffman> m_pTable;
};

TEST_F(HuffmanTest, GoldenTablesDecodeTheirSymbols)
{
    EXPECT_EQ(mapwriter::EncodeHuffman(0, 1, {0x1234}), kOneLeaf);
    EXPECT_EQ(mapwriter::EncodeHuffman(1, 2, {1, 2, 0xAA, 0xBB}), kOneInner);

    ASSERT_TRUE(Load(kOneLeaf));
    BitList none;
    uint16 symbol = 0;
    // With no inner node the root is already the leaf: an empty bit list is enough, and decoding
    // can be repeated without using anything up.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Table().Decode(none, symbol));
        EXPECT_EQ(symbol, 0x1234);
    }
    EXPECT_EQ(none.taken, 0u);

    // A second table replaces the first whole.
    ASSERT_TRUE(Load(kOneInner));
    EXPECT_EQ(Table().GetInner(), 1);
    EXPECT_EQ(Table().GetLeaves(), 2);
    // Two links and two leaves make four values; the counts are not part of the table.
    EXPECT_EQ(Table().GetTable().size(), 4u);
    BitList bits{{0, 1, 1}};
    const uint16 expected[] = {0xAA, 0xBB, 0xBB};
    for (uint16 e : expected) {
        ASSERT_TRUE(Table().Decode(bits, symbol));
        EXPECT_EQ(symbol, e);
    }
    EXPECT_EQ(bits.taken, 3u);
    // The three symbols used up all three bits, so the walk cannot leave the root and decoding
    // fails.
    EXPECT_FALSE(Table().Decode(bits, symbol));
}

// A deeper tree: 0 -> A; 1 0 -> B; 1 1 -> C, nodes laid out root first.
TEST_F(HuffmanTest, WalksFollowRelativeLinks)
{
    // node 0: links 2 (leaf 2 = A), 1 (node 1); node 1: links 2 (leaf 3 = B), 3 (leaf 4 = C).
    ASSERT_TRUE(Load(mapwriter::EncodeHuffman(2, 3, {2, 1, 2, 3, 'A', 'B', 'C'})));
    // Links are added to the index of their own node, and leaves are numbered after the inner
    // nodes. For bits 1, 1: node 0 + 1 leads to node 1, then 1 + 3 = 4 is the third leaf, C.
    const struct {
        std::vector<int> bits;
        uint16 symbol;
    } cases[] = {{{0}, 'A'}, {{1, 0}, 'B'}, {{1, 1}, 'C'}};
    for (const auto& c : cases) {
        BitList bits{c.bits};
        uint16 symbol = 0;
        ASSERT_TRUE(Table().Decode(bits, symbol));
        EXPECT_EQ(symbol, c.symbol);
        EXPECT_EQ(bits.taken, c.bits.size());
    }
}

// Counts that need more bytes than given, links that lead backwards, to themselves or out of the
// table, and a table without a symbol are refused, and the table loaded before stays.
TEST_F(HuffmanTest, LoadRefusesTablesItCannotWalk)
{
    ASSERT_TRUE(Load(kOneLeaf));
    Bytes truncated = kOneInner;
    truncated.pop_back();
    // With one inner node and two leaves the valid indexes are 0 to 2, so link 3 from node 0 falls
    // outside. In the last case node 1 + 0xFFFF is 0x10000, which would wrap to 0, the root, if
    // kept in 16 bits.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"no counts", {0x01, 0x00, 0x02}},
        {"one value short", truncated},
        {"counts far beyond the bytes", mapwriter::EncodeHuffman(0xFFFF, 0xFFFF, {1, 2})},
        {"no leaf", mapwriter::EncodeHuffman(0, 0, {})},
        {"link to itself", mapwriter::EncodeHuffman(1, 2, {0, 2, 0xAA, 0xBB})},
        {"link past the leaves", mapwriter::EncodeHuffman(1, 2, {1, 3, 0xAA, 0xBB})},
        {"link back to the root as a 16-bit sum", mapwriter::EncodeHuffman(2, 3, {1, 2, 0xFFFF, 3, 'A', 'B', 'C'})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Load(c.bytes)) << c.name;
        // A refusal must come from checking the data, not from a failed allocation, even for
        // counts of 0xFFFF.
        EXPECT_FALSE(Table().IsAllocFailed()) << c.name;
        BitList none;
        uint16 symbol = 0;
        // Decoding without bits succeeds only while the single-leaf table is still in place; a
        // table with an inner node would need at least one bit.
        ASSERT_TRUE(Table().Decode(none, symbol)) << c.name;
        EXPECT_EQ(symbol, 0x1234) << c.name;
    }
    // Trailing bytes after the table are the section's business.
    Bytes longer = kOneInner;
    longer.push_back(0x77);
    EXPECT_TRUE(Load(longer));
}

TEST_F(HuffmanTest, RefusedTableFailsTheLoad)
{
    // Set up before the decoder exists, so the valid table below fails for lack of memory alone.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    CHuffman table;
    EXPECT_FALSE(table.Load(kOneInner.data(), uint32(kOneInner.size())));
    EXPECT_TRUE(table.IsAllocFailed());
    EXPECT_GT(faults.Refused(), 0u);
    EXPECT_TRUE(table.GetTable().empty());
}

// The reader's location and buildings tables come from sections 8 and 11.
TEST_F(HuffmanTest, SectionsBuildTheReadersTables)
{
    qortest::WorldMapFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const Bytes base = mapwriter::EncodeBaseValues(qortest::PlainBaseValues());
    {
        qortest::ScopedFakeStorage storage;
        pz::shared_ptr<DBReader::CDBReader> reader = pz::make_shared<DBReader::CDBReader>(nullptr);
        mapwriter::CWorldMapWriter map;
        map.Section(0, base).Section(8, kOneInner).Section(11, mapwriter::EncodeBuildings(kOneLeaf, kOneInner));
        ASSERT_TRUE(reader->Create(folder.Write("good.map", map.Bytes()).c_str(), nullptr));
        ASSERT_NE(reader->GetLocationHuffman(), nullptr);
        EXPECT_EQ(reader->GetLocationHuffman()->GetTable().size(), 4u);
        EXPECT_TRUE(reader->HasBuildingsDecoders());
    }
    // Each payload stops before its table is complete. The third pairs a good points table with a
    // broken indexes table, so the error has to name the second decoder.
    const struct {
        uint8_t id;
        Bytes payload;
        const char* error;
    } cases[] = {{8, {0x01, 0x00, 0x02, 0x00, 0x01, 0x00}, "Error reading location huffman"},
                 {11, mapwriter::EncodeBuildings({0x00, 0x00, 0x01, 0x00}, kOneInner), "Error initializing buildings points decoder"},
                 {11, mapwriter::EncodeBuildings(kOneLeaf, {0x05, 0x00}), "Error initializing buildings indexes decoder"}};
    for (const auto& c : cases) {
        qortest::ScopedFakeStorage storage;
        pz::shared_ptr<DBReader::CDBReader> reader = pz::make_shared<DBReader::CDBReader>(nullptr);
        mapwriter::CWorldMapWriter map;
        map.Section(0, base).Section(c.id, c.payload);
        const std::u16string path = folder.Write("bad.map", map.Bytes());
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(reader->Create(path.c_str(), nullptr)) << c.error;
        const std::vector<std::string> errors = qortest::ReaderErrors(log);
        // Stops here when nothing was logged, since front() needs a non-empty list.
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front(), c.error);
    }
}

} // namespace Huffman_test
} // namespace
