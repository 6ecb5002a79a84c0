/*
 * Exercises JSON output at two levels: YajlGen, which sends text piece by piece to a writer
 * function, and VariantToJson, which walks a Variant tree into a stream. A YajlGen must be created
 * with a writer before it accepts values; map and array return further handles on the same
 * generator, and the handle that holds a scope's role writes the closing bracket when destroyed,
 * so blocks in the tests fix the moment of closing. Some tests refuse heap allocations one at a
 * time and compare heap sizes, to show that a failure is reported and leaves no memory behind.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/YajlGen.h>
#include "support/AssertionLines.h"
#include "JsonEventLog.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/VariantTrees.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {
namespace YajlGen_test {

namespace {

using pz::Variant;
using qortest::ListOf;
using qortest::MapOf;
using pz::YajlGen;

class YajlGenTest : public qortest::PlatformTest {
protected:
    // A writer that appends to text and takes at most limit bytes of each piece.
    YajlGen::TWriter Into(std::string* text, unsigned long limit = ~0ul)
    {
        // Keeps the pointer, so text must outlive the generator. A return below n signals a short
        // write: with limit 3, a piece of 4 bytes appends and returns 3.
        return YajlGen::TWriter([text, limit](const void* data, unsigned long n) -> unsigned long {
            const unsigned long taken = n < limit ? n : limit;
            text->append(static_cast<const char*>(data), taken);
            return taken;
        });
    }
    // Refuses each allocation of Create in turn, from where this runs: a refused Create leaves
    // an empty generator that refuses writes and a later Create makes usable; a generator once
    // made writes a whole nested document without asking the heap for anything.
    void CreateUnderEachRefusal(const char* where)
    {
        std::string text;
        // Built before the base size is taken, so that whatever it holds is not counted as a leak.
        const YajlGen::TWriter writer = Into(&text);
        const long base = Mem()->GetCurrentAllocSize();
        bool created = false;
        // Round k refuses the k-th allocation. The first round in which Create needs fewer than k
        // succeeds and ends the loop; if none does, the cap of 20 stops it and the check after the
        // loop fails.
        for (uint64 k = 1; k < 20 && !created; ++k) {
            text.clear();
            {
                YajlGen gen;
                {
                    // Stays in force while the document is written. If Create needs n allocations
                    // it first succeeds at k = n + 1, so the first allocation made by a write
                    // would be the refused one and show up in Refused().
                    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
                    created = gen.Create(writer, true);
                    if (created) {
                        YajlGen object = gen.map();
                        // gen and object write to the same generator, so this is the key for the
                        // list opened next. The handles are destroyed in reverse order, inner,
                        // list, object, which puts the closing brackets in the right order.
                        EXPECT_TRUE(gen.set("a\n"));
                        YajlGen list = object.array();
                        EXPECT_TRUE(list.integer(-1) && list.set(0.5) && list.boolean(false) && list.null());
                        YajlGen inner = list.map();
                        EXPECT_TRUE(inner.set("k") && inner.set(""));
                    }
                    EXPECT_EQ(faults.Refused(), created ? 0u : 1u) << where << " k=" << k;
                }
                if (created) {
                    EXPECT_EQ(text, "{\n  \"a\\n\": [\n    -1,\n    0.5,\n    false,\n    null,\n    {\n"
                                    "      \"k\": \"\"\n    }\n  ]\n}\n")
                        << where;
                } else {
                    EXPECT_EQ(gen.GetRole(), YajlGen::eNone) << where << " k=" << k;
                    EXPECT_FALSE(gen.integer(1));
                    EXPECT_EQ(gen.map().GetRole(), YajlGen::eNone);
                    EXPECT_EQ(text, "");
                    ASSERT_TRUE(gen.Create(writer, false)) << where << " k=" << k;
                    EXPECT_TRUE(gen.integer(7));
                    EXPECT_EQ(text, "7");
                }
            }
            // gen is gone by now, so a difference is memory that a failed or repeated Create left
            // behind.
            EXPECT_EQ(Mem()->GetCurrentAllocSize(), base) << where << " k=" << k;
        }
        EXPECT_TRUE(created) << where;
    }
    static std::string Json(const Variant& root, bool pretty, bool* result)
    {
        pz::BinMem out;
        *result = pz::VariantToJson::Parse(root, out, pretty);
        return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
    }
};

TEST_F(YajlGenTest, ScalarsAsTheGeneratorWritesThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each value goes into a list, so a refused one leaves [] and shows that it wrote nothing and
    // that the list can still close. Whole doubles keep a .0, which tells them from integers;
    // 1e300 shows 20 significant digits. NaN and infinity have no JSON form, and the byte 0xff
    // cannot occur in UTF-8.
    const struct {
        const char* name;
        std::function<bool(YajlGen&)> write;
        bool ok;
        const char* text;
    } cases[] = {
        {"1.0", [](YajlGen& g) { return g.set(1.0); }, true, "1.0"},
        {"-2.0", [](YajlGen& g) { return g.set(-2.0); }, true, "-2.0"},
        {"0.5", [](YajlGen& g) { return g.set(0.5); }, true, "0.5"},
        {"1e300", [](YajlGen& g) { return g.set(1e300); }, true, "1.0000000000000000525e+300"},
        {"NaN", [nan](YajlGen& g) { return g.set(nan); }, false, ""},
        {"inf", [inf](YajlGen& g) { return g.set(inf); }, false, ""},
        {"int64 min", [](YajlGen& g) { return g.integer(std::numeric_limits<long>::min()); }, true,
         "-9223372036854775808"},
        {"true", [](YajlGen& g) { return g.boolean(true); }, true, "true"},
        {"null", [](YajlGen& g) { return g.null(); }, true, "null"},
        {"escapes", [](YajlGen& g) { return g.set("a\"b\\c/\n"); }, true, "\"a\\\"b\\\\c/\\n\""},
        {"counted", [](YajlGen& g) { return g.string("abc", 2); }, true, "\"ab\""},
        {"utf16", [](YajlGen& g) { return g.set(u"\u00e9\u20ac"); }, true, "\"\xc3\xa9\xe2\x82\xac\""},
        {"bad utf8", [](YajlGen& g) { return g.set("a\xff"); }, false, ""},
        {"null text", [](YajlGen& g) { return g.set(static_cast<const char*>(nullptr)); }, false, ""},
        {"null utf16", [](YajlGen& g) { return g.set(static_cast<const char16_t*>(nullptr)); }, false, ""},
    };
    for (const auto& c : cases) {
        std::string text;
        YajlGen gen;
        ASSERT_TRUE(gen.Create(Into(&text), false));
        {
            YajlGen list = gen.array();
            EXPECT_EQ(c.write(list), c.ok) << c.name;
        }
        EXPECT_EQ(text, std::string("[") + c.text + "]") << c.name;
    }
}

TEST_F(YajlGenTest, ScopesCloseOnceAndHandTheirRoleOver)
{
    std::string text;
    YajlGen gen;
    ASSERT_TRUE(gen.Create(Into(&text), false));
    {
        YajlGen object = gen.map();
        EXPECT_EQ(object.GetRole(), YajlGen::eObject);
        EXPECT_TRUE(gen.set("k"));
        YajlGen inner = object.array();
        YajlGen holder;
        // Assigning from a named handle moves the role: from here holder closes the list and inner
        // does not.
        holder = inner;
        EXPECT_EQ(inner.GetRole(), YajlGen::eNone);
        EXPECT_EQ(holder.GetRole(), YajlGen::eArray);
        YajlGen& self = holder;
        // Self-assignment must keep the role, or the list would lose its closing bracket.
        holder = self;
        EXPECT_EQ(holder.GetRole(), YajlGen::eArray);
        // A handle without a role can still write; the role decides who closes. So inner.Destroy()
        // below adds nothing, and the list stays open until holder goes.
        EXPECT_TRUE(inner.integer(1));
        inner.Destroy();
        EXPECT_EQ(text, "{\"k\":[1");
        holder.Destroy();
        // The second Destroy finds no role left and must not write another bracket.
        holder.Destroy();
        EXPECT_EQ(text, "{\"k\":[1]");
        // moved takes over the duty to close and writes the brace at the end of the block; object,
        // destroyed later, adds nothing.
        YajlGen moved(std::move(object));
        EXPECT_EQ(object.GetRole(), YajlGen::eNone);
    }
    EXPECT_EQ(text, "{\"k\":[1]}");
    // The document is complete: nothing more goes in.
    EXPECT_FALSE(gen.integer(2));
    EXPECT_EQ(gen.map().GetRole(), YajlGen::eNone);
    EXPECT_EQ(text, "{\"k\":[1]}");
}

TEST_F(YajlGenTest, CreateAgainFreesTheFirstGenerator)
{
    const long base = Mem()->GetCurrentAllocSize();
    std::string first, second;
    {
        YajlGen gen;
        ASSERT_TRUE(gen.Create(Into(&first), false));
        // What one created generator costs. After the second Create the total may not exceed this,
        // which it would if the first were still held.
        const long oneGenerator = Mem()->GetCurrentAllocSize() - base;
        EXPECT_TRUE(gen.integer(1));
        ASSERT_TRUE(gen.Create(Into(&second), false));
        EXPECT_LE(Mem()->GetCurrentAllocSize() - base, oneGenerator);
        EXPECT_TRUE(gen.integer(2));
        gen.Destroy();
        // Freed: a write now is refused instead of reaching a freed generator.
        EXPECT_FALSE(gen.integer(3));
    }
    EXPECT_EQ(first, "1");
    EXPECT_EQ(second, "2");
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), base);
}

TEST_F(YajlGenTest, VariantTreeInKeyOrder)
{
    Variant root = MapOf({{"b", 1}, {"a", ListOf({1, pz::StringA("x"), MapOf({{"c", true}})})}});
    bool ok;
    EXPECT_EQ(Json(root, false, &ok), "{\"a\":[1,\"x\",{\"c\":true}],\"b\":1}");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Json(root, true, &ok), "{\n"
                                     "  \"a\": [\n"
                                     "    1,\n"
                                     "    \"x\",\n"
                                     "    {\n"
                                     "      \"c\": true\n"
                                     "    }\n"
                                     "  ],\n"
                                     "  \"b\": 1\n"
                                     "}\n");
    EXPECT_TRUE(ok);
}

TEST_F(YajlGenTest, VariantValuesThatHaveAJsonForm)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through double would
    // change the last digit.
    const struct {
        const char* name;
        Variant root;
        const char* text;
    } cases[] = {
        {"null", MapOf({{"a", nullptr}, {"b", ListOf({nullptr})}}), "{\"a\":null,\"b\":[null]}"},
        {"64-bit", MapOf({{"n", std::numeric_limits<long>::min()}, {"m", 9007199254740993ll}}),
         "{\"m\":9007199254740993,\"n\":-9223372036854775808}"},
        {"double", MapOf({{"d", 2.0}, {"e", 0.1}}), "{\"d\":2.0,\"e\":0.10000000000000000555}"},
        {"empty key", MapOf({{"", MapOf({{"", ListOf({})}, {"x", 1}})}}), "{\"\":{\"\":[],\"x\":1}}"},
        {"empty", Variant(Variant::vtMap), "{}"},
    };
    for (const auto& c : cases) {
        bool ok;
        EXPECT_EQ(Json(c.root, false, &ok), c.text) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST_F(YajlGenTest, KindWithoutJsonFormStopsItsWriter)
{
    // Supplies a non-null address; a null pointer would be written as null instead of being
    // refused.
    int object = 0;
    // The map or list that meets such a value closes at once and skips its remaining items, while
    // the container around it goes on: {"a":[1,[2],3],"b":2} gives {"a":[1],"b":2}. In a map the
    // key of the offending value is left out too, so the text stays valid JSON. The result is
    // still false, with one assertion line naming the writer that stopped.
    const struct {
        const char* name;
        Variant root;
        const char* text;
        const char* assertion;
    } cases[] = {
        {"time", MapOf({{"a", 1}, {"b", pz::Time(5)}, {"c", 2}}), "{\"a\":1}", "pz::VariantToJson::WriteMap|false"},
        {"pointer", MapOf({{"a", static_cast<void*>(&object)}, {"b", 2}}), "{}", "pz::VariantToJson::WriteMap|false"},
        {"list in list", MapOf({{"a", ListOf({1, ListOf({2}), 3})}, {"b", 2}}), "{\"a\":[1],\"b\":2}",
         "pz::VariantToJson::WriteList|false"},
        {"nested map", MapOf({{"a", MapOf({{"x", Variant(1.0, 2.0)}, {"y", 1}})}, {"b", 2}}), "{\"a\":{},\"b\":2}",
         "pz::VariantToJson::WriteMap|false"},
    };
    for (const auto& c : cases) {
        qortest::ScopedCaptureLog log;
        bool ok;
        EXPECT_EQ(Json(c.root, false, &ok), c.text) << c.name;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(qortest::AssertionLines(log), std::vector<std::string>{c.assertion}) << c.name;
    }
}

TEST_F(YajlGenTest, RefusedWriteFailsTheWholeTree)
{
    // A refused value must not let the next key take its place.
    Variant badText = MapOf({{"a", pz::StringA("\xff")}, {"b", 1}});
    bool ok;
    const std::string text = Json(badText, false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(text.find("\"b\""), std::string::npos) << text;

    // One map inside 200 more makes 201 levels, deeper than the generator accepts.
    Variant deep = MapOf({{"k", 1}});
    for (int i = 0; i < 200; ++i)
        deep = MapOf({{"k", deep}});
    Json(deep, false, &ok);
    EXPECT_FALSE(ok);

    // A list as the root is refused before any byte reaches the stream.
    pz::BinMem out;
    EXPECT_FALSE(pz::VariantToJson::Parse(ListOf({1}), out, false));
    EXPECT_EQ(out.GetSize(), 0);
}

TEST_F(YajlGenTest, ShortWriteIsAFailure)
{
    std::string text;
    YajlGen gen;
    // Pieces of up to 3 bytes pass whole. The quotes go out as pieces of their own, so ab fits
    // with 2 bytes while abcd is cut to 3.
    ASSERT_TRUE(gen.Create(Into(&text, 3), false));
    YajlGen list = gen.array();
    EXPECT_TRUE(list.set("ab"));
    EXPECT_FALSE(gen.HasShortWrite());
    // set still reports success; the loss shows in HasShortWrite, which is asked on gen although
    // list did the writing.
    EXPECT_TRUE(list.set("abcd"));
    EXPECT_TRUE(gen.HasShortWrite());

    // Through a stream that cannot grow.
    char buffer[8];
    // {"long key":1} takes 14 bytes and does not fit into 8, while {"k":1} takes 7 and does.
    pz::BinMem fixed(buffer, sizeof buffer, true);
    EXPECT_FALSE(pz::VariantToJson::Parse(MapOf({{"long key", 1}}), fixed, false));
    pz::BinMem roomy(buffer, sizeof buffer, true);
    EXPECT_TRUE(pz::VariantToJson::Parse(MapOf({{"k", 1}}), roomy, false));
}

TEST_F(YajlGenTest, RefusedAllocationFailsCreateCleanly)
{
    CreateUnderEachRefusal("alone");

    // Inside a parser's listener the parser's own recovery is held back: the writer must
    // recover by itself.
    struct WritingListener : qortest::JsonEventLog {
        std::function<void()> write;
        bool StartArray() override
        {
            write();
            return JsonEventLog::StartArray();
        }
    } listener;
    // Runs the whole series of refusals in the middle of a parse, which must then finish with its
    // events complete.
    listener.write = [this] { CreateUnderEachRefusal("in a listener"); };
    pz::YajlParser parser(&listener);
    EXPECT_TRUE(parser.Parse(reinterpret_cast<const unsigned char*>("[1]"), 3, true));
    EXPECT_EQ(listener.Joined(), "[\ni:1\n]\n");
}

TEST_F(YajlGenTest, RefusedAllocationFailsTheTreeAndLeaksNothing)
{
    // Deep enough and with text long enough that the stream grows several times on the way.
    const std::string longText(5000, 'x');
    const Variant tree =
        MapOf({{"a", ListOf({1, pz::StringA(longText.c_str()), MapOf({{"b", ListOf({MapOf({{"c", 0.5}})})}})})},
               {"d", MapOf({{"e", pz::StringA(longText.c_str())}, {"f", nullptr}})},
               {"g", true}});
    for (const bool pretty : {false, true}) {
        bool ok;
        // The reference output, made without refusals; a round that succeeds has to match it byte
        // for byte.
        const std::string whole = Json(tree, pretty, &ok);
        ASSERT_TRUE(ok);
        const long base = Mem()->GetCurrentAllocSize();
        bool reachedTheEnd = false;
        // Declared outside the loop because it is checked afterwards. The loop raises k once more
        // after the clean round, so k > 5 means that at least four rounds had a refusal.
        uint64 k = 1;
        for (; k < 200 && !reachedTheEnd; ++k) {
            {
                pz::BinMem out;
                bool refused;
                {
                    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
                    ok = pz::VariantToJson::Parse(tree, out, pretty);
                    refused = faults.Refused() > 0;
                }
                EXPECT_EQ(ok, !refused) << "pretty=" << pretty << " k=" << k;
                if (ok) {
                    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize()), whole);
                }
                reachedTheEnd = !refused;
            }
            // out was destroyed with the block above, so the stream's own buffer no longer counts.
            EXPECT_EQ(Mem()->GetCurrentAllocSize(), base) << "pretty=" << pretty << " k=" << k;
        }
        EXPECT_TRUE(reachedTheEnd);
        // The writer, the generator, its buffer and stream growth were each refused on the way.
        EXPECT_GT(k, 5u);
    }
}

} // namespace

} // namespace YajlGen_test
} // namespace
