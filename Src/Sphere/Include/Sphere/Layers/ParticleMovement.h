#pragma once
// ParticleMovement: 16,384 wind particles simulated on the GPU. Their geographic positions and
// lives live in pool textures; each frame ages, moves and draws them, keeping a ring of 20 older
// position snapshots for the trails.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

class Camera;
class CSphere;
class MapOperations;
class ParticlesShader;
class ParticlesMovementShader;
class ParticlesRenderShader;
namespace renderer {
class IRenderer;
}

class ParticleMovement : public pzAlloc {
public:
    static constexpr int kWidth = 2048;
    static constexpr int kCount = 16384;
    static constexpr int kTrail = 20;
    static constexpr int kPositionBytes = kCount * 2 * 4; // x rows then y rows
    static constexpr int kLifetimeBytes = kCount * 4;

    // One framebuffer with its colour texture (-1 none); alpha in thousandths for trail records.
    struct TParticleBuffer {
        int framebuffer = -1;
        int texture = -1;
        int alpha = 0;
    };

    ParticleMovement(renderer::IRenderer* renderer, CSphere* sphere, MapOperations* mapOperations);
    ~ParticleMovement();
    ParticleMovement(const ParticleMovement&) = delete;
    ParticleMovement& operator=(const ParticleMovement&) = delete;

    // Once per frame before Render: reseeds the spawn positions when the box changed and creates
    // the missing GPU buffers. An unchanged box draws no random numbers.
    void UpdateParticlesBuffer(pz::Vec2<int> min, pz::Vec2<int> max);
    // Creates every missing buffer; data (kPositionBytes) seeds new position textures.
    void CreateParticlesBuffers(unsigned char* data);
    // One frame: the lifetime, movement and drawing passes, then the rotation. windTextureId is
    // the screen-sized wind image; min, max and worldToScreenFactor are not used.
    void Render(unsigned int windTextureId, pz::Vec2<int> min, pz::Vec2<int> max, float zoomLevel,
                float worldToScreenFactor, Camera* camera);
    // Trail alphas for a snapshot just stored in record index (0-19).
    void RecalcAlpha(int index);
    // The end of a frame: advances the process-wide counter and either snapshots the current
    // positions into the trail ring or swaps current and next positions.
    void RotateBuffers();

    // The encoded texel of a position value: v + 2^31, little-endian.
    static void EncodePosition(int32 v, unsigned char* out);
    static int32 DecodePosition(const unsigned char* in);
    // The process-wide frame counter deciding the snapshots (shared by every instance).
    static int& UsePreviousBuffer();

    renderer::IRenderer* m_pRenderer;
    CSphere* m_pSphere;
    MapOperations* m_pMapOperations;
    TParticleBuffer m_currentPositions;
    TParticleBuffer m_nextPositions;
    TParticleBuffer m_lifetime;
    TParticleBuffer m_lifetimeTarget;
    int m_nInitialTextureId = -1;
    int m_nColorPaletteTextureId = -1;
    TParticleBuffer m_history[kTrail];
    float* m_pVertices = nullptr;
    ParticlesShader* m_pLifetimeShader;
    ParticlesMovementShader* m_pMovementShader;
    ParticlesRenderShader* m_pRenderShader;
    pz::Vec2<int> m_lastMin;
    pz::Vec2<int> m_lastMax;

private:
    void Snapshot(int k);
    void DrawQuad(uint8 positionSlot, uint8 texCoordSlot);
    void DrawPoints(uint8 positionSlot, uint8 texCoordSlot);
};
