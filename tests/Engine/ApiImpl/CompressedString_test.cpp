// The tagged integer and the compressed string, byte for byte, and their failures: a text that
// cannot be read whole stays as it was.
#include "support/PlatformFixture.h"
#include "support/StreamBytes.h"
#include <Engine/ApiImpl/CompressedString.h>

#include <gtest/gtest.h>

#include <string>

namespace {
namespace CompressedString_test {

using qorImpl::CString;
using qortest::Fill;
using qortest::Hex;

class CompressedString : public qortest::PlatformTest {};

TEST_F(CompressedString, TaggedIntegerBytes)
{
    // The value is shifted left by two and the low two bits tell how many more bytes follow,
    // lowest byte first. 100 becomes 400 = 0x190, plus 1 for one more byte gives 0x191, written as
    // 91 01. The cases sit on both sides of each change of length.
    const struct {
        int value;
        const char* bytes;
    } cases[] = {
        {0, "00"},          {1, "04"},          {5, "14"},
        {63, "FC"},         {64, "01 01"},      {100, "91 01"},
        {16383, "FD FF"},   {16384, "02 00 01"}, {4194303, "FE FF FF"},
        {4194304, "03 00 00 01"}, {(1 << 30) - 1, "FF FF FF FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        pz::BinMem mem;
        ASSERT_TRUE(qorImpl::WriteTaggedInt(mem, c.value));
        EXPECT_EQ(Hex(mem), c.bytes);
        mem.SeekStart();
        // Starts at -1, a value the format cannot hold, so a read that stored nothing would show.
        int back = -1;
        ASSERT_TRUE(qorImpl::ReadTaggedInt(mem, back));
        EXPECT_EQ(back, c.value);
    }
    // Two of the 32 bits hold the length, so 2^30 - 1 is the largest value. Larger and negative
    // ones are refused before anything is written.
    for (int refused : {1 << 30, -1, INT32_MIN}) {
        pz::BinMem mem;
        EXPECT_FALSE(qorImpl::WriteTaggedInt(mem, refused)) << refused;
        EXPECT_EQ(mem.GetSize(), 0) << refused;
    }
}

TEST_F(CompressedString, TextBytesAndBack)
{
    // The count is of UTF-8 bytes. 63 is the largest that fits in one byte; 64 needs two, so that
    // text takes 2 + 64 = 66 bytes.
    const std::u16string a63(63, u'a'), a64(64, u'a');
    // The leading bytes and the whole length.
    const struct {
        std::u16string text;
        std::string head;
        long size;
    } cases[] = {
        {u"", "00", 1},
        {u"abc", "0C 61 62 63", 4},
        {u"\u00E9", "08 C3 A9", 3},
        // A surrogate pair is one four-byte sequence.
        {u"\U0001F600", "10 F0 9F 98 80", 5},
        // ASCII before, between and after other characters.
        {u"ab\u00E9", "10 61 62 C3 A9", 5},
        {u"a\U0001F600b", "18 61 F0 9F 98 80 62", 7},
        {u"\u00E9a", "0C C3 A9 61", 4},
        {a63, "FC 61", 64},
        {a64, "01 01 61", 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        pz::BinMem mem;
        ASSERT_TRUE(qorImpl::WriteCompressedString(mem, CString(c.text.c_str(), -1)));
        EXPECT_EQ(Hex(mem).substr(0, c.head.size()), c.head);
        EXPECT_EQ(mem.GetSize(), c.size);
        mem.SeekStart();
        // Holds text beforehand, so the empty case has to clear it and cannot pass by leaving it
        // alone.
        CString back(u"old", -1);
        ASSERT_TRUE(qorImpl::ReadCompressedString(mem, back));
        EXPECT_EQ(std::u16string(back.GetData()), c.text);
        // The read must stop exactly at the end, or the next item in a stream would be read from
        // the wrong place.
        EXPECT_EQ(mem.Tell(), mem.GetSize());
    }
}

// Texts longer than the stack's room go through the heap both ways.
TEST_F(CompressedString, LongTextRoundTrip)
{
    std::u16string text;
    // Every third character is a euro sign, so sequences of one and three bytes alternate
    // throughout the text.
    for (int i = 0; i < 3000; ++i)
        text += char16_t(i % 3 == 0 ? u'\u20AC' : u'a' + i % 26);
    pz::BinMem mem;
    ASSERT_TRUE(qorImpl::WriteCompressedString(mem, CString(text.c_str(), -1)));
    // 1000 three-byte euros and 2000 letters: 5000 bytes after a two-byte count.
    EXPECT_EQ(mem.GetSize(), 5002);
    mem.SeekStart();
    CString back;
    ASSERT_TRUE(qorImpl::ReadCompressedString(mem, back));
    EXPECT_EQ(std::u16string(back.GetData()), text);
}

TEST_F(CompressedString, ShortStreamLeavesTheTextAsItWas)
{
    // The first byte 0C is 3 * 4 and promises three bytes. 21 4E is 0x4E21 = 5000 * 4 + 1. The
    // literals are split after the escapes because the a and b that follow would otherwise be read
    // as hexadecimal digits.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no count", ""},
        {"count cut", "\x01"},
        {"three promised, two held", std::string("\x0C" "ab")},
        {"5000 promised, 3 held", std::string("\x21\x4E" "abc")},
        {"2^30 - 1 promised", std::string("\xFF\xFF\xFF\xFF" "abc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pz::BinMem mem;
        Fill(mem, c.bytes);
        CString text(u"kept", -1);
        EXPECT_FALSE(qorImpl::ReadCompressedString(mem, text));
        EXPECT_EQ(std::u16string(text.GetData()), u"kept");
    }
    // A count of 0 empties it.
    pz::BinMem zero;
    // Built from a length and a character, because a string made from a literal would end at the
    // zero byte.
    Fill(zero, std::string(1, '\0'));
    CString text(u"gone", -1);
    EXPECT_TRUE(qorImpl::ReadCompressedString(zero, text));
    EXPECT_EQ(std::u16string(text.GetData()), u"");
}

TEST_F(CompressedString, RefusedWriteFails)
{
    // With no write accepted the count already fails. With one, the count gets through and the
    // text itself is refused.
    for (unsigned accepted : {0u, 1u}) {
        qortest::RefusingWrites mem(accepted);
        EXPECT_FALSE(qorImpl::WriteCompressedString(mem, CString(u"abc", -1))) << accepted;
    }
    qortest::RefusingWrites none(0);
    // An empty text still writes its count, so a refusal has to be reported here too.
    EXPECT_FALSE(qorImpl::WriteCompressedString(none, CString()));
}

} // namespace CompressedString_test
} // namespace
