#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {
namespace NestedDecoders_test {

using pz::DecStat;
using pz::StructDecoder;

namespace {

using Bytes = std::vector<unsigned char>;
using Pairs = pz::vector<pz::pair<unsigned int, unsigned int>>;
using PairIt = Pairs::iterator;

class NestedDecodersTest : public qortest::PlatformTest {};

// Hands wire to dec in pieces of step bytes (0: whole), each in a stream object of its own; the
// result of the last call made (decoding stops at eFailed).
DecStat Feed(StructDecoder& dec, const Bytes& wire, size_t step)
{
    if (step == 0)
        step = wire.size();
    DecStat st = pz::eNeedMore;
    for (size_t at = 0; at < wire.size(); at += step) {
        const size_t n = wire.size() - at < step ? wire.size() - at : step;
        pz::BinMem piece(const_cast<unsigned char*>(wire.data() + at), static_cast<unsigned long>(n), false);
        st = dec.decode(piece);
        if (st == pz::eFailed)
            break;
    }
    return st;
}

// A main record: a repeated record of two unsigned numbers under field 3, one rectangle under
// field 4, a vector of doubles held by shared pointer under field 5 and a number under field 2.
struct Rec {
    Pairs items;
    unsigned int u = 0;
    pz::Envelope<int> box;
    pz::shared_ptr<pz::Vec2<int>> point;

    // The element functions; each may stay empty.
    pz::function<bool, StructDecoder&, PairIt> mapItem;
    pz::function<bool, PairIt> endItem;
    pz::function<bool, PairIt, bool&> beginItem;
    pz::function<bool, StructDecoder&, pz::Envelope<int>&> mapBox;
    pz::function<bool, StructDecoder&, pz::Vec2<int>&> mapPoint;

    bool clearItems = false; // each record starts with no elements (the capacity stays)

    bool begin(bool&)
    {
        if (clearItems)
            items.clear();
        return true;
    }
    bool map(StructDecoder& d)
    {
        return d.add<unsigned int>(2, u) && d.add_struct_array<Pairs>(3, items, mapItem, endItem, beginItem) &&
               d.add_struct<pz::Envelope<int>>(4, box, mapBox) &&
               (!point || d.add_struct<pz::Vec2<int>>(5, point, mapPoint));
    }
    bool end() { return true; }
};

// Binds an element's two numbers to fields 1 and 2.
bool MapPair(StructDecoder& d, PairIt it)
{
    return d.add<unsigned int>(1, it->first) && d.add<unsigned int>(2, it->second);
}

Bytes Pair(unsigned int a, unsigned int b)
{
    // a and b below 128: one byte each.
    return {0x1A, 0x04, 0x08, static_cast<unsigned char>(a), 0x10, static_cast<unsigned char>(b)};
}

Bytes Record(std::initializer_list<Bytes> fields)
{
    Bytes wire{0x03};
    for (const Bytes& f : fields)
        wire.insert(wire.end(), f.begin(), f.end());
    wire.push_back(0x04);
    return wire;
}

TEST_F(NestedDecodersTest, OccurrencesWithoutFunctionsAppendFreshElements)
{
    // Three occurrences, the last one empty; the element already held stays first.
    const Bytes wire = Record({Pair(5, 6), {0x1A, 0x02, 0x08, 0x07}, {0x1A, 0x00}});
    for (size_t step : {0, 1, 3}) {
        Rec rec;
        rec.items.push_back(pz::pair<unsigned int, unsigned int>(9, 9));
        pz::shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
        ASSERT_TRUE(dec);
        ASSERT_EQ(Feed(*dec, wire, step), pz::eDone) << step;
        ASSERT_EQ(rec.items.size(), 4u) << step;
        EXPECT_EQ(rec.items[0].first, 9u);
        for (size_t k = 1; k < 4; ++k)
            EXPECT_TRUE(rec.items[k].first == 0 && rec.items[k].second == 0) << step << " " << k;
    }
}

// How the element's begin function behaves in a case of the table below.
enum class BeginMode { Accept, Refuse, RefuseAndSkip, Skip, RefuseMap, RefuseEnd };

TEST_F(NestedDecodersTest, HooksRefusalsAndSkips)
{
    struct Case {
        const char* name;
        BeginMode mode;
        Bytes wire;
        DecStat result;
        int begins, maps, ends;
        size_t elements;
        unsigned int first; // of the last element, when there is one
        unsigned int u;     // the parent's own field after the record
    };
    const Case cases[] = {
        {"count 0 runs its hooks", BeginMode::Accept, Record({{0x1A, 0x00}, {0x10, 0x07}}), pz::eDone, 1, 1, 1, 1, 0, 7},
        {"fields of the element", BeginMode::Accept, Record({Pair(5, 6), {0x10, 0x07}}), pz::eDone, 1, 1, 1, 1, 5, 7},
        {"begin refuses, element kept", BeginMode::Refuse, Record({Pair(5, 6)}), pz::eFailed, 1, 0, 0, 1, 0, 0},
        {"refuse and skip removes it", BeginMode::RefuseAndSkip, Record({Pair(5, 6)}), pz::eFailed, 1, 0, 0, 0, 0, 0},
        {"map refuses before any field", BeginMode::RefuseMap, Record({Pair(5, 6)}), pz::eFailed, 1, 1, 0, 1, 0, 0},
        {"end refuses", BeginMode::RefuseEnd, Record({Pair(5, 6)}), pz::eFailed, 1, 1, 1, 1, 5, 0},
        {"skipped record, parent goes on", BeginMode::Skip, Record({Pair(5, 6), {0x10, 0x07}}), pz::eDone, 1, 0, 0, 0, 0, 7},
    };
    for (const Case& c : cases) {
        for (size_t step : {0, 1}) {
            Rec rec;
            int begins = 0, maps = 0, ends = 0;
            const BeginMode mode = c.mode;
            rec.beginItem = [&begins, mode](PairIt, bool& skip) {
                ++begins;
                skip = mode == BeginMode::RefuseAndSkip || mode == BeginMode::Skip;
                return mode != BeginMode::Refuse && mode != BeginMode::RefuseAndSkip;
            };
            rec.mapItem = [&maps, mode](StructDecoder& d, PairIt it) {
                ++maps;
                return mode != BeginMode::RefuseMap && MapPair(d, it);
            };
            rec.endItem = [&ends, mode](PairIt) {
                ++ends;
                return mode != BeginMode::RefuseEnd;
            };
            pz::shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
            ASSERT_TRUE(dec);
            EXPECT_EQ(Feed(*dec, c.wire, step), c.result) << c.name << " " << step;
            EXPECT_EQ(begins, c.begins) << c.name << " " << step;
            EXPECT_EQ(maps, c.maps) << c.name << " " << step;
            EXPECT_EQ(ends, c.ends) << c.name << " " << step;
            ASSERT_EQ(rec.items.size(), c.elements) << c.name << " " << step;
            if (c.elements) {
                EXPECT_EQ(rec.items.back().first, c.first) << c.name << " " << step;
            }
            EXPECT_EQ(rec.u, c.u) << c.name << " " << step;
        }
    }
}

// A begin that leaves out one occurrence leaves out that one only: the next starts at begin again.
TEST_F(NestedDecodersTest, SkipLeavesOutThatOccurrenceOnly)
{
    const Bytes wire = Record({Pair(1, 2), Pair(3, 4), Pair(5, 6)});
    for (size_t step : {0, 1, 2}) {
        Rec rec;
        int begins = 0;
        rec.beginItem = [&begins](PairIt, bool& skip) {
            skip = ++begins == 1;
            return true;
        };
        rec.mapItem = MapPair;
        pz::shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
        ASSERT_EQ(Feed(*dec, wire, step), pz::eDone) << step;
        EXPECT_EQ(begins, 3) << step;
        ASSERT_EQ(rec.items.size(), 2u) << step;
        EXPECT_TRUE(rec.items[0].first == 3 && rec.items[0].second == 4) << step;
        EXPECT_TRUE(rec.items[1].first == 5 && rec.items[1].second == 6) << step;
    }
}

// The vector reallocates many times while the repeated field arrives cut at random points; every
// element gets its own numbers.
TEST_F(NestedDecodersTest, GrowingVectorFillsTheRightElement)
{
    Bytes wire{0x03};
    for (unsigned int k = 0; k < 60; ++k) {
        const Bytes one = Pair(k, (k * 7 + 1) % 128);
        wire.insert(wire.end(), one.begin(), one.end());
    }
    wire.push_back(0x04);
    std::mt19937 random(25);
    for (int round = 0; round < 20; ++round) {
        Rec rec;
        rec.mapItem = MapPair;
        pz::shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
        DecStat st = pz::eNeedMore;
        for (size_t at = 0; at < wire.size();) {
            const size_t n = std::min<size_t>(wire.size() - at, 1 + random() % 9);
            pz::BinMem piece(wire.data() + at, static_cast<unsigned long>(n), false);
            st = dec->decode(piece);
            ASSERT_NE(st, pz::eFailed) << round << " at " << at;
            at += n;
        }
        ASSERT_EQ(st, pz::eDone) << round;
        ASSERT_EQ(rec.items.size(), 60u) << round;
        for (unsigned int k = 0; k < 60; ++k)
            ASSERT_TRUE(rec.items[k].first == k && rec.items[k].second == (k * 7 + 1) % 128) << round << " " << k;
    }
}

// A field that the first element's map registered and the later ones' did not is passed over in
// the later occurrences: its decoder still points into the first element, which a growing vector
// has moved (and which a reserved one would let it overwrite).
TEST_F(NestedDecodersTest, FieldLeftOutOfTheMapIsPassedOver)
{
    const Bytes wire = Record({Pair(1, 2), Pair(3, 4), Pair(5, 6)});
    for (size_t step : {0, 1}) {
        for (size_t reserved : {0, 8}) {
            Rec rec;
            rec.items.reserve(reserved);
            Rec* owner = &rec;
            rec.mapItem = [owner](StructDecoder& d, PairIt it) {
                return d.add<unsigned int>(1, it->first) && (owner->items.size() > 1 || d.add<unsigned int>(2, it->second));
            };
            pz::shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
            ASSERT_EQ(Feed(*dec, wire, step), pz::eDone) << step;
            ASSERT_EQ(rec.items.size(), 3u);
            EXPECT_TRUE(rec.items[0].first == 1 && rec.items[0].second == 2) << step;
            EXPECT_TRUE(rec.items[1].first == 3 && rec.items[1].second == 0) << step;
            EXPECT_TRUE(rec.items[2].first == 5 && rec.items[2].second == 0) << step;
        }
    }
}

// Two occurrences of one object's field: the members of both, the later value where both carry one.
TEST_F(NestedDecodersTest, OccurrencesMergeIntoOneObject)
{
    const Bytes wire = Record({
        {0x22, 0x04, 0x08, 0x02, 0x10, 0x04}, // left 1, top 2
        {0x22, 0x04, 0x10, 0x0E, 0x18, 0x06}, // top 7, right 3
        {0x2A, 0x02, 0x08, 0x02}, // x 1
        {0x2A, 0x02, 0x10, 0x04}, // y 2
    });
    for (size_t step : {0, 1}) {
        Rec rec;
        rec.mapBox = [](StructDecoder& d, pz::Envelope<int>& e) {
            return d.add<int>(1, e.left) && d.add<int>(2, e.top) && d.add<int>(3, e.right) && d.add<int>(4, e.bottom);
        };
        rec.point = pz::make_shared<pz::Vec2<int>>(-1, -1);
        rec.mapPoint = [](StructDecoder& d, pz::Vec2<int>& v) { return d.add<int>(1, v.x) && d.add<int>(2, v.y); };
        pz::shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
        ASSERT_EQ(Feed(*dec, wire, step), pz::eDone) << step;
        EXPECT_EQ(rec.box.left, 1);
        EXPECT_EQ(rec.box.top, 7);
        EXPECT_EQ(rec.box.right, 3);
        EXPECT_EQ(rec.box.bottom, 0);
        EXPECT_EQ(rec.point->x, 1);
        EXPECT_EQ(rec.point->y, 2);
        // The nested decoder holds the object too.
        EXPECT_EQ(rec.point.use_count(), 2);
        dec.reset();
        EXPECT_EQ(rec.point.use_count(), 1);
    }
}

// One set of nested and field decoders serves every record and element: warm, the decoder takes
// nothing from the heap or its block allocator.
TEST_F(NestedDecodersTest, WarmRecordsAllocateNothing)
{
    Rec rec;
    rec.clearItems = true;
    rec.items.reserve(4);
    rec.mapItem = MapPair;
    rec.mapBox = [](StructDecoder& d, pz::Envelope<int>& e) { return d.add<int>(1, e.left) && d.add<int>(4, e.bottom); };
    const Bytes wire = Record({Pair(1, 2), {0x22, 0x02, 0x20, 0x06}, Pair(3, 4), Pair(5, 6)});
    pz::shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
    ASSERT_EQ(Feed(*dec, wire, 0), pz::eDone);
    const unsigned long used = dec->block_allocator()->GetTotalAllocSize();
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    for (int k = 0; k < 50; ++k)
        ASSERT_EQ(Feed(*dec, wire, 1 + k % 5), pz::eDone) << k;
    EXPECT_EQ(faults.Refused(), 0u);
    EXPECT_EQ(dec->block_allocator()->GetTotalAllocSize(), used);
    ASSERT_EQ(rec.items.size(), 3u);
    EXPECT_TRUE(rec.items[2].first == 5 && rec.items[2].second == 6);
    EXPECT_EQ(rec.box.bottom, 3);
}

// A container that cannot take the element fails the decoding, with its failure flag cleared.
TEST_F(NestedDecodersTest, ElementWithoutMemoryFails)
{
    Rec rec;
    rec.clearItems = true;
    rec.mapItem = MapPair;
    const Bytes wire = Record({Pair(1, 2)});
    pz::shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
    ASSERT_EQ(Feed(*dec, wire, 0), pz::eDone);
    rec.items.truncate(0);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(Feed(*dec, wire, 0), pz::eFailed);
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_TRUE(rec.items.empty());
    EXPECT_FALSE(rec.items.is_alloc_failed());
    dec->reset();
    EXPECT_EQ(Feed(*dec, wire, 0), pz::eDone);
    ASSERT_EQ(rec.items.size(), 1u);
    EXPECT_EQ(rec.items[0].second, 2u);
}

// A record type that registers itself inside itself: the input decides how deep the decode calls
// go, up to the level limit.
struct Tree {
    unsigned int deepest = 0;
    unsigned int level = 0;
    pz::function<bool, StructDecoder&, Tree&> mapLevel;
    pz::function<bool, Tree&> endLevel;
    pz::function<bool, Tree&, bool&> beginLevel;

    Tree()
    {
        mapLevel = [this](StructDecoder& d, Tree& t) { return d.add_struct<Tree>(1, t, mapLevel, endLevel, beginLevel); };
        beginLevel = [](Tree& t, bool&) {
            if (++t.level > t.deepest)
                t.deepest = t.level;
            return true;
        };
        endLevel = [](Tree& t) {
            --t.level;
            return true;
        };
    }
    bool begin(bool&) { return true; }
    bool map(StructDecoder& d) { return mapLevel(d, *this); }
    bool end() { return true; }
};

void PutVarInt(Bytes& out, size_t n)
{
    for (; n >= 0x80; n >>= 7)
        out.push_back(static_cast<unsigned char>((n & 0x7F) | 0x80));
    out.push_back(static_cast<unsigned char>(n));
}

// levels records inside one another under field 1, the innermost empty.
Bytes Nested(unsigned int levels)
{
    // content[k]: the byte count of the record k levels above the innermost.
    std::vector<size_t> content(levels, 0);
    for (unsigned int k = 1; k < levels; ++k) {
        Bytes count;
        PutVarInt(count, content[k - 1]);
        content[k] = 1 + count.size() + content[k - 1];
    }
    Bytes wire{0x03};
    for (unsigned int k = levels; k-- > 0;) {
        wire.push_back(0x0A);
        PutVarInt(wire, content[k]);
    }
    wire.push_back(0x04);
    return wire;
}

TEST_F(NestedDecodersTest, InputCannotNestBeyondTheLevelLimit)
{
    struct Case {
        unsigned int levels;
        DecStat result;
    };
    const Case cases[] = {{pz::kCBMaxNestedLevels, pz::eDone}, {pz::kCBMaxNestedLevels + 1, pz::eFailed}, {5000, pz::eFailed}};
    for (const Case& c : cases) {
        for (size_t step : {0, 7}) {
            Tree tree;
            pz::shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Tree>(tree);
            EXPECT_EQ(Feed(*dec, Nested(c.levels), step), c.result) << c.levels << " " << step;
            EXPECT_LE(tree.deepest, pz::kCBMaxNestedLevels) << c.levels;
            if (c.result == pz::eDone) {
                EXPECT_EQ(tree.deepest, c.levels);
            }
        }
    }
}

// Nested records registered with free functions: every record's map names one of two, and each
// record must be read by the one its map named; a warm decoder then reads records without a heap
// allocation, as no function is made anew for a registration that passes the function it holds.
struct FreeRec {
    pz::Vec2<int> point;
    pz::shared_ptr<pz::Vec2<int>> held = pz::make_shared<pz::Vec2<int>>(0, 0);
    bool swapped = false; // field 1 of the nested records goes to y
    static bool MapXY(StructDecoder& d, pz::Vec2<int>& v) { return d.add<int>(1, v.x) && d.add<int>(2, v.y); }
    static bool MapYX(StructDecoder& d, pz::Vec2<int>& v) { return d.add<int>(1, v.y) && d.add<int>(2, v.x); }
    bool begin(bool&)
    {
        point = pz::Vec2<int>(0, 0);
        *held = pz::Vec2<int>(0, 0);
        return true;
    }
    bool map(StructDecoder& d)
    {
        auto* m = swapped ? &MapYX : &MapXY;
        return d.add_struct<pz::Vec2<int>>(4, point, m) && d.add_struct<pz::Vec2<int>>(5, held, m, nullptr, nullptr);
    }
    bool end() { return true; }
};

TEST_F(NestedDecodersTest, RecordsRegisteredWithFreeFunctionsFollowTheirMap)
{
    // 03 | 22 04 08 02 10 04 (field 4: 1, 2) | 2A 04 08 06 10 08 (field 5: 3, 4) | 04
    const Bytes wire = {0x03, 0x22, 0x04, 0x08, 0x02, 0x10, 0x04, 0x2A, 0x04, 0x08, 0x06, 0x10, 0x08, 0x04};
    FreeRec rec;
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(rec));
    for (bool swapped : {false, true, true, false}) {
        rec.swapped = swapped;
        ASSERT_EQ(Feed(*dec, wire, 0), pz::eDone) << swapped;
        EXPECT_EQ(rec.point, swapped ? pz::Vec2<int>(2, 1) : pz::Vec2<int>(1, 2)) << swapped;
        EXPECT_EQ(*rec.held, swapped ? pz::Vec2<int>(4, 3) : pz::Vec2<int>(3, 4)) << swapped;
    }
    qortest::ScopedHeapFaults refuseAll(qortest::ScopedHeapFaults::AtLeast(0));
    EXPECT_EQ(Feed(*dec, wire, 3), pz::eDone);
    EXPECT_EQ(rec.point, pz::Vec2<int>(1, 2));
    EXPECT_EQ(refuseAll.Refused(), 0u);
}

} // namespace

} // namespace NestedDecoders_test
} // namespace
