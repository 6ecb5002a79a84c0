#pragma once
// GPU memory as a driver hands it out: while one of these is installed, a texture made without
// pixels holds an old frame (opaque red) where Mesa's would be all zero, so that a test sees what
// a picture shows before its first draw.
#include <support/ForwardingGL.h>

#include <vector>

namespace qortest {

class StaleTexturesGL : public ForwardingGL {
public:
    void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,
                      GLenum format, GLenum type, const void* pixels) override
    {
        std::vector<unsigned char> stale;
        if (!pixels && type == GL_UNSIGNED_BYTE && (format == GL_RGBA || format == GL_RGB)) {
            const size_t channels = format == GL_RGBA ? 4 : 3;
            stale.assign(size_t(width) * size_t(height) * channels, 0);
            for (size_t i = 0; i < stale.size(); i += channels) {
                stale[i] = 255;
                if (channels == 4)
                    stale[i + 3] = 255;
            }
            pixels = stale.data();
        }
        ForwardingGL::glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
    }
};

} // namespace qortest
