/*
 * Checks base-128 integer and length-prefixed string encoding through a cursor that borrows write
 * windows from a stream, and the matching integer decoding. The encoding tests script the window
 * sizes through a recording host, then compare the stream's exact bytes once the cursor has gone
 * out of scope and its unused space is returned. The decoding tests run on two stream types and
 * carry the partial value and the group count from call to call, so one value can span several
 * streams.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/CBVarInt.h>
#include <Platform/Strings/DString.h>
#include "WireBytes.h"
#include "support/PlatformFixture.h"

#include <deque>
#include <vector>

namespace {
namespace CBVarInt_test {

namespace {

using qortest::Bytes;
using qortest::Content;


// A memory host that records every window request and cuts the windows it lends to chosen sizes,
// so that a value can be made to straddle two windows.
class WindowHost : public pz::BinMem {
public:
    // A request of 0 leaves the size to the host. Scripted sizes are used first, one per call;
    // once they run out, the request passes through, with 0 turned into 16.
    unsigned long GetWriteBuff(unsigned char** out, unsigned long n) override
    {
        asked.push_back(n);
        unsigned long size = n;
        if (!sizes.empty()) {
            size = sizes.front();
            sizes.pop_front();
            // A scripted size never exceeds a nonzero request: with 2 scripted and 1 asked, 1 is
            // lent.
            if (n && n < size)
                size = n;
        } else if (size == 0) {
            size = 16;
        }
        // Only a scripted 0 gets here. The pointer left behind is not null, so a caller has to
        // judge refusal by the returned count.
        if (size == 0) {
            *out = reinterpret_cast<unsigned char*>(this); // a refusing host may leave anything here
            return 0;
        }
        return pz::BinMem::GetWriteBuff(out, size);
    }
    std::vector<unsigned long> asked;
    std::deque<unsigned long> sizes;
};

class CBVarInt : public qortest::PlatformTest {};

TEST_F(CBVarInt, EncodeIntWritesBase128Groups)
{
    // Groups go out low seven bits first, with 0x80 set on all but the last: 300 is 2 * 128 + 44,
    // giving 0x2C | 0x80 = 0xAC, then 0x02. A 64-bit value needs ten bytes, as nine groups cover
    // only 63 bits.
    struct Case {
        unsigned long v;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16384, {0x80, 0x80, 0x01}},
        {0xFFFFFFFFul, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {~0ul, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const Case& c : cases) {
        pz::BinMem out;
        {
            pz::_CBStream cursor(&out);
            ASSERT_TRUE(pz::_CBEncodeInt(cursor, c.v));
            // Values that fit 32 bits are encoded again as unsigned int, so the expected bytes
            // appear twice.
            if (c.v <= 0xFFFFFFFFul) {
                ASSERT_TRUE(pz::_CBEncodeInt(cursor, static_cast<unsigned int>(c.v)));
            }
        }
        Bytes expect = c.bytes;
        if (c.v <= 0xFFFFFFFFul)
            expect.insert(expect.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(Content(out), expect) << c.v << ": the unused window is given back";
    }
    pz::BinMem out;
    {
        pz::_CBStream cursor(&out);
        ASSERT_TRUE(pz::_CBEncodeInt(cursor, static_cast<unsigned char>(255)));
        ASSERT_TRUE(pz::_CBEncodeInt(cursor, 1000L));
    }
    // 1000 is 7 * 128 + 104, hence 0xE8 then 0x07.
    EXPECT_EQ(Content(out), (Bytes{0xFF, 0x01, 0xE8, 0x07}));
}

TEST_F(CBVarInt, EncodeIntContinuesInANewWindow)
{
    WindowHost host;
    // The first window holds only 0xAC, so 0x02 opens the second; rollback then returns the 7
    // unused bytes of the 9 lent.
    host.sizes = {1, 8};
    {
        pz::_CBStream cursor(&host);
        ASSERT_TRUE(pz::_CBEncodeInt(cursor, 300u));
        EXPECT_EQ(host.asked, (std::vector<unsigned long>{0, 0}));
        EXPECT_EQ(host.GetSize(), 9) << "both windows are lent";
        EXPECT_TRUE(cursor.rollback());
    }
    EXPECT_EQ(Content(host), (Bytes{0xAC, 0x02}));
}

TEST_F(CBVarInt, EncodeStringCopiesWindowByWindow)
{
    WindowHost host;
    // One byte takes the length, then the text is split 2, 2 and 1, the last window being cut to
    // the single byte still asked for.
    host.sizes = {1, 2, 2, 2};
    {
        pz::_CBStream cursor(&host);
        ASSERT_TRUE(pz::_CBEncodeVal(cursor, pz::StringA("hello")));
    }
    EXPECT_EQ(host.asked, (std::vector<unsigned long>{0, 5, 3, 1})) << "each window asked with the count still to copy";
    EXPECT_EQ(Content(host), (Bytes{0x05, 'h', 'e', 'l', 'l', 'o'}));

    pz::BinMem out;
    {
        pz::_CBStream cursor(&out);
        ASSERT_TRUE(pz::_CBEncodeVal(cursor, pz::StringA()));
        pz::StringA withNul("ab");
        // This puts a NUL inside a two-character string, so the length written must be 1, not 2.
        withNul.GetPtr()[1] = 0;
        ASSERT_TRUE(pz::_CBEncodeVal(cursor, withNul));
    }
    EXPECT_EQ(Content(out), (Bytes{0x00, 0x01, 'a'})) << "only the characters before the first NUL";
}

TEST_F(CBVarInt, RefusedWindowFailsAndKeepsWhatWasWritten)
{
    WindowHost host;
    // The first two values fill the two-byte window; the third needs another and is refused.
    host.sizes = {2, 0};
    {
        pz::_CBStream cursor(&host);
        ASSERT_TRUE(pz::_CBEncodeInt(cursor, 1u));
        ASSERT_TRUE(pz::_CBEncodeInt(cursor, 2u));
        EXPECT_FALSE(pz::_CBEncodeInt(cursor, 3u));
    }
    EXPECT_EQ(Content(host), (Bytes{0x01, 0x02}));

    WindowHost refusing;
    refusing.sizes = {0};
    {
        pz::_CBStream cursor(&refusing);
        EXPECT_FALSE(pz::_CBEncodeVal(cursor, pz::StringA("x")));
    }
    EXPECT_EQ(refusing.GetSize(), 0);

    // An owned memory stream that cannot grow refuses the window too.
    pz::BinMem grow(4);
    {
        pz::_CBStream cursor(&grow);
        ASSERT_TRUE(pz::_CBEncodeInt(cursor, 0xFFFFFFFu)); // four bytes: exactly the first block
        // Faults start only after the first block is filled, so it is the growth that fails.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(pz::_CBEncodeInt(cursor, 1u));
    }
    EXPECT_EQ(Content(grow), (Bytes{0xFF, 0xFF, 0xFF, 0x7F}));
}

// Plain memory streams are parsed in place, other streams byte by byte through their reads: a
// stream derived from BinMem takes the second road, and both must agree to the byte.
class ReadByByteMem : public pz::BinMem {
public:
    using pz::BinMem::BinMem;
};

template <class S> class CBVarIntRead : public qortest::PlatformTest {};
using CBVarIntStreams = ::testing::Types<pz::BinMem, ReadByByteMem>;
TYPED_TEST_SUITE(CBVarIntRead, CBVarIntStreams);

TYPED_TEST(CBVarIntRead, DecodeIntResumesAcrossPieces)
{
    // The caller holds all resume state. A zero group count starts a new value, so the 77 must not
    // leak into the result: 0x80 adds 0 and leaves one group counted, then 0x01 shifted by 7 gives
    // 128.
    unsigned int v = 77, groups = 0;
    unsigned char first[] = {0x80};
    TypeParam a(first, 1, false);
    EXPECT_EQ(pz::_CBDecodeInt(a, v, groups), pz::eNeedMore);
    EXPECT_EQ(groups, 1u);
    unsigned char second[] = {0x01, 0x55};
    TypeParam b(second, 2, false);
    EXPECT_EQ(pz::_CBDecodeInt(b, v, groups), pz::eDone);
    EXPECT_EQ(v, 128u);
    EXPECT_EQ(b.Tell(), 1) << "stops right after the value";

    // One byte per piece, each piece a new stream.
    const unsigned char bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    v = 1, groups = 0;
    // Four pieces end with the continuation bit set and ask for more; the fifth supplies bits 28
    // to 31.
    for (size_t i = 0; i < sizeof bytes; ++i) {
        unsigned char one = bytes[i];
        TypeParam piece(&one, 1, false);
        EXPECT_EQ(pz::_CBDecodeInt(piece, v, groups), i + 1 < sizeof bytes ? pz::eNeedMore : pz::eDone) << i;
    }
    EXPECT_EQ(v, 0xFFFFFFFFu);

    TypeParam empty;
    // Even without any input, starting a new value clears the old 5.
    v = 5, groups = 0;
    EXPECT_EQ(pz::_CBDecodeInt(empty, v, groups), pz::eNeedMore);
    EXPECT_EQ(v, 0u);
}

// A hostile input of continuation bytes fails once the longest encoding of the target is consumed,
// also when it arrives in pieces, and stays failed.
TYPED_TEST(CBVarIntRead, DecodeIntStopsAfterTheLongestEncoding)
{
    Bytes hostile(1000, 0x80);
    unsigned int v = 0, groups = 0;
    TypeParam s(hostile.data(), hostile.size(), false);
    // Five groups are enough for 32 bits, so the fifth byte still carrying a continuation bit is
    // the failure point.
    EXPECT_EQ(pz::_CBDecodeInt(s, v, groups), pz::eFailed);
    EXPECT_EQ(s.Tell(), 5);
    EXPECT_EQ(pz::_CBDecodeInt(s, v, groups), pz::eFailed);
    EXPECT_EQ(s.Tell(), 5) << "nothing more is read";

    // The limit counts groups across pieces: three from the first stream leave room for two from
    // the second.
    groups = 0;
    TypeParam p1(hostile.data(), 3, false), p2(hostile.data(), 3, false);
    EXPECT_EQ(pz::_CBDecodeInt(p1, v, groups), pz::eNeedMore);
    EXPECT_EQ(pz::_CBDecodeInt(p2, v, groups), pz::eFailed);
    EXPECT_EQ(p2.Tell(), 2);

    unsigned long wide = 0;
    groups = 0;
    TypeParam w(hostile.data(), hostile.size(), false);
    EXPECT_EQ(pz::_CBDecodeInt(w, wide, groups), pz::eFailed);
    EXPECT_EQ(w.Tell(), 10);

    // The limit is inclusive: a tenth byte without the continuation bit completes the value.
    unsigned char longest[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    groups = 0;
    TypeParam ok(longest, sizeof longest, false);
    EXPECT_EQ(pz::_CBDecodeInt(ok, wide, groups), pz::eDone);
    EXPECT_EQ(wide, ~0ul);
}

} // namespace

} // namespace CBVarInt_test
} // namespace
