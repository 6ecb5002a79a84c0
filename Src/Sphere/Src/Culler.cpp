// The tile culler's set-up.
#include <Sphere/Culler.h>

#include <QTreeTools/QTreeDef.h>

void CCuller::Init()
{
    // Eight rows per root row at level 3.
    m_lastRowLevel3 = int(8 * qttools::CQTDef::Qtree_TilesY) - 1;
    (void)m_pSphere;
    (void)m_pViewState;
}
