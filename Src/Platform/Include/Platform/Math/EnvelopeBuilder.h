#pragma once
// pz::EnvelopeBuilder<T>: the bounding box of points and boxes, grown from an empty state of its
// own. An Envelope's all-zero value means "no box" (stored data relies on it), so a box grown from
// that value loses a point at (0, 0); the builder counts such a point like any other.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>

namespace pz {

template <class T> class EnvelopeBuilder {
public:
    void Add(T x, T y)
    {
        if (!m_any) {
            m_box.Set(x, y, x, y, false);
            m_any = true;
            return;
        }
        m_box.left = x < m_box.left ? x : m_box.left;
        m_box.top = y < m_box.top ? y : m_box.top;
        m_box.right = x > m_box.right ? x : m_box.right;
        m_box.bottom = y > m_box.bottom ? y : m_box.bottom;
    }
    void Add(const Vec2<T>& p) { Add(p.x, p.y); }
    // Both corners of e, the all-zero box included: the caller leaves out the boxes that stand for
    // none. A flipped e comes in normalised.
    void Add(const Envelope<T>& e)
    {
        Add(e.left, e.top);
        Add(e.right, e.bottom);
    }

    // Nothing added yet.
    bool IsEmpty() const { return !m_any; }
    // The box of what was added; the all-zero envelope, "no box", while empty.
    const Envelope<T>& Get() const { return m_box; }

private:
    Envelope<T> m_box;
    bool m_any = false;
};

} // namespace pz
