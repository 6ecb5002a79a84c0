// The icon service over small icon databases made in a temporary folder: render keys and the
// render cache, drawing into images and over bitmaps, lookups, sizes, imports, removal, storable
// uids and anchors.
#include "Icon/IconTestSupport.h"
#include "support/CVGSampleIcons.h"
#include "support/FakeSdk.h"
#include "support/IconDbSamples.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Icon/IconService.h>
#include <Icon/StreamIconImpl.h>
#include <Platform/Graphics/CVGMgr.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <memory>
#include <string>

namespace {
namespace IconService_test {

using namespace qortest::icons;
using icon::IconImpl;
using O = pz::Offscreen;
namespace fs = std::filesystem;

const unsigned kPng = 0x00000010u; // a 4 x 4 PNG of the read-only database
const unsigned kCvg = 0x00000020u; // the 48 x 48 sample CVG
const unsigned kPng21 = 0x00000030u; // a 21 x 21 PNG
// The type sits in the top five bits and the three letters in the low 24, so nothing overlaps:
// 0x18000000 with 0x44, 0x4500 and 0x550000 gives 0x18554544.
const unsigned kFlag = (3u << 27) | 'D' | 'E' << 8 | 'U' << 16;

// The stored record and the reference drawing both take their bytes from here, so comparing them
// needs the same bytes from each call.
Bytes CvgBytes()
{
    qortest::CvgWriter w(0);
    qortest::CvgSampleIcons()[0].write(w);
    return w.Image();
}

// The vector remains the owner of the bytes. Callers keep it in a named variable while the stream
// is in use; a temporary would be gone by then.
pz::BinMem Stream(const Bytes& b) { return pz::BinMem(const_cast<unsigned char*>(b.data()), b.size(), false); }

icondbwriter::IconRecord Png(int32_t key, int w, int h)
{
    const Bytes bytes = PngBytes(w, h);
    return qortest::PixelRecord(key, icon::eImagePNG, std::string(bytes.begin(), bytes.end()), w, h);
}

// Unlike Png, this record is given no width or height, yet the size test expects 48 x 48 from the
// service for it.
icondbwriter::IconRecord Cvg(int32_t key)
{
    const Bytes bytes = CvgBytes();
    icondbwriter::IconRecord r;
    r.key = key;
    r.kind = 0x15;
    r.bytes.assign(bytes.begin(), bytes.end());
    return r;
}

// Makes flags always and database icons that the held service stores.
struct Factory {
    // Points at the fixture's pointer, not at the service, because a factory is handed to Make
    // before the new service exists. It is read on each call and so follows every replacement.
    // Left null, it stands for no service, and database icons are then not made.
    const std::unique_ptr<icon::Service>* held = nullptr;
    qor::IIcon* operator()(unsigned uid, bool checkOnly) const
    {
        // The type is the top five bits: kPng gives 0, an imported uid such as 0x28000007 gives 5,
        // kFlag gives 3.
        const unsigned type = uid >> 27;
        const icon::Service* service = held ? held->get() : nullptr;
        // Type 3 is accepted without a lookup. Types 0 and 5 need a service that has the uid
        // stored, which HasIcon reports as 0.
        const bool can = type == 3 || ((type == 0 || type == 5) && service && service->HasIcon(int(uid)) == 0);
        if (!can)
            return nullptr;
        // For a check the answer is a marker, not an object: it may be compared with null but
        // never used or released. Otherwise the caller gets a new icon and must release it.
        return checkOnly ? reinterpret_cast<qor::IIcon*>(1) : new IconImpl(uid);
    }
};

class IconServiceTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Process id and test name keep tests that run at the same time out of each other's
        // folder. Clearing it first removes what an interrupted run under the same name may have
        // left.
        m_Dir = fs::temp_directory_path() / ("qor-iconservice-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        Make(nullptr);
    }
    void TearDown() override
    {
        // The service opened its databases in this folder, so it is destroyed before the folder is
        // deleted and before the platform is torn down.
        m_pService.reset();
        fs::remove_all(m_Dir);
        PlatformTest::TearDown();
    }
    std::u16string Path(const char* name) const { return (m_Dir / name).u16string(); }

    // Writes an icon database file of these records; its path.
    std::u16string Write(const char* name, const std::vector<icondbwriter::IconRecord>& icons) const
    {
        // The function returns a value, so the check below has to be an EXPECT: a fatal ASSERT
        // works in void functions only.
        std::string error;
        EXPECT_TRUE(icondbwriter::WriteIconDb((m_Dir / name).string(), icons, error)) << error;
        return Path(name);
    }
    // A service whose read-only database holds kPng, kCvg, kPng21 and the PNGs 0x100.. of count,
    // and an empty writable one.
    void Make(const icon::Service::TFactory& factory, int pngs = 0)
    {
        // Key order and writing order agree here, which the lookup by index relies on. The sizes
        // of the additional PNGs cycle: number 0 is 3 x 2 and number 32 is 5 x 4.
        std::vector<icondbwriter::IconRecord> icons = {Png(kPng, 4, 4), Cvg(kCvg), Png(kPng21, 21, 21)};
        for (int i = 0; i < pngs; ++i)
            icons.push_back(Png(0x100 + i, 3 + i % 5, 2 + i % 3));
        const std::u16string ro = Write("ro.db", icons);
        // Passing the new service to one reset would construct it while the old one still lived.
        // Each service registers itself in m_Self and the pointer is null once it is gone, so the
        // old one must end first.
        m_pService.reset();
        m_pService.reset(new icon::Service(factory));
        // The last argument tells the two databases apart: true opens the read-only one, false the
        // writable one. A second Make in the same test opens the same rw.db path again.
        ASSERT_EQ(m_pService->Open(ro.c_str(), false, true), 0);
        ASSERT_EQ(m_pService->Open(Path("rw.db").c_str(), false, false), 0);
    }
    // The read-only database swapped for another: what is not cached can no longer be drawn.
    void ForgetReadOnly(const std::vector<icondbwriter::IconRecord>& icons = {})
    {
        // The service itself stays, and with it the images and sizes it has cached. After this
        // call a draw that returns 0 came from the cache, and -11 means that the lookup missed and
        // the database had no such record.
        const std::u16string other = Write("other.db", icons);
        ASSERT_EQ(m_pService->Open(other.c_str(), false, true), 0);
    }
    // Returns the service's result and drops the picture, for tests that care about the cache and
    // not the pixels. The defaults, 32-bit BGR in unpadded rows, decide which cache entry a call
    // hits.
    int Draw(unsigned uid, int w, int h, O::PColorDepth d = O::clrDepthRGBA, O::PColorTypes t = O::ctBGR, int a = 1)
    {
        O target;
        EXPECT_TRUE(target.Create(w, h, d, t, a));
        return m_pService->Render(target, IconImpl(uid));
    }

    // Declared before the service and therefore destroyed after it, so the fake SDK is there for
    // as long as the service is.
    qortest::ScopedFakeSdk m_Sdk;
    fs::path m_Dir;
    std::unique_ptr<icon::Service> m_pService;
};

// The uid fills the upper 32 bits. Below it come 15 bits of width from bit 17, 15 bits of height
// from bit 2, bit 1 for BGR and bit 0 for 32-bit. A 5 x 9 image in 24-bit BGR has the low half
// 0xA0000 | 0x24 | 2 = 0xA0026. A side of 0x8000 needs a sixteenth bit and would run into the next
// field, so it gets no key.
TEST(IconServiceKey, LaysOutDepthTypeSizesAndUid)
{
    using S = icon::Service;
    // Held in 64 bits because the expected keys shift it left by 32, which a 32-bit value cannot
    // take.
    const unsigned long long uid = 0x28000007u;
    struct Case {
        const char* name;
        int w, h;
        O::PColorDepth d;
        O::PColorTypes t;
        unsigned long long key;
    } cases[] = {
        {"24-bit RGB", 32, 32, O::clrDepthRGB, O::ctRGB, uid << 32 | 32u << 17 | 32u << 2},
        {"32-bit", 32, 32, O::clrDepthRGBA, O::ctRGB, uid << 32 | 32u << 17 | 32u << 2 | 1},
        {"BGR", 5, 9, O::clrDepthRGB, O::ctBGR, uid << 32 | 5u << 17 | 9u << 2 | 2},
        {"largest side", 0x7FFF, 0x7FFF, O::clrDepthRGBA, O::ctBGR, uid << 32 | 0x7FFFull << 17 | 0x7FFFu << 2 | 3},
        {"width 0x8000", 0x8000, 1, O::clrDepthRGB, O::ctRGB, 0},
        {"height 0x8000", 1, 0x8000, O::clrDepthRGB, O::ctRGB, 0},
        {"negative", -1, 4, O::clrDepthRGB, O::ctRGB, 0},
        {"16 bits", 4, 4, O::clrDepth64k, O::ctRGB, 0},
        {"8 bits", 4, 4, O::clrDepth256, O::ctRGB, 0},
        {"colour type 2", 4, 4, O::clrDepthRGB, O::PColorTypes(2), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::RenderKey(unsigned(uid), c.w, c.h, c.d, c.t), c.key) << c.name;
    // Here 0 is simply what the fields add up to, and it can't be told from the 0 of a refused
    // layout.
    EXPECT_EQ(S::RenderKey(0, 0, 0, O::clrDepthRGB, O::ctRGB), 0u) << "a key of 0 is none";
}

TEST(IconServiceAnchors, StandingIconsAlignToTheirBottom)
{
    for (unsigned uid : {6008u, 6034u, 6035u, 6036u, 6073u, 6074u, 6075u, 54003u})
        EXPECT_EQ(icon::Service::GetIconAlignmentY(uid), 2) << uid;
    // 6007, 6037, 6072 and 54002 lie right beside uids of the list above, so a range that is one
    // too wide shows up here.
    for (unsigned uid : {0u, 6007u, 6037u, 6072u, 54002u, 0xFFFFFFFFu})
        EXPECT_EQ(icon::Service::GetIconAlignmentY(uid), 0) << uid;
    for (unsigned uid : {6008u, 54003u, 1u})
        EXPECT_EQ(icon::Service::GetIconAlignmentX(uid), 0) << uid;
}

TEST_F(IconServiceTest, RegistersItselfWhileItLives)
{
    EXPECT_EQ(icon::Service::m_Self, m_pService.get());
    m_pService.reset();
    EXPECT_EQ(icon::Service::m_Self, nullptr);
}

TEST_F(IconServiceTest, CacheHoldsThirtyTwoImagesAndEvictsTheLeastRecent)
{
    // One PNG more than the cache holds, under the keys 0x100 to 0x120.
    Make(nullptr, 33);
    for (unsigned i = 0; i < 33; ++i)
        ASSERT_EQ(Draw(0x100u + i, 10, 10), 0) << i;
    ForgetReadOnly();
    // The 32 latest come from the cache; the first was evicted by the 33rd.
    for (unsigned i = 1; i < 33; ++i)
        EXPECT_EQ(Draw(0x100u + i, 10, 10), 0) << i;
    // The lookup misses and falls through to the emptied database, hence -11.
    EXPECT_EQ(Draw(0x100u, 10, 10), -11);
    // Another size, depth or colour type is another entry.
    EXPECT_EQ(Draw(0x101u, 10, 11), -11);
    // Each of these draws changes one field of the key: the height from 10 to 11, then the depth
    // bit, then the colour type bit.
    EXPECT_EQ(Draw(0x101u, 10, 10, O::clrDepthRGB), -11);
    EXPECT_EQ(Draw(0x101u, 10, 10, O::clrDepthRGBA, O::ctRGB), -11);
}

TEST_F(IconServiceTest, UncachedTargetsAndTheNoCacheFlagAlwaysAskTheDatabase)
{
    m_pService->SetNoCache(true);
    ASSERT_EQ(Draw(kPng, 7, 7), 0);
    m_pService->SetNoCache(false);
    O read;
    ASSERT_EQ(m_pService->ReadImage(read, 9, 9, O::clrDepthRGB, O::ctBGR, 4, IconImpl(kPng)), 0);
    EXPECT_EQ(read.GetWidth(), 9);
    // 9 pixels of 3 bytes make 27, rounded up to the next multiple of 4: 28.
    EXPECT_EQ(read.GetStride(), 28) << "made with the asked row alignment";
    m_pService->SetNoCache(true);
    ForgetReadOnly();
    EXPECT_EQ(m_pService->ReadImage(read, 9, 9, O::clrDepthRGB, O::ctBGR, 4, IconImpl(kPng)), -11) << "never cached";
    EXPECT_NE(Draw(kPng, 7, 7), 0) << "drawn with the flag: not stored";
    m_pService->SetNoCache(false);
    // The draw before this one still had the flag set and so says nothing about the cache. This
    // one looks there, and would succeed had the very first draw left an entry.
    EXPECT_NE(Draw(kPng, 7, 7), 0);
}

TEST_F(IconServiceTest, FailedDrawsLeaveNoEntry)
{
    {
        O target;
        ASSERT_TRUE(target.Create(40, 40, O::clrDepthRGBA, O::ctBGR, 1));
        // Makes requests of 40 * 40 * 4 = 6400 bytes or more fail. The target is created before
        // this, so the failure meets the service's own image and not the target. The block ends
        // the faults before the next draw.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(40 * 40 * 4));
        EXPECT_EQ(m_pService->Render(target, IconImpl(kPng)), -14);
    }
    EXPECT_EQ(Draw(0x00000077u, 40, 40), -11) << "a uid not stored";
    ASSERT_EQ(Draw(kPng, 40, 40), 0) << "after the failures the entry is made anew";
    // Had a failed draw left an entry, the key would hit it before the database was asked.
    ForgetReadOnly();
    // This hit shows that the successful draw did leave an entry, so the miss on the next line
    // comes from the failure and not from a cache that stores nothing.
    EXPECT_EQ(Draw(kPng, 40, 40), 0);
    EXPECT_EQ(Draw(0x00000077u, 40, 40), -11);
}

TEST_F(IconServiceTest, ARecycledEntryOfTheSameLayoutAllocatesNoPixels)
{
    Make(nullptr, 33);
    // Fills the 32 places with images of a single layout, so whichever entry is evicted next has a
    // block of the right size.
    for (unsigned i = 0; i < 32; ++i)
        ASSERT_EQ(Draw(0x100u + i, 60, 60), 0);
    O target;
    ASSERT_TRUE(target.Create(60, 60, O::clrDepthRGBA, O::ctBGR, 1));
    // Blocks of at least one image's pixels: a draw without the cache makes one image more
    // than the stretch of the icon itself needs.
    pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::CountOnly();
    // Counts requests of 14400 bytes and up, which leaves out the small allocations that could
    // differ between the two draws.
    plan.minSize = 60 * 60 * 4;
    uint64 scratch = 0, recycled = 0;
    {
        // The uncached draw is measured first since it stores nothing: the cache is still full,
        // and without this uid, when the second draw comes. The other order would turn the second
        // draw into a hit.
        m_pService->SetNoCache(true);
        qortest::ScopedHeapFaults large(plan);
        ASSERT_EQ(m_pService->Render(target, IconImpl(0x100u + 32)), 0);
        scratch = large.Requests();
        m_pService->SetNoCache(false);
    }
    {
        qortest::ScopedHeapFaults large(plan);
        ASSERT_EQ(m_pService->Render(target, IconImpl(0x100u + 32)), 0);
        recycled = large.Requests();
    }
    // If stretching the icon takes n such blocks, the uncached draw asks for n + 1 and the
    // recycled one for n.
    EXPECT_EQ(recycled + 1, scratch) << "the evicted image's pixels are reused";
}

TEST_F(IconServiceTest, TypesOtherThanDatabaseIconsAreRefused)
{
    // These are the types 1, 3, 9 and 31. The -4 sets them apart from a database uid that merely
    // has no record, which gives -11.
    for (unsigned uid : {1u << 27, 3u << 27, 9u << 27, 0xFFFFFFFFu}) {
        EXPECT_EQ(Draw(uid, 8, 8), -4) << std::hex << uid;
        TestBitmap bitmap(8, 8, 3, 1, 32);
        EXPECT_EQ(m_pService->Render(bitmap, IconImpl(uid)), -4) << std::hex << uid;
    }
}

// The database's own drawing of an icon at the target's parameters.
O Reference(unsigned uid, int w, int h, O::PColorDepth d, O::PColorTypes t, const Bytes& bytes)
{
    O image;
    EXPECT_TRUE(image.Create(w, h, d, t, 1));
    pz::BinMem s = Stream(bytes);
    // Any uid other than kCvg is taken for a PNG. LoadPNG is not told w and h, so the caller has
    // to pass a PNG of exactly that size; a CVG is drawn at the size asked for.
    if (uid == kCvg) {
        pz::CCVGMgr cvg;
        pz::CCVGMgr::TSize size;
        size.m_fXSize = float(w);
        size.m_fYSize = float(h);
        EXPECT_TRUE(cvg.LoadCVG(image, s, size, false));
    } else {
        EXPECT_TRUE(image.LoadPNG(bytes.data(), unsigned(bytes.size()), O::otMemory, d, t, 1));
    }
    return image;
}

TEST_F(IconServiceTest, DrawsEqualTheImageLayersOwnDrawingOnHitAndMiss)
{
    // The CVG is drawn at its own 48 and at 21, so scaling is compared too. The PNG is used at its
    // own size, as Reference requires.
    struct Case {
        unsigned uid;
        int size;
        Bytes bytes;
    } cases[] = {{kPng, 4, PngBytes(4, 4)}, {kCvg, 48, CvgBytes()}, {kCvg, 21, CvgBytes()}};
    for (const Case& c : cases)
        for (O::PColorDepth d : {O::clrDepthRGB, O::clrDepthRGBA})
            for (O::PColorTypes t : {O::ctRGB, O::ctBGR}) {
                SCOPED_TRACE(std::to_string(c.uid) + " " + std::to_string(c.size) + " " + std::to_string(int(d)) +
                             " " + std::to_string(int(t)));
                if (c.uid == kCvg && d != O::clrDepthRGBA) {
                    // The vector renderer draws into 32-bit images only: the service fails as the
                    // renderer does, and leaves nothing cached that a later draw could take.
                    O refused;
                    ASSERT_TRUE(refused.Create(c.size, c.size, d, t, 1));
                    pz::BinMem s = Stream(c.bytes);
                    pz::CCVGMgr::TSize size;
                    size.m_fXSize = size.m_fYSize = float(c.size);
                    EXPECT_FALSE(pz::CCVGMgr().LoadCVG(refused, s, size, false));
                    for (const char* pass : {"first", "second"}) {
                        O target;
                        ASSERT_TRUE(target.Create(c.size, c.size, d, t, 1));
                        EXPECT_NE(m_pService->Render(target, IconImpl(c.uid)), 0) << pass;
                    }
                    continue;
                }
                const O expected = Reference(c.uid, c.size, c.size, d, t, c.bytes);
                // The first pass draws from the database and fills the cache, and the second can
                // take the entry. Both are held against the same reference, so a picture damaged
                // while being stored or copied out fails the second pass.
                for (const char* pass : {"miss", "hit"}) {
                    O target;
                    ASSERT_TRUE(target.Create(c.size, c.size, d, t, 1));
                    ASSERT_EQ(m_pService->Render(target, IconImpl(c.uid)), 0) << pass;
                    for (int y = 0; y < c.size; ++y)
                        ASSERT_EQ(Row(target, y), Row(expected, y)) << pass << " row " << y;
                }
            }
}

TEST_F(IconServiceTest, ATargetOfAnotherRowAlignmentGetsItsOwnLayout)
{
    // 21 pixels of 3 bytes: 63-byte rows, 64 at alignment 4 (4 pixels: 12 bytes either way). A
    // draw after one of another alignment must neither take the other block nor write past its
    // target.
    struct Case {
        unsigned uid;
        int side;
        std::vector<int> alignments;
    } cases[] = {{kPng21, 21, {1, 4, 1, 4}}, {kPng, 4, {4, 1, 4}}};
    for (const Case& c : cases) {
        // The reference has unpadded 63-byte rows even when the target's are 64, so the rows are
        // compared by their pixel bytes, without the padding.
        const O expected = Reference(c.uid, c.side, c.side, O::clrDepthRGB, O::ctBGR, PngBytes(c.side, c.side));
        for (int alignment : c.alignments) {
            O target;
            ASSERT_TRUE(target.Create(c.side, c.side, O::clrDepthRGB, O::ctBGR, alignment));
            ASSERT_EQ(m_pService->Render(target, IconImpl(c.uid)), 0) << alignment;
            ASSERT_EQ(target.GetInfo().GetPadding(), alignment) << "the target keeps its layout";
            for (int y = 0; y < c.side; ++y)
                ASSERT_EQ(Row(target, y), Row(expected, y)) << c.side << " at " << alignment << " row " << y;
        }
    }
}

TEST_F(IconServiceTest, BitmapsBlendTheIconOverTheirPixels)
{
    // Red under a half-transparent right half: the colours mix there.
    TestBitmap bitmap(4, 4, 6, 1, 32);
    // Four bytes a pixel in the order blue, green, red, alpha: opaque red. With blue and green at
    // 0, what these channels hold after the draw comes from the icon.
    for (std::size_t i = 0; i < bitmap.m_Pixels.size(); i += 4) {
        bitmap.m_Pixels[i] = 0, bitmap.m_Pixels[i + 1] = 0, bitmap.m_Pixels[i + 2] = 255, bitmap.m_Pixels[i + 3] = 255;
    }
    // Copied before the first draw, so both ways of drawing blend over the same red.
    TestBitmap viaIcon(bitmap);
    ASSERT_EQ(m_pService->Render(bitmap, IconImpl(kPng)), 0);
    ASSERT_EQ(IconImpl(kPng).Render(viaIcon), 0) << "a database icon draws through the service";
    EXPECT_EQ(viaIcon.m_Pixels, bitmap.m_Pixels);
    EXPECT_EQ(bitmap.m_nBegun, 1);
    EXPECT_EQ(bitmap.m_nEnded, 1);
    O icon = Reference(kPng, 4, 4, O::clrDepthRGBA, O::ctBGR, PngBytes(4, 4));
    const Bytes opaque = Row(icon, 1), mixed = bitmap.Row(1, 32);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(mixed[c], opaque[c], 1) << "opaque half, channel " << c;
    // Byte 12 is the blue and byte 14 the red of the fourth pixel, in the half-transparent half.
    // An icon red of 101 would give (101 + 255) / 2 = 178; over a blue of 0 just half of the
    // icon's blue is left. The tolerance takes up rounding.
    const int iconBlue = opaque[12], iconRed = opaque[14];
    EXPECT_NEAR(mixed[12], iconBlue / 2, 2) << "blue: half of the icon's over none";
    EXPECT_NEAR(mixed[14], (iconRed + 255) / 2, 2) << "red: half of each";
    // A failed blend (a 24-bit bitmap cannot take a blend from its own depth) is -1, and ends.
    TestBitmap rgb(4, 4, 2, 1, 24);
    EXPECT_EQ(m_pService->Render(rgb, IconImpl(kPng)), -1);
    EXPECT_EQ(rgb.m_nEnded, 1);
}

TEST_F(IconServiceTest, BitmapsShareTheCacheUpTo4095Pixels)
{
    // 64 * 63 is 4032 pixels and 64 * 64 is 4096, so the two bitmaps lie on either side of the
    // limit.
    TestBitmap small(64, 63, 6, 1, 32), large(64, 64, 6, 1, 32);
    ASSERT_EQ(m_pService->Render(small, IconImpl(kCvg)), 0);
    ASSERT_EQ(m_pService->Render(large, IconImpl(kCvg)), 0);
    ASSERT_EQ(Draw(kCvg, 20, 20), 0) << "an image draw";
    ForgetReadOnly();
    // New bitmaps are needed because drawing blends: a second draw over the first ones would mix
    // with the icon already there, and the pixels could not be compared.
    TestBitmap again(64, 63, 6, 1, 32), largeAgain(64, 64, 6, 1, 32), shared(20, 20, 6, 1, 32);
    EXPECT_EQ(m_pService->Render(again, IconImpl(kCvg)), 0) << "64 x 63 is cached";
    EXPECT_EQ(again.m_Pixels, small.m_Pixels);
    EXPECT_EQ(m_pService->Render(largeAgain, IconImpl(kCvg)), -11) << "64 x 64 is not";
    EXPECT_EQ(m_pService->Render(shared, IconImpl(kCvg)), 0) << "the image draw's entry serves a bitmap";
    // Draw's default of 32-bit BGR matches bitmap format 6, so size, depth and colour type give
    // the same key as the bitmap's draw.
    EXPECT_EQ(Draw(kCvg, 64, 63), 0) << "and the bitmap's an image";
}

TEST_F(IconServiceTest, LooksUpByUidAndByIndex)
{
    qor::IIcon* out = nullptr;
    // 0x7FFFFFFF answers without any database.
    icon::Service bare;
    ASSERT_EQ(bare.GetIconById(out, 0x7FFFFFFFu), 0);
    EXPECT_EQ(unsigned(out->GetUid()), 0x7FFFFFFFu);
    out->Release();
    // With no factory set, the service makes the icon itself for a uid that it has stored.
    EXPECT_EQ(m_pService->GetIconById(out, kPng), 0);
    out->Release();
    EXPECT_EQ(m_pService->GetIconById(out, 0x00000077u), -11);
    // The pointer still held the icon released above, so this shows that a failed lookup clears
    // it. Callers can test it for null and have nothing to release.
    EXPECT_EQ(out, nullptr);

    Make(Factory{});
    EXPECT_EQ(m_pService->GetIconById(out, kFlag), 0) << "the factory answers";
    EXPECT_EQ(unsigned(out->GetUid()), kFlag);
    out->Release();
    // kPng is in the database all the same: once a factory is set, its answer decides, and this
    // one has no service to ask.
    EXPECT_EQ(m_pService->GetIconById(out, kPng), -11) << "the factory knows no service: null";
    EXPECT_EQ(out, nullptr);

    Make(nullptr, 2);
    const Bytes png = PngBytes(5, 5);
    pz::BinMem imported = Stream(png);
    const unsigned rwUid = unsigned(m_pService->GetDatabase().Import(imported, icon::eImagePNG));
    ASSERT_EQ(m_pService->GetIconCount(), 6);
    // Indexes run through the read-only database first and then the writable one: 3 fixed icons, 2
    // added PNGs and 1 import make 6.
    const unsigned order[] = {kPng, kCvg, kPng21, 0x100u, 0x101u, rwUid};
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(m_pService->GetIconByIndex(out, i), 0) << i;
        EXPECT_EQ(unsigned(out->GetUid()), order[i]) << i;
        out->Release();
    }
    // The count itself is the first index past the end; the last valid one here is 5.
    EXPECT_EQ(m_pService->GetIconByIndex(out, m_pService->GetIconCount()), -12);
    EXPECT_EQ(m_pService->GetIconByIndex(out, -1), -12);
    EXPECT_EQ(out, nullptr);
}

TEST_F(IconServiceTest, SizesAreCachedPerUidAndErrorsNowhere)
{
    qor::SizeType<int> size;
    ASSERT_EQ(m_pService->GetSize(size, IconImpl(kPng)), 0);
    EXPECT_EQ(size, (qor::SizeType<int>{4, 4}));
    EXPECT_NE(m_pService->GetSize(size, IconImpl(0x00000077u)), 0);
    // The 48 x 48 differs from the 50 x 50 that a database icon reports without a service, so it
    // was really measured.
    EXPECT_EQ(IconImpl(kCvg).GetSize(), (qor::SizeType<int>{48, 48})) << "database icons measure through it";
    ForgetReadOnly();
    ASSERT_EQ(m_pService->GetSize(size, IconImpl(kPng)), 0) << "cached";
    EXPECT_EQ(size, (qor::SizeType<int>{4, 4}));
    // The uid that failed above now has a record. Had the failure been remembered, the next call
    // would repeat it instead of finding 6 x 2.
    ForgetReadOnly({Png(0x77, 6, 2)});
    ASSERT_EQ(m_pService->GetSize(size, IconImpl(0x00000077u)), 0) << "the failure was not cached";
    EXPECT_EQ(size, (qor::SizeType<int>{6, 2}));
}

TEST_F(IconServiceTest, ImportsGiveOneUidPerContent)
{
    const Bytes png = PngBytes(5, 3);
    qorImpl::CDataBuffer data(png.data(), png.size());
    qor::IIcon* first = nullptr;
    qor::IIcon* second = nullptr;
    ASSERT_EQ(m_pService->Import(first, data, 3), 0);
    ASSERT_NE(first, nullptr);
    // Imported icons get uids of type 5, which sets them apart from the read-only database's type
    // 0.
    EXPECT_EQ(unsigned(first->GetUid()) >> 27, 5u);
    // The code is not 0, yet an icon comes back with it, so a caller has to release the icon on -5
    // as well.
    EXPECT_EQ(m_pService->Import(second, data, 6), -5) << "detected as PNG, already stored";
    ASSERT_NE(second, nullptr) << "the stored icon is handed out";
    EXPECT_EQ(second->GetUid(), first->GetUid());
    second->Release();
    // Starts as a non-null marker so that the first refusal visibly clears it.
    qor::IIcon* none = reinterpret_cast<qor::IIcon*>(1);
    for (int format : {5, 7, -1}) {
        EXPECT_EQ(m_pService->Import(none, data, format), -15) << format;
        EXPECT_EQ(none, nullptr);
    }
    const Bytes junk(40, 0x33);
    qorImpl::CDataBuffer junkData(junk.data(), junk.size());
    EXPECT_EQ(m_pService->Import(none, junkData, 3), -15);

    // Remove: only imported icons; their drawn images and sizes go with them.
    TestBitmap bitmap(5, 3, 6, 1, 32);
    // Drawing and measuring before the removal puts the icon into both caches. Without that, the
    // checks after Remove would pass even if it left cached data behind.
    ASSERT_EQ(m_pService->Render(bitmap, *first), 0);
    qor::SizeType<int> size;
    ASSERT_EQ(m_pService->GetSize(size, *first), 0);
    // The PNG exists, but in the read-only database, and gets the same -11 as a uid that is no
    // database icon.
    EXPECT_EQ(m_pService->Remove(kPng), -11);
    EXPECT_EQ(m_pService->Remove(1u << 27), -11);
    ASSERT_EQ(m_pService->Remove(unsigned(first->GetUid())), 0);
    EXPECT_EQ(m_pService->HasIcon(first->GetUid()), -11);
    EXPECT_NE(m_pService->GetSize(size, *first), 0) << "no size of a removed icon";
    // Same size and format as the bitmap drawn before the removal, so a leftover entry would have
    // the matching key and be found.
    TestBitmap after(5, 3, 6, 1, 32);
    EXPECT_NE(m_pService->Render(after, *first), 0) << "no picture of a removed icon";
    EXPECT_NE(Draw(unsigned(first->GetUid()), 5, 3), 0);
    // The test's reference outlives the stored record: the object stays usable for GetUid and for
    // failing draws until it is released here.
    first->Release();

    // No writable database.
    m_pService.reset(new icon::Service());
    EXPECT_EQ(m_pService->Import(none, data, 3), -17);
    EXPECT_EQ(none, nullptr);
}

TEST_F(IconServiceTest, ImportsADatabaseFileCountingNewImages)
{
    // A source file of 10 records, 3 of which repeat earlier bytes.
    std::vector<icondbwriter::IconRecord> records;
    // The width repeats after seven records: numbers 7, 8 and 9 are 2, 3 and 4 wide like numbers
    // 0, 1 and 2. That leaves 7 different images.
    for (int i = 0; i < 10; ++i)
        records.push_back(Png(0x200 + i, 2 + i % 7, 3));
    const qorImpl::CString path(Write("source.db", records).c_str(), -1);
    EXPECT_EQ(m_pService->Import(path), 7);
    EXPECT_EQ(m_pService->Import(path), 0) << "nothing new the second time";
    EXPECT_EQ(m_pService->GetIconCount(), 3 + 7);
    EXPECT_EQ(m_pService->HasIcon(0x200), -11) << "the source's keys are not kept";
    qor::IIcon* out = nullptr;
    // Indexes 0 to 2 are the read-only icons, so 3 is the first of the imported ones.
    ASSERT_EQ(m_pService->GetIconByIndex(out, 3), 0);
    EXPECT_EQ(unsigned(out->GetUid()) >> 27, 5u);
    out->Release();

    const qorImpl::CString missing(Path("missing.db").c_str(), -1);
    // A file that isn't there has its own code, -36. Further down the path is good and the
    // writable database is lacking, which gives -17.
    EXPECT_EQ(m_pService->Import(missing), -36);
    m_pService.reset(new icon::Service());
    EXPECT_EQ(m_pService->Import(path), -17) << "no writable database";
}

// The record count in a file's table header is the file's word only: an import reads the records
// its tree holds, up to that count, in one walk (reading to a claim of 2^31 - 1 around one record
// took about 23 minutes). Each import runs in a child that must end within 30 s.
TEST_F(IconServiceTest, ADatabaseFileImportsTheRecordsItHoldsUpToTheCountItClaims)
{
    // The expected result is the smaller of the claim and the records held: 1 of a claimed 2^31 -
    // 1, 3 of 20 when 3 are claimed, and none when 0 is claimed although 2 are there.
    const struct {
        uint32_t claim;
        int held, imported;
    } cases[] = {{0x7FFFFFFFu, 1, 1}, {1u << 20, 1, 1}, {3, 20, 3}, {0, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claim);
        std::vector<icondbwriter::IconRecord> records;
        // Five widths times four heights make up to 20 different PNGs, from 2 x 2 to 6 x 5. With
        // no repeats, the import result counts the records read.
        for (int i = 0; i < c.held; ++i)
            records.push_back(Png(0x300 + i, 2 + i % 5, 2 + i / 5));
        const std::u16string path = Write("claims.db", records);
        // The record count: the table header's 35th byte, after the signature, the root, the
        // flags, the cluster size, the node page fields and the key count.
        const std::string file = (m_Dir / "claims.db").string();
        std::FILE* f = std::fopen(file.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // The table header starts at byte 45 and the count lies 34 bytes into it, so the write
        // goes to offset 79.
        ASSERT_EQ(std::fseek(f, 45 + 34, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(&c.claim, 4, 1, f), 1u);
        std::fclose(f);
        {
            // Confirms that the patch landed on the record count before the import is judged by
            // it. The scope ends this service before the process forks.
            icon::DB::Service claimed;
            ASSERT_EQ(claimed.Open(path.c_str(), false, true), 0);
            EXPECT_EQ(unsigned(claimed.GetIconCount()), c.claim);
        }
        // The child imports into its own copy of the service in memory, so the parent's object is
        // left as it was and a hanging import can be killed from outside.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The exit code carries the verdict, since a failure recorded in the child would not reach
        // the parent. _exit leaves at once, without the fixture's TearDown, which would delete the
        // folder the parent still uses.
        if (pid == 0)
            ::_exit(m_pService->ImportFile(path.c_str()) == c.imported ? 0 : 1);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // If the loop has already collected the child, this call returns -1 and leaves status
        // alone, so the code goes on to the check below. A 0 means that the child is still running
        // after the deadline: it is killed and then waited for, so no zombie remains.
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "still importing after 30 s";
            continue;
        }
        // The exit code has a meaning only after a normal exit, so that is asked first; a child
        // ended by a signal fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

TEST_F(IconServiceTest, DeducibleUidsAreStorable)
{
    // Without a factory nothing can be stored.
    EXPECT_EQ(m_pService->GetDeducibleIconId(IconImpl(kPng)), 0xFFFFFFFFu);
    // The factory gets the address of the fixture's pointer and so reaches the service that Make
    // is about to create, which lets it find kPng in the database.
    Make(Factory{&m_pService});
    EXPECT_EQ(m_pService->GetDeducibleIconId(IconImpl(kPng)), kPng) << "a stored uid makes its icon again";
    EXPECT_EQ(m_pService->GetDeducibleIconId(IconImpl(0xFFFFFFFFu)), 0xFFFFFFFFu);
    // The factory accepts type 3 without a lookup, so nothing has to be stored for a flag.
    EXPECT_EQ(m_pService->GetDeducibleIconId(IconImpl(kFlag)), kFlag) << "a flag is its own uid";

    const Bytes png = PngBytes(6, 6);
    qor::IIcon* encoded = nullptr;
    ASSERT_EQ(icon::StreamIconImpl::Produce(encoded, qor::EImageFileFormat(3), png.data(), unsigned(png.size())), 0);
    const auto* stream = static_cast<const icon::StreamIconImpl*>(encoded);
    // Type 9 is not a type this factory can make, so such an icon can't be stored under its own
    // uid. Its bytes are imported instead, and the uid of that import, of type 5, is returned.
    ASSERT_EQ(unsigned(stream->GetUid()) >> 27, 9u);
    const unsigned stored = m_pService->GetDeducibleIconId(*stream);
    EXPECT_EQ(stored >> 27, 5u) << std::hex << stored;
    EXPECT_EQ(m_pService->HasIcon(int(stored)), 0);
    // Asking again imports the same content, which already has a uid, so the answer stays the
    // same.
    EXPECT_EQ(m_pService->GetDeducibleIconId(*stream), stored) << "the same bytes again";
    encoded->Release();

    // An encoded-image icon of decoded pixels holds no bytes to store.
    O image;
    // Made from pixels and not from a file's bytes, so there is nothing to import, and the answer
    // is the same 0xFFFFFFFF as without a factory.
    ASSERT_TRUE(image.Create(4, 4, O::clrDepthRGBA, O::ctBGR, 1));
    const icon::StreamIconImpl decoded(image);
    EXPECT_EQ(m_pService->GetDeducibleIconId(decoded), 0xFFFFFFFFu);
}

} // namespace IconService_test
} // namespace
