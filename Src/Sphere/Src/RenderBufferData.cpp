// The per-tile record of a texture rendering and its label-space grid.
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/RenderBufferData.h>

#include <QTreeTools/QTreeDef.h>


CTileTrolData::CTileTrolData(const pz::Envelope<int>& envelope, int size, C3DCameraView*)
    : m_textureWidth(size), m_textureHeight(size)
{
    m_textureMap[0] = envelope.left;
    m_textureMap[1] = envelope.top;
    m_textureMap[2] = envelope.right;
    m_textureMap[3] = envelope.bottom;
    const int64 width = m_textureMap[2] - m_textureMap[0];
    const int64 height = m_textureMap[3] - m_textureMap[1];
    // The sizes are stored as absolute values because the envelope's edges may run either way:
    // left 10 and right 4 give 6.
    m_textureMap[4] = width < 0 ? -width : width;
    m_textureMap[5] = height < 0 ? -height : height;
    (void)m_flags;
    m_pTrol = new NCTROL();
    if (m_pTrol) {
        // The grid covers size by size texture pixels from the origin, not the map envelope.
        m_pTrol->Create(pz::Envelope<int>(0, 0, size, size, false));
        m_pTrol->DPIUpdate(1);
        m_pTrol->Reset();
    }
}

CTileTrolData::~CTileTrolData()
{
    // Each record owns the next, so deleting the first one frees the whole chain.
    delete m_pNext;
    delete m_pTrol;
}

TRenderBufferData::~TRenderBufferData() { delete m_pTrolData; }

// Created on first request and owned by this record. Later calls return the same object, and their
// size and view are ignored.
CTileTrolData* TRenderBufferData::GetTrolData(int size, C3DCameraView* view)
{
    if (!m_pTrolData) {
        pz::Envelope<int> envelope;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(m_tileId, envelope);
        m_pTrolData = new CTileTrolData(envelope, size, view);
    }
    return m_pTrolData;
}
