/*
 * Checks the four kinds of search area, rectangle, circle, polygon and tile list, from production
 * through geometry to their encoded bytes and back. Small converters turn the library's envelopes,
 * points and tiles into standard vectors, so that whole values can be compared at once. Areas are
 * made by the static producers or by decoding bytes into a record that is then turned into an area
 * of the given type. The type number is not part of the bytes, so encoder and decoder must agree
 * on it separately. The last test repeats production and decoding while heap requests are refused.
 */
#include <Engine/Searching/AtomicSearchObj.h>

#include "../../support/PlatformFixture.h"
#include "../../support/SearchAreaCodec.h"
#include "../../support/SpacedHex.h"
#include "../../support/VtableSlot.h"

#include <DBTools/WGS84Utils.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace SearchArea_test {
namespace {

using ISearchArea = TSearchInput::ISearchArea;
using qortest::AreaBytes;
using qortest::DecodeArea;
using qortest::SpacedHex;
using qortest::TArea;

class SearchArea : public qortest::PlatformTest {};

std::string Hex(const std::string& bytes) { return SpacedHex(bytes); }

// The order left, top, right, bottom is the one used by every expected list below.
std::vector<int> Edges(const pz::Envelope<int>& e) { return {e.left, e.top, e.right, e.bottom}; }

std::vector<pz::Vec2<int>> Points(const pz::vector<pz::Vec2<int>>* contour)
{
    // A missing contour and an empty one both come out as an empty vector, so a test that cares
    // about the difference must check the pointer itself.
    return contour ? std::vector<pz::Vec2<int>>(contour->begin(), contour->end()) : std::vector<pz::Vec2<int>>();
}

pz::vector<pz::Vec2<int>> PzPoints(std::initializer_list<pz::Vec2<int>> points)
{
    pz::vector<pz::Vec2<int>> out;
    for (const pz::Vec2<int>& p : points)
        out.push_back(p);
    return out;
}

pz::vector<unsigned int> PzTiles(std::initializer_list<unsigned int> tiles)
{
    pz::vector<unsigned int> out;
    for (unsigned int t : tiles)
        out.push_back(t);
    return out;
}

std::vector<unsigned int> Tiles(const pz::vector<unsigned int>* tiles)
{
    // Null is turned into an empty list here too, which lets the round-trip test compare areas
    // that have no tiles at all.
    return tiles ? std::vector<unsigned int>(tiles->begin(), tiles->end()) : std::vector<unsigned int>();
}

// An area that overrides only what every area must: the interface's own versions of the rest.
class BareArea final : public ISearchArea {
public:
    explicit BareArea(const pz::Envelope<int>& e) : m_envelope(e) {}
    // The value 7 lies outside the types 0 to 3 that the producers give, so this area cannot be
    // mistaken for one of theirs.
    uint32 GetType() const override { return 7; }
    const pz::Envelope<int>& GetEnvelope() const override { return m_envelope; }
    bool Encode(pz::StructEncoder&) const override { return true; }

private:
    pz::Envelope<int> m_envelope;
};

TEST_F(SearchArea, InterfaceSlotsInOrderAndTheirOwnVersions)
{
    // The virtual destructor takes slots 0 and 1.
    EXPECT_EQ(qortest::SlotOf(&ISearchArea::GetType), 2u);
    // The slot numbers pin the order of the virtual functions. Inserting or moving one in the
    // interface shifts those after it and breaks callers built against the old order.
    EXPECT_EQ(qortest::SlotOf(&ISearchArea::GetEnvelope), 3u);
    EXPECT_EQ(qortest::SlotOf(&ISearchArea::GetCoveredTiles), 4u);
    EXPECT_EQ(qortest::SlotOf(&ISearchArea::GetContour), 5u);
    EXPECT_EQ(qortest::SlotOf(&ISearchArea::GetCenter), 6u);
    EXPECT_EQ(qortest::SlotOf(&ISearchArea::GetRadius), 7u);
    EXPECT_EQ(qortest::SlotOf(&ISearchArea::Encode), 8u);

    // The default centre is the halved sum of opposite edges: 1 and 4 give 5 / 2 = 2, and 2 and 7
    // give 9 / 2 = 4. With -3 and 0 the result is -1, where a shift would give -2.
    const struct {
        pz::Envelope<int> envelope;
        int x, y;
    } cases[] = {
        {{1, 2, 4, 7, false}, 2, 4},
        {{-3, -5, 0, 0, false}, -1, -2},                  // halved toward zero
        {{INT_MAX, INT_MAX, 1, 1, false}, INT_MIN / 2, INT_MIN / 2}, // the sums wrap in 32 bits
    };
    for (const auto& c : cases) {
        const BareArea area(c.envelope);
        EXPECT_EQ(area.GetCenter().x, c.x) << c.envelope.left;
        EXPECT_EQ(area.GetCenter().y, c.y) << c.envelope.top;
        EXPECT_EQ(area.GetCoveredTiles(), nullptr);
        EXPECT_EQ(area.GetContour(), nullptr);
        EXPECT_EQ(area.GetRadius(), 0u);
    }
}

TEST_F(SearchArea, ProducersKeepTheirInputAndLiveInOneBlock)
{
    // Left 30 is greater than right 10 on purpose. The edges must come back as given, and the
    // centre is still (30 + 10) / 2 = 20.
    const TArea rectangle = ISearchArea::ProduceRectangleArea(pz::Envelope<int>(30, 40, 10, 20, false));
    ASSERT_TRUE(rectangle);
    EXPECT_EQ(rectangle->GetType(), 0u);
    EXPECT_EQ(Edges(rectangle->GetEnvelope()), (std::vector<int>{30, 40, 10, 20})) << "edges are not reordered";
    EXPECT_EQ(rectangle->GetCenter().x, 20);
    EXPECT_EQ(rectangle->GetRadius(), 0u);
    EXPECT_EQ(rectangle->GetContour(), nullptr);

    pz::vector<unsigned int> tiles = PzTiles({0x1000, 7, 0xFFFFFFFF});
    // The buffer's address is noted before the move; finding the same address in the area proves
    // that the tiles were taken over without copying.
    const unsigned int* storage = tiles.data();
    const TArea list = ISearchArea::ProduceTilesArea(std::move(tiles));
    ASSERT_TRUE(list);
    EXPECT_TRUE(tiles.empty()) << "the vector is taken over";
    EXPECT_EQ(list->GetType(), 3u);
    EXPECT_EQ(list->GetCoveredTiles()->data(), storage);
    EXPECT_EQ(Tiles(list->GetCoveredTiles()), (std::vector<unsigned int>{0x1000, 7, 0xFFFFFFFF}));
    // A tile list knows nothing about its position: envelope and centre are all zeros, so callers
    // have to use the tiles themselves.
    EXPECT_EQ(Edges(list->GetEnvelope()), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(list->GetCenter().x, 0);
    EXPECT_EQ(list->GetCenter().y, 0);
    EXPECT_EQ(list->GetRadius(), 0u);
    EXPECT_EQ(list->GetContour(), nullptr);

    // One heap block each: the area inside its reference-count block, one strong reference.
    const auto produce = [](int kind) {
        switch (kind) {
        case 0:
            return ISearchArea::ProduceRectangleArea(pz::Envelope<int>(1, 2, 3, 4, false));
        case 1:
            return ISearchArea::ProduceCircleArea(pz::Vec2<int>(1, 2), 5);
        case 2:
            // The vectors here and in the tile case are empty, so no storage for elements is
            // requested and the count below is that of the area's own block.
            return ISearchArea::ProducePolygonArea(pz::vector<pz::Vec2<int>>());
        default:
            return ISearchArea::ProduceTilesArea(pz::vector<unsigned int>());
        }
    };
    for (int kind = 0; kind < 4; ++kind) {
        // The area is declared outside the counting block so that it lives on for the checks after
        // counting has stopped.
        TArea area;
        {
            qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
            area = produce(kind);
            EXPECT_EQ(counting.Requests(), 1u) << kind;
        }
        ASSERT_TRUE(area) << kind;
        EXPECT_EQ(area.use_count(), 1) << kind;
        // The kinds are numbered like the types, so the loop index doubles as the expected type.
        EXPECT_EQ(area->GetType(), unsigned(kind));
    }
}

TEST_F(SearchArea, PolygonIsClosedAndMeasured)
{
    // The extremes are spread over the three points: the smallest x, -7, and largest y, 30, come
    // from c, the smallest y, -20, from a, and the largest x, 40, from b. An envelope built from
    // fewer points would fail.
    const pz::Vec2<int> a(10, -20), b(40, 5), c(-7, 30);
    // A ring is closed by repeating its first point unless the last one already equals it in both
    // x and y. A single point is its own end and is not doubled, and no point at all gives an
    // all-zero envelope.
    const struct {
        const char* name;
        pz::vector<pz::Vec2<int>> given;
        std::vector<pz::Vec2<int>> contour;
        std::vector<int> envelope;
    } cases[] = {
        {"open ring", PzPoints({a, b, c}), {a, b, c, a}, {-7, -20, 40, 30}},
        {"closed ring", PzPoints({a, b, c, a}), {a, b, c, a}, {-7, -20, 40, 30}},
        {"last differs in y only", PzPoints({a, pz::Vec2<int>(10, 0)}), {a, pz::Vec2<int>(10, 0), a}, {10, -20, 10, 0}},
        {"single point", PzPoints({b}), {b}, {40, 5, 40, 5}},
        {"no point", PzPoints({}), {}, {0, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        const TArea area = ISearchArea::ProducePolygonArea(k.given);
        ASSERT_TRUE(area) << k.name;
        EXPECT_EQ(area->GetType(), 2u);
        // The pointer is checked first because the conversion in the next statement would turn a
        // missing contour into an empty one, which the case without points expects.
        ASSERT_NE(area->GetContour(), nullptr) << k.name;
        const std::vector<pz::Vec2<int>> got = Points(area->GetContour());
        // Equal sizes are required before the loop, which indexes both vectors with the same
        // counter.
        ASSERT_EQ(got.size(), k.contour.size()) << k.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, k.contour[i].x) << k.name << " point " << i;
            EXPECT_EQ(got[i].y, k.contour[i].y) << k.name << " point " << i;
        }
        EXPECT_EQ(Edges(area->GetEnvelope()), k.envelope) << k.name;
        EXPECT_EQ(area->GetCoveredTiles(), nullptr);
    }
}

// The circle's square, worked in the local half-metre frame at the centre's latitude.
pz::Envelope<int> LocalSquare(const pz::Vec2<int>& centre, unsigned int radius)
{
    CWGS84Utils frame;
    // The frame's scale depends on the latitude, so it is set up at the centre's y before any
    // point is transformed.
    frame.Init(centre.y, 0.0);
    const pz::Vec2<int> local = frame.TransformWGS84ToPixel(centre);
    // Two pixels make a metre, so a radius of 1000 gives 2000 pixels on each side and a radius of
    // 0 gives 0, the added 0.5 being cut off.
    const int d = int(std::trunc(radius * 2.0 + 0.5));
    pz::Envelope<int> out;
    frame.TransformPixelToWGS84(pz::Envelope<int>(local.x - d, local.y - d, local.x + d, local.y + d, false), out);
    return out;
}

TEST_F(SearchArea, CircleEnvelopeIsTheSquareAroundItsCentre)
{
    const struct {
        pz::Vec2<int> centre;
        unsigned int radius;
    } cases[] = {
        {{36800000, 167000000}, 1000}, // about 52 degrees north
        {{-1000000, -90000000}, 25000},
        {{0, 0}, 1},
        {{0, 250000000}, 3000}, // far north, where the frame's cosine is held at its floor
    };
    for (const auto& c : cases) {
        const TArea circle = ISearchArea::ProduceCircleArea(c.centre, c.radius);
        ASSERT_TRUE(circle);
        EXPECT_EQ(circle->GetType(), 1u);
        EXPECT_EQ(circle->GetCenter().x, c.centre.x);
        EXPECT_EQ(circle->GetCenter().y, c.centre.y);
        EXPECT_EQ(circle->GetRadius(), c.radius);
        const pz::Envelope<int>& e = circle->GetEnvelope();
        // The expected square comes from the same conversion class that the helper uses, so this
        // comparison alone would not notice a wrong scale; the ground distance measured below
        // covers that.
        EXPECT_EQ(Edges(e), Edges(LocalSquare(c.centre, c.radius))) << c.radius;
        // Equal addresses show that a second call returns the same stored envelope, so the
        // reference held here stays usable.
        EXPECT_EQ(&circle->GetEnvelope(), &e) << "the one cached envelope";
        // North to south spans twice the radius on the ground.
        if (c.radius >= 1000) {
            // Both points share the centre's x, so the distance measured is purely north to south.
            // The tolerance is one percent of the radius, 10 metres at 1000; at a radius of 1 it
            // would be a centimetre, finer than the whole pixels the square is built from.
            const double metres = CWGS84Utils::GetGlobalDistMWGS84(pz::Vec2<int>(c.centre.x, e.top),
                                                                   pz::Vec2<int>(c.centre.x, e.bottom));
            EXPECT_NEAR(metres, 2.0 * c.radius, 0.01 * c.radius);
        }
    }

    const TArea point = ISearchArea::ProduceCircleArea(pz::Vec2<int>(36800000, 167000000), 0);
    // The first call works the envelope out and the second reads the stored one. With radius 0 it
    // has no extent, and it must still be the same both times.
    for (int call = 0; call < 2; ++call) {
        const pz::Envelope<int>& e = point->GetEnvelope();
        EXPECT_EQ(e.left, e.right) << call;
        EXPECT_EQ(e.top, e.bottom) << call;
        EXPECT_EQ(Edges(e), Edges(LocalSquare(pz::Vec2<int>(36800000, 167000000), 0)));
        // The centre goes through whole half-metre pixels and back, so it may shift a little. Half
        // a metre is about 14 units north to south at 3200000 units per degree.
        EXPECT_NEAR(e.left, 36800000, 16);
        EXPECT_NEAR(e.top, 167000000, 16);
    }
    EXPECT_EQ(point->GetRadius(), 0u);
    EXPECT_EQ(point->GetCenter().x, 36800000);
}

TEST_F(SearchArea, EncodesItsOwnFields)
{
    // A point is one 64-bit varint with x in the low and y in the high 32 bits. For (1, 2), 81 80
    // 80 80 20 reads as 1 + (0x20 << 28), which is 1 + 2 * 2^32. A negative y fills the top bits
    // and needs ten bytes, while a negative x must not spill into y, as (-7, 8) shows.
    const struct {
        const char* name;
        TArea area;
        const char* bytes;
    } cases[] = {
        {"rectangle", ISearchArea::ProduceRectangleArea(pz::Envelope<int>(1, 2, 3, 4, false)),
         "08 81 80 80 80 20 10 83 80 80 80 40"},
        {"reversed rectangle", ISearchArea::ProduceRectangleArea(pz::Envelope<int>(5, -6, -7, 8, false)),
         "08 85 80 80 80 A0 FF FF FF FF 01 10 F9 FF FF FF 8F 01"},
        {"circle at (1, 2)", ISearchArea::ProduceCircleArea(pz::Vec2<int>(1, 2), 500), "08 81 80 80 80 20 10 F4 03"},
        {"circle with a negative y", ISearchArea::ProduceCircleArea(pz::Vec2<int>(0, -1), 1),
         "08 80 80 80 80 F0 FF FF FF FF 01 10 01"},
        {"polygon, closing point included",
         ISearchArea::ProducePolygonArea(PzPoints({{1, 0}, {2, 0}, {0, 1}})), "0A 08 01 02 80 80 80 80 10 01"},
        {"tile list", ISearchArea::ProduceTilesArea(PzTiles({1, 300, 0xFFFFFFFF})), "0A 08 01 AC 02 FF FF FF FF 0F"},
        {"empty polygon", ISearchArea::ProducePolygonArea(pz::vector<pz::Vec2<int>>()), ""},
        {"empty tile list", ISearchArea::ProduceTilesArea(pz::vector<unsigned int>()), ""},
    };
    // Lists are one length-prefixed field: the polygon's 0A 08 announces 1 + 1 + 5 + 1 bytes for
    // its three points and the closing one. Empty lists write no field at all, yet encoding
    // succeeds.
    for (const auto& c : cases) {
        ASSERT_TRUE(c.area) << c.name;
        bool ok = false;
        EXPECT_EQ(Hex(AreaBytes(*c.area, &ok)), c.bytes) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST_F(SearchArea, ListPayloadGoesThroughTheEncodersScratchEmptiedFirst)
{
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>(0);
    pz::StructEncoder encoder(out);
    const char junk[] = "left over by an earlier field";
    // Without emptying the scratch memory first, this text would end up in front of the tiles and
    // inside the announced length.
    encoder.GetArrayMem().Write(junk, sizeof junk);
    ASSERT_TRUE(ISearchArea::ProduceTilesArea(PzTiles({1, 300}))->Encode(encoder));
    // The output is read after the commit, once the encoder has finished writing to it.
    ASSERT_TRUE(encoder.commit());
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(out->GetBuffer()), out->GetSize())), "0A 03 01 AC 02");
    // The scratch still holds the list's payload afterwards, without key or length. The next list
    // field therefore has to empty it again.
    const pz::BinMem& scratch = encoder.GetArrayMem();
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(scratch.GetBuffer()), scratch.GetSize())), "01 AC 02");
}

TEST_F(SearchArea, EncodeStopsAtTheFirstFailedWrite)
{
    // Room is the number of bytes the output may take. The rectangle's first field needs six, one
    // for the key and five for the value, so it fits whole and the second fails; the polygon gets
    // its key in but not its length. Empty lists write nothing and succeed even with no room.
    const struct {
        const char* name;
        TArea area;
        unsigned long room;
        bool ok;
        const char* kept;
    } cases[] = {
        {"rectangle, room for field 1", ISearchArea::ProduceRectangleArea(pz::Envelope<int>(1, 2, 3, 4, false)), 6,
         false, "08 81 80 80 80 20"},
        {"circle, no room", ISearchArea::ProduceCircleArea(pz::Vec2<int>(1, 2), 5), 0, false, ""},
        {"polygon, room for its key", ISearchArea::ProducePolygonArea(PzPoints({{1, 0}, {2, 0}})), 1, false, "0A"},
        {"empty tile list, no room", ISearchArea::ProduceTilesArea(pz::vector<unsigned int>()), 0, true, ""},
        {"empty polygon, no room", ISearchArea::ProducePolygonArea(pz::vector<pz::Vec2<int>>()), 0, true, ""},
    };
    for (const auto& c : cases) {
        unsigned char buffer[16] = {};
        // The buffer is larger than any room given, and the limit is the size passed here, so
        // bytes beyond it stay inside the array and the reported size tells what was kept.
        const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>(buffer, c.room, true);
        bool ok;
        {
            pz::StructEncoder encoder(out);
            // The verdict comes from the area's own encoding. The commit's result is not looked
            // at, since the memory may already have refused a write.
            ok = c.area->Encode(encoder);
            encoder.commit();
        }
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(buffer), out->GetSize())), c.kept) << c.name;
    }
}

// Takes ints because a byte such as 0x85 in a braced list of char would be a narrowing error where
// char is signed.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out += char(b);
    return out;
}

TEST_F(SearchArea, DecodesEachTypeFromItsFields)
{
    bool decoded = false;
    // These are the bytes the encoding test expects for the same reversed rectangle, so both
    // directions are held to one format.
    const TArea rectangle = DecodeArea(0, Bytes({0x08, 0x85, 0x80, 0x80, 0x80, 0xA0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x10,
                                                 0xF9, 0xFF, 0xFF, 0xFF, 0x8F, 0x01}),
                                       &decoded);
    ASSERT_TRUE(decoded && rectangle);
    EXPECT_EQ(rectangle->GetType(), 0u);
    EXPECT_EQ(Edges(rectangle->GetEnvelope()), (std::vector<int>{5, -6, -7, 8}));

    // Field 2 beyond 32 bits: the radius keeps the low 32.
    const TArea circle = DecodeArea(1, Bytes({0x08, 0x80, 0x80, 0x80, 0x80, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x10,
                                              0x85, 0x80, 0x80, 0x80, 0x10}),
                                    &decoded);
    ASSERT_TRUE(decoded && circle);
    // Field 2 was 85 80 80 80 10, which is 5 + 2^32; cutting it to 32 bits leaves the 5 expected
    // below.
    EXPECT_EQ(circle->GetType(), 1u);
    EXPECT_EQ(circle->GetCenter().x, 0);
    EXPECT_EQ(circle->GetCenter().y, -1);
    EXPECT_EQ(circle->GetRadius(), 5u);

    // The payload's seven bytes hold the three points (1, 0), (2, 0) and (0, 1) without a closing
    // one; the area adds the fourth itself.
    const TArea polygon = DecodeArea(2, Bytes({0x0A, 0x07, 0x01, 0x02, 0x80, 0x80, 0x80, 0x80, 0x10}), &decoded);
    ASSERT_TRUE(decoded && polygon);
    EXPECT_EQ(polygon->GetType(), 2u);
    const std::vector<pz::Vec2<int>> ring = Points(polygon->GetContour());
    ASSERT_EQ(ring.size(), 4u) << "closed after decoding";
    EXPECT_EQ(ring[2].x, 0);
    EXPECT_EQ(ring[2].y, 1);
    EXPECT_EQ(ring[3].x, 1);
    EXPECT_EQ(Edges(polygon->GetEnvelope()), (std::vector<int>{0, 0, 2, 1}));

    const TArea tiles = DecodeArea(3, Bytes({0x0A, 0x03, 0x01, 0xAC, 0x02}), &decoded);
    ASSERT_TRUE(decoded && tiles);
    EXPECT_EQ(tiles->GetType(), 3u);
    EXPECT_EQ(Tiles(tiles->GetCoveredTiles()), (std::vector<unsigned int>{1, 300}));

    // A polygon record that received no points: an empty ring, nothing read or appended.
    const TArea none = DecodeArea(2, "", &decoded);
    // A record exists even when no bytes arrive, and it gives an empty area. That differs from a
    // null record, which gives no area at all.
    ASSERT_TRUE(decoded && none);
    EXPECT_TRUE(none->GetContour()->empty());
    EXPECT_EQ(Edges(none->GetEnvelope()), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(SearchArea, UnknownTypeRegistersNothingAndProducesNothing)
{
    // Fields 1 and 2 are passed over as unregistered; the record is freed by ProduceArea (a leak
    // shows under AddressSanitizer).
    bool decoded = false;
    // Decoding and producing are judged separately: the fields are well formed, so decoding
    // succeeds, and the unknown type is refused when the area is produced.
    EXPECT_FALSE(DecodeArea(4, Bytes({0x08, 0x05, 0x10, 0x06, 0x0A, 0x01, 0x01}), &decoded));
    EXPECT_TRUE(decoded);

    {
        qortest::TAreaRecord target;
        target.type = 4;
        // With the wire type in a key's low three bits, 0x03 and 0x04 start and end a group of
        // field 0 around 0x08 0x05, which is field 1 with the value 5.
        std::string record = Bytes({0x03, 0x08, 0x05, 0x04});
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
        ASSERT_TRUE(decoder);
        pz::BinMem in(&record[0], static_cast<unsigned long>(record.size()), false);
        ASSERT_EQ(decoder->decode(in), pz::eDone);
        ASSERT_NE(target.info, nullptr);
        // This must be read before the next call, which frees the record; the pointer in the
        // target is not to be used after that.
        EXPECT_EQ(target.info->m_point1, 0u) << "nothing registered";
        EXPECT_FALSE(ISearchArea::ProduceArea(4, target.info));
    }
    // A null record gives no area for an unknown type and for a known one alike.
    EXPECT_FALSE(ISearchArea::ProduceArea(4, nullptr));
    EXPECT_FALSE(ISearchArea::ProduceArea(0, nullptr));
}

TEST_F(SearchArea, EveryKindSurvivesEncodeDecodeProduce)
{
    // The values sit at the limits: a radius above INT_MAX shows that it stays unsigned, INT_MIN
    // and INT_MAX share one packed point, and the tiles reach the largest 32-bit value. The
    // rectangle's edges are reversed and must stay so.
    const TArea areas[] = {
        ISearchArea::ProduceRectangleArea(pz::Envelope<int>(100, 200, -300, -400, false)),
        ISearchArea::ProduceCircleArea(pz::Vec2<int>(-5, -123456789), 4000000000u),
        ISearchArea::ProducePolygonArea(PzPoints({{INT_MIN, INT_MAX}, {0, -1}, {7, 7}})),
        ISearchArea::ProduceTilesArea(PzTiles({0, 1, 0x80000000u, 0xFFFFFFFFu})),
    };
    for (const TArea& area : areas) {
        ASSERT_TRUE(area);
        const std::string bytes = AreaBytes(*area);
        bool decoded = false;
        // The type is passed along by hand, since the bytes do not carry it.
        const TArea again = DecodeArea(area->GetType(), bytes, &decoded);
        ASSERT_TRUE(decoded && again) << area->GetType();
        EXPECT_EQ(again->GetType(), area->GetType());
        EXPECT_EQ(again->GetRadius(), area->GetRadius());
        EXPECT_EQ(again->GetCenter().x, area->GetCenter().x);
        EXPECT_EQ(again->GetCenter().y, area->GetCenter().y);
        EXPECT_EQ(Edges(again->GetEnvelope()), Edges(area->GetEnvelope()));
        const std::vector<pz::Vec2<int>> a = Points(area->GetContour()), b = Points(again->GetContour());
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y) << i;
        EXPECT_EQ(Tiles(again->GetCoveredTiles()), Tiles(area->GetCoveredTiles()));
        // Encoding the decoded area again must give identical bytes. For the polygon this also
        // shows that the closing point, already among the bytes, is not added a second time.
        EXPECT_EQ(AreaBytes(*again), bytes);
    }
}

// Each heap request refused in turn: a producer gives no area or a whole one, Decode no record
// or one, and ProduceArea of no record no area.
TEST_F(SearchArea, MemoryThatCannotBeHadGivesNoAreaNeverAHalfOne)
{
    // Whole means all four ring points, the last one back at x = 1, and the finished envelope. A
    // polygon that lost its closing point or its measurement to a refused request fails here.
    const auto wholePolygon = [](const TArea& area) {
        const std::vector<pz::Vec2<int>> ring = Points(area->GetContour());
        return ring.size() == 4 && ring[3].x == 1 && Edges(area->GetEnvelope()) == std::vector<int>{0, 0, 2, 1};
    };
    uint64 refused = 0;
    for (qortest::RefusalSweep sweep; sweep.Next();) {
        // The input is built before refusing begins, so that the refused requests are those of the
        // producer call and not of the test's own setup.
        pz::vector<pz::Vec2<int>> points = PzPoints({{1, 0}, {2, 0}, {0, 1}});
        TArea area;
        {
            auto refusing = sweep.Refusing();
            area = ISearchArea::ProducePolygonArea(points);
        }
        // No area is an accepted outcome. The check runs after refusing has ended because it
        // copies the ring into a vector and needs memory itself.
        if (area) {
            EXPECT_TRUE(wholePolygon(area)) << "step " << sweep.Step();
        }
        // Copied out on every pass, because the sweep's counter is gone once the loop ends.
        refused = sweep.RefusedSteps();
    }
    // Guards against a sweep that refuses nothing: every check above would then pass without
    // having tested a failure.
    EXPECT_GE(refused, 2u) << "the argument's copy, the block and the ring";

    for (qortest::RefusalSweep sweep; sweep.Next();) {
        TArea area;
        bool decoded = false;
        {
            auto refusing = sweep.Refusing();
            area = DecodeArea(2, Bytes({0x0A, 0x07, 0x01, 0x02, 0x80, 0x80, 0x80, 0x80, 0x10}), &decoded);
        }
        // The decoded flag is not checked, as a refusal may stop decoding itself; what counts is
        // that an area, if there is one, is whole.
        if (area) {
            EXPECT_TRUE(wholePolygon(area)) << "step " << sweep.Step();
        }
    }
    for (qortest::RefusalSweep sweep; sweep.Next();) {
        TArea rectangle, circle, tiles;
        // The list is rebuilt for each step, since the call below takes it over by move.
        pz::vector<unsigned int> list = PzTiles({1});
        {
            auto refusing = sweep.Refusing();
            rectangle = ISearchArea::ProduceRectangleArea(pz::Envelope<int>(1, 2, 3, 4, false));
            circle = ISearchArea::ProduceCircleArea(pz::Vec2<int>(1, 2), 3);
            tiles = ISearchArea::ProduceTilesArea(std::move(list));
        }
        // Each area is judged on its own, because a refused request in one producer leaves the
        // others free to succeed in the same step.
        EXPECT_TRUE(!rectangle || Edges(rectangle->GetEnvelope()) == (std::vector<int>{1, 2, 3, 4}));
        EXPECT_TRUE(!circle || circle->GetRadius() == 3u);
        EXPECT_TRUE(!tiles || Tiles(tiles->GetCoveredTiles()) == std::vector<unsigned int>{1});
    }
}

} // namespace
} // namespace SearchArea_test
