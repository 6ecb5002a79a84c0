#pragma once
// The images both software-draw benchmarks draw into: a draw context of 16 or 32 bits with one
// saved state, and the cairo surface of the same format and size.
#include <Platform/Graphics/SoftDrawContext.h>

#include <cairo.h>
#include <memory>

namespace qorbench {

inline std::unique_ptr<pz::SoftDrawContext> MakeSoftDrawContext(int depth, int size)
{
    std::unique_ptr<pz::SoftDrawContext> dc;
    if (depth == 16)
        dc.reset(new pz::SoftDrawContext16());
    else
        dc.reset(new pz::SoftDrawContext32());
    dc->Create(size, size, pz::Offscreen::otMemory);
    dc->Save();
    return dc;
}

inline cairo_surface_t* MakeCairoSurface(int depth, int size)
{
    return cairo_image_surface_create(depth == 16 ? CAIRO_FORMAT_RGB16_565 : CAIRO_FORMAT_ARGB32, size, size);
}

} // namespace qorbench
