/*
 * Defines a square domain centred on the origin and picks the grid level for an area from the
 * count that CountLargerSides returns.
 */
#include <QTreeTools/QTreeDef_Slippy.h>

namespace qttools {

const pz::Envelope<double> CQTDef_Slippy::Qtree_Domain(-20037508.342789244, -20037508.342789244,
                                                       20037508.342789244, 20037508.342789244, false);

TSchemeGridRange CQTOps_Slippy::GetGridEnvelope(const pz::Envelope<double>& area, bool finer)
{
    const uint32 larger = CountLargerSides(area);
    uint32 level;
    // A count equal to the number of levels lies past the last one and is cut back. Otherwise a
    // count of 5 gives level 5 when finer, else 4.
    if (larger == CQTDef_Slippy::Qtree_Levels)
        level = CQTDef_Slippy::Qtree_Levels - 1;
    else if (finer)
        level = larger;
    else
        level = larger == 0 ? 0 : larger - 1; // nothing coarser than the root
    return Range(area, level);
}

pz::Envelope<double> CQTOps_Slippy::GetWgsMapRect()
{
    return pz::Envelope<double>(-180.0, -85.051, 180.0, 85.051, false);
}

} // namespace qttools
