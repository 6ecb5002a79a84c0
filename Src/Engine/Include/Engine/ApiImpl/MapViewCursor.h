#pragma once
// The crosshair of a map view's cursor, drawn by the view's screen-renderer callback.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>

class NCScreenRenderer;

namespace qorImpl {

// Draws the crosshair centred on pos in a projection over viewport (both physical pixels, y down),
// its arms scale times 20 px long, then puts the screen renderer's matrices back.
void RenderCursor(NCScreenRenderer* renderer, const pz::Vec2<int>& pos, const pz::Envelope<int>& viewport, float scale);

} // namespace qorImpl
