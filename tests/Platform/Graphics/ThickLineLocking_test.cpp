#include "DrawTest.h"

#include <thread>

namespace {
namespace ThickLineLocking_test {

using namespace pz;

namespace {

class ThickLineLocking : public qortest::DrawTest {};

// Every engine shares the process's one work record: figures drawn on two threads at once come
// out as they do one after the other.
TEST_F(ThickLineLocking, TwoThreadsDrawTheirOwnFigures)
{
    const Vec2<int> figures[2][4] = {{{5, 5}, {150, 40}, {20, 120}, {140, 150}},
                                     {{150, 5}, {10, 60}, {130, 140}, {30, 155}}};
    std::unique_ptr<Dc> expected[2], actual[2];
    for (int k = 0; k < 2; ++k) {
        expected[k] = MakeDc(k ? 32 : 16, 160, 160);
        actual[k] = MakeDc(k ? 32 : 16, 160, 160);
        Offscreen::PLock lock(*expected[k]);
        expected[k]->GetThickLineDraw()->Polyline(figures[k], 4, 5 + k, int(0x80FF8040));
    }
    auto draw = [&](int k) {
        for (int round = 0; round < 20; ++round) {
            FillBytes(*actual[k], 0xA5);
            actual[k]->GetThickLineDraw()->Polyline(figures[k], 4, 5 + k, int(0x80FF8040));
            actual[k]->GetThickLineDraw()->LineT(figures[k][0], figures[k][1], 0.5f, 4, int(0x80FF8040));
        }
    };
    std::thread a(draw, 0), b(draw, 1);
    a.join();
    b.join();
    for (int k = 0; k < 2; ++k) {
        Offscreen::PLock lock(*expected[k]);
        expected[k]->GetThickLineDraw()->LineT(figures[k][0], figures[k][1], 0.5f, 4, int(0x80FF8040));
        EXPECT_EQ(Rows(*actual[k]), Rows(*expected[k])) << k;
    }
}

} // namespace

} // namespace ThickLineLocking_test
} // namespace
