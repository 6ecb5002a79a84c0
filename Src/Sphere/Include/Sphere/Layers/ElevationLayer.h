#pragma once
// The terrain side of an elevation layer: the questions the layer factory forwards once the layer
// feeds the tile meshes. The elevation layers fill these from their cached height grids.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Sphere/ICollisionCheck.h>
#include <Sphere/Layers/RenderLayer.h>

class IElevationLayer : public IRenderLayer {
public:
    // The lowest and highest terrain height of the tile in 1/32 m, and in sourceTileId the tile
    // whose cached data answered (the tile itself or its best cached ancestor); false without data.
    virtual bool GetAABox(uint64 tileId, int& minimum, int& maximum, uint64& sourceTileId) = 0;
    // The terrain height at a shifted point in 1/32 m; mode and flag are the layer's to read.
    virtual int GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode mode, bool flag) = 0;
    // As GetElevationOnPoint, from the data already held by this view only.
    virtual int GetElevationOnPointLocalCache(const pz::Vec2<int>& point, eElevationOnPointMode mode) = 0;
    // How far the position lies below the terrain surface in 1/32 m (negative above it).
    virtual int GetCollisionOffset(const pz::Vec3<double>& position, const pz::Vec3<double>* a,
                                   const pz::Vec3<double>* b, double d) = 0;
};
