/*
 * Feeds JSON texts to a pull parser and checks what it answers, which errors it records, how it
 * counts lines and what it holds on the heap. Describe turns an entity into a short string and
 * ReadAll reads to the end of input, so that a whole run compares as one list. Reader functions
 * that hand the text out in pieces cover refills of the buffer, and scoped heap faults cover
 * refused allocations. Two rules of ownership shape the tests: a finished document lives until the
 * next read at top level, and an entity unlinked with JsonFree is the caller's to release with
 * JsonCleanup.
 */
#include <TileBuilder/GeoJson/JsonParser.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>

#include "support/CaptureLog.h"
#include "support/CommaLocale.h"
#include "support/PlatformFixture.h"
#include "support/SpacedHex.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace JsonParser_test {

using namespace tb;

// Holds one parser together with its input. The parser is given a plain pointer to the characters
// of m_Text, so the string is kept in the fixture and outlives it.
class JsonParserTest : public qortest::PlatformTest {
protected:
    // The parser has to end before the platform that the base class tears down. A test that ends
    // it itself must set m_pParser to null, or it would be ended twice here.
    void TearDown() override
    {
        if (m_pParser)
            JsonEnd(m_pParser);
        qortest::PlatformTest::TearDown();
    }
    // Meant for one call a test: a second call would replace m_Text under the first parser and
    // lose the pointer to it. Tests that need several parsers call JsonStartString and JsonEnd
    // themselves.
    TJsonParser* Start(const std::string& text)
    {
        m_Text = text;
        m_pParser = JsonStartString(m_Text.c_str());
        return m_pParser;
    }
    std::string m_Text;
    TJsonParser* m_pParser = nullptr;
};

// A value in short: numbers and strings by their text, containers by their kind and count.
std::string Describe(const TJsonEntity* e)
{
    // A null answer becomes a text of its own, so that a failed read shows up as a mismatch in a
    // comparison instead of a crash.
    if (!e)
        return "(null)";
    switch (e->type) {
    case JsonNumber:
        return e->text;
    case JsonString:
        return "\"" + std::string(e->text, size_t(e->count)) + "\"";
    case JsonTrue:
        return "true";
    case JsonFalse:
        return "false";
    case JsonNull:
        return "null";
    case JsonArray:
        // Only the number of members is shown, not the members: [2, 3] gives "[2]". For a hash the
        // count is that of its pairs, so {"a": true} gives "{1}".
        return "[" + std::to_string(e->count) + "]";
    case JsonHash:
        return "{" + std::to_string(e->count) + "}";
    default:
        return "?";
    }
}

// Every answer of JsonRead up to the end of input; a null answer that recorded an error is
// listed as "!<text>", so that reading on after errors is seen.
std::vector<std::string> ReadAll(TJsonParser* parser)
{
    std::vector<std::string> out;
    // Bounds the loop, so that a parser which kept recording errors without taking input would
    // still let the test end.
    for (int guard = 0; guard < 100000; ++guard) {
        // Noted before the read because a null answer has more than one meaning; a count that has
        // risen afterwards tells a syntax error from the rest.
        const int errors = parser->error_count;
        TJsonEntity* e = JsonRead(parser);
        if (e) {
            out.push_back(Describe(e));
            continue;
        }
        // Null without a new error is the end of input, or a heap request that was refused. In
        // both cases the list stops here, so a refusal gives a shorter list than a clean run.
        if (parser->error_count == errors)
            break;
        out.push_back(std::string("!") + parser->error_text);
        // Nothing is left to read after this error while the container is still open, so it is
        // listed once and ends the run.
        if (std::string(parser->error_text) == "Reached EOF without all containers being closed")
            break;
    }
    return out;
}

// Error-level messages of the parser (the heap's own fatal report of a refusal is not one).
std::vector<std::string> Errors(const qortest::ScopedCaptureLog& log)
{
    std::vector<std::string> out;
    for (const qortest::LogLine& line : log.lines()) {
        if (line.level == pz::Log::eError)
            out.push_back(qortest::LoggedMessage(line));
    }
    return out;
}

bool AnyEndsWith(const std::vector<std::string>& messages, const std::string& tail)
{
    // Line feeds at the end of a message are dropped before the comparison. The check of the sizes
    // comes first because the subtraction after it would wrap round for a message shorter than the
    // tail.
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
        std::string t = m;
        while (!t.empty() && t.back() == '\n')
            t.pop_back();
        return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
    });
}

// How many of the messages are exactly the line (a final line feed aside).
int Count(const std::vector<std::string>& messages, const std::string& line)
{
    return int(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
        return m == line || m == line + "\n";
    }));
}

// Reads the same document three times from one input. Members are answered before the container
// that holds them, which is why "[2]" follows "2" and "3", and "[3]" comes last.
TEST_F(JsonParserTest, ValuesAreAnsweredWhenCompleteAndTheDocumentIsFreedAfterwards)
{
    // Taken before the parser exists, so that the comparison at the end covers the parser itself
    // as well as its documents.
    const long before = Mem()->GetCurrentAllocSize();
    const std::string doc = R"([1, [2, 3], {"a": true}])";
    ASSERT_NE(Start(doc + doc + doc), nullptr);
    const std::vector<std::string> once = {"1", "2", "3", "[2]", "\"a\"", "true", "{1}", "[3]"};
    std::vector<long> held;
    for (int i = 0; i < 3; ++i) {
        std::vector<std::string> answers;
        // Runs until an entity without a parent is answered, which is the finished root. The test
        // for null lets the first round in, before anything has been read.
        for (TJsonEntity* e = nullptr; !e || e->parent;) {
            ASSERT_NE(e = JsonRead(m_pParser), nullptr);
            answers.push_back(Describe(e));
        }
        EXPECT_EQ(answers, once);
        // Measured while the finished document is still held, since it is the next read that frees
        // it. All three figures therefore cover one document and the blocks kept beside it.
        held.push_back(Mem()->GetCurrentAllocSize());
    }
    EXPECT_EQ(JsonRead(m_pParser), nullptr);
    EXPECT_EQ(m_pParser->error_count, 0);
    EXPECT_EQ(m_pParser->root, nullptr) << "the read after the document freed it";
    // The blocks of a freed document serve the next one: reading on holds no more.
    EXPECT_EQ(held[1], held[0]);
    EXPECT_EQ(held[2], held[0]);
    JsonEnd(m_pParser);
    // Cleared so that TearDown does not end the parser again.
    m_pParser = nullptr;
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

// Checks the links in both directions: from a container to its members by index, and from a member
// to its parent and parser. keys[i] and values[i] belong to the same pair.
TEST_F(JsonParserTest, MembersAreLinkedInInputOrder)
{
    Start(R"({"k": [1, "x"], "e": {}, "z": []})");
    TJsonEntity* hash = JsonReadTree(m_pParser);
    ASSERT_NE(hash, nullptr);
    ASSERT_EQ(hash->type, uint32(JsonHash));
    ASSERT_EQ(hash->count, 3u);
    EXPECT_EQ(hash, m_pParser->root);
    EXPECT_EQ(hash->parent, nullptr);
    EXPECT_EQ(Describe(hash->keys[0]), "\"k\"");
    TJsonEntity* list = hash->values[0];
    ASSERT_EQ(Describe(list), "[2]");
    EXPECT_EQ(list->parent, hash);
    EXPECT_EQ(list->parser, m_pParser);
    EXPECT_EQ(Describe(list->elements[0]), "1");
    EXPECT_EQ(Describe(list->elements[1]), "\"x\"");
    EXPECT_EQ(list->elements[1]->parent, list);
    EXPECT_EQ(Describe(hash->values[1]), "{0}");
    EXPECT_EQ(Describe(hash->values[2]), "[0]");
    // With the root closed no container is open, although root still points to the finished tree.
    EXPECT_EQ(m_pParser->container, nullptr);
}

// One call of the separator callback, kept for comparison after the reading is done.
struct TSeparatorCall {
    int code;
    char after; // the byte taken last when the callback ran
};

TEST_F(JsonParserTest, TheSeparatorCallbackFollowsEachTakenSeparator)
{
    Start(R"({"a":[1,2]} , 3)");
    std::vector<TSeparatorCall> calls;
    // The lambda captures nothing, as it has to convert to a plain function pointer; the list to
    // fill comes in through the user pointer instead.
    auto record = [](int code, TJsonParser* parser, void* user) {
        // When the callback runs, position is already past the separator, so the byte before it is
        // the separator itself.
        static_cast<std::vector<TSeparatorCall>*>(user)->push_back({code, parser->buffer[parser->position - 1]});
    };
    std::vector<std::string> answers;
    for (TJsonEntity* e; (e = JsonReadSeparators(m_pParser, record, &calls));)
        answers.push_back(Describe(e));
    EXPECT_EQ(answers, (std::vector<std::string>{"\"a\"", "1", "2", "[2]", "{1}", "3"}));
    // Opening brackets, the colon and both commas are reported, the comma between the two
    // top-level values included. The closing bracket and brace make no call, which leaves five
    // calls for this input.
    const std::vector<std::pair<int, char>> expected = {{JsonHash, '{'}, {JsonAfterKey, ':'}, {JsonArray, '['},
                                                        {JsonAfterValue, ','}, {JsonAfterValue, ','}};
    // Must stop the test on a mismatch, because the loop below indexes both lists by the size of
    // the first.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].code, expected[i].first) << i;
        EXPECT_EQ(calls[i].after, expected[i].second) << i;
    }
}

TEST_F(JsonParserTest, TopLevelValuesFollowEachOther)
{
    // Between top-level values, spaces, tabs, line ends, the byte 0x1E and commas, even doubled or
    // trailing ones, are passed over without an error.
    Start("1 2\x1E\t\r\n[3],,4 {} \"s\" ,");
    std::vector<std::string> trees;
    for (TJsonEntity* e; (e = JsonReadTree(m_pParser));)
        trees.push_back(Describe(e));
    EXPECT_EQ(trees, (std::vector<std::string>{"1", "2", "[1]", "4", "{0}", "\"s\""}));
    EXPECT_EQ(m_pParser->error_count, 0);
    // The count starts at 1 and the input holds one line feed.
    EXPECT_EQ(m_pParser->line_number, 2);
}

struct TErrorCase {
    const char* input;
    const char* error; // the first error recorded
};

// Each input is read to its end and its first error compared; values answered before it are
// skipped, as the "1" in "[1 2]". Nothing may reach the log, since a syntax error is reported
// through error_text and error_count alone.
TEST_F(JsonParserTest, EverySyntaxErrorIsRecordedNotLogged)
{
    const TErrorCase cases[] = {
        {R"({"a"})", "Found } without final element"},
        {R"({"a":})", "Found } without final element"},
        {R"({"a":1,})", "Found } without final element"},
        {"[1,]", "Found ] without final element"},
        {"[1 2]", "Expected a comma, not a list item"},
        {"{1:2}", "Hash key is not a string"},
        {"{[]}", "Hash key is not a string"},
        {R"({"a" "b"})", "Expected a comma or colon"},
        {R"({"a":1 "b"})", "Expected a comma or colon"},
        {"]", "Found ] at top level"},
        {"}", "Found } at top level"},
        {"[}", "Found } not in a hash"},
        {"{]", "Found ] not in an array"},
        {"[,", "Found unexpected comma"},
        {"{,", "Found unexpected comma"},
        {":", "Found colon at top level"},
        {"[:", "Found unexpected colon"},
        {R"({"a"::)", "Found unexpected colon"},
        {"trUe", "Found misspelling of true"},
        {"tru", "Found misspelling of true"},
        {"fals", "Found misspelling of false"},
        {"nul", "Found misspelling of null"},
        {"NaN", "JSON does not allow NaN"},
        {"Nan", "Found misspelling of NaN"},
        {"Infinity", "JSON does not allow Infinity"},
        {"Infinit", "Found misspelling of Infinity"},
        {"[1", "Reached EOF without all containers being closed"},
        {R"({"a":[)", "Reached EOF without all containers being closed"},
        {"\xEF\x41", "Corrupt byte-order mark found"},
        {"\xEF\xBB\x41", "Corrupt byte-order mark found"},
        {"1.", "Decimal point without digits"},
        {"1.e5", "Decimal point without digits"},
        {"1e", "Exponent without digits"},
        {"1e+", "Exponent without digits"},
        {"-", "Found unexpected character"},
        {"-a", "Found unexpected character"},
        {R"("abc)", "String without closing quote mark"},
        {R"("\q")", "Found backslash followed by unknown character"},
        {"\"\\\n\"", "Found backslash followed by unknown character"},
        {"\"\\", "Found backslash followed by unknown character"},
        {R"("\u12g4")", "Invalid \\u hex character"},
        {"\"\\u12", "Invalid \\u hex character"},
        {"\"\\u1\n", "Invalid \\u hex character"},
        {"@", "Found unexpected character"},
        {"\x01", "Found unexpected character"},
        {"\x7F", "Found unexpected character"},
    };
    // Spans the whole loop, so one check after it covers every case.
    qortest::ScopedCaptureLog log;
    for (const TErrorCase& c : cases) {
        SCOPED_TRACE(c.input);
        TJsonParser* parser = JsonStartString(c.input);
        ASSERT_NE(parser, nullptr);
        const std::vector<std::string> answers = ReadAll(parser);
        // Errors are told from values by their leading "!". Reading the first character is allowed
        // because no entry of the list is empty: Describe gives at least one character for what is
        // read here.
        const auto first = std::find_if(answers.begin(), answers.end(), [](const std::string& a) { return a[0] == '!'; });
        ASSERT_NE(first, answers.end());
        EXPECT_EQ(*first, std::string("!") + c.error);
        EXPECT_GE(parser->error_count, 1);
        JsonEnd(parser);
    }
    EXPECT_TRUE(Errors(log).empty());
}

// Pins down how much input each error takes, by listing what is read after it. In {"a" 1} the 1 is
// refused for want of a colon, the brace is then refused because the key has no value, and the
// hash stays open up to the end of input. In 012 the leading zero is a number by itself, so 12
// follows as a second one, which inside an array lacks its comma.
TEST_F(JsonParserTest, ReadingGoesOnAfterAnError)
{
    struct TCase {
        const char* input;
        std::vector<std::string> answers;
    } cases[] = {
        // The misplaced 2 is dropped, the array keeps its state.
        {"[1 2, 3]", {"1", "!Expected a comma, not a list item", "3", "[2]"}},
        // A byte that is not 0xBB after 0xEF is left for the next token.
        {"\xEF\x41", {"!Corrupt byte-order mark found", "!Found unexpected character"}},
        // After 0xEF 0xBB the third byte is taken whatever it is.
        {"\xEF\xBB" "1 2", {"!Corrupt byte-order mark found", "2"}},
        {"\xEF\xBB", {"!Corrupt byte-order mark found"}},
        {"\xEF\xBB\xBF[\xEF\xBB\xBF" "1]", {"1", "[1]"}},
        // A lone minus sign swallows nothing: the bracket, the quote and the line feed still count.
        {"[-]", {"!Found unexpected character", "[0]"}},
        {"[-\"x\"]", {"!Found unexpected character", "\"x\"", "[1]"}},
        {"-1 - 2", {"-1", "!Found unexpected character", "2"}},
        {"012", {"0", "12"}},
        {"[012]", {"0", "!Expected a comma, not a list item", "[1]"}},
        {"1.x", {"!Decimal point without digits", "!Found unexpected character"}},
        {"{\"a\" 1}", {"\"a\"", "!Expected a comma or colon", "!Found } without final element",
                       "!Reached EOF without all containers being closed"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.input);
        TJsonParser* parser = JsonStartString(c.input);
        EXPECT_EQ(ReadAll(parser), c.answers);
        JsonEnd(parser);
    }
}

TEST_F(JsonParserTest, NumbersKeepTheirSourceText)
{
    // The inputs end in different ways: at the end of input, or before a space, a bracket or a
    // comma. The character after the number must not become part of its text.
    struct TCase {
        const char* input;
        const char* text;
        double value;
    } cases[] = {
        {"-0.5e-3", "-0.5e-3", -0.0005}, {"0", "0", 0},          {"-0", "-0", 0},
        {"123.25", "123.25", 123.25},    {"1E+2", "1E+2", 100},   {"7e2 ", "7e2", 700},
        {"25]", "25", 25},               {"-12,", "-12", -12},    {"1.5e300", "1.5e300", 1.5e300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TJsonParser* parser = JsonStartString(c.input);
        TJsonEntity* e = JsonRead(parser);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, uint32(JsonNumber));
        EXPECT_STREQ(e->text, c.text);
        EXPECT_EQ(e->count, std::strlen(c.text));
        EXPECT_DOUBLE_EQ(e->number, c.value);
        EXPECT_EQ(parser->error_count, 0);
        JsonEnd(parser);
    }
}

// A host application runs under its user's locale; the JSON decimal point stays '.'.
TEST_F(JsonParserTest, NumbersReadAlikeUnderACommaLocale)
{
    // Null when the system cannot supply such a locale; the test is then skipped, as it would
    // prove nothing.
    locale_t comma = qortest::CommaLocale();
    if (!comma)
        GTEST_SKIP() << "localedef is not there";
    qortest::ScopedThreadLocale scoped(comma);
    // Under a locale with a decimal point, strtod would stop at the comma and give 0. The value
    // 0.5 shows that the comma is in force before the parser is tried.
    ASSERT_EQ(std::strtod("0,5", nullptr), 0.5); // the locale is in force
    for (const char* input : {"123.25 ", "-0.5e-3 "}) {
        SCOPED_TRACE(input);
        TJsonParser* parser = JsonStartString(input);
        TJsonEntity* e = JsonRead(parser);
        ASSERT_NE(e, nullptr);
        EXPECT_DOUBLE_EQ(e->number, std::strcmp(input, "123.25 ") == 0 ? 123.25 : -0.0005);
        JsonEnd(parser);
    }
}

TEST_F(JsonParserTest, StringEscapesBecomeUtf8)
{
    struct TCase {
        const char* input;
        const char* bytes;
    } cases[] = {
        {R"("\u00e9")", "C3 A9"},
        {R"("\u00E9\u0041\u07ff")", "C3 A9 41 DF BF"},
        {R"("\ud83d\ude00")", "F0 9F 98 80"},
        {R"("\uDBFF\uDFFF")", "F4 8F BF BF"},
        {R"("\uffff")", "EF BF BF"},
        // Surrogate halves on their own become the replacement character.
        {R"("\ud800x")", "EF BF BD 78"},
        {R"("\ud800")", "EF BF BD"},
        {R"("\ude00")", "EF BF BD"},
        {R"("\ud800\u0041")", "EF BF BD 41"},
        {R"("\ud800\n")", "EF BF BD 0A"},
        {R"("\ud800\ud83d\ude00")", "EF BF BD F0 9F 98 80"},
        {R"("\ude00\ud83d")", "EF BF BD EF BF BD"},
        {R"("\ ")", "20"},
        {R"("\"\\\/\b\f\n\r\t")", "22 5C 2F 08 0C 0A 0D 09"},
        {"\"\x01\xff\t\"", "01 FF 09"},
        {R"("a\u0000b")", "61 00 62"},
        {R"("")", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TJsonParser* parser = JsonStartString(c.input);
        TJsonEntity* e = JsonRead(parser);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, uint32(JsonString));
        // Built from count, because the text of one case has a zero byte in the middle.
        EXPECT_EQ(qortest::SpacedHex(std::string(e->text, size_t(e->count))), c.bytes);
        // A terminator stands after the counted bytes, even for the empty string, and is not part
        // of count.
        EXPECT_EQ(e->text[e->count], 0);
        JsonEnd(parser);
    }
}

// The expected number is 1 plus the line feeds taken, whether they lie in white space, in a string
// or in a broken token. For the first long case that is one inside the string and two after its
// closing quote, so 1 + 1 + 2 = 4.
TEST_F(JsonParserTest, LineFeedsConsumedAnywhereRaiseTheLineNumber)
{
    const std::string x(20, 'x');
    struct TCase {
        std::string input;
        int lines;
    } cases[] = {
        {"\"a\nb\"", 2},
        {"t\nue", 2},
        {"[\n1,\n2\n]", 4},
        {"\"\\u1\n\"", 2},
        {"nul", 1},
        // Long texts are scanned many bytes at a time: the line feeds after the closing quote or
        // a backslash are counted once, when they are taken.
        {"\"" + x + "\n" + x + "\"\n\n" + x, 4},
        {"[\"" + x + "\n" + x + "\\t\n\n\"]", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TJsonParser* parser = JsonStartString(c.input.c_str());
        // The answers do not matter here, and some of the inputs give errors; the reading serves
        // to take all of the input.
        ReadAll(parser);
        EXPECT_EQ(parser->line_number, c.lines);
        JsonEnd(parser);
    }
}

// With a key given twice the first pair wins. A missing key, a null pointer, an array and an empty
// hash all give null, while a key whose value is JSON null gives an entity of type JsonNull.
TEST_F(JsonParserTest, GetHashAnswersTheFirstStringKey)
{
    Start(R"({"k": 1, "k": 2, "j": null, "x": 3})");
    TJsonEntity* hash = JsonReadTree(m_pParser);
    ASSERT_NE(hash, nullptr);
    EXPECT_EQ(Describe(JsonGetHash(hash, "k")), "1");
    EXPECT_EQ(Describe(JsonGetHash(hash, "j")), "null");
    EXPECT_EQ(JsonGetHash(hash, "none"), nullptr);
    EXPECT_EQ(JsonGetHash(nullptr, "k"), nullptr);
    // A key unlinked by the caller leaves a null value in its place, which is no string.
    TJsonEntity* first = hash->keys[0];
    // JsonFree takes the entity out of its tree but leaves its memory alone; JsonCleanup then
    // releases it. The pair stays, because its value is still there.
    JsonFree(first);
    JsonCleanup(first);
    EXPECT_EQ(hash->keys[0]->type, uint32(JsonNull));
    EXPECT_EQ(Describe(JsonGetHash(hash, "k")), "2");

    TJsonParser* other = JsonStartString(R"([{"k": 1}] {})");
    TJsonEntity* list = JsonReadTree(other);
    EXPECT_EQ(JsonGetHash(list, "k"), nullptr) << "an array";
    // This read frees the list of the line before, so the check on the list has to come first.
    EXPECT_EQ(JsonGetHash(JsonReadTree(other), "k"), nullptr) << "an empty hash";
    JsonEnd(other);
}

TEST_F(JsonParserTest, SimpleEntities)
{
    Start(R"([1, "s", true, false, null, [], {}])");
    TJsonEntity* list = JsonReadTree(m_pParser);
    ASSERT_EQ(Describe(list), "[7]");
    // In the order of the input: numbers, strings and both booleans count as simple; null and the
    // containers do not.
    const bool simple[] = {true, true, true, true, false, false, false};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(IsJsonEntitySimple(list->elements[i]), simple[i]) << i;
    EXPECT_FALSE(IsJsonEntitySimple(nullptr));
}

// Follows one pair as its two sides are unlinked in turn. The first leaves a null entity as a
// placeholder so that keys and values stay paired; the second leaves nothing worth keeping, and
// the pair is removed.
TEST_F(JsonParserTest, UnlinkingAHashMemberLeavesANullAndABothNullPairGoes)
{
    Start(R"({"a": 1, "b": [2], "c": 3})");
    TJsonEntity* hash = JsonReadTree(m_pParser);
    ASSERT_EQ(Describe(hash), "{3}");
    TJsonEntity* list = hash->values[1];
    JsonFree(list);
    EXPECT_EQ(list->parent, nullptr);
    EXPECT_EQ(list->parser, nullptr);
    EXPECT_EQ(list->elements[0]->parser, nullptr) << "the whole subtree leaves the parser";
    EXPECT_EQ(list->elements[0]->parent, list);
    ASSERT_EQ(hash->count, 3u);
    EXPECT_EQ(Describe(hash->values[1]), "null");
    EXPECT_EQ(hash->values[1]->parent, hash);
    // An unlinked subtree is out of the parser's reach, so the caller releases it.
    JsonCleanup(list);

    // Index 1 is the pair "b", whose value is already a null entity. Once the key goes too, the
    // pair "c" moves down from index 2 to index 1.
    TJsonEntity* key = hash->keys[1];
    JsonFree(key);
    JsonCleanup(key);
    ASSERT_EQ(hash->count, 2u) << "a pair of two null values is removed";
    EXPECT_EQ(Describe(hash->keys[1]), "\"c\"");
    EXPECT_EQ(Describe(hash->values[1]), "3");

    // The root unlinked: the parser no longer frees it.
    JsonFree(hash);
    EXPECT_EQ(m_pParser->root, nullptr);
    EXPECT_EQ(hash->keys[0]->parser, nullptr);
    EXPECT_EQ(JsonRead(m_pParser), nullptr);
    // The hash is still whole after a read that would have freed it as the root.
    EXPECT_EQ(Describe(hash), "{2}");
    JsonCleanup(hash);
}

// A caller may free each string as it is answered, keys included: a pair whose value is still to
// come keeps its place, so that the value lands in its own pair.
TEST_F(JsonParserTest, AKeyFreedBeforeItsValueKeepsItsPair)
{
    // At the colon the pair is already counted, so its key is the last one, at count - 1. The key
    // is released there, in the middle of the read that goes on to fetch its value.
    auto freeKeyAtColon = [](int code, TJsonParser* parser, void*) {
        if (code == JsonAfterKey)
            JsonCleanup(parser->container->keys[parser->container->count - 1]);
    };
    // The key is freed at two moments: by the caller as soon as it is answered, or by the callback
    // during the next read.
    for (bool atColon : {false, true}) {
        SCOPED_TRACE(atColon ? "after the colon" : "when answered");
        const long before = Mem()->GetCurrentAllocSize();
        TJsonParser* parser = JsonStartString(R"({"a": 1})");
        // The plus sign turns the lambda into a function pointer, which gives both branches of the
        // conditional a common type.
        TJsonEntity* key = JsonReadSeparators(parser, atColon ? +freeKeyAtColon : nullptr, nullptr);
        ASSERT_EQ(Describe(key), "\"a\"");
        // Must be fetched now, as the key is released before the hash is looked at and its parent
        // can no longer be read then.
        TJsonEntity* hash = key->parent;
        if (!atColon)
            JsonCleanup(key);
        TJsonEntity* one = JsonReadSeparators(parser, atColon ? +freeKeyAtColon : nullptr, nullptr);
        ASSERT_EQ(Describe(one), "1");
        // A pair with a freed key and no value yet must not be taken for one with two nulls. Had
        // it been removed, the 1 would have had no pair to land in.
        ASSERT_EQ(hash->count, 1u);
        EXPECT_EQ(hash->values[0], one);
        EXPECT_EQ(Describe(hash->keys[0]), "null");
        EXPECT_EQ(JsonRead(parser), hash);
        EXPECT_EQ(Describe(hash), "{1}");
        EXPECT_EQ(JsonRead(parser), nullptr);
        EXPECT_EQ(parser->error_count, 0);
        JsonEnd(parser);
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    }
}

TEST_F(JsonParserTest, CleanupOfTheMiddleElementKeepsTheOthersInOrder)
{
    Start("[1, 2, 3]");
    TJsonEntity* list = JsonReadTree(m_pParser);
    ASSERT_EQ(Describe(list), "[3]");
    // JsonCleanup on an element that is still linked also takes it out of its list, so no JsonFree
    // is needed first. The 3 moves down to index 1.
    JsonCleanup(list->elements[1]);
    ASSERT_EQ(list->count, 2u);
    EXPECT_EQ(Describe(list->elements[0]), "1");
    EXPECT_EQ(Describe(list->elements[1]), "3");
    // A null pointer is accepted and does nothing.
    JsonCleanup(nullptr);
}

// Releases the root while its array is still open. Reading then goes on outside any container: 2
// becomes a value of its own, its closing bracket has nothing to close, and [3] is read as a new
// document.
TEST_F(JsonParserTest, ADocumentDroppedAfterAnErrorLeavesTheParserAtTopLevel)
{
    Start("[1, x 2] [3]");
    EXPECT_EQ(Describe(JsonRead(m_pParser)), "1");
    EXPECT_EQ(JsonRead(m_pParser), nullptr);
    EXPECT_STREQ(m_pParser->error_text, "Found unexpected character");
    JsonCleanup(m_pParser->root);
    EXPECT_EQ(m_pParser->container, nullptr);
    EXPECT_EQ(ReadAll(m_pParser), (std::vector<std::string>{"2", "!Found ] at top level", "3", "[1]"}));
}

// Drops the innermost array after its 2 was read. The input has three opening brackets and two
// closing ones, which is enough once that array is gone: 4 joins the middle array beside 1, the
// first bracket closes it as "[2]", and the second closes the outer one as "[1]".
TEST_F(JsonParserTest, AnOpenContainerUnlinkedOrFreedHandsReadingBackToItsParent)
{
    // Both functions have the same signature, so one body tests either; the difference is that
    // after JsonFree the dropped array still exists.
    for (void (*drop)(TJsonEntity*) : {JsonFree, JsonCleanup}) {
        SCOPED_TRACE(drop == JsonFree ? "JsonFree" : "JsonCleanup");
        TJsonParser* parser = JsonStartString("[[1, [2, 4]]");
        EXPECT_EQ(Describe(JsonRead(parser)), "1");
        TJsonEntity* two = JsonRead(parser);
        ASSERT_EQ(Describe(two), "2");
        TJsonEntity* dropped = two->parent;
        drop(dropped);
        // What follows goes on in the parent: nothing more is linked into the dropped array and
        // the outer array is not taken for a finished document.
        std::vector<std::string> answers;
        TJsonEntity* last = nullptr;
        for (int i = 0; i < 3; ++i)
            answers.push_back(Describe(last = JsonRead(parser)));
        EXPECT_EQ(answers, (std::vector<std::string>{"4", "[2]", "[1]"}));
        EXPECT_EQ(parser->error_count, 0);
        EXPECT_EQ(last, parser->root);
        EXPECT_EQ(parser->container, nullptr);
        // The unlinked array keeps the 2 it had and has not gained the 4. After JsonCleanup the
        // pointer is no longer valid, so this check is made for JsonFree alone.
        if (drop == JsonFree) {
            EXPECT_EQ(Describe(dropped), "[1]");
            JsonCleanup(dropped);
        }
        // Gives no more answers, and the read at the end of input also frees the finished outer
        // array.
        EXPECT_EQ(ReadAll(parser), std::vector<std::string>{});
        JsonEnd(parser);
    }
}

TEST_F(JsonParserTest, TheRootIsFreedAtTheNextReadOutsideEveryContainer)
{
    std::string docs;
    for (int i = 0; i < 50; ++i)
        docs += "[1, 9, \"a text longer than the one kept in its value's own block\"] ";
    Start(docs + "[2]");
    TJsonEntity* first = JsonReadTree(m_pParser);
    EXPECT_EQ(m_pParser->root, first);
    // What is held with one finished document of this shape. Each later round must come back to
    // the same figure, since the read frees the old document before the new one is complete.
    const long held = Mem()->GetCurrentAllocSize();
    // Each next document takes the place of the one before: what is held does not grow.
    for (int i = 1; i < 50; ++i) {
        EXPECT_EQ(Describe(JsonReadTree(m_pParser)), "[3]");
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), held) << i;
    }
    // After the first value of the last document the root is an array still open, with one member
    // linked. The previous document is gone by then, and its long text with it.
    EXPECT_EQ(Describe(JsonRead(m_pParser)), "2");
    EXPECT_EQ(Describe(m_pParser->root), "[1]");
    EXPECT_LT(Mem()->GetCurrentAllocSize(), held) << "no long text is held";
}

// The blocks that a parser keeps for its next values are bounded: a large document freed leaves
// little held, and the parser's end gives back the rest.
TEST_F(JsonParserTest, TheBlocksKeptForReuseAreBounded)
{
    // Each document strains another kind of block: lists of pointers, many small entities, depth,
    // and one long text. The 100000 pointers of the long list alone take 800000 bytes, well over
    // the 524288 allowed below.
    std::string longList = "[0", shortLists = "[";
    for (int i = 1; i < 100000; ++i)
        longList += "," + std::to_string(i);
    for (int i = 0; i < 20000; ++i)
        shortLists += (i ? ",[" : "[") + std::to_string(i) + ", {\"k\": \"" + std::string(60, 'v') + "\"}]";
    const struct {
        const char* name;
        std::string doc;
    } cases[] = {
        {"a long list", longList + "]"},
        {"many short lists", shortLists + "]"},
        {"a deep nesting", std::string(200000, '[') + std::string(200000, ']')},
        {"a long text", "\"" + std::string(600000, 's') + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long before = Mem()->GetCurrentAllocSize();
        // The 0 after the document makes one more read at top level possible, and that read frees
        // the large document while the parser lives on.
        const std::string doc = c.doc + " 0";
        TJsonParser* parser = JsonStartString(doc.c_str());
        // Measured after the start, so that what the parser takes for itself at the outset is not
        // counted against the limit.
        const long started = Mem()->GetCurrentAllocSize();
        ASSERT_NE(JsonReadTree(parser), nullptr);
        ASSERT_EQ(Describe(JsonRead(parser)), "0");
        EXPECT_LT(Mem()->GetCurrentAllocSize() - started, 512 * 1024);
        JsonEnd(parser);
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    }
}

// Runs the same document from memory and from a file through JsonStartFile, and expects the same
// answers from both.
TEST_F(JsonParserTest, StartsOverStreams)
{
    const std::string doc = "{\"name\": \"x\", \"n\": [1, 2]}";
    std::vector<std::string> expected = {"\"name\"", "\"x\"", "\"n\"", "1", "2", "[2]", "{2}"};

    pz::BinMem memory(const_cast<char*>(doc.data()), static_cast<unsigned long>(doc.size()), false);
    TJsonParser* parser = JsonStartFile(&memory);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->source, &memory);
    EXPECT_EQ(ReadAll(parser), expected);
    JsonEnd(parser);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("doc.json");
    pz::BinFile file(reinterpret_cast<const char16_t*>(path.utf16()), pz::BinFile::eReadWriteNew);
    ASSERT_EQ(file.Write(doc.data(), static_cast<unsigned long>(doc.size())), doc.size());
    // Writing has left the position at the end of the file; without going back, the parser would
    // find no input.
    ASSERT_TRUE(file.Seek(0, pz::Stream::eSeekStart));
    parser = JsonStartFile(&file);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(ReadAll(parser), expected);
    JsonEnd(parser);
}

// A reader that hands out at most step bytes a call, and never a piece across the cut.
struct TPieces {
    // The state of ReadPieces, reached through the parser's source pointer. A cut of 0 sets no
    // boundary, and step must be at least 1, because a piece of no bytes means the end of input.
    const std::string* text;
    size_t at;
    size_t step;
    size_t cut;
};

// Returns the number of bytes placed, and 0 once the text is used up, which the parser takes as
// the end of input.
int ReadPieces(TJsonParser* parser, char* buffer, size_t capacity)
{
    auto* pieces = static_cast<TPieces*>(parser->source);
    // Before the cut a piece may reach up to it and no further; from the cut on, capacity stands
    // in as a limit that changes nothing. A text of 10 bytes with step 10 and cut 4 comes as 4
    // bytes and then 6.
    const size_t beforeCut = pieces->at < pieces->cut ? pieces->cut - pieces->at : capacity;
    const size_t n = std::min({capacity, pieces->step, pieces->text->size() - pieces->at, beforeCut});
    std::memcpy(buffer, pieces->text->data() + pieces->at, n);
    pieces->at += n;
    return int(n);
}

// The outcome of one complete reading. Two runs are equal when answers, error count and final line
// number all agree.
struct TRun {
    std::vector<std::string> answers;
    int errors;
    int lines;
    bool operator==(const TRun& o) const { return answers == o.answers && errors == o.errors && lines == o.lines; }
};

TRun ReadInPieces(const std::string& text, size_t step, size_t cut = 0)
{
    TPieces pieces{&text, 0, step, cut};
    TJsonParser* parser = JsonStart(ReadPieces, &pieces);
    // The members of a braced list are evaluated from left to right, so ReadAll has finished
    // before the error count and the line number are taken. With the order changed they would be
    // those of a parser that has read nothing.
    TRun run{ReadAll(parser), parser->error_count, parser->line_number};
    JsonEnd(parser);
    return run;
}

// Compares readings in pieces with a reading in the largest pieces the buffer allows. Small steps
// put a refill at every few bytes, inside escapes, numbers, keywords and the byte-order mark; the
// large ones shift the refills of the long document.
TEST_F(JsonParserTest, InputInPiecesOfAnySizeReadsAsTheWhole)
{
    std::string big = "[";
    for (int i = 0; i < 1500; ++i)
        big += (i ? ",\n" : "") + std::string("{\"k") + std::to_string(i) + "\": \"v\\u00e9\\ud83d\\ude00\", \"n\": -" +
               std::to_string(i) + ".5e1}";
    big += "]";
    // The first document mixes valid values with errors, so that error recovery too is compared
    // across refills.
    const std::string docs[] = {
        "\xEF\xBB\xBF{\"a\": [1, -2.5e-3, true, false, null], \"\\u00e9\\ud800x\": {\"b\": \"c\\nd\"}} 012 ,"
        " [1 2] \"\\q\" tru\ne NaN -] \xEF\x41 [\"unterminated",
        big,
    };
    for (const std::string& doc : docs) {
        const TRun whole = ReadInPieces(doc, doc.size());
        ASSERT_FALSE(whole.answers.empty());
        for (size_t step = 1; step <= 70; ++step)
            EXPECT_EQ(ReadInPieces(doc, step), whole) << "pieces of " << step;
        for (size_t step : {333u, 4095u, 9999u, 10000u, 10001u})
            EXPECT_EQ(ReadInPieces(doc, step), whole) << "pieces of " << step;
    }
    TRun big1 = ReadInPieces(big, big.size());
    EXPECT_EQ(big1.answers.back(), "[1500]");
    EXPECT_EQ(big1.errors, 0);
    // The entries are separated by 1499 line feeds, and the count starts at 1.
    EXPECT_EQ(big1.lines, 1500);
}

// Each token cut in two, at each of its bytes, reads as when it comes whole: the texts and numbers
// that are read straight from the buffer and those collected across a refill agree.
TEST_F(JsonParserTest, InputCutAtAnyByteReadsAsTheWhole)
{
    // The backslash stands before a space in the JSON text, an escape that reads as a plain space.
    // The string thus has an escape in the middle of a long plain stretch.
    const std::string longText = "a text long enough to need a block of its own, with a \\ and a \u00e9 in it";
    const std::string doc =
        "\xEF\xBB\xBF{\"key\": [1, -2.5e-3, 0, 12345678901234567890, 6E+2, true, false, null], \"" + longText +
        "\": {\"b\": \"c\nd\\ud83d\\ude00\"}, \"" + std::string(60, 'p') + "\": \"\\ud800x\"}\n 012 , [1 2] "
        "\"\\q\" 1.e3 -x tru\ne NaN -] \xEF\x41 [\"unterminated";
    const TRun whole = ReadInPieces(doc, doc.size());
    // Makes sure that the reading used for comparison went through the document, and did not stop
    // early in a way the cut readings would repeat.
    ASSERT_GT(whole.answers.size(), 20u);
    // The step is the full length, so the cut is what divides the text. It runs from 1 to one less
    // than the size, which leaves at least one byte on either side.
    for (size_t cut = 1; cut < doc.size(); ++cut)
        EXPECT_EQ(ReadInPieces(doc, doc.size(), cut), whole) << "cut after " << cut << " bytes";
}

// A reader that places each block so that its last byte is the last one before a page that may
// not be read: a scan that looks past the bytes placed, even by one, stops the program.
struct TGuarded {
    // The state of ReadBeforeGuard. The guard must have at least a full buffer of writable memory
    // in front of it.
    const std::string* text;
    size_t at;
    size_t step;
    char* guard; // the first byte of the unreadable page
};

// Ignores the buffer it is offered and points the parser at a place n bytes before the guard
// instead, so each block ends right at the unreadable page. For a block of 3 bytes the buffer
// starts at guard - 3, and at the end of input it is the guard itself.
int ReadBeforeGuard(TJsonParser* parser, char* /*buffer*/, size_t capacity)
{
    auto* source = static_cast<TGuarded*>(parser->source);
    const size_t n = std::min({capacity, source->step, source->text->size() - source->at});
    parser->buffer = source->guard - n;
    std::memcpy(parser->buffer, source->text->data() + source->at, n);
    source->at += n;
    return int(n);
}

TEST_F(JsonParserTest, NoByteAfterTheFilledPartOfTheBufferIsRead)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // The buffer size rounded up to whole pages, since protection applies to pages. With pages of
    // 4096 bytes, a size of 5000 gives (5000 + 4095) / 4096 = 2 pages, or 8192 bytes.
    const size_t room = (size_t(kJsonBufferSize) + page - 1) / page * page;
    void* mapped = mmap(nullptr, room + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* guard = static_cast<char*>(mapped) + room;
    // From here on any access to the last page stops the program, so a read past a block cannot go
    // unnoticed.
    ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
    // Texts whose plain stretches end at every distance from a block's end, open and closed,
    // numbers that end with the block, and a string left open at the end of input.
    std::string doc = "[";
    for (int length = 0; length < 40; ++length)
        doc += "\"" + std::string(size_t(length), 'a') + "\\n" + std::string(size_t(length), '\n') + "\", " +
               std::to_string(length * 1234567) + ".5e-" + std::to_string(length) + ", ";
    doc += "\"" + std::string(3 * size_t(kJsonBufferSize), 'z') + "\"] 123 \"open" + std::string(50, 'o');
    const TRun whole = ReadInPieces(doc, doc.size());
    // The loop gives 40 strings and 40 numbers, the long string makes 81, and the closed array,
    // 123 and the error for the open string bring the list to 84.
    ASSERT_EQ(whole.answers.size(), 84u);
    for (size_t step : {1u, 2u, 3u, 7u, 15u, 16u, 17u, 31u, 33u, 500u, 9999u, 10000u}) {
        SCOPED_TRACE(step);
        TGuarded source{&doc, 0, step, guard};
        TJsonParser* parser = JsonStart(ReadBeforeGuard, &source);
        // The reader replaces parser->buffer, so the parser's own pointer is saved here and put
        // back before JsonEnd. Otherwise JsonEnd would meet a pointer into the mapping instead of
        // the buffer the parser started with.
        char* own = parser->buffer;
        const TRun run{ReadAll(parser), parser->error_count, parser->line_number};
        parser->buffer = own;
        JsonEnd(parser);
        EXPECT_EQ(run, whole);
    }
    munmap(mapped, room + page);
}

// Runs the body on a thread with a small stack, so that a walk that recurses once a level runs out
// of it at depths that the default stack would still take.
void OnSmallStack(const std::function<void()>& body)
{
    // The stack is 524288 bytes. Spread over the 100000 levels used by the callers that is about 5
    // bytes a level, far less than a call needs.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 512 * 1024);
    pthread_t thread;
    // The thread receives the address of the caller's function object. That is valid for the whole
    // run because the thread is joined before OnSmallStack returns.
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Covers reading, unlinking, releasing by JsonCleanup, freeing by the next read and freeing by
// JsonEnd, each on a document 100000 levels deep, as nested arrays and as nested hashes.
TEST_F(JsonParserTest, DeeplyNestedDocumentsAreReadUnlinkedAndFreedWithoutRecursion)
{
    const int depth = 100000;
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    std::string hashes;
    for (int i = 0; i < depth; ++i)
        hashes += "{\"a\":";
    hashes += "1" + std::string(depth, '}');
    for (const std::string* doc : std::vector<const std::string*>{&arrays, &hashes}) {
        const long before = Mem()->GetCurrentAllocSize();
        OnSmallStack([&] {
            TJsonParser* parser = JsonStartString(doc->c_str());
            TJsonEntity* top = JsonReadTree(parser);
            ASSERT_NE(top, nullptr);
            EXPECT_EQ(parser->error_count, 0);
            // Unlinking a subtree clears the parser all the way down.
            TJsonEntity* inner = top->type == JsonArray ? top->elements[0] : top->values[0];
            JsonFree(inner);
            TJsonEntity* deepest = inner;
            int levels = 1;
            // An empty array ends the walk by its count of 0. The number needs the check of its
            // type, as its count is the length of its text and it has no members to follow.
            while (deepest->count && deepest->type != JsonNumber) {
                deepest = deepest->type == JsonArray ? deepest->elements[0] : deepest->values[0];
                ++levels;
            }
            // The subtree starts one level below the top. For arrays that leaves depth - 1 of
            // them; for hashes there are depth - 1 hashes and the number 1 at the bottom, which
            // makes depth.
            EXPECT_EQ(levels, top->type == JsonArray ? depth - 1 : depth);
            EXPECT_EQ(deepest->parser, nullptr);
            JsonCleanup(inner);
            // The rest goes with the parser; and a second document freed by the next read.
            TJsonParser* again = JsonStartString(doc->c_str());
            EXPECT_NE(JsonReadTree(again), nullptr);
            // The input is at its end, so null is answered, but the read still frees the document
            // while the parser lives on.
            EXPECT_EQ(JsonReadTree(again), nullptr);
            JsonEnd(again);
            JsonEnd(parser);
        });
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    }
}

// Every entity of the subtree, without recursion.
std::vector<const TJsonEntity*> Subtree(const TJsonEntity* top)
{
    // Serves as both result and work list: members are appended while the loop runs, which gives
    // the order level by level. The walk goes by index because appending may move the vector's
    // storage and would break iterators.
    std::vector<const TJsonEntity*> all{top};
    for (size_t i = 0; i < all.size(); ++i) {
        const TJsonEntity* e = all[i];
        // The type is checked as well as the count, since for strings and numbers count is the
        // length of the text and there are no members to visit.
        for (uint64 k = 0; k < e->count && (e->type == JsonArray || e->type == JsonHash); ++k) {
            for (const TJsonEntity* member : {e->type == JsonArray ? e->elements[k] : e->keys[k],
                                              e->type == JsonHash ? e->values[k] : nullptr}) {
                // An array has no second member for an index, and a slot can be empty where a null
                // entity could not be allocated.
                if (member)
                    all.push_back(member);
            }
        }
    }
    return all;
}

// The tree in short: each entity, top down, with the place of its parent in the list.
std::string Shape(const TJsonEntity* top)
{
    // For [1, {"a": 2}] the result is [2]^- 1^0 {1}^0 "a"^2 2^2, with a space after each. The top
    // gets "-" because its parent is not in the list, whether it has one or not.
    const std::vector<const TJsonEntity*> all = Subtree(top);
    std::string out;
    for (const TJsonEntity* e : all) {
        const auto parent = std::find(all.begin(), all.end(), e->parent);
        out += Describe(e) + "^" + (parent == all.end() ? "-" : std::to_string(parent - all.begin())) + " ";
    }
    return out;
}

// Refuses the memory for the list of entities still to be visited, at once or in the middle of the
// walk, and expects JsonFree to finish all the same. Every parser pointer must be cleared, and the
// parent links must come out unchanged.
TEST_F(JsonParserTest, UnlinkingWalksBackThroughParentsWhenTheHeapRefusesTheWorkList)
{
    // The array to be unlinked contains a list of 70 numbers, more than the first 64 entries of
    // the work list can take, so the refusal comes when part of the tree has been visited.
    std::string wide = "[[[";
    for (int i = 0; i < 70; ++i)
        wide += (i ? "," : "") + std::to_string(i);
    wide += R"(], {"k": [7]}], 5])";
    const int depth = 100000;
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    struct TCase {
        const char* name;
        std::string doc;
        unsigned long refusedFrom; // 520: the first 64 entries refused; 1000: the growth to 128
    } cases[] = {
        {"nested", R"([[0, [1, {"a": [2, 3]}], 4], 5])", 520},
        {"wide, refused mid-walk", wide, 1000},
        {"deep", deep, 520},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        OnSmallStack([&] {
            TJsonParser* parser = JsonStartString(c.doc.c_str());
            TJsonEntity* top = JsonReadTree(parser);
            ASSERT_NE(top, nullptr);
            TJsonEntity* first = top->elements[0];
            // Shape searches the list for the parent of each entity, which for 100000 levels would
            // take billions of steps. The deep case is therefore checked by its number of members
            // and the parser pointers.
            const std::string before = c.doc == deep ? "" : Shape(first);
            const size_t members = Subtree(first).size();
            {
                // The faults cover JsonFree alone, so that neither the reading before nor the
                // release after is affected.
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(c.refusedFrom));
                JsonFree(first);
                // Exactly one refusal: after it the walk goes on without asking the heap again for
                // so large a block.
                EXPECT_EQ(faults.Refused(), 1u);
            }
            const std::vector<const TJsonEntity*> after = Subtree(first);
            EXPECT_EQ(after.size(), members);
            EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](const TJsonEntity* e) { return !e->parser; }));
            if (c.doc != deep) {
                // Comparable although the top has lost its parent in between, because Shape writes
                // "-" for it both times.
                EXPECT_EQ(Shape(first), before);
            }
            EXPECT_EQ(top->parser, parser) << "the rest stays with the parser";
            JsonCleanup(first);
            JsonEnd(parser);
        });
    }
}

TEST_F(JsonParserTest, ListsGrowBy32Entries)
{
    // Lists of 32, 64 and 96 pointers take 256, 512 and 768 bytes and a 16-byte header. Refused
    // from 520 bytes, 32 entries fit and the 33rd does not; refused from 1000 bytes, the third
    // step (96 pointers) must be granted where a doubling list would ask for 128. The keys,
    // whose short texts live in their own blocks, pass both.
    struct TCase {
        int entries;
        unsigned long refusedFrom;
        uint64 linked;
    } cases[] = {{33, 520, 32}, {65, 1000, 65}};
    // In numbers: the 33rd entry asks for 64 * 8 + 16 = 528 bytes, which is refused from 520. The
    // 65th asks for 96 * 8 + 16 = 784 bytes, which passes a limit of 1000, where 128 pointers
    // would need 1040.
    for (const TCase& c : cases) {
        std::string list = "[";
        std::string hash = "{";
        for (int i = 0; i < c.entries; ++i) {
            list += i ? ",[]" : "[]";
            hash += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":[]";
        }
        list += "]";
        hash += "}";
        for (const std::string* doc : std::vector<const std::string*>{&list, &hash}) {
            SCOPED_TRACE(doc->substr(0, 8) + " of " + std::to_string(c.entries));
            TJsonParser* parser = JsonStartString(doc->c_str());
            qortest::ScopedCaptureLog log;
            {
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(c.refusedFrom));
                int answered = 0;
                TJsonEntity* e;
                // Ends with the root when the document closes, or with null when an entry could
                // not be linked. The two outcomes are told apart below by comparing e with the
                // root.
                while ((e = JsonRead(parser)) && e->parent)
                    ++answered;
                ASSERT_NE(parser->root, nullptr);
                EXPECT_EQ(parser->root->count, c.linked);
                // A hash answers its key and its value separately, so 32 linked pairs make 64
                // answers where an array of 32 makes 32.
                EXPECT_EQ(uint64(answered), (*doc)[0] == '[' ? c.linked : 2 * c.linked);
                const bool all = c.linked == uint64(c.entries);
                EXPECT_EQ(e == parser->root, all) << "the document closes";
                EXPECT_EQ(faults.Refused() == 0, all);
            }
            if (c.linked < uint64(c.entries)) {
                EXPECT_EQ(Count(Errors(log), "<tb::GrowList> Out of memory"), 1) << ::testing::PrintToString(Errors(log));
            } else {
                EXPECT_TRUE(Errors(log).empty()) << ::testing::PrintToString(Errors(log));
            }
            // A refused request is logged but leaves the count of syntax errors alone.
            EXPECT_EQ(parser->error_count, 0) << "no syntax error";
            JsonEnd(parser);
        }
    }
}

// A text reads whole whichever way it comes: closed within the buffer or across a refill, with
// an escape or without, short enough to live in its value's own block or not.
TEST_F(JsonParserTest, TextsOfAnyLengthReadWhole)
{
    for (size_t length : {0u, 1u, 46u, 47u, 48u, 600u, 9990u, 12000u, 70000u}) {
        for (bool escaped : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (escaped ? " with an escape" : ""));
            std::string expected(length, 'x');
            std::string quoted = expected;
            // An empty text has no character to replace, so both rounds of length 0 read the same
            // input.
            if (escaped && length) {
                // One character becomes a tab, written as two bytes in the JSON text. For length
                // 46 the tab is at index 23: the quoted form has 47 bytes and the decoded text
                // still 46.
                expected[length / 2] = '\t';
                quoted = expected.substr(0, length / 2) + "\\t" + expected.substr(length / 2 + 1);
            }
            // The escaped text after it is collected where a long one was: the first keeps its bytes.
            const std::string doc = "[\"" + quoted + "\", \"" + std::string(600, 'y') + "\\n\", 7]";
            TJsonParser* parser = JsonStartString(doc.c_str());
            // Stays valid over the following reads because the array it belongs to is still open.
            TJsonEntity* text = JsonRead(parser);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(Describe(JsonRead(parser)), "\"" + std::string(600, 'y') + "\n\"");
            EXPECT_EQ(text->count, length);
            // A plain truth check, so that a mismatch does not print texts of up to 70000
            // characters.
            EXPECT_TRUE(std::string(text->text, size_t(text->count)) == expected);
            EXPECT_EQ(text->text[length], 0);
            EXPECT_EQ(Describe(JsonRead(parser)), "7");
            JsonEnd(parser);
        }
    }
}

// A text that cannot grow is passed over up to its closing quote, with a logged line, and the
// reading goes on.
TEST_F(JsonParserTest, ATextThatCannotGrowIsPassedOver)
{
    struct TCase {
        const char* name;
        std::string text;
        unsigned long refusedFrom;
    } cases[] = {
        {"with an escape", std::string(300, 'x') + "\\t" + std::string(300, 'x'), 600},
        {"across refills", std::string(30000, 'x'), 4000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = "\"" + c.text + "\" 7";
        TJsonParser* parser = JsonStartString(doc.c_str());
        qortest::ScopedCaptureLog log;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(c.refusedFrom));
            // Null with no error recorded, which by itself looks like the end of input; the logged
            // line and the 7 read afterwards show that it is not.
            EXPECT_EQ(JsonRead(parser), nullptr);
            EXPECT_GE(faults.Refused(), 1u);
        }
        EXPECT_TRUE(AnyEndsWith(Errors(log), "> Out of memory")) << ::testing::PrintToString(Errors(log));
        EXPECT_EQ(Describe(JsonRead(parser)), "7");
        EXPECT_EQ(parser->error_count, 0);
        JsonEnd(parser);
    }
}

// Refuses one request at a time at different points and checks the logged line, the answer and
// that the parser can be used afterwards.
TEST_F(JsonParserTest, AllocationFailuresAreLoggedAndAnswerNull)
{
    qortest::ScopedCaptureLog log;
    // A start makes at least two requests. Whichever of them is refused, the answer is null and
    // the same line is logged, which gives the count of 2 below.
    for (uint64 k : {1u, 2u}) {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
        EXPECT_EQ(JsonStartString("1"), nullptr) << k;
    }
    // Whole lines: the prefix names the function that reports.
    EXPECT_EQ(Count(Errors(log), "<tb::StartParser> Out of memory, could not allocate json read buffer."), 2)
        << ::testing::PrintToString(Errors(log));
    log.Clear();

    Start("true \"" + std::string(600, 'x') + "\" 7 {\"a\": 1}");
    {
        // Refuses the entity for true. The word has been taken from the input by then, so the next
        // read comes to the string and does not see true again.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_EQ(JsonRead(m_pParser), nullptr);
    }
    EXPECT_EQ(Count(Errors(log), "<tb::NewEntity> Out of memory while trying to create json read object."), 1)
        << ::testing::PrintToString(Errors(log));
    log.Clear();
    {
        // The text's block refused: the string is passed over and the reading goes on.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(600));
        EXPECT_EQ(JsonRead(m_pParser), nullptr);
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_TRUE(AnyEndsWith(Errors(log), "> Out of memory"));
    EXPECT_EQ(Describe(JsonRead(m_pParser)), "7");
    TJsonEntity* hash = JsonReadTree(m_pParser);
    ASSERT_EQ(Describe(hash), "{1}");
    log.Clear();
    {
        // The null value that unlinking leaves cannot be made: the slot stays empty.
        TJsonEntity* value = hash->values[0];
        // Refuses the first request alone, which is the one for the null entity that JsonFree puts
        // in the place of the value. The unlinking itself still succeeds, so the value is released
        // by JsonCleanup as usual.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        JsonFree(value);
        JsonCleanup(value);
    }
    EXPECT_TRUE(AnyEndsWith(Errors(log), "> Out of memory while trying to create json read object."));
    EXPECT_EQ(hash->values[0], nullptr);
    // The key is still there, but its slot is empty, so the lookup gives null just as for a
    // missing key.
    EXPECT_EQ(JsonGetHash(hash, "a"), nullptr);
    EXPECT_EQ(m_pParser->error_count, 0);
}

// Whichever heap request is refused, alone or with all after it, reading ends, a refusal that is
// not got around is logged (one that is changes no answer), and the parser's end gives back all it
// held, the blocks kept for reuse included.
TEST_F(JsonParserTest, AnyRefusedRequestEndsCleanly)
{
    // Forty pairs are more than the 32 entries a list starts with, so the growth of the key and
    // value lists is among the requests refused.
    std::string pairs;
    for (int i = 0; i < 40; ++i)
        pairs += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": [" + std::to_string(i) + ", \"v\\u00e9\"]";
    const std::string doc = "[1, \"short\", \"" + std::string(700, 'l') + "\\t\", {" + pairs + "}] {\"" +
                            std::string(70000, 'h') + "\": -12.5e3} [[\"\\ud83d\\ude00\"], 7] \"open";
    const auto run = [&](size_t step) { return ReadInPieces(doc, step); };
    // One run takes the text in the largest pieces the buffer allows, the other 13 bytes at a
    // time, so that tokens are also collected across refills.
    for (size_t step : {doc.size(), size_t(13)}) {
        SCOPED_TRACE(step);
        const TRun clean = run(step);
        uint64 requests;
        {
            // Counts the requests of a run in which none is refused. The runs below repeat the
            // same reading, so k from 1 to this number reaches each request once.
            qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
            ASSERT_EQ(run(step), clean);
            requests = counting.Requests();
        }
        ASSERT_GT(requests, 10u);
        for (uint64 k = 1; k <= requests; ++k) {
            for (bool onward : {false, true}) {
                qortest::ScopedCaptureLog log;
                const long before = Mem()->GetCurrentAllocSize();
                pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(k);
                // The largest count there is: the k-th request and all after it are refused, as on
                // a heap that has run out, instead of a single one.
                if (onward)
                    plan.count = ~0ull;
                qortest::ScopedHeapFaults faults(plan);
                TPieces pieces{&doc, 0, step, 0};
                // Stays empty when the start itself is refused. It then differs from the clean
                // run, so the check at the end demands a logged line.
                TRun faulty{};
                if (TJsonParser* parser = JsonStart(ReadPieces, &pieces)) {
                    faulty = TRun{ReadAll(parser), parser->error_count, parser->line_number};
                    JsonEnd(parser);
                }
                // Holds for each refused request, whether the parser could not start, stopped
                // early or read to the end.
                EXPECT_EQ(Mem()->GetCurrentAllocSize(), before) << "refused from " << k;
                EXPECT_GE(faults.Refused(), 1u);
                const std::vector<std::string> errors = Errors(log);
                const bool logged = std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
                    return line.find("> Out of memory") != std::string::npos;
                });
                // A refusal may go without a logged line only if answers, error count and line
                // number are those of the clean run.
                EXPECT_TRUE(logged || faulty == clean) << "refused from " << k;
            }
        }
    }
}

} // namespace JsonParser_test
} // namespace
