#pragma once
// The screen-sized data images of the wind and pressure layers hold values, not colours: they are
// cleared to zero (no data) between frames, never to the view's background colour. The pool
// clears every framebuffer it hands out the same way.
#include <Platform/Types.h>

namespace renderer {
class IRenderer;
}

// Clears the colour buffer of framebuffer to zero and makes the framebuffer found active again.
// The clear colour is left at zero: the renderer cannot tell the one it replaces, and the view
// sets its own again before its next clear.
void ClearDataImage(renderer::IRenderer* renderer, uint32 framebuffer);
