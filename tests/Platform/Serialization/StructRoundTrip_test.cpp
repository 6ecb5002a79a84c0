// Random records of every field kind, a nested record and a repeated one, written by the encoder
// and read back by the decoder from input cut at random points.
#include "CodecRecord.h"
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Strings/DString.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
namespace StructRoundTrip_test {

using pz::StructDecoder;
using pz::StructEncoder;

namespace {

using Items = pz::vector<pz::pair<unsigned int, pz::StringA>>;
using ItemIt = Items::iterator;
using Tags = pz::deque<pz::pair<pz::StringA, pz::StringA>>;
using TagIt = Tags::iterator;

// The scalar members b to d come from CodecScalars. A new member has to be added to ExpectSame,
// Generator::Make, Encode and Reader::map together, or it goes untested or is lost on the way.
struct Record : qortest::CodecScalars {
    pz::StringA text;
    pz::StringW wide;
    pz::BinMem blob;
    pz::vector<int> ints;
    pz::vector<unsigned long> ulongs;
    pz::vector<double> doubles;
    pz::vector<pz::StringA> texts;
    pz::Envelope<int> box;
    // Items and tags use different containers, a vector and a deque, so that repeated records are
    // read into both.
    Items items;
    Tags tags;
};

// Field by field; floating values bit for bit.
void ExpectSame(const Record& a, const Record& b, const std::string& where)
{
    EXPECT_EQ(a.b, b.b) << where;
    EXPECT_EQ(a.uc, b.uc) << where;
    EXPECT_EQ(a.sc, b.sc) << where;
    EXPECT_EQ(a.s, b.s) << where;
    EXPECT_EQ(a.us, b.us) << where;
    EXPECT_EQ(a.i, b.i) << where;
    EXPECT_EQ(a.u, b.u) << where;
    EXPECT_EQ(a.l, b.l) << where;
    EXPECT_EQ(a.ul, b.ul) << where;
    // The random bits may form a NaN, which is unequal to itself, and == would also take -0.0 for
    // 0.0. Comparing memory avoids both.
    EXPECT_EQ(std::memcmp(&a.f, &b.f, sizeof a.f), 0) << where;
    EXPECT_EQ(std::memcmp(&a.d, &b.d, sizeof a.d), 0) << where;
    EXPECT_STREQ(a.text.GetString(), b.text.GetString()) << where;
    EXPECT_TRUE(a.wide.Compare(b.wide.GetString()) == 0) << where;
    // A failed ASSERT leaves only this function; the calling test goes on with its next record.
    ASSERT_EQ(a.blob.GetSize(), b.blob.GetSize()) << where;
    // memcmp needs valid pointers even for length zero, and an empty blob may not have a buffer.
    if (a.blob.GetSize()) {
        EXPECT_EQ(std::memcmp(a.blob.GetBuffer(), b.blob.GetBuffer(), static_cast<size_t>(a.blob.GetSize())), 0) << where;
    }
    // Equal sizes are required first, here and for the containers below, so that the loops index
    // both sides within range.
    ASSERT_EQ(a.ints.size(), b.ints.size()) << where;
    for (size_t k = 0; k < a.ints.size(); ++k)
        EXPECT_EQ(a.ints[k], b.ints[k]) << where << " int " << k;
    ASSERT_EQ(a.ulongs.size(), b.ulongs.size()) << where;
    for (size_t k = 0; k < a.ulongs.size(); ++k)
        EXPECT_EQ(a.ulongs[k], b.ulongs[k]) << where << " ulong " << k;
    ASSERT_EQ(a.doubles.size(), b.doubles.size()) << where;
    for (size_t k = 0; k < a.doubles.size(); ++k)
        EXPECT_EQ(std::memcmp(&a.doubles[k], &b.doubles[k], sizeof(double)), 0) << where << " double " << k;
    ASSERT_EQ(a.texts.size(), b.texts.size()) << where;
    for (size_t k = 0; k < a.texts.size(); ++k)
        EXPECT_STREQ(a.texts[k].GetString(), b.texts[k].GetString()) << where << " text " << k;
    EXPECT_TRUE(a.box.left == b.box.left && a.box.top == b.box.top && a.box.right == b.box.right &&
                a.box.bottom == b.box.bottom)
        << where;
    ASSERT_EQ(a.items.size(), b.items.size()) << where;
    for (size_t k = 0; k < a.items.size(); ++k) {
        EXPECT_EQ(a.items[k].first, b.items[k].first) << where << " item " << k;
        EXPECT_STREQ(a.items[k].second.GetString(), b.items[k].second.GetString()) << where << " item " << k;
    }
    ASSERT_EQ(a.tags.size(), b.tags.size()) << where;
    for (size_t k = 0; k < a.tags.size(); ++k) {
        EXPECT_STREQ(a.tags[k].first.GetString(), b.tags[k].first.GetString()) << where << " tag " << k;
        EXPECT_STREQ(a.tags[k].second.GetString(), b.tags[k].second.GetString()) << where << " tag " << k;
    }
}

// Produces records from a seeded engine, so a failing round can be repeated by running the test
// again.
class Generator {
public:
    explicit Generator(unsigned int seed) : m_random(seed) {}

    Record Make()
    {
        Record r;
        r.b = Bits() & 1;
        // The casts keep the low bits, so signed members also get negative values: 200 becomes -56
        // in a signed char.
        r.uc = static_cast<unsigned char>(Bits());
        r.sc = static_cast<signed char>(Bits());
        r.s = static_cast<short>(Bits());
        r.us = static_cast<unsigned short>(Bits());
        r.i = static_cast<int>(Bits());
        r.u = static_cast<unsigned int>(Bits());
        r.l = static_cast<long>(Bits());
        r.ul = Bits();
        // The float and the double are built from raw bits and not from numbers, so NaNs,
        // infinities and denormals can occur.
        const uint32 fbits = static_cast<uint32>(Bits());
        std::memcpy(&r.f, &fbits, sizeof fbits);
        const uint64 dbits = Bits();
        std::memcpy(&r.d, &dbits, sizeof dbits);
        r.text = Text().c_str();
        // Two- and three-byte UTF-8 characters among ASCII ones.
        static const char16_t wideChars[] = u"a\u00e9\u4e2dZ";
        // Counting down from Below(6) gives 0 to 5 characters. Empty texts, blobs and arrays are
        // therefore part of the test, and those are fields the encoder leaves out. Below(4) picks
        // one of the four characters and never the terminating NUL.
        for (size_t n = Below(6); n; --n)
            r.wide += wideChars[Below(4)];
        for (size_t n = Below(40); n; --n) {
            const unsigned char byte = static_cast<unsigned char>(Bits());
            r.blob.Write(&byte, 1);
        }
        for (size_t n = Below(5); n; --n)
            r.ints.push_back(static_cast<int>(Bits()));
        for (size_t n = Below(5); n; --n)
            r.ulongs.push_back(Bits());
        // Dividing by 7 gives most values a fraction that fills the mantissa, so a lost or swapped
        // byte would show.
        for (size_t n = Below(4); n; --n)
            r.doubles.push_back(static_cast<double>(static_cast<long>(Bits())) / 7.0);
        for (size_t n = Below(4); n; --n)
            r.texts.push_back(pz::StringA(Text().c_str()));
        r.box = pz::Envelope<int>();
        r.box.left = static_cast<int>(Bits());
        r.box.top = static_cast<int>(Bits());
        r.box.right = static_cast<int>(Bits());
        r.box.bottom = static_cast<int>(Bits());
        // The text may be empty here because the number is written even when it is 0, so each item
        // has at least one field on the wire.
        for (size_t n = Below(6); n; --n)
            r.items.push_back(pz::pair<unsigned int, pz::StringA>(static_cast<unsigned int>(Bits()), pz::StringA(Text().c_str())));
        // A key is never empty: an element whose fields are all empty is not written at all.
        for (size_t n = Below(4); n; --n)
            r.tags.push_back(pz::pair<pz::StringA, pz::StringA>(pz::StringA(("k" + Text()).c_str()), pz::StringA(Text().c_str())));
        return r;
    }
    // Returns 0 to n - 1; n must not be 0, as that would be a division by zero.
    size_t Below(size_t n) { return static_cast<size_t>(m_random() % n); }

private:
    // Numbers of every var-int length.
    uint64 Bits() { return m_random() >> Below(64); }
    // Gives 0 to 11 lower-case letters. There is no NUL among them, which matters because a
    // StringA is written only up to its first one.
    std::string Text()
    {
        std::string t;
        for (size_t n = Below(12); n; --n)
            t += static_cast<char>('a' + Below(26));
        return t;
    }

    std::mt19937_64 m_random;
};

// Writes one record with the field numbers and types that Reader::map expects; the two lists must
// change together.
bool Encode(StructEncoder& enc, const Record& r)
{
    bool ok = enc.begin() && enc.encode<bool>(1, r.b) && enc.encode<unsigned char>(2, r.uc) &&
              enc.encode<signed char>(3, r.sc) && enc.encode<short>(4, r.s) && enc.encode<unsigned short>(5, r.us) &&
              enc.encode<int>(6, r.i) && enc.encode<unsigned int>(7, r.u) && enc.encode<long>(8, r.l) &&
              enc.encode<unsigned long>(9, r.ul) && enc.encode<float>(10, r.f) && enc.encode<double>(11, r.d) &&
              enc.encode<pz::StringA>(12, r.text) && enc.encode<pz::StringW>(13, r.wide) &&
              enc.encode<pz::BinMem>(14, r.blob) && enc.encode(15, r.ints.begin(), r.ints.end()) &&
              enc.encode(16, r.ulongs.begin(), r.ulongs.end()) && enc.encode(17, r.doubles.begin(), r.doubles.end()) &&
              enc.encode(18, r.texts.begin(), r.texts.end());
    // The child has no stream of its own, and its bytes go into enc at each child.end(). One child
    // serves fields 20, 21 and 22 in turn, with m_field changed only between an end() and the next
    // begin().
    StructEncoder child{pz::shared_ptr<pz::Stream>()};
    child.m_parent = &enc;
    child.m_field = 20;
    ok = ok && child.begin() && child.encode<int>(1, r.box.left) && child.encode<int>(2, r.box.top) &&
         child.encode<int>(3, r.box.right) && child.encode<int>(4, r.box.bottom) && child.end();
    child.m_field = 21;
    // Each element becomes a nested record of its own under the same field number. Once ok is
    // false, the && skips the encode calls for the remaining elements.
    for (const pz::pair<unsigned int, pz::StringA>& item : r.items)
        ok = ok && child.begin() && child.encode<unsigned int>(1, item.first) &&
             child.encode<pz::StringA>(2, item.second) && child.end();
    child.m_field = 22;
    for (const pz::pair<pz::StringA, pz::StringA>& tag : r.tags)
        ok = ok && child.begin() && child.encode<pz::StringA>(1, tag.first) && child.encode<pz::StringA>(2, tag.second) &&
             child.end();
    // The record is closed only if every field was written, and only after the last child has
    // ended.
    return ok && enc.end();
}

// The decoding side: every record read lands in done.
struct Reader {
    // map() hands out references to the members of this one object. It is reset by assignment and
    // not replaced, so those references keep pointing to the right place from record to record.
    Record cur;
    std::vector<Record> done;
    // Describes the fields of the nested box; the numbers 1 to 4 match the child.encode calls in
    // Encode.
    pz::function<bool, StructDecoder&, pz::Envelope<int>&> mapBox = [](StructDecoder& d, pz::Envelope<int>& e) {
        return d.add<int>(1, e.left) && d.add<int>(2, e.top) && d.add<int>(3, e.right) && d.add<int>(4, e.bottom);
    };
    // For repeated records the function receives an iterator to the element to fill, not a
    // reference to it.
    pz::function<bool, StructDecoder&, ItemIt> mapItem = [](StructDecoder& d, ItemIt it) {
        return d.add<unsigned int>(1, it->first) && d.add<pz::StringA>(2, it->second);
    };
    pz::function<bool, StructDecoder&, TagIt> mapTag = [](StructDecoder& d, TagIt it) {
        return d.add<pz::StringA>(1, it->first) && d.add<pz::StringA>(2, it->second);
    };

    // The reset is needed because empty fields are missing from the input: without it, an empty
    // text would keep the value of the record before.
    bool begin(bool&)
    {
        cur = Record();
        return true;
    }
    bool map(StructDecoder& d)
    {
        Record& r = cur;
        // Binds each field number to its target: add for single values, add_array for packed
        // arrays, add_struct for the box and add_struct_array for the repeated records.
        return d.add<bool>(1, r.b) && d.add<unsigned char>(2, r.uc) && d.add<signed char>(3, r.sc) &&
               d.add<short>(4, r.s) && d.add<unsigned short>(5, r.us) && d.add<int>(6, r.i) &&
               d.add<unsigned int>(7, r.u) && d.add<long>(8, r.l) && d.add<unsigned long>(9, r.ul) &&
               d.add<float>(10, r.f) && d.add<double>(11, r.d) && d.add<pz::StringA>(12, r.text) &&
               d.add<pz::StringW>(13, r.wide) && d.add<pz::BinMem>(14, r.blob) && d.add_array(15, r.ints) &&
               d.add_array(16, r.ulongs) && d.add_array(17, r.doubles) && d.add_array(18, r.texts) &&
               d.add_struct<pz::Envelope<int>>(20, r.box, mapBox) && d.add_struct_array<Items>(21, r.items, mapItem) &&
               d.add_struct_array<Tags>(22, r.tags, mapTag);
    }
    // Stores a copy, as cur is cleared when the next record begins.
    bool end()
    {
        done.push_back(cur);
        return true;
    }
};

class StructRoundTripTest : public qortest::PlatformTest {};

TEST_F(StructRoundTripTest, RandomRecordsCutAtRandomPoints)
{
    Generator gen(20261219);
    for (int round = 0; round < 200; ++round) {
        // A few records in one stream.
        std::vector<Record> written;
        // One encoder writes all records of the round back to back, so the decoder also has to
        // find the borders between them.
        StructEncoder enc{pz::shared_ptr<pz::Stream>()};
        for (size_t n = 1 + gen.Below(4); n; --n) {
            written.push_back(gen.Make());
            ASSERT_TRUE(Encode(enc, written.back())) << round;
        }
        enc.commit();
        // The reference and the pointer below refer to the encoder's own memory, so enc must stay
        // alive and unused until decoding is over.
        const pz::BinMem& wire = enc.GetMem();
        const unsigned char* bytes = wire.GetBuffer();
        const size_t size = static_cast<size_t>(wire.GetSize());

        // Declared before the decoder that works on it, and so destroyed after it.
        Reader reader;
        pz::shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Reader>(reader);
        ASSERT_TRUE(dec);
        // Pieces of 1 byte up to the whole, each in a stream object of its own.
        const size_t longest = round % 4 == 0 ? 1 : 1 + gen.Below(round % 4 == 1 ? 8 : size);
        // Every fourth round feeds single bytes, the round after it pieces of at most 8, and the
        // other two pieces of up to the whole input. The size is never 0, since each record has at
        // least its two marks, so Below(size) is valid.
        for (size_t at = 0; at < size;) {
            // At least one byte is taken, so the loop always advances, and never more than is
            // left: with 10 bytes, at = 8 and a draw of 5, n is 2.
            const size_t n = std::min(size - at, 1 + gen.Below(longest));
            // The piece lives for one pass only, so a value cut in two must be carried over by the
            // decoder itself.
            pz::BinMem piece(const_cast<unsigned char*>(bytes + at), static_cast<unsigned long>(n), false);
            // A piece may hold the end of one record and the start of the next.
            pz::DecStat st;
            // decode() returns eDone at the end of a record even if bytes remain, so it is called
            // again on the same piece. Any other status ends the loop, and an unfinished record
            // goes on with the next piece.
            do
                st = dec->decode(piece);
            while (st == pz::eDone && piece.Tell() < piece.GetSize());
            ASSERT_NE(st, pz::eFailed) << round << " at " << at;
            at += n;
        }
        // After the last byte no record may still be open.
        EXPECT_FALSE(dec->in_struct()) << round;
        // Checked before the loop, which indexes both lists with the same k and relies on records
        // arriving in the order they were written.
        ASSERT_EQ(reader.done.size(), written.size()) << round;
        for (size_t k = 0; k < written.size(); ++k)
            ExpectSame(reader.done[k], written[k], "round " + std::to_string(round) + " record " + std::to_string(k));
    }
}

} // namespace

} // namespace StructRoundTrip_test
} // namespace
