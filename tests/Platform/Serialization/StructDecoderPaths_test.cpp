// The decoder reads whole values straight from a plain memory stream's bytes and every other
// value byte by byte: both must give the same objects and results, whole or cut anywhere, on
// good input and on input that fails inside a value.
#include "CodecPaths.h"
#include "WireBytes.h"
#include <Platform/Serialization/StructEncoder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace StructDecoderPaths_test {

using qortest::Bytes;
using qortest::CodecPathsResult;
using qortest::DecodeAlongPath;

class StructDecoderPathsTest : public qortest::PlatformTest {};

// Two full records and one of the short form, values at the edges of their widths.
Bytes GoodRecords()
{
    pz::StructEncoder enc{pz::shared_ptr<pz::Stream>()};
    pz::StructEncoder child{pz::shared_ptr<pz::Stream>()};
    child.m_parent = &enc;
    const int ints[] = {0, -1, 1, -2147483647 - 1, 2147483647, 300};
    const unsigned int uints[] = {0, 127, 128, 16383, 16384, 4294967295u};
    const unsigned long ulongs[] = {0, 1UL << 35, 18446744073709551615UL};
    const long longs[] = {-1, 9000000000L, -9223372036854775807L - 1};
    const float floats[] = {1.5f, -0.0f};
    const double doubles[] = {1e300, -2.25};
    const unsigned int shorts[] = {65535, 65536, 7};
    const pz::StringA texts[] = {pz::StringA("a"), pz::StringA("bc")};
    const unsigned int fixed[] = {1, 2, 3};
    pz::BinMem bytes;
    bytes.Write("\x01\x80\xFF", 3);
    pz::BinMem blob;
    blob.Write("blob", 4);
    for (int r = 0; r < 3; ++r) {
        bool ok = enc.begin();
        if (r == 2) {
            ok = ok && enc.encode<int>(6, -77) && enc.encode<const char*>(17, "short") &&
                 enc.encode<int>(30, ints, ints + 3);
        } else {
            ok = ok && enc.encode<bool>(1, true) && enc.encode<unsigned char>(2, 200) &&
                 enc.encode<signed char>(3, -128) && enc.encode<short>(4, -32768) &&
                 enc.encode<unsigned short>(5, 65535) && enc.encode<int>(6, -5) && enc.encode<unsigned int>(7, 4000000000u) &&
                 enc.encode<long>(8, -5000000000L) && enc.encode<unsigned long>(9, 18446744073709551615UL) &&
                 enc.encode<float>(10, 0.1f) && enc.encode<double>(11, -1e-300) && enc.encode<float>(12, 3.5f) &&
                 enc.encode<double>(13, 1e300) && enc.encode<int>(14, -9) && enc.encode<const char*>(17, "text") &&
                 enc.encode<pz::StringW>(18, pz::StringW(u"\u00e9t\u00e9")) && enc.encode<pz::BinMem>(19, blob) &&
                 enc.encode<int>(30, ints, ints + 6) && enc.encode<unsigned int>(31, uints, uints + 6) &&
                 enc.encode<unsigned long>(32, ulongs, ulongs + 3) && enc.encode<long>(33, longs, longs + 3) &&
                 enc.encode<float>(34, floats, floats + 2) && enc.encode<double>(35, doubles, doubles + 2) &&
                 enc.encode<double>(36, doubles, doubles + 2) && enc.encode<unsigned int>(37, shorts, shorts + 3) &&
                 enc.encode<pz::StringA>(38, texts, texts + 2) && enc.encode<pz::BinMem>(39, bytes) &&
                 enc.encode<unsigned int>(40, fixed, fixed + 3);
            child.m_field = 41;
            ok = ok && child.begin() && child.encode<int>(1, -3) && child.encode<double>(2, 0.5) && child.end();
            child.m_field = 42;
            for (unsigned int k = 0; k < 3; ++k)
                ok = ok && child.begin() && child.encode<unsigned int>(1, k + 100) &&
                     child.encode<const char*>(20, "pair") && child.end();
        }
        EXPECT_TRUE(ok && enc.end()) << r;
    }
    enc.commit();
    return qortest::Content(enc.GetMem());
}

// Bytes spliced into a record made of one field: 03 | key | value... | 04.
Bytes Record(const Bytes& field)
{
    Bytes out = {0x03};
    out.insert(out.end(), field.begin(), field.end());
    out.push_back(0x04);
    return out;
}

// Every path, whole and cut: records and ends agree everywhere, and at equal cuts the two paths
// consume the same bytes and leave the same object.
void ExpectOnePathResult(const Bytes& wire, const CodecPathsResult& whole)
{
    const CodecPathsResult wholeBytewise = DecodeAlongPath(wire, {}, true);
    EXPECT_EQ(wholeBytewise.records, whole.records);
    EXPECT_EQ(wholeBytewise.end, whole.end);
    EXPECT_EQ(wholeBytewise.consumed, whole.consumed);
    EXPECT_EQ(wholeBytewise.left, whole.left);
    const std::vector<std::vector<size_t>> cuts = {{1}, {2}, {3}, {7}, {5, 1, 11, 2}, {wire.size() / 2}};
    for (const std::vector<size_t>& cut : cuts) {
        SCOPED_TRACE("cut " + std::to_string(cut[0]) + (cut.size() > 1 ? "..." : ""));
        const CodecPathsResult plain = DecodeAlongPath(wire, cut, false);
        const CodecPathsResult bytewise = DecodeAlongPath(wire, cut, true);
        EXPECT_EQ(plain.records, whole.records);
        EXPECT_EQ(plain.end, whole.end);
        EXPECT_EQ(bytewise.records, plain.records);
        EXPECT_EQ(bytewise.end, plain.end);
        EXPECT_EQ(bytewise.consumed, plain.consumed);
        EXPECT_EQ(bytewise.left, plain.left);
    }
}

TEST_F(StructDecoderPathsTest, GoodRecordsReadTheSameOnEveryPath)
{
    const Bytes wire = GoodRecords();
    const CodecPathsResult whole = DecodeAlongPath(wire, {}, false);
    ASSERT_EQ(whole.records.size(), 3u);
    EXPECT_EQ(whole.end, "idle");
    EXPECT_EQ(whole.consumed, wire.size());
    // A few of the values, so that agreeing paths cannot both have read nothing.
    const std::string& first = whole.records[0];
    EXPECT_EQ(first.rfind("1 200 -128 -32768 65535 -5 4000000000 -5000000000 18446744073709551615 ", 0), 0u) << first;
    EXPECT_NE(first.find("0,-1,1,-2147483648,2147483647,300,0,127,128,16383,16384,4294967295,"), std::string::npos);
    EXPECT_NE(first.find("65535,0,7,a,bc,0180ff1,2,3,0,0,"), std::string::npos) << first;
    EXPECT_NE(first.find("100=pair,101=pair,102=pair,"), std::string::npos);
    EXPECT_EQ(whole.records[0], whole.records[1]);
    EXPECT_NE(whole.records[2].find("-77 "), std::string::npos);
    ExpectOnePathResult(wire, whole);
}

TEST_F(StructDecoderPathsTest, InputFailingInsideAValueFailsAlikeOnEveryPath)
{
    const struct {
        const char* name;
        Bytes wire;
        const char* end;
    } cases[] = {
        // Field 31, a run of 3 bytes: 05, then 90 80 whose var-int runs past the run.
        {"a run's last element runs past it", Record({0xFA, 0x01, 0x03, 0x05, 0x90, 0x80, 0x01}), "failed"},
        // Field 31: six continuation bytes, past the longest 32-bit var-int.
        {"an element too long", Record({0xFA, 0x01, 0x07, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), "failed"},
        // Field 40: six elements into room for five; the five stay written.
        {"a fixed buffer overflows", Record({0xC2, 0x02, 0x06, 1, 2, 3, 4, 5, 6}), "failed"},
        // Field 34 (floats): a run of 6 bytes holds one float and half of another.
        {"a run of fixed values with a broken tail", Record({0x92, 0x02, 0x06, 0, 0, 0x80, 0x3F, 0, 0}), "failed"},
        // Field 7 as a run: the wire type fails before a byte of the value is read.
        {"a number as a run", Record({0x3A, 0x01, 0x01}), "failed"},
        // A key of eleven bytes.
        {"a key too long", {0x03, 0x88, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x04}, "failed"},
        // Field 6 then a record cut inside field 31's run: whole elements only are kept.
        {"cut inside a run", {0x03, 0x30, 0x09, 0xFA, 0x01, 0x04, 0x01, 0xAC, 0x02}, "open"},
        // Field 41, a nested record whose field 1 runs past its byte count.
        {"a nested field past its record", Record({0xCA, 0x02, 0x01, 0x08, 0x96, 0x01}), "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CodecPathsResult whole = DecodeAlongPath(c.wire, {}, false);
        EXPECT_EQ(whole.end, c.end);
        ExpectOnePathResult(c.wire, whole);
    }
}

// Nested records read straight from memory end where their byte count says, on every path: a
// value or key that crosses the count fails, one that meets it ends the record and the parent
// goes on.
TEST_F(StructDecoderPathsTest, NestedRecordsEndAtTheirCountOnEveryPath)
{
    const struct {
        const char* name;
        Bytes wire;
        const char* end;
        const char* holds; // part of the record's text, when it ends
    } cases[] = {
        // Field 41 {1: -3}, then field 6 = 2.
        {"a number meeting its record's end", Record({0xCA, 0x02, 0x02, 0x08, 0x05, 0x30, 0x04}), "idle",
         "c008000000000000 0 "},
        // Field 41 of 5 bytes holding a double of 8.
        {"a double crossing its record's end", Record({0xCA, 0x02, 0x05, 0x11, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}),
         "failed", nullptr},
        // Field 41 of 1 byte: a key, its value after the count.
        {"a key as its record's last byte", Record({0xCA, 0x02, 0x01, 0x08, 0x05}), "failed", nullptr},
        {"an empty record, then a field", Record({0xCA, 0x02, 0x00, 0x30, 0x04}), "idle", "0 0 0 0 0 2 "},
        // Field 42 twice: {1: 7, 3: 9 (unknown), 20: "a"} and {1: 8}, then field 6 = 1.
        {"records back to back, an unknown field inside",
         Record({0xD2, 0x02, 0x08, 0x08, 0x07, 0x18, 0x09, 0xA2, 0x01, 0x01, 'a', 0xD2, 0x02, 0x02, 0x08, 0x08, 0x30,
                 0x02}),
         "idle", "7=a,8=,"},
        // Field 42 {20: "z"}: a text meets the end.
        {"a text meeting its record's end", Record({0xD2, 0x02, 0x04, 0xA2, 0x01, 0x01, 'z', 0x30, 0x04}), "idle",
         "0=z,"},
        {"an end key inside a record", Record({0xCA, 0x02, 0x01, 0x04}), "failed", nullptr},
        // Field 41's field 1 (a number) as a run.
        {"a number with a run's wire type", Record({0xCA, 0x02, 0x02, 0x0A, 0x00}), "failed", nullptr},
        {"a record longer than the input", {0x03, 0xCA, 0x02, 0x09, 0x08, 0x05}, "open", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CodecPathsResult whole = DecodeAlongPath(c.wire, {}, false);
        EXPECT_EQ(whole.end, c.end);
        if (c.holds) {
            ASSERT_EQ(whole.records.size(), 1u);
            EXPECT_NE(whole.records[0].find(c.holds), std::string::npos) << whole.records[0];
        } else {
            EXPECT_TRUE(whole.records.empty());
        }
        ExpectOnePathResult(c.wire, whole);
    }
}

// Var-ints at the edges of the encoding: bits of the last byte past the target's width are
// dropped, and a longer encoding than needed reads as the shorter one, on every path.
TEST_F(StructDecoderPathsTest, EdgeEncodingsReadAlikeOnEveryPath)
{
    const struct {
        const char* name;
        Bytes wire;
        const char* starts; // the record's first numbers: b uc sc s us i u l ul
    } cases[] = {
        // Field 9, 64 bits: ten bytes, the last 7F.
        {"64 bits, last byte past the width",
         Record({0x48, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         "0 0 0 0 0 0 0 0 18446744073709551615 "},
        // Field 7, 32 bits: five bytes, the last 7F.
        {"32 bits, last byte past the width", Record({0x38, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         "0 0 0 0 0 0 4294967295 0 0 "},
        // Field 6 (zig-zag 2 = 1) in three bytes, field 7 (0) in five.
        {"longer than needed", Record({0x30, 0x82, 0x80, 0x00, 0x38, 0x80, 0x80, 0x80, 0x80, 0x00}),
         "0 0 0 0 0 1 0 0 0 "},
        // Field 31: a run of the same overlong and overwide values.
        {"in a run", Record({0xFA, 0x01, 0x08, 0x82, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CodecPathsResult whole = DecodeAlongPath(c.wire, {}, false);
        ASSERT_EQ(whole.records.size(), 1u);
        EXPECT_EQ(whole.end, "idle");
        if (c.starts)
            EXPECT_EQ(whole.records[0].rfind(c.starts, 0), 0u) << whole.records[0];
        else
            EXPECT_NE(whole.records[0].find("|2,4294967295,"), std::string::npos) << whole.records[0];
        ExpectOnePathResult(c.wire, whole);
    }
}

} // namespace StructDecoderPaths_test
} // namespace
