#pragma once
// The primitive renderers: how the vector layers draw their uploaded polygon and polyline buffers.
// One PrimitivesRenderer per camera view owns a polyline and a polygon renderer; each keeps one
// GLSL ES 2.0 program per shader mode in a record that caches attribute indices and uniform
// values, and draws a buffer chunk by chunk through the renderer's mesh description.
//
//   mode   polyline renderer          polygon renderer
//   0      "DefaultPolyLineShader"    "polygonShader"
//   1      "BlurPolyLineShader"       (none)
//   2      "PatternPolyLineShader"    "texturedPolygonShader"
//
// Render thread only. Blending, depth and the render target belong to the calling layer.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector4.h>
#include <Platform/STL/stl_map.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>
#include <Renderer/IShaderListener.h>
#include <Renderer/RenderingListener.h>

namespace renderer {
class IRenderer;
class IShaderManager;
class IShaderProgram;
} // namespace renderer
class PrimitiveBuffer;
class PrimitiveData;

enum TPrimitiveShaderMode : int32 { EPrimitiveShaderDefault = 0, EPrimitiveShaderBlur = 1, EPrimitiveShaderPattern = 2 };

// 0 draws a polyline buffer's outer mesh, any other value its inner mesh.
enum ePolyLineType : int32 { ePolyLineOuter = 0, ePolyLineInner = 1 };

class CPrimitiveRenderer {
public:
    static constexpr uint32 kNoProgram = 0xFFFFFFFFu;

    // One program and its uniform cache. A record without a program (creation failed, or a mode
    // the renderer has none for) keeps the handle kNoProgram and activates nothing.
    class PrimitiveShader : public renderer::IShaderListener, public pzAlloc {
    public:
        PrimitiveShader();
        // Leaves the program's listeners; the last listener to leave unloads the program.
        ~PrimitiveShader() override;
        // Copies are only made of records without a program (the map's empty slot).
        PrimitiveShader(const PrimitiveShader&) = default;
        PrimitiveShader& operator=(const PrimitiveShader&) = default;

        // Builds (or finds by name) the program; a null vertexSource takes the default pair.
        // False, with no program, when the shader manager refuses it.
        bool Init(const char* fragmentSource, const char* vertexSource, renderer::IRenderer* renderer,
                  const char* name);
        // The GL context was lost: the program is forgotten, not touched (the renderer drops it).
        void Forget();
        void SetActive();

        void SetTextureId(int unit);
        void SetColor(const pz::Vec4<float>& colour);
        void SetOpacity(float opacity);

        uint32 GetProgramHandle() const { return m_nProgram; }
        int32 GetPositionLocation() const { return m_nPosition; }
        int32 GetTextureCoordinatesLocation() const { return m_nTexCoord; }
        int32 GetColorLocation() const { return m_nColor; }
        int32 GetBlurLocation() const { return m_nBlurValue; }
        int32 GetBlurCoordinateLocation() const { return m_nBlurCoordinate; }

        void UpdateUniformLocations(uint32 program) override;
        // Uploads matrix, colour, sampler and opacity, in that order, where dirty (all with force).
        void UploadUniforms(renderer::IShaderManager* manager, bool force) override;

    private:
        template <class T> struct TUniform {
            T value{};
            pz::StringA name;
            int32 location = -1;
            bool dirty = true;
        };
        template <class T> static void Bind(TUniform<T>& slot, const char* name);
        template <class T> static void Assign(TUniform<T>& slot, const T& value);

        uint32 m_nProgram = kNoProgram;
        // The byte the program reports for each attribute: 255 for one it does not have.
        int32 m_nPosition = 255;
        int32 m_nTexCoord = 255;
        int32 m_nColor = 255;
        int32 m_nBlurValue = 255;
        int32 m_nBlurCoordinate = 255;
        TUniform<pz::Mat4<float>> m_Matrix;
        TUniform<int32> m_Sampler;
        TUniform<float> m_Opacity;
        TUniform<pz::Vec4<float>> m_Color;
        renderer::IShaderProgram* m_pProgram = nullptr;
        renderer::IRenderer* m_pRenderer = nullptr;
    };

    // "defaultStylePrimitiveShader" for the current mode; the character argument is not used.
    virtual void InitShader(renderer::IRenderer* renderer, char*);
    virtual void Render(PrimitiveData* data) = 0;
    virtual void RenderStep(PrimitiveBuffer* buffer) = 0;

    // The mode of the next RenderBuffer, which sets it back to 0.
    void SetShaderMode(TPrimitiveShaderMode mode) { m_nShaderMode = mode; }
    TPrimitiveShaderMode GetShaderMode() const { return m_nShaderMode; }
    // Draws nothing for a buffer not uploaded; logs "m_pRenderer" before a renderer is known.
    void RenderBuffer(PrimitiveBuffer* buffer);

    // The current mode's sampler unit, colour (red in the lowest byte) and opacity.
    void SetTextureId(int unit);
    void SetColor(unsigned rgba);
    void SetOpacity(float opacity);

    // The record of a mode, made empty when the mode has none.
    PrimitiveShader& Shader(TPrimitiveShaderMode mode) { return m_Shaders[mode]; }
    // The record of a mode when there is one, without making it.
    const PrimitiveShader* FindShader(TPrimitiveShaderMode mode) const;
    renderer::IRenderer* GetRenderer() const { return m_pRenderer; }
    // After a lost context: every record forgets its program.
    void ForgetPrograms();

protected:
    CPrimitiveRenderer() = default;
    // Never deleted through the base: the renderers are members of PrimitivesRenderer.
    ~CPrimitiveRenderer() = default;
    CPrimitiveRenderer(const CPrimitiveRenderer&) = delete;
    CPrimitiveRenderer& operator=(const CPrimitiveRenderer&) = delete;

    bool CreateShader(TPrimitiveShaderMode mode, const char* fragmentSource, const char* vertexSource,
                      const char* name);

    renderer::IRenderer* m_pRenderer = nullptr;
    pz::map<TPrimitiveShaderMode, PrimitiveShader> m_Shaders;
    TPrimitiveShaderMode m_nShaderMode = EPrimitiveShaderDefault;
};

// Polygon buffers: solid fills over the atlas (mode 0) or a layer's pattern texture (mode 2),
// mapped from the tile into the tile texture.
class PrimitivePolygonRenderer : public CPrimitiveRenderer {
public:
    PrimitivePolygonRenderer() = default;
    // The texture given to SetTextureID belongs to its layer or provider: it is not deleted here.
    ~PrimitivePolygonRenderer() = default;

    // Creates the programs of modes 0 and 2.
    void InitShaderProgram(renderer::IRenderer* renderer);
    // An id above 0 becomes the pattern texture and selects mode 2; others change nothing.
    void SetTextureID(int id);
    int GetTextureID() const { return m_nTextureId; }
    void SetTranslateValue(pz::Vec2<double>) {}
    void Render(PrimitiveData*) override {}
    void RenderStep(PrimitiveBuffer* buffer) override;

private:
    int m_nTextureId = -1;
    pz::Vec2<double> m_Translate{0.0, 0.0};
};

// Polyline buffers: the outer or inner mesh, plain (mode 0, atlas), blurred (mode 1, atlas) or
// patterned (mode 2, the texture set for this one draw), optionally translated.
class PrimitivePolyLineRenderer : public CPrimitiveRenderer {
public:
    static constexpr uint32 kNoTexture = 0xFFFFFFFFu;

    PrimitivePolyLineRenderer() = default;
    ~PrimitivePolyLineRenderer() = default;

    // Creates the programs of modes 2, 1 and 0, in that order.
    void InitShaderProgram(renderer::IRenderer* renderer);
    // The pattern texture of the next mode-2 draw; kNoTexture for none.
    void SetTexture(uint32 texture);
    uint32 GetTexture() const { return m_nTexture; }
    bool HasTexture() const { return m_bHasTexture; }
    void SetPolyLineType(ePolyLineType type) { m_nLineType = type; }
    ePolyLineType GetPolyLineType() const { return m_nLineType; }
    void SetTranslateValue(pz::Vec2<float> translate) { m_Translate = translate; }
    pz::Vec2<float> GetTranslateValue() const { return m_Translate; }
    void Render(PrimitiveData*) override {}
    void RenderStep(PrimitiveBuffer* buffer) override;

private:
    ePolyLineType m_nLineType = ePolyLineOuter;
    uint32 m_nTexture = kNoTexture;
    bool m_bHasTexture = false;
    pz::Vec2<float> m_Translate{0.0f, 0.0f};
};

class PrimitivesRenderer : public renderer::IRenderingListener, public pzAlloc {
public:
    PrimitivesRenderer() = default;
    // Unregisters from the renderer when one is stored.
    ~PrimitivesRenderer() override;
    PrimitivesRenderer(const PrimitivesRenderer&) = delete;
    PrimitivesRenderer& operator=(const PrimitivesRenderer&) = delete;

    // Creates both renderers' programs and registers with the renderer, when that is needed.
    void Init(renderer::IRenderer* renderer);
    // Polyline buffers (kind 1) and polygon buffers (kind 2); other kinds draw nothing.
    void RenderBuffer(PrimitiveBuffer* buffer);
    // The polyline renderer for 1, the polygon renderer for 2, null otherwise.
    CPrimitiveRenderer* GetSpecificPrimitiveRenderer(int kind);
    // The GL context was lost: the programs are made again before the next draw.
    void ContextReset() override;
    bool NeedsInit() const { return m_bNeedsInit; }

private:
    void InitPrograms(renderer::IRenderer* renderer);

    PrimitivePolyLineRenderer m_PolyLineRenderer;
    PrimitivePolygonRenderer m_PolygonRenderer;
    renderer::IRenderer* m_pRenderer = nullptr;
    bool m_bNeedsInit = true;
};
