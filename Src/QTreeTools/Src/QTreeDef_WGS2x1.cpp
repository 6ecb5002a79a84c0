/*
 * Holds a domain of 360 by 180 degrees, twice as wide as high, and picks the grid level for an
 * area.
 */
#include <QTreeTools/QTreeDef_WGS2x1.h>

namespace qttools {

const pz::Envelope<double> CQTDef_WGS2x1::Qtree_Domain(-180.0, -90.0, 180.0, 90.0, false);

TSchemeGridRange CQTOps_WGS2x1::GetGridEnvelope(const pz::Envelope<double>& area)
{
    const uint32 larger = CountLargerSides(area);
    // A count of Qtree_Levels would lie past the last level, so the last is taken.
    return Range(area, larger == CQTDef_WGS2x1::Qtree_Levels ? CQTDef_WGS2x1::Qtree_Levels - 1 : larger);
}

pz::Envelope<double> CQTOps_WGS2x1::GetWgsMapRect()
{
    return pz::Envelope<double>(-180.0, -90.0, 180.0, 90.0, false);
}

} // namespace qttools
