#pragma once
// A scene object with a model of its own placed on the globe (the navigation arrow, ground
// objects, the API's 3D objects). Its orientation is given relative to the local earth frame at
// its position; its scale is in units of 5 metres; its bounding box gives its screen rectangle and
// the selection test. No lock of its own: used under the SDK lock.
#include <Sphere/IGraphicObject.h>

#include <Renderer/RenderingListener.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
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
    // Leaves the renderers' listener lists; no GL call.
    ~BasicObject() override;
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
    // Four world corners into each array given (top: the max z face, bottom: the min z face), as
    // the node is drawn; false without a model or for a model whose box has no extent.
    bool GetBBoxCorners(pz::Vec3<double>* top, pz::Vec3<double>* bottom, C3DCameraView* view) const override;
    // Whether the projected box meets area (touching edges count); false when a corner lies
    // outside the view's depth range.
    bool IsSelected(pz::Envelope<int> area, C3DCameraView* view) const override;

    // Stores the position and tells the scene; no longer placed by longitude and latitude. True.
    bool SetPosition(const pz::Vec3<double>& position) override;
    // Degrees; the height comes from the reference object's surface at draw time, the altitude is
    // not used. True.
    bool SetPositionAsLongLat(const pz::Vec2<double>& lonLat, float altitude, int referenceObject) override;
    void Hide(bool hide) override;
    bool IsHidden() const override { return (m_nFlags & eFlagHidden) != 0; }
    void HideObjectFromView(C3DCameraView* view, bool hide) override { m_hiddenByView[view] = hide; }
    // False for a view without an entry.
    bool IsObjectFromViewHidden(C3DCameraView* view) const override;
    void SetObjectAutomaticallyVisibleInAllViews(bool visible) override;
    bool IsObjectAutomaticallyVisibleInAllViews() const override { return (m_nFlags & eFlagVisibleInAllViews) != 0; }

    bool Init() override { return true; }
    bool InitWithProperties(IStyleContainer*) override { return true; }
    bool Update(C3DCameraView*, Camera*, NCLabeller*) override { return true; }
    // Draws the model in the view, loading what the renderer lacks first; always true.
    bool Render(renderer::IRenderer* renderer, C3DCameraView* view, Camera* camera) override;
    pz::Vec3<double>& GetCenter() override { return m_vCenter; }
    void SetCenter(pz::Vec3<double>& center) override { m_vCenter = center; }
    double GetRadius() override { return 1.0; }
    // Records the view's renderer and listens to its context losses.
    void InitGraphics(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer,
                      C3DCameraView* view) override;
    void InitStyle(C3DCameraView*, IStyleContainer*) override {}
    // Frees the view's renderer's GPU state when no other view uses that renderer.
    void NotifyCameraViewErased(C3DCameraView* view) override;
    void SetShaderContainer(pz::shared_ptr<ShaderContainer> container) override { m_pShaderContainer = container; }
    void SetShaderContainerWithTexture(pz::shared_ptr<ShaderContainer> container) override
    {
        m_pShaderContainerWithTexture = container;
    }
    void SetMeshSource(pz::shared_ptr<ObjLoaderFromFileToGPU> source) override { m_pMeshSource = source; }
    // The model's minimum and maximum vertex; false without a mesh source.
    bool GetBBox(pz::Vec3<double>& min, pz::Vec3<double>& max) const override;
    // The texture of unit for one mesh part, replacing one there.
    void AddTexture(unsigned int unit, pz::shared_ptr<TextureContainer> texture, int meshPart) override;
    // Drops the part's texture of unit; the model is reloaded before the next draw in any case.
    void DelTextures(unsigned int unit, int meshPart) override;
    // The position to draw at: projected onto the reference object's surface first when placed
    // by longitude and latitude.
    pz::Vec3<double> GetPositionOnSphere(C3DCameraView* view) override;
    // count floats of vertex data; objects built from a mesh take their geometry from it. True.
    virtual bool AddGeometry(float* data, int count)
    {
        (void)data;
        (void)count;
        return true;
    }
    // The renderer lost its GL context: every GPU handle is forgotten without a GL call.
    void ContextReset() override;
    // Loads the model and its textures for the renderer (each only when absent).
    void InitObject(renderer::IRenderer* renderer);

    const pz::Quat<double>& GetLocalOrientation() const { return m_qLocalOrientation; }
    // Whether the GPU side must be set up (again) before the next draw.
    bool NeedsReinit() const { return m_bReinit; }

protected:
    // F at the position: identity * Rz(a) * Rx(b + pi/2) * Rz(c), (a, b, c) the earth-pointing
    // z-x-z rotation at the position's longitude and latitude.
    pz::Quat<double> LocalEarthFrame() const;
    // The eight corners from GetBBoxCorners; zeros where it writes nothing.
    void BBoxCorners(pz::Vec3<double>* corners, C3DCameraView* view) const;
    // The auto-scale function's answer for the camera, the parent view and p, times the box's
    // aspect (the shorter of its x and z extents over the longer).
    double AutoScale(const ICamera* camera, C3DCameraView* view, const pz::Vec3<double>& p) const;
    // Whether the model's box has a finite, non-zero diagonal (a flat-point model draws nothing).
    bool BoxDiagonal(const pz::Vec3<double>& min, const pz::Vec3<double>& max, double& diagonal) const;

    pz::Quat<double> m_qLocalOrientation{0.0, 0.0, 0.0, 1.0};
    unsigned char m_nFlags = eFlagVisibleInAllViews;
    // The camera views the object is set up in, with the renderer each draws it with (borrowed).
    pz::map<C3DCameraView*, renderer::IRenderer*> m_renderersByView;
    bool m_bReinit = true;
    pz::shared_ptr<ShaderContainer> m_pShaderContainer;
    pz::shared_ptr<ShaderContainer> m_pShaderContainerWithTexture;
    // Per mesh part, the textures by texture unit.
    pz::map<int, pz::map<unsigned int, pz::shared_ptr<TextureContainer>>> m_textures;
    pz::shared_ptr<ObjLoaderFromFileToGPU> m_pMeshSource;
    pz::Vec3<double> m_vCenter{0.0, 0.0, 0.0};
    pz::map<C3DCameraView*, bool> m_hiddenByView;
    pz::Vec2<double> m_vLonLat{0.0, 0.0};
    int m_nReferenceObject = -1;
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
