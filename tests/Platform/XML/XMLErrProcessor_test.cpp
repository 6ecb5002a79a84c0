/*
 * Runs small texts through the XML error filter and compares the bytes that come out: stray
 * ampersands are escaped, numeric references get their semicolon, control characters vanish and
 * bytes that are not valid UTF-8 are rewritten from Latin-1. Most tests hold tables of rows and
 * send them through Filtered, which puts a new filter into a FilterStream over memory and reads it
 * to the end. ExpectAtEveryCut repeats that with smaller blocks, so that the state the filter
 * carries from block to block is exercised. The remaining tests call the filter function or the
 * processor directly, or let expat read the filtered stream.
 */
#include <Platform/IO/FilterStream.h>
#include <Platform/IO/MemStream.h>
#include <Platform/XML/ExpatParser.h>
#include <Platform/XML/XMLErrProcessor.h>
#include "support/PlatformFixture.h"

#include <string>
#include <vector>

namespace {
namespace XMLErrProcessor_test {

namespace {

using pz::BinMem;
using pz::FilterStream;

// One table line; name appears only in failure messages. The strings are built from plain
// literals, so a zero byte in a row would cut it short.
struct Row {
    const char* name;
    std::string in;
    std::string out;
};

class XMLErrFilterTest : public qortest::PlatformTest {
protected:
    // The input read through a filter stream with the error filter, in blocks of blockSize bytes.
    static std::string Filtered(const std::string& input, unsigned long blockSize = 4096)
    {
        BinMem host;
        host.Write(input.data(), static_cast<unsigned long>(input.size()));
        // Rewound so that the filter stream starts at the first byte of the input.
        host.SeekStart();
        FilterStream stream;
        FilterStream::TFilters filters;
        // A new filter for each call: it holds back unfinished references and sequences, and one
        // row's rest must not leak into the next.
        filters.push_back(pz::XMLErrProcessor::CreateXMLErrFilter());
        EXPECT_TRUE(stream.Open(&host, filters, blockSize));
        std::string out;
        // Deliberately tiny, so reads do not line up with blocks: the 8 bytes of "AT&amp;T"
        // already need more than one read.
        char buf[7];
        for (;;) {
            const unsigned long got = stream.Read(buf, sizeof buf);
            EXPECT_NE(got, FilterStream::kFailed);
            // EXPECT_NE records a failure and carries on, so the loop must leave on kFailed
            // itself; otherwise that value would be used as a length for append.
            if (got == 0 || got == FilterStream::kFailed)
                break;
            out.append(buf, got);
        }
        return out;
    }
    // The row's output, read whole and in blocks of every size that cuts it.
    static void ExpectAtEveryCut(const Row& r)
    {
        EXPECT_EQ(Filtered(r.in), r.out) << r.name;
        // The first check takes the row in one block of 4096; this loop goes from single bytes up
        // to one less than the length. A one-byte input has no cut and skips it.
        for (unsigned long block = 1; block < r.in.size(); ++block)
            EXPECT_EQ(Filtered(r.in, block), r.out) << r.name << ", block " << block;
    }
};

TEST_F(XMLErrFilterTest, RepairsReferencesAndBytes)
{
    // Literals such as "a\x01" "b" are split because a hex escape swallows each hex digit after
    // it: "\x01b" would be the single byte 1B. Latin-1 bytes become two bytes of UTF-8, so C0
    // gives C3 80. In a broken sequence the lead is converted first and the rest is judged anew:
    // for ED A0 80, ED gives C3 AD, A0 gives C2 A0, and 80 is a C1 control and disappears.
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
    // The rows are far shorter than the default block, so each one is filtered uncut here.
    for (const Row& r : rows)
        EXPECT_EQ(Filtered(r.in), r.out) << r.name;
}

TEST_F(XMLErrFilterTest, WhatTheEndCutsOffIsWrittenRepaired)
{
    // Each input stops where more bytes could still complete it, so the filter can decide only
    // once it learns that the data is over. "&am" might have become "&amp;" and is escaped
    // instead, while "&#65" already has its digits and just lacks the semicolon.
    const Row rows[] = {
        {"entity begun", "ab&am", "ab&amp;am"},
        {"ampersand alone", "x&", "x&amp;"},
        {"decimal", "&#65", "&#65;"},
        {"hexadecimal", "&#x4", "&#x4;"},
        {"lead byte", "ab\xC3", "ab\xC3\x83"},
        {"three of four bytes", "\xF0\x9F\x98", "\xC3\xB0"}, // 9F and 98 are C1 controls
        {"two of three bytes", "\xE2\xA9", "\xC3\xA2\xC2\xA9"},
    };
    for (const Row& r : rows) {
        ExpectAtEveryCut(r);
        // The end writes what a byte that continues nothing would have forced out.
        EXPECT_EQ(Filtered(r.in + " "), r.out + " ") << r.name;
    }
}

TEST_F(XMLErrFilterTest, CDataAndCommentsKeepTheirContent)
{
    // An ampersand is plain text inside CDATA and comments, so escaping it there would change the
    // content. The ampersand behind a closing marker must come out escaped, which shows that the
    // filter has left the section. In the "]]>" row, "]]&", "] ]>" and "-->" do not close it: the
    // first two ampersands stay and the third is escaped.
    const Row rows[] = {
        {"CDATA", "<![CDATA[a & b < c &#65 &lt]]>&", "<![CDATA[a & b < c &#65 &lt]]>&amp;"},
        {"comment", "<!-- x & y &#x4G -->&", "<!-- x & y &#x4G -->&amp;"},
        {"text around", "&<![CDATA[&]]>&<!--&-->&", "&amp;<![CDATA[&]]>&amp;<!--&-->&amp;"},
        {"between tags", "<a><![CDATA[x]y&]]></a><b/><!--a-b&--><c>&", "<a><![CDATA[x]y&]]></a><b/><!--a-b&--><c>&amp;"},
        {"opening broken by an ampersand", "<!-&-->&", "<!-&amp;-->&amp;"},
        {"CDATA ends only at ]]>", "<![CDATA[]]&] ]>-->&]]>&", "<![CDATA[]]&] ]>-->&]]>&amp;"},
        {"comment ends only at -->", "<!--- - ]]>&--->&", "<!--- - ]]>&--->&amp;"},
        {"three brackets end CDATA", "<![CDATA[a]]]>&", "<![CDATA[a]]]>&amp;"},
        {"an opening inside a comment is text", "<!--<![CDATA[-->&", "<!--<![CDATA[-->&amp;"},
        // Bytes are repaired inside as well, and what the parser will see decides the markers.
        {"Latin-1 inside", "<![CDATA[\xE9&]]>", "<![CDATA[\xC3\xA9&]]>"},
        {"dropped byte inside the end", "<![CDATA[&]]\x01>&", "<![CDATA[&]]>&amp;"},
        {"Latin-1 inside the end", "<![CDATA[]]\xE9>&]]>&", "<![CDATA[]]\xC3\xA9>&]]>&amp;"},
    };
    for (const Row& r : rows)
        ExpectAtEveryCut(r);
}

// Collects the text and the comments that expat reports.
class TextListener : public pz::ExpatParser::IXMLListener {
public:
    void OnRestart() override {}
    void OnFinish() override {}
    void OnStartElement(const char*, const pz::ExpatParser::TAttrsList&) override {}
    void OnEndElement(const char*) override {}
    // Expat may report one text in several calls and does not end the data with a zero, hence the
    // append with an explicit length.
    void OnCharacterData(const char* data, int len) override { text.append(data, static_cast<size_t>(len)); }
    void OnComment(const char* data) override { comments.push_back(data); }

    std::string text;
    std::vector<std::string> comments;
};

// Joins filter and parser: expat expands no references inside CDATA, so an ampersand escaped there
// would reach the listener as "&amp;" and fail the comparison.
TEST_F(XMLErrFilterTest, CDataParsesToItsOwnText)
{
    const std::string doc = "<r><![CDATA[a & b < c]]><!-- x & y --></r>";
    // doc is declared before host and so outlives the stream that is given its bytes.
    BinMem host(const_cast<char*>(doc.data()), static_cast<unsigned long>(doc.size()), false);
    FilterStream in;
    FilterStream::TFilters filters;
    filters.push_back(pz::XMLErrProcessor::CreateXMLErrFilter());
    ASSERT_TRUE(in.Open(&host, filters, static_cast<unsigned long>(pz::ExpatParser::GetParseBufferSize())));
    TextListener listener;
    pz::ExpatParser parser(&listener);
    ASSERT_TRUE(parser.Create(nullptr, nullptr));
    parser.EnableCharacterDataHandler(true);
    parser.EnableCommentHandler(true);
    EXPECT_TRUE(parser.Parse(in)) << parser.GetErrorString();
    EXPECT_EQ(listener.text, "a & b < c");
    EXPECT_EQ(listener.comments, std::vector<std::string>{" x & y "});
}

TEST_F(XMLErrFilterTest, StateCarriesAcrossBlocks)
{
    // With blocks of 3 the filter sees "&am" and then "p;", so it cannot judge the entity until
    // the second block. In the next line the four-byte character is cut after its second byte.
    EXPECT_EQ(Filtered("&amp;", 3), "&amp;");
    EXPECT_EQ(Filtered("x\xF0\x9F\x98\x80y", 3), "x\xF0\x9F\x98\x80y");
    // Every cut of a mixed text gives the output of the whole.
    const std::string mixed = "<t a=\"&quot;\">AT&T &#65 &#x4G \xE9t\xC3\xA9 \xF0\x9F\x98\x80 &lt;\xEF\xBF\xBE&&nbsp;</t>";
    const std::string whole = Filtered(mixed);
    // The uncut output is checked against a literal first; without that, the loop below would
    // accept a mistake that is the same at each block size.
    EXPECT_EQ(whole, "<t a=\"&quot;\">AT&amp;T &#65; &#x4;G \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 &lt;&amp;&amp;nbsp;</t>");
    for (unsigned long block = 1; block < mixed.size(); ++block)
        EXPECT_EQ(Filtered(mixed, block), whole) << "block " << block;
}

TEST_F(XMLErrFilterTest, FilterTakesDataAndLastBlocks)
{
    // Reads the buffer from its start for its full size, whatever the current position is.
    auto text = [](const BinMem* out) {
        return std::string(reinterpret_cast<const char*>(out->GetBuffer()), static_cast<size_t>(out->GetSize()));
    };
    FilterStream::TFilter filter = pz::XMLErrProcessor::CreateXMLErrFilter();
    BinMem block;
    // Unlike the host in Filtered, these blocks are not rewound after writing: the expected output
    // needs the filter to take a block's whole content, not what follows its position.
    block.Write("x&y");
    EXPECT_EQ(filter(block, FilterStream::eFilterFlush), nullptr);
    EXPECT_EQ(filter(block, static_cast<FilterStream::TFilterOp>(3)), nullptr);
    BinMem* out = filter(block, FilterStream::eFilterData);
    ASSERT_NE(out, nullptr);
    // The output is handed over rewound, ready to be read from the start.
    EXPECT_EQ(out->Tell(), 0);
    EXPECT_EQ(text(out), "x&amp;y");
    // A reference cut at the block's end is held back for the next block...
    BinMem tail;
    // Here the ampersand is not held back, because the CDATA section is open. The section stays
    // open past the block's end and is closed by the next one.
    tail.Write("<![CDATA[&a");
    out = filter(tail, FilterStream::eFilterData);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(text(out), "<![CDATA[&a");
    BinMem cut;
    cut.Write("]]>&a");
    out = filter(cut, FilterStream::eFilterData);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(text(out), "]]>");
    // ... and written by the last one, after which the filter starts afresh.
    BinMem last;
    // Together with the "&a" held back this makes "&am", still no complete entity when the data
    // ends, so the ampersand is escaped.
    last.Write("m");
    out = filter(last, FilterStream::eFilterLast);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Tell(), 0);
    EXPECT_EQ(text(out), "&amp;am");
    BinMem next;
    // Uses the same filter again after its last block; a leftover from before would show up in
    // front of this reference.
    next.Write("&#1");
    out = filter(next, FilterStream::eFilterLast);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(text(out), "&#1;");
}

TEST_F(XMLErrFilterTest, FailedWriteFailsTheFilter)
{
    pz::XMLErrProcessor processor;
    unsigned char room[2];
    // Two bytes of room: 'a' takes one. 0xE9 may begin a three-byte sequence, so it is accepted
    // without being written, and the failure surfaces only when 'b' forces it out.
    BinMem fixed(room, sizeof room, true);
    EXPECT_TRUE(processor.ProcessChar('a', fixed));
    EXPECT_TRUE(processor.ProcessChar(0xE9, fixed));
    // The lead byte's two bytes of Latin-1 do not fit.
    EXPECT_FALSE(processor.ProcessChar('b', fixed));
}

} // namespace

} // namespace XMLErrProcessor_test
} // namespace
