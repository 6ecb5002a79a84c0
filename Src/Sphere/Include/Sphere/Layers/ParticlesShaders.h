#pragma once
// The three programs of the wind particle simulation: the lifetime pass ages every particle, the
// movement pass moves it along the screen-sized wind image, the drawing pass draws it as a
// coloured point. Positions are kept as v + 2^31 over the four bytes of a texel, red lowest.
#include <Sphere/Layers/PaletteShaders.h>

// Shared by the three: the base Init with the program's own sources, then attributes and slots.
class ParticlesShaderBase : public GenericShaderWithPalletAndAlpha {
public:
    void SetShaderActive(renderer::IRenderer* renderer) override;

protected:
    // False when a program existed already or none could be built.
    bool Build(renderer::IRenderer* renderer, const char* fragment, const char* vertex, const char* name);
};

// Lifetime pass: R = remaining life, G = total life; an ended life starts again.
class ParticlesShader : public ParticlesShaderBase {
public:
    void UpdateUniformLocations(unsigned int program) override;
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    void Init(renderer::IRenderer* renderer) override;
    // (step per frame, the frame's random offset of a new life).
    void SetTickUnit(const pz::Vec2<float>& tick) { m_tickUnit.Set(tick); }

    TPaletteUniform<pz::Vec2<float>> m_tickUnit;
};

// Movement pass over the 2048 x 16 position texture.
class ParticlesMovementShader : public ParticlesShaderBase {
public:
    void UpdateUniformLocations(unsigned int program) override;
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    void Init(renderer::IRenderer* renderer) override;
    void SetSpeedMultiplier(const pz::Vec2<float>& v) { m_speedMultiplier.Set(v); }
    void SetPixelFactor(float v) { m_pixelFactor.Set(v); }
    void SetRandomFactor(const pz::Vec2<float>& v) { m_randomFactor.Set(v); }
    int32 GetTexture3UniformValue() const { return m_texture3.value; }
    int32 GetTexture4UniformValue() const { return m_texture4.value; }

    TPaletteUniform<int32> m_texture4;
    TPaletteUniform<pz::Vec2<float>> m_backBufferPixelSize;
    TPaletteUniform<pz::Vec2<float>> m_camOffset;
    TPaletteUniform<pz::Vec2<float>> m_speedMultiplier;
    TPaletteUniform<float> m_pixelFactor;
    TPaletteUniform<pz::Vec2<float>> m_randomFactor;
};

// Drawing pass: one point per particle, coloured by the wind speed under it.
class ParticlesRenderShader : public ParticlesShaderBase {
public:
    void UpdateUniformLocations(unsigned int program) override;
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    void Init(renderer::IRenderer* renderer) override;
    void SetMVP(const pz::Mat4<float>& mvp) { m_secondMatrix.Set(mvp); }
    void SetCameraPosition(const pz::Vec3<float>& position) { m_camPos.Set(position); }
    int32 GetTexture3UniformValue() const { return m_texture3.value; }
    int32 GetTexture4UniformValue() const { return m_texture4.value; }

    TPaletteUniform<int32> m_texture4;
    TPaletteUniform<pz::Vec3<float>> m_camPos; // looked up and sent; no program declares it
};
