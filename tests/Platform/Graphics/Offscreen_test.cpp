/*
 * Checks Offscreen, an image whose pixels live either in heap memory or in a reference-counted
 * system surface, along with its description and bitmap header types. The first tests build bare
 * descriptions and compare their numbers and tables; the later ones create, attach, copy, mask and
 * empty whole images and compare pixel bytes. Ownership shows in the heap's current size and in
 * the surface's reference count, failure handling in refused heap requests, and misuse in the
 * assertion lines a log captures. The pixels of a system image must be locked before GetImage is
 * called, which is why PLock scopes surround such reads.
 */
#include "GraphicsTest.h"

#include <array>
#include <functional>

namespace {
namespace Offscreen_test {

using namespace pz;
using qortest::Bytes;

namespace {

using Img = Offscreen;
using Info = Offscreen::POffscreenInfo;

// Adds the heap's running total to the base fixture, for the tests that follow who owns a block.
class OffscreenTest : public qortest::GraphicsTest {
protected:
    // Whatever else is alive is included in this figure, so a single reading means little. Tests
    // read it first, act, and compare the difference.
    long Total() const { return Mem()->GetCurrentAllocSize(); }
};

// The stride is the row's bits rounded up to whole bytes and then to a multiple of the padding;
// the padding bytes are what the second step adds. Ten pixels of 1 bit need 2 bytes, and padding 4
// turns them into 4 with 2 to spare. Paddings 0 and 1 both leave the row as it is, and a width of
// 0 gives a stride of 0.
TEST_F(OffscreenTest, RowLayout)
{
    struct Case {
        int width, depth, padding, stride, paddingBytes;
    } cases[] = {
        {3, 24, 4, 12, 3}, {3, 24, 0, 9, 0}, {3, 24, 1, 9, 0}, {10, 1, 4, 4, 2}, {10, 1, 0, 2, 0},
        {3, 4, 0, 2, 0},   {5, 4, 4, 4, 1},  {3, 16, 4, 8, 2}, {1, 32, 8, 8, 4}, {0, 24, 4, 0, 0},
    };
    for (const Case& c : cases) {
        const Info info(c.width, 2, Img::PColorDepth(c.depth), Img::ctRGB, c.padding, false);
        EXPECT_EQ(info.GetStride(), c.stride) << c.width << "x" << c.depth << "/" << c.padding;
        EXPECT_EQ(info.GetPaddingBytes(), c.paddingBytes) << c.width << "x" << c.depth << "/" << c.padding;
    }
    const Info info(3, 1, Img::clrDepthRGB, Img::ctRGB, 1, false);
    // An argument replaces the image's own padding, which is 1 here. The row has 9 bytes, so 4
    // gives 12 - 9 = 3, 8 gives 16 - 9 = 7, and 0 adds nothing.
    EXPECT_EQ(info.GetPaddingBytes(4), 3);
    EXPECT_EQ(info.GetPaddingBytes(8), 7);
    EXPECT_EQ(info.GetPaddingBytes(0), 0);
}

TEST_F(OffscreenTest, DescriptionWordsAndDefaultTables)
{
    // This padding needs 17 bits, but GetPadding returns only the low 16, 0x2345. ctBGR is bit 16
    // of nData; ctRGB leaves the high half at 0, so the descriptions further down hold a plain 4.
    const Info bgr(2, 2, Img::clrDepthRGB, Img::ctBGR, 0x12345, true);
    EXPECT_EQ(bgr.nData, 0x00012345u & 0x1FFFFu) << "colour type in the high half, padding in the low";
    EXPECT_EQ(bgr.GetColorType(), Img::ctBGR);
    EXPECT_EQ(bgr.GetPadding(), 0x2345);
    EXPECT_EQ(bgr.pColorTable, nullptr);

    // Up to 8 bits the table has one entry for each value a pixel can take. At 16 bits its 3
    // entries are colour masks, and 24 and 32 bits need none. Depth 7 is no supported table depth
    // and gets none either. The pointer is null exactly when the size is 0.
    struct Case {
        int depth, entries;
    } cases[] = {{1, 2}, {4, 16}, {8, 256}, {16, 3}, {24, 0}, {32, 0}, {7, 0}};
    for (const Case& c : cases) {
        const Info info(1, 1, Img::PColorDepth(c.depth), Img::ctRGB, 4, true);
        EXPECT_EQ(info.nColorTableSize, c.entries) << c.depth;
        EXPECT_EQ(info.pColorTable != nullptr, c.entries > 0) << c.depth;
        EXPECT_EQ(info.nData, 4u);
    }
    auto entry = [](const Info& info, int i) { return Bytes(info.pColorTable + 4 * i, info.pColorTable + 4 * i + 4); };
    // The clrDepth names count colours, not bits: clrDepth2 is 1 bit, clrDepth16 is 4 bits,
    // clrDepth256 is 8 bits and clrDepth64k is 16 bits.
    const Info one(1, 1, Img::clrDepth2, Img::ctBGR, 1, true);
    EXPECT_EQ(entry(one, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(entry(one, 1), (Bytes{255, 255, 255, 0}));
    const Info four(1, 1, Img::clrDepth16, Img::ctBGR, 1, true);
    // The 4-bit table reaches white at entry 3 already; it is not a ramp spread over its 16
    // entries. The 8-bit table below is one, with entry i holding the grey i.
    EXPECT_EQ(entry(four, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(entry(four, 1), (Bytes{64, 64, 64, 0}));
    EXPECT_EQ(entry(four, 2), (Bytes{128, 128, 128, 0}));
    EXPECT_EQ(entry(four, 3), (Bytes{255, 255, 255, 0}));
    const Info eight(1, 1, Img::clrDepth256, Img::ctRGB, 1, true);
    for (int i : {0, 1, 127, 255})
        EXPECT_EQ(entry(eight, i), (Bytes{byte(i), byte(i), byte(i), 0}));
    const Info word(1, 1, Img::clrDepth64k, Img::ctRGB, 1, true);
    // The three entries are the 5-6-5 masks 0xF800, 0x07E0 and 0x001F, stored low byte first.
    EXPECT_EQ(entry(word, 0), (Bytes{0x00, 0xF8, 0, 0}));
    EXPECT_EQ(entry(word, 1), (Bytes{0xE0, 0x07, 0, 0}));
    EXPECT_EQ(entry(word, 2), (Bytes{0x1F, 0x00, 0, 0}));
}

// Copying a description yields the size, the nData word and a new table of the right length filled
// with defaults. Code that needs the source's actual colours has to call SetColorTable afterwards.
TEST_F(OffscreenTest, DescriptionCopiesCarryDefaultEntries)
{
    Info source(4, 3, Img::clrDepth256, Img::ctBGR, 4, true);
    // Entry 9 starts with 9 by default. The odd value 77 tells a copied entry from a default one,
    // and the copy shows 9 again.
    source.pColorTable[4 * 9] = 77;
    // Locks concern the object they were taken on, so the copy is expected to start at 0 in spite
    // of this count.
    source.nLockCount = 5;
    Info copy(source);
    EXPECT_EQ(copy.nWidth, 4);
    EXPECT_EQ(copy.nHeight, 3);
    EXPECT_EQ(copy.nData, source.nData);
    EXPECT_EQ(copy.nLockCount, 0);
    ASSERT_NE(copy.pColorTable, source.pColorTable);
    EXPECT_EQ(copy.pColorTable[4 * 9], 9) << "colours themselves go through SetColorTable";
    Info assigned(1, 1, Img::clrDepth2, Img::ctRGB, 1, true);
    assigned = source;
    EXPECT_EQ(assigned.nColorTableSize, 256);
    EXPECT_EQ(assigned.pColorTable[4 * 200], 200);

    // A failed table leaves no table behind, and the rest of the old description as it was.
    Info set(2, 2, Img::clrDepthRGB, Img::ctBGR, 4, true);
    set.nLockCount = 3;
    {
        // Only the first heap request in this scope is refused, which is the one for the 256-entry
        // table. After the failed Set, nData must still read 0x10004, meaning ctBGR with padding
        // 4, and not the ctRGB with padding 1 that the call asked for.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(set.Set(2, 2, Img::clrDepth256, Img::ctRGB, 1, true));
    }
    EXPECT_EQ(set.pColorTable, nullptr);
    EXPECT_EQ(set.nColorTableSize, 0);
    EXPECT_EQ(set.nData, 0x10004u);
    EXPECT_EQ(set.nLockCount, 3);
}

// PBitmapInfo turns a description into the Windows bitmap header layout: 40 header bytes, followed
// by 4 bytes for each table entry or mask.
TEST_F(OffscreenTest, BitmapInfoBlock)
{
    Img img;
    ASSERT_TRUE(img.Create(3, 2, Img::clrDepth256, Img::ctRGB, 4));
    SetEntry(img, 1, {10, 20, 30, 40});
    const Img::PBitmapInfo rgb(img.GetInfo());
    ASSERT_EQ(rgb.GetSize(), 40u + 1024u);
    const Bytes header(rgb.GetData(), rgb.GetData() + 40);
    // All fields are stored low byte first. The height 2 appears as -2 (0xFFFFFFFE), which marks
    // rows running from top to bottom. The last two fields give 256 as the number of colours used
    // and important.
    EXPECT_EQ(header, (Bytes{40, 0, 0, 0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 8, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}));
    // Entry 1 starts at byte 40 + 4 = 44. Bitmap tables store blue first, so a ctRGB entry has its
    // first and third bytes exchanged while the fourth stays in place; the ctBGR image below needs
    // no exchange.
    EXPECT_EQ(Bytes(rgb.GetData() + 44, rgb.GetData() + 48), (Bytes{30, 20, 10, 40})) << "ctRGB entries exchanged";

    Img bgr;
    ASSERT_TRUE(bgr.Create(3, 2, Img::clrDepth256, Img::ctBGR, 4));
    SetEntry(bgr, 1, {10, 20, 30, 40});
    const Img::PBitmapInfo asIs(bgr.GetInfo());
    EXPECT_EQ(Bytes(asIs.GetData() + 44, asIs.GetData() + 48), (Bytes{10, 20, 30, 40}));

    // 5-6-5: bit fields, masks red, green, blue for the layout of each colour type.
    for (Img::PColorTypes type : {Img::ctBGR, Img::ctRGB}) {
        const Info words(5, 1, Img::clrDepth64k, type, 1, true);
        Img::PBitmapInfo block(words);
        // 40 header bytes and three masks of 4 bytes make 52.
        ASSERT_EQ(block.GetSize(), 52u);
        const byte* d = block.GetData();
        // Bytes 14 and 15 are the bits per pixel, and 16 to 19 the compression, where 3 stands for
        // bit fields: a reader then takes the masks after the header instead of assuming 5-5-5.
        EXPECT_EQ(Bytes(d + 14, d + 20), (Bytes{16, 0, 3, 0, 0, 0}));
        EXPECT_EQ(d[32], 3);
        const Bytes masks(d + 40, d + 52);
        const Bytes expected = type == Img::ctBGR ? Bytes{0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}
                                                  : Bytes{0x1F, 0, 0, 0, 0xE0, 0x07, 0, 0, 0x00, 0xF8, 0, 0};
        EXPECT_EQ(masks, expected) << type;
    }
    // Rebuilt in place for another description; an empty block of a given size.
    Img::PBitmapInfo block(img.GetInfo());
    // The block held 40 + 1024 bytes. A 32-bit description has no table, so its size must drop to
    // the bare header.
    EXPECT_TRUE(block.Set(Info(1, 1, Img::clrDepthRGBA, Img::ctBGR, 1, true)));
    EXPECT_EQ(block.GetSize(), 40u);
    EXPECT_EQ(block.GetData()[14], 32);
    const Img::PBitmapInfo blank(64);
    EXPECT_EQ(Bytes(blank.GetData(), blank.GetData() + 64), Bytes(64, 0));
}

TEST_F(OffscreenTest, CreateKeepsMatchingPixelsOnly)
{
    Img img;
    // At 3 bytes a pixel this image needs 192 * 64 = 12288 bytes, well over the 4096 limit used
    // below. With a small image a new pixel block would slip past the refusal and the test would
    // show nothing.
    ASSERT_TRUE(img.Create(64, 64, Img::clrDepthRGB, Img::ctBGR, 4));
    EXPECT_EQ(img.GetColorType(), Img::ctBGR);
    // A marker byte: together with the unchanged pointer it shows that the second Create neither
    // moved nor cleared the pixels.
    img.GetImage()[5] = 0x5A;
    byte* pixels = img.GetImage();
    {
        // Any new pixel block would be refused: the same five values need none.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(4096));
        EXPECT_TRUE(img.Create(64, 64, Img::clrDepthRGB, Img::ctBGR, 4));
        EXPECT_EQ(img.GetImage(), pixels);
        EXPECT_EQ(img.GetImage()[5], 0x5A);
        EXPECT_FALSE(img.Create(64, 64, Img::clrDepthRGB, Img::ctRGB, 4)) << "another colour type re-allocates";
    }
    // The old pixels are given up before the new block is asked for, so a failed Create cannot
    // fall back to the former image. Callers have to check the result or IsValid.
    EXPECT_FALSE(img.IsValid());
    EXPECT_EQ(img.GetColorType(), Img::ctRGB) << "the description is set, the pixels are missing";
    EXPECT_TRUE(img.Create(64, 64, Img::clrDepthRGB, Img::ctRGB, 4));

    // Values no image can have.
    for (auto bad : std::vector<std::array<int, 4>>{{-1, 2, 24, 1}, {2, -1, 24, 1}, {2, 2, 0, 1}, {2, 2, 33, 1},
                                                     {0x7FFFFFFF, 2, 32, 1}, {65536, 65536, 8, 1}}) {
        // Without this reset the error left by the previous round would satisfy the check on its
        // own.
        ClearError();
        EXPECT_FALSE(img.Create(bad[0], bad[1], Img::PColorDepth(bad[2]), Img::ctRGB, bad[3]));
        EXPECT_EQ(LastError(), Exception::eInvalidValue);
        EXPECT_FALSE(img.IsValid());
    }
}

// A surface that SysCreate makes itself is added to the heap's total at stride times height, and
// the same amount is taken off when the surface goes. Attached surfaces are treated differently,
// as the next test shows.
TEST_F(OffscreenTest, SysCreateCountsItsSurface)
{
    const long before = Total();
    {
        Img img;
        ASSERT_TRUE(img.SysCreate(3, 2, Img::clrDepthRGB));
        EXPECT_TRUE(img.IsSysOffscreen());
        EXPECT_EQ(img.GetColorType(), Img::ctBGR);
        EXPECT_EQ(img.GetInfo().GetPadding(), 1);
        EXPECT_EQ(img.GetStride(), 9);
        // New system pixels start as 0xFF bytes, which is white at this depth.
        EXPECT_EQ(Rows(img), (std::vector<Bytes>(2, Bytes(9, 0xFF))));
        EXPECT_EQ(Total() - before, 2 * 9);
        EXPECT_EQ(img.GetSysOffscreen()->nFormat, kSurfaceRGB);
        // The same size and depth again: the surface stays.
        _SimpleSurface* surface = img.GetSysOffscreen();
        EXPECT_TRUE(img.SysCreate(3, 2, Img::clrDepthRGB));
        // As with Create, matching values keep what is there, so pointers to the surface stay good
        // over such a call.
        EXPECT_EQ(img.GetSysOffscreen(), surface);
        img.Empty();
        EXPECT_EQ(Total(), before);
        // 5 pixels of 4 bytes give a stride of 20, and 5 rows make 100 bytes.
        ASSERT_TRUE(img.SysCreate(5, 5, Img::clrDepthRGBA));
        EXPECT_EQ(Total() - before, 5 * 20);
    }
    EXPECT_EQ(Total(), before) << "destruction gives the surface back";

    struct Format {
        Img::PColorDepth depth;
        uint32 format;
    } formats[] = {{Img::clrDepth256, kSurfaceIndex8}, {Img::clrDepth64k, kSurfaceRGB565},
                   {Img::clrDepthRGB, kSurfaceRGB}, {Img::clrDepthRGBA, kSurfaceRGBA}};
    for (const Format& f : formats) {
        // The constructor is asked for ctRGB with padding 4, yet a system image comes out as
        // ctBGR: the surface dictates the order, not the caller.
        Img img(4, 4, f.depth, Img::otSystem, Img::ctRGB, 4);
        ASSERT_TRUE(img.IsSysOffscreen());
        EXPECT_EQ(img.GetSysOffscreen()->nFormat, f.format);
        EXPECT_EQ(img.GetColorType(), Img::ctBGR);
    }
    // No surface format exists for these depths. The failure is reported as an invalid value and
    // leaves the description empty as well, hence the width of 0.
    for (int depth : {1, 4, 7}) {
        Img img;
        ClearError();
        EXPECT_FALSE(img.SysCreate(4, 4, Img::PColorDepth(depth)));
        EXPECT_EQ(LastError(), Exception::eInvalidValue) << depth;
        EXPECT_FALSE(img.IsValid());
        EXPECT_EQ(img.GetWidth(), 0);
    }
}

// Attach takes over the reference its caller holds instead of adding one. A caller who wants to go
// on using the surface must take a reference of its own beforehand.
TEST_F(OffscreenTest, AttachedSurfaceIsTakenOver)
{
    struct Case {
        uint32 format;
        Img::PColorDepth depth;
        int entries;
    } cases[] = {{kSurfaceIndex8, Img::clrDepth256, 256}, {kSurfaceWord16, Img::clrDepth64k, 3},
                 {kSurfaceRGB, Img::clrDepthRGB, 0}, {kSurfaceRGBA, Img::clrDepthRGBA, 0}};
    const long before = Total();
    for (const Case& c : cases) {
        _SimpleSurface* surface = pz_simple_surface_create(c.format, 3, 2);
        ASSERT_NE(surface, nullptr);
        // Creation gives a count of 1 and this call makes it 2. Empty then drops the image's
        // share, and the remaining 1 keeps the surface alive so that its count can still be read.
        pz_simple_surface_reference(surface); // the test's own
        Img img;
        ASSERT_TRUE(img.Attach(surface));
        EXPECT_EQ(surface->nRefCount, 2) << "no reference added";
        EXPECT_EQ(img.GetSysOffscreen(), surface);
        EXPECT_EQ(img.GetColorDepth(), c.depth);
        EXPECT_EQ(img.GetInfo().nColorTableSize, c.entries);
        EXPECT_EQ(img.GetColorType(), Img::ctBGR);
        EXPECT_EQ(img.GetWidth(), 3);
        {
            // GetImage on a system image asserts unless it is locked. The inner scope ends the
            // lock before Empty drops the surface.
            Img::PLock lock(img);
            EXPECT_EQ(img.GetImage(), surface->pData);
        }
        img.Empty();
        EXPECT_EQ(surface->nRefCount, 1);
        EXPECT_EQ(Total(), before) << "an attached surface was never counted";
        pz_simple_surface_destroy(surface);
    }
    Img img;
    // Attach and the constructor are overloaded, so a bare nullptr has to be given the surface
    // type to pick the right one.
    EXPECT_FALSE(img.Attach(static_cast<Img::PSysOffscreenType>(nullptr)));
    // Capturing starts after the failed Attach above, so the one expected line comes from the
    // constructor, which has no result to return and reports its failure as an assertion.
    qortest::ScopedCaptureLog log;
    Img none(static_cast<Img::PSysOffscreenType>(nullptr));
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(qortest::AssertionLines(log), std::vector<std::string>{"pz::Offscreen::Offscreen|ok"});

    // Attaching to an image that still holds pixels gives them back first.
    const long held = Total();
    // The total was read before this image existed. Its 256 pixel bytes must therefore be gone
    // after Attach, and the surface that replaces them must not be counted.
    Img full;
    ASSERT_TRUE(full.Create(16, 16, Img::clrDepth256, Img::ctRGB, 4));
    ASSERT_TRUE(full.Attach(pz_simple_surface_create(kSurfaceRGB, 2, 2)));
    EXPECT_EQ(Total(), held);
    EXPECT_EQ(full.GetColorDepth(), Img::clrDepthRGB);

    // The constructor over a surface is Attach; the image's last Empty releases it.
    Img over(pz_simple_surface_create(kSurfaceRGBA, 2, 2));
    EXPECT_TRUE(over.IsSysOffscreen());
    EXPECT_EQ(over.GetColorDepth(), Img::clrDepthRGBA);
}

// An image attached to caller memory works directly in that memory but does not own it. Each
// ending below drops or replaces the pixels in another way, and the block has to survive all of
// them.
TEST_F(OffscreenTest, CallerMemoryIsNeverFreedByTheImage)
{
    // Freeing any of these stack blocks through the heap would abort.
    std::array<byte, 48> data{};
    // Four by three pixels of 4 bytes fill the 48 bytes exactly. The value 0x33 differs from all
    // bytes of the fill colour, so a write through the image can be recognised.
    data.fill(0x33);
    const Info info(4, 3, Img::clrDepthRGBA, Img::ctRGB, 1, true);
    std::vector<std::function<void(Img&)>> endings = {
        [](Img& img) { img.Empty(); },
        [](Img& img) { EXPECT_TRUE(img.Create(2, 2, Img::clrDepthRGB, Img::ctRGB, 1)); },
        [](Img& img) { EXPECT_TRUE(img.Resize(8, 8)); },
        [](Img& img) { EXPECT_TRUE(img.AllocImage(64)); },
        [](Img&) {}, // destruction
        [](Img& img) { img.Detach(false); },
    };
    for (std::size_t i = 0; i < endings.size(); ++i) {
        {
            Img img;
            ASSERT_TRUE(img.Attach(data.data(), info));
            EXPECT_FALSE(img.IsSysOffscreen());
            EXPECT_EQ(img.GetImage(), data.data());
            img.FillColor(0x01020304);
            endings[i](img);
        }
        // FillColor puts the top byte of 0x01020304 last in each pixel, so byte 47 must be 0x01.
        // It is read after the image is gone, which shows that the writes reached the caller's
        // block and stayed there.
        EXPECT_EQ(data[47], 0x01) << i;
        data.fill(0x33);
    }
    std::array<byte, 48> sys{};
    // The surface is laid over the caller's array, so here the image gets a surface and its pixels
    // together. Leaving the scope must release the former without freeing the latter.
    _SimpleSurface* surface = pz_simple_surface_create_for_data(sys.data(), kSurfaceRGBA, 4, 3);
    {
        Img img;
        ASSERT_TRUE(img.Attach(surface, sys.data(), info));
        EXPECT_TRUE(img.IsSysOffscreen());
    }
    Img detached;
    ASSERT_TRUE(detached.Attach(data.data(), Info(4, 3, Img::clrDepth256, Img::ctRGB, 4, true)));
    ASSERT_NE(detached.GetInfo().pColorTable, nullptr);
    // Detach also drops the image's colour table and size, leaving an empty description and not
    // just a missing pixel pointer.
    detached.Detach(false);
    EXPECT_FALSE(detached.IsValid());
    EXPECT_EQ(detached.GetInfo().pColorTable, nullptr);
    EXPECT_EQ(detached.GetWidth(), 0);
}

// The opposite of the previous test: both calls make the image the owner of a block that came from
// the same heap. The caller must not free it afterwards, and a stack block must not be passed in.
TEST_F(OffscreenTest, HandedOverBlocksAreTheImages)
{
    const long before = Total();
    for (bool create : {true, false}) {
        byte* block = static_cast<byte*>(Mem()->Malloc(4 * 4 * 4));
        ASSERT_NE(block, nullptr);
        {
            Img img;
            if (create)
                ASSERT_TRUE(img.CreateFromBuffer(block, 4, 4, Img::clrDepthRGBA, Img::ctRGB, 1));
            else
                ASSERT_TRUE(img.SetInfoAndBuffer(block, 4, 4, Img::clrDepthRGBA, Img::ctRGB, 1));
            EXPECT_EQ(img.GetImage(), block);
            EXPECT_EQ(img.GetWidth(), 4);
        }
        // The 64 bytes were counted at Malloc, so a total back at its old value means that the
        // image freed them exactly once.
        EXPECT_EQ(Total(), before) << (create ? "CreateFromBuffer" : "SetInfoAndBuffer");
    }
}

// Reading system pixels without a lock is reported but still returns the pointer. Memory images
// need no lock, and PLock on one leaves its count alone, so shared code can lock either kind.
TEST_F(OffscreenTest, SystemPixelsAreReadUnderLock)
{
    Img sys;
    ASSERT_TRUE(sys.SysCreate(2, 2, Img::clrDepthRGBA));
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(sys.GetImage(), sys.GetSysOffscreen()->pData) << "the pixels all the same";
    EXPECT_EQ(qortest::AssertionLines(log),
              std::vector<std::string>{"pz::Offscreen::GetImage|!IsSysOffscreen() || IsLocked()"});
    // Drops the line provoked on purpose, so that the empty log expected further down covers only
    // the locked read and the memory image.
    log.Clear();
    {
        Img::PLock lock(sys);
        EXPECT_TRUE(sys.IsLocked());
        sys.GetImage();
    }
    EXPECT_FALSE(sys.IsLocked());
    Img mem;
    ASSERT_TRUE(mem.Create(2, 2, Img::clrDepthRGBA, Img::ctRGB, 1));
    {
        Img::PLock lock(mem);
        EXPECT_FALSE(mem.IsLocked()) << "memory images are never counted";
    }
    mem.GetImage();
    EXPECT_TRUE(log.lines().empty());

    // Every operation leaves the counts of the images it touched as it found them.
    Img src8, mask, other;
    ASSERT_TRUE(src8.SysCreate(2, 2, Img::clrDepth256));
    ASSERT_TRUE(mask.SysCreate(2, 2, Img::clrDepth256));
    ASSERT_TRUE(other.SysCreate(2, 2, Img::clrDepthRGB));
    // Reaches to 5 in images of 2 by 2, so Convert is also called with an area that does not fit
    // its source.
    const Envelope<int> outside(0, 0, 5, 5, false);
    // The operations share four images and run in this order, so each starts from what the earlier
    // ones left; inserting one can change what the later ones work on. Results are ignored because
    // only the lock counts matter. Several use one image as both source and target, where a lock
    // is easily taken twice and released once.
    std::vector<std::function<void()>> ops = {
        [&] { sys.FillColor(0x11223344); },
        [&] { other.Convert(sys, Img::otSystem, Img::clrDepthRGB, true, nullptr, Img::ctBGR, 1); },
        [&] { other.Convert(sys, Img::otSystem, Img::clrDepthRGB, false, &outside, Img::ctBGR, 1); },
        [&] { other.Convert(other, Img::otSystem, Img::clrDepthRGB, false, nullptr, Img::ctBGR, 1); },
        [&] { src8.Convert(other, Img::otSystem, Img::clrDepth256, false, nullptr, Img::ctBGR, 1); },
        [&] { sys.CreateMaskedFrom(other, mask, Img::otSystem, true); },
        [&] { sys.QuickCopyData(other); },
        [&] { sys.QuickCopyData(sys); },
        [&] { mask.GetColorIdx(1, 2, 3); },
        [&] {
            Img a, b;
            sys.ExtractImageAndMask(a, b, true, false);
        },
        [&] { Img copy(sys); },
    };
    for (std::size_t i = 0; i < ops.size(); ++i) {
        ops[i]();
        // A lock left behind would show in later rounds too, so the first index reported names the
        // operation at fault.
        for (const Img* img : {&sys, &src8, &mask, &other})
            EXPECT_FALSE(img->IsLocked()) << i;
    }
}

// Colours are passed with red in the low byte and alpha in the top one. 0x11223344 is thus red
// 0x44, green 0x33, blue 0x22 and alpha 0x11; ctBGR stores 22 33 44 11 and ctRGB stores 44 33 22
// 11.
TEST_F(OffscreenTest, FillColorStoresTheImagesOrder)
{
    struct Case {
        Img::PColorTypes type;
        int padding;
        Bytes pixel;
    } cases[] = {{Img::ctBGR, 1, {0x22, 0x33, 0x44, 0x11}}, {Img::ctRGB, 1, {0x44, 0x33, 0x22, 0x11}},
                 {Img::ctRGB, 32, {0x44, 0x33, 0x22, 0x11}}};
    for (const Case& c : cases) {
        Img img;
        ASSERT_TRUE(img.Create(3, 2, Img::clrDepthRGBA, c.type, c.padding));
        std::memset(img.GetImage(), 0xEE, std::size_t(img.GetStride()) * 2);
        img.FillColor(0x11223344);
        Bytes row;
        for (int i = 0; i < 3; ++i)
            row.insert(row.end(), c.pixel.begin(), c.pixel.end());
        EXPECT_EQ(Rows(img), (std::vector<Bytes>{row, row})) << c.padding;
        // Padding is not pixels.
        if (img.GetPaddingBytes()) {
            // The row's pixels end at byte 11 and the stride is 32, so byte 12 is the first
            // padding byte. It must still hold the value written by memset.
            EXPECT_EQ(img.GetImage()[12], 0xEE);
        }
    }
    Img rgb;
    ASSERT_TRUE(rgb.Create(2, 1, Img::clrDepthRGB, Img::ctRGB, 1));
    std::memset(rgb.GetImage(), 0xEE, 6);
    // FillColor leaves 24-bit pixels as they were, so all six bytes keep 0xEE.
    rgb.FillColor(0x11223344);
    EXPECT_EQ(Rows(rgb)[0], Bytes(6, 0xEE));
}

TEST_F(OffscreenTest, ColorTableCopiesAndLookups)
{
    Img src;
    ASSERT_TRUE(src.Create(1, 1, Img::clrDepth16, Img::ctRGB, 1));
    SetEntry(src, 5, {1, 2, 3, 4});
    for (Img::PColorTypes type : {Img::ctRGB, Img::ctBGR}) {
        Img dst;
        ASSERT_TRUE(dst.Create(1, 1, Img::clrDepth256, type, 1));
        ASSERT_TRUE(dst.SetColorTable(src.GetInfo()));
        // The copied table brings its length along: the 256 default entries give way to the
        // source's 16. That is why GetColor(16) is out of range below and returns 0, even though
        // the pixels have 8 bits.
        EXPECT_EQ(dst.GetInfo().nColorTableSize, 16);
        // SetColorTable exchanges the first and third bytes when the colour types differ. The
        // colour itself stays the same, so GetColor gives one value for both.
        EXPECT_EQ(Entry(dst, 5), type == Img::ctRGB ? (Bytes{1, 2, 3, 4}) : (Bytes{3, 2, 1, 4}));
        // R in bits 0-7 for either type; alpha from the fourth byte.
        EXPECT_EQ(dst.GetColor(5), 0x04030201u);
        EXPECT_EQ(dst.GetColor(16), 0u);
        EXPECT_EQ(dst.GetColor(-1), 0u);
    }
    Img rgb;
    ASSERT_TRUE(rgb.Create(1, 1, Img::clrDepthRGB, Img::ctRGB, 1));
    EXPECT_TRUE(rgb.SetColorTable(rgb.GetInfo())) << "a source without entries changes nothing";
    EXPECT_EQ(rgb.GetInfo().pColorTable, nullptr);
}

TEST_F(OffscreenTest, CopiesKeepKindLayoutAndTable)
{
    Img mem;
    Make(mem, 2, 2, Img::clrDepth256, Img::ctRGB, 4, {{1, 2}, {3, 4}});
    SetEntry(mem, 2, {9, 8, 7, 6});
    Img copy(mem);
    EXPECT_FALSE(copy.IsSysOffscreen());
    EXPECT_EQ(copy.GetInfo().nData, mem.GetInfo().nData);
    EXPECT_EQ(Rows(copy), Rows(mem));
    EXPECT_EQ(Entry(copy, 2), (Bytes{9, 8, 7, 6}));

    Img sys;
    ASSERT_TRUE(sys.SysCreate(2, 1, Img::clrDepthRGB));
    Img sysCopy;
    // A copied system image gets a surface of its own with equal pixels, instead of another
    // reference to the source's surface.
    sysCopy = sys;
    EXPECT_TRUE(sysCopy.IsSysOffscreen());
    EXPECT_NE(sysCopy.GetSysOffscreen(), sys.GetSysOffscreen());
    EXPECT_EQ(Rows(sysCopy), Rows(sys));
    sysCopy = Img();
    EXPECT_FALSE(sysCopy.IsValid()) << "a source without pixels gives an empty image";

    // CreateFrom without conversion sizes the image and takes the table, not the pixels.
    Img shape;
    ASSERT_TRUE(shape.CreateFrom(mem, nullptr, false, Img::ctBGR, 1));
    EXPECT_EQ(shape.GetWidth(), 2);
    EXPECT_EQ(shape.GetColorType(), Img::ctBGR);
    // The table entry {9, 8, 7, 6} arrives with its outer colour bytes exchanged, since the new
    // image is ctBGR and the source ctRGB.
    EXPECT_EQ(Entry(shape, 2), (Bytes{7, 8, 9, 6}));
    Img sysShape;
    ASSERT_TRUE(sysShape.SysCreateFrom(mem, nullptr, true));
    EXPECT_TRUE(sysShape.IsSysOffscreen());
    EXPECT_EQ(Rows(sysShape), Rows(mem));

    Img a, b;
    ASSERT_TRUE(a.Create(1, 1, Img::clrDepthRGB, Img::ctRGB, 1));
    ASSERT_TRUE(b.SysCreate(2, 2, Img::clrDepthRGBA));
    a.Swap(b);
    EXPECT_TRUE(a.IsSysOffscreen());
    EXPECT_EQ(b.GetWidth(), 1);
}

TEST_F(OffscreenTest, CreateFromSurfaceOfItsOwnDepth)
{
    _SimpleSurface* surface = pz_simple_surface_create(kSurfaceRGB, 2, 2);
    ASSERT_NE(surface, nullptr);
    // The surface has 2 rows of 6 bytes without padding. Numbering the bytes shows any shift
    // between rows.
    for (int i = 0; i < 12; ++i)
        surface->pData[i] = byte(i);
    for (Img::PTypes type : {Img::otMemory, Img::otSystem}) {
        Img img;
        ASSERT_TRUE(img.CreateFrom(surface, Img::clrDepthRGB, type));
        EXPECT_EQ(img.IsSysOffscreen(), type == Img::otSystem);
        EXPECT_EQ(Rows(img), (std::vector<Bytes>{{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}}));
        // Rows of another depth would not fit the buffer.
        ClearError();
        // At 8 bits a row would be 2 bytes where the surface has 6, so the call is refused instead
        // of reinterpreting the pixels.
        EXPECT_FALSE(img.CreateFrom(surface, Img::clrDepth256, type));
        EXPECT_EQ(LastError(), Exception::eInvalidValue);
    }
    pz_simple_surface_destroy(surface);
}

// The mask's 8-bit values become the alpha of a 32-bit result that keeps the image's colour type
// and padding. Value 0 gives 255, the transparent value gives 0, and the others are taken as they
// are. The rule for 0 comes first, so it wins when both apply.
TEST_F(OffscreenTest, MaskGivesAlpha)
{
    Img image;
    Make(image, 3, 1, Img::clrDepthRGB, Img::ctRGB, 4, {{1, 2, 3, 4, 5, 6, 7, 8, 9}});
    Img mask;
    Make(mask, 3, 1, Img::clrDepth256, Img::ctRGB, 4, {{0, 128, 255}});
    Img out;
    ASSERT_TRUE(out.CreateMaskedFrom(image, mask, Img::otMemory, false));
    EXPECT_EQ(out.GetColorDepth(), Img::clrDepthRGBA);
    EXPECT_EQ(out.GetColorType(), Img::ctRGB);
    EXPECT_EQ(out.GetInfo().GetPadding(), 4);
    // The grey ramp's black is entry 0, so value 0 meets the first rule: opaque.
    EXPECT_EQ(Rows(out)[0], (Bytes{1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 255}));

    // The first black entry of the table is the transparent value.
    SetEntry(mask, 0, {1, 1, 1, 0});
    SetEntry(mask, 128, {0, 0, 0, 0});
    ASSERT_TRUE(out.CreateMaskedFrom(image, mask, Img::otSystem, false));
    EXPECT_TRUE(out.IsSysOffscreen());
    Img::PLock lock(out);
    // Byte 7 is the alpha of the second pixel, whose mask value is 128. It was 128 before the
    // table changed and is 0 now.
    EXPECT_EQ(out.GetImage()[7], 0);

    Img notEight;
    ASSERT_TRUE(notEight.Create(3, 1, Img::clrDepth16, Img::ctRGB, 4));
    ClearError();
    EXPECT_FALSE(out.CreateMaskedFrom(image, notEight, Img::otMemory, false));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
}

TEST_F(OffscreenTest, SmoothMaskAveragesTheNeighboursInside)
{
    Img image;
    ASSERT_TRUE(image.Create(3, 3, Img::clrDepthRGB, Img::ctBGR, 1));
    std::memset(image.GetImage(), 0, 27);
    Img mask;
    // The uneven 11 leaves remainders in the four averages it enters: the first corner is (11 + 20
    // + 40 + 50) / 4 = 121 / 4, stored as 30.
    Make(mask, 3, 3, Img::clrDepth256, Img::ctBGR, 4, {{11, 20, 30}, {40, 50, 60}, {70, 80, 90}});
    Img out;
    ASSERT_TRUE(out.CreateMaskedFrom(image, mask, Img::otMemory, true));
    Bytes alpha;
    for (const Bytes& row : Rows(out))
        for (std::size_t i = 3; i < row.size(); i += 4)
            alpha.push_back(row[i]);
    // Corners of 4, edges of 6, the centre of 9 values, rounded down.
    EXPECT_EQ(alpha, (Bytes{121 / 4, 211 / 6, 160 / 4, 271 / 6, 451 / 9, 330 / 6, 240 / 4, 390 / 6, 280 / 4}));
}

// Mask and image are lined up at their top left corners. Only pixels covered by both take a new
// alpha; the others keep the 7 they came with.
TEST_F(OffscreenTest, MaskAndImageOfDifferentSizes)
{
    // A larger mask works on the common area; a smaller one leaves the rest as converted.
    Img image;
    Make(image, 2, 2, Img::clrDepthRGBA, Img::ctRGB, 1, {{0, 0, 0, 7, 0, 0, 0, 7}, {0, 0, 0, 7, 0, 0, 0, 7}});
    Img large;
    Make(large, 4, 3, Img::clrDepth256, Img::ctRGB, 1, {{10, 11, 12, 13}, {20, 21, 22, 23}, {30, 31, 32, 33}});
    Img out;
    ASSERT_TRUE(out.CreateMaskedFrom(image, large, Img::otMemory, false));
    EXPECT_EQ(out.GetWidth(), 2);
    EXPECT_EQ(Rows(out), (std::vector<Bytes>{{0, 0, 0, 10, 0, 0, 0, 11}, {0, 0, 0, 20, 0, 0, 0, 21}}));
    ASSERT_TRUE(out.CreateMaskedFrom(image, large, Img::otMemory, true));
    // Byte 7 of row 1 is the alpha of pixel (1, 1). Its average is 189 / 9 = 21 and includes mask
    // column 2 and row 2, which lie outside the image, so the neighbourhood is bounded by the
    // mask's size.
    EXPECT_EQ(Rows(out)[1][7], (10 + 11 + 12 + 20 + 21 + 22 + 30 + 31 + 32) / 9) << "the mask's own neighbours";

    Img small;
    Make(small, 1, 1, Img::clrDepth256, Img::ctRGB, 1, {{40}});
    ASSERT_TRUE(out.CreateMaskedFrom(image, small, Img::otMemory, false));
    EXPECT_EQ(Rows(out), (std::vector<Bytes>{{0, 0, 0, 40, 0, 0, 0, 7}, {0, 0, 0, 7, 0, 0, 0, 7}}));
    // The mask may be the image that receives the result.
    ASSERT_TRUE(small.CreateMaskedFrom(image, small, Img::otMemory, false));
    EXPECT_EQ(Rows(small)[0], (Bytes{0, 0, 0, 40, 0, 0, 0, 7}));
}

// Splits a 32-bit image into 5-6-5 colours and an 8-bit mask made from alpha. The two flags change
// together here: with both set, the results are system images and the mask holds 255 minus alpha,
// so 0 and 200 become 255 and 55.
TEST_F(OffscreenTest, ImageAndMaskExtracted)
{
    Img src;
    Make(src, 2, 1, Img::clrDepthRGBA, Img::ctRGB, 1, {{200, 100, 50, 0, 255, 255, 255, 200}});
    for (bool system : {false, true}) {
        Img words, mask;
        ASSERT_TRUE(src.ExtractImageAndMask(words, mask, system, system));
        EXPECT_EQ(words.IsSysOffscreen(), system);
        EXPECT_EQ(words.GetColorDepth(), Img::clrDepth64k);
        // The low bits are cut off: red 200 >> 3 = 25 in the lowest five bits, green 100 >> 2 = 25
        // in the middle six, blue 50 >> 3 = 6 on top. White fills all 16 bits.
        const uint32 v = 6u << 11 | 25u << 5 | 25u;
        EXPECT_EQ(Rows(words)[0], (Bytes{byte(v), byte(v >> 8), 0xFF, 0xFF}));
        EXPECT_EQ(Rows(mask)[0], system ? (Bytes{255, 55}) : (Bytes{0, 200}));
    }
    Img words, mask;
    EXPECT_FALSE(words.ExtractImageAndMask(src, mask, false, false)) << "only from 32 bits";
}

// Runs each operation again and again, refusing its first heap request, then its second, and so
// on, until a run gets by without a refusal. That last run must succeed. The earlier ones may fail
// or not, but must leave an image that can still be used.
TEST_F(OffscreenTest, RefusedHeapRequestsLeaveConsistentImages)
{
    Img src8;
    Make(src8, 5, 3, Img::clrDepth256, Img::ctRGB, 4, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}});
    Img mask;
    Make(mask, 5, 3, Img::clrDepth256, Img::ctRGB, 1, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}});
    struct Op {
        const char* what;
        std::function<bool(Img&)> run;
    } ops[] = {
        {"Create", [](Img& img) { return img.Create(7, 7, Img::clrDepth256, Img::ctRGB, 4); }},
        {"SysCreate", [](Img& img) { return img.SysCreate(7, 7, Img::clrDepth256); }},
        {"Convert", [&](Img& img) { return img.Convert(src8, Img::otMemory, Img::clrDepth256, true, nullptr, Img::ctBGR, 1); }},
        {"Convert to 32", [&](Img& img) { return img.Convert(src8, Img::otMemory, Img::clrDepthRGBA, false, nullptr, Img::ctBGR, 1); }},
        {"copy", [&](Img& img) { img = src8; return img.IsValid(); }},
        {"mask", [&](Img& img) { return img.CreateMaskedFrom(src8, mask, Img::otMemory, true); }},
        {"table", [&](Img& img) { return img.Create(2, 2, Img::clrDepthRGB, Img::ctRGB, 1) && img.SetColorTable(src8.GetInfo()); }},
        {"search", [&](Img& img) { img = src8; return img.GetColorIdx(1, 2, 3) >= 0; }},
        {"attach", [&](Img& img) { return img.Attach(src8.GetImage(), src8.GetInfo()); }},
    };
    for (const Op& op : ops) {
        for (uint64 k = 1;; ++k) {
            // Bounds the loop: an operation that still meets a refusal at its 20th request would
            // otherwise keep it going.
            ASSERT_LT(k, 20u) << op.what;
            Img img;
            // Starts from an image with pixels and a table, so that a failure also has old
            // contents to deal with.
            ASSERT_TRUE(img.Create(3, 3, Img::clrDepth16, Img::ctRGB, 1));
            bool ok;
            uint64 refused;
            {
                // The refusal covers only the operation. Emptying and creating again below must
                // run with the normal heap, and the counter has to be read before the scope ends.
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
                ok = op.run(img);
                refused = faults.Refused();
            }
            const Info& info = img.GetInfo();
            // A table pointer without a size, or a size without a table, would mislead lookups and
            // later copies.
            EXPECT_EQ(info.pColorTable == nullptr, info.nColorTableSize == 0) << op.what << " k=" << k;
            if (img.IsValid() && !img.IsSysOffscreen()) {
                EXPECT_NE(img.GetImage(), nullptr);
            }
            // Whatever happened, the image can be emptied and made again.
            img.Empty();
            EXPECT_TRUE(img.Create(2, 2, Img::clrDepth256, Img::ctBGR, 1));
            if (refused == 0) {
                EXPECT_TRUE(ok) << op.what;
                break;
            }
        }
    }
}

TEST_F(OffscreenTest, DrawIsNotSupported)
{
    Img img;
    qortest::ScopedCaptureLog log;
    // Draw returns true although it only reports an assertion, so callers cannot tell from the
    // result that nothing was drawn.
    EXPECT_TRUE(img.Draw(reinterpret_cast<const DrawContext&>(img), 0, 0, 1, 1, 0, 0, 1, 1));
    EXPECT_EQ(qortest::AssertionLines(log), std::vector<std::string>{"pz::Offscreen::Draw|false"});
    EXPECT_EQ(img.CreateSysPalette(), nullptr);
}

} // namespace

} // namespace Offscreen_test
} // namespace
