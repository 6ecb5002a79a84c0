#pragma once
// The WGS 2x1 scheme of outside raster sources: plate carree in degrees, two root tiles of
// 180 x 180 degrees side by side, levels 0..22, rows counted from the north.
#include <QTreeTools/QTreeSchemeOps.h>

namespace qttools {

class CQTDef_WGS2x1 : public TSchemeSides<23> {
public:
    static constexpr double Qtree_West = -180.0;
    static constexpr double Qtree_North = 90.0;
    static constexpr double Qtree_Tolerance = 0.000005; // degree
    static constexpr uint32 Qtree_TilesX = 2;
    static constexpr uint32 Qtree_TilesY = 1;
    static const pz::Envelope<double> Qtree_Domain;

    constexpr CQTDef_WGS2x1() : TSchemeSides<23>(180.0) {}
};

class CQTOps_WGS2x1 : public TQTOpsScheme<CQTDef_WGS2x1> {
public:
    using TQTOpsScheme<CQTDef_WGS2x1>::GetGridEnvelope;
    // The shallowest level whose tiles are no larger than the area's smaller side (22 for an area
    // below the deepest tile) and its tile range; the area in degrees.
    static TSchemeGridRange GetGridEnvelope(const pz::Envelope<double>& area);
    // (-180, -90, 180, 90).
    static pz::Envelope<double> GetWgsMapRect();
};

} // namespace qttools
