#include <Platform/Strings/DString.h>
#include <Platform/Strings/MD5.h>
#include "support/PlatformFixture.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
namespace MD5_test {

namespace {

std::string Hex(pz::MD5& md5)
{
    char out[33];
    md5.hex_digest(out);
    return out;
}

std::string DigestOf(const std::string& bytes)
{
    pz::MD5 md5;
    md5.update(reinterpret_cast<const uint8*>(bytes.data()), static_cast<uint32>(bytes.size()));
    md5.finalize();
    return Hex(md5);
}

struct Vector {
    std::string message;
    const char* digest;
};

TEST(MD5, Rfc1321VectorsAndPaddingBoundaries)
{
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // 'a' repeated: the lengths where the padding takes one block or spills into a second.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    };
    for (const Vector& v : vectors)
        EXPECT_EQ(DigestOf(v.message), v.digest) << v.message.size() << " bytes";
}

TEST(MD5, PiecewiseUpdateEqualsOneShot)
{
    std::string msg;
    for (int i = 0; i < 200; ++i)
        msg += static_cast<char>(i * 31 + 5);
    const std::string whole = DigestOf(msg);
    for (size_t split = 0; split <= msg.size(); split += 7) {
        pz::MD5 md5;
        md5.update(reinterpret_cast<const uint8*>(msg.data()), static_cast<uint32>(split));
        md5.update(reinterpret_cast<const uint8*>(msg.data()) + split, static_cast<uint32>(msg.size() - split));
        md5.finalize();
        EXPECT_EQ(Hex(md5), whole) << split;
    }
}

TEST(MD5, FinalisedObjectIgnoresInputAndDigestsNeedFinalisation)
{
    pz::MD5 md5;
    char hex[33];
    std::memset(hex, 'x', sizeof hex);
    md5.hex_digest(hex);
    EXPECT_EQ(hex[0], 0) << "a new object gives the empty text";
    uint8 raw[16] = {0xEE};
    EXPECT_FALSE(md5.raw_digest(raw));
    EXPECT_EQ(raw[0], 0xEE);

    md5.update(reinterpret_cast<const uint8*>("abc"), 3);
    md5.finalize();
    md5.update(reinterpret_cast<const uint8*>("more"), 4);
    md5.finalize();
    EXPECT_EQ(Hex(md5), "900150983cd24fb0d6963f7d28e17f72");
    ASSERT_TRUE(md5.raw_digest(raw));
    EXPECT_EQ(raw[0], 0x90);
    EXPECT_EQ(raw[15], 0x72);

    md5.reset();
    md5.hex_digest(hex);
    EXPECT_EQ(hex[0], 0);
}

TEST(MD5, LineEndReduction)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {{"a\r\nb", "a\nb"}, {"a\rb", "a\rb"}, {"\r\r\n", "\r\n"}, {"\r", "\r"}, {"\r\n\r\n", "\n\n"}, {"", ""}};
    for (const Case& c : cases) {
        std::string buf = c.in;
        int len = static_cast<int>(buf.size());
        pz::MD5::skipDOSFrm(reinterpret_cast<uint8*>(&buf[0]), len);
        EXPECT_EQ(buf.substr(0, len), c.out);
    }
}

// Without a platform heap the stdio form reads smaller pieces; the DOS form gives the same digest.
TEST(MD5, StdioFileWithoutPlatformReducesAcrossPieces)
{
    for (size_t headLen : {size_t(4095), size_t(8191)}) {
        const std::string head(headLen, 'q');
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        const std::string stored = head + "\r\n\r" + "\r\nz";
        std::fwrite(stored.data(), 1, stored.size(), f);
        std::rewind(f);
        pz::MD5 md5;
        md5.update(f, true);
        md5.finalize();
        EXPECT_EQ(Hex(md5), DigestOf(head + "\n\r\nz")) << headLen;
    }
}

class MD5File : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_TRUE(m_Dir.isValid());
    }
    QString Write(const char* name, const std::string& bytes)
    {
        QString path = m_Dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    static pz::StringW W(const QString& s) { return pz::StringW(reinterpret_cast<const char16_t*>(s.utf16())); }
    static std::string ViaPath(const QString& path, bool dos)
    {
        pz::MD5 md5;
        EXPECT_TRUE(md5.update(W(path), dos));
        md5.finalize();
        return Hex(md5);
    }
    static std::string ViaFile(const QString& path, bool dos)
    {
        pz::MD5 md5;
        md5.update(std::fopen(path.toLocal8Bit().constData(), "rb"), dos);
        md5.finalize();
        return Hex(md5);
    }
    QTemporaryDir m_Dir;
};

TEST_F(MD5File, DosFormThroughPathAndStdioFile)
{
    struct Case {
        std::string stored, digested;
    };
    const Case cases[] = {{"a\r\nb", "a\nb"}, {"a\rb", "a\rb"}, {"\r\r\n", "\r\n"}};
    for (const Case& c : cases) {
        QString path = Write("dos.txt", c.stored);
        EXPECT_EQ(ViaPath(path, true), DigestOf(c.digested));
        EXPECT_EQ(ViaFile(path, true), DigestOf(c.digested));
        EXPECT_EQ(ViaPath(path, false), DigestOf(c.stored));
        EXPECT_EQ(ViaFile(path, false), DigestOf(c.stored));
    }
    EXPECT_EQ(ViaPath(Write("dos.txt", "a\r\nb"), true), "8cdeb44417f3c26826595d5820cf5700");
}

// The reduction must not depend on where the file is cut into pieces: a CR LF across the
// 65536-byte boundary, and a lone CR at a boundary, end like any other.
TEST_F(MD5File, DosFormAcrossPieceBoundary)
{
    const std::string head(65535, 'x');
    struct Case {
        std::string stored, digested;
    };
    const Case cases[] = {
        {head + "\r\ny", head + "\ny"},          // CR ends the first piece, LF starts the next
        {head + "\rz\r\n", head + "\rz\n"},     // a lone CR at the boundary stays
        {head + "x\r\n", head + "x\n"},          // CR LF at the start of the second piece
        {head + "\r", head + "\r"},               // a CR that ends the file stays
    };
    for (const Case& c : cases) {
        QString path = Write("big.txt", c.stored);
        EXPECT_EQ(ViaPath(path, true), DigestOf(c.digested)) << c.stored.size();
        EXPECT_EQ(ViaFile(path, true), DigestOf(c.digested)) << c.stored.size();
    }
}

TEST_F(MD5File, StdioConstructorAndMissingFiles)
{
    QString path = Write("abc.txt", "abc");
    pz::MD5 whole(std::fopen(path.toLocal8Bit().constData(), "rb"));
    EXPECT_EQ(Hex(whole), "900150983cd24fb0d6963f7d28e17f72");

    pz::MD5 md5;
    EXPECT_FALSE(md5.update(W(m_Dir.filePath("missing.txt")), false));
    md5.update(static_cast<FILE*>(nullptr), true);
    md5.finalize();
    EXPECT_EQ(Hex(md5), "d41d8cd98f00b204e9800998ecf8427e") << "nothing was added";

    pz::StringA raw("old");
    pz::MD5 empty;
    empty.finalize(raw);
    ASSERT_EQ(raw.GetCapacity() > 16, true);
    EXPECT_EQ(static_cast<uint8>(raw.GetString()[0]), 0xD4);
    EXPECT_EQ(static_cast<uint8>(raw.GetString()[15]), 0x7E);
    EXPECT_EQ(raw.GetString()[16], 0);
}

} // namespace

} // namespace MD5_test
} // namespace
