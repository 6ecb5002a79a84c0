#pragma once
// Shaders made from GLSL sources that other parts of the engine supply. The source is used as
// given, with no preamble; the vertex shader declares no attributes, so a program made from it
// takes its attributes from GL.
#include <Platform/Strings/String.h>
#include <Renderer/IShader.h>
#include <Renderer/IVertexShader.h>

class CGenericVertexShader : public renderer::IVertexShader {
public:
    CGenericVertexShader() = default;
    // The source is copied; null gives the empty source.
    explicit CGenericVertexShader(const char* source) : m_Source(source) {}

    const char* GetSource() const override { return m_Source.GetPtr(); }
    const char* GetName() const override { return nullptr; }

private:
    pz::StringA m_Source;
};

class CGenericFragmentShader : public renderer::IFragmentShader {
public:
    CGenericFragmentShader() = default;
    // The source is copied; null gives the empty source.
    explicit CGenericFragmentShader(const char* source) : m_Source(source) {}

    const char* GetSource() const override { return m_Source.GetPtr(); }
    const char* GetName() const override { return nullptr; }

private:
    pz::StringA m_Source;
};
