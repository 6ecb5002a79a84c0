/*
 * Checks SaveContentHeader and LoadContentHeader on in-memory streams holding a 64-byte header,
 * and that damaged or foreign input is refused. The expected bytes are laid out by hand, so a
 * mistake shared by writer and reader would still show. A load takes the stored fields but derives
 * the complete bit from the stream's size, and when bit 0 of the flags is clear it also looks for
 * a second header at contentSize. Both calls work from the start of the stream, wherever it stood
 * before.
 */
#include <Platform/IO/ContentHeader.h>
#include <Platform/IO/MemStream.h>
#include "support/PlatformFixture.h"

#include <cstring>
#include <string>

namespace {
namespace ContentHeader_test {

namespace {

using namespace pz::Products;

class ContentHeaderTest : public qortest::PlatformTest {
protected:
    // A 64-byte header built byte by byte, independently of the writer.
    static std::string Header(uint32 type, uint32 item, int32 flags, int16 hi, int16 lo, int64 size)
    {
        std::string h(64, '\0');
        std::memcpy(&h[0], "Q47", 3);
        // The fields are packed, so after the 3-byte signature the integers sit at 3, 7 and 11,
        // which are not aligned; memcpy copes with that. The byte order is the machine's own, and
        // the expected bytes take it to be little-endian.
        std::memcpy(&h[3], &type, 4);
        std::memcpy(&h[7], &item, 4);
        std::memcpy(&h[11], &flags, 4);
        std::memcpy(&h[15], &hi, 2);
        std::memcpy(&h[17], &lo, 2);
        std::memcpy(&h[19], &size, 8);
        return h;
    }
    static pz::BinMem Stream(const std::string& bytes)
    {
        pz::BinMem m;
        m.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
        // Writing leaves the stream at its end, so it is rewound before a test gets it.
        m.SeekStart();
        return m;
    }
};

TEST_F(ContentHeaderTest, SaveWritesTheFieldsAtTheirOffsets)
{
    TContentHeader h;
    h.contentType = 0x11223344u;
    h.itemId = 0x55667788u;
    // Together the two flags are 0x00040001, hence 01 00 04 00 in the expected bytes.
    h.flags = kContentSelfContained | kContentVersionMismatch;
    h.versionHigh = 0x0102;
    h.versionLow = -2;
    h.contentSize = 0x0A0B0C0D0E0F1011LL;
    h.reserved32 = 0xCAFEBABEu;
    h.reserved16a = 0x1234;
    h.reserved16b = -1;
    pz::BinMem out;
    // The filler is longer than a header, so the test can see both that bytes 35 to 63 are
    // overwritten with zeros and that byte 64 is kept. The stream stands at 100 when the save
    // begins.
    out.Write(std::string(100, 'x').data(), 100);
    ASSERT_TRUE(SaveContentHeader(out, h));
    ASSERT_EQ(out.GetSize(), 100) << "the rest of the stream is untouched";
    const unsigned char expect[64] = {
        'Q', '4', '7',                                  // 0: signature
        0x44, 0x33, 0x22, 0x11,                         // 3: contentType
        0x88, 0x77, 0x66, 0x55,                         // 7: itemId
        0x01, 0x00, 0x04, 0x00,                         // 11: flags
        0x02, 0x01,                                     // 15: versionHigh
        0xFE, 0xFF,                                     // 17: versionLow
        0x11, 0x10, 0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, // 19: contentSize
        0xBE, 0xBA, 0xFE, 0xCA,                         // 27: reserved32
        0x34, 0x12,                                     // 31: reserved16a
        0xFF, 0xFF,                                     // 33: reserved16b
    };                                                  // 35..63: zero
    EXPECT_EQ(std::memcmp(out.GetBuffer(), expect, 64), 0);
    EXPECT_EQ(out.GetBuffer()[64], 'x');

    // Back again: the nine fields, the complete bit worked out anew (100 bytes != contentSize).
    out.SeekEnd();
    TContentHeader back;
    // Preset so that a load which merely added bits to the old flags would leave the complete bit
    // standing and fail the comparison with h.flags.
    back.flags = kContentComplete;
    ASSERT_TRUE(LoadContentHeader(out, back));
    EXPECT_EQ(out.Tell(), 64);
    EXPECT_EQ(back.contentType, h.contentType);
    EXPECT_EQ(back.itemId, h.itemId);
    EXPECT_EQ(back.flags, h.flags);
    EXPECT_EQ(back.versionHigh, h.versionHigh);
    EXPECT_EQ(back.versionLow, h.versionLow);
    EXPECT_EQ(back.contentSize, h.contentSize);
    EXPECT_EQ(back.reserved32, h.reserved32);
    EXPECT_EQ(back.reserved16a, h.reserved16a);
    EXPECT_EQ(back.reserved16b, h.reserved16b);
}

TEST_F(ContentHeaderTest, CompleteBitFollowsTheStreamSize)
{
    const struct {
        long fileSize;
        int32 storedFlags;
        bool complete;
    } cases[] = {
        {200, 1, true},                     // exactly contentSize
        {200, 1 | kContentComplete, true},  // stored bit agrees
        {150, 1 | kContentComplete, false}, // a download in progress, whatever was stored
        {300, 1, false},                    // longer, but whole in itself: no appended part looked for
    };
    for (const auto& c : cases) {
        std::string file = Header(7, 9, c.storedFlags, 1, 2, 200);
        // Cuts or pads the file to the wanted length while the header goes on claiming 200 bytes.
        file.resize(static_cast<size_t>(c.fileSize), 'd');
        pz::BinMem m = Stream(file);
        TContentHeader h;
        ASSERT_TRUE(LoadContentHeader(m, h)) << c.fileSize;
        EXPECT_EQ((h.flags & kContentComplete) != 0, c.complete) << c.fileSize;
        EXPECT_EQ(h.flags & 1, 1);
        EXPECT_EQ(m.Tell(), 64);
    }
}

// Two parts lie back to back. The first claims 100 bytes, so the second header is expected at
// offset 100, and the file counts as complete at 100 + 80 = 180 bytes.
TEST_F(ContentHeaderTest, AppendedPartCompletesAndGivesItsVersion)
{
    const int64 A = 100, B = 80;
    std::string file = Header(3, 4, 0, 1, 1, A);
    file.resize(A, 'a');
    file += Header(3, 4, 1, 5, 6, B);
    file.resize(A + B, 'b');
    pz::BinMem m = Stream(file);
    TContentHeader h;
    ASSERT_TRUE(LoadContentHeader(m, h));
    EXPECT_TRUE(h.flags & kContentComplete);
    EXPECT_EQ(h.versionHigh, 5) << "the second part's version";
    EXPECT_EQ(h.versionLow, 6);
    EXPECT_EQ(h.contentSize, A);
    EXPECT_EQ(m.Tell(), 64);

    // The appended part still downloading: not complete, first version kept.
    pz::BinMem partial = Stream(file.substr(0, A + B - 10));
    // 170 of the 180 bytes are there. The second header, at 100 to 163, is whole, so the load
    // succeeds and just leaves the bit clear.
    TContentHeader p;
    ASSERT_TRUE(LoadContentHeader(partial, p));
    EXPECT_FALSE(p.flags & kContentComplete);
    EXPECT_EQ(p.versionHigh, 1);

    // Fewer than 64 bytes at contentSize, an appended header with bit 0 clear, or another signature.
    pz::BinMem cut = Stream(file.substr(0, A + 30));
    EXPECT_FALSE(LoadContentHeader(cut, p));
    std::string notWhole = file;
    // Offset 11 of a header is the low byte of its flags, so this clears bit 0 of the second part
    // only.
    notWhole[A + 11] = 0;
    pz::BinMem nw = Stream(notWhole);
    EXPECT_FALSE(LoadContentHeader(nw, p));
    std::string foreign = file;
    foreign[A] = 'Z';
    pz::BinMem fs = Stream(foreign);
    // A marker value: the failed load must reset the field to 0 and not leave what the caller had.
    p.contentType = 99;
    EXPECT_FALSE(LoadContentHeader(fs, p));
    EXPECT_EQ(p.contentType, 0u);
}

TEST_F(ContentHeaderTest, BadInputFails)
{
    std::string file = Header(3, 4, 1, 1, 1, 64);
    pz::BinMem shortStream = Stream(file.substr(0, 63));
    TContentHeader h;
    EXPECT_FALSE(LoadContentHeader(shortStream, h));

    file[1] = '5';
    pz::BinMem other = Stream(file);
    h.contentType = 42;
    EXPECT_FALSE(LoadContentHeader(other, h));
    EXPECT_EQ(h.contentType, 0u) << "another kind of file, not a read error";

    // A hostile contentSize does not send the load elsewhere.
    std::string negative = Header(3, 4, 0, 1, 1, -500);
    // Bit 0 is clear here, so the appended header would be looked for at -500; the load has to
    // fail instead.
    negative.resize(300, 'n');
    pz::BinMem neg = Stream(negative);
    EXPECT_FALSE(LoadContentHeader(neg, h));

    unsigned char room[10];
    pz::BinMem fixed(room, sizeof room, true);
    EXPECT_FALSE(SaveContentHeader(fixed, TContentHeader())) << "only 10 of 64 bytes fit";
}

} // namespace

} // namespace ContentHeader_test
} // namespace
