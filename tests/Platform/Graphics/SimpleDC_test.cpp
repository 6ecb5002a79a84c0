/*
 * Tests the pz_simple_surface and pz_simpledc functions: creation, reference counting and
 * conversion between pixel formats. The fixture's Make creates a surface, optionally loads its
 * pixels and records it for release in TearDown, while All returns the whole pixel block for
 * comparison. The conversion tests rest on what the first test checks, that a new surface is
 * filled with 0xFF: a byte still at 0xFF after a copy counts as untouched. Tests that examine
 * reference counts create their surfaces directly, outside Make's list.
 */
#include "GraphicsTest.h"
#include <Platform/Graphics/SimpleDC.h>

#include <array>

namespace {
namespace SimpleDC_test {

using namespace pz;
using qortest::Bytes;

namespace {

class SimpleSurface : public qortest::GraphicsTest {
protected:
    void TearDown() override
    {
        for (_SimpleSurface* s : m_Owned)
            pz_simple_surface_destroy(s);
        qortest::GraphicsTest::TearDown();
    }

    // The creation reference belongs to m_Owned, so a test must not destroy what it got here.
    // Pixel data shorter than the block leaves the tail at 0xFF, and longer data is cut to the
    // block.
    _SimpleSurface* Make(uint32 format, uint32 w, uint32 h, const Bytes& pixels = {})
    {
        _SimpleSurface* s = pz_simple_surface_create(format, w, h);
        EXPECT_NE(s, nullptr);
        if (s && !pixels.empty())
            std::memcpy(s->pData, pixels.data(), std::min<std::size_t>(pixels.size(), s->nStride * h));
        m_Owned.push_back(s);
        return s;
    }

    static Bytes All(const _SimpleSurface* s) { return Bytes(s->pData, s->pData + std::size_t(s->nStride) * s->nHeight); }

    std::vector<_SimpleSurface*> m_Owned;
};

TEST_F(SimpleSurface, CreateGivesUnpaddedRowsOfFF)
{
    // Width 3 makes row padding visible: at 24 bits the stride is 9 bytes, where rounding up to a
    // multiple of four would give 12.
    struct Case {
        uint32 format, bpp;
    } cases[] = {{0, 32}, {1, 24}, {2, 8}, {3, 16}, {4, 16}, {9, 16}};
    for (const Case& c : cases) {
        _SimpleSurface* s = Make(c.format, 3, 2);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(pz_simple_surface_get_stride(s), 3 * c.bpp / 8) << c.format;
        EXPECT_EQ(s->nBitsPerPixel, c.bpp);
        EXPECT_EQ(pz_simple_surface_get_format(s), c.format);
        EXPECT_EQ(pz_simple_surface_get_width(s), 3u);
        EXPECT_EQ(pz_simple_surface_get_height(s), 2u);
        EXPECT_EQ(s->nRefCount, 1);
        EXPECT_EQ(s->bOwnsData, 1);
        EXPECT_EQ(All(s), Bytes(6 * c.bpp / 8, 0xFF)) << c.format;
    }
}

// A width of 0x40000000 at 4 bytes a pixel needs a stride of 2^32, which cut to 32 bits would be
// 0.
TEST_F(SimpleSurface, CreateRefusesWhatCannotBeHad)
{
    // Never a record without pixels: the stride must fit its field and the block the heap.
    EXPECT_EQ(pz_simple_surface_create(0, 0x40000000u, 1), nullptr);
    EXPECT_EQ(pz_simple_surface_create(0, 0xFFFFFFFFu, 0xFFFFFFFFu), nullptr);
    // A row of 2^20 pixels takes 4 MiB and fits the stride field, so here it is the product with
    // 2^18 rows that must be refused.
    EXPECT_EQ(pz_simple_surface_create(0, 1u << 20, 1u << 18), nullptr); // 1 TiB
    EXPECT_EQ(pz_simple_surface_create_for_data(nullptr, 1, 2, 2), nullptr);
    // An empty surface still has a pointer.
    _SimpleSurface* empty = Make(1, 0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty->pData, nullptr);
}

TEST_F(SimpleSurface, ForeignDataOutlivesItsRecord)
{
    // Freeing this stack block would abort the process.
    std::array<unsigned char, 12> data{};
    data.fill(7);
    _SimpleSurface* s = pz_simple_surface_create_for_data(data.data(), 1, 2, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->bOwnsData, 0);
    EXPECT_EQ(pz_simple_surface_get_data(s), data.data());
    EXPECT_EQ(s->nStride, 6u);
    // With two references, the first destroy just lowers the count and the second ends the record.
    // After that s is dangling and the test may read data alone.
    pz_simple_surface_reference(s);
    pz_simple_surface_destroy(s);
    pz_simple_surface_destroy(s);
    EXPECT_EQ(data[11], 7);
}

TEST_F(SimpleSurface, HandlesCountTheirSurface)
{
    // Not taken from Make: this test drops the creation references itself, and TearDown would
    // release them a second time.
    _SimpleSurface* s = pz_simple_surface_create(2, 1, 1);
    ASSERT_NE(s, nullptr);
    _SimpleDC* dc = pz_simpledc_create(s);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->pSurface, s);
    EXPECT_EQ(dc->nRefCount, 1);
    // The handle holds a reference of its own beside the creator's.
    EXPECT_EQ(s->nRefCount, 2);
    EXPECT_EQ(pz_simpledc_reference(dc), dc);
    pz_simpledc_destroy(dc); // the second reference of the handle: nothing released
    EXPECT_EQ(s->nRefCount, 2);

    pz_simpledc_release_surface(dc);
    EXPECT_EQ(dc->pSurface, nullptr);
    EXPECT_EQ(s->nRefCount, 1);

    _SimpleSurface* other = pz_simple_surface_create(2, 1, 1);
    ASSERT_NE(other, nullptr);
    pz_simpledc_use_surface(dc, other);
    EXPECT_EQ(other->nRefCount, 2);
    pz_simpledc_destroy(dc); // the last one: releases other once and frees the handle
    EXPECT_EQ(other->nRefCount, 1);
    pz_simple_surface_destroy(other);
    pz_simple_surface_destroy(s);
}

TEST_F(SimpleSurface, ConvertersByFlag)
{
    // A 5-bit field widens by a shift of 3 and a 6-bit field by 2, so full fields give 31 << 3 =
    // 248 and 63 << 2 = 252, not 255. The 565 bytes are listed low byte first. From 565, the flag
    // puts bits 11-15 in the first output byte; without it they land in the third. Packing (200,
    // 100, 50) without the flag gives 6 << 11 | 25 << 5 | 25 = 0x3339.
    struct Case {
        const char* what;
        uint32 srcFormat, dstFormat;
        Bytes src;
        bool flag;
        Bytes expected;
    } cases[] = {
        {"565 0xF800 to rgb, flag", 4, 1, {0x00, 0xF8}, true, {248, 0, 0}},
        {"565 0xF800 to rgb", 4, 1, {0x00, 0xF8}, false, {0, 0, 248}},
        {"565 0x07E0 and 0x001F to rgb", 4, 1, {0xE0, 0x07, 0x1F, 0x00}, true, {0, 252, 0, 0, 0, 248}},
        {"565 to rgba, flag", 4, 0, {0x00, 0xF8}, true, {248, 0, 0, 255}},
        {"565 to rgba", 4, 0, {0x1F, 0x00}, false, {248, 0, 0, 255}},
        {"rgba to rgb", 0, 1, {200, 100, 50, 9}, false, {200, 100, 50}},
        {"rgba to rgb, swapped", 0, 1, {200, 100, 50, 9}, true, {50, 100, 200}},
        // (200, 100, 50) to fields 6, 25, 25 in bits 11-15, 5-10, 0-4.
        {"rgba to 565", 0, 4, {200, 100, 50, 9}, false, {byte(25 << 5 | 25), byte(6 << 3 | 25 >> 3)}},
        {"rgba to 565, swapped", 0, 4, {200, 100, 50, 9}, true, {byte(25 << 5 | 6), byte(25 << 3 | 25 >> 3)}},
        {"rgb to rgb, copied", 1, 1, {1, 2, 3}, false, {1, 2, 3}},
        {"rgb to rgb, swapped", 1, 1, {1, 2, 3}, true, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        // The width follows from the byte count: 4 bytes at 16 bits make 4 * 8 / 16 = 2 pixels.
        _SimpleSurface* src = Make(c.srcFormat, uint32(c.src.size() * 8 / SimpleSurfaceBitsPerPixel(c.srcFormat)), 1,
                                   c.src);
        _SimpleSurface* dst = Make(c.dstFormat, src->nWidth, 1);
        pz_simple_surface_copy(dst, src, c.flag);
        EXPECT_EQ(All(dst), c.expected) << c.what;
    }
    // The named converters are the ones the copy uses.
    _SimpleSurface* src = Make(4, 1, 1, {0x00, 0xF8});
    _SimpleSurface* dst = Make(1, 1, 1);
    pz_simple_surface_convert_rgb565_to_rgb(dst, src, true);
    EXPECT_EQ(All(dst), (Bytes{248, 0, 0}));
    _SimpleSurface* rgb = Make(1, 1, 1, {1, 2, 3});
    pz_simple_surface_convert_rgb_to_bgr(dst, rgb);
    EXPECT_EQ(All(dst), (Bytes{3, 2, 1}));
}

TEST_F(SimpleSurface, ConvertersStayInsideBothSurfaces)
{
    // Source 3 x 2 into destination 2 x 3 and back: only the common 2 x 2 is written, and nothing
    // is read or written past either block (AddressSanitizer watches the rest).
    struct Pair {
        uint32 srcFormat, dstFormat;
        bool flag;
    } pairs[] = {{4, 1, true}, {4, 0, false}, {1, 1, false}, {1, 1, true}, {0, 1, true}, {0, 4, false}, {2, 1, false}};
    for (const Pair& p : pairs)
        for (bool wide : {true, false}) {
            const uint32 sw = wide ? 3 : 2, sh = wide ? 2 : 3;
            _SimpleSurface* src = Make(p.srcFormat, sw, sh, Bytes(64, 0x00));
            _SimpleSurface* dst = Make(p.dstFormat, sh, sw);
            qortest::ScopedCaptureLog log;
            pz_simple_surface_copy(dst, src, p.flag);
            const uint32 bytes = dst->nBitsPerPixel / 8;
            for (uint32 y = 0; y < dst->nHeight; ++y)
                for (uint32 x = 0; x < dst->nWidth; ++x) {
                    // Format 2 has no converter to format 1, so nothing may change for that pair.
                    // Just the first byte of a pixel is compared, because an rgba result has 255
                    // in its alpha byte and would look untouched there.
                    const bool inside = x < 2 && y < 2 && !(p.srcFormat == 2);
                    const unsigned char first = dst->pData[y * dst->nStride + x * bytes];
                    EXPECT_EQ(first, inside ? 0x00 : 0xFF) << p.srcFormat << "->" << p.dstFormat << " " << x << "," << y;
                }
        }
    // Rows of a mislabelled destination are not overrun either.
    _SimpleSurface* src = Make(4, 4, 1, Bytes(8, 0));
    // Four 8-bit pixels give a 4-byte row, room for one rgba pixel, so one of the four source
    // pixels is converted.
    _SimpleSurface* narrow = Make(2, 4, 1);
    pz_simple_surface_convert_rgb565_to_rgba(narrow, src, true);
    EXPECT_EQ(All(narrow), (Bytes{0, 0, 0, 255}));
}

TEST_F(SimpleSurface, UnsupportedPairCopiesNothing)
{
    _SimpleSurface* src = Make(0, 2, 2, Bytes(16, 1));
    // Format 0 to itself is refused as well, unlike format 1 to itself.
    for (uint32 to : {2u, 3u, 0u}) {
        _SimpleSurface* dst = Make(to, 2, 2);
        qortest::ScopedCaptureLog log;
        pz_simple_surface_copy(dst, src, false);
        EXPECT_EQ(All(dst), Bytes(std::size_t(dst->nStride) * 2, 0xFF)) << to;
        EXPECT_EQ(qortest::AssertionLines(log), std::vector<std::string>{"pz::pz_simple_surface_copy|false"}) << to;
    }
}

} // namespace

} // namespace SimpleDC_test
} // namespace
