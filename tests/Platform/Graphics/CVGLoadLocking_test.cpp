// Vector-graphics loads from two threads: the process's one renderer serves them one at a time,
// so each thread gets exactly the pixels a load on its own gives. Also runs under ThreadSanitizer.
#include "CVGTest.h"

#include <atomic>
#include <thread>

namespace qortest {
namespace CVGLoadLocking_test {
namespace {

using W = CvgWriter;

W::Bytes Icon(uint32_t colour, int kind)
{
    W w(kind);
    w.Size(24, 24).FillRect(2, 2, 20, 20, colour);
    w.Shape(pz::IElement::roCircle, W::kFillColor | W::kStrokeColor | (W::kAllDefaults & ~W::kDefStrokeOpacity))
        .Nums({12, 12, 7})
        .U32(colour ^ 0xFFFFFF)
        .U32(0x808080)
        .Num(0.5);
    w.End();
    return w.Image();
}


using CVGLoadLocking = CVGTest;

TEST_F(CVGLoadLocking, ConcurrentLoadsGiveTheirOwnPixels)
{
    // Different kinds too, so that the image stream is replaced between the threads' loads.
    const W::Bytes images[2] = {Icon(0x0000FF, 1), Icon(0xFF8000, 2)};
    const float sizes[2] = {24, 37};
    std::vector<W::Bytes> expected[2];
    for (int i = 0; i < 2; ++i) {
        Img alone;
        ASSERT_TRUE(alone.Create(1, 1, Img::clrDepthRGBA, Img::ctRGB, 0));
        ASSERT_TRUE(LoadSized(alone, images[i], sizes[i], sizes[i]));
        expected[i] = Rows(alone);
    }
    std::atomic<int> wrong{0}, failed{0};
    auto work = [&](int i) {
        for (int round = 0; round < 40; ++round) {
            Img target;
            target.Create(1, 1, Img::clrDepthRGBA, Img::ctRGB, 0);
            if (!LoadSized(target, images[i], sizes[i], sizes[i]))
                ++failed;
            else if (Rows(target) != expected[i])
                ++wrong;
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace CVGLoadLocking_test
} // namespace qortest
