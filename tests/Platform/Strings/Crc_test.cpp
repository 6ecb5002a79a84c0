/*
 * Checks the CRC functions in their three forms: over a buffer, over 32-bit words and over a
 * stream. The buffer form is pinned to fixed values first and then serves as the reference for the
 * stream tests. Those also require that a stream is read from its current position to its end and
 * that the position is put back afterwards.
 */
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Crc.h>
#include "support/PlatformFixture.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace Crc_test {

namespace {

const uint8* Bytes(const char* s) { return reinterpret_cast<const uint8*>(s); }

TEST(Crc32, CheckValueAndChaining)
{
    EXPECT_EQ(pz::crc::CRC32(Bytes("123456789"), 9, 0), 0xCBF43926u);
    EXPECT_EQ(pz::crc::CRC32(Bytes("a"), 1, 0), 0xE8B7BE43u);
    // Pieces chained through the running value give the CRC of the whole, at every split.
    for (size_t split = 0; split <= 9; ++split) {
        uint32 first = pz::crc::CRC32(Bytes("123456789"), split, 0);
        EXPECT_EQ(pz::crc::CRC32(Bytes("123456789") + split, 9 - split, first), 0xCBF43926u) << split;
    }
    EXPECT_EQ(pz::crc::CRC32(Bytes("x"), 0, 0x12345678u), 0x12345678u) << "no bytes keep the value";
    EXPECT_EQ(pz::crc::CRC32(nullptr, 0, 0), 0u);
}

TEST(Crc32, WordXor)
{
    // The words are combined by exclusive or: 1 ^ 2 = 3, and 3 ^ 3 = 0.
    const int32 words[] = {1, 2, 3};
    EXPECT_EQ(pz::ComputeCRC(words, 3), 0u);
    // The first two words have no bit in common and together set all 32, giving 0xFFFFFFFF; the
    // third, -1, has all bits set and clears them again.
    const int32 more[] = {static_cast<int32>(0xF0F0F0F0), 0x0F0F0F0F, -1};
    EXPECT_EQ(pz::ComputeCRC(more, 2), 0xFFFFFFFFu);
    EXPECT_EQ(pz::ComputeCRC(more, 3), 0u);
    EXPECT_EQ(pz::ComputeCRC(words, 0), 0u);
}

class Crc32Stream : public qortest::PlatformTest {
protected:
    // Neighbouring bytes differ by 7 modulo 256, so a stream read from a shifted position does not
    // look like the right one.
    std::vector<uint8> Data(size_t n) const
    {
        std::vector<uint8> d(n);
        for (size_t i = 0; i < n; ++i)
            d[i] = static_cast<uint8>(i * 7 + 3);
        return d;
    }
};

TEST_F(Crc32Stream, MemoryStreamFromPositionToEndKeepsPosition)
{
    std::vector<uint8> d = Data(25000);
    pz::BinMem mem;
    ASSERT_EQ(mem.Write(d.data(), d.size()), d.size());
    ASSERT_TRUE(mem.Seek(100, pz::Stream::eSeekStart));
    EXPECT_EQ(pz::crc::CRC32(mem, 0), pz::crc::CRC32(d.data() + 100, d.size() - 100, 0));
    EXPECT_EQ(mem.Tell(), 100);
    ASSERT_TRUE(mem.SeekEnd());
    // Nothing is left to read at the end, so the starting value comes back unchanged.
    EXPECT_EQ(pz::crc::CRC32(mem, 0xABCDEFu), 0xABCDEFu);
    EXPECT_EQ(mem.Tell(), 25000);
}

// A file stream is read in pieces: sizes on, around and between piece boundaries.
TEST_F(Crc32Stream, FileStreamReadInPiecesKeepsPosition)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (size_t size : {size_t(0), size_t(10239), size_t(10240), size_t(10241), size_t(25000)}) {
        std::vector<uint8> d = Data(size);
        QString path = dir.filePath(QString("crc%1.bin").arg(size));
        {
            // The inner scope ends the QFile, which flushes and closes it before the same path is
            // opened for reading.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(reinterpret_cast<const char*>(d.data()), static_cast<qint64>(d.size()));
        }
        pz::BinFile file(reinterpret_cast<const char16_t*>(path.utf16()), pz::BinFile::eRead);
        ASSERT_TRUE(file.IsOpen()) << size;
        // An empty file has no byte 5 to seek to, so it is read from 0 and must return the
        // starting value 7.
        const long pos = size > 5 ? 5 : 0;
        ASSERT_TRUE(file.Seek(pos, pz::Stream::eSeekStart));
        EXPECT_EQ(pz::crc::CRC32(file, 7), pz::crc::CRC32(d.data() + pos, d.size() - pos, 7)) << size;
        EXPECT_EQ(file.Tell(), pos) << size;
    }
}

} // namespace

} // namespace Crc_test
} // namespace
