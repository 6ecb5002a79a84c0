// The elevation component: the packing of the height texture, the rectangles a child borrows from
// its parent, the derived grids and tile boxes, the normal pass's bindings and values, and what a
// lost context leaves.
#include <Sphere/Layers/ElevationData.h>

#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/ElevationShaders.h>
#include <support/AssertionLines.h>
#include <support/ElevationComponentFakes.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace ElevationData_test {

using qortest::MakeElevationTile;
using qortest::TileId;
using Strings = std::vector<std::string>;

// Gives each test a framebuffer pool on top of a recording renderer, and two builders for the two
// kinds of component: one with its own tile, and one that has only a parent to borrow from. Tests
// write the members directly instead of going through a layer, so m_pLayer stays unset unless a
// test sets it.
class ElevationDataTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(&m_gl);
        m_pool->Create();
    }
    void TearDown() override
    {
        // The components are locals of the test bodies, so they are gone by now and have handed
        // their objects back to a pool that still existed. The pool in turn goes while the
        // renderer it was given is still there.
        m_pool.reset();
        m_gl.shaders.programs.clear(); // their listener sets are counted by the leak report
        qortest::PlatformTest::TearDown();
    }
    // A component of the envelope holding its own tile of N x N samples.
    pz::shared_ptr<CElevationData> WithData(uint64 id, const pz::Envelope<int>& envelope, int n,
                                            std::vector<uint16_t> samples = {}, int precision = 0)
    {
        // No samples means a flat tile of zeros. A test that wants a sample count that disagrees
        // with n has to pass a list that is not empty.
        if (samples.empty())
            samples.assign(size_t(n) * size_t(n), 0);
        auto c = pz::make_shared<CElevationData>(&m_gl, envelope);
        c->m_tile = MakeElevationTile(id, n, samples, precision);
        c->m_tileId = id;
        c->SetFBOPoolMgr(m_pool.get());
        return c;
    }
    // Leaves m_tile empty and sets only m_parent, which is what makes the component derive its
    // rectangle and grid from the parent.
    pz::shared_ptr<CElevationData> Borrowing(uint64 id, const pz::Envelope<int>& envelope,
                                             const pz::shared_ptr<CElevationData>& parent)
    {
        auto c = pz::make_shared<CElevationData>(&m_gl, envelope);
        c->m_parent = parent;
        c->m_tileId = id;
        c->SetFBOPoolMgr(m_pool.get());
        return c;
    }
    static pz::Envelope<int> Box(int l, int t, int r, int b) { return pz::Envelope<int>(l, t, r, b, false); }

    // Declared before m_pool so that it is destroyed after it, even if TearDown did not get to
    // reset the pool.
    qortest::ElevationRenderer m_gl;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
};

// Three bytes go out per sample, and the blue one stays 0: 0x1234 becomes 0x34, 0x12, 0x00. A
// shader that reads the heights has to put them together as red + 256 * green.
TEST_F(ElevationDataTest, HeightTextureCarriesLowByteInRedHighInGreenRowZeroFirst)
{
    auto c = WithData(TileId(0, 0, 8), Box(0, 0, 100, 100), 2, {0x1234, 0xABCD, 0x0001, 0xFFFF});
    EXPECT_TRUE(c->UploadTile());
    ASSERT_EQ(1u, m_gl.uploads.size());
    EXPECT_EQ((std::vector<unsigned char>{0x34, 0x12, 0x00, 0xCD, 0xAB, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00}),
              m_gl.uploads[0]);
    EXPECT_EQ(2, m_gl.uploadRects[0].right);
    EXPECT_EQ(2, m_gl.uploadRects[0].bottom);
    ASSERT_EQ(1u, m_pool->Textures().size());
    EXPECT_EQ(m_pool->Textures()[0].textureId, c->GetHeightTexture());

    // Rows of 9 bytes reach GL padded to its 4-byte unpack alignment.
    auto odd = WithData(TileId(0, 0, 8), Box(0, 0, 100, 100), 3, {0x0102, 0, 0, 0x0304, 0, 0, 0x0506, 0, 0x0708});
    EXPECT_TRUE(odd->UploadTile());
    ASSERT_EQ(2u, m_gl.uploads.size());
    EXPECT_EQ((std::vector<unsigned char>{2, 1, 0, 0, 0, 0, 0, 0, 0, 4, 3, 0, 0, 0, 0, 0, 0, 0, 6, 5, 0, 0, 0, 0, 8, 7, 0}),
              std::vector<unsigned char>(m_gl.uploads[1].begin(), m_gl.uploads[1].end()));
    // Drops the record of the second component, so that the count of 1 further down shows that the
    // repeated upload of the first one sent nothing.
    m_gl.uploads.pop_back();

    const uint32 texture = c->GetHeightTexture();
    EXPECT_FALSE(c->UploadData()) << "a second upload makes nothing";
    EXPECT_EQ(texture, c->GetHeightTexture());
    EXPECT_EQ(1u, m_gl.uploads.size());
    // One texture for each of the two components; the repeated upload took no third one from the
    // pool.
    EXPECT_EQ(2u, m_pool->Textures().size());
}

// The rectangle is drawn in by half a texel on each side, so that the edges of the tile fall on
// samples: 0.5 / 256 = 1/512 and 255.5 / 256 = 511/512. These are exact in binary, hence the
// comparison without tolerance.
TEST_F(ElevationDataTest, OwnTileSpansTheCentresOfItsFirstAndLastTexels)
{
    auto c = WithData(TileId(0, 0, 8), Box(0, 0, 100, 100), 256);
    EXPECT_TRUE(c->UploadTile());
    const float* r = c->GetTextureCoords();
    EXPECT_EQ(1.0f / 512, r[0]);
    EXPECT_EQ(1.0f / 512, r[1]);
    EXPECT_EQ(511.0f / 512, r[2]);
    EXPECT_EQ(511.0f / 512, r[3]);
    EXPECT_EQ(pz::Vec2<int>(256, 256), c->GetHeightTextureSize());
}

TEST_F(ElevationDataTest, TileOfFewerThanTwoSamplesGetsNoTextureAndNoNormalPass)
{
    // N - 1 divides the resolution of the normal pass.
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        // The list holds one value for n = 0 and two for n = 1, so it is never empty and WithData
        // keeps it. The refusal therefore comes from the sample count of the tile and not from
        // missing data.
        auto c = WithData(TileId(0, 0, 8), Box(0, 0, 100, 100), n, std::vector<uint16_t>(size_t(n > 0 ? 1 : 0) + 1, 7));
        EXPECT_FALSE(c->UploadTile());
        EXPECT_EQ(CElevationData::kNoObject, c->GetHeightTexture());
        CProgram_NormalShader program(&m_gl, "ElevationNormals");
        program.Init();
        TElevationRenderData* data = c->GetRenderData();
        data->pNormalProgram = &program;
        data->tiles[0] = c;
        c->CreateShadow(data);
        EXPECT_TRUE(m_gl.quads.empty());
        // The pass leaves before it even sets the normal program, so no program is made for such a
        // tile.
        EXPECT_TRUE(m_gl.shaders.programs.empty());
    }
    EXPECT_TRUE(m_gl.uploads.empty());
    EXPECT_TRUE(m_pool->Textures().empty());
}

// The samples of the parent sit at texel centres, so its box counts as half a texel wider on each
// side. In whole units a texel is 1000000 / 256 = 3906 and half of it 1953, which makes the span
// 1003906. The child's edges 0 and 500000 then land at 1953 / 1003906 and 501953 / 1003906.
TEST_F(ElevationDataTest, ChildBorrowsThePartOfTheParentTextureItCovers)
{
    auto parent = WithData(TileId(0, 0, 8), Box(0, 0, 1000000, 1000000), 256);
    // Has to come before the child's upload, which asserts that the parent already has a height
    // texture.
    parent->UploadTile();
    auto child = Borrowing(TileId(0, 1, 9), Box(0, 0, 500000, 500000), parent);
    qortest::ScopedCaptureLog log;
    // False means that no texture was made, not that the call failed: the child's rectangle is
    // filled in all the same.
    EXPECT_FALSE(child->UploadTile());
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
    const float* r = child->GetTextureCoords();
    EXPECT_FLOAT_EQ(float(1953.0 / 1003906.0), r[0]);
    EXPECT_FLOAT_EQ(float(1953.0 / 1003906.0), r[1]);
    EXPECT_FLOAT_EQ(float(501953.0 / 1003906.0), r[2]);
    EXPECT_FLOAT_EQ(float(501953.0 / 1003906.0), r[3]);
    EXPECT_EQ(CElevationData::kNoObject, child->GetHeightTexture());

    // Without the parent's texture the assertion is logged and the rectangle made all the same.
    auto bare = WithData(TileId(0, 0, 8), Box(0, 0, 1000000, 1000000), 256);
    // This parent is never uploaded, so its rectangle is set by hand to the half-texel inset, 0.5
    // / 256, that an upload would have written.
    bare->m_texCoords[0] = bare->m_texCoords[1] = 1.0f / 512;
    auto orphan = Borrowing(TileId(0, 1, 9), Box(0, 0, 500000, 500000), bare);
    EXPECT_FALSE(orphan->UploadTile());
    // The log is shared with the first child, so a count of one also shows that the uploaded
    // parent caused no assertion. With the second argument the lines carry the source file after
    // the expression.
    ASSERT_EQ(1u, qortest::AssertionLines(log, true).size());
    EXPECT_NE(std::string::npos, qortest::AssertionLines(log, true)[0].find(
                                     "|pParent->m_nHeightTexture != -1|ElevationLayer.cpp"));
    EXPECT_FLOAT_EQ(float(501953.0 / 1003906.0), orphan->GetTextureCoords()[2]);
}

// The level difference gives the number of tiles along a side of the parent: from level 5 to 2
// that is 2^3 = 8. Column 3 spans 3/8 to 4/8. Rows count the other way from t, so row 0 gets the
// top eighth, 1 - 1/8 = 0.875 to 1. Columns and rows are taken modulo 8, so 11 and 8 give the same
// rectangle as 3 and 0.
TEST_F(ElevationDataTest, ScalarTextureRectangleFollowsTheTilePositionInItsParent)
{
    struct Case {
        uint32 column, row, level, parentLevel;
        float s0, t0, s1, t1;
    };
    const Case cases[] = {
        {3, 0, 5, 2, 0.375f, 0.875f, 0.5f, 1.0f},
        {11, 8, 5, 2, 0.375f, 0.875f, 0.5f, 1.0f}, // only the position inside the parent counts
        {1, 1, 1, 0, 0.5f, 0.0f, 1.0f, 0.5f},
        {5, 5, 4, 4, 0.0f, 0.0f, 1.0f, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.column) + "," + std::to_string(k.row));
        auto parent = WithData(TileId(0, 0, k.parentLevel), Box(0, 0, 8, 8), 2);
        auto child = Borrowing(TileId(k.column, k.row, k.level), Box(0, 0, 1, 1), parent);
        const pz::Envelope<float> r = child->ComputeTextureCoordsForScalarTexture();
        EXPECT_EQ(k.s0, r.left);
        EXPECT_EQ(k.t0, r.top);
        EXPECT_EQ(k.s1, r.right);
        EXPECT_EQ(k.t1, r.bottom);
    }
    // A component with its own tile uses the whole texture, whatever its column, row and level.
    auto own = WithData(TileId(3, 0, 5), Box(0, 0, 8, 8), 2);
    const pz::Envelope<float> whole = own->ComputeTextureCoordsForScalarTexture();
    EXPECT_EQ(0.0f, whole.left);
    EXPECT_EQ(0.0f, whole.top);
    EXPECT_EQ(1.0f, whole.right);
    EXPECT_EQ(1.0f, whole.bottom);

    qortest::ScopedCaptureLog log;
    auto finer = WithData(TileId(0, 0, 6), Box(0, 0, 8, 8), 2);
    // The parent is one level finer than the child, so the level difference is -1. Only the
    // assertion is checked here, not the rectangle that comes back.
    auto coarser = Borrowing(TileId(0, 0, 5), Box(0, 0, 8, 8), finer);
    coarser->ComputeTextureCoordsForScalarTexture();
    ASSERT_EQ(1u, qortest::AssertionLines(log, true).size());
    EXPECT_NE(std::string::npos, qortest::AssertionLines(log, true)[0].find("|lvlDiff >= 0|ElevationLayer.cpp"));
}

// A parent grid of division 64 over a plane rising by 10 per column and 1000 per row.
std::vector<int> PlaneGrid()
{
    // A division of 64 means 64 cells and so 65 points along a side, stored row after row. Row 1,
    // column 2 is at index 67 and holds 320 + 20 + 1000 = 1340.
    std::vector<int> g(65 * 65);
    for (int r = 0; r <= 64; ++r)
        for (int c = 0; c <= 64; ++c)
            g[size_t(r * 65 + c)] = 320 + c * 10 + r * 1000;
    return g;
}

TEST_F(ElevationDataTest, DerivedGridShrinksWithTheLevelsAndIsRebuiltOnEveryCall)
{
    struct Case {
        uint32 levels;
        int division;
    };
    // The division halves with each level between parent and child and stops at 1: 64 >> 1 = 32
    // and 64 >> 6 = 1, while 64 >> 7 would be 0 and leave a grid without cells.
    for (const Case& k : {Case{1, 32}, Case{6, 1}, Case{7, 1}, Case{12, 1}}) {
        SCOPED_TRACE(k.levels);
        auto parent = WithData(TileId(0, 0, 3), Box(0, 0, 64, 64), 2);
        parent->m_tile = MakeElevationTile(TileId(0, 0, 3), 2, {0, 0, 0, 0}, 0, PlaneGrid(), 64);
        auto child = Borrowing(TileId(0, 0, 3 + k.levels), Box(0, 0, 1, 1), parent);
        // A value no grid can have, so that the checks can tell whether the call wrote to it.
        int division = -5;
        pz::shared_ptr<int[]> first = child->GetElevationGrid(division);
        ASSERT_TRUE(first);
        EXPECT_EQ(k.division, division);
        EXPECT_EQ(k.division, child->GetOriginalDivision());
        pz::shared_ptr<int[]> second = child->GetElevationGrid(division);
        // The first grid is still held here, so its address cannot be used again and different
        // pointers do mean a second build. The component keeps the latest one in m_derivedGrid.
        EXPECT_NE(first.get(), second.get()) << "rebuilt";
        EXPECT_EQ(second.get(), child->m_derivedGrid.get());
    }

    auto gridless = WithData(TileId(0, 0, 3), Box(0, 0, 64, 64), 2);
    auto child = Borrowing(TileId(0, 0, 4), Box(0, 0, 1, 1), gridless);
    int division = -5;
    EXPECT_FALSE(child->GetElevationGrid(division));
    // Without a grid in the parent the result is null and the division is left as it was, so a
    // caller must test the pointer before it uses the number.
    EXPECT_EQ(-5, division);

    auto own = WithData(TileId(0, 0, 3), Box(0, 0, 64, 64), 2);
    own->m_tile = MakeElevationTile(TileId(0, 0, 3), 2, {0, 0, 0, 0}, 0, PlaneGrid(), 64);
    // A component with its own tile hands out the very grid of that tile, not a copy, so a caller
    // that changed it would change the tile.
    EXPECT_EQ(static_cast<dp::CElevationDataProvider::CElevationTile*>(own->m_tile.get())->m_elevationGrid.get(),
              own->GetElevationGrid(division).get());
    EXPECT_EQ(64, division);
}

TEST_F(ElevationDataTest, TileBoxesComeFromOwnDataAndFromGridsDerivedBelowLevelSix)
{
    // Declared ahead of the components that are given its address, so it outlives them.
    qortest::BoxNotingLayer layer;
    // The two runs sit on either side of the limit: a grid derived from a level 6 parent reports
    // no box, one derived from a level 7 parent does.
    for (uint32 parentLevel : {6u, 7u}) {
        SCOPED_TRACE(parentLevel);
        layer.boxes.clear();
        auto parent = WithData(TileId(0, 0, parentLevel), Box(0, 0, 64, 64), 2);
        parent->m_tile = MakeElevationTile(TileId(0, 0, parentLevel), 2, {0, 0, 0, 0}, 0, PlaneGrid(), 64);
        parent->m_tileId = TileId(0, 0, parentLevel);
        const uint64 childId = TileId(1, 1, parentLevel + 1);
        auto child = Borrowing(childId, Box(0, 0, 1, 1), parent);
        child->m_pLayer = &layer;
        int division = 0;
        pz::shared_ptr<int[]> grid = child->GetElevationGrid(division);
        ASSERT_TRUE(grid);
        if (parentLevel == 6) {
            EXPECT_TRUE(layer.boxes.empty());
            continue;
        }
        int lo = INT_MAX, hi = INT_MIN;
        // The derived division is 64 >> 1 = 32, so there are 33 * 33 = 1089 points to search.
        for (int i = 0; i < (division + 1) * (division + 1); ++i) {
            lo = std::min(lo, grid[i]);
            hi = std::max(hi, grid[i]);
        }
        // Makes sure the grid is not flat, or a box with minimum and maximum swapped would pass as
        // well.
        EXPECT_LT(lo, hi);
        EXPECT_EQ(Strings{std::to_string(childId) + " " + std::to_string(lo) + " " + std::to_string(hi)}, layer.boxes);
    }

    layer.boxes.clear();
    auto own = WithData(TileId(2, 3, 9), Box(0, 0, 64, 64), 2);
    // A grid of division 1 has just its four corners, so the box must run from -64 to 90.
    own->m_tile = MakeElevationTile(TileId(2, 3, 9), 2, {0, 0, 0, 0}, 0, {-64, 90, 17, 3}, 1);
    own->m_pLayer = &layer;
    // An own tile reports its box while its buffers are made, without anyone asking for its grid.
    own->CreateBuffers();
    EXPECT_EQ(Strings{std::to_string(TileId(2, 3, 9)) + " -64 90"}, layer.boxes);
    layer.boxes.clear();
    auto borrower = Borrowing(TileId(4, 6, 10), Box(0, 0, 1, 1), own);
    borrower->m_pLayer = &layer;
    borrower->CreateBuffers();
    EXPECT_TRUE(layer.boxes.empty()) << "a borrowed tile reports through its derived grid";
}

// The factor grows with the level and is 1 at the levels tested from 10 up. It scales the
// resolution given to the normal shader, as the 0.83 for level 7 shows in the next test.
TEST_F(ElevationDataTest, LevelEnhancementTable)
{
    const std::pair<uint32, float> cases[] = {{0, 0.19f}, {5, 0.69f}, {6, 0.76f}, {9, 0.95f},
                                              {10, 1.0f}, {17, 1.0f}, {25, 1.0f}};
    for (const auto& k : cases)
        EXPECT_EQ(k.second, CElevationData::LevelEnhance(k.first)) << k.first;
}

// Slot 0 of the tiles is the centre and slots 1 to 4 are its neighbours, each bound to the texture
// unit of the same number. Where a neighbour is missing, the centre's texture takes its unit and
// the flag tells the shader so. Here slot 1 and slot 4 are filled, slot 2 was never set and slot 3
// has died.
TEST_F(ElevationDataTest, NormalPassBindsNeighboursOrTheTileItselfAndSetsTheScales)
{
    const uint64 id = TileId(40, 40, 7);
    auto centre = WithData(id, Box(0, 0, 640000, 640000), 65, {}, 3);
    auto left = WithData(TileId(39, 40, 7), Box(-640000, 0, 0, 640000), 65);
    auto bottom = WithData(TileId(40, 39, 7), Box(0, 640000, 640000, 1280000), 65);
    CProgram_NormalShader program(&m_gl, "ElevationNormals");
    program.Init();
    TElevationRenderData* data = centre->GetRenderData();
    data->pNormalProgram = &program;
    data->tiles[0] = centre;
    data->tiles[1] = left;
    data->tiles[4] = bottom;
    {
        auto dying = WithData(TileId(41, 40, 7), Box(640000, 0, 1280000, 640000), 65);
        // The slots do not keep a tile alive. This one is gone at the closing brace, and the pass
        // has to treat its slot like an empty one.
        data->tiles[3] = dying;
    }
    // A shadow is wanted as long as there is no framebuffer for it; once CreateFramebuffer has
    // run, the same question is answered with no.
    EXPECT_TRUE(centre->RecreateShadow(data));
    centre->CreateFramebuffer(64);
    EXPECT_FALSE(centre->RecreateShadow(data));
    m_gl.log.clear();
    centre->CreateShadow(data);

    // Every alive tile got its height texture for the pass.
    const std::string c = std::to_string(centre->GetHeightTexture());
    const std::string l = std::to_string(left->GetHeightTexture());
    const std::string b = std::to_string(bottom->GetHeightTexture());
    // Nothing in this test uploads the left tile, so its texture can only come from the pass.
    ASSERT_NE(CElevationData::kNoObject, left->GetHeightTexture());
    EXPECT_EQ((Strings{"bind 0:" + c, "bind 1:" + l, "bind 2:" + c, "bind 3:" + c, "bind 4:" + b, "draw"}),
              std::vector<std::string>(m_gl.log.end() - 6, m_gl.log.end()));
    int32 flags[4];
    program.GetSamplerFlags(flags);
    // One flag for each of the slots 1 to 4, set where a real neighbour was bound.
    EXPECT_EQ((std::vector<int32>{1, 0, 0, 1}), std::vector<int32>(flags, flags + 4));
    // The box width times 0.03125 is 20000, over the 65 - 1 = 64 gaps between samples 312.5, and
    // times the level factor 0.83 it comes to 259.375.
    EXPECT_FLOAT_EQ(float(640000 * 0.03125 / 64 * 0.83f), program.m_resolution.value);
    EXPECT_EQ(1.0f / 65, program.m_texelWidth.value);
    EXPECT_EQ(1.0f / 65, program.m_hitelWidth.value);
    EXPECT_EQ(0.5f / 65, program.m_halfHitelWidth.value);
    // The tile's precision of 3 counts as a power of two, so 255 is divided by 2^3 = 8.
    EXPECT_EQ(255.0f / 8, program.m_bitPrecision.value);
    ASSERT_EQ(1u, m_gl.quads.size());
    // Four corners of x, y, s, t. The pass uses the full 0 to 1 range of the texture, unlike
    // Render further down, which uses the inset rectangle.
    EXPECT_EQ((std::vector<float>{1, -1, 1, 0, 1, 1, 1, 1, -1, -1, 0, 0, -1, 1, 0, 1}), m_gl.quads[0]);
    EXPECT_TRUE(m_gl.ShaderAutoselect()) << "autoselection back on";

    // The tile drawn from its rectangle.
    centre->UploadTile();
    centre->Render(0);
    // Half a texel of a 65-sample tile, 0.5 / 65, the same inset as in
    // OwnTileSpansTheCentresOfItsFirstAndLastTexels.
    const float h = 1.0f / 130, f = 1.0f - h;
    EXPECT_EQ((std::vector<float>{1, -1, f, h, 1, 1, f, f, -1, -1, h, h, -1, 1, h, f}), m_gl.quads.back());
}

TEST_F(ElevationDataTest, NormalProgramThatCannotBeMadeIsAssertedAndThePassGoesOn)
{
    m_gl.shaders.refuse = true;
    auto centre = WithData(TileId(1, 1, 12), Box(0, 0, 100, 100), 3);
    CProgram_NormalShader program(&m_gl, "ElevationNormals");
    program.Init();
    qortest::ScopedCaptureLog log;
    // A null data pointer is asserted and the call returns; it accounts for the first of the three
    // texts below, and the call with real data for the other two.
    centre->CreateShadow(nullptr);
    TElevationRenderData* data = centre->GetRenderData();
    data->pNormalProgram = &program;
    data->tiles[0] = centre;
    centre->CreateShadow(data);
    Strings texts;
    // Cuts everything up to the first bar, so that only the asserted expression is compared.
    for (const std::string& a : qortest::AssertionLines(log))
        texts.push_back(a.substr(a.find('|') + 1));
    EXPECT_EQ((Strings{"pData", "0", "pData->pNormalProgram->Set(m_pWrapperToGL)"}), texts);
}

TEST_F(ElevationDataTest, LostContextForgetsEveryObjectAndTheNextShadowPassGetsFreshOnes)
{
    auto c = WithData(TileId(40, 40, 12), Box(0, 0, 1000, 1000), 4);
    c->UploadTile();
    c->CreateFramebuffer(64);
    const uint32 oldFramebuffer = c->GetShadowFramebuffer();
    ASSERT_TRUE(NCFBOPoolMgr::IsValidId(oldFramebuffer));
    c->m_bUploaded = true;

    // The dead objects go to no one: handing them back would delete, or lend again, ids the new
    // context may already use.
    c->ContextReset();
    EXPECT_EQ(CElevationData::kNoObject, c->GetHeightTexture());
    EXPECT_EQ(CElevationData::kNoObject, c->GetShadowFramebuffer());
    EXPECT_EQ(CElevationData::kNoObject, c->GetShadowTexture());
    EXPECT_FALSE(c->m_bUploaded);
    EXPECT_TRUE(m_gl.deleted.empty());
    EXPECT_TRUE(m_gl.deletedFramebuffers.empty());
    EXPECT_EQ(1u, m_pool->Framebuffers().size());
    EXPECT_TRUE(m_pool->Framebuffers()[0].bLocked) << "the pool keeps the entry until it forgets it itself";
    // The component and the pool each forget their own side. Without this step the pool would
    // still list the framebuffer of the dead context as locked.
    m_pool->ContextReset();

    // With the framebuffer forgotten, the component asks for its shadow again, just as it did
    // before it had one.
    EXPECT_TRUE(c->RecreateShadow(c->GetRenderData()));
    c->CreateFramebuffer(64);
    EXPECT_TRUE(NCFBOPoolMgr::IsValidId(c->GetShadowFramebuffer()));
    EXPECT_NE(oldFramebuffer, c->GetShadowFramebuffer());
    CProgram_NormalShader program(&m_gl, "ElevationNormals");
    program.Init();
    TElevationRenderData* data = c->GetRenderData();
    data->pNormalProgram = &program;
    data->tiles[0] = c;
    c->CreateShadow(data);
    // There was no call of UploadTile after the reset, so the pass itself must have filled the
    // height texture again.
    EXPECT_NE(CElevationData::kNoObject, c->GetHeightTexture()) << "the height texture is made again";
    EXPECT_EQ(1u, m_gl.quads.size());
    EXPECT_TRUE(m_gl.deletedFramebuffers.empty());
}

TEST_F(ElevationDataTest, DestructionGivesEveryPoolObjectBack)
{
    {
        // The inner scope ends the component while the pool is still there to be looked at, which
        // shows that its destructor returns the texture and the framebuffer.
        auto c = WithData(TileId(40, 40, 12), Box(0, 0, 1000, 1000), 4);
        c->UploadTile();
        c->CreateFramebuffer(64);
        EXPECT_EQ(1u, m_pool->Textures().size());
        EXPECT_EQ(1u, m_pool->Framebuffers().size());
    }
    EXPECT_TRUE(m_pool->Textures().empty());
    EXPECT_TRUE(m_pool->Framebuffers().empty());
    EXPECT_EQ(1u, m_gl.unregistered.size());
}

TEST_F(ElevationDataTest, DataGettersOfABorrowingComponentAnswerZeroAfterTheAssertion)
{
    // The samples and the precision of the parent are not zero, so the zeros below cannot have
    // been read from it. These getters answer only for a component's own tile and do not follow
    // m_parent.
    auto parent = WithData(TileId(0, 0, 3), Box(0, 0, 64, 64), 2, {1, 2, 3, 4}, 5);
    auto child = Borrowing(TileId(0, 0, 4), Box(0, 0, 32, 32), parent);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(pz::Vec2<int>(0, 0), child->GetHeightTextureSize());
    EXPECT_EQ(0, child->GetDataPrecision());
    EXPECT_EQ(0, child->GetMinElevation());
    EXPECT_EQ(0, child->GetMaxElevation());
    const Strings lines = qortest::AssertionLines(log);
    // One assertion for each of the four getters, so none of them returns its zero silently.
    ASSERT_EQ(4u, lines.size());
    for (const std::string& a : lines)
        EXPECT_EQ("m_DataPtr", a.substr(a.find('|') + 1));
    EXPECT_EQ(5, parent->GetDataPrecision());
}

} // namespace ElevationData_test
} // namespace
