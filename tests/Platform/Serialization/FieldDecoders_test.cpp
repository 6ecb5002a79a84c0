/*
 * Feeds hand-written byte sequences to the field decoders and checks the status, the bytes taken
 * and what lands in the target. Feed() cuts the input into pieces, Over() and OverRun() wrap a
 * decoder and a new target into a Runner, the Show() overloads turn the target into text, and
 * CheckInPieces() runs tables of such cases with several cuts. The remaining tests drive decoders
 * directly: fixed buffers, blobs, positions, repeated values, huge lengths, refused memory and
 * whole records through StructDecoder. The expected result does not depend on the cut, except for
 * positions, which are relative to the stream object in use.
 */
#include <Platform/Serialization/FieldDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace FieldDecoders_test {

using pz::_CBFieldDecoder;
using pz::_CBFieldDecoderArray;
using pz::_CBFieldDecoderArrayPtr;
using pz::_CBFieldDecoderBase;
using pz::_CBFieldDecoderCast;
using pz::_CBFieldType;
using pz::BinMem;
using pz::DecStat;
using pz::StringA;
using pz::StringW;

namespace {

using Bytes = std::vector<unsigned char>;

struct FeedResult {
    // Status of the last decode call; eNeedMore means the input ran out before the value was
    // complete.
    DecStat stat;
    size_t consumed;    // bytes taken when the value completed or failed
    bool needMoreWhole; // every eNeedMore call had consumed its whole piece
};

// Hands bytes to the decoder in pieces of `piece` bytes (0: all at once), each piece in a stream
// object of its own, until it completes or fails; finished() follows eDone as the struct decoder
// does.
FeedResult Feed(_CBFieldDecoderBase& d, _CBFieldType wire, const Bytes& bytes, size_t piece)
{
    // Empty input gets a piece size of 1, and the do-while below still makes one decode call with
    // a stream of zero bytes.
    if (piece == 0)
        piece = bytes.empty() ? 1 : bytes.size();
    FeedResult r{pz::eNeedMore, 0, true};
    size_t off = 0;
    do {
        const size_t n = bytes.size() - off < piece ? bytes.size() - off : piece;
        unsigned char empty = 0;
        // A new stream object per piece means the decoder must carry a half-read value in its own
        // state; nothing can be left behind in the stream for the next call.
        BinMem in(n ? const_cast<unsigned char*>(bytes.data() + off) : &empty, n, false);
        r.stat = d.decode(in, wire);
        if (r.stat != pz::eNeedMore) {
            // Tell() counts from the start of this piece, so the bytes of the earlier pieces are
            // added. A 3-byte blob in pieces of 2 (03 x, y z) completes with off 2 and Tell() 2,
            // giving 4.
            r.consumed = off + static_cast<size_t>(in.Tell());
            // finished() follows success only; after eFailed the decoder is left as the failure
            // left it. Tests that feed one decoder twice rely on this call between the two values.
            if (r.stat == pz::eDone)
                d.finished();
            return r;
        }
        // One short read makes this false for the rest of the feeding. The next piece starts at
        // off + n whatever was read, so bytes left over by a call that asks for more would be
        // lost.
        r.needMoreWhole = r.needMoreWhole && static_cast<size_t>(in.Tell()) == n;
        off += n;
    } while (off < bytes.size());
    // Reached when the input ends with the value still incomplete: each byte was handed over, so
    // the whole size is reported.
    r.consumed = bytes.size();
    return r;
}

// Being an exact non-template match, this wins over the integral template below, which would print
// 1 and 0.
std::string Show(bool v) { return v ? "true" : "false"; }
std::string Show(unsigned char v) { return std::to_string(v); }
std::string Show(signed char v) { return std::to_string(v); }
// Takes the integral types without an overload of their own. The enable_if keeps it away from
// floats and strings, for which it would otherwise be the better match.
template <class T> std::enable_if_t<std::is_integral<T>::value, std::string> Show(T v) { return std::to_string(v); }
std::string Show(double v)
{
    // %g prints six significant digits, so the float nearest to 0.1 shows as 0.1, and an infinity
    // shows as inf. The longest such text fits easily in 40 characters.
    char text[40];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
// The suffix tells a float target from a double one in the expected values: 1.5f against 1.5, and
// inff for a float infinity.
std::string Show(float v) { return Show(static_cast<double>(v)) + "f"; }
// Serves StringA and TextA alike. The text is appended as a C string, so it must be terminated,
// and it would be shown only up to an embedded zero.
std::string Show(const pz::StringABase& s) { return std::string("'") + s.GetPtr() + "'"; }
// Prints the UTF-16 units in hex rather than converting them, which makes surrogate pairs visible:
// the four bytes F0 9F 98 80 must become D83D DE00.
std::string Show(const StringW& s)
{
    std::string out = "u'";
    for (const char16_t* p = s.GetPtr(); *p; ++p) {
        // The longest unit is a space, four hex digits and the terminator, 6 characters.
        char unit[8];
        std::snprintf(unit, sizeof unit, p == s.GetPtr() ? "%04X" : " %04X", static_cast<unsigned>(*p));
        out += unit;
    }
    return out + "'";
}
// Must stay below the Show() overloads: for built-in element types such as float, a template finds
// only the functions declared before it.
template <class C> std::string ShowAll(const C& items)
{
    std::string out = "{";
    // Once out holds more than the opening brace an element has been written, so a comma comes
    // first.
    for (const auto& item : items)
        out += (out.size() > 1 ? ", " : "") + Show(item);
    return out + "}";
}

// A decoder of kind D over a fresh target of type T; the value shown after each feeding.
using Runner = std::function<std::pair<FeedResult, std::string>(_CBFieldType, const Bytes&, size_t)>;
template <class D, class T> Runner Over()
{
    return [](_CBFieldType wire, const Bytes& bytes, size_t piece) {
        // Value-initialized, so a number starts at 0; a failed case that expects 0 thereby shows
        // that nothing was stored.
        T target{};
        // The decoder writes into target, so target is declared first and outlives it.
        D d(target);
        const FeedResult r = Feed(d, wire, bytes, piece);
        return std::make_pair(r, Show(target));
    };
}

// A packed-run decoder of kind D over a container C first holding `held`; the content shown after.
template <class C, class D> Runner OverRun(std::vector<typename C::value_type> held = {})
{
    // held is captured by value because the Runner is called long after OverRun() has returned,
    // and several times; each call starts from the same content.
    return [held](_CBFieldType wire, const Bytes& bytes, size_t piece) {
        C items;
        for (const auto& v : held)
            items.push_back(v);
        _CBFieldDecoderArray<C, D> d(items);
        const FeedResult r = Feed(d, wire, bytes, piece);
        return std::make_pair(r, ShowAll(items));
    };
}

// One table row: bytes are fed under the wire type, and stat is the status expected after the last
// call, so eNeedMore marks an input that is cut short on purpose.
struct Case {
    const char* name;
    Runner run;
    _CBFieldType wire;
    Bytes bytes;
    DecStat stat;
    std::string value; // "*": not compared
};

// Each case fed whole and in pieces of 1, 2 and 3 bytes: every way gives the same result, a
// completed value takes exactly its bytes, and every call before the last consumed its whole piece.
template <size_t N> void CheckInPieces(const Case (&cases)[N])
{
    for (const Case& c : cases) {
        // Pieces of 1 cut between any two bytes, including inside var-ints and length prefixes; 2
        // and 3 move the cuts to other places and let one piece end a value and begin the next.
        for (size_t piece : {size_t(0), size_t(1), size_t(2), size_t(3)}) {
            // Each run builds its own target and decoder, so no state passes from one piece size
            // to the next.
            const auto got = c.run(c.wire, c.bytes, piece);
            const std::string where = std::string(c.name) + ", pieces of " + std::to_string(piece);
            EXPECT_EQ(got.first.stat, c.stat) << where;
            if (c.value != "*") {
                EXPECT_EQ(got.second, c.value) << where;
            }
            EXPECT_TRUE(got.first.needMoreWhole) << where;
            // The position is compared for completed values only; where exactly a failure is
            // noticed is left open here.
            if (c.stat == pz::eDone) {
                EXPECT_EQ(got.first.consumed, c.bytes.size()) << where;
            }
        }
    }
}

class FieldDecodersTest : public qortest::PlatformTest {};

// One value per case.
TEST_F(FieldDecodersTest, ScalarValuesInAnyPieces)
{
    using pz::eDone;
    using pz::eFailed;
    using pz::eFixed32;
    using pz::eFixed64;
    using pz::eLengthDelimited;
    using pz::eVarInt;
    // Signed types are zig-zag coded: 3 gives (3 >> 1) ^ -1 = -2, and 4 gives 2. Narrow types keep
    // the low bits before that step: 300 is 0x12C, its low byte 44, so the unsigned char reads 44
    // and the signed char 44 / 2 = 22. The bool too looks at the low byte, hence 256 is false and
    // 258 true. TextA<4> holds three characters and a terminator, so a length of 4 fails. Doubles
    // beyond the float range become infinities.
    const Case cases[] = {
        {"bool 1", Over<_CBFieldDecoder<bool>, bool>(), eVarInt, {0x01}, eDone, "true"},
        {"bool 0", Over<_CBFieldDecoder<bool>, bool>(), eVarInt, {0x00}, eDone, "false"},
        {"bool 256, low byte 0", Over<_CBFieldDecoder<bool>, bool>(), eVarInt, {0x80, 0x02}, eDone, "false"},
        {"bool 258, low byte 2", Over<_CBFieldDecoder<bool>, bool>(), eVarInt, {0x82, 0x02}, eDone, "true"},
        {"int 3", Over<_CBFieldDecoder<int>, int>(), eVarInt, {0x03}, eDone, "-2"},
        {"int 4", Over<_CBFieldDecoder<int>, int>(), eVarInt, {0x04}, eDone, "2"},
        {"int min", Over<_CBFieldDecoder<int>, int>(), eVarInt, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, eDone, "-2147483648"},
        {"long 1", Over<_CBFieldDecoder<long>, long>(), eVarInt, {0x01}, eDone, "-1"},
        {"uint 150", Over<_CBFieldDecoder<unsigned int>, unsigned int>(), eVarInt, {0x96, 0x01}, eDone, "150"},
        {"ulong max", Over<_CBFieldDecoder<unsigned long>, unsigned long>(), eVarInt,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, eDone, "18446744073709551615"},
        {"uchar 300", Over<_CBFieldDecoder<unsigned char>, unsigned char>(), eVarInt, {0xAC, 0x02}, eDone, "44"},
        {"schar 300", Over<_CBFieldDecoder<signed char>, signed char>(), eVarInt, {0xAC, 0x02}, eDone, "22"},
        {"ushort 65537", Over<_CBFieldDecoder<unsigned short>, unsigned short>(), eVarInt, {0x81, 0x80, 0x04}, eDone,
         "1"},
        {"short 3", Over<_CBFieldDecoder<short>, short>(), eVarInt, {0x03}, eDone, "-2"},
        // The bounded reader: a sixth byte of a 32-bit var-int fails instead of reading on.
        {"uint too long", Over<_CBFieldDecoder<unsigned int>, unsigned int>(), eVarInt,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, eFailed, "0"},
        {"uint on wire 2", Over<_CBFieldDecoder<unsigned int>, unsigned int>(), eLengthDelimited, {0x01, 0x01}, eFailed,
         "0"},
        {"float 1", Over<_CBFieldDecoder<float>, float>(), eFixed32, {0x00, 0x00, 0x80, 0x3F}, eDone, "1f"},
        {"float on wire 0", Over<_CBFieldDecoder<float>, float>(), eVarInt, {0x01}, eFailed, "0f"},
        {"double 1.5", Over<_CBFieldDecoder<double>, double>(), eFixed64,
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}, eDone, "1.5"},
        {"double on wire 5", Over<_CBFieldDecoder<double>, double>(), eFixed32, {0, 0, 0, 0}, eFailed, "0"},
        {"StringA abc", Over<_CBFieldDecoder<StringA>, StringA>(), eLengthDelimited, {0x03, 'a', 'b', 'c'}, eDone,
         "'abc'"},
        {"StringA empty", Over<_CBFieldDecoder<StringA>, StringA>(), eLengthDelimited, {0x00}, eDone, "''"},
        {"StringA on wire 0", Over<_CBFieldDecoder<StringA>, StringA>(), eVarInt, {0x00}, eFailed, "''"},
        {"TextA<4> of 3", Over<_CBFieldDecoder<pz::TextA<4>>, pz::TextA<4>>(), eLengthDelimited,
         {0x03, 'x', 'y', 'z'}, eDone, "'xyz'"},
        {"TextA<4> of 4", Over<_CBFieldDecoder<pz::TextA<4>>, pz::TextA<4>>(), eLengthDelimited,
         {0x04, 'w', 'x', 'y', 'z'}, eFailed, "''"},
        {"StringW empty", Over<_CBFieldDecoder<StringW>, StringW>(), eLengthDelimited, {0x00}, eDone, "u''"},
        {"StringW e-acute", Over<_CBFieldDecoder<StringW>, StringW>(), eLengthDelimited, {0x02, 0xC3, 0xA9}, eDone,
         "u'00E9'"},
        {"StringW mixed", Over<_CBFieldDecoder<StringW>, StringW>(), eLengthDelimited,
         {0x09, 'a', 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 'b'}, eDone, "u'0061 20AC D83D DE00 0062'"},
        {"double to float 1e300", Over<_CBFieldDecoderCast<double, float>, float>(), eFixed64,
         {0x9C, 0x75, 0x00, 0x88, 0x3C, 0xE4, 0x37, 0x7E}, eDone, "inff"},
        {"double to float -1e300", Over<_CBFieldDecoderCast<double, float>, float>(), eFixed64,
         {0x9C, 0x75, 0x00, 0x88, 0x3C, 0xE4, 0x37, 0xFE}, eDone, "-inff"},
        {"double to float 0.1", Over<_CBFieldDecoderCast<double, float>, float>(), eFixed64,
         {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, eDone, "0.1f"},
        {"float to double", Over<_CBFieldDecoderCast<float, double>, double>(), eFixed32, {0x00, 0x00, 0xC0, 0x3F},
         eDone, "1.5"},
        {"schar to uchar -1", Over<_CBFieldDecoderCast<signed char, unsigned char>, unsigned char>(), eVarInt, {0x01},
         eDone, "255"},
        {"int to long", Over<_CBFieldDecoderCast<int, long>, long>(), eVarInt, {0x03}, eDone, "-2"},
        {"int to double", Over<_CBFieldDecoderCast<int, double>, double>(), eVarInt, {0x05}, eDone, "-3"},
        {"uint to uint", Over<_CBFieldDecoderCast<unsigned int, unsigned int>, unsigned int>(), eVarInt, {0x96, 0x01},
         eDone, "150"},
        // A cast target is written only when the value completes: a failure leaves it alone.
        {"cast too long", Over<_CBFieldDecoderCast<unsigned int, unsigned int>, unsigned int>(), eVarInt,
         {0x81, 0x81, 0x81, 0x81, 0x81, 0x01}, eFailed, "0"},
    };
    // The target is compared for failed cases too, so a wrong wire type or an overlong var-int
    // must leave it at 0 or empty.
    CheckInPieces(cases);
}

// Packed runs appended to containers: a run cut or failed anywhere leaves only its whole elements
// ("*": not compared).
TEST_F(FieldDecodersTest, PackedRunsInAnyPieces)
{
    using pz::eDone;
    using pz::eFailed;
    using pz::eLengthDelimited;
    using pz::eNeedMore;
    using pz::eVarInt;
    using pz::deque;
    using pz::vector;
    // Takes the content held before the feeding, since the cases need to show that a run is
    // appended behind it.
    auto uints = [](std::vector<unsigned int> held) {
        return OverRun<vector<unsigned int>, _CBFieldDecoder<unsigned int>>(held);
    };
    // Ten bytes are held, more than the runs bring, so a replacement that forgot to shrink the
    // vector would show old bytes at the end.
    const Runner bytesRun = OverRun<vector<unsigned char>, _CBFieldDecoder<unsigned char>>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const Runner ints = OverRun<vector<int>, _CBFieldDecoder<int>>();
    const Runner strings = OverRun<deque<StringA>, _CBFieldDecoder<StringA>>();
    const Runner texts = OverRun<deque<pz::TextA<4>>, _CBFieldDecoder<pz::TextA<4>>>();
    const Runner wides = OverRun<vector<StringW>, _CBFieldDecoder<StringW>>();
    // Elements travel as 8-byte doubles and are stored as floats; a run of 0x10 bytes therefore
    // holds two of them.
    const Runner floats = OverRun<vector<float>, _CBFieldDecoderCast<double, float>>();
    const Runner ulongs = OverRun<deque<unsigned long>, _CBFieldDecoder<unsigned long>>();
    // The prefix counts bytes, not elements: 04 covers 96 01 and AC 02, which are 150 and 300. An
    // element must end inside its run: with length 2, the bytes 01 81 leave a var-int open and
    // fail, even if another byte follows. When only the input ends, the result is eNeedMore, and
    // the half-read element must not appear in the container. Byte runs are copied raw, so 0xAA is
    // 170 although its top bit would continue a var-int.
    const Case cases[] = {
        {"[7] plus {1, 2}", uints({7}), eLengthDelimited, {0x02, 0x01, 0x02}, eDone, "{7, 1, 2}"},
        {"empty run", uints({7}), eLengthDelimited, {0x00}, eDone, "{7}"},
        {"multi-byte elements", uints({}), eLengthDelimited, {0x04, 0x96, 0x01, 0xAC, 0x02}, eDone, "{150, 300}"},
        {"last var-int past the run", uints({}), eLengthDelimited, {0x02, 0x01, 0x81, 0x01}, eFailed, "*"},
        {"run ends inside an element", uints({}), eLengthDelimited, {0x02, 0x01, 0x81}, eFailed, "{1}"},
        {"input ends after the length", uints({7}), eLengthDelimited, {0x03}, eNeedMore, "{7}"},
        {"input ends after a whole element", uints({}), eLengthDelimited, {0x03, 0x01}, eNeedMore, "{1}"},
        {"input ends inside an element", uints({}), eLengthDelimited, {0x04, 0x01, 0x96}, eNeedMore, "{1}"},
        {"unpacked repeated int", ints, eVarInt, {0x02}, eFailed, "{}"},
        {"ints zig-zag", ints, eLengthDelimited, {0x03, 0x01, 0x02, 0x03}, eDone, "{-1, 1, -2}"},
        {"byte run replaces", bytesRun, eLengthDelimited, {0x03, 0xAA, 0xBB, 0xCC}, eDone, "{170, 187, 204}"},
        {"empty byte run", bytesRun, eLengthDelimited, {0x00}, eDone, "{}"},
        {"byte run on wire 0", bytesRun, eVarInt, {0x00}, eFailed, "{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}"},
        {"strings", strings, eLengthDelimited, {0x05, 0x01, 'a', 0x02, 'b', 'c'}, eDone, "{'a', 'bc'}"},
        {"string past the run", strings, eLengthDelimited, {0x02, 0x02, 'a', 'b'}, eFailed, "*"},
        {"texts", texts, eLengthDelimited, {0x05, 0x03, 'a', 'b', 'c', 0x00}, eDone, "{'abc', ''}"},
        {"text too long", texts, eLengthDelimited, {0x05, 0x04, 'a', 'b', 'c', 'd'}, eFailed, "{}"},
        {"string cut", strings, eLengthDelimited, {0x05, 0x01, 'a', 0x02, 'b'}, eNeedMore, "{'a'}"},
        {"wide strings", wides, eLengthDelimited, {0x04, 0x02, 0xC3, 0xA9, 0x00}, eDone, "{u'00E9', u''}"},
        {"floats from doubles", floats, eLengthDelimited,
         {0x10, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0x9C, 0x75, 0x00, 0x88, 0x3C, 0xE4, 0x37, 0x7E}, eDone,
         "{1.5f, inff}"},
        {"ulongs", ulongs, eLengthDelimited, {0x03, 0x80, 0x01, 0x05}, eDone, "{128, 5}"},
    };
    // For the cut runs the last call also returns eNeedMore, so it too must have taken its whole
    // piece, including the first bytes of an unfinished element.
    CheckInPieces(cases);
}

// A fixed buffer of 5 given 6 elements: the first 5 are written, the sixth fails the field and
// nothing past the buffer is touched.
TEST_F(FieldDecodersTest, FixedCapacityArrayStopsAtItsCount)
{
    for (size_t piece : {size_t(0), size_t(1)}) {
        // The sixth slot lies outside the count of 5 given to the decoder; its 99 shows whether
        // anything was written there.
        unsigned int buffer[6] = {0, 0, 0, 0, 0, 99};
        _CBFieldDecoderArrayPtr<unsigned int, _CBFieldDecoder<unsigned int>> d(buffer, 5);
        const FeedResult r = Feed(d, pz::eLengthDelimited, {0x06, 1, 2, 3, 4, 5, 6}, piece);
        EXPECT_EQ(r.stat, pz::eFailed);
        EXPECT_EQ((std::vector<unsigned int>(buffer, buffer + 6)), (std::vector<unsigned int>{1, 2, 3, 4, 5, 99}));
    }
    // A run shorter than the buffer completes and leaves the remaining slots as they were; the 9s
    // tell untouched slots from slots set to 0.
    unsigned int shorter[4] = {9, 9, 9, 9};
    _CBFieldDecoderArrayPtr<unsigned int, _CBFieldDecoder<unsigned int>> d(shorter, 4);
    EXPECT_EQ(Feed(d, pz::eLengthDelimited, {0x02, 1, 2}, 1).stat, pz::eDone);
    EXPECT_EQ((std::vector<unsigned int>(shorter, shorter + 4)), (std::vector<unsigned int>{1, 2, 9, 9}));

    // Byte buffers behave differently from the numbers above: a run of 3 for a capacity of 2 is
    // refused as a whole, with not even the first two bytes written.
    unsigned char bytes[3] = {7, 7, 7};
    _CBFieldDecoderArrayPtr<unsigned char, _CBFieldDecoder<unsigned char>> tooSmall(bytes, 2);
    EXPECT_EQ(Feed(tooSmall, pz::eLengthDelimited, {0x03, 1, 2, 3}, 0).stat, pz::eFailed);
    EXPECT_EQ((std::vector<unsigned char>(bytes, bytes + 3)), (std::vector<unsigned char>{7, 7, 7}));
    _CBFieldDecoderArrayPtr<unsigned char, _CBFieldDecoder<unsigned char>> fits(bytes, 3);
    EXPECT_EQ(Feed(fits, pz::eLengthDelimited, {0x02, 1, 2}, 1).stat, pz::eDone);
    EXPECT_EQ((std::vector<unsigned char>(bytes, bytes + 3)), (std::vector<unsigned char>{1, 2, 7}));

    float narrowed[2] = {0, 0};
    _CBFieldDecoderArrayPtr<float, _CBFieldDecoderCast<double, float>> casts(narrowed, 2);
    // Pieces of 3 cut the one double (length 8) in the middle, so the cast decoder has to gather
    // its bytes across calls before it narrows.
    EXPECT_EQ(Feed(casts, pz::eLengthDelimited, {0x08, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 3).stat, pz::eDone);
    EXPECT_EQ(narrowed[0], 1.5f);
}

TEST_F(FieldDecodersTest, BlobsAndPositionsInAnyPieces)
{
    for (size_t piece : {size_t(0), size_t(1), size_t(2)}) {
        BinMem blob;
        // Longer than the new value, so the size check below fails if the blob is overwritten
        // without being shortened.
        blob.Write("old content", 11);
        _CBFieldDecoder<BinMem> d(blob);
        // The last byte, 0x55, lies behind the value; taking it would move consumed from 4 to 5
        // and rob the next field.
        const FeedResult r = Feed(d, pz::eLengthDelimited, {0x03, 'x', 'y', 'z', 0x55}, piece);
        EXPECT_EQ(r.stat, pz::eDone);
        EXPECT_EQ(r.consumed, 4u);
        // An assertion that stops the test, because the next line reads three bytes from the
        // buffer.
        ASSERT_EQ(blob.GetSize(), 3);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.GetBuffer()), 3), "xyz");
        // The filled blob stands at its start, ready to be read from the first byte.
        EXPECT_EQ(blob.Tell(), 0);
    }
    // A zero-length blob completes at once and takes nothing after its length.
    BinMem empty;
    empty.Write("old", 3);
    _CBFieldDecoder<BinMem> zero(empty);
    const FeedResult r = Feed(zero, pz::eLengthDelimited, {0x00, 0x55}, 0);
    EXPECT_EQ(r.stat, pz::eDone);
    EXPECT_EQ(r.consumed, 1u);
    EXPECT_EQ(empty.GetSize(), 0);

    // Positions: recorded, announced once, and the bytes skipped whatever the pieces.
    for (size_t piece : {size_t(0), size_t(1)}) {
        pz::StructInfoDecoder info;
        int calls = 0;
        // Counts the calls; with pieces of one byte the value spans several decode calls, yet the
        // function must run once.
        info.m_onInfo = [&calls](pz::StructInfoDecoder*) { ++calls; };
        _CBFieldDecoder<pz::StructInfoDecoder> d(info);
        const FeedResult got = Feed(d, pz::eLengthDelimited, {0x03, 0xAA, 0xBB, 0xCC, 0x55}, piece);
        EXPECT_EQ(got.stat, pz::eDone);
        EXPECT_EQ(got.consumed, 4u);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(info.m_size, 3u);
        // The offset is the stream position behind the length byte, 1 here. In pieces it refers to
        // whichever stream object held that position, so it is compared only for the whole input.
        if (piece == 0) {
            EXPECT_EQ(info.m_offset, 1);
        }
    }
    // A zero-length value: size 0 at the current position, one call, done without more input.
    pz::StructInfoDecoder info;
    // A non-zero start value shows that the size is really written as 0.
    info.m_size = 7;
    int calls = 0;
    // Adds 1 only if the size is already 0 when the function runs, otherwise 100. A total of 1
    // thus proves both a single call and that the fields are set before it.
    info.m_onInfo = [&calls](pz::StructInfoDecoder* self) { calls += self->m_size == 0 ? 1 : 100; };
    _CBFieldDecoder<pz::StructInfoDecoder> d(info);
    unsigned char prefix = 0x00;
    BinMem in(&prefix, 1, false);
    // Called without Feed() to show that this one call, with nothing behind the prefix, already
    // completes the value.
    EXPECT_EQ(d.decode(in, pz::eLengthDelimited), pz::eDone);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(info.m_offset, 1);
    // An info without a function is filled all the same.
    pz::StructInfoDecoder silent;
    _CBFieldDecoder<pz::StructInfoDecoder> quiet(silent);
    EXPECT_EQ(Feed(quiet, pz::eLengthDelimited, {0x01, 0xAA}, 1).stat, pz::eDone);
    EXPECT_EQ(silent.m_size, 1u);
}

// Re-arming: a second value after a completed one starts from a clean state, so the last of two
// occurrences wins (runs append, byte runs and blobs replace).
TEST_F(FieldDecodersTest, SecondOccurrenceReadsFromCleanState)
{
    int i = 0;
    _CBFieldDecoder<int> di(i);
    // 150 is zig-zag for 75; the second value, 4, must then give 2 with no bits of the first mixed
    // in.
    EXPECT_EQ(Feed(di, pz::eVarInt, {0x96, 0x01}, 0).stat, pz::eDone);
    EXPECT_EQ(Feed(di, pz::eVarInt, {0x04}, 0).stat, pz::eDone);
    EXPECT_EQ(i, 2);

    double x = 0;
    _CBFieldDecoder<double> dx(x);
    // Eight bytes in pieces of 3 arrive as 3, 3 and 2, so the count of gathered bytes must start
    // at 0 again for the second value, 2.5.
    EXPECT_EQ(Feed(dx, pz::eFixed64, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 3).stat, pz::eDone);
    EXPECT_EQ(Feed(dx, pz::eFixed64, {0, 0, 0, 0, 0, 0, 0x04, 0x40}, 3).stat, pz::eDone);
    EXPECT_EQ(x, 2.5);

    StringA s;
    _CBFieldDecoder<StringA> ds(s);
    EXPECT_EQ(Feed(ds, pz::eLengthDelimited, {0x03, 'a', 'b', 'c'}, 1).stat, pz::eDone);
    // Shorter than the first text, so characters left over from abc would show.
    EXPECT_EQ(Feed(ds, pz::eLengthDelimited, {0x01, 'z'}, 1).stat, pz::eDone);
    EXPECT_STREQ(s.GetPtr(), "z");

    StringW w;
    _CBFieldDecoder<StringW> dw(w);
    EXPECT_EQ(Feed(dw, pz::eLengthDelimited, {0x03, 'a', 'b', 'c'}, 0).stat, pz::eDone);
    EXPECT_EQ(Feed(dw, pz::eLengthDelimited, {0x01, 'z'}, 0).stat, pz::eDone);
    EXPECT_EQ(Show(w), "u'007A'");

    BinMem blob;
    _CBFieldDecoder<BinMem> db(blob);
    EXPECT_EQ(Feed(db, pz::eLengthDelimited, {0x02, 'a', 'b'}, 1).stat, pz::eDone);
    EXPECT_EQ(Feed(db, pz::eLengthDelimited, {0x01, 'z'}, 1).stat, pz::eDone);
    EXPECT_EQ(blob.GetSize(), 1);

    float f = 0;
    _CBFieldDecoderCast<double, float> dc(f);
    EXPECT_EQ(Feed(dc, pz::eFixed64, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 0).stat, pz::eDone);
    EXPECT_EQ(Feed(dc, pz::eFixed64, {0, 0, 0, 0, 0, 0, 0x04, 0x40}, 0).stat, pz::eDone);
    EXPECT_EQ(f, 2.5f);

    pz::vector<unsigned int> items;
    _CBFieldDecoderArray<pz::vector<unsigned int>, _CBFieldDecoder<unsigned int>> da(items);
    EXPECT_EQ(Feed(da, pz::eLengthDelimited, {0x01, 0x07}, 0).stat, pz::eDone);
    // Numbers are appended across occurrences, giving {7, 8, 9}; the byte run below is replaced
    // and ends as {3}.
    EXPECT_EQ(Feed(da, pz::eLengthDelimited, {0x02, 0x08, 0x09}, 1).stat, pz::eDone);
    EXPECT_EQ(ShowAll(items), "{7, 8, 9}");

    pz::vector<unsigned char> run;
    _CBFieldDecoderArray<pz::vector<unsigned char>, _CBFieldDecoder<unsigned char>> dr(run);
    EXPECT_EQ(Feed(dr, pz::eLengthDelimited, {0x02, 0x01, 0x02}, 0).stat, pz::eDone);
    EXPECT_EQ(Feed(dr, pz::eLengthDelimited, {0x01, 0x03}, 0).stat, pz::eDone);
    EXPECT_EQ(ShowAll(run), "{3}");
}

// A wide string's sizes (L + 1 units, the bytes at offset L + 2) are taken in 64 bits: a length
// near 2^32 fails at its prefix, before a byte lands anywhere, where 32-bit sums would wrap to a
// tiny buffer and write past it.
TEST_F(FieldDecodersTest, WideStringLengthNearTwoToThe32Fails)
{
    // For the third length, 2^32 - 3, neither sum wraps even in 32 bits; it has to fail all the
    // same.
    const Bytes lengths[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 'b', 'c', 'd'}, // 2^32 - 1: L + 1 wraps to 0
        {0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 'b', 'c', 'd'}, // 2^32 - 2: L + 2 wraps to 0
        {0xFD, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 'b', 'c', 'd'},
    };
    for (const Bytes& bytes : lengths) {
        for (size_t piece : {size_t(0), size_t(1)}) {
            StringW w;
            // The old text must survive, so the target may not be emptied before the length has
            // been judged.
            w.SetString(u"keep");
            _CBFieldDecoder<StringW> d(w);
            const FeedResult r = Feed(d, pz::eLengthDelimited, bytes, piece);
            EXPECT_EQ(r.stat, pz::eFailed);
            // Five bytes are the length prefix alone; the four letters behind it are not touched.
            EXPECT_EQ(r.consumed, 5u);
            EXPECT_EQ(Show(w), "u'006B 0065 0065 0070'");
        }
    }
}

// A declared length reserves nothing that has not come: with the heap refusing every block of
// 1 MiB or more, a blob or byte run announcing far more still takes the bytes that arrive.
TEST_F(FieldDecodersTest, DeclaredLengthReservesNothingNotYetCome)
{
    // Five bytes of 0x80 carry no bits and shift by 35; the last one adds 0x20 << 35 = 2^40.
    const Bytes blobHead = {0x80, 0x80, 0x80, 0x80, 0x80, 0x20, 'a', 'b', 'c'}; // 2^40 announced
    const Bytes runHead = {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a', 'b', 'c'};       // 2^31 - 1 announced
    // Refuses large blocks and counts the refusals, so the test can tell a decoder that never
    // asked from one that asked and then fell back.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1ul << 20));
    for (size_t piece : {size_t(0), size_t(1)}) {
        BinMem blob;
        _CBFieldDecoder<BinMem> db(blob);
        const FeedResult r = Feed(db, pz::eLengthDelimited, blobHead, piece);
        // More input is wanted, not a failure: the three bytes that came are already in the blob.
        EXPECT_EQ(r.stat, pz::eNeedMore);
        EXPECT_EQ(blob.GetSize(), 3);

        pz::vector<unsigned char> run;
        _CBFieldDecoderArray<pz::vector<unsigned char>, _CBFieldDecoder<unsigned char>> dr(run);
        EXPECT_EQ(Feed(dr, pz::eLengthDelimited, runHead, piece).stat, pz::eNeedMore);
        EXPECT_EQ(ShowAll(run), "{97, 98, 99}");
        // Rules out a smaller advance reservation too, one that would slip under the 1 MiB
        // threshold.
        EXPECT_LE(run.capacity(), 1000u);
    }
    EXPECT_EQ(faults.Refused(), 0u);
}

// A text's declared length takes no room ahead of its bytes either: a record whose text announces
// nearly 16 MiB and brings one byte, and texts of every kind announcing far more than comes, need
// more input without the heap being asked for a large block.
struct OneText {
    // Registered as field 6, whose tag with wire type 2 is (6 << 3) | 2 = 0x32, the second byte of
    // the record below.
    StringA text;
    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& d) { return d.add<StringA>(6, text); }
    bool end() { return true; }
};

TEST_F(FieldDecodersTest, TextLengthReservesNothingNotYetCome)
{
    // The closing 0x04 falls inside the announced text, so it counts as a character and does not
    // end the record.
    const Bytes record = {0x03, 0x32, 0xF0, 0xFF, 0xFF, 0x07, 'a', 0x04}; // 16,777,200 announced
    const Bytes textHead = {0xF0, 0xFF, 0xFF, 0x07, 'a', 'b', 'c'};
    // The run announces 10 bytes and 7 come, four of the text's length and three of its
    // characters, so the element stays unfinished.
    const Bytes runHead = {0x0A, 0xF0, 0xFF, 0xFF, 0x07, 'a', 'b', 'c'}; // one text in a packed run
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1ul << 20));
    for (size_t piece : {size_t(0), size_t(1)}) {
        OneText one;
        std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(one));
        ASSERT_TRUE(dec);
        DecStat st = pz::eNeedMore;
        // Stops as soon as the status is no longer eNeedMore. The step is not limited to the bytes
        // left; 0 (whole) and 1 both end exactly at the end of the record, and another size would
        // have to divide its 8 bytes.
        for (size_t off = 0; off < record.size() && st == pz::eNeedMore;) {
            const size_t n = piece ? piece : record.size();
            BinMem in(const_cast<unsigned char*>(record.data() + off), n, false);
            st = dec->decode(in);
            off += n;
        }
        // Only completion is ruled out.
        EXPECT_NE(st, pz::eDone) << piece;
        EXPECT_EQ(faults.Refused(), 0u) << "record, pieces of " << piece;

        StringA a;
        _CBFieldDecoder<StringA> da(a);
        EXPECT_EQ(Feed(da, pz::eLengthDelimited, textHead, piece).stat, pz::eNeedMore);
        // The part that has arrived can be read as a terminated text before the value is complete.
        EXPECT_STREQ(a.GetPtr(), "abc");
        StringW w;
        _CBFieldDecoder<StringW> dw(w);
        EXPECT_EQ(Feed(dw, pz::eLengthDelimited, textHead, piece).stat, pz::eNeedMore);
        pz::vector<StringA> texts;
        _CBFieldDecoderArray<pz::vector<StringA>, _CBFieldDecoder<StringA>> dr(texts);
        EXPECT_EQ(Feed(dr, pz::eLengthDelimited, runHead, piece).stat, pz::eNeedMore);
        // The unfinished text is not left in the container as an element.
        EXPECT_TRUE(texts.empty());
    }
    EXPECT_EQ(faults.Refused(), 0u);
}

// Texts longer than the first room they take arrive whole in any pieces.
TEST_F(FieldDecodersTest, LongTextsArriveWhole)
{
    std::string text;
    // The alphabet repeats every 26 characters, so a block lost or copied to the wrong place
    // during growth shifts the letters, unless the shift is a multiple of 26.
    for (int k = 0; k < 20000; ++k)
        text += static_cast<char>('a' + k % 26);
    Bytes bytes = {0xA0, 0x9C, 0x01}; // 20,000
    bytes.insert(bytes.end(), text.begin(), text.end());
    // 999 and 4099 make the cuts fall at uneven places relative to any power-of-two buffer size.
    for (size_t piece : {size_t(0), size_t(1), size_t(999), size_t(4099)}) {
        StringA a;
        _CBFieldDecoder<StringA> da(a);
        const FeedResult ra = Feed(da, pz::eLengthDelimited, bytes, piece);
        ASSERT_EQ(ra.stat, pz::eDone) << piece;
        EXPECT_EQ(ra.consumed, bytes.size());
        EXPECT_EQ(std::string(a.GetPtr()), text) << piece;

        StringW w;
        _CBFieldDecoder<StringW> dw(w);
        ASSERT_EQ(Feed(dw, pz::eLengthDelimited, bytes, piece).stat, pz::eDone) << piece;
        // Checked first because the comparison below reads text.size() units from the string. The
        // text is ASCII, so each byte becomes one unit and the lengths agree.
        ASSERT_EQ(w.GetLength(), text.size());
        EXPECT_TRUE(std::equal(text.begin(), text.end(), w.GetPtr())) << piece;
    }
}

// A large blob and byte run fed in small pieces arrive whole (the growth keeps up without a copy
// per piece being observable, but the content must be exact).
TEST_F(FieldDecodersTest, LargeRunsArriveWhole)
{
    Bytes bytes = {0x80, 0x80, 0x04}; // 65,536
    // Multiplying by 7 and keeping the low byte runs through all 256 values in each 256 bytes, so
    // zeros and bytes with the top bit set are covered as well.
    for (int k = 0; k < 65536; ++k)
        bytes.push_back(static_cast<unsigned char>(k * 7));
    BinMem blob;
    _CBFieldDecoder<BinMem> db(blob);
    ASSERT_EQ(Feed(db, pz::eLengthDelimited, bytes, 1000).stat, pz::eDone);
    ASSERT_EQ(blob.GetSize(), 65536);
    // The first three bytes are the length prefix and are not part of the content.
    EXPECT_TRUE(std::equal(bytes.begin() + 3, bytes.end(), blob.GetBuffer()));

    pz::vector<unsigned char> run;
    _CBFieldDecoderArray<pz::vector<unsigned char>, _CBFieldDecoder<unsigned char>> dr(run);
    ASSERT_EQ(Feed(dr, pz::eLengthDelimited, bytes, 999).stat, pz::eDone);
    ASSERT_EQ(run.size(), 65536u);
    EXPECT_TRUE(std::equal(bytes.begin() + 3, bytes.end(), run.begin()));
    // Growth must not go past the announced length; as the size is 65,536 too, the capacity has to
    // match it exactly.
    EXPECT_LE(run.capacity(), 65536u);
}

// A refused allocation fails the field and clears the container's flag.
TEST_F(FieldDecodersTest, RefusedGrowthFailsAndClearsTheFlag)
{
    pz::vector<unsigned int> items;
    _CBFieldDecoderArray<pz::vector<unsigned int>, _CBFieldDecoder<unsigned int>> d(items);
    {
        // A threshold of 1 refuses any block that is not empty. The inner scope lifts this before
        // the container is examined.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(Feed(d, pz::eLengthDelimited, {0x01, 0x05}, 0).stat, pz::eFailed);
    }
    // With the flag cleared, the failure is reported through the status alone and the container
    // does not stay marked as failed.
    EXPECT_FALSE(items.is_alloc_failed());
    EXPECT_TRUE(items.empty());

    StringA s;
    _CBFieldDecoder<StringA> ds(s);
    // Begins once the string and its decoder exist, so it bears on the feeding and not on their
    // construction.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    EXPECT_EQ(Feed(ds, pz::eLengthDelimited, {0x02, 'a', 'b'}, 0).stat, pz::eFailed);
}

// Every registration form in one record, whole and one byte per call in a new stream object;
// field 1 comes twice and the last value wins.
struct FieldKinds {
    StringA a;
    StringW w;
    float f = 0;
    double x = 0;
    bool b = false;
    float narrowed = 0;
    pz::vector<int> ints;
    pz::vector<float> floats;
    // Two slots are registered; the third holds 99 to reveal a write behind them.
    unsigned int fixed[3] = {0, 0, 99};
    pz::StructInfoDecoder info;
    pz::TextA<4> code;
    pz::vector<unsigned char> raw;
    // Counts the calls of end(), which must come once per record however it is cut.
    int records = 0;
    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& d)
    {
        using pz::StructDecoder;
        // Registrations are chained with &&, so the first one refused ends the chain and map()
        // returns false. The casts read doubles from the wire and store floats.
        return d.add<StringA>(1, a) && d.add<StringW>(2, w) && d.add<float>(3, f) && d.add<double>(4, x) &&
               d.add<bool>(5, b) && d.add(6, StructDecoder::PCastVal<double, float>(narrowed)) &&
               d.add_array(7, ints) && d.add_array(8, StructDecoder::PCastVal<double, pz::vector<float>>(floats)) &&
               d.add_array<unsigned int>(9, fixed, 2) && d.add<pz::StructInfoDecoder>(10, info) &&
               d.add<pz::TextA<4>>(11, code) && d.add_array(12, raw);
    }
    bool end()
    {
        ++records;
        return true;
    }
};

TEST_F(FieldDecodersTest, RecordOfEveryRegistrationForm)
{
    // Each tag is (field << 3) | wire type: 0x1D is field 3 with type 5 (four bytes), 0x31 is
    // field 6 with type 1 (eight bytes), and 0x62 is field 12 with type 2 (length first).
    const Bytes record = {0x03,                                                    // start
                          0x0A, 0x02, 'h', 'i',                                    // 1 StringA
                          0x12, 0x02, 0xC3, 0xA9,                                  // 2 StringW
                          0x1D, 0x00, 0x00, 0x80, 0x3F,                            // 3 float
                          0x21, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,                      // 4 double
                          0x28, 0x01,                                              // 5 bool
                          0x31, 0x9C, 0x75, 0x00, 0x88, 0x3C, 0xE4, 0x37, 0x7E,    // 6 double as float
                          0x3A, 0x03, 0x01, 0x02, 0x03,                            // 7 ints
                          0x42, 0x08, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,                // 8 doubles as floats
                          0x4A, 0x02, 0x05, 0x06,                                  // 9 fixed buffer
                          0x52, 0x02, 0xAA, 0xBB,                                  // 10 position
                          0x5A, 0x02, 'o', 'k',                                    // 11 TextA<4>
                          0x62, 0x02, 0x01, 0x02,                                  // 12 byte run
                          0x0A, 0x01, 'z',                                         // 1 again
                          0x04};
    for (size_t piece : {size_t(0), size_t(1)}) {
        FieldKinds kinds;
        std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(kinds));
        ASSERT_TRUE(dec);
        if (piece == 0) {
            BinMem in(const_cast<unsigned char*>(record.data()), record.size(), false);
            EXPECT_EQ(dec->decode(in), pz::eDone);
            // The bytes before field 10 number 53, its tag and length take two more, and its
            // content therefore begins at 55.
            EXPECT_EQ(kinds.info.m_offset, 55);
        } else {
            for (size_t k = 0; k < record.size(); ++k) {
                // The byte lives in a local variable that is gone after the call, so a decoder
                // that kept a pointer into its input instead of the data would be caught.
                unsigned char byte = record[k];
                BinMem in(&byte, 1, false);
                // The record is complete at its end marker and not a byte earlier, although each
                // of its fields has been closed before.
                EXPECT_EQ(dec->decode(in), k + 1 == record.size() ? pz::eDone : pz::eNeedMore) << k;
            }
        }
        EXPECT_EQ(kinds.records, 1);
        // Field 1 came first as hi and again as z at the end of the record; the later value
        // replaces the earlier one.
        EXPECT_STREQ(kinds.a.GetPtr(), "z");
        EXPECT_EQ(Show(kinds.w), "u'00E9'");
        EXPECT_EQ(kinds.f, 1.0f);
        EXPECT_EQ(kinds.x, 1.5);
        EXPECT_TRUE(kinds.b);
        EXPECT_EQ(Show(kinds.narrowed), "inff");
        EXPECT_EQ(ShowAll(kinds.ints), "{-1, 1, -2}");
        EXPECT_EQ(ShowAll(kinds.floats), "{1.5f}");
        // The run filled both registered slots, and the 99 behind them is unchanged.
        EXPECT_EQ((std::vector<unsigned int>(kinds.fixed, kinds.fixed + 3)), (std::vector<unsigned int>{5, 6, 99}));
        EXPECT_EQ(kinds.info.m_size, 2u);
        EXPECT_STREQ(kinds.code.GetPtr(), "ok");
        EXPECT_EQ(ShowAll(kinds.raw), "{1, 2}");
    }
}

} // namespace

} // namespace FieldDecoders_test
} // namespace
