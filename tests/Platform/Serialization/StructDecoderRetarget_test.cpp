// One main decoder over a holder whose record changes between structs, as the shared record
// decoders do: each struct's fields land in the record bound at its start, whether that is the
// record of the struct before (the decoders stay bound) or another one (they are rebound), for
// every field decoder kind the records use: var-ints, fixed widths and casts.
#include <Platform/Serialization/StructDecoder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using pz::BinMem;
using pz::StructDecoder;

class StructDecoderRetarget : public qortest::PlatformTest {};

struct TRecord {
    long stamp = 0;
    double value = 0;
    int kind = 0; // read as a signed byte
    int ends = 0;
};

struct THolder {
    TRecord* target = nullptr;
    bool begin(bool&) { return true; }
    bool map(StructDecoder& d)
    {
        d.add(1, target->stamp);
        d.add(2, target->value);
        d.add(3, StructDecoder::PCastVal<signed char, int>(target->kind));
        return true;
    }
    bool end()
    {
        ++target->ends;
        return true;
    }
};

// One struct of the three fields, encoded by our encoder.
std::vector<unsigned char> Struct(long stamp, double value, signed char kind)
{
    BinMem mem;
    {
        pz::StructEncoder encoder{pz::shared_ptr<pz::Stream>()};
        encoder.begin();
        encoder.encode(1, stamp);
        encoder.encode(2, value);
        encoder.encode(3, kind);
        encoder.end();
        const BinMem& out = encoder.GetMem();
        mem.Write(out.GetBuffer(), static_cast<unsigned long>(out.GetSize()));
    }
    return std::vector<unsigned char>(mem.GetBuffer(), mem.GetBuffer() + mem.GetSize());
}

TEST_F(StructDecoderRetarget, EachStructFillsTheRecordBoundAtItsStart)
{
    TRecord a, b;
    THolder holder;
    std::unique_ptr<StructDecoder> decoder(StructDecoder::create(holder));
    ASSERT_TRUE(decoder);
    struct TStep {
        TRecord* into;
        long stamp;
        double value;
        signed char kind;
    };
    // The same record twice (bound already), another one, back to the first.
    const TStep steps[] = {
        {&a, 1000, 1.5, -1}, {&a, -7, -2.25, 19}, {&b, 42, 1e300, -128}, {&a, 5, 0.0, 127}, {&b, 6, -0.5, 0},
    };
    TRecord expectA, expectB;
    for (const TStep& s : steps) {
        holder.target = s.into;
        const std::vector<unsigned char> bytes = Struct(s.stamp, s.value, s.kind);
        BinMem in(const_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
        ASSERT_EQ(decoder->decode_all(in), pz::eDone);
        TRecord& expect = s.into == &a ? expectA : expectB;
        expect.stamp = s.stamp;
        expect.value = s.value;
        expect.kind = s.kind;
        ++expect.ends;
        for (const TRecord* r : {&a, &b}) {
            const TRecord& e = r == &a ? expectA : expectB;
            EXPECT_EQ(r->stamp, e.stamp) << s.stamp;
            EXPECT_EQ(r->value, e.value) << s.stamp;
            EXPECT_EQ(r->kind, e.kind) << s.stamp;
            EXPECT_EQ(r->ends, e.ends) << s.stamp;
        }
    }
}

} // namespace
