#pragma once
// What the line providers share about the current view's scale: dropping the vertices a view
// cannot tell apart, and turning a width in millimetres into world units.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>

namespace qorImpl {

// Thins a line while its vertices are offered one by one: the first is kept, a later one only
// when it lies more than two pixels from the last kept one on either axis at world-to-screen
// factor f, and Finish appends the last one offered when it differs from the last kept. An
// invalid factor keeps every vertex.
class CScreenThinner {
public:
    CScreenThinner(pz::vector<pz::Vec2<int>>& out, float f, bool valid) : m_out(out), m_f(f), m_valid(valid) {}
    void Add(const pz::Vec2<int>& p)
    {
        m_last = p;
        m_offered = true;
        if (m_out.empty() || !m_valid || FarOnScreen(p, m_out.back(), m_f))
            m_out.push_back(p);
    }
    void Finish()
    {
        if (m_offered && !m_out.empty() && m_last != m_out.back())
            m_out.push_back(m_last);
    }
    // The shift drops the engine units below what a view can show before the factor scales; the
    // product is truncated. The difference is taken in 64 bits: points at opposite ends of the
    // engine's range overflow 32.
    static bool FarOnScreen(const pz::Vec2<int>& p, const pz::Vec2<int>& q, float f);

private:
    pz::vector<pz::Vec2<int>>& m_out;
    float m_f;
    bool m_valid;
    bool m_offered = false;
    pz::Vec2<int> m_last;
};

// The SDK's current map view's world-to-screen factor; false (factor untouched) without a view or
// when the view has no valid factor yet.
bool CurrentViewWorldToScreen(float& factor);

// Millimetres on a screen of dpi dots per inch as world units at screen-to-world factor stw: the
// pixels rounded half away from zero, then scaled, all in single precision. The 2.54 (not 25.4)
// is kept as the route lines and their turn arrows have always been sized.
double MillimetresToWorld(double mm, int dpi, float stw);

} // namespace qorImpl
