#pragma once
// GLESAtmosphereRenderer: draws the sky dome around the globe by single scattering and supplies
// the two programs ("groundfromSpace", "groundFog") with which the textured tile meshes are drawn.
// One per renderer; it works in globe radii with the globe of radius 1 and the atmosphere's top
// at 1.1.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/Types.h>
#include <Renderer/IRenderer.h>
#include <Renderer/IShaderListener.h>
#include <Renderer/RenderingListener.h>

class C3DCameraView;
class Camera;

namespace renderer {
class IShaderProgram;
}

class GLESAtmosphereRenderer : public pzAlloc, public renderer::IShaderListener, public renderer::IRenderingListener {
public:
    // The programs, in the order they are created.
    enum EProgram { eSkyFromAtmos = 0, eSkyFromSpace = 1, eGroundFromSpace = 2, eGroundFog = 3, eProgramCount = 4 };

    // Registers with the renderer (not owned) and builds the dome, the constants and the programs.
    explicit GLESAtmosphereRenderer(renderer::IRenderer* renderer);
    // Unregisters and leaves the programs' listener sets; the GL objects stay with the renderer.
    ~GLESAtmosphereRenderer() override;
    GLESAtmosphereRenderer(const GLESAtmosphereRenderer&) = delete;
    GLESAtmosphereRenderer& operator=(const GLESAtmosphereRenderer&) = delete;

    void UpdateUniformLocations(uint32) override {}
    void UploadUniforms(renderer::IShaderManager*, bool) override {}
    // The GL context was lost: the next Render rebuilds the dome, the programs and the ramp.
    void ContextReset() override;

    // The construction's build steps again, without registering; a dome buffer and ramp texture
    // still held are deleted and made anew.
    void Init();
    // Draws the sky for the camera; nothing once a program could not be created.
    void Render(C3DCameraView* view, Camera* camera);
    void SetLightLoc(const pz::Vec3<float>& direction) { m_lightLoc = direction; }
    const pz::Vec3<float>& GetLightLoc() const { return m_lightLoc; }
    void SetGroundAtmosphereColorMultiplier(float multiplier) { m_groundMultiplier = multiplier; }
    // "skyFromSpace" at or beyond the atmosphere's top, else "skyfromAtmos"; draws the dome.
    void SetValuesForSkyFromSpaceShader(Camera* camera);
    void SetValuesForSkyFromAtmosphereShader(Camera* camera);
    // Activates and feeds the ground program for one tile mesh whose vertices are relative to
    // centre: "groundFog" below multiplier 0.1.
    void SetValuesForGroundFromSpaceShader(Camera* camera, C3DCameraView* view, const pz::Vec3<double>& centre);
    void SetValuesForGroundFog(Camera* camera, C3DCameraView* view, const pz::Vec3<double>& centre);
    // a_position and a_texture of the ground program the multiplier selects.
    uint8 GetAttributePositionGround() const;
    uint8 GetAttributeTextureGround() const;

    bool IsEnabled() const { return m_bEnabled; }
    // Whether the ground under the sky is plain map rather than satellite imagery; set each frame
    // by the layer factory.
    void SetGround(bool ground) { m_bGround = ground; }
    bool IsGround() const { return m_bGround; }
    float GetGroundMultiplier() const { return m_groundMultiplier; }
    uint32 GetDomeBuffer() const { return m_domeBuffer; }
    int GetDomeVertexCount() const { return m_domeVertexCount; }
    uint32 GetRampTexture() const { return m_rampTexture; }
    uint32 GetProgramHandle(EProgram program) const { return m_programs[program].handle; }
    const char* GetProgramName(EProgram program) const;

    // 99 bands of 100 columns, two vertices per column, five floats per vertex (x, y, z, u, v).
    static constexpr int kBands = 99;
    static constexpr int kColumns = 100;
    static constexpr int kDomeVertices = kBands * kColumns * 2;
    // The dome as one triangle strip; out holds kDomeVertices * 5 floats.
    static void BuildDome(float* out);
    // 400,000 over the altitude in metres: the fog amount per unit of clip depth.
    static double AltitudeFactor(double altitudeMeters) { return 400000.0 / altitudeMeters; }

    // Uniforms the programs use; the two spellings of the product are both in use.
    enum EUniform {
        uMVP,          // u_modelViewProjection (sky)
        uGroundMVP,    // u_modelviewProjection (ground)
        uView,
        uCameraPos,
        uCameraHeight,
        uLightPos,
        uInvWavelength,
        uInnerRadius,
        uOuterRadius,
        uKrKm,
        uScale,
        uNSamples,
        uFSamples,
        uCenterPos,
        uPos,
        uAtmos,
        uEarthDay,
        uAltitudeFactor,
        uFogColor,
        eUniformCount
    };
    static const char* UniformName(EUniform uniform);

private:
    struct TProgram {
        TProgram() { ForgetLocations(); }
        // -1 everywhere: GL ignores uploads to -1, so the tiles' uploads for a program that was
        // never built (or went with the context) reach no other program's uniforms.
        void ForgetLocations()
        {
            for (int32& location : uniforms)
                location = -1;
        }
        uint32 handle = 0xFFFFFFFF;
        renderer::IShaderProgram* program = nullptr; // the shader manager's; joined as listener
        uint8 aPosition = 0;
        uint8 aTexture = 0;
        int32 uniforms[eUniformCount];
        // The creation-time uniforms still wait for an activation that takes effect.
        bool constantsPending = false;
    };

    void BuildDomeBuffer();
    void BuildConstants();
    void CreatePrograms();
    bool CreateProgram(EProgram which);
    void LoadRampTexture();
    void LeavePrograms();
    // Makes the program current and, once it is, uploads the creation-time uniforms still pending.
    void Activate(const TProgram& program);
    // The program's creation-time uniforms, when they are pending and the program is current.
    void UploadPendingConstants(const TProgram& program);
    void DrawDome(const TProgram& program);
    // Blended, culled with clockwise front faces: the dome drawn with the program; culling is
    // off again after it, blending still on.
    void DrawSky(const TProgram& program, Camera* camera, bool fromSpace);
    // The sky's uniforms of this frame; fromSpace adds none of the creation-time ones.
    void UploadSkyUniforms(const TProgram& program, Camera* camera, bool fromSpace);
    void UploadCreationUniforms(EProgram which);
    pz::Mat4<float> ModelViewProjection(float scale) const;

    renderer::IRenderer* m_pRenderer;
    float m_invWavelength[3];
    float m_innerRadius = 1.0f;
    float m_outerRadius = 1.1f;
    float m_krKm[4];
    float m_scale[4];
    pz::Vec3<float> m_lightLoc{0, 0, 1};
    uint32 m_domeBuffer = 0xFFFFFFFF;
    int m_domeVertexCount = kDomeVertices;
    bool m_bEnabled = true;
    bool m_bGround = false;
    float m_groundMultiplier = 0.0f;
    uint32 m_rampTexture = 0xFFFFFFFF;
    TProgram m_programs[eProgramCount];
};
