#pragma once
// Stand-in for the sphere render controller of the scene layer until it lands here: no scene can
// be rendered yet, so none is produced. Its owner replaces the body in this file.
#include <Platform/STL/shared_ptr.h>

class MainController {
public:
    virtual ~MainController() = default;
    // A new shared controller; empty on failure.
    static pz::shared_ptr<MainController> Produce() { return pz::shared_ptr<MainController>(); }
};
