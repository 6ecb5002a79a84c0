/*
 * Pins the record format from both sides: the encoder's output is compared with literal bytes, and
 * the decoder is fed literal bytes or what Encoded() wrote. A record is 03, then fields, then 04;
 * each field is a key holding the field number times eight plus the wire type, followed by its
 * value. Decoding fills a Rec through its begin, map and end hooks. The state of a decode lives in
 * the decoder between calls, so the result is eNeedMore until the closing 04 gives eDone, and a
 * failure lasts until reset().
 */
#include <Platform/IO/BinFile.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include "CodecRecord.h"
#include "WireBytes.h"
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <vector>

namespace {
namespace StructCodec_test {

using pz::BinMem;
using pz::shared_ptr;
using pz::StructDecoder;
using pz::StructEncoder;

namespace {

using qortest::Bytes;
using qortest::Content;

class StructCodecTest : public qortest::PlatformTest {};

// Each case writes one field into a fresh encoder's own memory.
TEST_F(StructCodecTest, FieldsAsWireBytes)
{
    struct Case {
        const char* name;
        bool (*write)(StructEncoder&);
        Bytes bytes;
    };
    // Signed values are zig-zag coded, so -1 becomes 1 and 1 becomes 2, while unsigned ones go out
    // as they are: 150 is 96 01, low seven bits first. Field 16 is the first whose key needs two
    // bytes, as 16 * 8 = 128. Zero and a null text still write a field; an empty blob writes not
    // even its key.
    const Case cases[] = {
        {"uint 150", [](StructEncoder& e) { return e.encode<unsigned int>(1, 150u); }, {0x08, 0x96, 0x01}},
        {"uint 0", [](StructEncoder& e) { return e.encode<unsigned int>(1, 0u); }, {0x08, 0x00}},
        {"int -1", [](StructEncoder& e) { return e.encode<int>(2, -1); }, {0x10, 0x01}},
        {"int 1", [](StructEncoder& e) { return e.encode<int>(2, 1); }, {0x10, 0x02}},
        {"int min", [](StructEncoder& e) { return e.encode<int>(1, -2147483647 - 1); }, {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"long -1", [](StructEncoder& e) { return e.encode<long>(3, -1L); }, {0x18, 0x01}},
        {"field 16", [](StructEncoder& e) { return e.encode<unsigned long>(16, 1UL); }, {0x80, 0x01, 0x01}},
        {"text abc", [](StructEncoder& e) { const char16_t* t = u"abc"; return e.encode<const char16_t*>(2, t); },
         {0x12, 0x03, 0x61, 0x62, 0x63}},
        {"text null", [](StructEncoder& e) { const char16_t* t = nullptr; return e.encode<const char16_t*>(2, t); },
         {0x12, 0x00}},
        {"text utf8", [](StructEncoder& e) { const char16_t* t = u"\u00e9"; return e.encode<const char16_t*>(4, t); },
         {0x22, 0x02, 0xC3, 0xA9}},
        {"empty blob", [](StructEncoder& e) { BinMem empty; return e.encode<BinMem>(4, empty); }, {}},
    };
    for (const Case& c : cases) {
        // No begin() or end() surrounds the field, so no 03 or 04 is expected, and commit() is
        // called by hand before the memory is read.
        StructEncoder enc{shared_ptr<pz::Stream>()};
        EXPECT_TRUE(c.write(enc)) << c.name;
        enc.commit();
        EXPECT_EQ(Content(enc.GetMem()), c.bytes) << c.name;
    }
}

TEST_F(StructCodecTest, RecordsEndTheStreamExactly)
{
    // The stream starts with 27 old bytes and is rewound, so the first record overwrites only two
    // of them. Finding just 03 04 shows that end() cuts the stream after its own last byte.
    shared_ptr<BinMem> out = pz::make_shared<BinMem>(16);
    out->Write("leftover-bytes-that-get-cut", 27);
    out->SeekStart();
    StructEncoder enc{shared_ptr<pz::Stream>(out)};
    ASSERT_TRUE(enc.begin() && enc.end());
    EXPECT_EQ(Content(*out), (Bytes{0x03, 0x04}));
    // Writing goes on from where the first record ended, so the second is appended and the cut
    // leaves the first intact.
    ASSERT_TRUE(enc.begin() && enc.encode<unsigned int>(1, 1u) && enc.end());
    EXPECT_EQ(Content(*out), (Bytes{0x03, 0x04, 0x03, 0x08, 0x01, 0x04}));
}

TEST_F(StructCodecTest, StreamWithoutWindowsFailsAtFirstByte)
{
    // No file is opened on this object. Unlike a null stream, it does not make the encoder use its
    // own memory, so the failure must show in what begin() and the later encode() return.
    shared_ptr<pz::BinFile> closed = pz::make_shared<pz::BinFile>();
    StructEncoder enc{shared_ptr<pz::Stream>(closed)};
    EXPECT_FALSE(enc.begin());
    EXPECT_FALSE(enc.encode<unsigned int>(1, 1u));
}

// A record with one field of each kind the decoder reads.
struct Rec : qortest::CodecFields {
    int begins = 0;
    // Makes end() return false, to test a record whose bytes are good but whose owner rejects it.
    bool refuseEnd = false;
    bool begin(bool& skip)
    {
        skip = false;
        ++begins;
        // The same object can be decoded into again after a failure and reset(), so values left by
        // the earlier attempt are dropped here.
        Clear();
        return true;
    }
    bool map(StructDecoder& d) { return Map(d); }
    bool end() { return !refuseEnd; }
};

// Fields go out in number order, with the blob as 4 before ul as 5, unlike the parameters. The
// results of the encode calls are not checked here, so a failed one shows only when the bytes are
// decoded. The blob ends at the first NUL of the text.
Bytes Encoded(int i, unsigned int u, long l, unsigned long ul, const char* blob)
{
    StructEncoder enc{shared_ptr<pz::Stream>()};
    BinMem b;
    b.Write(blob, static_cast<unsigned long>(strlen(blob)));
    enc.begin();
    enc.encode<int>(1, i);
    enc.encode<unsigned int>(2, u);
    enc.encode<long>(3, l);
    enc.encode<BinMem>(4, b);
    enc.encode<unsigned long>(5, ul);
    enc.end();
    return Content(enc.GetMem());
}

TEST_F(StructCodecTest, DecodesWhatTheEncoderWroteInOneByteOrPieces)
{
    // The values spread over several bytes, so one-byte input stops inside them: 300 is AC 02, and
    // the largest 64-bit number takes ten bytes. The long does not fit in 32 bits.
    const Bytes wire = Encoded(-7, 300, -5000000000L, 18446744073709551615UL, "payload");
    shared_ptr<Rec> rec = pz::make_shared<Rec>();
    shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
    ASSERT_TRUE(dec);
    // One byte per call, each in a stream object of its own.
    pz::DecStat st = pz::eNeedMore;
    for (size_t k = 0; k < wire.size(); ++k) {
        BinMem piece(const_cast<unsigned char*>(&wire[k]), 1, false);
        st = dec->decode(piece);
        if (k + 1 < wire.size()) {
            ASSERT_EQ(st, pz::eNeedMore) << k;
        }
    }
    ASSERT_EQ(st, pz::eDone);
    EXPECT_EQ(rec->i, -7);
    EXPECT_EQ(rec->u, 300u);
    EXPECT_EQ(rec->l, -5000000000L);
    EXPECT_EQ(rec->ul, 18446744073709551615UL);
    EXPECT_EQ(Content(rec->blob), (Bytes{'p', 'a', 'y', 'l', 'o', 'a', 'd'}));
    EXPECT_EQ(dec->get_struct_ref(), rec.get());
    EXPECT_FALSE(dec->in_struct());
}

TEST_F(StructCodecTest, UnknownFieldsArePassedOver)
{
    // 03 | f9 varint | f10 fixed64 | f11 bytes "xyz" | f12 fixed32 | f2 = 5 | 04
    const Bytes wire = {0x03, 0x48, 0xAC, 0x02, 0x51, 1, 2, 3, 4, 5, 6, 7, 8, 0x5A, 0x03, 'x', 'y', 'z',
                        0x65, 1, 2, 3, 4, 0x10, 0x05, 0x04};
    // An unknown field is skipped by its wire type alone: 48 is field 9 as a varint, 51 takes
    // eight bytes, 5A a count and that many bytes, 65 four bytes. A skip off by one would read a
    // value byte as the next key, so u being 5 shows that all four ended in the right place.
    shared_ptr<Rec> rec = pz::make_shared<Rec>();
    shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
    BinMem in(const_cast<unsigned char*>(wire.data()), wire.size(), false);
    EXPECT_EQ(dec->decode(in), pz::eDone);
    EXPECT_EQ(rec->u, 5u);
    EXPECT_EQ(in.Tell(), static_cast<long>(wire.size()));
}

TEST_F(StructCodecTest, MalformedInputFailsAndStaysFailedUntilReset)
{
    // Seven bits per byte make five bytes enough for 32 bits, so the sixth is one too many.
    const Bytes tooLong = {0x03, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x04}; // 6-byte int
    const Bytes cases[] = {
        {0x05},                               // not a start key
        tooLong,
        {0x03, 0x10, 0x01, 0x04},             // well formed: the control record
        {0x03, 0x0A, 0x00, 0x04},             // int field as bytes: wrong wire type
        {0x03, 0x4B, 0x04},                   // unknown group field
        {0x03, 0x4E, 0x04},                   // wire type 6
        {0x03, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, // endless key
    };
    // Matched to cases by index. Entry 2 is the only good record and is used again below as
    // cases[2], so a new case must keep it in that place.
    const pz::DecStat expected[] = {pz::eFailed, pz::eFailed, pz::eDone, pz::eFailed, pz::eFailed, pz::eFailed, pz::eFailed};
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        shared_ptr<Rec> rec = pz::make_shared<Rec>();
        shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
        BinMem in(const_cast<unsigned char*>(cases[k].data()), cases[k].size(), false);
        EXPECT_EQ(dec->decode(in), expected[k]) << k;
        if (expected[k] == pz::eFailed) {
            // Even a good record is refused after a failure. The stream is then rewound, so the
            // decode after reset() starts at its 03 wherever the refused call left it.
            BinMem good(const_cast<unsigned char*>(cases[2].data()), cases[2].size(), false);
            EXPECT_EQ(dec->decode(good), pz::eFailed) << k;
            dec->reset();
            good.SeekStart();
            EXPECT_EQ(dec->decode(good), pz::eDone) << k;
        }
    }
    // A refusing end hook fails the record.
    shared_ptr<Rec> rec = pz::make_shared<Rec>();
    // Set before decoding, because end() runs within decode() when the 04 is read.
    rec->refuseEnd = true;
    shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
    BinMem in(const_cast<unsigned char*>(cases[2].data()), cases[2].size(), false);
    EXPECT_EQ(dec->decode(in), pz::eFailed);
}

TEST_F(StructCodecTest, HugeByteCountTakesOnlyTheBytesThatCame)
{
    // Field 4 claims 2^62 bytes, and four follow.
    const Bytes wire = {0x03, 0x22, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x40, 'a', 'b', 'c', 'd'};
    shared_ptr<Rec> rec = pz::make_shared<Rec>();
    shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
    BinMem in(const_cast<unsigned char*>(wire.data()), wire.size(), false);
    // The count is eight 80 bytes and a 40, which is 64 shifted left by 56. Input running out is
    // not an error, so the four bytes are already in the blob while the decoder waits for more.
    EXPECT_EQ(dec->decode(in), pz::eNeedMore);
    EXPECT_EQ(rec->blob.GetSize(), 4);
    // The buffer must grow with the bytes received; reserving the claimed count up front would
    // break this bound.
    EXPECT_LT(rec->blob.GetMemSize(), 1u << 20);
    EXPECT_TRUE(dec->in_struct());
}

} // namespace

} // namespace StructCodec_test
} // namespace
