// Vector-graphics format: image and collection signatures, the three number codings, the
// kind-2 body from memory and from files.
#include "CVGTest.h"

#include <Platform/IO/BinFile.h>

#include <cstdio>
#include <string>

namespace qortest {
namespace CVGFormat_test {
namespace {

using W = CvgWriter;

// Widens byte by byte, which is right for ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A length of four bytes followed by the characters, without a terminator. The length is copied in
// the machine's own byte order, which matches Le32 on a little-endian machine.
W::Bytes Counted(const std::string& s)
{
    W::Bytes out;
    const uint32_t n = uint32_t(s.size());
    out.insert(out.end(), reinterpret_cast<const unsigned char*>(&n), reinterpret_cast<const unsigned char*>(&n) + 4);
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

W::Bytes Cat(std::initializer_list<W::Bytes> parts)
{
    W::Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Lowest byte first on any machine: Le32(2) gives 02 00 00 00.
W::Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

using CVGFormat = CVGTest;

TEST_F(CVGFormat, ImageHeaders)
{
    struct Case {
        const char* name;
        W::Bytes bytes;
        bool ok;
        int kind;
        long end;
    };
    // End positions follow from the layout. Version 1 is 4 length bytes and 16 characters, so 20,
    // and its kind is 1 without a byte for it. Version 2 is 4 + 10 + 4 (version) + 4 (ignored
    // word) + 1 (kind) = 23. A longer signature is compared only at its start but consumed whole,
    // hence 29 and 24.
    const Case cases[] = {
        {"version 1", Counted("Pomret.cvg ver.1"), true, 1, 20},
        {"version 1 in capitals", Counted("POMRET.CVG VER.1"), true, 1, 20},
        {"version 1, only 16 characters compared", Counted("pomret.cvg ver.1 and more"), true, 1, 29},
        {"version 2, kind 0", Cat({Counted("Pomret.cvg"), Le32(2), Le32(0), {0}}), true, 0, 23},
        {"version 2, any ignored word", Cat({Counted("pOMRET.cvg"), Le32(2), Le32(0xDEADBEEF), {2}}), true, 2, 23},
        {"version 2, only 10 characters compared", Cat({Counted("Pomret.cvgX"), Le32(2), Le32(0), {1}}), true, 1,
         24},
        {"version 3 refused", Cat({Counted("Pomret.cvg"), Le32(3), Le32(0), {1}}), false, 0, 0},
        {"no kind byte", Cat({Counted("Pomret.cvg"), Le32(2), Le32(0)}), false, 0, 0},
        {"no ignored word", Cat({Counted("Pomret.cvg"), Le32(2)}), false, 0, 0},
        {"other signature", Cat({Counted("Pomret.mvg"), Le32(2), Le32(0), {1}}), false, 0, 0},
        {"short signature", Counted("Pomret.cv"), false, 0, 0},
        {"length past the bytes", Cat({Le32(1000), {'P', 'o'}}), false, 0, 0},
        {"no length", {16, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::BinMem s;
        Fill(s, c.bytes);
        // A value no case expects, so a header reader that forgets to set the kind is noticed.
        std::int8_t kind = -7;
        ASSERT_EQ(Mgr::ReadCVGHeader(s, kind), c.ok);
        EXPECT_EQ(s.GetSize(), long(c.bytes.size())) << "a reader must not grow the stream";
        if (c.ok) {
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(s.Tell(), c.end);
        }
    }
}

TEST_F(CVGFormat, CollectionSignatures)
{
    struct Case {
        const char* name;
        W::Bytes bytes;
        bool ok;
    };
    // A version 2 collection has a word after the version whose value doesn't matter, but it must
    // be there. Unlike an image header, it has no kind byte.
    const Case cases[] = {
        {"version 1", Counted("Pomret.mvg ver.1"), true},
        {"version 2", Cat({Counted("POMRET.MVG"), Le32(2), Le32(77)}), true},
        {"version 3", Cat({Counted("Pomret.mvg"), Le32(3), Le32(0)}), false},
        {"image signature", Counted("Pomret.cvg ver.1"), false},
        {"missing word", Cat({Counted("Pomret.mvg"), Le32(2)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::BinMem s;
        Fill(s, c.bytes);
        EXPECT_EQ(Mgr::ReadMvgVersion(s), c.ok);
    }
}

// Numbers are stored in hundredths. In these cases a set top bit means two bytes with a signed
// 15-bit value, and a clear one means three bytes with a signed 23-bit value. FF 9C without the
// top bit is 0x7F9C = 32668; less 32768 that is -100, read as -1.0.
TEST_F(CVGFormat, LiteNumbers)
{
    struct Case {
        W::Bytes bytes;
        double value;
        int truncated;
        int raw;
    };
    const Case cases[] = {
        {{0x80, 0x64}, 1.0, 1, 100},
        {{0xFF, 0x9C}, -1.0, -1, -100},
        {{0x90, 0x68}, 42.0, 42, 4200},
        {{0x00, 0x27, 0x10}, 100.0, 100, 10000},
        {{0x40, 0x00, 0x00}, -41943.04, -41943, -4194304},
        {{0x80, 0xFA}, 2.5, 2, 250},
        {{0xFF, 0x06}, -2.5, -2, -250},
        {{0xC0, 0x00}, -163.84, -163, -16384},
        {{0x3F, 0xFF, 0xFF}, 41943.03, 41943, 4194303},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        pz::CLiteCompressedCVGImageStream s;
        Fill(s, c.bytes);
        float f = 0;
        ASSERT_TRUE(s.Read(f));
        EXPECT_FLOAT_EQ(f, float(c.value));
        // Shows that exactly two or three bytes were consumed, as the first byte demands.
        EXPECT_TRUE(s.IsEOF());
        // The same bytes are read three ways: as a float, as an integer cut toward zero (-2.5
        // gives -2) and as the raw hundredths.
        s.SeekStart();
        int i = 0;
        ASSERT_TRUE(s.Read(i));
        EXPECT_EQ(i, c.truncated);
        s.SeekStart();
        ASSERT_TRUE(s.DoReadUncompressed(i));
        EXPECT_EQ(i, c.raw);
    }
}

TEST_F(CVGFormat, LiteNumberMissingByteFailsInPlace)
{
    // No byte at all, the first of two, and two of three.
    for (const W::Bytes& bytes : {W::Bytes{}, W::Bytes{0x80}, W::Bytes{0x00, 0x27}}) {
        pz::CLiteCompressedCVGImageStream s;
        Fill(s, bytes);
        float f;
        int i;
        EXPECT_FALSE(s.Read(f));
        EXPECT_FALSE(s.Read(i));
        // A failed read leaves the position where it was, even though the first byte was there to
        // be read.
        EXPECT_EQ(s.Tell(), 0);
    }
}

TEST_F(CVGFormat, PlainStreamReadsIeeeFloats)
{
    // -12.375 has an exact float form, so the comparison can be exact.
    const float value = -12.375f;
    pz::ICVGImageStream s;
    W::Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    Fill(s, bytes);
    float f = 0;
    ASSERT_TRUE(s.Read(f));
    EXPECT_EQ(f, value);
}

class CVGZlibBody : public CVGTest {
protected:
    // The argument 2 selects the deflated body. The many similar rectangles give it repetitive
    // content to compress.
    static W Image()
    {
        W w(2);
        w.Size(48, 48).FillRect(1, 2, 30, 40, 0x123456);
        for (int i = 0; i < 50; ++i)
            w.FillRect(i, i, 3, 3, 0x010101u * i);
        w.End();
        return w;
    }
};

TEST_F(CVGZlibBody, SameImageFromMemoryAndFile)
{
    const W w = Image();
    const W::Bytes stored = w.Image();
    // A body stored plainly behind its 4-byte size field would have exactly this length, so the
    // check makes sure there is something to inflate.
    ASSERT_NE(stored.size(), w.Decoded().size() + 4);

    pz::BinMem mem;
    Fill(mem, stored);
    pz::CZlibCompressedCVGImageStream fromMem;
    ASSERT_TRUE(fromMem.CopyFrom(mem, 0, 0, stored.size()));

    const std::string path = ::testing::TempDir() + "cvg_zlib_body.cvg";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(stored.data(), 1, stored.size(), f);
        std::fclose(f);
    }
    pz::BinFile file;
    ASSERT_TRUE(file.Open(Wide(path).c_str(), pz::BinFile::eRead));
    pz::CZlibCompressedCVGImageStream fromFile;
    ASSERT_TRUE(fromFile.CopyFrom(file, 0, 0, stored.size()));
    // The file is closed and deleted before the comparison, so the stream has to hold its own copy
    // and a mismatch leaves no file behind.
    file.Close();
    std::remove(path.c_str());

    const W::Bytes expected = w.Decoded();
    // The sizes must agree before memcmp reads that many bytes from both buffers.
    ASSERT_EQ(fromMem.GetSize(), long(expected.size()));
    ASSERT_EQ(fromFile.GetSize(), long(expected.size()));
    EXPECT_EQ(0, std::memcmp(fromMem.GetBuffer(), expected.data(), expected.size()));
    EXPECT_EQ(0, std::memcmp(fromFile.GetBuffer(), expected.data(), expected.size()));
}

// The size field and the byte count come from outside and may contradict the data. A field that is
// too large is tolerated and only the inflated bytes are kept; one that is too small fails.
TEST_F(CVGZlibBody, OutsideSizesAreChecked)
{
    const W w = Image();
    const W::Bytes& decoded = w.Decoded();
    // The 23 header bytes are not deflated, so the size field covers only what follows them.
    const uint32_t real = uint32_t(decoded.size() - 23);
    const W::Bytes good = w.Image();
    struct Case {
        const char* name;
        W::Bytes source;
        // Kept apart from the source's length, because some cases make the two disagree.
        unsigned long count;
        bool ok;
        long size;
    };
    // 27 bytes is the least an image can have: 23 of header and 4 of size field. The 32 MiB case
    // is below the 64 MiB limit, but deflate expands by at most about 1032 to 1, so it would need
    // over 32,000 deflated bytes. 0x80000000 is negative as a signed 32-bit number.
    const Case cases[] = {
        {"exact size field", good, good.size(), true, long(decoded.size())},
        {"size field too large: only the inflated bytes are kept", W::Deflated(decoded, real + 5000),
         W::Deflated(decoded, real + 5000).size(), true, long(decoded.size())},
        {"size field too small", W::Deflated(decoded, real - 1), W::Deflated(decoded, real - 1).size(), false, 0},
        {"size field above 64 MiB", W::Deflated(decoded, (64u << 20) + 1), good.size(), false, 0},
        {"size field beyond what the deflated bytes can hold", W::Deflated(decoded, 32u << 20), good.size(), false, 0},
        {"negative size field", W::Deflated(decoded, 0x80000000u), good.size(), false, 0},
        {"image under 27 bytes", W::Bytes(good.begin(), good.begin() + 26), 26, false, 0},
        {"size field cut off", W::Bytes(good.begin(), good.begin() + 25), 27, false, 0},
        {"count beyond the source", good, good.size() + 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::BinMem src;
        Fill(src, c.source);
        pz::CZlibCompressedCVGImageStream s;
        // Blocks of 16 MiB or more are refused and counted, which would expose an allocation made
        // from the 32 MiB or 64 MiB claims.
        ScopedHeapFaults noHugeBlocks(ScopedHeapFaults::AtLeast(16u << 20));
        EXPECT_EQ(s.CopyFrom(src, 0, 0, c.count), c.ok);
        EXPECT_EQ(noHugeBlocks.Refused(), 0u) << "room was asked for before the size was checked";
        // Asking for more bytes than the source holds must not extend it.
        EXPECT_EQ(src.GetSize(), long(c.source.size()));
        if (c.ok) {
            EXPECT_EQ(s.GetSize(), c.size);
        }
    }
}

} // namespace
} // namespace CVGFormat_test
} // namespace qortest
