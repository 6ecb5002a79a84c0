/*
 * Feeds JSON text to YajlParser and checks the events its listener receives, the error text and
 * the consumed counts. Chunks go in through repeated Parse calls, the last one flagged as final to
 * end the document; a stream is read to its end in a single call. JsonEventLog records the events
 * and can refuse one by number, so runs are compared as joined text, often against Whole, which
 * parses in one chunk. A parser serves several documents in turn, and after a failure the next
 * Parse starts afresh.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/YajlParser.h>
#include "JsonEventLog.h"
#include "TextStream.h"
#include <support/AssertionLines.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace YajlParser_test {

using pz::StringA;
using pz::YajlParser;
using qortest::JsonEventLog;
using qortest::TextStream;

namespace {

class YajlParserTest : public qortest::PlatformTest {};

// The pointer is valid while s lives. For a literal, the temporary string lasts until the end of
// the full expression, which covers the Parse call it is passed to, so the result must not be
// stored.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Every event kind, escapes, a multi-byte character and numbers of both kinds.
const std::string kDocument =
    R"({"a\"b":[null,true,false,0,-12,3.25,-1e-3,1E2,"x\u00e9\n\ud83d\ude00"],"":{},"n":[[]],)"
    "\"\xc3\xa9t\xc3\xa9\":-9223372036854775808}";

std::string Whole(const std::string& doc)
{
    JsonEventLog log;
    YajlParser parser(&log);
    StringA error;
    // EXPECT rather than ASSERT, since ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(parser.Parse(Bytes(doc), doc.size(), true, &error)) << error.GetString();
    return log.Joined();
}

// The error text after its first line (yajl's own message), and the message itself.
struct ErrorParts {
    std::string message, rest;
};
// A text without a newline counts as all message, with an empty rest.
ErrorParts Split(const StringA& error)
{
    const std::string text = error.GetString();
    const size_t eol = text.find('\n');
    return {text.substr(0, eol), eol == std::string::npos ? "" : text.substr(eol + 1)};
}

TEST_F(YajlParserTest, EventsDoNotDependOnWhereTheInputIsCut)
{
    const std::string whole = Whole(kDocument);
    // Checks on the reference itself, since a wrong but consistent log would pass the comparisons
    // below: the lowest 64-bit integer, a surrogate pair joined into one four-byte character, and
    // an escaped quote in a key.
    EXPECT_NE(whole.find("i:-9223372036854775808\n"), std::string::npos);
    EXPECT_NE(whole.find("s:x\xc3\xa9\n\xf0\x9f\x98\x80\n"), std::string::npos);
    EXPECT_NE(whole.find("k:a\"b\n"), std::string::npos);
    // Two chunks cut at every byte, then one byte per call ended by a call without a chunk.
    for (size_t cut = 0; cut <= kDocument.size(); ++cut) {
        JsonEventLog log;
        YajlParser parser(&log);
        ASSERT_TRUE(parser.Parse(Bytes(kDocument), cut, false));
        ASSERT_TRUE(parser.Parse(Bytes(kDocument) + cut, kDocument.size() - cut, true)) << cut;
        EXPECT_EQ(log.Joined(), whole) << "cut at " << cut;
    }
    JsonEventLog log;
    YajlParser parser(&log);
    for (size_t i = 0; i < kDocument.size(); ++i)
        ASSERT_TRUE(parser.Parse(Bytes(kDocument) + i, 1, false));
    ASSERT_TRUE(parser.Parse(nullptr, 0, true));
    EXPECT_EQ(log.Joined(), whole);
}

TEST_F(YajlParserTest, NumbersInTheSigned64BitRangeAreIntegers)
{
    struct Case {
        const char* text;
        const char* event;  // null: refused with the message
        const char* message;
    };
    // One step beyond either 64-bit limit is an error, not a fallback to double. A fraction or an
    // exponent makes the number a double, so 1E2 gives d:100 although its value is whole, and a
    // number too large for a double is refused as well.
    const Case cases[] = {
        {"9223372036854775807", "i:9223372036854775807", nullptr},
        {"-9223372036854775808", "i:-9223372036854775808", nullptr},
        {"-0", "i:0", nullptr},
        {"9223372036854775808", nullptr, "parse error: integer overflow"},
        {"-9223372036854775809", nullptr, "parse error: integer overflow"},
        {"99999999999999999999", nullptr, "parse error: integer overflow"},
        {"1E2", "d:100", nullptr},
        {"-0.5", "d:-0.5", nullptr},
        {"2.2250738585072014e-308", "d:2.2250738585072014e-308", nullptr},
        {"1e400", nullptr, "parse error: numeric (floating point) overflow"},
        // Longer than any number text kept on the stack.
        {"1.000000000000000000000000000000000000000000000000000000000000000000000000000001", "d:1", nullptr},
    };
    for (const Case& c : cases) {
        const std::string doc = std::string("[") + c.text + "]";
        JsonEventLog log;
        YajlParser parser(&log);
        StringA error;
        const bool ok = parser.Parse(Bytes(doc), doc.size(), true, &error);
        if (c.event) {
            ASSERT_TRUE(ok) << c.text << ": " << error.GetString();
            EXPECT_EQ(log.Joined(), std::string("[\n") + c.event + "\n]\n") << c.text;
        } else {
            ASSERT_FALSE(ok) << c.text;
            EXPECT_EQ(Split(error).message, c.message) << c.text;
            // The offset lies just past the number, at the closing bracket: [1e400] has 7
            // characters and fails at offset 6. These documents are short enough for the window to
            // show them whole.
            EXPECT_EQ(Split(error).rest, "#offset: " + std::to_string(doc.size() - 1) + "\n#arround here: " + doc)
                << c.text;
        }
    }
}

// A 200-byte document whose null ends at byte `at`; the null is refused.
std::string DocumentWithNullEndingAt(size_t at)
{
    // Neighbouring letters differ, so a window that is off by one shows a different text.
    std::string letters;
    for (size_t i = 0; letters.size() < 400; ++i)
        letters += static_cast<char>(i % 2 ? 'a' + i % 26 : 'A' + i % 26);
    // ["<letters>",null,"<letters>"]
    std::string doc = "[\"" + letters.substr(0, at - 8) + "\",null,\"";
    // The 8 taken off above cover the opening bracket, two quotes, a comma and null: at = 10
    // leaves 2 letters and puts null in bytes 6 to 9. This string fills the document up to 200
    // bytes with 2 kept for its end, so at must lie between 8 and 196.
    doc += letters.substr(0, 200 - doc.size() - 2) + "\"]";
    return doc;
}

TEST_F(YajlParserTest, ErrorTextShowsAWindowAroundTheOffset)
{
    struct Case {
        size_t at, from, to;
    };
    // The window takes up to 100 bytes, starting 50 before the offset: 120 gives 70 to 169. Offset
    // 10 moves the start to 0 and still gives 100 bytes; at 180 the end of the document cuts it to
    // 70.
    const Case cases[] = {{120, 70, 169}, {10, 0, 99}, {180, 130, 199}};
    for (const Case& c : cases) {
        const std::string doc = DocumentWithNullEndingAt(c.at);
        ASSERT_EQ(doc.size(), 200u);
        ASSERT_EQ(doc.substr(c.at - 4, 4), "null");
        JsonEventLog log;
        // Events count from 0: the opening bracket, the first string, then null.
        log.refuseAt = 2;
        YajlParser parser(&log);
        StringA error;
        ASSERT_FALSE(parser.Parse(Bytes(doc), doc.size(), true, &error));
        EXPECT_EQ(std::string(error.GetString()),
                  "parse error: client cancelled parse via callback return value\n#offset: " + std::to_string(c.at) +
                      "\n#arround here: " + doc.substr(c.from, c.to - c.from + 1));
    }
}

TEST_F(YajlParserTest, ErrorsAtTheEndOfTheDocument)
{
    struct Case {
        std::vector<std::string> chunks; // the last one is final; "\x01" stands for no chunk
        std::string rest;
    };
    // Offset and window describe the chunk of the last call alone: {"a" followed by a colon fails
    // at offset 1 with just the colon shown, and a final call without a chunk gives 0 and an empty
    // window.
    const Case cases[] = {
        {{"[1,"}, "#offset: 3\n#arround here: [1,"},
        {{"[1,", "\x01"}, "#offset: 0\n#arround here: "},
        {{"{\"a\"", ":"}, "#offset: 1\n#arround here: :"},
        {{""}, "#offset: 0\n#arround here: "},
    };
    for (const Case& c : cases) {
        JsonEventLog log;
        YajlParser parser(&log);
        StringA error;
        bool ok = true;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            const bool last = i + 1 == c.chunks.size();
            const std::string& chunk = c.chunks[i];
            ok = chunk == "\x01" ? parser.Parse(nullptr, 0, last, &error)
                                 : parser.Parse(Bytes(chunk), chunk.size(), last, &error);
        }
        ASSERT_FALSE(ok) << c.chunks[0];
        EXPECT_EQ(Split(error).rest, c.rest) << c.chunks[0];
        EXPECT_EQ(Split(error).message, "parse error: premature EOF") << c.chunks[0];
    }
}

TEST_F(YajlParserTest, MalformedInputFailsAndLeavesTheParserReady)
{
    const char* bad[] = {"[1 2]", "{\"a\":1,}", "[1] [2]", "[\"\xff\"]", "nul", "{1:2}", "[01]", "[1]x"};
    // One parser takes all the texts, so each failed call has to drop its state, or the next text
    // would continue a broken document.
    JsonEventLog log;
    YajlParser parser(&log);
    for (const char* text : bad) {
        StringA error;
        EXPECT_FALSE(parser.Parse(Bytes(text), std::strlen(text), true, &error)) << text;
        EXPECT_NE(std::string(error.GetString()).find("\n#offset: "), std::string::npos) << text;
        // The count has a value during callbacks; once Parse has returned it reads 0.
        EXPECT_EQ(parser.GetConsumedDataSize(), 0u);
        // No error string asked for: the same failure without one.
        EXPECT_FALSE(parser.Parse(Bytes(text), std::strlen(text), true, nullptr)) << text;
    }
    // Some failed texts logged events before their error, and those would mix with the ones
    // checked next.
    log.events.clear();
    EXPECT_TRUE(parser.Parse(Bytes("[true]"), 6, true));
    EXPECT_EQ(log.Joined(), "[\ntrue\n]\n");
}

TEST_F(YajlParserTest, RefusedStartMapCancelsTheParse)
{
    JsonEventLog log;
    // The log records the event before refusing it, so the brace still appears there, and the
    // offset is 1, just past it.
    log.refuseAt = 0;
    YajlParser parser(&log);
    StringA error;
    ASSERT_FALSE(parser.Parse(Bytes("{\"a\":1}"), 7, true, &error));
    EXPECT_EQ(std::string(error.GetString()),
              "parse error: client cancelled parse via callback return value\n#offset: 1\n#arround here: {\"a\":1}");
    EXPECT_EQ(log.Joined(), "{\n");
}

// Offsets of a stream parse count from where the call began, in place and through 64 KiB reads,
// also when the failing token lies beyond the first read.
TEST_F(YajlParserTest, StreamOffsetsCountFromTheStartPosition)
{
    // Each string with its comma takes 13 bytes, so 150008 bytes come before null, which ends at
    // 150012, inside the third read of 65536 bytes.
    std::string doc = "[";
    while (doc.size() < 150000)
        doc += "\"abcdefghij\",";
    const size_t nullEnd = doc.size() + 4;
    doc += "null,1]";
    const std::string prefix = "skipped bytes";
    for (unsigned long view : {0ul, 1000ul, 70000ul}) {
        TextStream stream(prefix + doc, view);
        ASSERT_TRUE(stream.Skip(static_cast<long>(prefix.size())));
        JsonEventLog log;
        YajlParser parser(&log);
        log.parser = &parser;
        // This gives 150011 / 13 + 1 = 11540: event 0 is the bracket, 1 to 11539 are the strings,
        // and 11540 is null.
        log.refuseAt = static_cast<long>((nullEnd - 1) / 13 + 1); // "[" + the strings, then null
        StringA error;
        ASSERT_FALSE(parser.Parse(stream, &error)) << view;
        ASSERT_EQ(log.events.back(), "null");
        EXPECT_EQ(log.consumed.back(), nullEnd) << view;
        // The window lies inside the chunk that failed.
        const size_t chunk = view ? view : 65536, chunkStart = nullEnd / chunk * chunk, c = nullEnd - chunkStart;
        // With 64 KiB reads the failing chunk starts at 131072 and the window at 149962, 50 bytes
        // before the offset. With views of 1000 the chunk starts at 150000, 12 bytes before the
        // offset, so the window starts there too, and the end of the document cuts it to 15 bytes.
        const size_t from = chunkStart + (c >= 50 ? c - 50 : 0);
        const size_t length = std::min<size_t>(100, std::min(chunkStart + chunk, doc.size()) - from);
        EXPECT_EQ(Split(error).rest, "#offset: " + std::to_string(nullEnd) + "\n#arround here: " + doc.substr(from, length))
            << view;
        if (view == 0) {
            EXPECT_EQ(stream.reads, 3u);
        }
        // Consumed counts grow with the events and end past the token of each.
        EXPECT_EQ(log.consumed[0], 1u);
        EXPECT_EQ(log.consumed[1], 13u);
    }
}

TEST_F(YajlParserTest, StreamParsesWholeDocumentsBothWays)
{
    const std::string whole = Whole(kDocument);
    // 0 forces copying through Read, 1 and 7 split tokens across views, and 100000 lends the whole
    // text at once.
    for (unsigned long view : {0ul, 1ul, 7ul, 100000ul}) {
        TextStream stream(kDocument, view);
        JsonEventLog log;
        YajlParser parser(&log);
        StringA error;
        ASSERT_TRUE(parser.Parse(stream, &error)) << view << error.GetString();
        EXPECT_EQ(log.Joined(), whole) << view;
    }
    pz::BinMem mem;
    ASSERT_EQ(mem.Write(kDocument.data(), kDocument.size()), kDocument.size());
    // The parse starts at the stream's current position, so the stream is rewound to the text just
    // written.
    mem.SeekStart();
    JsonEventLog log;
    YajlParser parser(&log);
    ASSERT_TRUE(parser.Parse(mem));
    EXPECT_EQ(log.Joined(), whole);
    // The end of the stream ends the document: an early end fails with an empty window.
    TextStream early("[1,2", 0);
    StringA error;
    ASSERT_FALSE(parser.Parse(early, &error));
    // The offset still counts the 4 bytes read before, while the window is empty because no bytes
    // came with the end.
    EXPECT_EQ(Split(error).rest, "#offset: 4\n#arround here: ");
}

TEST_F(YajlParserTest, CommentsFromTheNextDocumentOn)
{
    const std::string commented = "/* a */ [1, // b\n 2]";
    JsonEventLog log;
    YajlParser parser(&log);
    EXPECT_FALSE(parser.Parse(Bytes(commented), commented.size(), true));
    // Allowed in the middle of a document: that document still refuses them.
    ASSERT_TRUE(parser.Parse(Bytes("[1,"), 3, false));
    parser.UseComments(true);
    // The failure ends that document, so the next Parse starts one under the new setting.
    EXPECT_FALSE(parser.Parse(Bytes("/**/ 2]"), 7, true));
    log.events.clear();
    ASSERT_TRUE(parser.Parse(Bytes(commented), commented.size(), true));
    EXPECT_EQ(log.Joined(), "[\ni:1\ni:2\n]\n");
    parser.UseComments(false);
    EXPECT_FALSE(parser.Parse(Bytes(commented), commented.size(), true));
}

TEST_F(YajlParserTest, FirstParseFixesTheNumberMode)
{
    JsonEventLog log;
    log.rawNumbers = true;
    YajlParser typed(&log);
    ASSERT_TRUE(typed.Parse(Bytes("[1e3]"), 5, true, nullptr, false));
    // Asks for raw number text, but the first call's choice holds and the double 1000 is reported
    // again.
    ASSERT_TRUE(typed.Parse(Bytes("[1e3]"), 5, true, nullptr, true));
    EXPECT_EQ(log.Joined(), "[\nd:1000\n]\n[\nd:1000\n]\n");

    log.events.clear();
    YajlParser raw(&log);
    // Raw numbers are passed on as written: 1e3 is not evaluated, -0.50 keeps its last zero, and a
    // value outside the 64-bit range is no error.
    ASSERT_TRUE(raw.Parse(Bytes("[1e3,-0.50,-9223372036854775809]"), 32, true, nullptr, true));
    ASSERT_TRUE(raw.Parse(Bytes("[7]"), 3, true, nullptr, false));
    EXPECT_EQ(log.Joined(), "[\nn:1e3\nn:-0.50\nn:-9223372036854775809\n]\n[\nn:7\n]\n");

    // The interface's own NumberVal refuses every number in raw mode.
    JsonEventLog plain;
    YajlParser refusing(&plain);
    StringA error;
    EXPECT_FALSE(refusing.Parse(Bytes("[true,1]"), 8, true, &error, true));
    EXPECT_EQ(Split(error).message, "parse error: client cancelled parse via callback return value");
    // Without a number in the text, the same parser and listener succeed in raw mode.
    EXPECT_TRUE(refusing.Parse(Bytes("[true]"), 6, true, &error, true));
}

TEST_F(YajlParserTest, ConsumedCountPerCall)
{
    JsonEventLog log;
    YajlParser parser(&log);
    log.parser = &parser;
    EXPECT_EQ(parser.GetConsumedDataSize(), 0u);
    // In this chunk the bracket ends at 1 and the 10 at 3. In the next one the count starts over:
    // the string ends at 4 and the closing bracket at 5.
    ASSERT_TRUE(parser.Parse(Bytes("[10, "), 5, false));
    ASSERT_TRUE(parser.Parse(Bytes("\"ab\"]"), 5, true));
    // Positions within each call's chunk; the integer ends when the comma is seen.
    EXPECT_EQ(log.consumed, (std::vector<unsigned long>{1, 3, 4, 5}));
    EXPECT_EQ(parser.GetConsumedDataSize(), 0u);
    // A top-level number is only known to end when the document does: the call's whole chunk.
    log.consumed.clear();
    ASSERT_TRUE(parser.Parse(Bytes(" 42"), 3, true));
    EXPECT_EQ(log.consumed, (std::vector<unsigned long>{3}));
}

TEST_F(YajlParserTest, YajlAllocatesFromThePlatformHeap)
{
    const long before = Mem()->GetCurrentAllocSize();
    struct Probe : JsonEventLog {
        pz::MemMgr* mem = nullptr;
        long during = 0;
        bool StartArray() override
        {
            // Measured from inside a callback, while the parser still holds what it needs for the
            // running parse.
            during = mem->GetCurrentAllocSize();
            return JsonEventLog::StartArray();
        }
    } probe;
    probe.mem = Mem();
    {
        YajlParser parser(&probe);
        ASSERT_TRUE(parser.Parse(Bytes("[1]"), 3, true));
        // The tables, the handle and its lexer.
        EXPECT_GT(probe.during - before, 200);
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);

    // Each allocation refused in turn (tables, handle, lexer, buffers growing mid-document): a
    // failure that leaves the error text alone, frees what was made, and a parser that goes on.
    const std::string doc = std::string(300, '[') + "\"" + std::string(5000, 'x') + "\"" + std::string(300, ']');
    bool reachedTheEnd = false;
    // Round k refuses the k-th allocation; the first round without a refusal means that each
    // allocation of this parse has had its turn. The 300 nested lists and the string of 5000 bytes
    // make buffers grow on the way.
    for (uint64 k = 1; k < 100 && !reachedTheEnd; ++k) {
        JsonEventLog log;
        YajlParser parser(&log);
        StringA error("untouched");
        bool ok = false;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            ok = parser.Parse(Bytes(doc), doc.size(), true, &error);
            reachedTheEnd = faults.Refused() == 0;
        }
        EXPECT_EQ(ok, reachedTheEnd) << k;
        EXPECT_STREQ(error.GetString(), "untouched") << k;
        // The same parser tries again with the heap working, so a half-finished setup from the
        // refused round must not stand in its way.
        EXPECT_TRUE(parser.Parse(Bytes(doc), doc.size(), true, &error)) << k;
    }
    EXPECT_TRUE(reachedTheEnd);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

TEST_F(YajlParserTest, NullListenerIsReported)
{
    // Set up before the parser, because the report comes from the constructor.
    qortest::ScopedCaptureLog capture;
    YajlParser parser(nullptr);
    const std::vector<std::string> lines = qortest::AssertionLines(capture);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "pz::YajlParser::YajlParser|pListener != nullptr");
}

} // namespace

} // namespace YajlParser_test
} // namespace
