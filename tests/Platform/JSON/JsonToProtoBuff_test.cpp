/*
 * Checks the conversion of JSON into Protocol Buffers wire bytes, steered by a schema that is
 * itself JSON under the key p_schema. EncodeOne takes schema and data from one document and
 * EncodeTwo from two streams; both pass their result through Finish, which collects success,
 * output bytes and the location number found in the error text. Most tests are tables that compare
 * the output byte for byte, or the location of a refusal. A complete message starts with 03 and
 * ends with 04, and a failed one lacks the 04. The last test leaves Encode aside and connects
 * schema, generator, listener and parser by hand.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/JsonToProtoBuff.h>
#include "Platform/Serialization/WireBytes.h"
#include "TextStream.h"
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace JsonToProtoBuff_test {

using pz::JsonToProtoBuff;
using pz::StringA;
using qortest::Bytes;

namespace {

class JsonToProtoBuffTest : public qortest::PlatformTest {};

struct Encoded {
    bool ok = false;
    Bytes out;
    std::string error;
    int location = 0; // from the error text's last line
};

// Copies the output on failure too, because the tests on partial messages look at what was written
// before the stop.
Encoded Finish(bool ok, const pz::BinMem& out, const StringA& error)
{
    Encoded e;
    e.ok = ok;
    e.out = qortest::Content(out);
    e.error = error.GetString();
    const std::string tag = "\n#Error location: YajlParser:";
    const size_t at = e.error.rfind(tag);
    // Without the tag the location stays 0, which the tests read as "none stored".
    if (at != std::string::npos)
        e.location = std::stoi(e.error.substr(at + tag.size()));
    return e;
}

// An empty convert means that no callback is used. In the documents passed here, p_schema comes
// before the data it describes.
Encoded EncodeOne(const std::string& doc, JsonToProtoBuff::TConvertCallback convert = {})
{
    qortest::TextStream json(doc, 0);
    pz::BinMem out;
    StringA error;
    const bool ok = JsonToProtoBuff::Encode(json, out, error, convert);
    return Finish(ok, out, error);
}

Encoded EncodeTwo(const std::string& schemaDoc, const std::string& doc)
{
    qortest::TextStream schema(schemaDoc, 0), json(doc, 0);
    pz::BinMem out;
    StringA error;
    const bool ok = JsonToProtoBuff::Encode(schema, json, out, error);
    return Finish(ok, out, error);
}

// A schema of one field a with the given type, and data for it.
std::string OneField(const std::string& type, const std::string& value)
{
    // The type is put between quotes but the value is inserted as it stands, so text values bring
    // their own quotes. OneField("int", "-1") gives
    // {"p_schema":{"a":{"p_id":1,"p_type":"int"}},"a":-1}.
    return R"({"p_schema":{"a":{"p_id":1,"p_type":")" + type + R"("}},"a":)" + value + "}";
}

const char kExampleSchema[] = R"({"p_schema":{"a":{"p_id":1,"p_type":"int"},"b":{"p_id":2,"p_type":"string"}}})";

TEST_F(JsonToProtoBuffTest, ExampleMessageInOneDocumentAndInTwo)
{
    // Between the frame bytes, 08 is id 1 as a varint and 01 is the zigzag form of -1. Then 12 is
    // id 2 with a length (2 * 8 + 2), followed by length 01 and 78, the letter x.
    const Bytes expected = {0x03, 0x08, 0x01, 0x12, 0x01, 0x78, 0x04};
    const Encoded one = EncodeOne(
        R"({"COMMENT":"x","p_schema":{"a":{"p_id":1,"p_type":"int"},"b":{"p_id":2,"p_type":"string"}},"a":-1,"b":"x"})");
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_EQ(one.out, expected);
    const Encoded two = EncodeTwo(kExampleSchema, R"({"a":-1,"b":"x","COMMENT":"skipped"})");
    ASSERT_TRUE(two.ok) << two.error;
    EXPECT_EQ(two.out, expected);
    // Nothing is written when the schema ends in its own document: the data's object begins it.
    const Encoded empty = EncodeTwo(kExampleSchema, "{}");
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(empty.out, (Bytes{0x03, 0x04}));
}

// Each field's bytes between 03 and 04.
TEST_F(JsonToProtoBuffTest, ValuesByFieldType)
{
    // Signed integers are zigzag coded: n gives 2n, a negative n gives -2n - 1, so true becomes 02
    // and -2 becomes 03. Unsigned ones are plain varints: 300 is 2 * 128 + 44, written as AC 02.
    // 1e300 is first cut to the largest 64-bit integer, whose zigzag form fills ten bytes.
    struct Case {
        // Several spellings select the same coding, as "I", "i", "int" and "Idefault" show. With
        // an empty type the value decides: 2.0 is written as a double and true as an integer. A
        // "blob" likewise takes a number as an integer, so 3 becomes 08 06.
        const char* type;
        const char* value;
        // The first byte is id 1 times 8 plus the wire type: 08 varint, 09 eight bytes, 0D four
        // bytes, 0A length first. An empty list means that the field is left out altogether, as
        // for an empty string, whereas an empty text for an int still writes a 0.
        Bytes field;
    };
    // Packed arrays have one key and one length for all elements: [1,"2",true] gives 0A 03 02 04
    // 02. In array_string each text has its own length as well, so "" remains as a 00. An array
    // without any value, [] or [null], writes no field.
    const Case cases[] = {
        {"I", "-1", {0x08, 0x01}},
        {"Idefault", "-1", {0x08, 0x01}},
        {"int", "-1", {0x08, 0x01}},
        {"i", "-1", {0x08, 0x01}},
        {"int", "true", {0x08, 0x02}},
        {"int", "\"-2\"", {0x08, 0x03}},
        {"int", "\"\"", {0x08, 0x00}},
        {"int", "-2.9", {0x08, 0x03}},
        // Doubles beyond the range saturate.
        {"int", "1e300", {0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"uint", "-1", {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"+", "1e300", {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"U", "\"300\"", {0x08, 0xAC, 0x02}},
        {"float", "1", {0x0D, 0x00, 0x00, 0x80, 0x3F}},
        {"F", "\"-2\"", {0x0D, 0x00, 0x00, 0x00, 0xC0}},
        {"double", "1.5", {0x09, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"D", "2", {0x09, 0, 0, 0, 0, 0, 0, 0x00, 0x40}},
        {"string", "\"x\"", {0x0A, 0x01, 'x'}},
        {"string", "\"\"", {}},
        {"string", "\"a\\u0000b\"", {0x0A, 0x01, 'a'}},
        {"S", "5000000000", {0x0A, 0x0A, '5', '0', '0', '0', '0', '0', '0', '0', '0', '0'}},
        {"string", "-0.25", {0x0A, 0x08, '-', '0', '.', '2', '5', '0', '0', '0'}},
        {"blob", "\"x\"", {0x0A, 0x01, 'x'}},
        {"blob", "3", {0x08, 0x06}},
        {"", "2.0", {0x09, 0, 0, 0, 0, 0, 0, 0x00, 0x40}},
        {"", "true", {0x08, 0x02}},
        {"", "null", {}},
        {">double", "2", {0x09, 0, 0, 0, 0, 0, 0, 0x00, 0x40}},
        // Arrays: one packed field.
        {"Iarray", "[1,\"2\",true]", {0x0A, 0x03, 0x02, 0x04, 0x02}},
        {"array_int", "[1,\"2\",true]", {0x0A, 0x03, 0x02, 0x04, 0x02}},
        {"array_uint", "[1,-1.0]", {0x0A, 0x0B, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"array_float", "[1]", {0x0A, 0x04, 0x00, 0x00, 0x80, 0x3F}},
        {"array_double", "[\"2\"]", {0x0A, 0x08, 0, 0, 0, 0, 0, 0, 0x00, 0x40}},
        {"array_string", "[7,\"\",\"ab\"]", {0x0A, 0x06, 0x01, '7', 0x00, 0x02, 'a', 'b'}},
        {"array", "[1.5]", {0x0A, 0x08, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"array", "[]", {}},
        {"a", "[null]", {}},
    };
    for (const Case& c : cases) {
        const Encoded e = EncodeOne(OneField(c.type, c.value));
        ASSERT_TRUE(e.ok) << c.type << " " << c.value << ": " << e.error;
        Bytes expected = {0x03};
        expected.insert(expected.end(), c.field.begin(), c.field.end());
        expected.push_back(0x04);
        EXPECT_EQ(e.out, expected) << c.type << " " << c.value;
    }
}

TEST_F(JsonToProtoBuffTest, NestedStructures)
{
    const std::string schema =
        R"({"p_schema":{"n":{"p_id":1},"s":{"p_type":"s","p_id":2,"p_struct":{"x":{"p_id":1,"p_type":"I"},)"
        R"("t":{"p_id":3,"p_type":"struct","p_struct":{"y":{"p_id":1,"p_type":"S"}}}}}}})";
    struct Case {
        const char* data;
        Bytes out;
    };
    // In the first row 12 07 opens s with seven bytes: 08 02 for x, then 1A 03 for t, which holds
    // 0A 01 and z. The field n follows as 08 04, although its id is lower, because fields keep the
    // order of the data.
    const Case cases[] = {
        {R"({"s":{"x":1,"t":{"y":"z"}},"n":2})",
         {0x03, 0x12, 0x07, 0x08, 0x02, 0x1A, 0x03, 0x0A, 0x01, 'z', 0x08, 0x04, 0x04}},
        // Objects in an array: one field each; an empty object writes nothing.
        {R"({"s":[{"x":1},{},{"x":-1}]})", {0x03, 0x12, 0x02, 0x08, 0x02, 0x12, 0x02, 0x08, 0x01, 0x04}},
        {R"({"s":null,"n":null})", {0x03, 0x04}},
    };
    for (const Case& c : cases) {
        const Encoded e = EncodeTwo(schema, c.data);
        ASSERT_TRUE(e.ok) << c.data << ": " << e.error;
        EXPECT_EQ(e.out, c.out) << c.data;
    }
    // A single top-level structure without an id is framed by the keys of its own object.
    const Encoded single =
        EncodeOne(R"({"p_schema":{"s":{"p_type":"s","p_struct":{"x":{"p_id":1}}}},"s":{"x":1}})");
    ASSERT_TRUE(single.ok) << single.error;
    // The key and length that s would have as a nested field are missing; 08 02 for x stands
    // directly in the frame.
    EXPECT_EQ(single.out, (Bytes{0x03, 0x08, 0x02, 0x04}));
}

// The rows about p_id show that it has to be an integer other than 0: null, true, 1.5, a text, an
// array and an object are all refused. Fields side by side may share neither an id nor a name,
// each needs an id, and a structure among them needs its p_struct.
TEST_F(JsonToProtoBuffTest, RefusalsStoreTheirLocation)
{
    struct Case {
        std::string doc;
        // Compared exactly, so a row proves which check refused the document and not merely that
        // something did. Rows stopped by the same check share a number.
        int location;
    };
    // Opens the schema up to the description of field a; each row using it adds that description
    // and the closing braces.
    const std::string a = R"({"p_schema":{"a":)";
    // The rows with insert place text before the last brace of kExampleSchema. So ,"c":1 becomes a
    // data key after p_schema in the same object, here one that the schema does not know.
    const Case cases[] = {
        {R"({"p_schema":{}})", 831},
        {R"({"p_sch":{"a":{"p_id":1}}})", 831},
        {R"({"p_schema":{"a":{"p_type":"int"},"b":{"p_id":2}}})", 868},
        {R"({"p_schema":{"a":{"p_id":1},"b":{"p_id":1}}})", 872},
        {R"({"p_schema":{"a":{"p_id":1,"p_type":"s"},"b":{"p_id":2}}})", 876},
        {a + R"({"p_id":null}}})", 884},
        {a + R"({"p_id":true}}})", 885},
        {a + R"({"p_id":1.5}}})", 886},
        {a + R"({"p_id":[1]}}})", 887},
        {a + R"({"p_id":0}}})", 895},
        {a + R"(5}})", 895},
        {a + R"({"p_type":"IS"}}})", 967},
        {a + R"({"p_type":"I","p_type":"D"}}})", 967},
        {a + R"({"p_type":"Iint"}}})", 981},
        {a + R"({"p_type":"Iuint"}}})", 988},
        {a + R"({"p_type":"Ifloat"}}})", 995},
        {a + R"({"p_type":"Idouble"}}})", 1002},
        {a + R"({"p_type":"Istring"}}})", 1009},
        {a + R"({"p_type":"Iblob"}}})", 1016},
        {a + R"({"p_type":"Iarray_int"}}})", 1023},
        {a + R"({"p_type":"Farray_uint"}}})", 1030},
        {a + R"({"p_type":"Darray_float"}}})", 1037},
        {a + R"({"p_type":"Sarray_double"}}})", 1044},
        {a + R"({"p_type":"Uarray_string"}}})", 1051},
        {a + R"({"p_type":"integer"}}})", 1056},
        {a + R"({"p_id":"1"}}})", 1064},
        {a + R"({"p_id":{}}}})", 1094},
        {R"({"schema":{}})", 1108},
        {R"({"p_schema":{"a":{"p_id":1},"a":{"p_id":2}}})", 1117},
        {a + R"({"p_id":1,"p_struct":{},"p_type":"s"}}})", 1133},
        {a + R"({"p_id":1,"p_name":"x"}}})", 1137},
        {OneField("S", R"({"x":1})"), 1497},
        {OneField("S", "[1]"), 1549},
        {OneField("Iarray", "[1,[2]]"), 1549},
        {OneField("array", R"([1,"x"])"), 1563},
        {OneField("array", R"([1.5,"x"])"), 1570},
        {std::string(kExampleSchema).insert(std::strlen(kExampleSchema) - 1, R"(,"c":1)"), 1520},
        {std::string(kExampleSchema).insert(std::strlen(kExampleSchema) - 1, R"(,"COMMENT":1)"), 1331},
        {std::string(kExampleSchema).insert(std::strlen(kExampleSchema) - 1, R"(,"COMMENT":{})"), 1497},
        {R"({"p_schema":{"s":{"p_id":1,"p_type":"s","p_struct":{"x":{"p_id":1}}}},"s":5})", 1331},
        {R"({"p_schema":{"s":{"p_id":1,"p_type":"s","p_struct":{"x":{"p_id":1}}}},"s":0.5})", 1406},
        {R"({"p_schema":{"s":{"p_id":1,"p_type":"s","p_struct":{"x":{"p_id":1}}}},"s":"x"})", 1481},
        // Leading parts of "COMMENT" are comments in the schema, where a field name is expected too;
        // in the data only the exact word is.
        {R"({"p_schema":{"":"x","COM":"y","a":{"p_id":1,"C":"z"}},"a":1,"COM":1})", 1520},
        // A document that never finishes a schema encodes nothing: a failure.
        {R"({"COMMENT":"only"})", 831},
    };
    for (const Case& c : cases) {
        const Encoded e = EncodeOne(c.doc);
        EXPECT_FALSE(e.ok) << c.doc;
        EXPECT_EQ(e.location, c.location) << c.doc << "\n" << e.error;
    }
    // The location line follows the parser's text.
    const Encoded e = EncodeOne(OneField("I", R"({"x":1})"));
    EXPECT_NE(e.error.find("client cancelled parse via callback return value\n#offset: "), std::string::npos);
    const std::string tail = "\n#Error location: YajlParser:1497";
    // Keeps the unsigned subtraction below from wrapping when the text is shorter than the tail.
    ASSERT_GT(e.error.size(), tail.size());
    // Nothing may follow the location, since Finish reads the number from the last tag to the end
    // of the text.
    EXPECT_EQ(e.error.substr(e.error.size() - tail.size()), tail);
}

TEST_F(JsonToProtoBuffTest, FailuresWithoutALocation)
{
    // Bad syntax, and a lone top-level structure without a field list: the parser's text alone.
    for (const std::string& doc :
         {std::string(R"({"p_schema":{"a":{"p_id":1}},"a":})"), std::string(R"({"p_schema":{"a":{"p_type":"s"}}})")}) {
        const Encoded e = EncodeOne(doc);
        EXPECT_FALSE(e.ok) << doc;
        // 0 is also what Finish reports when the tag is missing, so the next check makes sure that
        // no tag was written at all.
        EXPECT_EQ(e.location, 0) << doc;
        EXPECT_EQ(e.error.find("#Error location"), std::string::npos) << doc;
    }
}

// A failed encoding leaves what came before the failure, and no end key after it: the partial
// message must not read as complete.
TEST_F(JsonToProtoBuffTest, FailedEncodingWritesNoEndKey)
{
    const Encoded e = EncodeOne(std::string(kExampleSchema).insert(std::strlen(kExampleSchema) - 1, R"(,"a":1,"zz":2)"));
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.location, 1520);
    // The 08 02 is a with the value 1, finished before the unknown key zz stopped the parse.
    EXPECT_EQ(e.out, (Bytes{0x03, 0x08, 0x02}));
    const Encoded nested = EncodeTwo(
        R"({"p_schema":{"s":{"p_id":1,"p_type":"s","p_struct":{"x":{"p_id":1}}},"n":{"p_id":2}}})",
        R"({"n":1,"s":{"x":1,"y":2}})");
    EXPECT_FALSE(nested.ok);
    // Only n, written as 10 02, is there. The length of s has to precede its content, so the x
    // already read inside s does not appear when s is never completed.
    EXPECT_EQ(nested.out, (Bytes{0x03, 0x10, 0x02}));
}

TEST_F(JsonToProtoBuffTest, ConversionCallback)
{
    // One entry for each call of the callback; integer and real note which of the two number
    // pointers was set.
    struct Seen {
        std::string field, path, text;
        bool integer = false, real = false;
    };
    std::vector<Seen> seen;
    // The callback captures answer and replace by reference, so assigning to them later changes
    // what the same callback does in the next encoding.
    JsonToProtoBuff::TConvertRes answer = JsonToProtoBuff::crDefault;
    std::function<void(JsonToProtoBuff::IValueConverter*)> replace;
    JsonToProtoBuff::TConvertCallback callback = [&](const char* field, const char* text, const long* i, const double* d,
                                                     JsonToProtoBuff::IValueConverter* converter) {
        // The text pointer is null for numbers, hence the fallback to an empty string.
        seen.push_back({field, converter->GetFullSchemaName().GetString(), text ? text : "", i != nullptr, d != nullptr});
        if (replace)
            replace(converter);
        return answer;
    };
    const std::string doc =
        R"({"p_schema":{"a":{"p_id":1,"p_type":"s","p_struct":{"b":{"p_id":1,"p_type":">string"},)"
        R"("c":{"p_id":2,"p_type":"I"}}}},"a":{"b":"v","c":3,"b":7,"b":null}})";
    Encoded e = EncodeOne(doc, callback);
    ASSERT_TRUE(e.ok) << e.error;
    // Of the four values only two reach the callback. The ">" in the type of b asks for it, c has
    // none, and the null for b is passed over.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].field, "b");
    EXPECT_EQ(seen[0].path, "\\p_schema\\a\\b");
    EXPECT_EQ(seen[0].text, "v");
    // The 7 arrives as an integer although b is a string field: the callback sees the JSON value
    // before it is converted to the field's type.
    EXPECT_TRUE(seen[1].integer && !seen[1].real);
    // a is 0A 08 with eight bytes inside: 0A 01 v for b, 10 06 for c and 0A 01 7 for the second b.
    // A key that comes twice is written twice.
    EXPECT_EQ(e.out, (Bytes{0x03, 0x0A, 0x08, 0x0A, 0x01, 'v', 0x10, 0x06, 0x0A, 0x01, '7', 0x04}));

    // A replacement through the converter, the value itself then dropped.
    struct Case {
        std::function<void(JsonToProtoBuff::IValueConverter*)> replace;
        JsonToProtoBuff::TConvertRes answer;
        bool ok;
        Bytes b; // the bytes of field b inside a
        int location;
    };
    pz::BinMem blob;
    blob.Write("xyz", 3);
    qortest::TextStream copied("pq", 0);
    pz::BinMem none;
    // An empty memory block handed to the converter still writes 0A 00, unlike an empty text in
    // the data. Answering crConverted without converting anything drops the value.
    const Case cases[] = {
        {[](auto* c) { c->Convert(42L); }, JsonToProtoBuff::crConverted, true, {0x0A, 0x02, '4', '2'}, 0},
        {[](auto* c) { c->Convert(0.5); }, JsonToProtoBuff::crConverted, true, {0x0A, 0x07, '0', '.', '5', '0', '0', '0', '0'}, 0},
        {[](auto* c) { c->Convert("w"); }, JsonToProtoBuff::crConverted, true, {0x0A, 0x01, 'w'}, 0},
        {[&](auto* c) { c->Convert(blob); }, JsonToProtoBuff::crConverted, true, {0x0A, 0x03, 'x', 'y', 'z'}, 0},
        {[&](auto* c) { c->Convert(copied); }, JsonToProtoBuff::crConverted, true, {0x0A, 0x02, 'p', 'q'}, 0},
        {[&](auto* c) { c->Convert(none); }, JsonToProtoBuff::crConverted, true, {0x0A, 0x00}, 0},
        {nullptr, JsonToProtoBuff::crConverted, true, {}, 0},
        {nullptr, JsonToProtoBuff::crError, false, {}, 1427},
    };
    const std::string one = R"({"p_schema":{"a":{"p_id":1,"p_type":"s","p_struct":{"b":{"p_id":1,"p_type":">S"}}}},"a":{"b":"v"}})";
    for (const Case& c : cases) {
        seen.clear();
        replace = c.replace;
        answer = c.answer;
        e = EncodeOne(one, callback);
        EXPECT_EQ(e.ok, c.ok) << e.error;
        EXPECT_EQ(e.location, c.location);
        if (c.ok) {
            Bytes expected = {0x03};
            // With b dropped, a has no content and is left out like an empty object, so only 03 04
            // remain.
            if (!c.b.empty()) {
                expected.push_back(0x0A);
                // One byte is enough for the length because every case stays far below 128.
                expected.push_back(static_cast<unsigned char>(c.b.size()));
                expected.insert(expected.end(), c.b.begin(), c.b.end());
            }
            expected.push_back(0x04);
            EXPECT_EQ(e.out, expected);
        }
    }
    // Integers and doubles refused by the callback; a stream for an array field.
    answer = JsonToProtoBuff::crError;
    replace = nullptr;
    // Integers and doubles are refused at different places, so both number forms are tried.
    EXPECT_EQ(EncodeOne(OneField(">I", "3"), callback).location, 1272);
    EXPECT_EQ(EncodeOne(OneField(">I", "3.5"), callback).location, 1347);
    answer = JsonToProtoBuff::crConverted;
    replace = [&](auto* c) { c->Convert(blob); };
    // The callback reports success here, yet the encoding is refused: the memory block is not
    // accepted for an element of this packed array.
    EXPECT_EQ(EncodeOne(OneField(">Iarray", "[3]"), callback).location, 1489);
    // A NaN handed to an int field saturates to 0 like any double conversion.
    replace = [](auto* c) { c->Convert(std::nan("")); };
    e = EncodeOne(OneField(">I", "3"), callback);
    ASSERT_TRUE(e.ok) << e.error;
    // The 0 is written as 08 00; a zero from a conversion does not make the field disappear.
    EXPECT_EQ(e.out, (Bytes{0x03, 0x08, 0x00, 0x04}));
}

// A refused object end in the data with no location of its own: 1691; one already stored stays.
TEST_F(JsonToProtoBuffTest, ForwardingListenerRecordsRefusedEnds)
{
    // Declared before the loop and so destroyed after everything that is built inside it.
    pz::BlockAllocMgr::PAllocator storage(true);
    pz::BlockAllocMgr::PAllocatorSelector select(&storage);
    for (int stored : {0, 1234}) {
        // The same record goes to the generator, and its location to the schema and the listener,
        // so a place noted by one can be seen by the others. It is declared first because they
        // keep using it.
        JsonToProtoBuff::TParentData record;
        pz::BinMem out;
        pz::JsonSchema schema(record.m_nErrorLocation);
        pz::ProtobuffGenerator generator(schema, out, record, true);
        pz::JsonListener listener(schema, generator, record.m_nErrorLocation);
        pz::YajlParser parser(&listener);
        ASSERT_TRUE(parser.Parse(reinterpret_cast<const unsigned char*>(kExampleSchema), std::strlen(kExampleSchema), true));
        // The schema document has ended and the listener has gone over to the data side, so the
        // call below tests the end of a data object and not of a schema object.
        ASSERT_TRUE(listener.IsSwitched());
        // Set only after the parse, so the result depends on the single EndMap call that follows.
        record.m_nErrorLocation = stored;
        // The root closed already: a further end has nothing to close.
        EXPECT_FALSE(listener.EndMap());
        EXPECT_EQ(record.m_nErrorLocation, stored ? stored : 1691);
    }
}

} // namespace

} // namespace JsonToProtoBuff_test
} // namespace
