/*
 * Pins down the exact bytes StructEncoder writes for single fields, packed arrays, nested records
 * and whole records, and how it behaves when output or input fails. Most byte checks go through
 * Written(), which runs one encode call on an encoder without a stream, commits it and returns the
 * encoder's own memory. Nested records use separate encoders linked by m_parent and m_field, and a
 * child's bytes reach its parent when the child ends. The later tests give the encoder a real
 * output stream and check window borders, truncation, heap use and running out of room.
 */
#include <Platform/IO/BinFile.h>
#include <Platform/Serialization/StructEncoder.h>
#include <support/AssertionLines.h>
#include "WireBytes.h"
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <functional>
#include <vector>

namespace {
namespace StructEncoder_test {

using pz::BinMem;
using pz::shared_ptr;
using pz::StringA;
using pz::StringW;
using pz::StructEncoder;

namespace {

using qortest::Bytes;
using qortest::Content;

// What one call writes into a fresh encoder's own memory.
template <class F> Bytes Written(F write, bool* ok = nullptr)
{
    // A null stream pointer makes the encoder collect its output in its own memory, which GetMem()
    // exposes.
    StructEncoder enc{shared_ptr<pz::Stream>()};
    const bool done = write(enc);
    if (ok)
        *ok = done;
    // Wherever an encoder here has no stream, commit() comes before GetMem() is read. Encoders
    // with an output stream are checked straight after end() instead.
    enc.commit();
    return Content(enc.GetMem());
}

class StructEncoderTest : public qortest::PlatformTest {};

// A field is a var-int key, (field << 3) | wire type, followed by its value. Types are 0 for
// var-int, 1 for eight bytes, 2 for length-prefixed and 5 for four bytes, so float field 3 gets 3
// * 8 + 5 = 0x1D. Var-ints put the low seven bits first and set the top bit on every byte but the
// last: 150 = 1 * 128 + 22 gives 0x96 0x01.
TEST_F(StructEncoderTest, FieldValuesAsWireBytes)
{
    struct Case {
        const char* name;
        // Type-erased, so that calls of encode with different value types fit in one table.
        std::function<bool(StructEncoder&)> write;
        Bytes bytes;
    };
    // Signed types are zigzag-mapped before the var-int: -1 becomes 1, 1 becomes 2, and signed
    // char -128 becomes 255, written 0xFF 0x01. The ten-byte rows rely on a 64-bit long. Text
    // kinds differ when there is nothing to write: an empty character pointer still gives a key
    // and length 0, whereas an empty StringA, StringW or blob gives no bytes. A StringA is written
    // only up to its first NUL, so five stored characters can yield two.
    const Case cases[] = {
        {"uint 150", [](StructEncoder& e) { return e.encode<unsigned int>(1, 150); }, {0x08, 0x96, 0x01}},
        {"uint 0", [](StructEncoder& e) { return e.encode<unsigned int>(1, 0); }, {0x08, 0x00}},
        {"int -1", [](StructEncoder& e) { return e.encode<int>(2, -1); }, {0x10, 0x01}},
        {"int 1", [](StructEncoder& e) { return e.encode<int>(2, 1); }, {0x10, 0x02}},
        {"int min", [](StructEncoder& e) { return e.encode<int>(1, INT_MIN); }, {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"schar -128", [](StructEncoder& e) { return e.encode<signed char>(1, -128); }, {0x08, 0xFF, 0x01}},
        {"short -2", [](StructEncoder& e) { return e.encode<short>(1, -2); }, {0x08, 0x03}},
        {"short min", [](StructEncoder& e) { return e.encode<short>(1, SHRT_MIN); }, {0x08, 0xFF, 0xFF, 0x03}},
        {"ushort max", [](StructEncoder& e) { return e.encode<unsigned short>(1, 65535); }, {0x08, 0xFF, 0xFF, 0x03}},
        {"uchar 200", [](StructEncoder& e) { return e.encode<unsigned char>(1, 200); }, {0x08, 0xC8, 0x01}},
        {"bool", [](StructEncoder& e) { return e.encode<bool>(7, true); }, {0x38, 0x01}},
        {"bool false", [](StructEncoder& e) { return e.encode<bool>(7, false); }, {0x38, 0x00}},
        {"long -1", [](StructEncoder& e) { return e.encode<long>(3, -1L); }, {0x18, 0x01}},
        {"long min", [](StructEncoder& e) { return e.encode<long>(1, LONG_MIN); },
         {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"ulong max", [](StructEncoder& e) { return e.encode<unsigned long>(1, ULONG_MAX); },
         {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"field 16", [](StructEncoder& e) { return e.encode<unsigned int>(16, 1); }, {0x80, 0x01, 0x01}},
        {"last field", [](StructEncoder& e) { return e.encode<unsigned int>(536870911, 1); },
         {0xF8, 0xFF, 0xFF, 0xFF, 0x0F, 0x01}},
        {"float 1", [](StructEncoder& e) { return e.encode<float>(3, 1.0f); }, {0x1D, 0x00, 0x00, 0x80, 0x3F}},
        {"double 1", [](StructEncoder& e) { return e.encode<double>(4, 1.0); },
         {0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
        {"char* abc", [](StructEncoder& e) { const char* t = "abc"; return e.encode<const char*>(2, t); },
         {0x12, 0x03, 0x61, 0x62, 0x63}},
        {"char* empty", [](StructEncoder& e) { const char* t = ""; return e.encode<const char*>(2, t); }, {0x12, 0x00}},
        {"char16 null", [](StructEncoder& e) { const char16_t* t = nullptr; return e.encode<const char16_t*>(2, t); },
         {0x12, 0x00}},
        {"char16 empty", [](StructEncoder& e) { const char16_t* t = u""; return e.encode<const char16_t*>(2, t); },
         {0x12, 0x00}},
        {"char16 utf8", [](StructEncoder& e) { const char16_t* t = u"\u00e9\u20ac"; return e.encode<const char16_t*>(4, t); },
         {0x22, 0x05, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
        {"StringA abc", [](StructEncoder& e) { return e.encode<StringA>(2, StringA("abc")); }, {0x12, 0x03, 0x61, 0x62, 0x63}},
        {"StringA to NUL", [](StructEncoder& e) { return e.encode<StringA>(1, StringA("ab\0cd", 5)); },
         {0x0A, 0x02, 0x61, 0x62}},
        {"StringW utf8", [](StructEncoder& e) { return e.encode<StringW>(2, StringW("a\xC3\xA9")); },
         {0x12, 0x03, 0x61, 0xC3, 0xA9}},
        {"blob", [](StructEncoder& e) { BinMem b; b.Write("xy", 2); return e.encode<BinMem>(4, b); },
         {0x22, 0x02, 0x78, 0x79}},
        // Left out entirely, key included.
        {"StringA empty", [](StructEncoder& e) { return e.encode<StringA>(1, StringA()); }, {}},
        {"StringW empty", [](StructEncoder& e) { return e.encode<StringW>(1, StringW()); }, {}},
        {"blob empty", [](StructEncoder& e) { return e.encode<BinMem>(1, BinMem()); }, {}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Written(c.write, &ok), c.bytes) << c.name;
        // Leaving an empty field out counts as success, so the rows that expect no bytes must
        // report true as well.
        EXPECT_TRUE(ok) << c.name;
    }
}

// A packed array is one key of wire type 2, the byte length of all elements, then the elements
// without keys. For {1, 300} in field 4 that is 0x22, length 3, 0x01 and 0xAC 0x02.
TEST_F(StructEncoderTest, PackedArrays)
{
    static const unsigned int uints[] = {1, 300};
    // In zigzag form these take 1, 1 and 5 bytes, which gives the expected length 7.
    static const int ints[] = {-1, 1, INT_MIN};
    // LONG_MAX maps to the second largest 64-bit value and needs ten bytes. With one byte for -1
    // the length is 11, or 0x0B.
    static const long longs[] = {-1, LONG_MAX};
    static const unsigned long ulongs[] = {0, 128};
    static const float floats[] = {1.0f};
    static const double doubles[] = {1.0};
    // Not static: a string of the platform's heap must be gone before the heap is.
    const StringA texts[] = {StringA("a"), StringA("bc"), StringA()};
    struct Case {
        const char* name;
        std::function<bool(StructEncoder&)> write;
        Bytes bytes;
    };
    // Strings inside an array carry their own lengths, and an empty one is kept as a zero length,
    // since dropping it would shift the elements after it. An empty range through encode writes
    // nothing, but encode_array, which writes no key, still writes the length 0.
    const Case cases[] = {
        {"uint", [](StructEncoder& e) { return e.encode<unsigned int>(4, uints, uints + 2); }, {0x22, 0x03, 0x01, 0xAC, 0x02}},
        {"int", [](StructEncoder& e) { return e.encode<int>(1, ints, ints + 3); },
         {0x0A, 0x07, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"long", [](StructEncoder& e) { return e.encode<long>(1, longs, longs + 2); },
         {0x0A, 0x0B, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"ulong", [](StructEncoder& e) { return e.encode<unsigned long>(1, ulongs, ulongs + 2); },
         {0x0A, 0x03, 0x00, 0x80, 0x01}},
        {"float", [](StructEncoder& e) { return e.encode<float>(1, floats, floats + 1); }, {0x0A, 0x04, 0x00, 0x00, 0x80, 0x3F}},
        {"double", [](StructEncoder& e) { return e.encode<double>(1, doubles, doubles + 1); },
         {0x0A, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
        {"strings", [&texts](StructEncoder& e) { return e.encode<StringA>(6, texts, texts + 2); },
         {0x32, 0x05, 0x01, 0x61, 0x02, 0x62, 0x63}},
        {"empty string kept", [&texts](StructEncoder& e) { return e.encode<StringA>(6, texts + 2, texts + 3); }, {0x32, 0x01, 0x00}},
        {"empty range", [](StructEncoder& e) { return e.encode<unsigned int>(4, uints, uints); }, {}},
        {"payload", [](StructEncoder& e) { return e.encode_array(uints, uints + 2); }, {0x03, 0x01, 0xAC, 0x02}},
        {"empty payload", [](StructEncoder& e) { return e.encode_array(uints, uints); }, {0x00}},
        {"std::vector", [](StructEncoder& e) { std::vector<unsigned int> v(uints, uints + 2); return e.encode_array(v.begin(), v.end()); },
         {0x03, 0x01, 0xAC, 0x02}},
        {"deque", [](StructEncoder& e) {
             // A range need not be a pair of pointers; deque iterators take the same route, and -1
             // and 1 arrive as 0x01 and 0x02.
             pz::deque<int> d;
             d.push_back(-1);
             d.push_back(1);
             return e.encode<int>(2, d.begin(), d.end());
         },
         {0x12, 0x02, 0x01, 0x02}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Written(c.write, &ok), c.bytes) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

// Packed arrays are measured before they are written: the measure must match the bytes at every
// group boundary.
TEST_F(StructEncoderTest, PackedSizeMatchesTheVarIntAtEveryGroupBoundary)
{
    // Each var-int byte carries seven bits, so 64 bits need at most ten bytes: nine full groups
    // and one last bit.
    for (unsigned int groups = 1; groups <= 10; ++groups) {
        // The smallest value of each length is a power of two, such as 1 << 7 = 128 for two bytes.
        // One byte is the exception, because its range starts at 0 and not at 1 << 0.
        const unsigned long first = groups == 1 ? 0 : 1ul << (7 * (groups - 1));
        // For two bytes this gives (1 << 14) - 1 = 16383. Ten groups would mean a shift by 70,
        // which is undefined for a 64-bit type, so the largest value is spelled out.
        const unsigned long last = groups == 10 ? ~0ul : (1ul << (7 * groups)) - 1;
        for (unsigned long v : {first, last}) {
            BinMem out;
            {
                // The block ends the cursor's life before the size of out is read.
                pz::_CBStream cursor(&out);
                ASSERT_TRUE(pz::_CBEncodeInt(cursor, v));
            }
            EXPECT_EQ(out.GetSize(), static_cast<long>(groups)) << v;
            // The length stands in front of the elements, so a measure that is off by one would
            // make a reader look for the next field at the wrong byte.
            EXPECT_EQ(pz::_CBIntSize(v), groups) << v;
        }
    }
}

TEST_F(StructEncoderTest, ChildrenGoIntoTheParentWhereTheyEnd)
{
    StructEncoder parent{shared_ptr<pz::Stream>()};
    StructEncoder child{shared_ptr<pz::Stream>()};
    StructEncoder grandchild{shared_ptr<pz::Stream>()};
    // The link is a plain pointer. The parent is declared before its child and therefore destroyed
    // after it, so the link stays valid for the child's whole life.
    child.m_parent = &parent;
    child.m_field = 5;
    grandchild.m_parent = &child;
    grandchild.m_field = 1;

    // The child's two bytes 0x08 0x01 arrive wrapped as field 5: key 5 * 8 + 2 = 0x2A, then length
    // 2. Unlike a top-level record, a child has no 0x03 and 0x04 marks around it.
    ASSERT_TRUE(child.begin() && child.encode<unsigned int>(1, 1) && child.end());
    parent.commit();
    EXPECT_EQ(Content(parent.GetMem()), (Bytes{0x2A, 0x02, 0x08, 0x01}));

    // A child without fields writes nothing, and a reused child starts empty.
    ASSERT_TRUE(child.begin() && child.end());
    // Emptiness passes upwards: the grandchild adds nothing to the child, so the child is still
    // empty at its own end and adds nothing to the parent.
    ASSERT_TRUE(child.begin() && grandchild.begin() && grandchild.end() && child.end());
    parent.commit();
    EXPECT_EQ(Content(parent.GetMem()), (Bytes{0x2A, 0x02, 0x08, 0x01}));

    // Two levels, between two fields of the parent.
    ASSERT_TRUE(parent.encode<unsigned int>(2, 7));
    // The grandchild's 0x18 0x01 becomes 0x0A 0x02 0x18 0x01 in the child. The bool adds 0x10
    // 0x01, so the child reaches the parent with length 6. The parent's memory keeps growing
    // across commits, which is why the expected bytes still begin with the first child.
    ASSERT_TRUE(child.begin() && grandchild.begin() && grandchild.encode<int>(3, -1) && grandchild.end() &&
                child.encode<bool>(2, true) && child.end());
    ASSERT_TRUE(parent.encode<unsigned int>(3, 8));
    parent.commit();
    EXPECT_EQ(Content(parent.GetMem()), (Bytes{0x2A, 0x02, 0x08, 0x01, 0x10, 0x07, 0x2A, 0x06, 0x0A, 0x02, 0x18, 0x01,
                                               0x10, 0x01, 0x18, 0x08}));
}

// The record's texts, made by the test (not static: a string of the platform's heap must be
// gone before the heap is) so that a warm encoder's record allocates nothing.
struct RecordTexts {
    const StringA texts[2] = {StringA("a"), StringA("bc")};
};

// One record of every kind, the same bytes whatever window sizes the output lends.
bool WriteRecord(StructEncoder& enc, StructEncoder& child, const StringW& wide, const BinMem& blob,
                 const RecordTexts& record = RecordTexts())
{
    // Plain integers may be static, as they own no heap memory. The values take 1, 2 and 3 bytes
    // as var-ints.
    static const unsigned int run[] = {1, 300, 70000};
    const StringA* texts = record.texts;
    // The caller must have linked child to enc through m_parent and m_field. child.end() has to
    // come before enc.end(), because it is what puts the nested record into enc. The first failing
    // call stops the chain.
    return enc.begin() && enc.encode<unsigned int>(1, 150) && enc.encode<long>(2, -5000000000L) &&
           enc.encode<double>(3, 0.25) && enc.encode<float>(4, -2.5f) && enc.encode<StringW>(5, wide) &&
           enc.encode<BinMem>(6, blob) && enc.encode<unsigned int>(7, run, run + 3) &&
           enc.encode<StringA>(8, texts, texts + 2) && child.begin() && child.encode<int>(1, -3) &&
           child.encode<StringW>(2, wide) && child.end() && enc.end();
}

TEST_F(StructEncoderTest, ValuesStraddleWindowsAndTheStreamEndsAfterTheLastByte)
{
    // The literal is split because a hex escape takes as many hex digits as follow it: the final e
    // would otherwise become part of \x9F.
    const StringW wide("Stra\xC3\x9F" "e");
    BinMem blob;
    blob.Write("0123456789abcdef", 16);
    Bytes expected;
    // Granularity 1: every byte of the record comes in a window of its own.
    for (int granularity : {1024, 1}) {
        shared_ptr<BinMem> out = pz::make_shared<BinMem>(granularity);
        out->Write("old content that must be cut", 28);
        // Back to the start, so that the records overwrite the old 28 bytes instead of following
        // them.
        out->SeekStart();
        StructEncoder enc{shared_ptr<pz::Stream>(out)};
        StructEncoder child{shared_ptr<pz::Stream>()};
        child.m_parent = &enc;
        child.m_field = 9;
        ASSERT_TRUE(WriteRecord(enc, child, wide, blob)) << granularity;
        // The second record uses the same encoders, which shows that end() leaves both ready for
        // another begin().
        ASSERT_TRUE(WriteRecord(enc, child, wide, blob)) << granularity;
        const Bytes got = Content(*out);
        // Position and size agree only if nothing remains behind the last byte, neither old
        // content nor unused room from a window.
        EXPECT_EQ(out->Tell(), out->GetSize());
        // The first granularity supplies the reference bytes, and the next one must reproduce
        // them. Two equal records make the size even, so the closing mark 0x04 of the first is the
        // last byte of the first half.
        if (expected.empty()) {
            expected = got;
            ASSERT_EQ(got.size() % 2, 0u);
            EXPECT_EQ(got.front(), 0x03);
            EXPECT_EQ(got[got.size() / 2 - 1], 0x04);
            EXPECT_EQ(got.back(), 0x04);
        }
        EXPECT_EQ(got, expected) << granularity;
    }
}

TEST_F(StructEncoderTest, EmptyRecordIsTwoBytes)
{
    shared_ptr<BinMem> out = pz::make_shared<BinMem>();
    StructEncoder enc{shared_ptr<pz::Stream>(out)};
    // A top-level record keeps its start and end marks even without fields, whereas an empty child
    // disappears entirely.
    ASSERT_TRUE(enc.begin() && enc.end());
    EXPECT_EQ(Content(*out), (Bytes{0x03, 0x04}));
    EXPECT_EQ(out->GetSize(), 2);
}

TEST_F(StructEncoderTest, WarmEncoderAllocatesNothing)
{
    const StringW wide("\xE2\x82\xAC uro");
    BinMem blob;
    blob.Write("blob", 4);
    shared_ptr<BinMem> out = pz::make_shared<BinMem>();
    StructEncoder enc{shared_ptr<pz::Stream>(out)};
    StructEncoder child{shared_ptr<pz::Stream>()};
    child.m_parent = &enc;
    child.m_field = 9;
    // This first record runs with the heap still available, so that the encoders and the output
    // can obtain the memory they reuse later.
    ASSERT_TRUE(WriteRecord(enc, child, wide, blob));
    const Bytes first = Content(*out);
    // Built before the heap starts refusing, because making the strings may itself allocate.
    const RecordTexts texts;
    qortest::ScopedHeapFaults refuseAll(qortest::ScopedHeapFaults::AtLeast(0));
    for (int k = 0; k < 3; ++k) {
        // Rewinding makes each round overwrite the same bytes, so the output does not have to
        // grow.
        out->SeekStart();
        ASSERT_TRUE(WriteRecord(enc, child, wide, blob, texts)) << k;
        EXPECT_EQ(Content(*out), first) << k;
    }
    // Correct bytes alone would not show that no allocation was tried and refused along the way,
    // so the refusals are counted too.
    EXPECT_EQ(refuseAll.Refused(), 0u);
}

// A file-like source whose size promises more than it delivers.
class ShortSource : public BinMem {
public:
    // With two bytes written it claims five, and five is the length that ends up in front of the
    // blob.
    long GetSize() const override { return BinMem::GetSize() + 3; }
    int GetType() const override { return eFileStream; }
};

TEST_F(StructEncoderTest, BlobsFromFilesAndShortSources)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("blob.bin");
    {
        // The block closes the file, and so flushes it, before it is opened again for reading.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("file", 4);
    }
    pz::BinFile file(reinterpret_cast<const char16_t*>(path.utf16()), pz::BinFile::eRead);
    ASSERT_TRUE(file.IsOpen());
    file.Seek(2, pz::Stream::eSeekStart); // the whole content goes, wherever the file stands
    EXPECT_EQ(Written([&](StructEncoder& e) { return e.encode<pz::BinFile>(3, file); }),
              (Bytes{0x1A, 0x04, 'f', 'i', 'l', 'e'}));

    ShortSource shortSource;
    shortSource.Write("ab", 2);
    BinMem sink;
    {
        pz::_CBStream cursor(&sink);
        // The length goes out before the content is read, so the shortfall shows only afterwards.
        // The call returns false, and the prefix 5 and the two delivered bytes stay in the sink.
        EXPECT_FALSE(pz::_CBEncodeVal<pz::Stream>(cursor, shortSource));
    }
    EXPECT_EQ(Content(sink), (Bytes{0x05, 'a', 'b'}));
}

TEST_F(StructEncoderTest, OutputWithoutRoomFails)
{
    // A file stream lends no windows: the first byte fails and the file stays empty.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("out.bin");
    shared_ptr<pz::BinFile> file = pz::make_shared<pz::BinFile>(reinterpret_cast<const char16_t*>(path.utf16()), pz::BinFile::eWrite);
    ASSERT_TRUE(file->IsOpen());
    {
        // The encoder is gone before the file size is checked, so the check also covers its
        // destruction.
        StructEncoder enc{shared_ptr<pz::Stream>(file)};
        EXPECT_FALSE(enc.begin());
        // After the failed begin() the later calls must report failure as well.
        EXPECT_FALSE(enc.encode<unsigned int>(1, 1));
        EXPECT_FALSE(enc.end());
    }
    EXPECT_EQ(file->GetSize(), 0);

    // A full fixed buffer: false, and the bytes that fitted stay.
    unsigned char buffer[4] = {};
    // The memory stream works on the caller's array, which is declared first and so outlives it.
    shared_ptr<BinMem> fixed = pz::make_shared<BinMem>(buffer, sizeof buffer, true);
    StructEncoder enc{shared_ptr<pz::Stream>(fixed)};
    EXPECT_TRUE(enc.begin());
    // The start mark and the key 0x09 take two of the four bytes, which leaves two for an
    // eight-byte value.
    EXPECT_FALSE(enc.encode<double>(1, 1.0));
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x03, 0x09, 0x00, 0x00}));
}

// A null const char* is an error, whereas a null const char16_t* is written as empty text.
TEST_F(StructEncoderTest, NullNarrowTextIsRefusedNotRead)
{
    qortest::ScopedCaptureLog log;
    // Starts as true, so that the false below must come from the encoder.
    bool ok = true;
    const char* none = nullptr;
    Written([&](StructEncoder& e) { return e.encode<const char*>(1, none); }, &ok);
    EXPECT_FALSE(ok);
    const std::vector<std::string> asserts = qortest::AssertionLines(log);
    // Stops the test unless there is exactly one line, which keeps asserts[0] valid.
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("v != nullptr"), std::string::npos);
}

} // namespace

} // namespace StructEncoder_test
} // namespace
