#pragma once
// pz::TextureMapping: where a geographic rectangle lies in a texture image. A plain record: the
// globe blit reads its fields, nothing computes with it.
#include <Platform/Types.h>

namespace pz {

template <class G, class T> struct TextureMapping {
    // The geographic rectangle the texture covers (left, top, right, bottom), in the units of the
    // projection's output.
    G x0 = G();
    G y0 = G();
    G x1 = G();
    G y1 = G();
    G geoWidth = G();
    G geoHeight = G();
    // The texture's size in pixels.
    T texWidth = T();
    T texHeight = T();
    // Texture x grows from x1 towards x0 (texture y from y1 towards y0).
    bool bMirrorX = false;
    bool bMirrorY = false;
};

} // namespace pz
