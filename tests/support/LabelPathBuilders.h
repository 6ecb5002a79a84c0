#pragma once
// Label paths and glyph runs written out in tests: a start point and its steps, a horizontal run.
#include <Sphere/Labels/GenericPolyLineLabel.h>
#include <Sphere/Labels/LabelPath.h>

#include <initializer_list>

namespace qortest {

inline NTLabelPath MakeLabelPath(pz::Vec2<float> start, std::initializer_list<TUnitVectorF> steps)
{
    NTLabelPath p;
    p.m_items.push_back(TUnitVectorF(start.x, start.y, 0.0f));
    for (const auto& s : steps) {
        p.m_items.push_back(s);
        p.m_length += s.m_length;
    }
    return p;
}

// A run from (x, y) to the right, width pixels long.
inline CRenderItem MakeRun(float x, float y, float width)
{
    CRenderItem run;
    run.m_pos.Set(x, y);
    run.m_dir.Set(1.0f, 0.0f);
    run.m_width = width;
    return run;
}

} // namespace qortest
