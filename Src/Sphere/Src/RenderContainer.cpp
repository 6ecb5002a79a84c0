/*
 * Creates the rendering helpers that share one renderer and takes them down in a set order. The
 * map operations are built after the map texture, margin creator and texture pool, because Init
 * receives raw pointers to all three.
 */
#include <Sphere/RenderContainer.h>

#include <Sphere/FBOPoolMgr.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>

RenderContainer::RenderContainer(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer)
    : m_pRenderer(renderer), m_pFontRenderer(fontRenderer)
{
    m_pFBOPoolMgr = pz::make_shared<NCFBOPoolMgr>();
    if (m_pFBOPoolMgr) {
        // The pool gets its renderer before Create is called.
        m_pFBOPoolMgr->SetRenderer(renderer);
        m_pFBOPoolMgr->Create();
    }
    m_pMarginPointsCreator = pz::make_shared<CMarginPointsCreator>();
    m_pMapTexture = pz::make_shared<CMapTexture>();
    if (m_pMapTexture)
        m_pMapTexture->PrepareMapTexture(renderer, 0, 0, 0);
    m_pMapOperations = pz::make_shared<MapOperations>();
    if (m_pMapOperations)
        m_pMapOperations->Init(m_pMapTexture.get(), m_pMarginPointsCreator.get(), m_pFBOPoolMgr.get());
    m_pAtmosphereRenderer = pz::make_shared<GLESAtmosphereRenderer>(renderer);
}

RenderContainer::~RenderContainer()
{
    // The atmosphere and the layers' state may still use the pool's GL objects.
    m_pAtmosphereRenderer.reset();
    m_pFBOPoolMgr.reset();
    // Goes before the map texture and margin creator, whose raw pointers it was given.
    m_pMapOperations.reset();
    m_pMapTexture.reset();
    m_pMarginPointsCreator.reset();
}
