#pragma once
// The GLSL sources of the primitive renderers' programs, one vertex and one fragment stage each.

namespace primitive_shaders {

extern const char* const kPolygonVertex;
extern const char* const kPolygonFragment;
extern const char* const kTexturedPolygonFragment;
extern const char* const kPatternPolyLineVertex;
extern const char* const kPatternPolyLineFragment;
extern const char* const kBlurPolyLineVertex;
extern const char* const kBlurPolyLineFragment;
extern const char* const kDefaultPolyLineFragment;
extern const char* const kDefaultStyleVertex;
extern const char* const kDefaultStyleFragment;

} // namespace primitive_shaders
