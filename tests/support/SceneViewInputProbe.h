#pragma once
// Puts a gesture handler in a scene view's place (the view owns it; null leaves the view without
// one) and lowers the view's redraw flag.
#include <Sphere/GestureHandler.h>
#include <Sphere/SceneView.h>

class SceneViewInputProbe {
public:
    static void SetHandler(SceneView& view, GestureHandler* handler) { view.m_GestureHandler.reset(handler); }
    static void ClearRedraw(SceneView& view) { view.m_bRedraw = false; }
};
