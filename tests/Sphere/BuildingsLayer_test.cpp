// The buildings layer: vertex layout, chunks of 16-bit indices, strips, the altitude from five
// terrain samples, the roof stagger, the drawing-mode choice and the gradient texture.
#include <Sphere/Layers/PrimitiveBuffer.h>
#include <support/BuildingsLayerFixture.h>
#include <support/CaptureLog.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace BuildingsLayer_test {

using qortest::BuildingsLayerTest;
using qortest::SampledElevation;
using qortest::TBuildingDesc;

// Each point yields two neighbouring vertices, ground at slot 2i and roof at 2i + 1. A vertex
// takes 4 floats (three for the position, one holding two 16-bit texture coordinates), so 4 points
// use 4 x 8 = 32 floats.
TEST_F(BuildingsLayerTest, VolumeVerticesAreGroundThenRoofRelativeToTheTileCentre)
{
    MakeLayer();
    CVBOBuildings& c = Component({Square(100, 200)});
    ASSERT_TRUE(c.BuildBuffers());
    EXPECT_FALSE(c.IsFlat());
    EXPECT_EQ(c.GetFloatsUsed(), 4 * 8);
    // Two little-endian 16-bit values, u then v. Ground has v = 0xFFFF, which normalizes to 1.0.
    // Roof has v = 0x0040 = 64, about 0.001, which is a quarter of one row in a texture of 256
    // rows.
    const std::vector<uint8_t> ground = {0x00, 0x00, 0xFF, 0xFF}, roof = {0x00, 0x00, 0x40, 0x00};
    const TBuildingDesc d = Square(100, 200);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TexBytes(c, 2 * i), ground) << i;
        EXPECT_EQ(TexBytes(c, 2 * i + 1), roof) << i;
        // The points are offsets from the box's top left corner, so the expected position adds the
        // two before projecting. Dividing by the length below puts it on the unit sphere.
        const pz::Vec3<double> p = m_globe->TransformShiftedToCartesian(
            pz::Vec2<int>(d.box.left + d.points[size_t(i)].x, d.box.top + d.points[size_t(i)].y));
        const pz::Vec3<double> g = Absolute(c, 2 * i);
        // 2D view: ground exactly on the unit sphere, along the point's direction.
        EXPECT_NEAR(g.Length(), 1.0, 1e-7);
        EXPECT_NEAR(g.x, p.x / p.Length(), 1e-7);
        EXPECT_NEAR(g.y, p.y / p.Length(), 1e-7);
        EXPECT_NEAR(g.z, p.z / p.Length(), 1e-7);
        // Roof of building 0: 3 m = 96 units, staggered by -1.875 and truncated: 94.
        EXPECT_NEAR(Absolute(c, 2 * i + 1).Length(), 1.0 + 94 * 4.905038455501491e-9, 1e-9);
    }
    // Volume strips are copied unchanged.
    const std::vector<unsigned short> strip(c.GetIndexData(false).begin(), c.GetIndexData(false).begin() + 15);
    EXPECT_EQ(strip, std::vector<unsigned short>(d.strip.begin(), d.strip.end()));
    EXPECT_EQ(c.GetIndexSize(false), 15);
    EXPECT_EQ(c.GetVBOChunks().size(), 1u);
}

// A flat build keeps one vertex per point, so strip indices, which count two vertices per point,
// have to be halved and the strip turned into a plain triangle list.
TEST_F(BuildingsLayerTest, FlatVerticesCarryRoofCoordinatesAndTriangleLists)
{
    m_style.Child(20).UInt32(100, 0);
    m_style.Child(20).Child(27);
    MakeLayer();
    EXPECT_EQ(m_layer->GetLayerType(), 1);
    TBuildingDesc d = Square(0, 0);
    // Odd entries are roof vertices: 3, 5 and 7 stand for points 1, 2 and 3. The final 2 is a
    // ground vertex, so the window 5, 7, 2 gives no triangle.
    d.strip = {0x03, 0x05, 0x07, 0x02};
    // Skips the edge that starts at point 3 and closes the ring. The line list below therefore has
    // 0-1, 1-2 and 2-3 but no 3-0.
    d.skips = {3};
    CVBOBuildings& c = Component({d});
    ASSERT_TRUE(c.BuildBuffers());
    EXPECT_TRUE(c.IsFlat());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TexBytes(c, i), (std::vector<uint8_t>{0x00, 0x00, 0x40, 0x00})) << i;
        EXPECT_NEAR(Absolute(c, i).Length(), 1.0, 1e-7);
    }
    ASSERT_EQ(c.GetIndexSize(false), 3);
    EXPECT_EQ(std::vector<unsigned short>(c.GetIndexData(false).begin(), c.GetIndexData(false).begin() + 3),
              (std::vector<unsigned short>{1, 2, 3}));
    ASSERT_EQ(c.GetIndexSize(true), 6);
    EXPECT_EQ(std::vector<unsigned short>(c.GetIndexData(true).begin(), c.GetIndexData(true).begin() + 6),
              (std::vector<unsigned short>{0, 1, 1, 2, 2, 3}));
    // A flat style alone does not select the texture mode: this tile is not cut, so its build
    // settles on volumes although the geometry is flat.
    EXPECT_EQ(m_layer->GetDrawingMode(), CLayerBuildings::eModeVolumes);
}

// A window of three consecutive strip entries becomes a triangle when all three are odd (roof) and
// no two are equal. Vertex 2i + 1 is written as point i.
TEST_F(BuildingsLayerTest, StripWindowsOfThreeRoofIndicesPairwiseDifferent)
{
    // The last case shows the winding. Window 1, 3, 5 gives 0, 1, 2, while the next one, 3, 5, 7,
    // has its last two swapped and gives 1, 3, 2, because a strip's orientation flips at each
    // step. Repeated entries, as in 3, 3, 5 or 3, 5, 3, are degenerate, and a strip of two has no
    // window.
    struct Case {
        std::vector<uint16> strip;
        std::vector<unsigned short> triangles;
    } cases[] = {
        {{0x03, 0x05, 0x07, 0x02}, {1, 2, 3}},
        {{0x03, 0x03, 0x05}, {}},
        {{0x03, 0x05, 0x03}, {}},
        {{0x01, 0x03}, {}},
        {{0x01, 0x03, 0x05, 0x07}, {0, 1, 2, 1, 3, 2}},
    };
    for (const Case& c : cases) {
        pz::vector<unsigned short> out;
        CVBOBuildings::StripToTriangles(c.strip.data(), int(c.strip.size()), out);
        EXPECT_EQ(std::vector<unsigned short>(out.begin(), out.end()), c.triangles) << c.strip.size();
    }
}

// A 16-bit index reaches 65,536 vertices at most, so a large tile is split into chunks whose
// indices start again from zero. A building is not divided between chunks.
TEST_F(BuildingsLayerTest, ThirtyThreeThousandPointsMakeTwoChunks)
{
    MakeLayer();
    std::vector<TBuildingDesc> buildings(33, Ring(1000));
    CVBOBuildings& c = Component(buildings);
    ASSERT_TRUE(c.BuildBuffers());
    // 32 buildings fill 64,000 slots; the 33rd would pass 65,535.
    ASSERT_EQ(c.GetVBOChunks().size(), 2u);
    // A chunk is a pair of its first vertex and its first index. The second starts after 32 rings
    // of 2,000 vertices and 4 strip indices each.
    EXPECT_EQ(c.GetVBOChunks()[0], pz::make_pair(0, 0));
    EXPECT_EQ(c.GetVBOChunks()[1], pz::make_pair(64000, 32 * 4));
    // Growth in whole steps: 264,000 floats need two steps of 0x40000.
    EXPECT_EQ(c.GetVertexData().size(), size_t(2 * 0x40000));
    // 33 x 4 = 132 indices fit in one step of 0x20000. The vector's size is thus the reserved
    // room, and GetIndexSize tells how much of it is used.
    EXPECT_EQ(c.GetIndexData(false).size(), size_t(0x20000));
    // Adding the chunk's first vertex to an index gives the vertex in the whole buffer, which must
    // stay below the 66,000 that were written.
    for (int i = 0; i < c.GetIndexSize(false); ++i) {
        const int chunk = i < c.GetVBOChunks()[1].second ? 0 : 1;
        EXPECT_LT(c.GetVBOChunks()[size_t(chunk)].first + c.GetIndexData(false)[size_t(i)], 33 * 2000);
    }
    EXPECT_EQ(c.GetIndexData(false)[32 * 4], 0); // rebased on its chunk
}

// A refused building costs one log line and leaves nothing in the buffers, and the build as a
// whole still succeeds.
TEST_F(BuildingsLayerTest, BadBuildingsAreSkippedAndTheOthersStillDraw)
{
    MakeLayer();
    TBuildingDesc outOfRange = Square(0, 0);
    outOfRange.strip = {0, 1, 8}; // 2 n = 8
    // 40,000 points would need 80,000 vertices, more than 16-bit indices can address even in a
    // chunk of its own. The limit follows from 2 x 32,768 = 65,536.
    TBuildingDesc huge = Ring(40000);
    CVBOBuildings& c = Component({outOfRange, huge, Square(100, 100)});
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(c.BuildBuffers());
    EXPECT_EQ(log.Matching("strip index out of range").size(), 1u);
    EXPECT_EQ(log.Matching("32768 points or more").size(), 1u);
    EXPECT_EQ(c.GetFloatsUsed(), 4 * 8);
    EXPECT_EQ(c.GetIndexSize(false), 15);
    // The good building comes last, yet its strip starts at vertex 0: the two refused before it
    // reserved no slots.
    EXPECT_EQ(c.GetIndexData(false)[0], 0);
}

// GetAltitude returns the lowest of five terrain heights and writes the difference between highest
// and lowest into its second argument. The box is first clipped to the component's own envelope,
// whose right and bottom edges are exclusive.
TEST_F(BuildingsLayerTest, AltitudeFromFiveClippedSamples)
{
    SampledElevation& terrain = Terrain3D();
    MakeLayer();
    CVBOBuildings& c = Component({});
    // A box over the right and bottom edges, and one over the left and top edges.
    const pz::Envelope<int>& e = m_envelope;
    // The left edge gets a height of its own and the rest varies by row, so a sample taken at a
    // wrong place tends to change the result. The same function later computes the expected
    // values.
    terrain.height = [&](const pz::Vec2<int>& p) { return p.x == e.left ? 500 : 320 + (p.y - e.top) % 7; };
    // A negative start value that no real spread can have, which shows that the call overwrites
    // it.
    int spread = -5;
    pz::Envelope<int> over(e.right - 100, e.bottom - 50, e.right + 100, e.bottom + 50, false);
    const int low = c.GetAltitude(over, spread);
    ASSERT_EQ(terrain.samples.size(), 5u);
    const int l = e.right - 100, t = e.bottom - 50, r = e.right - 1, b = e.bottom - 1;
    // The order is centre, top left, top right, bottom left, bottom right. The centre is that of
    // the clipped box, not of the box passed in.
    const std::vector<pz::Vec2<int>> expected = {pz::Vec2<int>((l + r) / 2, (t + b) / 2), pz::Vec2<int>(l, t),
                                                 pz::Vec2<int>(r, t), pz::Vec2<int>(l, b), pz::Vec2<int>(r, b)};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(terrain.samples[i].x, expected[i].x) << i;
        EXPECT_EQ(terrain.samples[i].y, expected[i].y) << i;
        EXPECT_EQ(terrain.modes[i], 2 * 2 + 1) << i; // mode 2, flag true
    }
    int lowest = INT_MAX, highest = INT_MIN;
    for (auto& p : expected) {
        lowest = std::min(lowest, terrain.height(p));
        highest = std::max(highest, terrain.height(p));
    }
    EXPECT_EQ(low, lowest);
    EXPECT_EQ(spread, highest - lowest);

    // Cleared so that index 1 below is again the top left corner of the new call.
    terrain.samples.clear();
    pz::Envelope<int> left(e.left - 100, e.top - 100, e.left + 10, e.top + 10, false);
    // The corners on the left edge read 500, and the top right one, in the envelope's first row,
    // reads 320 + 0. Hence a low of 320 and a spread of 180.
    EXPECT_EQ(c.GetAltitude(left, spread), 320);
    EXPECT_EQ(terrain.samples[1].x, e.left);
    EXPECT_EQ(terrain.samples[1].y, e.top);
    EXPECT_EQ(spread, 500 - 320);

    // No value anywhere, and a centre above the search's start.
    terrain.height = nullptr;
    // -1 means that no height was found, which differs from the valid altitude 0. The spread is
    // reset to 0 and does not keep the 180 of the previous call.
    EXPECT_EQ(c.GetAltitude(left, spread), -1);
    EXPECT_EQ(spread, 0);
    // Heights at or above the search's start (8,912 m) count as none.
    terrain.height = [](const pz::Vec2<int>&) { return 300000; };
    // At 32 units per metre the limit is 8,912 x 32 = 285,184 units, and 300,000 lies above it, so
    // none of the five samples replaces the start value.
    EXPECT_EQ(c.GetAltitude(left, spread), -1);
    EXPECT_EQ(spread, 0);
}

// Without 3D terrain the altitude is 0, not the -1 that stands for a missing height, and the
// spread passed in is still overwritten.
TEST_F(BuildingsLayerTest, TwoDViewStandsOnTheSphere)
{
    MakeLayer();
    CVBOBuildings& c = Component({});
    int spread = 7;
    EXPECT_EQ(c.GetAltitude(m_envelope, spread), 0);
    EXPECT_EQ(spread, 0);
}

// Neighbouring roofs get slightly different heights, by an offset that depends on the building's
// place in the drawing order.
TEST_F(BuildingsLayerTest, RoofsStaggerOverConsecutiveBuildings)
{
    SampledElevation& terrain = Terrain3D();
    terrain.height = [](const pz::Vec2<int>&) { return 3200; };
    MakeLayer();
    CVBOBuildings& c = Component({Square(0, 0), Square(100, 0), Square(200, 0)});
    ASSERT_TRUE(c.BuildBuffers());
    // One height unit, 1/32 m, as a fraction of the sphere's radius.
    const double unit = 4.905038455501491e-9;
    // The sum is truncated, not rounded: 3296 - 1.875 = 3294.125 gives 3294, 3296.125 gives 3296
    // and 3294.25 gives 3294.
    const int roofs[3] = {3200 + 96 - 2, 3200 + 96, 3200 + 96 - 2}; // -1.875, 0.125, -1.75 truncated
    // A square fills 8 vertices, so building k has its first ground vertex at 8k and the roof
    // above it at 8k + 1.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(Absolute(c, 8 * k).Length(), 1.0 + 3200 * unit, 1e-9) << k;
        EXPECT_NEAR(Absolute(c, 8 * k + 1).Length(), 1.0 + roofs[k] * unit, 1e-9) << k;
    }
}

// The first build fixes the mode: a flat style on a clipped tile gives 2, the other first builds
// here give 1. The layer type is not fixed in the same way. A later 3D build on a whole tile can
// still clear the flat flag, as in the last case, where the mode stays 2 and the type ends as 0.
TEST_F(BuildingsLayerTest, DrawingModeIsDecidedOnce)
{
    struct Case {
        bool styleFlat;
        std::vector<std::pair<bool, bool>> builds; // (is3D, clipped)
        int mode;
        int layerType;
    } cases[] = {
        {false, {{false, false}}, 1, 0},
        {true, {{false, true}}, 2, 1},
        {true, {{false, false}, {false, true}}, 1, 1},
        {true, {{true, false}}, 1, 0},
        {true, {{true, true}, {true, false}}, 2, 0},
    };
    // Each case needs a new layer, since a mode once chosen stays. The style and the list are
    // declared before the layer and so are destroyed after it.
    for (const Case& k : cases) {
        qortest::StyleNode style;
        if (k.styleFlat)
            style.Child(20).UInt32(100, 0);
        pz::vector<IStyleContainer*> styles;
        styles.push_back(&style);
        CLayerBuildings layer(m_globe.get(), m_renderer.get(), State(), nullptr, nullptr, &styles);
        for (auto& b : k.builds)
            layer.ChooseMode(b.first, b.second);
        EXPECT_EQ(layer.GetDrawingMode(), k.mode);
        EXPECT_EQ(layer.GetLayerType(), k.layerType);
    }
}

// The alpha stays at 180 for the first ten rows, falls ever more steeply, and stays at 40 from row
// 233 on.
TEST_F(BuildingsLayerTest, GradientAlphaCurveAndDarkenedRows)
{
    for (int r = 0; r <= 9; ++r)
        EXPECT_EQ(CLayerBuildings::GradientAlpha(r), 180) << r;
    EXPECT_EQ(CLayerBuildings::GradientAlpha(48), 175);
    EXPECT_EQ(CLayerBuildings::GradientAlpha(160), 129);
    EXPECT_EQ(CLayerBuildings::GradientAlpha(224), 53);
    for (int r = 233; r < 256; ++r)
        EXPECT_EQ(CLayerBuildings::GradientAlpha(r), 40) << r;
    pz::vector<uint32> pixels;
    CLayerBuildings::FillGradient(0xFF806432u, pixels);
    // 16 pixels wide and 256 rows high, stored row by row: pixels 0 to 15 are row 0 and pixel 16
    // begins row 1.
    ASSERT_EQ(pixels.size(), 16u * 256u);
    // Row 0 keeps the colour as given, with the alpha replaced by 180 = 0xB4. Darkening is first
    // seen in row 1, where 107.52 is cut to 107 = 0x6B.
    EXPECT_EQ(pixels[0], 0xB4806432u);
    EXPECT_EQ(pixels[15], 0xB4806432u);
    // 0x80 x 0.84 = 107.52, 0x64 x 0.84 = 84, 0x32 x 0.84 = 42.
    EXPECT_EQ(pixels[16] & 0xFFFFFF, 0x6B542Au);
}

// The key packs an alpha byte and the fill colour. It is compared at each load, so a texture is
// made again when the style's result changes and not otherwise.
TEST_F(BuildingsLayerTest, TextureIsKeptWhileTheKeyHoldsAndForgottenOnContextReset)
{
    MakeLayer();
    // The alpha byte at full opacity is 175 = 0xAF, above the fill colour C0C0C0.
    EXPECT_EQ(m_layer->ComputeTextureKey(), 0xAFC0C0C0u);
    ASSERT_TRUE(m_layer->LoadBuildingTexture());
    const uint32 first = m_layer->GetBuildingTexture();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(m_layer->GetTextureKey(), 0xAFC0C0C0u);
    ASSERT_TRUE(m_layer->LoadBuildingTexture());
    EXPECT_EQ(m_layer->GetBuildingTexture(), first);
    // A new fill colour at the view's zoom (a stop at zoom 0): a new key, the old texture deleted.
    m_style.Child(20).Child(21).Child(22).Child(0).UInt32(10, 0xFF112233u);
    // Emptied so that the DeleteTexture looked for below must come from this load.
    m_renderer->log.clear();
    ASSERT_TRUE(m_layer->LoadBuildingTexture());
    EXPECT_EQ(m_layer->GetTextureKey(), 0xAF112233u);
    EXPECT_NE(m_layer->GetBuildingTexture(), first);
    EXPECT_NE(std::find(m_renderer->log.begin(), m_renderer->log.end(), "DeleteTexture(" + std::to_string(first) + ")"),
              m_renderer->log.end());
    m_layer->ContextReset();
    EXPECT_EQ(m_layer->GetBuildingTexture(), 0u);
    // Read after the reset, so this is 0, and the check after the load asks for a new, nonzero
    // texture.
    const uint32 second = m_layer->GetBuildingTexture();
    ASSERT_TRUE(m_layer->LoadBuildingTexture());
    EXPECT_NE(m_layer->GetBuildingTexture(), second);
    m_renderer->refuseTextures = true;
    // The reset is needed first: with a texture still held under the same key, the load would
    // succeed without asking the renderer.
    m_layer->ContextReset();
    EXPECT_FALSE(m_layer->LoadBuildingTexture());
}


// Opacities come from the style file: one far out of range saturates rather than wrapping
// through an undefined cast (which gives the alpha byte 0 on x86).
TEST_F(BuildingsLayerTest, AHugeStyleOpacitySaturatesTheTextureKey)
{
    // 1e12 x 175 is far beyond the range of an int, so the product has to be limited to 255 before
    // the cast. The key then has the alpha byte 0xFF.
    m_style.Child(20).Child(24).Child(25).Child(0).Double(11, 1e12);
    MakeLayer();
    EXPECT_EQ(m_layer->ComputeTextureKey(), 0xFFC0C0C0u);
    // The key is computed from the style at each call, so the change shows without a new layer:
    // 0.5 x 175 = 87.5, cut to 87 = 0x57.
    m_style.Child(20).Child(24).Child(25).Child(0).Double(11, 0.5);
    EXPECT_EQ(m_layer->ComputeTextureKey(), 0x57C0C0C0u); // (int)87.5
}

// Upload moves the data into renderer buffers, and drawing then issues one strip per chunk. With
// buffers in use, the data and index pointers in the mesh description are byte offsets, which is
// why they are compared as integers.
TEST_F(BuildingsLayerTest, UploadThenDrawChunkByChunk)
{
    MakeLayer();
    CVBOBuildings& c = Component(std::vector<TBuildingDesc>(33, Ring(1000)));
    ASSERT_TRUE(c.BuildBuffers());
    const int indices = c.GetIndexSize(false);
    c.Upload();
    EXPECT_NE(c.GetVBOID(), -1);
    EXPECT_NE(c.GetIndexID(false), -1);
    EXPECT_EQ(c.GetIndexID(true), -1); // volumes have no outline
    EXPECT_TRUE(c.GetVertexData().empty()); // CPU copies freed
    EXPECT_FALSE(c.BuildBuffers());        // buffers present: nothing to build
    m_renderer->drawn.clear();
    pz::set<uint64> drawn;
    m_layer->RenderOnScreen(m_components.back(), drawn, m_view.get(), m_camera.get());
    ASSERT_EQ(m_renderer->drawn.size(), 2u);
    const renderer::IRenderer::TMeshDesc& a = m_renderer->drawn[0];
    const renderer::IRenderer::TMeshDesc& b = m_renderer->drawn[1];
    EXPECT_EQ(a.primitive, renderer::IRenderer::EPrim_TriangleStrip);
    EXPECT_EQ(intptr_t(a.attributes[0].upload.data), 0);
    // The texture coordinates follow three position floats, 3 x 4 = 12 bytes, within a vertex of
    // 16 bytes.
    EXPECT_EQ(intptr_t(a.attributes[1].upload.data), 12);
    EXPECT_EQ(a.attributes[1].upload.type, renderer::ESto_UnsignedShort);
    EXPECT_TRUE(a.attributes[1].upload.normalized);
    EXPECT_EQ(a.attributes[0].upload.stride, 16);
    EXPECT_EQ(intptr_t(a.indices), 0);
    EXPECT_EQ(a.indexCount, 32 * 4);
    // The second chunk's first vertex goes into the attribute offsets, 64,000 x 16 = 1,024,000
    // bytes. This is what lets its 16-bit indices begin at zero. The index offset is 128 x 2 = 256
    // bytes.
    EXPECT_EQ(intptr_t(b.attributes[0].upload.data), 64000 * 16);
    EXPECT_EQ(intptr_t(b.attributes[1].upload.data), 64000 * 16 + 12);
    EXPECT_EQ(intptr_t(b.indices), 32 * 4 * 2);
    EXPECT_EQ(b.indexCount, indices - 32 * 4);
}

// Children without data of their own draw their fallback. Several may share one, and drawing
// translucent volumes repeatedly would darken them, so a mark on the fallback limits this to once
// per frame.
TEST_F(BuildingsLayerTest, SharedFallbackIsDrawnOncePerFrame)
{
    MakeLayer();
    CVBOBuildings& parent = Component({Square(0, 0)});
    ASSERT_TRUE(parent.BuildBuffers());
    parent.Upload();
    pz::shared_ptr<IGraphicComponent> shared = m_components.back();
    std::vector<pz::shared_ptr<IGraphicComponent>> children;
    for (int k = 0; k < 3; ++k) {
        children.push_back(pz::make_shared<CVBOBuildings>(m_renderer.get(), m_envelope));
        children.back()->m_pLayer = m_layer.get();
        children.back()->m_parent = shared;
    }
    // A component with neither data nor fallback draws nothing.
    children.push_back(pz::make_shared<CVBOBuildings>(m_renderer.get(), m_envelope));
    m_renderer->drawn.clear();
    pz::set<uint64> drawn;
    for (auto& child : children)
        m_layer->RenderOnScreen(child, drawn, m_view.get(), m_camera.get());
    EXPECT_EQ(m_renderer->drawn.size(), 1u);
    // The mark has to be cleared for each frame. The set of drawn ids is deliberately the same in
    // both passes, so it is the mark that allows the second draw.
    shared->m_bRenderedInFrame = false; // the next frame
    for (auto& child : children)
        m_layer->RenderOnScreen(child, drawn, m_view.get(), m_camera.get());
    EXPECT_EQ(m_renderer->drawn.size(), 2u);
    // Drawn for its own tile, the mark is neither read nor set.
    m_layer->RenderOnScreen(shared, drawn, m_view.get(), m_camera.get());
    EXPECT_EQ(m_renderer->drawn.size(), 3u);
}

// The first build is flat and on a cut tile, which selects the texture mode. The polygons then go
// into a separate polygon buffer and not into the volume buffers that RenderOnScreen draws.
TEST_F(BuildingsLayerTest, FlatStyleOnACutTileDrawsPolygonsIntoTheTexture)
{
    m_style.Child(20).UInt32(100, 0);
    MakeLayer();
    TBuildingDesc d = Square(0, 0);
    d.strip = {0x03, 0x05, 0x07, 0x02};
    CVBOBuildings& c = Component({d}, true);
    ASSERT_TRUE(c.BuildBuffers());
    EXPECT_EQ(m_layer->GetDrawingMode(), CLayerBuildings::eModeTexture);
    ASSERT_NE(c.GetPrimitivePolygonBuffer(), nullptr);
    EXPECT_TRUE(c.GetPrimitivePolygonBuffer()->IsSetup());
    EXPECT_FALSE(c.BuildBuffers()); // it holds a polygon buffer
    // Drawn into the texture only: nothing on screen.
    m_renderer->drawn.clear();
    pz::set<uint64> drawn;
    m_layer->RenderOnScreen(m_components.back(), drawn, m_view.get(), m_camera.get());
    EXPECT_TRUE(m_renderer->drawn.empty());
    // A child two levels deeper covers a quarter of a quarter of its fallback.
    pz::shared_ptr<CVBOBuildings> child = pz::make_shared<CVBOBuildings>(m_renderer.get(), m_envelope);
    child->m_pLayer = m_layer.get();
    // Two levels divide the fallback into 4 x 4 tiles. Column 3 and row 1 give the window from 3/4
    // to 1 across and from 1/4 to 2/4 down.
    child->m_tileId = Id(2000 * 4 + 3, 1000 * 4 + 1, 14);
    child->m_parent = m_components.back();
    // The child has no geometry, but Upload also works out which part of the fallback's texture it
    // shows.
    child->Upload();
    EXPECT_FLOAT_EQ(child->GetTextureRect().left, 0.75f);
    EXPECT_FLOAT_EQ(child->GetTextureRect().top, 0.25f);
    EXPECT_FLOAT_EQ(child->GetTextureRect().right, 1.0f);
    EXPECT_FLOAT_EQ(child->GetTextureRect().bottom, 0.5f);
    // A "child" above its fallback: the assertion is logged and the window left empty.
    child->m_tileId = Id(1000, 500, 11);
    {
        qortest::ScopedCaptureLog log;
        child->Upload();
        EXPECT_FALSE(log.Matching("lvlDiff >= 0").empty());
    }
    EXPECT_FLOAT_EQ(child->GetTextureRect().right - child->GetTextureRect().left, 0.0f);
}

// A context reset drops the ids without deleting them, since the buffers went with the context and
// the same ids could later name other objects. The building data is kept, so a new build succeeds.
TEST_F(BuildingsLayerTest, ContextResetForgetsTheBuffersSoTheyAreBuiltAgain)
{
    MakeLayer();
    CVBOBuildings& c = Component({Square(0, 0)});
    ASSERT_TRUE(c.BuildBuffers());
    c.Upload();
    m_renderer->log.clear();
    c.ContextReset();
    EXPECT_EQ(c.GetVBOID(), -1);
    EXPECT_TRUE(c.GetVBOChunks().empty());
    for (const std::string& line : m_renderer->log)
        EXPECT_EQ(line.find("DeleteBuffer"), std::string::npos) << line;
    EXPECT_TRUE(c.BuildBuffers());
    c.Upload();
    m_renderer->log.clear();
    c.Release(true);
    int deleted = 0;
    for (const std::string& line : m_renderer->log)
        deleted += line.find("DeleteBuffer") != std::string::npos;
    // One vertex and one index buffer, both from the second upload. The ids from before the reset
    // are not deleted again.
    EXPECT_EQ(deleted, 2);
}

// Tiles may still hold a component after its layer went (a new style drops the layers): its end
// touches only its own buffers and the renderer.
TEST_F(BuildingsLayerTest, AComponentOutlivingItsLayerEndsWithoutIt)
{
    MakeLayer();
    Component({Square(0, 0)});
    Component({Square(100, 0)});
    // Second owners, so that clearing m_components and dropping the layer leaves the components
    // alive.
    std::vector<pz::shared_ptr<CVBOBuildings>> kept(m_components.begin(), m_components.end());
    for (auto& c : kept) {
        ASSERT_TRUE(c->BuildBuffers());
        c->Upload();
    }
    m_components.clear();
    m_layer.reset();
    m_renderer->log.clear();
    // After this the second component holds no buffer ids, so its destruction adds no deletions to
    // the count below.
    kept[1]->ContextReset(); // the renderer's notice may still reach it
    EXPECT_EQ(kept[1]->GetVBOID(), -1);
    kept.clear();
    int deleted = 0;
    for (const std::string& line : m_renderer->log)
        deleted += line.find("DeleteBuffer") != std::string::npos;
    EXPECT_EQ(deleted, 2); // the first one's vertex and index buffers
}

// Refuses the second building it is asked about, noting the "Height" attribute of each.
class RefusingLayer : public CLayerBuildings {
public:
    using CLayerBuildings::CLayerBuildings;
    bool HasFilters() const override { return true; }
    bool CheckFilter(const TFilterAttributes& attributes, IStyleContainer*) override
    {
        // A missing attribute is noted as -1, so the check on the recorded heights also shows
        // whether it was passed.
        const auto found = attributes.find(pz::StringW(u"Height"));
        heights.push_back(found == attributes.end() ? -1 : found->second.GetInteger());
        // The height is recorded before this test, so the size counts the current call: the second
        // call sees 2 and refuses.
        return heights.size() != 2;
    }
    std::vector<int> heights;
};

TEST_F(BuildingsLayerTest, ABuildingFailingTheFilterDoesNotAdvanceTheStagger)
{
    // m_layer takes ownership. The plain pointer is kept to read the recorded heights and is valid
    // as long as m_layer holds the object.
    RefusingLayer* layer = new RefusingLayer(m_globe.get(), m_renderer.get(), State(), nullptr, nullptr, &m_styles);
    m_layer.reset(layer);
    CVBOBuildings& c = Component({Square(0, 0), Square(100, 0), Square(200, 0)});
    ASSERT_TRUE(c.BuildBuffers());
    EXPECT_EQ(layer->heights, (std::vector<int>{3, 3, 3}));
    ASSERT_EQ(c.GetFloatsUsed(), 2 * 4 * 8);
    // The third building is the second drawn: stagger 0.125, so 96 units.
    const double unit = 4.905038455501491e-9;
    EXPECT_NEAR(Absolute(c, 1).Length(), 1.0 + 94 * unit, 1e-9);
    // Vertex 9 is the first roof vertex of the second building drawn. Had the refused one advanced
    // the stagger, the offset would be -1.75 and the roof 94 units, not 96.
    EXPECT_NEAR(Absolute(c, 9).Length(), 1.0 + 96 * unit, 1e-9);
}

// The CPU copies are freed after a successful upload only. A refusal leaves both ids at -1 and the
// vertex data in place, so the next attempt needs no new build.
TEST_F(BuildingsLayerTest, ARefusedBufferKeepsTheDataForTheNextUpload)
{
    MakeLayer();
    CVBOBuildings& c = Component({Square(0, 0)});
    ASSERT_TRUE(c.BuildBuffers());
    m_renderer->refuseVertexBuffers = true;
    EXPECT_FALSE(c.UploadData());
    EXPECT_EQ(c.GetVBOID(), -1);
    EXPECT_EQ(c.GetIndexID(false), -1);
    EXPECT_EQ(c.GetFloatsUsed(), 4 * 8);
    m_renderer->refuseVertexBuffers = false;
    EXPECT_TRUE(c.UploadData());
    EXPECT_NE(c.GetVBOID(), -1);
    EXPECT_TRUE(c.GetVertexData().empty());
}

} // namespace BuildingsLayer_test
} // namespace
