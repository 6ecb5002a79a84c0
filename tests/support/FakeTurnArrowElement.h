#pragma once
// The turn arrow element as a test program sees it when it builds support/FakeTurnArrowElement.cpp:
// that file defines every member of CTurnArrowElement, so the linker takes these in place of the
// sphere library's neutral ones. Each drawing sets the body outline to the arrow's stored points
// moved by outlineShift, and each outer head computation sets the head to headOffsets from the
// arrow's last point. Calls are written down while a ScopedFakeTurnArrows is installed and
// record is set; install it before any other thread uses an element.
#include <Platform/Math/Vectors/Vector2.h>

#include <array>
#include <string>
#include <vector>

namespace qortest {

class ScopedFakeTurnArrows {
public:
    ScopedFakeTurnArrows();
    ~ScopedFakeTurnArrows();
    ScopedFakeTurnArrows(const ScopedFakeTurnArrows&) = delete;
    ScopedFakeTurnArrows& operator=(const ScopedFakeTurnArrows&) = delete;

    // "Create(4)", "ComputeArrowPoints(1)", "Render(in 3 out 5 0xff0000ff 0xff000000 tile 10,20)".
    std::vector<std::string> calls;
    bool record = true;
    pz::Vec2<int> outlineShift;
    std::array<pz::Vec2<int>, 6> headOffsets{{{-40, -40}, {-20, -40}, {0, 0}, {0, -20}, {40, -40}, {20, -40}}};

    // The installed one; null when none is.
    static ScopedFakeTurnArrows* Current();

private:
    ScopedFakeTurnArrows* m_previous;
};

} // namespace qortest
