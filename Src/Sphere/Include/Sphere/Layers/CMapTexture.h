#pragma once
// CMapTexture: the line-pattern atlas that roads, polylines, area outlines, polygons and turn
// arrows are drawn with. One RGBA texture per renderer holds the current cap style's line-cap
// image (11 width columns and an arrow head), an optional dash column and the construction,
// bridge-construction and pedestrian patterns of the map scheme; it is bound on texture unit 1.
//
//   x: 0   48   88  120  148  172  192  208  220  228  234  238  239.5..304.5  cap width ...
//      |48 | 40 | 32 | 28 | 24 | 20 | 16 | 12 | 8 | 6 | 4 |      arrow head    [dash] patterns
//   rows of the column of width W: 24 - W/2 .. 24; arrow head rows 70.5 .. 87.5
//
// Building, binding and the factors belong to the render thread. The coordinate queries also run
// on the worker pool while component buffers are built: they read a consistent copy of the
// built state, which the render thread publishes as a whole.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Renderer/RenderingListener.h>

#include <atomic>
#include <cstdint>

namespace mapcustomization {
class CTexture;
class CMapSchemeResource;
} // namespace mapcustomization
namespace pz {
class BinFile;
class Offscreen;
} // namespace pz

namespace renderer {
class IRenderer;
}

class CMapTexture : public renderer::IRenderingListener, public pzAlloc {
public:
    // Selects a pattern envelope.
    enum TTextureType : int { ETextureConstruction = 0, ETextureBridgeConstruction = 1, ETexturePedestrian = 2 };

    CMapTexture();
    // Unregisters from the renderer; the texture itself is not deleted here.
    ~CMapTexture() override;
    // The GL context was lost: the texture id is forgotten (not deleted) and the next prepare
    // builds again.
    void ContextReset() override;

    // Builds the atlas when it is missing or was built with another cap style or dash length, and
    // binds it on texture unit 1. Cap style 0 round, 1 square, 2 none; any other value binds
    // nothing. Without an atlas (no map scheme or cap image, or a failed texture build) it binds a
    // plain opaque white texture there, so that lines keep their colours and never sample what the
    // unit held before.
    void PrepareMapTexture(renderer::IRenderer* renderer, int capStyle, int dashLength, int gapLength);
    // The atlas's GL texture; -1 before a build or after a context loss.
    int GetTextureId() const { return m_nTextureId; }
    // Unbinds texture unit 1 and selects unit 0 again.
    void UnprepareMapTexture(renderer::IRenderer* renderer);
    // Delete the texture through the renderer, when there is one, and the plain one.
    void DestroyMapTexture();
    void ResetMapTexture();

    // The rows and columns of the width column that serves a line of width screen pixels (after
    // the screen-to-world factor); all zero without a texture. The bool is not used.
    void GetLinksTextureCoordinates(float width, float& vStart, float& vEnd, float& uStart, float& uEnd, bool,
                                    float inset) const;
    // The same as fractions of 65535, rounded.
    void GetLinksTextureCoordinates(float width, unsigned short& vStart, unsigned short& vEnd,
                                    unsigned short& uStart, unsigned short& uEnd, bool, float inset) const;
    // A texel inside the widest column, for solid polygons.
    void GetPolygonTextureCoordinate(float& u, float& v) const;
    // The six corners of the arrow head (left column, middle, right column; top, then bottom).
    void GetArrowTextureCoordinates(pz::Vec2<float>* points) const;
    // The envelope of a pattern of the last build; left unchanged for an out-of-range type or a
    // pattern the map scheme does not have.
    void GetTextureCoordinatesByType(TTextureType type, pz::Envelope<float>& envelope) const;

    void SetWorldToScreenFactor(float factor);
    float GetWorldToScreenFactor() const;
    void SetScreenToWorldFactor(float factor);
    float GetScreenToWorldFactor() const;

    // The power of two at or above v, or half of it when v exceeds that half by no more than
    // (half >> shift) and shift is not 0.
    static int roundPoT(int v, unsigned shift);

private:
    static constexpr unsigned kPatterns = 3;
    // What the queries read; the render thread publishes it as a whole.
    struct TState {
        // What a line's coordinates need comes first, so that the query copies only that.
        bool m_bTexture = false;
        // Of the fixed width table, 0 before the first build.
        unsigned m_nWidthCount = 0;
        float m_fScreenToWorld = 0.0f;
        float m_fInvWidth = 0.0f;
        float m_fInvHeight = 0.0f;
        float m_fPolygonU = 0.0f;
        float m_fPolygonV = 0.0f;
        int m_nWidth = 0;
        int m_nHeight = 0;
        float m_fWorldToScreen = 0.0f;
        pz::Envelope<float> m_aPatterns[kPatterns];
        bool m_aHasPattern[kPatterns] = {};
    };
    // A copy of the state last published, never one half written; only its first words when
    // words is given, the rest left as constructed.
    TState Load(std::size_t words) const;
    TState Load() const { return Load(kStateWords); }
    // Render thread only: the one writer.
    void Publish(const TState& state);
    void SetFactor(float TState::*field, float factor);
    // Builds and uploads the atlas; false when no texture came of it.
    bool Build(int capStyle, int dashLength, int gapLength);
    // The atlas image and its texture from the map scheme; publishes the new state on success.
    bool BuildImage(TState& state, int capStyle, int dashLength, int gapLength);
    // The scheme texture's image at size, decoded once while the scheme's file stays the one it
    // came from: a cap-style change rebuilds every frame, and decoding is most of a build. Null
    // when it does not decode. Render thread.
    const pz::Offscreen* Decoded(const mapcustomization::CMapSchemeResource& scheme,
                                 const mapcustomization::CTexture* texture, unsigned size);
    // Binds texture on unit 1 with the atlas's pipeline flags.
    static void Bind(renderer::IRenderer* renderer, uint32_t texture);
    // Binds the plain texture, made on first use; nothing when the renderer refuses it.
    void BindPlain(renderer::IRenderer* renderer);

    renderer::IRenderer* m_pRenderer = nullptr;
    // The renderer this atlas listens to for context losses.
    renderer::IRenderer* m_pRegistered = nullptr;
    int m_nTextureId = -1;
    // The 1 x 1 white texture bound in place of a missing atlas; -1 until needed.
    int m_nPlainTextureId = -1;
    int m_nDashLength = -1;
    int m_nGapLength = -1;
    int m_nCapStyle = 0;
    // The images Decoded kept by texture and size (the three caps and the patterns at the caps'
    // heights), the oldest replaced when full; dropped when the scheme's file is another one.
    struct TDecoded {
        const mapcustomization::CTexture* texture = nullptr;
        unsigned size = 0;
        pz::shared_ptr<pz::Offscreen> image; // empty: it did not decode
    };
    static constexpr unsigned kDecodedSlots = 12;
    TDecoded m_aDecoded[kDecodedSlots];
    unsigned m_nNextDecoded = 0;
    pz::weak_ptr<pz::BinFile> m_decodedFile;
    // The last build's atlas image, written over by the next build of the same size.
    pz::shared_ptr<pz::Offscreen> m_pAtlasImage;
    // The state as words under a sequence count, odd while Publish writes: a reader copies the
    // words and keeps the copy when the count was even and did not move meanwhile. The queries
    // take no lock and nothing is freed under them.
    static constexpr std::size_t kStateWords = (sizeof(TState) + sizeof(std::uint32_t) - 1) / sizeof(std::uint32_t);
    std::atomic<std::uint32_t> m_nSequence{0};
    std::atomic<std::uint32_t> m_aState[kStateWords];
};
