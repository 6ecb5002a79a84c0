#include <Sphere/ISceneNode.h>

#include <Sphere/CSphere.h>

CSphere* ISceneNode::GetSphere() const
{
    ISceneNode* focus = GetFocusObject();
    // Any node may end a chain; only a globe is one.
    return focus ? dynamic_cast<CSphere*>(focus->GetFocusObjectDepth()) : nullptr;
}

ISceneNode* ISceneNode::GetFocusObjectDepth() const
{
    // Through the virtual reader: a node with two scene-node parts (the camera) keeps its focus
    // object in one of them.
    ISceneNode* focus = GetFocusObject();
    return focus ? focus->GetFocusObjectDepth() : const_cast<ISceneNode*>(this);
}
