#pragma once
// qortest::BuildingsLayerTest: a buildings layer of a globe view's state over the real layer
// factory, its components made on the building provider's own tiles (buildings given as boxes,
// points, strips and edge skips), and a terrain answering heights from a function.
#include <DataProvider/BuildingDataProvider.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/BuildingsLayer.h>
#include <support/ElevationLayerFakes.h>
#include <support/LayerFactoryFixture.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace qortest {

using TTile = dp::CBuildingDataProvider::CBuildingTile;

struct TBuildingDesc {
    pz::Envelope<int> box;
    std::vector<pz::Vec2<int>> points;
    std::vector<uint16> strip;
    std::vector<uint16> skips;
    // strip holds the reader's roof triangles, which the provider turns into its strip.
    bool computeStrip = false;
};

// Answers heights from a function of the point; records every query.
class SampledElevation : public GridElevationLayer {
public:
    int GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode mode, bool flag) override
    {
        samples.push_back(point);
        modes.push_back(int(mode) * 2 + (flag ? 1 : 0));
        return height ? height(point) : INT_MIN;
    }
    std::function<int(const pz::Vec2<int>&)> height;
    std::vector<pz::Vec2<int>> samples;
    std::vector<int> modes;
};

class BuildingsLayerTest : public LayerFactoryTest {
protected:
    void SetUp() override
    {
        LayerFactoryTest::SetUp();
        m_tileId = Id(2000, 1000, 12);
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(m_tileId, m_envelope);
        m_styles.push_back(&m_style);
    }
    void TearDown() override
    {
        m_components.clear();
        m_layer.reset();
        // Style storage comes from the platform's allocator: it goes before the platform stops.
        m_styles = pz::vector<IStyleContainer*>();
        m_pStyle.reset();
        LayerFactoryTest::TearDown();
    }
    // Over the recording renderer unless given another (a real one for pixel tests).
    CLayerBuildings& MakeLayer(renderer::IRenderer* r = nullptr)
    {
        m_layer.reset(new CLayerBuildings(m_globe.get(), r ? r : m_renderer.get(), State(), nullptr, nullptr, &m_styles));
        return *m_layer;
    }
    // Source 2 gives the layer the elevation provider's ids; negative, no provider (with a real
    // provider controller, one that would keep a cache on disk).
    SampledElevation& Terrain3D(int source = 2)
    {
        SampledElevation& layer = AddLayerOf<SampledElevation>(source, 3, 1);
        CLayerFactoryProbe::SetElevationLayer(*m_factory, &layer, true);
        return layer;
    }
    // A tile of the given buildings, from the provider's own tile and arena.
    pz::shared_ptr<dp::ITile> MakeTile(const std::vector<TBuildingDesc>& buildings, bool clipped = false)
    {
        pz::shared_ptr<TTile> tile = pz::make_shared<TTile>(dp::TTileId(m_tileId));
        EXPECT_TRUE(tile->Resize(uint32(buildings.size())));
        for (const TBuildingDesc& d : buildings) {
            DBReader::TOutlineDrawBuilding* b = tile->NewOutlineBuilding();
            b->m_rcBoundingBox = d.box;
            b->m_pVertices = static_cast<pz::Vec2<int>*>(tile->Alloc(uint32(d.points.size() * sizeof(pz::Vec2<int>))));
            memcpy(b->m_pVertices, d.points.data(), d.points.size() * sizeof(pz::Vec2<int>));
            b->m_unVerticesCount = uint16(d.points.size());
            if (!d.strip.empty()) {
                b->m_pIndices = static_cast<uint16*>(tile->Alloc(uint32(d.strip.size() * 2)));
                memcpy(b->m_pIndices, d.strip.data(), d.strip.size() * 2);
                b->m_unIndicesCount = uint16(d.strip.size());
            }
            if (!d.skips.empty()) {
                b->m_pEdgeSkips = static_cast<uint16*>(tile->Alloc(uint32(d.skips.size() * 2)));
                memcpy(b->m_pEdgeSkips, d.skips.data(), d.skips.size() * 2);
                b->m_unEdgeSkipsCount = uint16(d.skips.size());
            }
            if (d.computeStrip) {
                EXPECT_TRUE(static_cast<TTile::CBuildingData*>(b)->ComputeIndices(*tile));
            }
        }
        tile->SetTileClipFlag(clipped);
        return pz::shared_ptr<dp::ITile>(tile);
    }
    CVBOBuildings& Component(const std::vector<TBuildingDesc>& buildings, bool clipped = false)
    {
        return ComponentOf(MakeTile(buildings, clipped));
    }
    // A component of this tile over the given provider tile (null: one without data).
    CVBOBuildings& ComponentOf(const pz::shared_ptr<dp::ITile>& tile)
    {
        pz::shared_ptr<CVBOBuildings> c = pz::make_shared<CVBOBuildings>(m_layer->m_pRenderer, m_envelope);
        c->m_tileId = m_tileId;
        c->m_tile = tile;
        c->m_pLayer = m_layer.get();
        c->SetSphere(m_globe.get());
        m_components.push_back(c);
        return *c;
    }
    // A square of side s at (x, y) inside the tile, its wall-and-roof strip.
    TBuildingDesc Square(int x, int y, int s = 40) const
    {
        TBuildingDesc d;
        d.box = pz::Envelope<int>(m_envelope.left + x, m_envelope.top + y, m_envelope.left + x + s,
                                  m_envelope.top + y + s, false);
        d.points = {pz::Vec2<int>(0, 0), pz::Vec2<int>(s, 0), pz::Vec2<int>(s, s), pz::Vec2<int>(0, s)};
        d.strip = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 1, 1, 3, 7, 5};
        return d;
    }
    TBuildingDesc Ring(int n) const
    {
        TBuildingDesc d;
        d.box = pz::Envelope<int>(m_envelope.left + 10, m_envelope.top + 10, m_envelope.left + 10 + n,
                                  m_envelope.top + 20, false);
        for (int i = 0; i < n; ++i)
            d.points.push_back(pz::Vec2<int>(i, i % 2 * 10));
        d.strip = {0, 1, 2, 3};
        return d;
    }
    pz::Vec3<double> Absolute(const CVBOBuildings& c, int vertex) const
    {
        const float* v = c.GetVertexData().data() + 4 * vertex;
        const pz::Vec3<double>& o = c.GetTileCentre();
        return pz::Vec3<double>(double(v[0]) + o.x, double(v[1]) + o.y, double(v[2]) + o.z);
    }
    static std::vector<uint8_t> TexBytes(const CVBOBuildings& c, int vertex)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(c.GetVertexData().data() + 4 * vertex + 3);
        return std::vector<uint8_t>(p, p + 4);
    }

    uint64 m_tileId = 0;
    pz::Envelope<int> m_envelope;
    std::unique_ptr<StyleNode> m_pStyle{new StyleNode()};
    StyleNode& m_style = *m_pStyle;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<CLayerBuildings> m_layer;
    std::vector<pz::shared_ptr<CVBOBuildings>> m_components;
};

} // namespace qortest
