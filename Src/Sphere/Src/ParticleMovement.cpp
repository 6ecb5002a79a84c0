/*
 * Moves a set of particles through the wind image on the GPU and draws them with a fading trail.
 * UpdateParticlesBuffer has to run first: it builds the vertices, the buffers and the spawn
 * texture for the box in view. Each Render then ages the particles, writes new positions from
 * m_currentPositions into m_nextPositions, draws those and the records in m_history, and ends with
 * RotateBuffers, which gives the buffers their roles for the next frame. A position is a 32-bit
 * integer spread over the four bytes of a texel, x in rows 0 to 7 and y in rows 8 to 15.
 */
#include <Sphere/Layers/ParticleMovement.h>

#include <Platform/Math/Envelope.h>
#include <Renderer/IRenderer.h>
#include <Sphere/CCamera.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/CustomLayerTexture.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/ParticlesShaders.h>
#include <Sphere/Layers/ShaderTools.h>

#include "BufferAttribute.h"

#include <cstdlib>
#include <utility>

namespace {

using R = renderer::IRenderer;

NCFBOPoolMgr* Pool(MapOperations* operations) { return operations ? operations->GetFBOPoolMgr() : nullptr; }

// A pool framebuffer of width x height, seeded with data when given.
void MakeBuffer(renderer::IRenderer* renderer, NCFBOPoolMgr* pool, ParticleMovement::TParticleBuffer& b, int height,
                const unsigned char* data)
{
    // A buffer that already exists is left alone, data included, so a later call with fresh data
    // does not disturb particles in flight.
    if (b.framebuffer != -1 || !pool)
        return;
    // Nearest filtering matters because the four bytes of a texel form one number; a linear blend
    // of neighbours would mix their bytes into an unrelated value.
    const NCFBOPoolMgr::TFBOItem item =
        pool->GetFramebuffer(pz::Vec2<int>(ParticleMovement::kWidth, height), R::EClr_RGBA32_8_8_8_8, R::EFilter_Nearest);
    // An id of 0xFFFFFFFF turns into -1, the mark of an empty buffer, so the next call asks the
    // pool again.
    b.framebuffer = int(item.framebufferId);
    b.texture = int(item.textureId);
    if (!data || !renderer)
        return;
    renderer->SetActiveTexture(uint32(b.texture));
    pz::Envelope<int32> area(pz::Vec2<int32>(0, 0), pz::Vec2<int32>(ParticleMovement::kWidth, height));
    renderer->UpdateTexture(area, R::EClr_RGBA32_8_8_8_8, data);
}

constexpr uint32 kNone = 0xFFFFFFFF;

void GiveBack(NCFBOPoolMgr* pool, ParticleMovement::TParticleBuffer& b)
{
    if (pool && b.framebuffer != -1)
        pool->ReleaseFramebuffer(uint32(b.texture), uint32(b.framebuffer));
    // The ids are cleared even without a pool, so a second call has nothing to release.
    b.framebuffer = b.texture = -1;
}

} // namespace

int& ParticleMovement::UsePreviousBuffer()
{
    // One value for the whole process, shared by all ParticleMovement objects. RotateBuffers
    // leaves it between 0 and 78.
    static int counter = 0;
    return counter;
}

ParticleMovement::ParticleMovement(renderer::IRenderer* renderer, CSphere* sphere, MapOperations* mapOperations)
    : m_pRenderer(renderer), m_pSphere(sphere), m_pMapOperations(mapOperations),
      m_pLifetimeShader(new ParticlesShader()), m_pMovementShader(new ParticlesMovementShader()),
      m_pRenderShader(new ParticlesRenderShader())
{
    // The ramp keeps its own 24-bit format; one that cannot be read is drawn transparent like
    // every other palette, instead of colouring from whatever unit 5 still holds.
    const uint32 palette = ShaderTools::LoadPalette(u"Data\\Res\\Weather\\colorpallet.tga", renderer);
    m_nColorPaletteTextureId = palette == 0xFFFFFFFF ? -1 : int(palette);
    // Starting alphas fall with the slot number, 500 for slot 0 and 400 for slot 4, until the
    // first Snapshot recalculates them.
    for (int i = 0; i < kTrail; ++i)
        m_history[i].alpha = 500 - 25 * i;
}

ParticleMovement::~ParticleMovement()
{
    // The pool is reached through the map operations, which therefore must outlive this object.
    NCFBOPoolMgr* pool = Pool(m_pMapOperations);
    GiveBack(pool, m_currentPositions);
    GiveBack(pool, m_nextPositions);
    GiveBack(pool, m_lifetime);
    GiveBack(pool, m_lifetimeTarget);
    for (TParticleBuffer& b : m_history)
        GiveBack(pool, b);
    // The spawn texture was taken without a framebuffer and goes back alone. The palette was
    // loaded through the renderer, not the pool, and is deleted there.
    if (pool && m_nInitialTextureId != -1)
        pool->ReleaseTexture(uint32(m_nInitialTextureId));
    if (m_pRenderer && m_nColorPaletteTextureId != -1)
        m_pRenderer->DeleteTexture(uint32(m_nColorPaletteTextureId));
    delete[] m_pVertices;
    delete m_pLifetimeShader;
    delete m_pMovementShader;
    delete m_pRenderShader;
}

void ParticleMovement::EncodePosition(int32 v, unsigned char* out)
{
    // Adding 2^31 maps the signed range onto the unsigned one and keeps its order; the sum is
    // 64-bit so that it cannot overflow. The low byte goes first: 0 is stored as 0, 0, 0, 128 and
    // -1 as 255, 255, 255, 127. DecodePosition is the exact inverse.
    const uint32 u = uint32(int64(v) + 2147483648LL);
    for (int i = 0; i < 4; ++i)
        out[i] = (unsigned char)(u >> (8 * i));
}

int32 ParticleMovement::DecodePosition(const unsigned char* in)
{
    // Each byte is widened to uint32 before its shift; as a plain int, a top byte of 128 or more
    // would be shifted into the sign bit.
    const uint32 u = uint32(in[0]) | uint32(in[1]) << 8 | uint32(in[2]) << 16 | uint32(in[3]) << 24;
    return int32(int64(u) - 2147483648LL);
}

void ParticleMovement::UpdateParticlesBuffer(pz::Vec2<int> min, pz::Vec2<int> max)
{
    if (min.x == m_lastMin.x && min.y == m_lastMin.y && max.x == m_lastMax.x && max.y == m_lastMax.y)
        return;
    m_lastMin = min;
    m_lastMax = max;
    // The vertices do not depend on the box and are built once. The position pair stays 0; the
    // second pair addresses the particle's x texel, and its y texel lies 8 rows on, at v + 0.5.
    if (!m_pVertices) {
        m_pVertices = new float[kCount * 4];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < kWidth; ++c) {
                float* v = m_pVertices + 4 * (r * kWidth + c);
                v[0] = v[1] = 0.0f;
                v[2] = float(c) / 2048.0f;
                v[3] = float(r) / 16.0f;
            }
    }
    // The spawns lie on a 1000 x 1000 lattice over the box, in single precision.
    unsigned char* buffer = new unsigned char[kPositionBytes];
    const float w = float(max.x - min.x), h = float(max.y - min.y);
    // With min.x 1000, a width of 2000 and a draw of 250, x is 1000 + 0.25 * 2000 = 1500. The
    // largest draw gives 0.999, so max itself is not reached.
    for (int i = 0; i < kCount; ++i)
        EncodePosition(min.x + int32(float(std::rand() % 1000) / 1000.0f * w), buffer + 4 * i);
    for (int i = 0; i < kCount; ++i)
        EncodePosition(min.y + int32(float(std::rand() % 1000) / 1000.0f * h), buffer + 4 * (kCount + i));
    // The data seeds only buffers that do not exist yet. When the box changes later, live
    // positions stay and just the spawn texture below takes the new points.
    CreateParticlesBuffers(buffer);
    if (m_pRenderer && m_nInitialTextureId != -1) {
        m_pRenderer->SetActiveTexture(uint32(m_nInitialTextureId));
        pz::Envelope<int32> area(pz::Vec2<int32>(0, 0), pz::Vec2<int32>(kWidth, 16));
        m_pRenderer->UpdateTexture(area, R::EClr_RGBA32_8_8_8_8, buffer);
    }
    delete[] buffer;
}

void ParticleMovement::CreateParticlesBuffers(unsigned char* data)
{
    NCFBOPoolMgr* pool = Pool(m_pMapOperations);
    MakeBuffer(m_pRenderer, pool, m_currentPositions, 16, data);
    // No seed is needed here, because the movement pass fills this buffer before anything reads
    // it.
    MakeBuffer(m_pRenderer, pool, m_nextPositions, 16, nullptr);
    for (TParticleBuffer& b : m_history)
        MakeBuffer(m_pRenderer, pool, b, 16, data);
    // Tested here as well as in MakeBuffer, so that the random table is not built only to be
    // dropped. There is one texel per particle.
    if (m_lifetime.framebuffer == -1 && pool) {
        unsigned char* lives = new unsigned char[kLifetimeBytes];
        for (int i = 0; i < kCount; ++i) {
            const unsigned char life = (unsigned char)(std::rand() % 256);
            lives[4 * i] = lives[4 * i + 1] = life;
            lives[4 * i + 2] = lives[4 * i + 3] = 3;
        }
        MakeBuffer(m_pRenderer, pool, m_lifetime, 8, lives);
        delete[] lives;
    }
    MakeBuffer(m_pRenderer, pool, m_lifetimeTarget, 8, nullptr);
    if (m_nInitialTextureId == -1 && pool)
        m_nInitialTextureId = int(
            pool->GetTexture(pz::Vec2<int>(kWidth, 16), R::EClr_RGBA32_8_8_8_8, R::EFilter_Nearest).textureId);
}

void ParticleMovement::RecalcAlpha(int index)
{
    if (index < 0 || index >= kTrail)
        return;
    // For index 5, slots 5 and 4 get 500, slot 3 gets 475, slot 2 gets 450, and so on round the
    // ring.
    m_history[index].alpha = 500;
    // Walking back from index - 1 (which also gets 500) round the ring to index + 1, the oldest.
    for (int step = 1; step < kTrail; ++step)
        m_history[(index - step + kTrail) % kTrail].alpha = 500 - 25 * (step - 1);
}

void ParticleMovement::Snapshot(int k)
{
    // Three buffers change roles and no pixels are copied: the positions just written become
    // current, the ones they were computed from become record k, and the old record k is the
    // target the next movement pass overwrites. Only the ids go into the record, so the alpha set
    // by RecalcAlpha stays.
    RecalcAlpha(k);
    const TParticleBuffer oldCurrent = m_currentPositions;
    const TParticleBuffer oldNext = m_nextPositions;
    const TParticleBuffer oldRecord = m_history[k];
    m_currentPositions = oldNext;
    m_history[k].framebuffer = oldCurrent.framebuffer;
    m_history[k].texture = oldCurrent.texture;
    m_nextPositions = oldRecord;
}

void ParticleMovement::RotateBuffers()
{
    int& counter = UsePreviousBuffer();
    const int n = counter + 1;
    counter = n;
    // Frames 4, 8, ... 76 fill slots 1 to 19, and frame 79 fills slot 0 and restarts the count, so
    // m_history needs at least 20 slots.
    if (n == 79) {
        Snapshot(0);
        counter = 0;
    } else if (n % 4 == 0) {
        Snapshot(n / 4);
    } else {
        std::swap(m_currentPositions, m_nextPositions);
    }
}

void ParticleMovement::DrawQuad(uint8 positionSlot, uint8 texCoordSlot)
{
    // Each row is x, y, u, v. Corner (-1, -1) carries texture coordinate (0, 0), and the index
    // order 0, 1, 3, 2 turns the outline into a strip.
    static const float kQuad[16] = {-1, 1, 0, 1, -1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1};
    static const uint16 kIndices[4] = {0, 1, 3, 2};
    R::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = R::EPrim_TriangleStrip;
    mesh.vertexCount = 4;
    mesh.indexCount = 4;
    mesh.indexBuffer = kNone;
    mesh.indices = kIndices;
    mesh.SetAttribute(positionSlot, sphere_mesh::ClientFloats(2, int32(4 * sizeof(float)), kQuad));
    mesh.SetAttribute(texCoordSlot, sphere_mesh::ClientFloats(2, int32(4 * sizeof(float)), kQuad + 2));
    m_pRenderer->Draw(mesh);
}

void ParticleMovement::DrawPoints(uint8 positionSlot, uint8 texCoordSlot)
{
    // Draws without indices. Every vertex position is (0, 0), so the texture coordinate is what
    // tells one particle from another.
    R::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = R::EPrim_Points;
    mesh.vertexCount = kCount;
    mesh.indexCount = 0;
    mesh.indexBuffer = kNone;
    mesh.indices = nullptr;
    mesh.SetAttribute(positionSlot, sphere_mesh::ClientFloats(2, int32(4 * sizeof(float)), m_pVertices));
    mesh.SetAttribute(texCoordSlot, sphere_mesh::ClientFloats(2, int32(4 * sizeof(float)), m_pVertices + 2));
    m_pRenderer->Draw(mesh);
}

void ParticleMovement::Render(unsigned int windTextureId, pz::Vec2<int>, pz::Vec2<int>, float zoomLevel, float,
                              Camera* camera)
{
    // There are no vertices before the first UpdateParticlesBuffer and no framebuffer without a
    // pool.
    if (!m_pRenderer || !m_pVertices || m_currentPositions.framebuffer == -1)
        return;
    R* r = m_pRenderer;
    r->DisableShaderAutoselect();
    pz::Envelope<int32> viewport;
    r->GetViewport(viewport);
    const uint32 framebuffer = r->GetActiveFramebuffer();

    // Lifetime pass. Its output is raw bytes: blending would mix them with the target.
    r->ResetFlag(R::EFlg_Blend);
    r->SetActiveFramebuffer(uint32(m_lifetimeTarget.framebuffer));
    r->SetViewport(0, 0, kWidth, 8);
    const int random = std::rand();
    m_pLifetimeShader->SetShaderActive(r);
    m_pLifetimeShader->SetTickUnit(pz::Vec2<float>(0.002f, float(random % 256) / 256.0f));
    r->SetActiveTextureUnit(1);
    r->SetActiveTexture(uint32(m_lifetime.texture));
    DrawQuad(m_pLifetimeShader->GetPositionAttribute(), m_pLifetimeShader->GetTexCoordAttribute());
    // From here on m_lifetime is the table just written, which both later passes read.
    std::swap(m_lifetime, m_lifetimeTarget);

    r->PushMatrix(R::EMatrix_View);
    r->PushMatrix(R::EMatrix_Projection);

    // Movement pass.
    r->SetActiveFramebuffer(uint32(m_nextPositions.framebuffer));
    r->SetViewport(0, 0, kWidth, 16);
    // Zoom 5 gives 1e9 / 4 = 2.5e8. At zoom 2 or below the factor stays 1e9, which also keeps a
    // zoom of 1 from dividing by zero.
    const float k = zoomLevel - 1.0f > 1.0f ? 1e9f / (zoomLevel - 1.0f) : 1e9f;
    const float w = float(std::abs(viewport.right - viewport.left));
    const float h = float(std::abs(viewport.bottom - viewport.top));
    m_pMovementShader->SetShaderActive(r);
    m_pMovementShader->SetSpeedMultiplier(pz::Vec2<float>(k / w, k / h));
    m_pMovementShader->SetPixelFactor(0.000244140625f);
    const float f = float(std::rand() % 1000) / 1000.0f;
    m_pMovementShader->SetRandomFactor(pz::Vec2<float>(f, f));
    r->SetActiveTextureUnit(1);
    const uint32 unit1 = r->GetActiveTexture(R::ETex_2D);
    r->SetActiveTexture(uint32(m_currentPositions.texture));
    r->SetActiveTextureUnit(6);
    r->SetActiveTexture(windTextureId);
    r->SetActiveTextureUnit(3);
    r->SetActiveTexture(uint32(m_nInitialTextureId));
    r->SetActiveTextureUnit(4);
    r->SetActiveTexture(uint32(m_lifetime.texture));
    DrawQuad(m_pMovementShader->GetPositionAttribute(), m_pMovementShader->GetTexCoordAttribute());

    r->PopMatrix(R::EMatrix_View);
    r->PopMatrix(R::EMatrix_Projection);
    r->SetActiveFramebuffer(framebuffer);
    r->SetViewport(viewport);

    // Drawing pass: this frame's positions at full alpha, then the trail.
    CustomTLayerTexture::BlendOver(r);
    m_pRenderShader->SetShaderActive(r);
    // Units change meaning between the passes: unit 3 held the spawn texture while moving and now
    // takes the lifetimes.
    r->SetActiveTextureUnit(1);
    r->SetActiveTexture(uint32(m_nextPositions.texture));
    r->SetActiveTextureUnit(2);
    r->SetActiveTexture(windTextureId);
    r->SetActiveTextureUnit(5);
    r->SetActiveTexture(uint32(m_nColorPaletteTextureId));
    r->SetActiveTextureUnit(3);
    r->SetActiveTexture(uint32(m_lifetime.texture));
    r->SetActiveTextureUnit(4);
    m_pRenderShader->SetTransitionAlpha(1.0f);
    if (camera)
        m_pRenderShader->SetCameraPosition(camera->GetPositionVec3());
    r->ResetFlag(R::EFlg_DepthTest);
    const uint8 position = m_pRenderShader->GetPositionAttribute(), texCoord = m_pRenderShader->GetTexCoordAttribute();
    DrawPoints(position, texCoord);
    for (const TParticleBuffer& record : m_history) {
        // An alpha of 500 becomes 0.5, so even the newest record is half as strong as the current
        // positions. Only unit 1 has to change from record to record.
        m_pRenderShader->SetTransitionAlpha(float(record.alpha) / 1000.0f);
        r->SetActiveTextureUnit(1);
        r->SetActiveTexture(uint32(record.texture));
        DrawPoints(position, texCoord);
    }

    r->SetActiveTextureUnit(1);
    r->ResetActiveTexture(R::ETex_2D);
    r->SetActiveTexture(unit1);
    for (uint32 unit : {2u, 5u, 3u, 4u, 0u}) {
        r->SetActiveTextureUnit(unit);
        r->ResetActiveTexture(R::ETex_2D);
    }
    CustomTLayerTexture::BlendOver(r);
    r->EnableShaderAutoselect();
    // This must come last, since the drawing above still reads m_nextPositions and the records in
    // their old roles.
    RotateBuffers();
}
