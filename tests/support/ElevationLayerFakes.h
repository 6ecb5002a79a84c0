#pragma once
// A scripted elevation layer for the layer factory's terrain tests.
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Layers/ElevationLayer.h>

#include <climits>
#include <string>
#include <vector>

namespace qortest {

// An elevation layer over one height grid of the world (1/32 m, INT_MIN marks a hole, which
// answers 0): each query notes how it was asked.
class GridElevationLayer : public IElevationLayer {
public:
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
    bool GetAABox(uint64 tileId, int& minimum, int& maximum, uint64& sourceTileId) override
    {
        Note("box");
        minimum = boxMin;
        maximum = boxMax;
        sourceTileId = qttools::TTileIdOps64::BuildParentId64(tileId, qttools::TTileIdOps64::GetLevel64(tileId) - 1);
        return true;
    }
    int GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode mode, bool flag) override
    {
        Note("point " + std::to_string(int(mode)) + (flag ? " flag" : ""));
        return HeightAt(point);
    }
    int GetElevationOnPointLocalCache(const pz::Vec2<int>& point, eElevationOnPointMode mode) override
    {
        Note("local " + std::to_string(int(mode)));
        return HeightAt(point);
    }
    int GetCollisionOffset(const pz::Vec3<double>& position, const pz::Vec3<double>*, const pz::Vec3<double>*,
                           double) override
    {
        Note("collision");
        const double surface = 1.0 + double(grid[0]) / 203872000.0;
        return int((surface - position.Length()) * 203872000.0);
    }
    // A 2 x 2 grid split at the origin; hole cells answer 0.
    int HeightAt(const pz::Vec2<int>& p) const
    {
        const int h = grid[(p.x >= 0 ? 1 : 0) + (p.y >= 0 ? 2 : 0)];
        return h == INT_MIN ? 0 : h;
    }
    void Note(const std::string& call) { calls.push_back(call); }
    std::vector<std::string> calls;
    int grid[4] = {3200, INT_MIN, 6400, 9600};
    int boxMin = -64, boxMax = 288000;
};

} // namespace qortest
