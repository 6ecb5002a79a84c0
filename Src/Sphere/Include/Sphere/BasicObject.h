#pragma once
// A scene object with a model of its own placed on the globe (the navigation arrow, ground
// objects, the API's 3D objects). Its orientation is given relative to the local earth frame at
// its position; its scale is in units of 5 metres; its bounding box gives its screen rectangle and
// the selection test. No lock of its own: used under the SDK lock.
#include <Sphere/IGraphicObject.h>

#include <Renderer/RenderingListener.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_bind.h>

class BasicObject : public IGraphicObject, public renderer::IRenderingListener {
public:
    // Bits of m_nFlags.
    enum : unsigned char {
        eFlagHidden = 0x01,
        eFlagVisibleInAllViews = 0x02,
        eFlagPlacedByLonLat = 0x04,
        // The local orientation must be applied again at the new position.
        eFlagReapplyOrientation = 0x08,
    };
    // The scene-node scale of one unit of SetScale: 5 m on a globe of radius 6,371,000 m.
    static constexpr double kScaleUnit = 7.848061528802386e-07;

    // Scale kScaleUnit, colour white, identity rotation, visible in all views, to be initialised.
    explicit BasicObject(unsigned long id);
    ~BasicObject() override = default;
    BasicObject(const BasicObject&) = delete;
    BasicObject& operator=(const BasicObject&) = delete;

    using SceneNode::GetOrientation;
    // World orientation = local earth frame * q; q is kept as the local orientation. True.
    bool SetOrientation(const pz::Quat<double>& q) override;
    // The local earth frame turned by the compass heading (degrees, clockwise seen from above);
    // nothing is stored.
    pz::Quat<double> GetOrientation(const double& headingDeg) override;
    // s units of 5 m; every view the object is set up in has its scene view updated.
    void SetScale(double s) override;
    // Stores a colour that differs in any component and tells the scene, when the object is in
    // one; the stored colour again changes nothing.
    void SetColor(const pz::Vec4<double>& color) override;
    // The integer screen rectangle of the box's corners as the view projects them, also those
    // behind the camera; always true.
    bool GetScreenRect(pz::Envelope<int>& rect, C3DCameraView* view) const override;
    bool GetBBoxCorners(pz::Vec3<double>* lower, pz::Vec3<double>* upper, C3DCameraView* view) const override;
    // Whether the projected box meets area (touching edges count); false when a corner lies
    // outside the view's depth range.
    bool IsSelected(pz::Envelope<int> area, C3DCameraView* view) const override;

    // count floats of vertex data; objects built from a mesh take their geometry from it.
    virtual void AddGeometry(float* data, int count)
    {
        (void)data;
        (void)count;
    }
    // No GL state of its own to drop.
    void ContextReset() override {}

    const pz::Quat<double>& GetLocalOrientation() const { return m_qLocalOrientation; }
    // Whether the GPU side must be set up (again) before the next draw.
    bool NeedsReinit() const { return m_bReinit; }

protected:
    // F at the position: identity * Rz(a) * Rx(b + pi/2) * Rz(c), (a, b, c) the earth-pointing
    // z-x-z rotation at the position's longitude and latitude.
    pz::Quat<double> LocalEarthFrame() const;
    // The eight corners from GetBBoxCorners; zeros where it writes nothing.
    void BBoxCorners(pz::Vec3<double>* corners, C3DCameraView* view) const;

    pz::Quat<double> m_qLocalOrientation{0.0, 0.0, 0.0, 1.0};
    unsigned char m_nFlags = eFlagVisibleInAllViews;
    // The camera views the object is set up in, with the renderer each draws it with (borrowed).
    pz::map<C3DCameraView*, renderer::IRenderer*> m_renderersByView;
    bool m_bReinit = true;
};

// A basic object whose orientation is taken as given, in the globe's frame.
class FreeObject : public BasicObject {
public:
    explicit FreeObject(unsigned long id) : BasicObject(id) {}

    using BasicObject::GetOrientation;
    // Stored as it is; true.
    bool SetOrientation(const pz::Quat<double>& orientation) override { return SceneNode::SetOrientation(orientation); }
};

// A point in map units (1/3,200,000 degree) with a callback run whenever it is set.
class CCallbackVisibilePoint : public pzAlloc {
public:
    static constexpr double kUnitsPerDegree = 3200000.0;

    // Degrees, each rounded half away from zero to map units (saturated at the int range); then
    // the callback when one is set.
    void SetPosition(double longitude, double latitude);
    const pz::Vec2<int>& GetPosition() const { return m_Point; }
    // An empty function removes it.
    void SetCallback(const pz::function<void>& callback) { m_Callback = callback; }

private:
    pz::Vec2<int> m_Point{0, 0};
    pz::function<void> m_Callback;
};
