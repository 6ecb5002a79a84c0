#include <Platform/Serialization/StructDecoder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using pz::BinMem;
using pz::DecStat;
using pz::StructDecoder;
using pz::eDone;
using pz::eFailed;
using pz::eNeedMore;

namespace {

using Bytes = std::vector<unsigned char>;

class StructDecoderTest : public qortest::PlatformTest {};

BinMem Over(const Bytes& bytes)
{
    return BinMem(const_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
}

// A record that counts its hooks; field 1 is an unsigned int, field 3 a nested struct decoded by
// a Nested decoder when nested is set.
struct Rec {
    int begins = 0, maps = 0, ends = 0;
    bool skip = false, refuseMap = false, refuseEnd = false, nested = false;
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
    Nested(pz::BlockAllocMgr::PAllocator* arena, Rec& rec, bool skipFirst)
        : StructDecoder(arena), m_rec(&rec), m_skipFirst(skipFirst)
    {
    }
    void rebind(pz::BlockAllocMgr::PAllocator*, Rec& rec, bool skipFirst)
    {
        restart();
        m_rec = &rec;
        m_skipFirst = skipFirst;
        ++rebinds;
    }
    bool begin_struct(bool& skip) override
    {
        skip = m_skipFirst && m_rec->innerBegins == 0;
        ++m_rec->innerBegins;
        return true;
    }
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

bool Rec::map(StructDecoder& d)
{
    ++maps;
    if (!d.add<unsigned int>(1, x))
        return false;
    if (nested && !d.add_decoder<Nested>(3, d.block_allocator(), *this, skip))
        return false;
    return !refuseMap;
}

// One piece at a time, each in a stream object of its own; the results in order.
std::vector<DecStat> DecodeInPieces(StructDecoder& dec, const Bytes& wire, size_t piece)
{
    std::vector<DecStat> results;
    for (size_t at = 0; at < wire.size(); at += piece) {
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
    const Bytes wire = {0x03, 0x08, 0x96, 0x01, 0x04};
    Rec rec;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    const std::vector<DecStat> got = DecodeInPieces(*dec, wire, 1);
    EXPECT_EQ(got, (std::vector<DecStat>{eNeedMore, eNeedMore, eNeedMore, eNeedMore, eDone}));
    EXPECT_EQ(rec.x, 150u);
    EXPECT_EQ(rec.ends, 1);
}

} // namespace
