/*
 * Feeds documents to pz::ExpatParser as a stream, through its own buffer and from plain memory,
 * and checks the events, errors and heap use that result. Before each parser test the fixture
 * creates a parser wired to a RecordingListener, which stores each event as a string; Joined()
 * turns them into one line to compare. Events arrive just for the handlers a test has enabled, so
 * tests that call Create() again enable theirs anew, while Reset() puts the recorded ones back.
 * The last two tests need no parser and check the attribute list alone.
 */
#include <Platform/IO/FilterStream.h>
#include <Platform/IO/MemStream.h>
#include <Platform/XML/ExpatParser.h>
#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"

#include <expat.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace ExpatParser_test {

namespace {

using pz::BinMem;
using pz::ExpatParser;

// Writes every event it receives as one line, and can stop the parse from a start tag.
class RecordingListener : public ExpatParser::IXMLListener {
public:
    void OnRestart() override { events.push_back("restart"); }
    // Counted and not recorded, so the expected event strings contain no finish entry and tests
    // check the count separately.
    void OnFinish() override { ++finishes; }
    void OnStartElement(const char* name, const ExpatParser::TAttrsList&) override
    {
        // Recorded before a possible abort, so the tag that stops the parse is still the last
        // entry in the events.
        events.push_back(std::string("start ") + name);
        // abortAt is empty by default, and an element name cannot be empty, so no parse is stopped
        // unless a test sets it.
        if (parser && abortAt == name)
            parser->SetParseError(true, abortMessage);
    }
    void OnEndElement(const char* name) override { events.push_back(std::string("end ") + name); }
    // Expat passes text without a terminating zero, so the length must bound the copy. It may also
    // deliver one run of text in several calls, each of which becomes an entry of its own.
    void OnCharacterData(const char* text, int len) override { events.push_back("text " + std::string(text, len)); }
    void OnProcessingInstruction(const char* target, const char* data) override
    {
        events.push_back(std::string("pi ") + target + " " + data);
    }
    void OnComment(const char* text) override { events.push_back(std::string("comment ") + text); }
    void OnStartCdataSection() override { events.push_back("cdata"); }
    void OnEndCdataSection() override { events.push_back("/cdata"); }
    void OnDefault(const char* text, int len) override { events.push_back("default " + std::string(text, len)); }
    int OnExternalEntityRef(const char*, const char*, const char*, const char*) override
    {
        // Kept out of the event list, so that a test can assert directly that the call did not
        // happen.
        ++externalRefs;
        return 1;
    }
    bool OnUnknownEncoding(const char* name) override
    {
        events.push_back(std::string("encoding ") + name);
        // The test decides through acceptEncoding whether the parser may go on with an encoding
        // expat does not know.
        return acceptEncoding;
    }
    void OnStartNamespaceDecl(const char* prefix, const char* uri) override
    {
        // The prefix is null for a default namespace declaration; a dash stands in, since a null
        // pointer must not be appended to a string.
        events.push_back(std::string("ns ") + (prefix ? prefix : "-") + " " + uri);
    }
    void OnEndNamespaceDecl(const char* prefix) override { events.push_back(std::string("/ns ") + (prefix ? prefix : "-")); }
    void OnXmlDecl(const char* version, const char* encoding, bool standalone) override
    {
        // The encoding is null when the declaration names none, and it is shown as a dash as well.
        events.push_back(std::string("decl ") + version + " " + (encoding ? encoding : "-") + (standalone ? " yes" : " no"));
    }
    void OnStartDoctypeDecl(const char* name, const char*, const char*, bool internalSubset) override
    {
        events.push_back(std::string("doctype ") + name + (internalSubset ? " internal" : ""));
    }
    void OnEndDoctypeDecl() override { events.push_back("/doctype"); }

    // Each event is followed by a bar, the last one included, so expected strings end with one and
    // no events give an empty string.
    std::string Joined() const
    {
        std::string all;
        for (const std::string& e : events)
            all += e + "|";
        return all;
    }

    std::vector<std::string> events;
    int finishes = 0;
    int externalRefs = 0;
    bool acceptEncoding = false;
    // Set by the fixture after construction, because the parser needs the listener's address
    // first.
    ExpatParser* parser = nullptr;
    std::string abortAt;
    const char* abortMessage = nullptr;
};

class ExpatParserTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The platform has to exist before the parser, which takes its memory from the platform
        // heap.
        PlatformTest::SetUp();
        owned.reset(new ExpatParser(&listener));
        parser = owned.get();
        listener.parser = parser;
        ASSERT_TRUE(parser->Create(nullptr, nullptr));
    }
    // Expat's memory goes back before the platform does.
    void TearDown() override
    {
        owned.reset();
        PlatformTest::TearDown();
    }
    bool ParseStream(const std::string& doc)
    {
        // The document is bounded by its size and not by a terminator. The caller's string
        // outlives the call, so the bytes stay valid for the whole parse.
        BinMem in(const_cast<char*>(doc.data()), static_cast<unsigned long>(doc.size()), false);
        return parser->Parse(in);
    }

    // Declared before the parser and so destroyed after it: the listener the parser points to is
    // there for as long as the parser is.
    RecordingListener listener;
    std::unique_ptr<ExpatParser> owned;
    ExpatParser* parser = nullptr;
};

// A document of exactly n bytes: a root around padding text, with or without its end tag.
std::string DocumentOfSize(size_t n, bool complete)
{
    // n must be at least 7 for a complete document and 3 for a truncated one, since the
    // subtraction below is unsigned. For 131072 and a complete document the padding is 131072 - 3
    // - 4 = 131065 characters.
    const std::string open = "<r>", close = complete ? "</r>" : "";
    return open + std::string(n - open.size() - close.size(), 'x') + close;
}

TEST_F(ExpatParserTest, StreamOfWholeBlocksEndsWithAnEmptyFinalBlock)
{
    const size_t block = static_cast<size_t>(ExpatParser::GetParseBufferSize());
    // Pins the block size, because the cases mean something just when their lengths are exact
    // multiples of what one read delivers.
    ASSERT_EQ(block, 131072u);
    // With one or two full blocks the last read with data is full too, so the end shows up in an
    // empty read afterwards. That empty block must still reach expat as the final one, or the
    // truncated documents would pass without an error. One byte more than a block gives a short
    // final block for contrast.
    struct Case {
        size_t size;
        bool complete;
    } cases[] = {{block, true}, {block, false}, {2 * block, true}, {2 * block, false}, {block + 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.complete ? " complete" : " truncated"));
        // The listener is shared by all rounds, so its events and count must be cleared for each
        // one.
        listener.events.clear();
        listener.finishes = 0;
        ASSERT_TRUE(parser->Create(nullptr, nullptr));
        parser->EnableElementHandler(true);
        EXPECT_EQ(ParseStream(DocumentOfSize(c.size, c.complete)), c.complete);
        // The finish callback comes exactly once, for the failed parse as well.
        EXPECT_EQ(listener.finishes, 1);
        if (c.complete)
            EXPECT_EQ(listener.Joined(), "start r|end r|");
        else
            EXPECT_STREQ(parser->GetErrorString(), "no element found");
    }
}

TEST_F(ExpatParserTest, EmptyStreamFailsWithExpatsError)
{
    // No bytes at all is an error and not an empty success: expat is still told that the input is
    // over and reports the missing root.
    EXPECT_FALSE(ParseStream(""));
    EXPECT_EQ(listener.finishes, 1);
    EXPECT_STREQ(parser->GetErrorString(), "no element found");
}

TEST_F(ExpatParserTest, ReadErrorOfTheStreamFailsTheParse)
{
    BinMem host;
    // The document is well formed, so a failure below can come only from the stream that delivers
    // it.
    host.Write("<r>text</r>");
    host.SeekStart();
    pz::FilterStream failing;
    pz::FilterStream::TFilters filters;
    // A filter that returns null stands for a stream that breaks while being read.
    filters.push_back(pz::FilterStream::TFilter([](BinMem&, pz::FilterStream::TFilterOp) -> BinMem* { return nullptr; }));
    ASSERT_TRUE(failing.Open(&host, filters, 0));
    parser->EnableElementHandler(true);
    EXPECT_FALSE(parser->Parse(failing));
    // The failure must surface before any part of the document is reported.
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(ExpatParserTest, CallbackAbortStopsAtOnceWithItsMessage)
{
    // A null message and an empty one both fall back to the general text; any other is returned as
    // given.
    struct Case {
        const char* message;
        const char* expected;
    } cases[] = {{nullptr, "Callback abort"}, {"bad trkpt", "bad trkpt"}, {"", "Callback abort"}};
    for (const Case& c : cases) {
        listener.events.clear();
        ASSERT_TRUE(parser->Create(nullptr, nullptr));
        parser->EnableElementHandler(true);
        listener.abortAt = "b";
        listener.abortMessage = c.message;
        // The parse stops inside the start tag of b, so its end tag and the element c produce no
        // events although they are well formed.
        EXPECT_FALSE(ParseStream("<a><b></b><c/></a>"));
        EXPECT_STREQ(parser->GetErrorString(), c.expected);
        // Nothing after the aborting event.
        EXPECT_EQ(listener.Joined(), "start a|start b|");
        // Clearing the flag drops the custom message, and the passed text is not used. What
        // remains is expat's own error for an aborted parse.
        parser->SetParseError(false, "ignored");
        EXPECT_STREQ(parser->GetErrorString(), XML_ErrorString(XML_ERROR_ABORTED));
    }
}

TEST_F(ExpatParserTest, ResetReinstallsTheRecordedHandlers)
{
    // The start of a CDATA section alone stays on.
    parser->EnableStartCdataSectionHandler(true);
    parser->Reset(nullptr);
    // A length of -1 means the text ends at its zero byte. The end of the CDATA section is missing
    // from the events because just its start handler was enabled.
    EXPECT_TRUE(parser->Parse(reinterpret_cast<const unsigned char*>("<r><![CDATA[x]]></r>"), -1, true));
    EXPECT_EQ(listener.Joined(), "restart|cdata|");

    // The default handler comes back expanding: the entity's text reaches the text handler.
    const char* doc = "<!DOCTYPE r [<!ENTITY e \"xy\">]><r>&e;</r>";
    listener.events.clear();
    // Switched off before the next Reset(), which would otherwise install it again.
    parser->EnableStartCdataSectionHandler(false);
    parser->Reset(nullptr);
    parser->EnableCharacterDataHandler(true);
    // With false, expat leaves internal entities unexpanded and hands the reference itself to the
    // default handler, so "&e;" appears there and "xy" does not reach the text handler.
    parser->EnableDefaultHandler(true, false);
    EXPECT_TRUE(parser->Parse(reinterpret_cast<const unsigned char*>(doc), -1, true));
    // Searched and not compared whole, because the default handler also receives the pieces of the
    // document type declaration.
    EXPECT_EQ(listener.Joined().find("text xy"), std::string::npos) << listener.Joined();
    EXPECT_NE(listener.Joined().find("default &e;"), std::string::npos) << listener.Joined();
    listener.events.clear();
    // Reset() reinstalls the default handler in its expanding form whatever was chosen before, so
    // the same document now gives the opposite result.
    parser->Reset(nullptr);
    EXPECT_TRUE(parser->Parse(reinterpret_cast<const unsigned char*>(doc), -1, true));
    EXPECT_NE(listener.Joined().find("text xy"), std::string::npos) << listener.Joined();
    EXPECT_EQ(listener.Joined().find("default &e;"), std::string::npos) << listener.Joined();
}

TEST_F(ExpatParserTest, EveryHandlerForwardsToItsListenerMethod)
{
    // The separator turns on expat's namespace processing: element r in urn:a is reported as
    // "urn:a|r". It happens to be the character Joined() uses too, so the bars in the expected
    // text have two sources.
    ASSERT_TRUE(parser->Create(nullptr, "|"));
    parser->EnableElementHandler(true);
    parser->EnableCharacterDataHandler(true);
    parser->EnableProcessingInstructionHandler(true);
    parser->EnableCommentHandler(true);
    parser->EnableCdataSectionHandler(true);
    parser->EnableNamespaceDeclHandler(true);
    parser->EnableXmlDeclHandler(true);
    parser->EnableDoctypeDeclHandler(true);
    // One document that triggers each handler enabled above. The element declaration leaves no
    // event, as it goes to none of them.
    const std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r ANY>]>"
                            "<r xmlns=\"urn:a\"><?go now?><!--c--><![CDATA[d]]></r>";
    // Expat reports a missing standalone declaration as -1, which is not zero. The namespace
    // declaration comes before the start tag that carries it and ends after the matching end tag.
    EXPECT_TRUE(ParseStream(doc)) << parser->GetErrorString();
    // A missing standalone declaration arrives as true; names carry their namespace.
    EXPECT_EQ(listener.Joined(), "decl 1.0 - yes|doctype r internal|/doctype|ns - urn:a|start urn:a|r|pi go now|"
                                 "comment c|cdata|text d|/cdata|end urn:a|r|/ns -|");
}

TEST_F(ExpatParserTest, ExternalEntitiesAreNeverFetched)
{
    parser->EnableElementHandler(true);
    parser->EnableCharacterDataHandler(true);
    // The entity points to a local file. Its reference must be skipped without reading the file
    // and without failing the parse.
    const std::string doc = "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file:///etc/hostname\">]><r>&ext;</r>";
    EXPECT_TRUE(ParseStream(doc)) << parser->GetErrorString();
    // The listener would have answered 1, so a count of zero shows that the parser does not even
    // ask it.
    EXPECT_EQ(listener.externalRefs, 0);
    EXPECT_EQ(listener.Joined(), "start r|end r|");
}

TEST_F(ExpatParserTest, UnknownEncodingNeedsTheListenersYes)
{
    // Byte E9 is valid under the unknown encoding just once the listener agrees. Read as
    // ISO-8859-1 it is U+00E9, which expat delivers in UTF-8 as C3 A9.
    const std::string doc = "<?xml version=\"1.0\" encoding=\"x-latin\"?><r>\xE9</r>";
    // Without the handler, or with a listener that declines, the parse must fail with expat's
    // unknown encoding error.
    struct Case {
        bool handler;
        bool accept;
        bool parses;
    } cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.handler) + std::to_string(c.accept));
        listener.events.clear();
        listener.acceptEncoding = c.accept;
        ASSERT_TRUE(parser->Create(nullptr, nullptr));
        parser->EnableCharacterDataHandler(true);
        parser->EnableUnknownEncodingHandler(c.handler);
        EXPECT_EQ(ParseStream(doc), c.parses);
        if (c.parses) // read as ISO-8859-1
            EXPECT_EQ(listener.Joined(), "encoding x-latin|text \xC3\xA9|");
        else
            EXPECT_STREQ(parser->GetErrorString(), XML_ErrorString(XML_ERROR_UNKNOWN_ENCODING));
    }
}

TEST_F(ExpatParserTest, BufferFeedingAndZeroTerminatedInput)
{
    parser->EnableElementHandler(true);
    const char part1[] = "<a><b>";
    // The buffer has to be requested, filled and then parsed in this order. The size leaves out
    // the terminating zero, which is not a legal XML character: 6 bytes for the two tags.
    void* buffer = parser->GetBuffer(sizeof part1 - 1);
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer, part1, sizeof part1 - 1);
    // Not marked as final, so the open elements are no error yet and the finish callback has to
    // wait.
    EXPECT_TRUE(parser->ParseBuffer(sizeof part1 - 1, false));
    EXPECT_EQ(listener.finishes, 0);
    // Continues the same document through the other entry point, which shows that both feed one
    // parser state.
    EXPECT_TRUE(parser->Parse(reinterpret_cast<const unsigned char*>("</b></a>"), -1, true));
    EXPECT_EQ(listener.finishes, 1);
    EXPECT_EQ(listener.Joined(), "start a|start b|end b|end a|");
}

TEST_F(ExpatParserTest, ErrorsAreLocated)
{
    EXPECT_FALSE(ParseStream("<a>\n  <b></a>"));
    EXPECT_STREQ(parser->GetErrorString(), "mismatched tag");
    EXPECT_EQ(parser->GetCurrentLineNumber(), 2);
    EXPECT_EQ(parser->GetCurrentColumnNumber(), 7);
    EXPECT_EQ(parser->GetCurrentByteIndex(), 11);
    const auto context = parser->GetCurrentInputContext();
    ASSERT_NE(context.first, nullptr);
    // The context is not terminated, so its second member gives the length: the two bytes left
    // from the error position on.
    EXPECT_EQ(std::string(context.first, static_cast<size_t>(context.second)), "a>");
}

TEST_F(ExpatParserTest, ExpatMemoryComesFromThePlatformHeap)
{
    // The fixture's own parser goes first, so that the baseline holds none of expat's memory.
    parser->Destroy();
    const long before = Mem()->GetCurrentAllocSize();
    ASSERT_TRUE(parser->Create(nullptr, nullptr));
    EXPECT_GT(Mem()->GetCurrentAllocSize(), before);
    parser->Destroy();
    // Returning to exactly the earlier size shows that all of the parser's blocks came from this
    // heap and went back to it.
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    EXPECT_FALSE(parser->IsInitialized());
}

TEST_F(ExpatParserTest, OperationsWithoutParserAssertAndGiveExpatsAnswer)
{
    parser->Destroy();
    qortest::ScopedCaptureLog log;
    // Each call from here to GetInputContext() runs without a parser. It must log one assertion
    // and return the value expat gives for no position: -1 for the byte index, 0 or null for the
    // rest.
    EXPECT_EQ(parser->GetBuffer(10), nullptr);
    EXPECT_FALSE(parser->ParseBuffer(0, true));
    parser->AbortParse();
    parser->EnableCommentHandler(true);
    EXPECT_EQ(parser->GetCurrentByteIndex(), -1);
    EXPECT_EQ(parser->GetCurrentLineNumber(), 0);
    EXPECT_EQ(parser->GetCurrentColumnNumber(), 0);
    EXPECT_EQ(parser->GetCurrentByteCount(), 0);
    int offset = 0, size = 0;
    EXPECT_EQ(parser->GetInputContext(&offset, &size), nullptr);
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    // One line for each of the nine calls, so none of them skips the check or reports twice.
    ASSERT_EQ(lines.size(), 9u);
    for (const std::string& line : lines)
        EXPECT_NE(line.find("|m_p != NULL"), std::string::npos) << line;
    // Even the final ParseBuffer() call must not announce a finish when there was no parser to
    // run.
    EXPECT_EQ(listener.finishes, 0);
    // The switch was still recorded: a new parser gets it at the next Reset.
    ASSERT_TRUE(parser->Create(nullptr, nullptr));
    parser->Reset(nullptr);
    EXPECT_TRUE(parser->Parse(reinterpret_cast<const unsigned char*>("<r><!--k--></r>"), -1, true));
    EXPECT_EQ(listener.Joined(), "restart|comment k|");
}

TEST(ExpatAttrsList, FindExistAndCursor)
{
    // The list is a flat array of names and values in turn, ended by a null, as expat passes it to
    // a start tag handler.
    const char* attrs[] = {"lat", "52.5", "LON", "13.4", nullptr};
    const ExpatParser::TAttrsList list(attrs);
    // The last argument true ignores case. A hit leaves the cursor on its pair, so GetName()
    // returns the name as spelled in the document.
    EXPECT_STREQ(list.Find("Lat", true), "52.5");
    EXPECT_STREQ(list.GetName(), "lat");
    // A miss moves the cursor to the end, where name and value are both null, and does not leave
    // it on the earlier hit.
    EXPECT_EQ(list.Find("Lat", false), nullptr);
    EXPECT_EQ(list.GetName(), nullptr);
    EXPECT_EQ(list.GetVal(), nullptr);
    // Exist() needs both the name and the value to match.
    EXPECT_TRUE(list.Exist("lon", "13.4", true));
    EXPECT_FALSE(list.Exist("lon", "13.4", false));
    EXPECT_FALSE(list.Exist("ele", "1", true));
    // The searches above have moved the cursor, so it is set back to the first pair before
    // stepping to the second.
    list.MoveFirst();
    EXPECT_TRUE(list.MoveNext());
    EXPECT_STREQ(list.GetVal(), "13.4");
}

TEST(ExpatAttrsList, MoveNextStopsAtTheEnd)
{
    const char* none[] = {nullptr};
    const ExpatParser::TAttrsList empty(none);
    // An empty list starts at its end, and the cursor must not step beyond the closing null.
    EXPECT_FALSE(empty.MoveNext());
    const char* one[] = {"id", "7", nullptr};
    const ExpatParser::TAttrsList single(one);
    // Leaving the last pair already returns false, because no pair follows. The cursor then rests
    // at the end, and calling again must stay there and not read past the array.
    EXPECT_FALSE(single.MoveNext());
    EXPECT_EQ(single.GetName(), nullptr);
    EXPECT_FALSE(single.MoveNext());
}

} // namespace

} // namespace ExpatParser_test
} // namespace
