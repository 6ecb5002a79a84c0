#include <Platform/IO/FilterStream.h>
#include <Platform/IO/MemStream.h>
#include <Platform/XML/XMLErrProcessor.h>
#include "support/PlatformFixture.h"

#include <string>

namespace {
namespace XMLErrProcessor_test {

namespace {

using pz::BinMem;
using pz::FilterStream;

class XMLErrFilterTest : public qortest::PlatformTest {
protected:
    // The input read through a filter stream with the error filter, in blocks of blockSize bytes.
    static std::string Filtered(const std::string& input, unsigned long blockSize = 4096)
    {
        BinMem host;
        host.Write(input.data(), static_cast<unsigned long>(input.size()));
        host.SeekStart();
        FilterStream stream;
        FilterStream::TFilters filters;
        filters.push_back(pz::XMLErrProcessor::CreateXMLErrFilter());
        EXPECT_TRUE(stream.Open(&host, filters, blockSize));
        std::string out;
        char buf[7];
        for (;;) {
            const unsigned long got = stream.Read(buf, sizeof buf);
            EXPECT_NE(got, FilterStream::kFailed);
            if (got == 0 || got == FilterStream::kFailed)
                break;
            out.append(buf, got);
        }
        return out;
    }
};

struct Row {
    const char* name;
    std::string in;
    std::string out;
};

TEST_F(XMLErrFilterTest, RepairsReferencesAndBytes)
{
    const Row rows[] = {
        // references
        {"bare ampersand", "AT&T", "AT&amp;T"},
        {"spaced ampersand", "Tom & Jerry", "Tom &amp; Jerry"},
        {"unknown entity", "&nbsp;", "&amp;nbsp;"},
        {"predefined entities", "&lt;b&gt;&amp;&quot;&apos;", "&lt;b&gt;&amp;&quot;&apos;"},
        {"partial match falls back", "&ap;", "&amp;ap;"},
        {"two ampersands", "a&&b", "a&amp;&amp;b"},
        {"decimal ended by a space", "&#65 x", "&#65; x"},
        {"hexadecimal", "&#x41;", "&#x41;"},
        {"hexadecimal ended by a letter", "&#x4G", "&#x4;G"},
        {"x only before digits", "&#6x", "&#6;x"},
        {"markup passes", "<a href=\"x?y\">t</a>\t\r\n", "<a href=\"x?y\">t</a>\t\r\n"},
        // control characters and Latin-1
        {"control", "a\x01" "b", "ab"},
        {"delete", "a\x7F" "b", "ab"},
        {"C1 byte", "a\x85" "b", "ab"},
        {"copyright", "\xA9", "\xC2\xA9"},
        {"C0", "\xC0", "\xC3\x80"},
        {"lead beyond UTF-8", "\xF8", "\xC3\xB8"},
        // UTF-8
        {"C1 control in UTF-8", "\xC2\x85", ""},
        {"U+FFFE", "\xEF\xBF\xBE", ""},
        {"U+FFFF", "\xEF\xBF\xBF", ""},
        {"two bytes", "\xC3\xA9", "\xC3\xA9"},
        {"three bytes", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        // invalid sequences: the lead is Latin-1, what followed it is read again
        {"Latin-1 before letters", "\xE9" "abc", "\xC3\xA9" "abc"},
        {"Latin-1 before a tag", "Caf\xE9</name>", "Caf\xC3\xA9</name>"},
        {"Latin-1 before an ampersand", "\xE9&T", "\xC3\xA9&amp;T"},
        {"Latin-1 pair", "\xE9\xA9" "A", "\xC3\xA9\xC2\xA9" "A"},
        {"cut four-byte form", "\xF0\x9F\x98" "A", "\xC3\xB0" "A"}, // 9F and 98 are C1 controls
        {"overlong", "\xE0\x80\x80", "\xC3\xA0"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4"},
        {"lead after lead", "\xC3\xC3\xA9", "\xC3\x83\xC3\xA9"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Filtered(r.in), r.out) << r.name;
}

TEST_F(XMLErrFilterTest, HeldBytesAtTheEndAreNotWritten)
{
    EXPECT_EQ(Filtered("ab&am"), "ab");
    EXPECT_EQ(Filtered("ab\xF0\x9F"), "ab");
}

TEST_F(XMLErrFilterTest, StateCarriesAcrossBlocks)
{
    EXPECT_EQ(Filtered("&amp;", 3), "&amp;");
    EXPECT_EQ(Filtered("x\xF0\x9F\x98\x80y", 3), "x\xF0\x9F\x98\x80y");
    // Every cut of a mixed text gives the output of the whole.
    const std::string mixed = "<t a=\"&quot;\">AT&T &#65 &#x4G \xE9t\xC3\xA9 \xF0\x9F\x98\x80 &lt;\xEF\xBF\xBE&&nbsp;</t>";
    const std::string whole = Filtered(mixed);
    EXPECT_EQ(whole, "<t a=\"&quot;\">AT&amp;T &#65; &#x4;G \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 &lt;&amp;&amp;nbsp;</t>");
    for (unsigned long block = 1; block < mixed.size(); ++block)
        EXPECT_EQ(Filtered(mixed, block), whole) << "block " << block;
}

TEST_F(XMLErrFilterTest, FilterTakesDataBlocksOnly)
{
    FilterStream::TFilter filter = pz::XMLErrProcessor::CreateXMLErrFilter();
    BinMem block;
    block.Write("x&y");
    EXPECT_EQ(filter(block, FilterStream::eFilterLast), nullptr);
    EXPECT_EQ(filter(block, FilterStream::eFilterFlush), nullptr);
    BinMem* out = filter(block, FilterStream::eFilterData);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Tell(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->GetBuffer()), static_cast<size_t>(out->GetSize())),
              "x&amp;y");
    // A reference cut at the block's end is held back for the next block.
    BinMem tail;
    tail.Write("&a");
    out = filter(tail, FilterStream::eFilterData);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetSize(), 0);
}

TEST_F(XMLErrFilterTest, FailedWriteFailsTheFilter)
{
    pz::XMLErrProcessor processor;
    unsigned char room[2];
    BinMem fixed(room, sizeof room, true);
    EXPECT_TRUE(processor.ProcessChar('a', fixed));
    EXPECT_TRUE(processor.ProcessChar(0xE9, fixed));
    // The lead byte's two bytes of Latin-1 do not fit.
    EXPECT_FALSE(processor.ProcessChar('b', fixed));
}

} // namespace

} // namespace XMLErrProcessor_test
} // namespace
