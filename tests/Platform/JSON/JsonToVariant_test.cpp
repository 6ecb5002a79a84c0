/*
 * Checks that JSON text becomes the right tree of Variant values, whether it arrives in chunks
 * through Parse and Finish or from a stream through the static Parse. Chunked and Streamed feed
 * the same text down both routes and hand back the root with the error text; Describe then
 * flattens the tree to a string that shows the kind of each value, so one comparison covers shape,
 * kinds and map order. The chunk route has an order to keep: Finish needs a Parse before it and
 * returns the root once the last chunk is in.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/JsonToVariant.h>
#include "TextStream.h"
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <string>

namespace {
namespace JsonToVariant_test {

namespace {

using pz::JsonToVariant;
using pz::StringA;
using pz::Variant;

// The tree with every value's kind: i1, d2.5, true, null, 'x', {key=value,...}, [...].
std::string Describe(const Variant& v)
{
    char number[64];
    switch (v.GetType()) {
    case Variant::vtInt:
        std::snprintf(number, sizeof number, "i%lld", v.get<long long>());
        return number;
    case Variant::vtDouble:
        std::snprintf(number, sizeof number, "d%g", v.get<double>());
        return number;
    case Variant::vtBool:
        return v.get<bool>() ? "true" : "false";
    case Variant::vtString:
        return "'" + std::string(v.GetStr()->GetString()) + "'";
    // JSON null arrives as the pointer kind with value 0; a non-zero pointer would print
    // differently and stand out in the comparison.
    case Variant::vtPointer:
        return v.get<unsigned long>() ? "pointer" : "null";
    case Variant::vtList: {
        std::string out = "[";
        // The size is 1 while out holds just the opening bracket, so the comma appears from the
        // second item on: "[", "[i1", "[i1,i2".
        for (const Variant& item : *v.GetList())
            out += (out.size() > 1 ? "," : "") + Describe(item);
        return out + "]";
    }
    case Variant::vtMap: {
        std::string out = "{";
        for (const auto& entry : *v.GetMap())
            out += (out.size() > 1 ? "," : "") + std::string(entry.first.GetString()) + "=" + Describe(entry.second);
        return out + "}";
    }
    default:
        return "kind " + std::to_string(v.GetType());
    }
}

class JsonToVariantTest : public qortest::PlatformTest {
protected:
    // The document in one chunk, then Finish; error gathers both texts.
    static Variant Chunked(const std::string& json, std::string* error = nullptr, bool* parsed = nullptr)
    {
        JsonToVariant converter;
        StringA text;
        const bool ok = converter.Parse(reinterpret_cast<const unsigned char*>(json.data()), json.size(), text);
        if (parsed)
            *parsed = ok;
        // Finish runs after a successful Parse; a refused text yields the integer 0 here, so that
        // it prints as i0 like a failed stream parse.
        Variant root = ok ? converter.Finish(text) : Variant(0);
        if (error)
            *error = text.GetString();
        return root;
    }
    // Lends the text in views of 7 bytes, so longer tokens fall across view borders. The static
    // Parse takes the whole stream and needs no Finish.
    static Variant Streamed(const std::string& json, std::string* error)
    {
        qortest::TextStream stream(json, 7);
        StringA text;
        Variant root = JsonToVariant::Parse(stream, text);
        *error = text.GetString();
        return root;
    }
    // Nested(2, "[", "]", "1") gives [[1]]. A container passed as inner adds one level to depth.
    static std::string Nested(int depth, const char* open, const char* close, const char* inner)
    {
        std::string json;
        for (int i = 0; i < depth; ++i)
            json += open;
        json += inner;
        for (int i = 0; i < depth; ++i)
            json += close;
        return json;
    }
};

TEST_F(JsonToVariantTest, TreeOfEveryKind)
{
    // Maps come out in key order, not in document order. The two 64-bit limits must stay integers,
    // while 1e2 and -0.0 become doubles, the latter with its sign kept.
    const struct {
        const char* json;
        const char* tree;
    } cases[] = {
        {R"({"b":1,"a":[true,null,2.5,"x"]})", "{a=[true,null,d2.5,'x'],b=i1}"},
        {R"([{"a":1},{},{"b":[]}])", "[{a=i1},{},{b=[]}]"},
        {R"({"":{"":"e"}})", "{={='e'}}"},
        {R"({"n":-9223372036854775808,"m":9223372036854775807,"e":1e2,"f":-0.0})",
         "{e=d100,f=d-0,m=i9223372036854775807,n=i-9223372036854775808}"},
        {R"({"deep":[[[{"x":[false]}]]],"s":"\u00e9\"\n"})", "{deep=[[[{x=[false]}]]],s='\xc3\xa9\"\n'}"},
        {"[]", "[]"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Describe(Chunked(c.json, &error)), c.tree) << c.json << error;
        EXPECT_EQ(Describe(Streamed(c.json, &error)), c.tree) << c.json << error;
    }
}

TEST_F(JsonToVariantTest, AnySplitGivesTheSameTree)
{
    const std::string json = R"({"key":[1,-2.5e-3,"text \"q\"",{"x":null,"y":true}],"other":{"":[[]]}})";
    const std::string whole = Describe(Chunked(json));
    // The bounds are inclusive, so the first and last rounds pass an empty chunk. Other cuts fall
    // inside keys, escapes and numbers, where state has to carry over to the second Parse.
    for (std::size_t cut = 0; cut <= json.size(); ++cut) {
        JsonToVariant converter;
        StringA error;
        const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
        ASSERT_TRUE(converter.Parse(bytes, cut, error)) << cut << error.GetString();
        ASSERT_TRUE(converter.Parse(bytes + cut, json.size() - cut, error)) << cut << error.GetString();
        EXPECT_EQ(Describe(converter.Finish(error)), whole) << cut;
    }
}

TEST_F(JsonToVariantTest, RefusalsNameTheirRule)
{
    const std::string cancelled = "client cancelled parse via callback return value";
    // The space after 7 ends the number during Parse, so the refusal comes from there and not from
    // Finish. For a repeated key the code depends on the second value: 1818 for a number, 1922 for
    // a map, 1870 for a list. The nesting cases each reach 257 containers, such as 256 maps around
    // one list.
    const struct {
        std::string json;
        unsigned code;
    } cases[] = {
        {"7 ", 1816},
        {"\"x\" ", 1816},
        {R"({"a":1,"a":2})", 1818},
        {R"({"a":{},"a":{}})", 1922},
        {R"({"a":[],"a":[1]})", 1870},
        // More than 256 open containers, in lists, maps, or both.
        {Nested(257, "[", "]", ""), 1970},
        {Nested(256, "{\"k\":", "}", "[]"), 1970},
        {Nested(128, "[{\"k\":", "}]", "{}"), 1970},
    };
    for (const auto& c : cases) {
        std::string error;
        bool parsed;
        const Variant root = Chunked(c.json, &error, &parsed);
        EXPECT_FALSE(parsed) << c.json;
        EXPECT_EQ(Describe(root), "i0");
        EXPECT_NE(error.find(cancelled), std::string::npos) << error;
        const std::string line = "\n#Error location: YajlParser:" + std::to_string(c.code);
        EXPECT_EQ(error.substr(error.size() - line.size()), line) << c.json << error;
        // The stream form names the rule too.
        EXPECT_EQ(Describe(Streamed(c.json, &error)), "i0");
        EXPECT_EQ(error.substr(error.size() - line.size()), line) << c.json << error;
    }
    // The deepest nesting accepted.
    std::string error;
    // 256 lists around a number, then 255 maps around one list: both make exactly 256 containers.
    EXPECT_EQ(Chunked(Nested(256, "[", "]", "1"), &error).GetType(), Variant::vtList) << error;
    EXPECT_EQ(Chunked(Nested(255, "{\"k\":", "}", "[1]"), &error).GetType(), Variant::vtMap) << error;
}

TEST_F(JsonToVariantTest, SyntaxErrorsAndFinishing)
{
    // A chunk's syntax error gets the location line with code 0; the stream form none.
    std::string error;
    bool parsed;
    Chunked("{\"a\":]", &error, &parsed);
    EXPECT_FALSE(parsed);
    const std::string zero = "\n#Error location: YajlParser:0";
    // Sizes are unsigned, so with a shorter text the subtraction below would wrap and substr would
    // throw.
    ASSERT_GT(error.size(), zero.size());
    EXPECT_EQ(error.substr(error.size() - zero.size()), zero);
    EXPECT_EQ(Describe(Streamed("{\"a\":]", &error)), "i0");
    EXPECT_EQ(error.find("#Error location"), std::string::npos) << error;
    EXPECT_NE(error.find("#offset: "), std::string::npos) << error;

    JsonToVariant converter;
    StringA text;
    EXPECT_EQ(Describe(converter.Finish(text)), "i0");
    EXPECT_STREQ(text.GetString(), "Not initialized");

    // An incomplete document: vtInt 0, the parser's error, no location line.
    const std::string part = "{\"a\":[1,";
    ASSERT_TRUE(converter.Parse(reinterpret_cast<const unsigned char*>(part.data()), part.size(), text));
    // Cleared so that the check below sees a text written by this Finish and not the earlier "Not
    // initialized".
    text = "";
    EXPECT_EQ(Describe(converter.Finish(text)), "i0");
    EXPECT_NE(std::string(text.GetString()), "");
    EXPECT_EQ(std::string(text.GetString()).find("#Error location"), std::string::npos);

    // After a successful Finish the object starts a new document.
    JsonToVariant reused;
    for (const std::string json : {"{\"first\":1}", "[2]"}) {
        ASSERT_TRUE(reused.Parse(reinterpret_cast<const unsigned char*>(json.data()), json.size(), text));
        EXPECT_EQ(Describe(reused.Finish(text)), json == "[2]" ? "[i2]" : "{first=i1}");
    }
    EXPECT_EQ(Describe(reused.Finish(text)), "i0");
    EXPECT_STREQ(text.GetString(), "Not initialized");
}

TEST_F(JsonToVariantTest, AbandonedDocumentsFreeEverything)
{
    // Taken before the block and compared after it, when both converters and the error text are
    // gone.
    const long base = Mem()->GetCurrentAllocSize();
    {
        JsonToVariant converter;
        StringA error;
        // Stops with a map, a list and another map still open, so the destructor has a partial
        // tree to release.
        const std::string part = "{\"a\":[1,{\"b\":\"a text long enough for the heap\",";
        ASSERT_TRUE(converter.Parse(reinterpret_cast<const unsigned char*>(part.data()), part.size(), error));
        JsonToVariant failed;
        // The repeated key fails Parse after the first value was taken. No Finish follows, so the
        // cleanup cannot depend on one.
        const std::string bad = "{\"a\":1,\"a\":2}";
        EXPECT_FALSE(failed.Parse(reinterpret_cast<const unsigned char*>(bad.data()), bad.size(), error));
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), base);
}

} // namespace

} // namespace JsonToVariant_test
} // namespace
