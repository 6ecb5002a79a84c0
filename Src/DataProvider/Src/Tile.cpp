// The tile base: what its users may ask of any tile. Apart from the providers, so that a caller
// waiting for a tile's load does not take in the provider framework and its SDK side.
#include <DataProvider/Tile.h>
#include "HitTest.h"

#include <Platform/Threads/ThreadsPool.h>
#include <QTreeTools/QTreeDef.h>

namespace dp {

double ITile::GetDistanceToNearestObject(pz::Envelope<int>) { return hit::kNoDistance; }

bool ITile::IsLayerSelected(pz::Envelope<int>, uint32) { return false; }

void ITile::WaitForLoad() const
{
    pz::shared_ptr<pz::ThreadsPool::TSession> session = m_loadSession;
    if (!session)
        return;
    if (pz::ThreadsPool* pool = pz::ThreadsPool::Instance())
        pool->Wait(session, -1);
}

pz::Envelope<int> ITile::GetTileEnvelope() const
{
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(m_id, envelope);
    return envelope;
}

} // namespace dp
