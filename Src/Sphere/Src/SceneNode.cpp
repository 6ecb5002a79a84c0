/*
 * Stores a scene node's position, orientation and auto-scale function; each setter replaces the
 * former value and returns true, and the reset leaves an empty function.
 */
#include <Sphere/SceneNode.h>

bool SceneNode::SetPosition(const pz::Vec3<double>& position)
{
    m_vPosition = position;
    return true;
}

bool SceneNode::SetOrientation(const pz::Quat<double>& orientation)
{
    m_qOrientation = orientation;
    return true;
}

bool SceneNode::RegisterAutoScaleFunction(TAutoScaleFunction function)
{
    m_AutoScaleFunction = function;
    return true;
}

bool SceneNode::ResetRegisteredFunctions()
{
    m_AutoScaleFunction = TAutoScaleFunction();
    return true;
}
