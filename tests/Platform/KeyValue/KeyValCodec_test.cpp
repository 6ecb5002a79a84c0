/*
 * Pins the byte format of a key/value stream and checks that the encoder and decoder agree on it.
 * One half encodes values and compares the bytes with literals or reads them back; the other half
 * assembles damaged streams by hand, so the encoder cannot hide a fault in the decoder. A record
 * is a key followed by a value, and a value is a kind number followed by its payload. Encoding
 * goes through a fresh BinMem whose content is handed back as bytes, and reading runs a decoder
 * over bytes until it reports false.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/KeyValue/KeyValDecoder.h>
#include <Platform/KeyValue/KeyValEncoder.h>
#include "Platform/Serialization/WireBytes.h"
#include "support/PlatformFixture.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace KeyValCodec_test {

namespace {

using pz::BinMem;
using pz::KeyValDecoder;
using pz::KeyValEncoder;
using pz::StringA;
using pz::Variant;
using qortest::Bytes;

// The left side is taken by value and returned, so a chain of additions extends its own copy and
// leaves named byte strings usable afterwards.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A key in string form.
Bytes Key(const std::string& k)
{
    const uint32_t n = static_cast<uint32_t>(k.size());
    // The length goes low byte first in four bytes and there is no terminator: "alpha" becomes 05
    // 00 00 00 and its five letters.
    Bytes b = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n >> 16),
               static_cast<unsigned char>(n >> 24)};
    return b + Bytes(k.begin(), k.end());
}

Bytes Repeat(const Bytes& b, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

class KeyValTest : public qortest::PlatformTest {
protected:
    static Bytes Record(const char* key, const Variant& value)
    {
        BinMem out;
        KeyValEncoder enc(out);
        EXPECT_TRUE(enc.Encode(StringA(key), value));
        return qortest::Content(out);
    }
    // The value bytes alone (kind and payload).
    static Bytes Value(const Variant& value)
    {
        BinMem out;
        KeyValEncoder enc(out);
        EXPECT_TRUE(enc.Encode(value));
        return qortest::Content(out);
    }
    struct Read {
        std::vector<std::pair<std::string, Variant>> records;
        bool lastResult = true;
    };
    // Every record of the bytes, read until the first false.
    static Read ReadAll(const Bytes& bytes)
    {
        Bytes copy = bytes;
        // One spare byte gives the vector storage even for empty input, so data() has a buffer to
        // point at. The size passed on is still the true one.
        copy.reserve(copy.size() + 1);
        BinMem in(copy.data(), static_cast<unsigned long>(copy.size()), false);
        KeyValDecoder dec(in);
        Read r;
        // The callback stores a record before the result of Decode is looked at. A record takes at
        // least one byte, so more records than input bytes means the decoder no longer advances,
        // and the break ends what would be an endless loop.
        while (dec.Decode([&r](const StringA& k, const Variant& v) { r.records.emplace_back(k.GetString(), v); }))
            if (r.records.size() > bytes.size())
                break;
        return r;
    }
    static Variant One(const Bytes& bytes)
    {
        const Read r = ReadAll(bytes);
        EXPECT_EQ(r.records.size(), 1u);
        // The expectation above does not end the test, so an empty result must be handled here
        // rather than indexed.
        return r.records.empty() ? Variant() : r.records[0].second;
    }
    static Variant List(std::initializer_list<Variant> items)
    {
        Variant::TList list;
        for (const Variant& v : items)
            list.push_back(v);
        return Variant(std::move(list));
    }
};

TEST_F(KeyValTest, GoldenRecords)
{
    EXPECT_EQ(Record("UPLOADED", Variant(true)),
              (Bytes{0x08, 0x00, 0x00, 0x00, 'U', 'P', 'L', 'O', 'A', 'D', 'E', 'D', 0x02, 0x01}));
    // Integers are folded so that the sign sits in the lowest bit (n gives 2n, or -2n-1 when
    // negative), then written seven bits per byte, low bits first, with the high bit set while
    // more follow. So -64 becomes 127, one byte 7F, and 64 becomes 128, two bytes 80 01. The time
    // 1234567 is cut to 1234, folded to 2468 and written A4 13.
    struct Case {
        const char* name;
        Variant value;
        // Doubles are eight bytes, low byte first. Kinds and element counts use the
        // variable-length form too, so the kind of an empty Variant, 32 set bits, takes five
        // bytes.
        Bytes bytes;
    } cases[] = {
        {"0", Variant(0), {0x00, 0x00}},
        {"-1", Variant(-1), {0x00, 0x01}},
        {"1", Variant(1), {0x00, 0x02}},
        {"-64", Variant(-64), {0x00, 0x7F}},
        {"64", Variant(64), {0x00, 0x80, 0x01}},
        {"max", Variant(std::numeric_limits<int64_t>::max()),
         {0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"min", Variant(std::numeric_limits<int64_t>::min()),
         {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"double", Variant(1.5), {0x01, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"vec4 first, third, second, fourth", Variant(1.0, 2.0, 3.0, 4.0),
         {0x07, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x08, 0x40, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0, 0, 0, 0,
          0, 0, 0x10, 0x40}},
        {"time in milliseconds", Variant(pz::Time(1234567)), {0x09, 0xA4, 0x13}},
        {"empty string", Variant(""), {0x03, 0, 0, 0, 0}},
        {"empty list", Variant(Variant::vtList), {0x0A, 0x00}},
        {"empty map", Variant(Variant::vtMap), {0x0B, 0x00}},
        {"empty blob", Variant(Variant::vtBlob), {0x0C, 0x00}},
        {"list skips the shared object's payload", List({Variant(1), Variant(pz::shared_ptr<int>()), Variant(2)}),
         {0x0A, 0x03, 0x00, 0x02, 0x0D, 0x00, 0x04}},
        {"bare pointer and no value", List({Variant(nullptr), Variant()}), {0x0A, 0x02, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Value(c.value), c.bytes) << c.name;
        // Read back as a record: kinds that are not carried drop out of the list.
        const Variant back = One(Key("k") + c.bytes);
        // The list size identifies the case here: three elements is the shared object, two is the
        // bare pointer. Another list case of either size would land in the wrong branch.
        if (c.value.GetList() && c.value.GetList()->size() == 3) {
            EXPECT_EQ(back, List({Variant(1), Variant(2)})) << c.name;
        } else if (c.value.GetList() && c.value.GetList()->size() == 2) {
            EXPECT_EQ(back, Variant(Variant::vtList)) << c.name;
        } else if (c.value.GetType() != Variant::vtTime) {
            // Time is left out because its last 567 units are lost on the way, so it cannot equal
            // the original.
            EXPECT_EQ(back, c.value) << c.name;
        }
    }
}

TEST_F(KeyValTest, TimeKeepsWholeMillisecondsTowardZero)
{
    // The negative case tells truncation from rounding down, which would give -1235000.
    for (const std::pair<long, long>& c : {std::pair<long, long>{1234567, 1234000}, {-1234567, -1234000}, {999, 0}}) {
        const Variant back = One(Record("t", Variant(pz::Time(c.first))));
        EXPECT_EQ(back, Variant(pz::Time(c.second))) << c.first;
    }
}

TEST_F(KeyValTest, EveryKindRoundTrips)
{
    BinMem blob;
    // The length is given explicitly because the data starts with a zero byte.
    blob.Write("\x00\x01\xFFzz", 5);
    Variant::TMap map;
    map[StringA("beta")] = Variant(2);
    map[StringA("alpha")] = List({Variant("x"), Variant(0.25)});
    // The literal is split after 9F because the letter e is a hex digit and would be read as part
    // of the escape.
    const Variant values[] = {
        Variant(-123456789012LL), Variant(-0.0), Variant(false), Variant("Stra\xC3\x9F" "e"), Variant(1.0, -2.0),
        Variant(1.0, 2.0, 3.0), Variant(pz::pair<double, double>(5.0, 6.0)), Variant(pz::Time(-86400000000LL)),
        Variant(map), Variant(blob), List({Variant(map), List({Variant(1)})}),
    };
    BinMem out;
    KeyValEncoder enc(out);
    // All values share one stream, so a value that reads too few or too many bytes also spoils the
    // records behind it.
    for (const Variant& v : values)
        ASSERT_TRUE(enc.Encode(StringA("key"), v));
    const Read r = ReadAll(qortest::Content(out));
    ASSERT_EQ(r.records.size(), sizeof values / sizeof values[0]);
    for (size_t i = 0; i < r.records.size(); ++i) {
        EXPECT_EQ(r.records[i].first, "key");
        EXPECT_EQ(r.records[i].second, values[i]) << i;
    }
}

TEST_F(KeyValTest, MapOrderAndRepeatedKeys)
{
    Variant::TMap map;
    map[StringA("beta")] = Variant(2);
    map[StringA("alpha")] = Variant(1);
    // The pairs come out in key order although beta was inserted first.
    const Bytes stored = Bytes{0x0B, 0x02} + Key("alpha") + Bytes{0x00, 0x02} + Key("beta") + Bytes{0x00, 0x04};
    EXPECT_EQ(Value(Variant(map)), stored);
    // A stream with a key twice: the first wins; a pair of a kind not carried is left out.
    const Variant back =
        One(Key("m") + Bytes{0x0B, 0x03} + Key("a") + Bytes{0x00, 0x02} + Key("a") + Bytes{0x00, 0x04} + Key("p") +
            Bytes{0x04});
    // Three pairs are announced and one survives. The second a is dropped, but its payload must
    // still be consumed or the key p would be misread.
    Variant::TMap expected;
    expected[StringA("a")] = Variant(1);
    EXPECT_EQ(back, Variant(expected));
}

TEST_F(KeyValTest, RefusedKindsLeaveTheStreamUntouched)
{
    BinMem out;
    KeyValEncoder enc(out);
    for (const Variant& v : {Variant(nullptr), Variant(pz::shared_ptr<int>()), Variant()})
        EXPECT_FALSE(enc.Encode(StringA("K"), v)) << v.GetType();
    // Size zero shows that the key is not left behind either; a lone key would make a reader take
    // the following bytes as its value.
    EXPECT_EQ(out.GetSize(), 0);
    // At the top of a record they stop every reader.
    for (const Bytes& kind : {Bytes{0x04}, Bytes{0x0D}, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}})
        EXPECT_TRUE(ReadAll(Key("K") + kind + Record("next", Variant(1))).records.empty());
}

TEST_F(KeyValTest, CutStreams)
{
    const Bytes a = Record("a", Variant(1)), b = Record("b", Variant("text")), c = Record("c", Variant(2.5));
    const Bytes whole = a + b + c;
    // The first two records take 7 and 14 bytes and the third 14, so the cuts run from 22 to 34
    // and each leaves the third record begun but incomplete.
    for (size_t cut = a.size() + b.size() + 1; cut < whole.size(); ++cut) {
        const Read r = ReadAll(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        ASSERT_EQ(r.records.size(), 2u) << cut;
        EXPECT_EQ(r.records[1].second, Variant("text"));
    }
    // Cut inside a list value: the elements before the cut are kept and the record delivered.
    const Bytes list = Record("l", List({Variant(1), Variant("xyz"), Variant(3)}));
    // The three missing bytes are the whole last element and the z of xyz. The string is dropped
    // rather than delivered short.
    EXPECT_EQ(One(Bytes(list.begin(), list.end() - 3)), List({Variant(1)}));
    // A list that announces more elements than there are.
    EXPECT_EQ(One(Key("l") + Bytes{0x0A, 0x7F, 0x00, 0x02, 0x00, 0x04}), List({Variant(1), Variant(2)}));
}

TEST_F(KeyValTest, OutsideFilesFailTheRecordNotTheProcess)
{
    // Ten groups of seven bits hold a 64-bit number and five hold a 32-bit kind, so longer runs
    // are refused. The blob announces 2^35 bytes and the string 2^31 - 1, each with one byte
    // present. Nesting is accepted to 256 levels, counting the innermost empty container.
    struct Case {
        const char* name;
        Bytes value;
    } cases[] = {
        {"integer past ten bytes", Bytes{0x00} + Repeat({0x80}, 10) + Bytes{0x01}},
        {"kind past five bytes", Repeat({0x80}, 5) + Bytes{0x00}},
        {"count past ten bytes", Bytes{0x0A} + Repeat({0xFF}, 10) + Bytes{0x01, 0x00, 0x02}},
        {"undefined kind in a list", Bytes{0x0A, 0x03, 0x00, 0x02, 0x0E, 0x00, 0x04}},
        {"undefined kind in a map", Bytes{0x0B, 0x01} + Key("x") + Bytes{0x20, 0x00}},
        {"undefined kind on top", Bytes{0x0E, 0x00}},
        {"time beyond 64 bits of microseconds", Bytes{0x09} + Repeat({0xFF}, 9) + Bytes{0x01}},
        {"blob beyond the stream", Bytes{0x0C, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x41}},
        {"string beyond the stream", Bytes{0x03, 0xFF, 0xFF, 0xFF, 0x7F, 0x41}},
        {"lists nested 257 deep", Repeat({0x0A, 0x01}, 256) + Bytes{0x0A, 0x00}},
        {"lists nested 100000 deep", Repeat({0x0A, 0x01}, 100000)},
        {"maps nested 257 deep", Repeat(Bytes{0x0B, 0x01} + Key("k"), 256) + Bytes{0x0B, 0x00}},
    };
    for (const Case& c : cases) {
        // The counts are checked before anything is sized for them.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1u << 20));
        // The valid record behind the bad one must not appear either: reading ends there and does
        // not resynchronise.
        const Read r = ReadAll(Key("k") + c.value + Record("after", Variant(1)));
        EXPECT_TRUE(r.records.empty()) << c.name;
        EXPECT_EQ(faults.Refused(), 0u) << c.name;
    }
    // 256 levels are read.
    EXPECT_EQ(ReadAll(Key("k") + Repeat({0x0A, 0x01}, 255) + Bytes{0x0A, 0x00}).records.size(), 1u);
    // A time out of range inside a list is left out, in step with the rest.
    EXPECT_EQ(One(Key("k") + Bytes{0x0A, 0x02, 0x09} + Repeat({0xFF}, 9) + Bytes{0x01, 0x00, 0x02}),
              List({Variant(1)}));
}

TEST_F(KeyValTest, EncoderRefusesWhatNoReaderTakes)
{
    // The first list is level one and the loop wraps it 255 times, which makes 256 levels, the
    // deepest the decoder reads. One more wrap is refused below.
    Variant deep = List({});
    for (int i = 1; i < 256; ++i)
        deep = List({deep});
    BinMem out;
    KeyValEncoder enc(out);
    EXPECT_TRUE(enc.Encode(StringA("d"), deep));
    const long size = out.GetSize();
    EXPECT_FALSE(enc.Encode(StringA("d"), List({deep})));
    // An unknown kind inside a list fails the whole record, unlike a shared object, which is
    // written as its kind alone.
    EXPECT_FALSE(enc.Encode(List({Variant(static_cast<Variant::TType>(20))})));
    EXPECT_EQ(out.GetSize(), size);
    EXPECT_EQ(ReadAll(qortest::Content(out)).records.size(), 1u);
    // A stream that takes no more fails the record.
    unsigned char room[6];
    // The record needs 14 bytes (4 for the length, 8 for the key, 2 for the value), so six bytes
    // run out inside the key.
    BinMem fixed(room, sizeof room, true);
    KeyValEncoder small(fixed);
    EXPECT_FALSE(small.Encode(StringA("UPLOADED"), Variant(true)));
}

} // namespace

} // namespace KeyValCodec_test
} // namespace
