#pragma once
// The slippy (XYZ) scheme of outside raster sources: spherical Web Mercator in metres, one root
// tile, levels 0..18, rows counted from the north.
#include <QTreeTools/QTreeSchemeOps.h>

namespace qttools {

class CQTDef_Slippy : public TSchemeSides<19> {
public:
    static constexpr double Qtree_West = -20037508.342789244;
    static constexpr double Qtree_North = 20037508.342789244;
    static constexpr double Qtree_Tolerance = 1.0; // metre
    static constexpr uint32 Qtree_TilesX = 1;
    static constexpr uint32 Qtree_TilesY = 1;
    static const pz::Envelope<double> Qtree_Domain;

    constexpr CQTDef_Slippy() : TSchemeSides<19>(40075016.68557849) {}
};

class CQTOps_Slippy : public TQTOpsScheme<CQTDef_Slippy> {
public:
    using TQTOpsScheme<CQTDef_Slippy>::GetGridEnvelope;
    // The level for an area in metres and its tile range: with finer, the shallowest level whose
    // tiles are no larger than the area's smaller side, else the deepest one whose tiles are still
    // larger (level 0 when even the root is not); level 18 for an area below the deepest tile.
    static TSchemeGridRange GetGridEnvelope(const pz::Envelope<double>& area, bool finer);
    // (-180, -85.051, 180, 85.051) degrees.
    static pz::Envelope<double> GetWgsMapRect();
};

} // namespace qttools
