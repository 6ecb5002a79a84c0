/*
 * Checks byte-level helpers: reversing bytes within groups, XOR of two buffers, exchanging two
 * buffers, and reading integers stored in groups of seven bits. The swap and XOR cases compare
 * whole results with bytes worked out by hand. The integer cases share one table, which feeds
 * 32-bit and 64-bit readers, with and without an input length. A reader returns the number of
 * bytes it used, or 0 when a bounded input ends too early.
 */
#include <Platform/Utils/ByteUtils.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {
namespace ByteUtils_test {

namespace {

TEST(ByteUtils, MemSwapReversesEachGroup)
{
    const uint8 src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Each group of step bytes is reversed on its own: step 4 turns 1 2 3 4 into 4 3 2 1 and
    // starts again at 5. Steps 1 and 0 leave the bytes as they are.
    const struct {
        size_t step;
        uint8 out[8];
    } cases[] = {{4, {4, 3, 2, 1, 8, 7, 6, 5}}, {2, {2, 1, 4, 3, 6, 5, 8, 7}}, {8, {8, 7, 6, 5, 4, 3, 2, 1}},
                 {1, {1, 2, 3, 4, 5, 6, 7, 8}}, {0, {1, 2, 3, 4, 5, 6, 7, 8}}};
    for (const auto& c : cases) {
        uint8 b[8];
        std::memcpy(b, src, 8);
        pz::pzMemSwap(b, 8, c.step);
        EXPECT_EQ(std::memcmp(b, c.out, 8), 0) << "step " << c.step;
    }
}

TEST(ByteUtils, XorBuffWorksInPlace)
{
    uint8 a[3] = {0xF0, 0x0F, 0xAA};
    const uint8 b[3] = {0xFF, 0xFF, 0xAA};
    // Destination and first source are the same array, so each byte must be read before it is
    // overwritten: F0 ^ FF = 0F, AA ^ AA = 00.
    pz::XorBuff(a, a, b, 3);
    EXPECT_EQ(a[0], 0x0F);
    EXPECT_EQ(a[1], 0xF0);
    EXPECT_EQ(a[2], 0x00);
}

class ByteSwapBuff : public qortest::PlatformTest {};

TEST_F(ByteSwapBuff, ExchangesAndAssertsOnOverlap)
{
    qortest::ScopedCaptureLog log;
    uint8 x[3] = {1, 2, 3}, y[3] = {7, 8, 9};
    pz::pzMemSwapBuff(x, y, 3);
    EXPECT_EQ(x[0], 7);
    EXPECT_EQ(y[2], 3);
    EXPECT_TRUE(log.Matching("<RUNTIME ASSERTION>").empty());

    // Overlapping: asserted, then still exchanged byte by byte from the start.
    uint8 z[4] = {1, 2, 3, 4};
    // The ranges share two bytes, so the first value is carried along: 1 2 3 4, then 2 1 3 4, 2 3
    // 1 4 and finally 2 3 4 1.
    pz::pzMemSwapBuff(z, z + 1, 3);
    const uint8 expect[4] = {2, 3, 4, 1};
    EXPECT_EQ(std::memcmp(z, expect, 4), 0);
    auto lines = log.Matching("( p1 <= p2 || p1 >= p2 + nSize ) && ( p2 <= p1 || p2 >= p1 + nSize ) ( "
                              "Src/Platform/Src/Alloc/MemMgrP:");
    EXPECT_EQ(lines.size(), 1u);
}

// One encoded integer with the result expected from each width; length is the number of bytes
// used, the same for both.
struct VarCase {
    std::vector<uint8> bytes;
    uint64 value32; // the uint32 reading
    uint64 value64;
    int length;
};

// Each byte gives seven bits, lowest group first, and a set top bit means that more follow. AC 02
// is 0x2C + (2 << 7) = 44 + 256 = 300. Groups beyond 32 bits are still consumed, so the 32-bit
// reader also reports 6 and 10 bytes.
const VarCase kVar[] = {
    {{0xAC, 0x02}, 300, 300, 2},
    {{0x00}, 0, 0, 1},
    {{0x7F}, 127, 127, 1},
    {{0x80, 0x01}, 128, 128, 2},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu, 0xFFFFFFFFu, 5},
    // The sixth group's shift of 35 wraps to 3 in 32 bits.
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 8, UINT64_C(1) << 35, 6},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 0xFFFFFFFFu, UINT64_MAX, 10},
};

// Each reading runs on a heap copy of exactly the integer's bytes: a read past it trips ASan.
TEST(ReadMemByteArr, ReadsUnsignedLeb128AndNotAByteFurther)
{
    for (const VarCase& c : kVar) {
        std::unique_ptr<uint8[]> p(new uint8[c.bytes.size()]);
        std::memcpy(p.get(), c.bytes.data(), c.bytes.size());
        // Starts at 1 so that the row whose value is 0 shows that the reader really stores its
        // result.
        uint32 v32 = 1;
        uint64 v64 = 1;
        EXPECT_EQ(pz::ReadMemByteArr(p.get(), v32), c.length);
        EXPECT_EQ(v32, c.value32);
        EXPECT_EQ(pz::ReadMemByteArr(p.get(), v64), c.length);
        EXPECT_EQ(v64, c.value64);
        uint32 len = static_cast<uint32>(c.bytes.size());
        EXPECT_EQ(pz::ReadMemByteArr(p.get(), len, v32), c.length);
        EXPECT_EQ(v32, c.value32);
        EXPECT_EQ(pz::ReadMemByteArr(p.get(), len, v64), c.length);
        EXPECT_EQ(v64, c.value64);
    }
}

TEST(ReadMemByteArr, BoundedFormStopsAtTheEndOfItsInput)
{
    // Both bytes have the top bit set, so the integer has no end within the two bytes allowed.
    std::unique_ptr<uint8[]> p(new uint8[2]{0x80, 0x81});
    uint32 v32 = 1;
    uint64 v64 = 1;
    EXPECT_EQ(pz::ReadMemByteArr(p.get(), 2, v32), 0);
    EXPECT_EQ(pz::ReadMemByteArr(p.get(), 2, v64), 0);
    EXPECT_EQ(pz::ReadMemByteArr(p.get(), 0, v32), 0);
    EXPECT_EQ(v32, 0u);
    const uint8 two[] = {0xAC, 0x02, 0x05};
    // A limit of 1 cuts the integer after AC and fails. With 3 the reader stops after two bytes
    // and leaves the 05 alone.
    EXPECT_EQ(pz::ReadMemByteArr(two, 1, v32), 0);
    EXPECT_EQ(pz::ReadMemByteArr(two, 3, v32), 2);
    EXPECT_EQ(v32, 300u);
}

} // namespace

} // namespace ByteUtils_test
} // namespace
