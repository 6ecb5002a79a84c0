/*
 * Runs a JSON reader that writes values straight into variables registered beforehand, and
 * compares those variables after the parse. The tests register targets under a parent pair, or
 * under the root when the parent is null, then pass a document through ParseText and inspect what
 * arrived. Start and context callbacks register further targets while the document is being read,
 * so the order of keys in the text matters. Registrations stay bound to their variables between
 * parses of one reader, which several tests rely on when they parse twice. Grab takes the other
 * route: it records the event stream of a whole subtree instead of binding single values.
 */
#include <Platform/JSON/JsonParser.h>
#include <Platform/Utils/VariantType.h>
#include "TextStream.h"
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace JsonParser_test {

using pz::JsonParser;
using pz::StringA;
using pz::StringW;

namespace {

using V1 = pz::vector<double>;
using V2 = pz::vector<V1>;
using V3 = pz::vector<V2>;
using V4 = pz::vector<V3>;

class JsonParserTest : public qortest::PlatformTest {};

// Hands the whole text over as one final chunk; the true argument says that no more bytes follow,
// where the chunk test passes false for its first part. With raw set, numbers reach the targets as
// texts, which changes their conversion: 1e3 gives an int 1 instead of 1000.
bool ParseText(JsonParser& reader, const std::string& text, StringA* error = nullptr, bool raw = false)
{
    return reader.Parse(reinterpret_cast<const unsigned char*>(text.data()), text.size(), true, error, raw);
}

// Copies up to the terminator, so nothing behind a NUL would show in a comparison. The tests check
// GetLength() separately where that matters.
std::string Str(const StringA& s) { return s.GetString(); }

// Joins the elements as whole numbers, fractions cut off, and ends the recursion of the template
// below. It has to be declared before that template: the lookup at instantiation searches the
// container's namespace, not this one, so a later overload would not be found and the template
// would try to iterate over doubles.
std::string Flat(const V1& v)
{
    std::string out;
    for (double d : v)
        out += (out.empty() ? "" : ",") + std::to_string(static_cast<long>(d));
    return out;
}
// Puts brackets around each inner container without separators, so an empty one stays visible:
// {{1,2},{},{3}} gives "[1,2][][3]". An outer container that was never filled gives an empty
// string.
template <class C> std::string Flat(const C& v)
{
    std::string out;
    for (const auto& inner : v)
        out += "[" + Flat(inner) + "]";
    return out;
}

// Writes what a grabber receives, one event per entry.
struct Grab : JsonParser::IGrabber {
    std::vector<std::string> seen;
    bool Begin() override { return Add("Begin"); }
    bool End() override { return Add("End"); }
    bool Value(pz::Variant v) override
    {
        // Indexed by the number from GetType(). A number outside 0 to 3 is recorded as "?", so an
        // unexpected kind fails the comparison instead of reading past the table.
        static const char* const kinds[] = {"int", "double", "bool", "string"};
        const int kind = v.GetType();
        // The variant's own text conversion is used, so true is recorded as "bool:true", while a
        // registered StringA target gets "1" for it.
        return Add(std::string(kind >= 0 && kind < 4 ? kinds[kind] : "?") + ":" + Str(v.get<StringA>()));
    }
    bool StartMap() override { return Add("{"); }
    // The key comes as pointer and length and is copied by that length, without relying on a
    // terminator.
    bool MapKey(const char* k, unsigned long n) override { return Add("k:" + std::string(k, n)); }
    bool EndMap() override { return Add("}"); }
    bool StartArray() override { return Add("["); }
    bool EndArray() override { return Add("]"); }
    bool Null() override { return Add("null"); }
    // Returns true for every event, so recording never asks the reader to stop.
    bool Add(std::string e)
    {
        seen.push_back(std::move(e));
        return true;
    }
};

TEST_F(JsonParserTest, KeysMatchOnlyDirectlyUnderTheirParent)
{
    struct Case {
        const char* doc;
        int expected;
    };
    // The fourth row surrounds the registered key with arrays and objects of unregistered ones. If
    // skipping lost count of the depth, 5 or 6 would be stored, or the 7 at the end would be
    // missed.
    const Case cases[] = {
        {R"({"id":5})", 5},
        {R"({"a":{"id":5}})", -1},        // met at depth 2
        {R"({"ID":5,"Id":6})", -1},       // case counts
        {R"({"a":[{"id":5}],"b":{"c":[[{"id":6}]]},"id":7})", 7}, // skipped shapes around it
        {R"({"id":null})", -1},            // a null leaves the target alone
        {R"({"id":1,"id":2})", 2},         // met twice: the second value stays
    };
    for (const Case& c : cases) {
        JsonParser reader;
        // No document here holds a -1, so this value afterwards means that nothing was written.
        int id = -1;
        ASSERT_TRUE(reader.AddValuePair(nullptr, "id", id));
        StringA error;
        ASSERT_TRUE(ParseText(reader, c.doc, &error)) << c.doc << Str(error);
        EXPECT_EQ(id, c.expected) << c.doc;
    }
}

// A key is found among a few siblings (scanned) as among many (looked up in the map): by its text
// up to a NUL, exactly, whatever keys sort around it.
TEST_F(JsonParserTest, KeysMatchAlikeAmongFewAndManySiblings)
{
    struct Case {
        const char* key; // as written in the document
        int target;      // index into kKeys, -1 for none
    };
    const char* const kKeys[] = {"", "a", "ab", "b"};
    const Case cases[] = {
        {"a", 1}, {"ab", 2}, {"b", 3}, {"", 0},
        {"abc", -1}, {"aa", -1}, {"A", -1}, {"c", -1}, {"~", -1},
        {"a\\u0000b", 1}, {"\\u0000", 0}, {"ab\\u0000", 2},
        {"\\u00e9", -1}, // a byte above 127 sorts after every key
    };
    // With 20 fillers the root has 24 keys. The fillers a0 to a19 sort between "a" and "ab", so a
    // lookup that landed one place beside its key would write into a neighbour.
    for (const int fillers : {0, 20}) {
        for (const Case& c : cases) {
            JsonParser reader;
            int values[4] = {-1, -1, -1, -1};
            // Created at its full size, because each element is bound by reference below and
            // growing the vector later would move the elements away from their pairs.
            std::vector<int> filled(fillers, -1);
            for (int k = 0; k < 4; ++k)
                ASSERT_TRUE(reader.AddValuePair(nullptr, kKeys[k], values[k]));
            for (int k = 0; k < fillers; ++k)
                ASSERT_TRUE(reader.AddValuePair(nullptr, ("a" + std::to_string(k)).c_str(), filled[k]));
            const std::string doc = std::string("{\"") + c.key + "\":1}";
            ASSERT_TRUE(ParseText(reader, doc)) << doc;
            // Checks all four targets, not only the expected one, so a value stored under a wrong
            // key is noticed as well. With target -1 all of them must keep their -1.
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(k == c.target ? 1 : -1, values[k]) << doc << " fillers " << fillers << " key " << k;
            EXPECT_EQ(std::vector<int>(fillers, -1), filled) << doc;
        }
    }
}

TEST_F(JsonParserTest, ScalarConversions)
{
    struct Case {
        const char* value;
        bool raw;
        int asInt;
        // Negative values wrap: -3.9 is cut to -3, and 4294967296 - 3 is 4294967293. Only a double
        // far out of range saturates, so -1e300 gives 0. An integer keeps its low 32 bits:
        // 4294967297 gives 1.
        unsigned int asUInt;
        long asLong; // as an element of vector<long>
        // A null skips the text checks for the rows with huge doubles.
        const char* asText;
        double asDouble;
    };
    // Texts convert differently by target. An int takes the leading number, so "42abc", " 42" and
    // "+42" all give 42, while a long element gives 0 for these three and accepts "-17" and "-8".
    // The same holds for raw numbers, which is why 12.5 gives 12 and 0. The row with 4294967297
    // needs a long of 64 bits.
    const Case cases[] = {
        {"3.9", false, 3, 3u, 3, "3.900000", 3.9},
        {"-3.9", false, -3, 4294967293u, -3, "-3.900000", -3.9},
        {"true", false, 1, 1u, 1, "1", 1.0},
        {"false", false, 0, 0u, 0, "0", 0.0},
        {"\"42abc\"", false, 42, 42u, 0, "42abc", 42.0},
        {"\"-17\"", false, -17, 4294967279u, -17, "-17", -17.0},
        {"\" 42\"", false, 42, 42u, 0, " 42", 42.0},
        {"\"+42\"", false, 42, 42u, 0, "+42", 42.0},
        {"42", false, 42, 42u, 42, "42", 42.0},
        {"2.5", false, 2, 2u, 2, "2.500000", 2.5},
        {"4294967297", false, 1, 1u, 4294967297, "4294967297", 4294967297.0},
        // Beyond the integer ranges: saturated.
        {"1e300", false, INT_MAX, 4294967295u, LONG_MAX, nullptr, 1e300},
        {"-1e300", false, INT_MIN, 0u, LONG_MIN, nullptr, -1e300},
        // Raw numbers are texts.
        {"1e3", true, 1, 1u, 0, "1e3", 1000.0},
        {"12.5", true, 12, 12u, 0, "12.5", 12.5},
        {"-8", true, -8, 4294967288u, -8, "-8", -8.0},
    };
    for (const Case& c : cases) {
        JsonParser reader;
        int i = 0;
        unsigned int u = 0;
        pz::vector<long> l;
        StringA text;
        StringW wide;
        double d = 0;
        float f = 0;
        ASSERT_TRUE(reader.AddValuePair(nullptr, "i", i) && reader.AddValuePair(nullptr, "u", u) &&
                    reader.AddValueArrayPair(nullptr, "l", l) && reader.AddValuePair(nullptr, "s", text) &&
                    reader.AddValuePair(nullptr, "w", wide) && reader.AddValuePair(nullptr, "d", d) &&
                    reader.AddValuePair(nullptr, "f", f));
        const std::string v = c.value;
        // The same value is written under seven keys, so one parse covers every target type. Only
        // "l" wraps it in an array, since its target is a container.
        const std::string doc = "{\"i\":" + v + ",\"u\":" + v + ",\"l\":[" + v + "],\"s\":" + v + ",\"w\":" + v +
                                ",\"d\":" + v + ",\"f\":" + v + "}";
        StringA error;
        ASSERT_TRUE(ParseText(reader, doc, &error, c.raw)) << doc << Str(error);
        EXPECT_EQ(i, c.asInt) << c.value;
        EXPECT_EQ(u, c.asUInt) << c.value;
        ASSERT_EQ(l.size(), 1u) << c.value;
        EXPECT_EQ(l[0], c.asLong) << c.value;
        if (c.asText) {
            EXPECT_EQ(Str(text), c.asText) << c.value;
            // Narrowed again for the comparison; the expected texts are plain ASCII, so nothing is
            // lost on the way.
            EXPECT_EQ(StringA(wide.GetString()).GetString(), std::string(c.asText)) << c.value;
        }
        EXPECT_DOUBLE_EQ(d, c.asDouble) << c.value;
        EXPECT_FLOAT_EQ(f, static_cast<float>(c.asDouble)) << c.value;
    }
    // A NaN reaches no JSON target, but the conversion itself gives 0.
    int i = 7;
    // Built without a reader and bound to i by reference. Starting from 7 shows that the
    // conversion really writes the 0.
    JsonParser::TValuePair<int> pair(i);
    EXPECT_TRUE(pair.Convert(std::nan("")));
    EXPECT_EQ(i, 0);
    // Texts stop at a NUL (their length too: a reader of the bytes stops there), also inside a
    // list of texts; a StringW target gets UTF-16.
    JsonParser reader;
    StringA text;
    StringW wide;
    pz::deque<StringA> texts;
    ASSERT_TRUE(reader.AddValuePair(nullptr, "s", text) && reader.AddValuePair(nullptr, "w", wide) &&
                reader.AddValueArrayPair(nullptr, "t", texts));
    ASSERT_TRUE(ParseText(reader, R"({"s":"ab\u0000cd","w":"\u00e9\ud83d\ude00","t":["x\u0000y",""]})"));
    EXPECT_EQ(Str(text), "ab");
    EXPECT_EQ(text.GetLength(), 2u);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].GetLength(), 1u);
    EXPECT_EQ(Str(texts[1]), "");
    EXPECT_EQ(std::u16string(wide.GetString()), u"\u00e9\U0001F600");
}

TEST_F(JsonParserTest, ArraysIntoContainersOfEachDepth)
{
    JsonParser reader;
    V1 v1;
    V2 v2;
    V3 v3;
    V4 v4;
    pz::vector<long> longs;
    pz::deque<StringA> texts;
    double scalar = 0;
    ASSERT_TRUE(reader.AddValueArrayPair(nullptr, "v1", v1) && reader.AddValueArrayPair(nullptr, "v2", v2) &&
                reader.AddValueArrayPair(nullptr, "v3", v3) && reader.AddValueArrayPair(nullptr, "v4", v4) &&
                reader.AddValueArrayPair(nullptr, "l", longs) && reader.AddValueArrayPair(nullptr, "t", texts) &&
                reader.AddValuePair(nullptr, "x", scalar));
    StringA error;
    ASSERT_TRUE(ParseText(reader,
                          R"({"v1":[1,[2,3],4],"v2":[[1,2],[],[3]],"v3":[[[1],[2,3]],[]],)"
                          R"("v4":[[[[1,2]],[[3]]],[[[4]]]],"l":[5,6],"t":["a",7,true],"x":[1,[2,[3]],4],)"
                          R"("l":[7],"v1":[null,5]})",
                          &error))
        << Str(error);
    // From [1,[2,3],4] the inner array is skipped because it lies deeper than the target, leaving
    // 1 and 4. The key comes again with [null,5], where the null adds no element and the 5 is
    // appended.
    EXPECT_EQ(Flat(v1), "1,4,5");
    // The empty inner array keeps its place as an empty element, so positions in the outer
    // container match those in the document.
    EXPECT_EQ(Flat(v2), "[1,2][][3]");
    EXPECT_EQ(Flat(v3), "[[1][2,3]][]");
    EXPECT_EQ(Flat(v4), "[[[1,2]][[3]]][[[4]]]");
    // Met twice: the second array is appended.
    EXPECT_EQ(longs.size(), 3u);
    EXPECT_EQ(longs[2], 7);
    ASSERT_EQ(texts.size(), 3u);
    // The number and the bool in the list are converted to text like single values: 7 becomes "7",
    // and true becomes "1".
    EXPECT_EQ(Str(texts[1]), "7");
    EXPECT_EQ(Str(texts[2]), "1");
    // A scalar target takes an array's last element; arrays inside are skipped.
    EXPECT_EQ(scalar, 4.0);
}

TEST_F(JsonParserTest, ShapesThatFailTheParse)
{
    // Arrays nested too deeply are skipped, as the test above shows, but these mismatches stop the
    // parse. Code that has to tolerate such input cannot count on the reader to pass over it once
    // the key is registered.
    const char* docs[] = {
        R"({"v2":[1,2]})",          // a scalar where an inner array belongs
        R"({"v2":5})",
        R"({"obj":5})",             // a scalar under a parent key
        R"({"obj":[1]})",
        R"({"x":{"a":1}})",         // an object under a value key
        R"({"x":[1,{"a":1}]})",
        R"({"v1":3,"y":1})",        // a bare scalar under an array key, then a key
        R"({"v1":{}})",
        R"([1])",                   // a scalar under the root
    };
    for (const char* doc : docs) {
        JsonParser reader;
        V1 v1;
        V2 v2;
        double x = 0;
        ASSERT_TRUE(reader.AddValueArrayPair(nullptr, "v1", v1) && reader.AddValueArrayPair(nullptr, "v2", v2) &&
                    reader.AddValuePair(nullptr, "x", x) && reader.AddParentPair(nullptr, "obj"));
        StringA error;
        EXPECT_FALSE(ParseText(reader, doc, &error)) << doc;
        // This is the yajl library's message for a callback that returned false, so it tells a
        // refused shape from a syntax error.
        EXPECT_NE(Str(error).find("client cancelled parse via callback return value"), std::string::npos) << doc;
        // The reader is ready for the next document with the same registrations.
        EXPECT_TRUE(ParseText(reader, R"({"x":2,"v1":[1]})")) << doc;
        // No document above has a 2 under x, so this value proves that the second parse reached
        // its target.
        EXPECT_EQ(x, 2.0);
    }
}

// An array of objects under a parent key: the start callback registers each element's keys, with
// that element's variables, and runs once per object; registrations allocate nothing after the
// first element, also when a key changes its kind from element to element.
TEST_F(JsonParserTest, StartCallbacksPerObjectReuseTheirPairs)
{
    struct Item {
        StringA name;
        int n = 0;
        V1 point;
        V2 line;
    };
    pz::vector<Item> items;
    // Pairs and callbacks refer to members of the elements, so the storage must not move while
    // they are in use. Room for 16 covers the ten items below.
    items.reserve(16);
    int ends = 0, rootStarts = 0;
    unsigned long afterFirst = 0;
    JsonParser* self = nullptr;
    // The constructor's callback is the start of the root object and runs once for each document.
    // The comma expression counts and then returns true, so that the parse goes on.
    JsonParser reader([&](JsonParser::TPairBase*, JsonParser&) { return ++rootStarts, true; });
    self = &reader;
    ASSERT_NE(reader.AddParentPair(
                  nullptr, "items",
                  [&](JsonParser::TPairBase* pair, JsonParser& r) {
                      // Read as the third object starts, when one Point and one Line element have
                      // been registered and "c" has been bound both ways. The remaining eight
                      // elements must then leave the total as it is.
                      if (items.size() == 2)
                          afterFirst = self->GetPairStorage().GetTotalAllocSize();
                      items.push_back();
                      // Capturing it by reference below refers to the element itself, not to this
                      // local name, so the type callback may still use it after the start callback
                      // has returned.
                      Item& it = items.back();
                      // Chained so that a failed registration makes the callback return false,
                      // which stops the parse instead of silently losing a field.
                      return r.AddValuePair(pair, "name", it.name) && r.AddValuePair(pair, "n", it.n) &&
                             r.AddValuePairContextCallback<StringA>(
                                 pair, "type", [&it, &r](JsonParser::TPairBase* parent, const char* key, const StringA& v) {
                                     EXPECT_STREQ(key, "type");
                                     // The type selects the container for "c", one level deep for
                                     // a Point and two for a Line. Registering under parent puts
                                     // "c" beside "type" in the same object, and works because
                                     // "type" comes first in the text.
                                     if (v.Compare("Point") == 0)
                                         return r.AddValueArrayPair(parent, "c", it.point);
                                     if (v.Compare("Line") == 0)
                                         return r.AddValueArrayPair(parent, "c", it.line);
                                     return false;
                                 });
                  },
                  [&] { ++ends; }),
              nullptr);
    std::string doc = R"({"items":[)";
    // Even items are Points with [i] and odd ones Lines with [[1,2],[3]], so "c" changes its kind
    // from each element to the next.
    for (int i = 0; i < 10; ++i)
        doc += std::string(i ? "," : "") + "{\"name\":\"n" + std::to_string(i) + "\",\"n\":" + std::to_string(i) +
               (i % 2 ? ",\"type\":\"Line\",\"c\":[[1,2],[3]]}" : ",\"type\":\"Point\",\"c\":[" + std::to_string(i) + "]}");
    doc += "]}";
    StringA error;
    ASSERT_TRUE(ParseText(reader, doc, &error)) << Str(error);
    ASSERT_EQ(items.size(), 10u);
    // The end callback runs for each object in the array, not once for the array.
    EXPECT_EQ(ends, 10);
    EXPECT_EQ(rootStarts, 1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Str(items[i].name), "n" + std::to_string(i));
        EXPECT_EQ(items[i].n, i);
        EXPECT_EQ(i % 2 ? Flat(items[i].line) : Flat(items[i].point), i % 2 ? "[1,2][3]" : std::to_string(i));
    }
    // Rules out that the measurement was never taken, in which case afterFirst would still be 0.
    EXPECT_GT(afterFirst, 0u);
    EXPECT_EQ(reader.GetPairStorage().GetTotalAllocSize(), afterFirst);

    // A second document reuses everything; the root's start runs again. An unknown type stops it.
    items.clear();
    ASSERT_TRUE(ParseText(reader, R"({"items":[{"n":1}]})"));
    EXPECT_EQ(rootStarts, 2);
    EXPECT_EQ(items.size(), 1u);
    EXPECT_FALSE(ParseText(reader, R"({"items":[{"type":"Polygon"}]})"));
}

TEST_F(JsonParserTest, StartCallbackRefusingTheSecondObjectStopsTheParse)
{
    JsonParser reader;
    int starts = 0, last = 0;
    ASSERT_NE(reader.AddParentPair(nullptr, "a",
                                   [&](JsonParser::TPairBase* pair, JsonParser& r) {
                                       // The first object gives ++starts = 1 and registers "v".
                                       // The second gives 2, so the registration is not even tried
                                       // and false is returned.
                                       return ++starts < 2 && r.AddValuePair(pair, "v", last);
                                   }),
              nullptr);
    EXPECT_FALSE(ParseText(reader, R"({"a":[{"v":1},{"v":2},{"v":3}]})"));
    // The third object is never started, and the second one's value 2 never reaches last.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(last, 1);
}

// A pair whose registration reports success takes its key's values, whichever heap request the
// registration was refused; registering again afterwards binds the new targets only.
TEST_F(JsonParserTest, RegistrationRefusedAnywhereBindsWhatItReports)
{
    const char* doc = R"({"connection":"Type2","count":4,"power":22.5,"status":"Operational"})";
    // Reader and targets are made anew in each step, so nothing bound in an earlier step can
    // satisfy the checks.
    for (qortest::RefusalSweep sweep; sweep.Next();) {
        JsonParser reader;
        StringA connection, status, connection2, status2;
        uint32 count = 0, count2 = 0;
        float power = 0.0f, power2 = 0.0f;
        bool added[4] = {};
        {
            // The braces limit the life of this object to the four registrations; the parses and
            // the second round of registrations run after it is destroyed.
            auto refusing = sweep.Refusing();
            added[0] = reader.AddValuePair(nullptr, "connection", connection);
            added[1] = reader.AddValuePair(nullptr, "count", count);
            added[2] = reader.AddValuePair(nullptr, "power", power);
            added[3] = reader.AddValuePair(nullptr, "status", status);
        }
        // Keys whose registration failed are skipped like unknown ones, so the parse itself must
        // succeed in every step, and each target is judged by its own entry in added.
        ASSERT_TRUE(ParseText(reader, doc)) << "step " << sweep.Step();
        EXPECT_EQ(Str(connection), added[0] ? "Type2" : "") << "step " << sweep.Step();
        EXPECT_EQ(count, added[1] ? 4u : 0u) << "step " << sweep.Step();
        EXPECT_EQ(power, added[2] ? 22.5f : 0.0f) << "step " << sweep.Step();
        EXPECT_EQ(Str(status), added[3] ? "Operational" : "") << "step " << sweep.Step();

        // Emptied so that a pair still bound to the old variables would show up after the second
        // parse.
        connection.Empty();
        status.Empty();
        count = 0;
        power = 0.0f;
        // The same keys on the same reader: each new target replaces the earlier binding, or
        // creates the pair where the first attempt failed.
        ASSERT_TRUE(reader.AddValuePair(nullptr, "connection", connection2));
        ASSERT_TRUE(reader.AddValuePair(nullptr, "count", count2));
        ASSERT_TRUE(reader.AddValuePair(nullptr, "power", power2));
        ASSERT_TRUE(reader.AddValuePair(nullptr, "status", status2));
        ASSERT_TRUE(ParseText(reader, doc)) << "step " << sweep.Step();
        EXPECT_EQ(Str(connection2), "Type2") << "step " << sweep.Step();
        EXPECT_EQ(count2, 4u) << "step " << sweep.Step();
        EXPECT_EQ(power2, 22.5f) << "step " << sweep.Step();
        EXPECT_EQ(Str(status2), "Operational") << "step " << sweep.Step();
        EXPECT_EQ(Str(connection), "") << "step " << sweep.Step();
        EXPECT_EQ(Str(status), "") << "step " << sweep.Step();
    }
}

TEST_F(JsonParserTest, ContextCallbackSeesOnlyWhatComesAfterIt)
{
    struct Case {
        const char* doc;
        std::string coordinates;
    };
    // In the first document "type" comes first and its callback binds "coordinates" in time. In
    // the second the array passes while its key is unknown and is skipped; the binding made
    // afterwards finds nothing left to read, so line stays empty.
    const Case cases[] = {
        {R"({"geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]}})", "[1,2][3,4]"},
        {R"({"geometry":{"coordinates":[[1,2],[3,4]],"type":"LineString"}})", ""},
    };
    for (const Case& c : cases) {
        JsonParser reader;
        V2 line;
        StringA seenType;
        JsonParser::TParentPair* geometry = reader.AddParentPair(nullptr, "geometry");
        ASSERT_NE(geometry, nullptr);
        ASSERT_TRUE(reader.AddValuePairContextCallback<StringA>(
            geometry, "type", [&](JsonParser::TPairBase* parent, const char*, const StringA& v) {
                // The callback receives the pair that owns the key, not the pair of "type" itself,
                // and can therefore add siblings.
                EXPECT_EQ(parent, geometry);
                seenType = v;
                return reader.AddValueArrayPair(parent, "coordinates", line);
            }));
        ASSERT_TRUE(ParseText(reader, c.doc)) << c.doc;
        EXPECT_EQ(Str(seenType), "LineString");
        EXPECT_EQ(Flat(line), c.coordinates) << c.doc;
    }
}

TEST_F(JsonParserTest, GrabberReceivesTheSubtree)
{
    struct Case {
        const char* doc;
        std::vector<std::string> seen;
        int after; // the value of "z", read after the grabbed key
    };
    // The grabbed object opens with "{" but closes with "End", whereas objects nested in it close
    // with their own "}". Code that balances brackets has to count "End" as the last one.
    const Case cases[] = {
        {R"({"properties":{"a":1,"b":{"c":[true,null,"x"]},"n":null,"d":2.5},"z":1})",
         {"Begin", "{", "k:a", "int:1", "k:b", "{", "k:c", "[", "bool:true", "null", "string:x", "]", "}", "k:n", "null",
          "k:d", "double:2.500000", "End"},
         1},
        {R"({"properties":null,"z":2})", {"Begin", "null"}, 2},
        // A value that is no object ends with its own last event, and the keys after it are read.
        {R"({"properties":"x","z":3})", {"Begin", "string:x"}, 3},
        {R"({"properties":[1,[2],{"a":[]}],"z":4})",
         {"Begin", "[", "int:1", "[", "int:2", "]", "{", "k:a", "[", "]", "}", "]"},
         4},
    };
    for (const Case& c : cases) {
        JsonParser reader;
        Grab grab;
        int ends = 0, z = 0;
        // An empty start callback is accepted; only the end callback is of interest here.
        ASSERT_NE(reader.AddParentGrabberPair(nullptr, "properties", grab, JsonParser::TStartCallback(), [&] { ++ends; }),
                  nullptr);
        ASSERT_TRUE(reader.AddValuePair(nullptr, "z", z));
        StringA error;
        ASSERT_TRUE(ParseText(reader, c.doc, &error)) << c.doc << Str(error);
        EXPECT_EQ(grab.seen, c.seen) << c.doc;
        EXPECT_EQ(z, c.after);
        // The end callback goes with the "End" event: it runs once for an object and not at all
        // for a null, a scalar or an array.
        EXPECT_EQ(ends, c.seen.back() == "End" ? 1 : 0);
    }
}

TEST_F(JsonParserTest, RegistrationNeedsAParentPair)
{
    JsonParser reader;
    int value = 0;
    ASSERT_TRUE(reader.AddValuePair(nullptr, "v", value));
    JsonParser::TParentPair* obj = reader.AddParentPair(nullptr, "o");
    ASSERT_NE(obj, nullptr);
    // Registered again: the same pair, its children kept.
    ASSERT_TRUE(reader.AddValuePair(obj, "inner", value));
    EXPECT_EQ(reader.AddParentPair(nullptr, "o"), obj);
    ASSERT_TRUE(ParseText(reader, R"({"o":{"inner":9}})"));
    // Both "v" and "inner" write to value, but the document holds only "inner", so the 9 proves
    // that the child survived the repeated registration of "o".
    EXPECT_EQ(value, 9);
    // A value pair is no parent.
    JsonParser::TValuePair<int> notParent(value);
    EXPECT_FALSE(reader.AddValuePair(&notParent, "x", value));
    EXPECT_EQ(reader.AddParentPair(&notParent, "x"), nullptr);

    reader.Reset();
    // After Reset a null parent no longer stands for a usable root: registrations and parses both
    // fail from here on.
    EXPECT_FALSE(reader.AddValuePair(nullptr, "v", value));
    EXPECT_EQ(reader.AddParentPair(nullptr, "o"), nullptr);
    EXPECT_FALSE(ParseText(reader, R"({"v":1})"));
}

// The reader keeps its place between chunks; a stream parse gives the same.
TEST_F(JsonParserTest, ChunksAndStreamsGiveTheSameResult)
{
    const std::string doc = R"({"skip":[{"a":[1,{"b":[]}]}],"geo":{"c":[[1,2],[3]],"name":"x\u00e9"},"n":12})";
    // Builds a fresh reader with fresh targets for each way of parsing and folds all results into
    // one string, so that runs can be compared as a whole.
    auto run = [&](auto parse) {
        JsonParser reader;
        V2 c;
        StringA name;
        int n = 0;
        JsonParser::TParentPair* geo = reader.AddParentPair(nullptr, "geo");
        // geo is tested first, since a null parent would bind "c" and "name" under the root
        // instead.
        EXPECT_TRUE(geo && reader.AddValueArrayPair(geo, "c", c) && reader.AddValuePair(geo, "name", name) &&
                    reader.AddValuePair(nullptr, "n", n));
        EXPECT_TRUE(parse(reader));
        return Flat(c) + "|" + Str(name) + "|" + std::to_string(n);
    };
    const std::string whole = run([&](JsonParser& r) { return ParseText(r, doc); });
    EXPECT_EQ(whole, "[1,2][3]|x\xc3\xa9|12");
    for (size_t cut = 0; cut <= doc.size(); ++cut)
        EXPECT_EQ(run([&](JsonParser& r) {
                      const auto* bytes = reinterpret_cast<const unsigned char*>(doc.data());
                      return r.Parse(bytes, cut, false) && r.Parse(bytes + cut, doc.size() - cut, true);
                  }),
                  whole)
            << cut;
    for (unsigned long view : {0ul, 5ul}) {
        qortest::TextStream stream(doc, view);
        EXPECT_EQ(run([&](JsonParser& r) { return r.Parse(stream); }), whole);
    }
}

} // namespace

} // namespace JsonParser_test
} // namespace
