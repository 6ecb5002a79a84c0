#pragma once
// The palette programs of the weather layers: a data texture whose blue and green bytes encode a
// scalar is decoded, optionally blended with a second time step, and coloured from a one-row
// palette texture. GenericShaderWithPalletAndAlpha holds the shared vertex shader, the fragment
// header and the common uniforms; each variant adds its decoding and its own uniforms.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/Math/Vectors/Vector4.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>
#include <Renderer/IShaderListener.h>

#include <cstring>

namespace renderer {
class IRenderer;
class IShaderManager;
class IShaderProgram;
} // namespace renderer

// One uniform: value, GLSL name, location (-1 unknown or absent) and whether the value changed
// since its last upload.
template <class T> struct TPaletteUniform {
    T value{};
    pz::StringA name;
    int32 location = -1;
    bool dirty = true;

    // A name given anew forgets the location.
    void Name(const char* wanted)
    {
        name = wanted;
        location = -1;
    }
    // Marks the value for upload only when it differs; a NaN never equals, so it always marks.
    void Set(const T& v)
    {
        if (!Same(value, v)) {
            value = v;
            dirty = true;
        }
    }
    // True when the value is to go to the manager now; clears the flag.
    bool Take(bool force)
    {
        if (location == -1 || !(dirty || force))
            return false;
        dirty = false;
        return true;
    }

private:
    static bool Same(float a, float b) { return a == b; }
    static bool Same(int32 a, int32 b) { return a == b; }
    static bool Same(const pz::Vec2<float>& a, const pz::Vec2<float>& b) { return a.x == b.x && a.y == b.y; }
    static bool Same(const pz::Vec3<float>& a, const pz::Vec3<float>& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    static bool Same(const pz::Vec4<float>& a, const pz::Vec4<float>& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
    static bool Same(const pz::Mat4<float>& a, const pz::Mat4<float>& b)
    {
        for (int i = 0; i < 16; ++i)
            if (!(a.m[i] == b.m[i]))
                return false;
        return true;
    }
};

class GenericShaderWithPalletAndAlpha : public renderer::IShaderListener, public pzAlloc {
public:
    static constexpr uint32 kNoProgram = 0xFFFFFFFF;

    GenericShaderWithPalletAndAlpha();
    // Leaves the program's listeners and unloads the program when it was the last one (render
    // thread).
    ~GenericShaderWithPalletAndAlpha() override;
    GenericShaderWithPalletAndAlpha(const GenericShaderWithPalletAndAlpha&) = delete;
    GenericShaderWithPalletAndAlpha& operator=(const GenericShaderWithPalletAndAlpha&) = delete;

    void UpdateUniformLocations(unsigned int program) override;
    // Takes the renderer's matrix product into u_mvp (also without a manager), then uploads the
    // changed values (all located ones with force).
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    // Creates the program once; nothing while it exists.
    virtual void Init(renderer::IRenderer* renderer) = 0;
    // Turns the renderer's shader choice off and makes the program active; nothing without one.
    virtual void Set();
    // The context was lost and the manager drops its programs: forget the program without leaving
    // it, so that the next Init makes it anew (and the destructor touches nothing).
    void ForgetProgram();
    // Init through the virtual slot, then Set.
    virtual void SetShaderActive(renderer::IRenderer* renderer) = 0;

    // With a null vertex source the fragment text follows the shared header and the shared vertex
    // shader is used, whose attributes and common uniforms are then set up here; a caller's vertex
    // source leaves both sources unchanged and attributes and uniforms to the caller.
    void Init(const char* fragment, const char* vertex, renderer::IRenderer* renderer, const char* name);

    void SetTransitionAlpha(float alpha) { m_alpha.Set(alpha); }
    void SetOpacity(float opacity) { m_opacity.Set(opacity); }
    // The units callers bind the first and second data texture and the palette to.
    int32 GetTexture1UniformValue() const { return m_texture1.value; }
    int32 GetTexture2UniformValue() const { return m_texture2.value; }
    int32 GetColorPalleteUniformValue() const { return m_colorPalette.value; }
    uint32 GetProgramId() const { return m_nProgramId; }
    // The registered name; "" before Init.
    const char* GetProgramName() const;
    // Attribute indices of a_position and a_texCoord in the linked program.
    uint8 GetPositionAttribute() const { return m_positionAttribute; }
    uint8 GetTexCoordAttribute() const { return m_texCoordAttribute; }

    static const char* const defaultVertexShader;
    static const char* const frag_shader_default_header;

    uint32 m_nProgramId = kNoProgram;
    renderer::IRenderer* m_pRenderer = nullptr; // not owned
    uint8 m_positionAttribute = 0;
    uint8 m_texCoordAttribute = 1;
    TPaletteUniform<pz::Mat4<float>> m_mvp;
    TPaletteUniform<int32> m_texture1;
    TPaletteUniform<int32> m_texture2;
    TPaletteUniform<int32> m_texture3;
    TPaletteUniform<int32> m_colorPalette;
    TPaletteUniform<float> m_alpha;
    TPaletteUniform<float> m_opacity;
    TPaletteUniform<pz::Mat4<float>> m_secondMatrix; // free for derived programs
    renderer::IShaderProgram* m_pProgram = nullptr;  // the manager's; not owned

protected:
    template <class T> static void Look(uint32 program, TPaletteUniform<T>& uniform);
    static void Upload1f(renderer::IShaderManager* manager, TPaletteUniform<float>& u, bool force);
    static void Upload1i(renderer::IShaderManager* manager, TPaletteUniform<int32>& u, bool force);
    static void Upload2f(renderer::IShaderManager* manager, TPaletteUniform<pz::Vec2<float>>& u, bool force);
    // The variant's Init: the base Init with its body and name, then its slots, once.
    bool InitProgram(renderer::IRenderer* renderer, const char* body, const char* name);
};

// Code (B * 256 + G - x) * y, coloured opaque-by-opacity.
class ColorPalletShaderWithOffsets : public GenericShaderWithPalletAndAlpha {
public:
    void UpdateUniformLocations(unsigned int program) override;
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    void Init(renderer::IRenderer* renderer) override;
    void SetShaderActive(renderer::IRenderer* renderer) override;
    void SetOffsets(const pz::Vec2<float>& offsets) { m_offsets.Set(offsets); }

    TPaletteUniform<pz::Vec2<float>> m_offsets;
    TPaletteUniform<pz::Vec2<float>> m_size; // not declared by the program: never located
};

// As the offsets program, lowered by the terrain height of the texture on unit 4.
class ColorPalletShaderWithOffsetsAndComposedWithScalarTexture : public GenericShaderWithPalletAndAlpha {
public:
    void UpdateUniformLocations(unsigned int program) override;
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    void Init(renderer::IRenderer* renderer) override;
    void SetShaderActive(renderer::IRenderer* renderer) override;
    void SetOffset(const pz::Vec2<float>& offsets) { m_offsets.Set(offsets); }
    void setScalarFactorAddition(float value) { m_scalarFactorAddition.Set(value); }
    void SetBitPrecision(float value) { m_bitPrecision.Set(value); }

    TPaletteUniform<float> m_bitPrecision;
    TPaletteUniform<pz::Vec2<float>> m_offsets;
    TPaletteUniform<float> m_scalarFactorAddition; // declared, unused by the program
};

// b * x + g * y; alpha from the palette colour's brightness, so dark entries vanish.
class ColorPalletShaderWithWithBlending : public GenericShaderWithPalletAndAlpha {
public:
    void UpdateUniformLocations(unsigned int program) override;
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    void Init(renderer::IRenderer* renderer) override;
    void SetShaderActive(renderer::IRenderer* renderer) override;
    void SetUnpackFactors(const pz::Vec2<float>& factors) { m_unpackFactors.Set(factors); }

    TPaletteUniform<pz::Vec2<float>> m_unpackFactors;
};

// The value quantised down to steps of s / 255 before the lookup (the pressure bands).
class ColorPalletShaderWithSteps : public GenericShaderWithPalletAndAlpha {
public:
    // withAlpha only changes the registered name ("...Alpha"); the program is the same.
    explicit ColorPalletShaderWithSteps(bool withAlpha) : m_bAlpha(withAlpha) {}
    void UpdateUniformLocations(unsigned int program) override;
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    void Init(renderer::IRenderer* renderer) override;
    void SetShaderActive(renderer::IRenderer* renderer) override;
    void SetOffsets(const pz::Vec2<float>& offsets) { m_offsets.Set(offsets); }
    // 255 / s (a float, infinite for 0) and s.
    void SetStepFactor(int s);

    TPaletteUniform<float> m_stepFactorDif;
    TPaletteUniform<int32> m_stepFactorInt;
    TPaletteUniform<pz::Vec2<float>> m_offsets;
    TPaletteUniform<pz::Vec2<float>> m_size;
    bool m_bAlpha;
};

// Keeps the lower side of each step of a banded grey image, coloured from the palette.
class ColorPalletShaderWithContourIdentifier : public GenericShaderWithPalletAndAlpha {
public:
    void UpdateUniformLocations(unsigned int program) override;
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    void Init(renderer::IRenderer* renderer) override;
    void SetShaderActive(renderer::IRenderer* renderer) override;
    // (offset, scale, neighbour step in u, in v).
    void SetMinMax(const pz::Vec4<float>& minmax) { m_minmax.Set(minmax); }

    TPaletteUniform<pz::Vec4<float>> m_minmax;
};
