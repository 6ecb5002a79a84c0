/*
 * Feeds hand-written bytes to StructDecoder and checks the returned status, the stored values, the
 * hook counts and, for dumps, the text written. A record opens with byte 0x03 and closes with
 * 0x04; in between come fields, each a key of field number times 8 plus wire type, followed by its
 * value. Over wraps the bytes in a stream, and create binds a decoder to a record object whose
 * begin, map and end hooks it calls around the fields. DecodeInPieces cuts the same bytes into
 * separate streams, so whatever a decode has half read must live in the decoder. Later tests reuse
 * one decoder over several records, make the heap refuse memory, and dump records as text.
 */
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {
namespace StructDecoder_test {

using pz::BinMem;
using pz::DecStat;
using pz::StructDecoder;
using pz::eDone;
using pz::eFailed;
using pz::eNeedMore;

namespace {

using Bytes = std::vector<unsigned char>;

class StructDecoderTest : public qortest::PlatformTest {};

// The stream gets a pointer and a size, so the vector has to stay alive while the stream is read.
// The const_cast is there because the constructor takes a mutable pointer.
BinMem Over(const Bytes& bytes)
{
    return BinMem(const_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
}

// A record that counts its hooks; field 1 is an unsigned int, field 3 a nested struct decoded by
// a Nested decoder when nested is set.
struct Rec {
    int begins = 0, maps = 0, ends = 0;
    // Switches a test sets before decoding: skip is handed out by begin, mapX and nested choose
    // what map registers, and skipFirstInner is passed on to Nested.
    bool skip = false, refuseMap = false, refuseEnd = false, nested = false, mapX = true, skipFirstInner = false;
    unsigned int x = 0;
    unsigned int inner = 0;
    int innerBegins = 0, innerEnds = 0;
    bool begin(bool& s)
    {
        ++begins;
        s = skip;
        return true;
    }
    bool map(StructDecoder& d);
    bool end()
    {
        ++ends;
        return !refuseEnd;
    }
};

// A nested decoder over Rec::inner (field 1 of the nested struct); skipFirst leaves out the first
// occurrence only.
class Nested : public StructDecoder {
public:
    // Takes the same arguments as rebind, since one add_decoder call in Rec::map serves both: the
    // first registration constructs the decoder, later ones rebind it.
    Nested(pz::BlockAllocMgr::PAllocator* arena, Rec& rec, bool skipFirst)
        : StructDecoder(arena), m_rec(&rec), m_skipFirst(skipFirst)
    {
    }
    // Readies an existing decoder for the next registration. It restarts first, so no state of an
    // earlier value carries over, then points at the record to fill now.
    void rebind(pz::BlockAllocMgr::PAllocator*, Rec& rec, bool skipFirst)
    {
        restart();
        m_rec = &rec;
        m_skipFirst = skipFirst;
        ++rebinds;
    }
    bool begin_struct(bool& skip) override
    {
        // The test for the first occurrence must come before the increment below; the other way
        // round the count would already be 1 and nothing would be skipped.
        skip = m_skipFirst && m_rec->innerBegins == 0;
        ++m_rec->innerBegins;
        return true;
    }
    // Registers in the nested decoder's own table, so field 1 here is separate from the outer
    // record's field 1, which goes to x.
    bool map_struct() override { return add<unsigned int>(1, m_rec->inner); }
    bool end_struct() override
    {
        ++m_rec->innerEnds;
        return true;
    }
    int rebinds = 0;

private:
    Rec* m_rec;
    bool m_skipFirst;
};

// Runs once for each record that is not skipped, before its fields are read, and decides which
// fields are stored. With nested unset, field 3 is simply unknown and passed over.
bool Rec::map(StructDecoder& d)
{
    ++maps;
    if (mapX && !d.add<unsigned int>(1, x))
        return false;
    if (nested && !d.add_decoder<Nested>(3, d.block_allocator(), *this, skipFirstInner))
        return false;
    return !refuseMap;
}

// One piece at a time, each in a stream object of its own; the results in order.
std::vector<DecStat> DecodeInPieces(StructDecoder& dec, const Bytes& wire, size_t piece)
{
    // Does not stop at a failure: a failed decoder keeps answering eFailed, so the last result
    // still tells how the input ended. piece must not be 0, or the loop would never advance.
    std::vector<DecStat> results;
    for (size_t at = 0; at < wire.size(); at += piece) {
        // The last piece may be shorter: 5 bytes in pieces of 3 give 3 and 2. Both the copy and
        // its stream end with the iteration, so the decoder cannot lean on earlier input.
        Bytes part(wire.begin() + at, wire.begin() + std::min(wire.size(), at + piece));
        BinMem in = Over(part);
        results.push_back(dec.decode(in));
    }
    return results;
}

TEST_F(StructDecoderTest, EmptyRecordRunsEachHookOnce)
{
    Rec rec;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    ASSERT_TRUE(dec);
    // 0x03 is field 0 with wire type 3 and 0x04 is field 0 with wire type 4, the two keys that
    // frame a record. The map runs although no field follows.
    const Bytes wire = {0x03, 0x04};
    BinMem in = Over(wire);
    EXPECT_EQ(dec->decode(in), eDone);
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.maps, 1);
    EXPECT_EQ(rec.ends, 1);
    EXPECT_EQ(dec->state(), StructDecoder::Finished);
    EXPECT_EQ(dec->get_struct_ref(), &rec);
}

TEST_F(StructDecoderTest, OneBytePerCallInNewStreams)
{
    // 0x08 is field 1 as a var-int. Its value 0x96 0x01 holds seven bits per byte, lowest first:
    // 22 + 1 * 128 = 150.
    const Bytes wire = {0x03, 0x08, 0x96, 0x01, 0x04};
    Rec rec;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    const std::vector<DecStat> got = DecodeInPieces(*dec, wire, 1);
    // The fourth byte completes the value but still gives eNeedMore, because only the closing 0x04
    // finishes the record.
    EXPECT_EQ(got, (std::vector<DecStat>{eNeedMore, eNeedMore, eNeedMore, eNeedMore, eDone}));
    EXPECT_EQ(rec.x, 150u);
    EXPECT_EQ(rec.ends, 1);
}

// What a decode leaves behind, to compare whole and cut input.
struct Outcome {
    // The expected lists in the table below fill these members by position, so their order must
    // not change.
    DecStat last;
    unsigned int x, inner;
    int begins, ends, innerBegins, innerEnds;
    bool operator==(const Outcome& o) const
    {
        return last == o.last && x == o.x && inner == o.inner && begins == o.begins && ends == o.ends &&
               innerBegins == o.innerBegins && innerEnds == o.innerEnds;
    }
};

// Lets a failed EXPECT_EQ print both outcomes in readable form.
std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    return os << "last " << o.last << " x " << o.x << " inner " << o.inner << " hooks " << o.begins << "/" << o.ends
              << " inner hooks " << o.innerBegins << "/" << o.innerEnds;
}

// Decodes wire into a fresh record set up by prepare, in pieces of piece bytes (0: whole).
template <class Prepare> Outcome DecodeRecord(const Bytes& wire, size_t piece, Prepare prepare)
{
    Rec rec;
    prepare(rec);
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    // An empty wire gives no results at all, which is reported as eNeedMore.
    const std::vector<DecStat> got = DecodeInPieces(*dec, wire, piece ? piece : wire.size());
    return Outcome{got.empty() ? eNeedMore : got.back(), rec.x, rec.inner, rec.begins, rec.ends, rec.innerBegins,
                   rec.innerEnds};
}

// Each input gives its outcome whole, one byte per call and in pieces of three.
TEST_F(StructDecoderTest, RecordsAndNestedStructsWholeOrCut)
{
    // The outer record registers fields 1 and 3, the nested one field 1. Keys used: 0x08 is field
    // 1 as a var-int, 0x1A is field 3 with a byte count, and 0x48, 0x51, 0x5A and 0x65 are the
    // unregistered fields 9 to 12 in wire types 0, 1, 2 and 5.
    struct Case {
        const char* name;
        Bytes wire;
        bool skipFirstInner;
        Outcome expected;
    };
    // Values stored before a failure stay: in "nested end key" the count 3 covers 08 06 04, so
    // inner is already 6 when the end key is refused inside a counted struct. In "nested key at
    // its end" the count 1 covers only the key 0x08, its value lies outside, and nothing is
    // stored. A count of 2^63 - 1 is accepted and merely waits for more, while 2^64 - 1 fails
    // before the nested begin hook runs, hence innerBegins 0.
    const Case cases[] = {
        {"unknown varint", {0x03, 0x48, 0xAC, 0x02, 0x08, 0x05, 0x04}, false, {eDone, 5, 0, 1, 1, 0, 0}},
        {"unknown fixed64", {0x03, 0x51, 1, 2, 3, 4, 5, 6, 7, 8, 0x08, 0x05, 0x04}, false, {eDone, 5, 0, 1, 1, 0, 0}},
        {"unknown bytes", {0x03, 0x5A, 0x03, 'x', 'y', 'z', 0x08, 0x05, 0x04}, false, {eDone, 5, 0, 1, 1, 0, 0}},
        {"unknown fixed32", {0x03, 0x65, 1, 2, 3, 4, 0x08, 0x05, 0x04}, false, {eDone, 5, 0, 1, 1, 0, 0}},
        {"unknown group", {0x03, 0x08, 0x05, 0x4B, 0x04}, false, {eFailed, 5, 0, 1, 0, 0, 0}},
        {"wire type 6", {0x03, 0x4E, 0x04}, false, {eFailed, 0, 0, 1, 0, 0, 0}},
        {"wire type 7", {0x03, 0x4F, 0x04}, false, {eFailed, 0, 0, 1, 0, 0, 0}},
        {"uint as bytes", {0x03, 0x0A, 0x01, 0x05, 0x04}, false, {eFailed, 0, 0, 1, 0, 0, 0}},
        {"last occurrence wins", {0x03, 0x08, 0x05, 0x08, 0x87, 0x01, 0x04}, false, {eDone, 135, 0, 1, 1, 0, 0}},
        {"nested", {0x03, 0x1A, 0x02, 0x08, 0x06, 0x08, 0x05, 0x04}, false, {eDone, 5, 6, 1, 1, 1, 1}},
        {"nested unknown field", {0x03, 0x1A, 0x05, 0x10, 0x01, 0x08, 0x96, 0x01, 0x04}, false, {eDone, 0, 150, 1, 1, 1, 1}},
        {"nested count 0", {0x03, 0x1A, 0x00, 0x08, 0x07, 0x04}, false, {eDone, 7, 0, 1, 1, 1, 1}},
        {"nested unknown past its count", {0x03, 0x1A, 0x02, 0x10, 0x96, 0x01, 0x04}, false, {eFailed, 0, 0, 1, 0, 1, 0}},
        {"nested key at its end", {0x03, 0x1A, 0x01, 0x08, 0x06, 0x04}, false, {eFailed, 0, 0, 1, 0, 1, 0}},
        {"nested end key", {0x03, 0x1A, 0x03, 0x08, 0x06, 0x04, 0x04}, false, {eFailed, 0, 6, 1, 0, 1, 0}},
        {"nested skipped once", {0x03, 0x1A, 0x02, 0x08, 0x06, 0x1A, 0x02, 0x08, 0x09, 0x04}, true,
         {eDone, 0, 9, 1, 1, 2, 1}},
        {"nested count 2^63 - 1",
         {0x03, 0x1A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x08, 0x05},
         false,
         {eNeedMore, 0, 5, 1, 0, 1, 0}},
        {"nested count 2^64 - 1",
         {0x03, 0x1A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x08, 0x05},
         false,
         {eFailed, 0, 0, 1, 0, 0, 0}},
        {"nested twice", {0x03, 0x1A, 0x02, 0x08, 0x06, 0x1A, 0x02, 0x08, 0x09, 0x04}, false, {eDone, 0, 9, 1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        // Cutting must not change the outcome. One byte per call splits every multi-byte value,
        // and pieces of three move the cuts to other places, with several steps done in one call.
        for (size_t piece : {size_t(0), size_t(1), size_t(3)}) {
            const Outcome got = DecodeRecord(c.wire, piece, [&](Rec& r) {
                r.nested = true;
                r.skipFirstInner = c.skipFirstInner;
            });
            EXPECT_EQ(got, c.expected) << c.name << ", pieces of " << piece;
        }
    }
}

TEST_F(StructDecoderTest, FailedStaysUntilResetWhichEmptiesTheTable)
{
    Rec rec;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    // 0x05 is field 0 with wire type 5, which cannot open a record.
    const Bytes bad = {0x05};
    const Bytes good = {0x03, 0x08, 0x05, 0x04};
    BinMem in = Over(bad);
    EXPECT_EQ(dec->decode(in), eFailed);
    BinMem next = Over(good);
    // The well-formed record is refused too, and x stays 0: after a failure only reset makes the
    // decoder usable again.
    EXPECT_EQ(dec->decode(next), eFailed);
    EXPECT_EQ(dec->state(), StructDecoder::Failed);
    EXPECT_EQ(rec.x, 0u);

    // A failure inside a record, after the map ran.
    const Bytes badField = {0x03, 0x0A, 0x00, 0x04};
    dec->reset();
    BinMem inField = Over(badField);
    EXPECT_EQ(dec->decode(inField), eFailed);
    // The map ran before the bad field was met, so the table still holds field 1; reset then
    // removes the entry, and the next record's map has to register it again.
    EXPECT_TRUE(dec->has_field(1));
    dec->reset();
    EXPECT_FALSE(dec->has_field(1));
    EXPECT_EQ(dec->state(), StructDecoder::Start);
    // Rewinds the stream the failed decoder was given earlier, so the record is read from its
    // first byte.
    next.SeekStart();
    EXPECT_EQ(dec->decode(next), eDone);
    EXPECT_EQ(rec.x, 5u);
    EXPECT_TRUE(dec->has_field(1));
}

TEST_F(StructDecoderTest, ResetDropsACutKey)
{
    Rec rec;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    // 0x88 has its top bit set, so the key is unfinished and half of it is kept. Were it to
    // survive the reset, the next 0x03 would complete it as 8 + 3 * 128 = 392, the key of field
    // 49, instead of opening a record.
    const Bytes cut = {0x03, 0x88};
    BinMem in = Over(cut);
    EXPECT_EQ(dec->decode(in), eNeedMore);
    EXPECT_TRUE(dec->in_struct());
    dec->reset();
    EXPECT_FALSE(dec->in_struct());
    const Bytes good = {0x03, 0x08, 0x05, 0x04};
    BinMem next = Over(good);
    EXPECT_EQ(dec->decode(next), eDone);
    EXPECT_EQ(rec.x, 5u);
}

// The accumulator is an unsigned long field decoder over its own value, and the skipper one of
// them: both keep a 64-bit var-int cut anywhere, the skipper then the bytes still to pass over.
TEST_F(StructDecoderTest, AccumulatorAndSkipperReadSixtyFourBitsAcrossPieces)
{
    static_assert(std::is_base_of<pz::_CBFieldDecoder<unsigned long>, pz::_CBSizeDecoder>::value, "");
    static_assert(std::is_base_of<pz::_CBSizeDecoder, pz::_CBSkipDecoder>::value, "");

    // 2^40 + 5 as a var-int, one byte per stream, through the field decoder interface.
    const Bytes big = {0x85, 0x80, 0x80, 0x80, 0x80, 0x20};
    pz::_CBSizeDecoder size;
    pz::_CBFieldDecoder<unsigned long>& asField = size;
    for (size_t i = 0; i < big.size(); ++i) {
        const Bytes one = {big[i]};
        BinMem in = Over(one);
        EXPECT_EQ(asField.decode(in, pz::eVarInt), i + 1 < big.size() ? eNeedMore : eDone) << i;
        EXPECT_EQ(size.reading(), i + 1 < big.size()) << i;
    }
    EXPECT_EQ(size.value(), (1ull << 40) + 5);
    BinMem none = Over(big);
    // Only the wire type is wrong here: the size decoder refuses a fixed width even though bytes
    // are there to read.
    EXPECT_EQ(asField.decode(none, pz::eFixed32), eFailed);

    // A length-delimited value of 5 bytes whose count and bytes come in pieces.
    pz::_CBSkipDecoder skip;
    const Bytes head = {0x05, 'a', 'b'};
    BinMem first = Over(head);
    EXPECT_EQ(skip.decode(first, pz::eLengthDelimited), eNeedMore);
    // The count was 5 and two bytes have been passed over, so value() now holds what is left, not
    // the original count.
    EXPECT_EQ(skip.value(), 3u);
    EXPECT_FALSE(skip.idle());
    // The trailing 0x08 belongs to whatever follows. The skipper must stop after 'e', at position
    // 3, and leave it unread.
    const Bytes tail = {'c', 'd', 'e', 0x08};
    BinMem second = Over(tail);
    EXPECT_EQ(skip.decode(second, pz::eLengthDelimited), eDone);
    EXPECT_EQ(second.Tell(), 3);
    EXPECT_TRUE(skip.idle());
}

// Skipping is a success, not a failure: decode still answers eDone after passing over the fields
// up to the closing 0x04, but neither map nor end runs. The same decoder then stores the next
// record normally.
TEST_F(StructDecoderTest, SkippedMainRecordStoresNothing)
{
    Rec rec;
    rec.skip = true;
    rec.nested = true;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    const Bytes first = {0x03, 0x08, 0x05, 0x1A, 0x02, 0x08, 0x06, 0x04};
    BinMem in = Over(first);
    EXPECT_EQ(dec->decode(in), eDone);
    EXPECT_EQ(rec.maps, 0);
    EXPECT_EQ(rec.ends, 0);
    EXPECT_EQ(rec.x, 0u);
    EXPECT_EQ(rec.innerBegins, 0);
    rec.skip = false;
    const Bytes second = {0x03, 0x08, 0x07, 0x04};
    BinMem next = Over(second);
    EXPECT_EQ(dec->decode(next), eDone);
    EXPECT_EQ(rec.x, 7u);
    EXPECT_EQ(rec.ends, 1);
}

TEST_F(StructDecoderTest, FieldLeftOutOfTheMapIsPassedOver)
{
    Rec rec;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    // Two records in one stream. decode returns after the first one's closing 0x04, so the second
    // call goes on from there.
    const Bytes wire = {0x03, 0x08, 0x05, 0x04, 0x03, 0x08, 0x07, 0x04};
    BinMem in = Over(wire);
    EXPECT_EQ(dec->decode(in), eDone);
    EXPECT_EQ(rec.x, 5u);
    // The second record's map registers nothing: the decoder still bound to x is not used.
    rec.mapX = false;
    EXPECT_EQ(dec->decode(in), eDone);
    EXPECT_EQ(rec.x, 5u);
    // The entry outlives the record whose map made it. Being in the table is therefore not enough
    // for a field to be stored; it must have been registered for the current record.
    EXPECT_TRUE(dec->has_field(1));
}

TEST_F(StructDecoderTest, RegistrationOutsideTheMapServesTheNextRecordAndMayChangeKind)
{
    Rec rec;
    rec.mapX = false;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    long l = 0;
    // Made before any record starts and with a map that adds nothing, so this registration alone
    // must carry field 1 through the next record.
    ASSERT_TRUE(dec->add<unsigned int>(1, rec.x));
    const Bytes wire = {0x03, 0x08, 0x03, 0x04, 0x03, 0x08, 0x03, 0x04};
    BinMem in = Over(wire);
    EXPECT_EQ(dec->decode(in), eDone);
    EXPECT_EQ(rec.x, 3u);
    // Puts a signed decoder in place of the unsigned one for the same field number. Signed
    // var-ints are zigzag coded, so the byte 0x03 that was read as 3 above now gives -2, and x
    // keeps its old value.
    ASSERT_TRUE(dec->add<long>(1, l));
    EXPECT_EQ(dec->decode(in), eDone);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(rec.x, 3u);
}

// A map that registers the same fields in the same order, but field 2 as a text every other
// record: each record reads field 2 with the kind its own map gave.
struct KindPerRecord {
    // Counts finished records. As it grows only in end, each map sees the number of records before
    // its own: 0 and 2 read field 2 as a number, 1 reads it as text.
    int records = 0;
    unsigned int a = 0, c = 0, number = 0;
    pz::StringA text;
    bool begin(bool& skip)
    {
        skip = false;
        return true;
    }
    bool map(StructDecoder& d)
    {
        if (records % 2)
            return d.add<unsigned int>(1, a) && d.add<pz::StringA>(2, text) && d.add<unsigned int>(3, c);
        return d.add<unsigned int>(1, a) && d.add<unsigned int>(2, number) && d.add<unsigned int>(3, c);
    }
    bool end()
    {
        ++records;
        return true;
    }
};

TEST_F(StructDecoderTest, SameOrderWithAnotherKindReadsTheNewKind)
{
    KindPerRecord rec;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    // Three records 1 = r, 2 = 3 / "hi" / 7, 3 = 10 + r.
    const Bytes wire = {0x03, 0x08, 0x00, 0x10, 0x03, 0x18, 0x0A, 0x04, 0x03, 0x08, 0x01, 0x12, 0x02, 'h',
                        'i',  0x18, 0x0B, 0x04, 0x03, 0x08, 0x02, 0x10, 0x07, 0x18, 0x0C, 0x04};
    BinMem in = Over(wire);
    // State after each record. The member that a record's map leaves out keeps its earlier value:
    // number stays 3 through the second record, text stays "hi" through the third.
    const struct {
        unsigned int number;
        const char* text;
    } after[] = {{3, ""}, {3, "hi"}, {7, "hi"}};
    for (unsigned int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(dec->decode(in), eDone);
        EXPECT_EQ(rec.a, r);
        EXPECT_EQ(rec.c, 10 + r);
        EXPECT_EQ(rec.number, after[r].number);
        EXPECT_STREQ(rec.text.GetString(), after[r].text);
    }
}

TEST_F(StructDecoderTest, NestedDecoderIsReboundNotRemade)
{
    Rec rec;
    rec.nested = true;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    const Bytes one = {0x03, 0x1A, 0x02, 0x08, 0x06, 0x04};
    BinMem in = Over(one);
    ASSERT_EQ(dec->decode(in), eDone);
    // Taken after the first record, when the nested decoder and its table entry exist. An equal
    // total after three more records shows that they were reused.
    const unsigned long used = dec->block_allocator()->GetTotalAllocSize();
    for (int k = 0; k < 3; ++k) {
        in.SeekStart();
        ASSERT_EQ(dec->decode(in), eDone);
    }
    EXPECT_EQ(dec->block_allocator()->GetTotalAllocSize(), used);
    EXPECT_EQ(rec.innerEnds, 4);
}

// A decoder of a class derived from a number's: whole bytes in memory or not, the field is read
// by its own decode and finished, never taken past them.
class CountingUIntDecoder : public pz::_CBFieldDecoder<unsigned int> {
public:
    // Keeps its own reference to the target besides the one given to the base, because finished
    // changes the value after the base has stored it.
    CountingUIntDecoder(unsigned int& target, int& calls) : _CBFieldDecoder(target), m_target(target), m_calls(calls) {}
    // May run several times for one field when its bytes arrive in pieces, so calls counts
    // attempts, not fields.
    DecStat decode(pz::Stream& in, pz::_CBFieldType wireType) override
    {
        ++m_calls;
        return _CBFieldDecoder::decode(in, wireType);
    }
    // Adds to the stored value, so a missing or repeated call shows in the result.
    void finished() override { m_target += 1000; }

private:
    unsigned int& m_target;
    int& m_calls;
};

struct CountingRec {
    unsigned int x = 0;
    int calls = 0;
    bool begin(bool&) { return true; }
    bool map(StructDecoder& d) { return d.add_decoder<CountingUIntDecoder>(1, x, calls); }
    bool end() { return true; }
};

TEST_F(StructDecoderTest, DerivedFieldDecoderReadsItsOwnField)
{
    const Bytes wire = {0x03, 0x08, 0x96, 0x01, 0x04, 0x03, 0x08, 0x05, 0x04};
    for (size_t piece : {size_t(0), size_t(1)}) {
        SCOPED_TRACE(piece);
        CountingRec rec;
        std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
        ASSERT_TRUE(dec);
        if (piece == 0) {
            BinMem in = Over(wire);
            ASSERT_EQ(dec->decode_all(in), eDone);
        } else {
            ASSERT_EQ(DecodeInPieces(*dec, wire, piece).back(), eDone);
        }
        // The second record's value, finished by the class; each record's field read through it.
        EXPECT_EQ(rec.x, 1005u);
        // At least one call per record. A cut value needs more, so the exact number depends on the
        // pieces; fewer than two would mean a field was read without the class's own decode.
        EXPECT_GE(rec.calls, 2);
    }
}

// The first record's map registers field 3 twice, the later ones once; in the second record the
// nested record's map, run while field 3's value is read, registers field 3 on the parent again,
// at the place of the first record's second registration. The parent refuses it, as any
// registration of the field in progress, and the nested record is still read whole.
struct SelfRegisteringRec {
    struct Inner {
        unsigned int v = 0;
    };
    Inner inner;
    // Set by map before any field is read, so it is valid by the time mapInner runs.
    StructDecoder* parent = nullptr;
    int records = 0;
    std::vector<bool> inside; // the registrations made while field 3 was read
    // Captures this and passes itself on by name, so the record must stay at its address while a
    // decoder uses it.
    pz::function<bool, StructDecoder&, Inner&> mapInner = [this](StructDecoder& d, Inner& in) {
        inside.push_back(parent->add_struct<Inner>(3, inner, mapInner));
        return d.add<unsigned int>(1, in.v);
    };
    bool begin(bool&) { return true; }
    bool map(StructDecoder& d)
    {
        parent = &d;
        const bool ok = d.add_struct<Inner>(3, inner, mapInner);
        // The second registration of field 3 takes place in the first record only, where records
        // is still 0, and it must succeed as well.
        return records == 0 ? ok && d.add_struct<Inner>(3, inner, mapInner) : ok;
    }
    bool end()
    {
        ++records;
        return true;
    }
};

TEST_F(StructDecoderTest, FieldInProgressRefusesItsRegistration)
{
    SelfRegisteringRec rec;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    ASSERT_TRUE(dec);
    const Bytes wire = {0x03, 0x1A, 0x02, 0x08, 0x05, 0x04, 0x03, 0x1A, 0x02, 0x08, 0x07, 0x04};
    BinMem in = Over(wire);
    EXPECT_EQ(dec->decode_all(in), eDone);
    EXPECT_EQ(rec.records, 2);
    EXPECT_EQ(rec.inner.v, 7u);
    // One entry per nested struct, both refused. The value 7 above shows that the refusal did not
    // disturb the read in progress.
    EXPECT_EQ(rec.inside, std::vector<bool>({false, false}));
}

TEST_F(StructDecoderTest, DecodeAllRunsEveryRecordAndStopsInsideOne)
{
    Rec rec;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    const Bytes two = {0x03, 0x08, 0x05, 0x04, 0x03, 0x08, 0x06, 0x04};
    BinMem in = Over(two);
    // eDone here means the stream ended between records; input that ends inside one gives
    // eNeedMore, as the last case shows.
    EXPECT_EQ(dec->decode_all(in), eDone);
    EXPECT_EQ(rec.begins, 2);
    EXPECT_EQ(rec.ends, 2);
    EXPECT_EQ(rec.x, 6u);
    // Bounded by a count: the first record only.
    in.SeekStart();
    // The first record is exactly 4 bytes long, so the limit falls on a record boundary and the
    // second record stays unread.
    EXPECT_EQ(dec->decode_all(in, 4), eDone);
    EXPECT_EQ(in.Tell(), 4);
    const Bytes cut = {0x03, 0x08};
    BinMem part = Over(cut);
    EXPECT_EQ(dec->decode_all(part), eNeedMore);
}

// A warm decoder takes nothing from the heap or its block allocator per record.
TEST_F(StructDecoderTest, WarmDecoderAllocatesNothingPerRecord)
{
    Rec rec;
    rec.nested = true;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    // Covers the three ways a field is handled: field 1 is stored, field 3 goes to the nested
    // decoder, and field 11 (0x5A, one byte) is unknown and skipped.
    const Bytes wire = {0x03, 0x08, 0x05, 0x1A, 0x02, 0x08, 0x06, 0x5A, 0x01, 0x00, 0x04};
    BinMem in = Over(wire);
    ASSERT_EQ(dec->decode(in), eDone);
    const unsigned long used = dec->block_allocator()->GetTotalAllocSize();
    // Set up only after the first record, which is allowed to allocate while decoders and entries
    // are made.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    for (int k = 0; k < 100; ++k) {
        for (size_t at = 0; at < wire.size(); ++at) {
            BinMem piece(const_cast<unsigned char*>(&wire[at]), 1, false);
            ASSERT_EQ(dec->decode(piece), at + 1 < wire.size() ? eNeedMore : eDone) << k << " " << at;
        }
    }
    // Checks that nothing was even requested: a refusal that the decoder had coped with would
    // still be counted.
    EXPECT_EQ(faults.Refused(), 0u);
    EXPECT_EQ(dec->block_allocator()->GetTotalAllocSize(), used);
    EXPECT_EQ(rec.ends, 101);
}

// The block allocator is filled up to leave the room in the table; the platform's spare blocks are
// dropped, so the next block would come from the heap, which refuses.
TEST_F(StructDecoderTest, RefusedRegistrationLeavesNoEntry)
{
    struct Case {
        const char* name;
        unsigned long room; // bytes left in the allocator's block
    };
    const Case cases[] = {
        {"no room for the decoder", 0},
        {"room for the decoder, not its entry", (sizeof(pz::_CBFieldDecoder<unsigned int>) + 7) / 8 * 8},
    };
    for (const Case& c : cases) {
        Rec rec;
        std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
        ASSERT_TRUE(dec);
        pz::BlockAllocMgr::PAllocator* arena = dec->block_allocator();
        const unsigned long left = arena->GetFreeSize();
        ASSERT_GT(left, c.room);
        // Uses up all but c.room bytes of the current block; the check above keeps the subtraction
        // from wrapping.
        ASSERT_TRUE(arena->Malloc(static_cast<unsigned int>(left - c.room)));
        pz::Platform::GetBlockAllocMgr()->Truncate();
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
            EXPECT_FALSE(dec->add<unsigned int>(1, rec.x)) << c.name;
            // Ties the failure to memory: without a refused request, add would have failed for
            // some other reason.
            EXPECT_GT(faults.Refused(), 0u) << c.name;
        }
        // Matters most in the second case, where the decoder was already placed when its entry
        // could not be made. The faults have ended with their scope, so the decode below can
        // allocate again.
        EXPECT_FALSE(dec->has_field(1)) << c.name;
        // The same registration works once memory is back.
        const Bytes wire = {0x03, 0x08, 0x05, 0x04};
        BinMem in = Over(wire);
        EXPECT_EQ(dec->decode(in), eDone) << c.name;
        EXPECT_EQ(rec.x, 5u) << c.name;
    }
    // Nor is a decoder made without a block allocator.
    pz::Platform::GetBlockAllocMgr()->Truncate();
    Rec rec;
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    EXPECT_EQ(StructDecoder::create(rec), nullptr);
}

// Dumps into a file of a temporary folder and reads it back.
class StructDumpTest : public StructDecoderTest {
protected:
    void SetUp() override
    {
        StructDecoderTest::SetUp();
        // Must be a writable array, as mkdtemp replaces the X characters in place.
        char folder[] = "/tmp/qor-dump-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        m_Folder = folder;
        m_Path = m_Folder + "/dump.txt";
    }
    void TearDown() override
    {
        // The file goes first, since a folder can be removed only when it is empty. The base class
        // is torn down last, the reverse of SetUp.
        std::remove(m_Path.c_str());
        std::remove(m_Folder.c_str());
        StructDecoderTest::TearDown();
    }
    // The dump's result and its text.
    std::pair<bool, std::string> Dump(const Bytes& wire, std::initializer_list<const char*> blobs)
    {
        // Paths of field numbers from the outermost record inwards, such as "/2/5". A
        // length-delimited field listed here is written as raw bytes, any other is opened as a
        // struct.
        pz::set<pz::StringA> paths;
        for (const char* b : blobs)
            paths.insert(pz::StringA(b));
        // Removes the previous dump, so its text cannot pass for the result of a dump that wrote
        // nothing.
        std::remove(m_Path.c_str());
        BinMem in = Over(wire);
        // Widens char by char, which is right only for ASCII paths like the one made in SetUp.
        const std::u16string path(m_Path.begin(), m_Path.end());
        const bool ok = StructDecoder::dump(in, paths, path.c_str());
        // Binary mode keeps the "\r\n" line ends as written, for an exact comparison.
        std::ifstream file(m_Path, std::ios::binary);
        return {ok, std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};
    }
    std::string m_Folder, m_Path;
};

TEST_F(StructDumpTest, TextOfNumbersStructsAndBlobs)
{
    struct Case {
        const char* name;
        Bytes wire;
        std::initializer_list<const char*> blobs;
        std::string text;
    };
    // In nested, 0x12 is field 2 with a count of 2, covering 08 01. In deeper, field 2 covers four
    // bytes: 0x2A, which is field 5, its count 2, and 08 01.
    const Bytes nested = {0x03, 0x08, 0x96, 0x01, 0x12, 0x02, 0x08, 0x01, 0x04};
    const Bytes deeper = {0x03, 0x12, 0x04, 0x2A, 0x02, 0x08, 0x01, 0x04};
    // A struct is labelled with its whole path, numbers and blobs with their own field number, and
    // each level indents by one tab. In the last case the var-int is 1 + 16 * 2^28 = 2^32 + 1, of
    // which the dump writes the low 32 bits, 1.
    const Case cases[] = {
        {"struct", nested, {}, "<uint 1>150</uint>\r\n<struct /2>\r\n\t<uint 1>1</uint>\r\n</struct>\r\n"},
        {"blob", nested, {"/2"}, std::string("<uint 1>150</uint>\r\n<blob 2>\x08\x01</blob>\r\n")},
        {"empty struct", {0x03, 0x12, 0x00, 0x04}, {}, "<struct /2>\r\n</struct>\r\n"},
        {"empty blob", {0x03, 0x12, 0x00, 0x04}, {"/2"}, "<blob 2></blob>\r\n"},
        {"two levels", deeper, {},
         "<struct /2>\r\n\t<struct /2/5>\r\n\t\t<uint 1>1</uint>\r\n\t</struct>\r\n</struct>\r\n"},
        {"blob inside", deeper, {"/2/5"}, "<struct /2>\r\n\t<blob 5>\x08\x01</blob>\r\n</struct>\r\n"},
        {"fixed",
         {0x03, 0x21, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x2D, 0, 0, 0xC0, 0x3F, 0x04},
         {},
         "<double 4>1.00000</double>\r\n<float 5>1.50000</float>\r\n"},
        {"uint low 32 bits", {0x03, 0x08, 0x81, 0x80, 0x80, 0x80, 0x10, 0x04}, {}, "<uint 1>1</uint>\r\n"},
    };
    for (const Case& c : cases) {
        const std::pair<bool, std::string> got = Dump(c.wire, c.blobs);
        EXPECT_TRUE(got.first) << c.name;
        EXPECT_EQ(got.second, c.text) << c.name;
    }
}

TEST_F(StructDumpTest, IncompleteOrDeepInputFails)
{
    // In turn: a key without its value, a first byte that opens no record, a fixed64 with three of
    // its eight bytes, and a blob of count 5 with two bytes left.
    EXPECT_FALSE(Dump({0x03, 0x08}, {}).first);
    EXPECT_FALSE(Dump({0x05, 0x04}, {}).first);
    EXPECT_FALSE(Dump({0x03, 0x21, 0, 0, 0}, {}).first);
    EXPECT_FALSE(Dump({0x03, 0x12, 0x05, 0x01, 0x04}, {"/2"}).first);
    // Nesting (counts reaching past the input are not checked): 64 levels are written, the 65th
    // ends the dump.
    for (int levels : {64, 65}) {
        // Each level is two bytes: 0x0A, field 1 with a count, and 0x7F, a count of 127.
        Bytes wire = {0x03};
        for (int k = 0; k < levels; ++k)
            wire.insert(wire.end(), {0x0A, 0x7F});
        wire.push_back(0x04);
        EXPECT_EQ(Dump(wire, {}).first, levels == 64) << levels;
    }
}

TEST_F(StructDecoderTest, DumpCallbackSeesBeginFieldsAndEnd)
{
    Rec rec;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    const Bytes wire = {0x03, 0x08, 0x96, 0x01, 0x15, 1, 2, 3, 4, 0x04};
    std::string seen;
    // Records each call as kind:field:type. The kinds come out as 0 for the record's begin, 1 for
    // a field and 2 for its end.
    StructDecoder::TDumpFunc callback([&seen](pz::Stream& in, unsigned int field, pz::_CBFieldType type,
                                              StructDecoder::TDumpType kind) {
        seen += std::to_string(kind) + ":" + std::to_string(field) + ":" + std::to_string(type) + " ";
        // The callback itself has to move past the value. Two bytes fit only because the var-int
        // here is 0x96 0x01; the other field is a fixed32 of four bytes.
        if (kind == StructDecoder::eDumpField)
            in.Skip(type == pz::eVarInt ? 2 : 4);
        return true;
    });
    BinMem empty = Over({});
    // An empty stream makes no call: seen holds a single begin entry at the end, the one from the
    // real record.
    EXPECT_EQ(dec->dump(empty, callback), eNeedMore);
    BinMem in = Over(wire);
    EXPECT_EQ(dec->dump(in, callback), eDone);
    EXPECT_EQ(seen, "0:0:0 1:1:0 1:2:5 2:0:0 ");
}

} // namespace

} // namespace StructDecoder_test
} // namespace
