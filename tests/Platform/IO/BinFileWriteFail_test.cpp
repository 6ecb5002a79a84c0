// The out-of-space file stream: about one write in N is cut short; 0 never cuts.
#include "Platform/IO/FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <Platform/IO/BinFileWriteFail.h>
#include <Platform/Math/Math.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace BinFileWriteFail_test {

using qortest::U16;

class BinFileWriteFail : public qortest::PlatformTest {
protected:
    // Writes count blocks of n bytes and returns what each write reported; the file must then
    // hold exactly the reported bytes.
    std::vector<unsigned long> WriteBlocks(uint32 ratio, int count, unsigned long n)
    {
        const std::u16string path = U16(m_Dir / "out.bin");
        pz_test::BinFile_WriteFail file(ratio);
        EXPECT_TRUE(file.Open(path.c_str(), pz::BinFile::eReadWriteNew));
        const std::vector<unsigned char> block(n, 0x5A);
        std::vector<unsigned long> written;
        unsigned long total = 0;
        for (int i = 0; i < count; ++i) {
            written.push_back(file.Write(block.data(), n));
            total += written.back();
        }
        EXPECT_EQ(file.GetSize(), static_cast<long>(total));
        return written;
    }
    qortest::FileScratch m_Dir;
};

TEST_F(BinFileWriteFail, RatioZeroWritesEverything)
{
    for (unsigned long w : WriteBlocks(0, 200, 64))
        EXPECT_EQ(w, 64u);
}

// N = 1 divides every draw: every write is cut to 1 .. n bytes, never to nothing.
TEST_F(BinFileWriteFail, RatioOneCutsEveryWrite)
{
    std::srand(11);
    int shorter = 0;
    for (unsigned long w : WriteBlocks(1, 200, 64)) {
        EXPECT_GE(w, 1u);
        EXPECT_LE(w, 64u);
        shorter += w < 64;
    }
    EXPECT_GT(shorter, 190);
}

// About one write in N: with N = 5 over 2,000 writes, far from none and far from all.
TEST_F(BinFileWriteFail, AboutOneWriteInNIsCut)
{
    std::srand(5);
    int shorter = 0;
    for (unsigned long w : WriteBlocks(5, 2000, 100)) {
        EXPECT_GE(w, 1u);
        shorter += w < 100;
    }
    EXPECT_GT(shorter, 200);
    EXPECT_LT(shorter, 700);
}

// The draws are fixed: r in 1 .. N * N, and a cut to 1 .. n when N divides r. After srand(7),
// N = 3 and 10-byte writes, these are the lengths written.
TEST_F(BinFileWriteFail, GoldenLengthsAfterASeed)
{
    std::srand(7);
    const std::vector<unsigned long> want = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
                                             10, 10, 10, 10, 10, 10, 10, 10, 5,  10, 4,  10, 10, 10,
                                             10, 10, 10, 10, 9,  7,  10, 10, 10, 10, 10, 10};
    EXPECT_EQ(WriteBlocks(3, 40, 10), want);
}

// From N = 46,341 on N * N no longer fits an int: the draw is bounded by the largest int, so a
// write is still cut exactly when N divides the draw.
TEST_F(BinFileWriteFail, LargeRatiosDrawUpToTheLargestInt)
{
    const uint32 ratio = 50000;
    const int count = 300000;
    std::srand(3);
    std::vector<unsigned long> want;
    for (int i = 0; i < count; ++i) {
        const unsigned r = static_cast<unsigned>(pz::Math<int>::RangeRandom(1, std::numeric_limits<int>::max()));
        want.push_back(r % ratio == 0 ? static_cast<unsigned long>(pz::Math<int>::RangeRandom(1, 4)) : 4);
    }
    ASSERT_GT(std::count_if(want.begin(), want.end(), [](unsigned long n) { return n < 4; }), 0);
    std::srand(3);
    EXPECT_EQ(WriteBlocks(ratio, count, 4), want);
}

} // namespace BinFileWriteFail_test
} // namespace
