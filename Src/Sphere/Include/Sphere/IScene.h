#pragma once
// Stand-in for the scene interface of the scene layer until the scene lands here: a camera only
// keeps a pointer to its scene. The scene's owner adds the interface to this file.

class IScene {
public:
    virtual ~IScene() = default;
};
