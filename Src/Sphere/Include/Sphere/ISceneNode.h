#pragma once
// A thing placed in the scene: position, orientation, scale and colour in the globe's frame, owner
// data, and the node it focuses on (a camera focuses on the globe). This is the interface with its
// defaults; SceneNode stores the pose. The virtual operations keep this slot order.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/Math/Vectors/Vector4.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Utils/System.h>

class C3DCameraView;
class CSphere;
class ICamera;
class IView;

class ISceneNode {
public:
    // The scale a node asks for, given the camera, the view and its position.
    using TAutoScaleFunction = pz::function<double, const ICamera*, const IView*, const pz::Vec3<double>&>;

    virtual ~ISceneNode() = default;

    virtual bool SetPosition(const pz::Vec3<double>& position) = 0;
    // Nothing is stored; false.
    virtual bool SetPositionAsLongLat(const pz::Vec2<double>& lonLat, float, int) { (void)lonLat; return false; }
    virtual const pz::Vec3<double>& GetPosition() const = 0;
    virtual bool SetOrientation(const pz::Quat<double>& orientation) = 0;
    // The identity; the argument is not used.
    virtual pz::Quat<double> GetOrientation(const double&) { return pz::Quat<double>(0.0, 0.0, 0.0, 1.0); }
    virtual const pz::Quat<double>& GetOrientation() const = 0;
    virtual void SetScale(double scale) = 0;
    virtual double GetScale() const = 0;
    virtual void SetColor(const pz::Vec4<double>&) {}
    virtual pz::Vec4<double> GetColor() { return pz::Vec4<double>(0.0, 0.0, 0.0, 0.0); }
    virtual bool RegisterAutoScaleFunction(TAutoScaleFunction) { return false; }
    virtual bool ResetRegisteredFunctions() { return false; }
    virtual void Hide(bool) {}
    virtual bool IsHidden() const { return false; }
    virtual void SetCustomData(void* data) = 0;
    virtual void* GetCustomData() const = 0;
    virtual void HideObjectFromView(C3DCameraView*, bool) {}
    virtual bool IsObjectFromViewHidden(C3DCameraView*) const { return false; }
    // Refused, the old focus kept, when the chain from node would lead back to this node: every
    // walk along the chain would then never end.
    virtual void SetFocusObject(ISceneNode* node)
    {
        const bool cycle = ChainReaches(node, this);
        PZ_ASSERT(!cycle);
        if (!cycle)
            m_pFocusObject = node;
    }
    virtual void ClearFocusObject() { m_pFocusObject = nullptr; }
    virtual ISceneNode* GetFocusObject() const { return m_pFocusObject; }
    // The globe at the end of the focus chain: null without a focus object, or when the last node
    // of the chain is not a globe.
    virtual CSphere* GetSphere() const;
    // The per-frame motion step; true means the node stays where it is (outputs untouched).
    virtual bool GetNextFramePositionAndOrientation(C3DCameraView*, pz::Vec3<double>&, pz::Quat<double>&) { return true; }
    virtual bool GetScreenRect(pz::Envelope<int>&, C3DCameraView*) const { return false; }
    // The last node of the focus chain: this node itself when it focuses on nothing.
    virtual ISceneNode* GetFocusObjectDepth() const;

protected:
    // Whether the focus chain starting at from passes through target. Nodes compare as whole
    // objects: a camera is reached through either of its two scene-node parts.
    static bool ChainReaches(const ISceneNode* from, const ISceneNode* target)
    {
        const void* whole = dynamic_cast<const void*>(target);
        for (const ISceneNode* node = from; node; node = node->GetFocusObject()) {
            if (dynamic_cast<const void*>(node) == whole)
                return true;
        }
        return false;
    }

    ISceneNode* m_pFocusObject = nullptr; // borrowed
};
