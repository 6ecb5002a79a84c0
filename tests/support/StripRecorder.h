#pragma once
// qortest::StripRecorder: a renderer core that keeps each 2D triangle strip it is asked to draw,
// with copies of its positions and texture coordinates taken at the call (the thick-line renderer
// overwrites its buffer on the next draw). Every other operation is the stand-in's.
#include <Platform/Math/Vectors/Vector2.h>
#include <support/StandInRenderer.h>

#include <vector>

namespace qortest {

class StripRecorder : public StandInRenderer {
public:
    struct Strip {
        int32 vertexCount = 0;
        bool hasPositions = false;
        std::vector<pz::Vec2<float>> positions;
        std::vector<pz::Vec2<float>> texCoords; // empty without texture coordinates
        bool hasColors = false, hasNormals = false, hasIndices = false;
    };

    std::vector<Strip> strips;

    void DrawTriangleStrip(const TPolygonUnpacked_2D& polygon) override
    {
        Strip strip;
        strip.vertexCount = polygon.vertexCount;
        strip.hasPositions = polygon.positions != nullptr;
        for (int32 v = 0; v < polygon.vertexCount; ++v) {
            if (polygon.positions)
                strip.positions.emplace_back(polygon.positions[2 * v], polygon.positions[2 * v + 1]);
            if (polygon.texCoords)
                strip.texCoords.emplace_back(polygon.texCoords[2 * v], polygon.texCoords[2 * v + 1]);
        }
        strip.hasColors = polygon.colors != nullptr;
        strip.hasNormals = polygon.normals != nullptr;
        strip.hasIndices = polygon.indexCount != 0 || polygon.indices != nullptr;
        strips.push_back(strip);
    }
};

} // namespace qortest
