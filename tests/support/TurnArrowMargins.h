#pragma once
// The outline points the margin points creator gives for a turn arrow's points at one width:
// what the element's shaft strip holds, for the tests and the benchmark that set it beside
// their own drawing.
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/TurnArrowElement.h>

#include <vector>

namespace qortest {

inline std::vector<pz::Vec2<int>> TurnArrowMargins(const CMarginPointsCreator& creator, const CTurnArrowElement& e,
                                                   float width)
{
    std::vector<pz::Vec2<int>> out(size_t(e.GetPointCount()) * 4);
    int count = int(out.size());
    creator.ComputeMarginPoints(e.GetPoints(), e.GetPointCount(), count, width, out.data(), 0, nullptr, false,
                                nullptr, nullptr);
    out.resize(size_t(count));
    return out;
}

} // namespace qortest
