#pragma once
// The GLSL programs of the canvas frame renderer: one vertex shader placing the frame's quad, and
// a fragment shader per chroma order turning the luma and chroma textures into RGB.
#include <Renderer/IShader.h>
#include <Renderer/IVertexShader.h>

namespace qorImpl {

class CVideoVertexShader : public renderer::IVertexShader {
public:
    CVideoVertexShader();
    const char* GetSource() const override;
    const char* GetName() const override { return "VideoVertexShader"; }
    // "avPosition" (position) and "avTexCoord" (texture coordinates).
    const renderer::TShaderAttribute* GetAttribute(uint8 index) const override;
    uint8 GetAttributeCount() const override { return 2; }

private:
    renderer::TShaderAttribute m_attributes[2];
};

class CVideoFragmentShader : public renderer::IFragmentShader {
public:
    const char* GetSource() const override { return m_source; }
    const char* GetName() const override { return m_name; }

protected:
    CVideoFragmentShader(const char* name, const char* source) : m_name(name), m_source(source) {}

private:
    const char* m_name;
    const char* m_source;
};

// Chroma pairs in the order Cb, Cr (NV12).
class CVideoFragmentShader_YUV420_YCbCr : public CVideoFragmentShader {
public:
    CVideoFragmentShader_YUV420_YCbCr();
};

// Chroma pairs in the order Cr, Cb (NV21).
class CVideoFragmentShader_YUV420_YCrCb : public CVideoFragmentShader {
public:
    CVideoFragmentShader_YUV420_YCrCb();
};

} // namespace qorImpl
