#pragma once
// The plain scene node: stores the pose, scale, colour, auto-scale function and owner data that
// ISceneNode asks for. The camera keeps its pose here; the globe uses the position as its centre.
#include <Sphere/ISceneNode.h>

#include <Platform/Alloc/MemMgr.h>

class SceneNode : public ISceneNode, public pzAlloc {
public:
    SceneNode() = default;
    SceneNode(const pz::Vec3<double>& position, const pz::Quat<double>& orientation)
        : m_vPosition(position), m_qOrientation(orientation)
    {
    }

    bool SetPosition(const pz::Vec3<double>& position) override;
    const pz::Vec3<double>& GetPosition() const override { return m_vPosition; }
    bool SetOrientation(const pz::Quat<double>& orientation) override;
    const pz::Quat<double>& GetOrientation() const override { return m_qOrientation; }
    using ISceneNode::GetOrientation;
    void SetScale(double scale) override { m_dScale = scale; }
    double GetScale() const override { return m_dScale; }
    void SetColor(const pz::Vec4<double>& color) override { m_vColor = color; }
    pz::Vec4<double> GetColor() override { return m_vColor; }
    // Replaces the stored function; true.
    bool RegisterAutoScaleFunction(TAutoScaleFunction function) override;
    // Empties the stored function; true.
    bool ResetRegisteredFunctions() override;
    void SetCustomData(void* data) override { m_pCustomData = data; }
    void* GetCustomData() const override { return m_pCustomData; }

    const TAutoScaleFunction& GetAutoScaleFunction() const { return m_AutoScaleFunction; }

protected:
    pz::Vec3<double> m_vPosition{0.0, 0.0, 0.0};
    pz::Quat<double> m_qOrientation{0.0, 0.0, 0.0, 1.0};
    double m_dScale = 1.0;
    pz::Vec4<double> m_vColor{1.0, 1.0, 1.0, 1.0};
    TAutoScaleFunction m_AutoScaleFunction;
    void* m_pCustomData = nullptr;
};
