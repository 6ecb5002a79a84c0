#pragma once
// The GLSL sources of the atmosphere's four programs, vertex and fragment, by program.

namespace atmosphere_shaders {

struct TSources {
    const char* vertex;
    const char* fragment;
};

// In the order of GLESAtmosphereRenderer::EProgram.
const TSources& Sources(int program);

} // namespace atmosphere_shaders
