#pragma once
// A scene object that the view's pick finds wherever the pick rectangle meets its screen box,
// edges included, as a marker's own test does; and the envelope maker its users share.
#include <Platform/Math/Envelope.h>
#include <Sphere/IGraphicObject.h>

namespace qortest {

inline pz::Envelope<int> MakeEnvelope(int left, int top, int right, int bottom)
{
    pz::Envelope<int> e;
    e.left = left, e.top = top, e.right = right, e.bottom = bottom;
    return e;
}

struct ScreenBoxObject : IGraphicObject {
    ScreenBoxObject(long id, pz::Envelope<int> box) : IGraphicObject(id), m_box(box) {}
    bool IsSelected(pz::Envelope<int> e, C3DCameraView*) const override
    {
        return e.left <= m_box.right && m_box.left <= e.right && e.top <= m_box.bottom && m_box.top <= e.bottom;
    }
    pz::Envelope<int> m_box;
};

} // namespace qortest
