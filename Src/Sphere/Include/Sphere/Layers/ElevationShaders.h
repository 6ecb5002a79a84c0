#pragma once
// The two programs of the hillshade: the normal program turns a tile's height texture and its
// four edge neighbours' into a map of surface normals, the shadow program turns that map into a
// grey shading. Each owns its uniform values, finds their locations when the shader manager links
// it and uploads the changed ones when the manager asks.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>
#include <Renderer/IShaderListener.h>
#include <Renderer/IVertexShader.h>

#include <cstring>

namespace renderer {
class IRenderer;
class IShaderManager;
} // namespace renderer

// One uniform: its value, its GLSL name, its location (-1 unknown or absent) and whether the value
// changed since it was last uploaded.
template <class T> struct TElevationUniform {
    T value{};
    pz::StringA name;
    int32 location = -1;
    bool dirty = true;

    // A new name forgets the location.
    void Name(const char* wanted)
    {
        if (std::strcmp(name.GetPtr(), wanted) != 0) {
            name = wanted;
            location = -1;
        }
    }
    // Marks the uniform for upload only when the value changes (bitwise: -0.0 and NaN included).
    void Set(const T& v)
    {
        if (std::memcmp(&value, &v, sizeof(T)) != 0) {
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
};

class CProgram : public renderer::IShaderListener, public pzAlloc {
public:
    static constexpr uint32 kNoProgram = 0xFFFFFFFF;

    // Neither is owned; the name must outlive the object.
    CProgram(renderer::IRenderer* renderer, const char* programName);
    // Deletes the program (render thread): the manager must not keep calling a dead listener.
    ~CProgram() override;
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    // Looks every uniform up in the linked program.
    void UpdateUniformLocations(unsigned int program) override;
    // Takes the renderer's transform into the matrix; uploads what changed (all with force).
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    // Names the uniforms and sets the fixed values; once, after construction.
    virtual void Init();
    // Creates the program on first use and makes it active; false (logged) when it cannot be made.
    virtual bool Set(renderer::IRenderer* renderer) = 0;
    // Gives the program back to the shader manager; the next Set creates it again.
    void Delete(renderer::IRenderer* renderer);

    uint32 GetProgramId() const { return m_nProgramId; }
    const char* GetProgramName() const { return m_pszProgramName; }

    TElevationUniform<pz::Mat4<float>> m_transfMatrix;
    TElevationUniform<float> m_textureFactor;
    TElevationUniform<float> m_altFactor; // never set: neither shader declares it

protected:
    template <class VERTEX, class FRAGMENT> bool Set(renderer::IRenderer* renderer);
    template <class T> void Look(uint32 program, TElevationUniform<T>& uniform);

    uint32 m_nProgramId = kNoProgram;
    const char* m_pszProgramName;
    renderer::IRenderer* m_pRenderer;
};

class CProgram_NormalShader : public CProgram {
public:
    static constexpr int kTextures = 5; // the tile, then left, top, right, bottom neighbour

    using CProgram::CProgram;
    void UpdateUniformLocations(unsigned int program) override;
    // Besides the changed values, the neighbour flags on every call.
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    void Init() override;
    bool Set(renderer::IRenderer* renderer) override;

    // (left, top, right, bottom) present as 1 or 0, from the textures of units 1 to 4.
    void GetSamplerFlags(int32 flags[4]) const;

    TElevationUniform<int32> m_heightSamplers[kTextures];
    uint32 m_heightTextures[kTextures] = {kNoProgram, kNoProgram, kNoProgram, kNoProgram, kNoProgram};
    pz::StringA m_samplerFlagsName;
    int32 m_samplerFlagsLocation = -1;
    TElevationUniform<float> m_resolution;
    TElevationUniform<float> m_texelWidth;
    TElevationUniform<float> m_hitelWidth;
    TElevationUniform<float> m_halfHitelWidth;
    TElevationUniform<float> m_bitPrecision;
};

class CProgram_ShadowShader : public CProgram {
public:
    using CProgram::CProgram;
    void UpdateUniformLocations(unsigned int program) override;
    void UploadUniforms(renderer::IShaderManager* manager, bool force) override;
    void Init() override;
    // Sets the sampler and the light first.
    bool Set(renderer::IRenderer* renderer) override;

    TElevationUniform<int32> m_texSampler;
    TElevationUniform<pz::Vec3<float>> m_lightDir;
};

// The shader objects, made afresh for each program creation.
class CElevationTextureVS : public renderer::IVertexShader {
public:
    CElevationTextureVS();
    const char* GetSource() const override { return m_Source.GetPtr(); }
    const char* GetName() const override { return m_Name.GetPtr(); }
    const renderer::TShaderAttribute* GetAttribute(unsigned char index) const override
    {
        return index < 2 ? &m_Attributes[index] : nullptr;
    }
    uint8 GetAttributeCount() const override { return 2; }

private:
    pz::StringA m_Name;
    pz::StringA m_Source;
    renderer::TShaderAttribute m_Attributes[2];
};

class CElevationNormalsFS : public renderer::IFragmentShader {
public:
    CElevationNormalsFS();
    const char* GetSource() const override { return m_Source.GetPtr(); }
    const char* GetName() const override { return m_Name.GetPtr(); }

private:
    pz::StringA m_Name;
    pz::StringA m_Source;
};

class CElevationShadowFS : public renderer::IFragmentShader {
public:
    CElevationShadowFS();
    const char* GetSource() const override { return m_Source.GetPtr(); }
    const char* GetName() const override { return m_Name.GetPtr(); }

private:
    pz::StringA m_Name;
    pz::StringA m_Source;
};
