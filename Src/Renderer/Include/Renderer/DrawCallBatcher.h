#pragma once
// renderer::CDrawCallBatcher merges compatible polygons into one mesh and draws them at once.
// Only its name is known so far (the flush listener receives it); the class lands with the
// batcher.

namespace renderer {

class CDrawCallBatcher;

} // namespace renderer
