// The line-pattern atlas: the width column a line takes, its texture coordinates, the atlas
// pixels built from the map scheme's images, and its texture's life on the renderer.
#include <Platform/Math/Envelope.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <support/CVGWriter.h>
#include <support/GlobeRenderRecorder.h>
#include <support/ImageCompare.h>
#include <support/MapSchemeFixture.h>
#include <support/MapTextureScheme.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {
namespace CMapTexture_test {

using qortest::MapTextureScheme;

// Keeps the pixels and parameters of each texture made, and writes down unbinding.
class AtlasRecorder : public qortest::GlobeRenderRecorder {
public:
    // The two fields move apart when a call brings no layer: param follows each LoadTexture,
    // pixels stay those of the last one that had data.
    TTextureParam param;
    std::vector<unsigned char> pixels;
    uint32 LoadTexture(const TTextureParam& p, const void** layers) override
    {
        param = p;
        if (layers && layers[0]) {
            // The data belongs to the caller, so it is copied here, at four bytes a pixel. The
            // copy comes before the base call and is kept whatever id that returns.
            const unsigned char* first = static_cast<const unsigned char*>(layers[0]);
            pixels.assign(first, first + size_t(p.width) * size_t(p.height) * 4);
        }
        return GlobeRenderRecorder::LoadTexture(p, layers);
    }
    using GlobeRenderRecorder::LoadTexture;
    void ResetActiveTexture(TTextureType type) override { Note("ResetActiveTexture(%d)", int(type)); }
    qortest::RgbaImage Image() const
    {
        // Pairs the latest size with the kept pixels, so it describes one texture only if the last
        // load brought data.
        qortest::RgbaImage image;
        image.width = param.width;
        image.height = param.height;
        image.px = pixels;
        return image;
    }
};

// The log lines since the last Take.
std::vector<std::string> Take(AtlasRecorder& r)
{
    std::vector<std::string> out;
    // The swap leaves the log empty, so the next Take starts with the calls made after this one.
    out.swap(r.log);
    return out;
}

// The calls with which a prepare ends once it has a texture, old or new. A prepare that finds the
// atlas already built makes only these. The lists are compared whole, so their order counts too.
std::vector<std::string> Bind(int id)
{
    return {"ResetFlag(32)", "SetFlag(16)", "SetFlag(1)", "SetActiveTextureUnit(1)",
            "SetActiveTexture(" + std::to_string(id) + ")"};
}

// The lines of a build; the first build of an atlas also registers it.
std::vector<std::string> Build(int id, const char* deleted = nullptr, bool registers = false)
{
    // The order is part of what is checked: registering comes first, then the old texture is
    // deleted, and only then is the new one loaded. The texture is cleared from the active slot
    // after loading and bound again by the lines of Bind.
    std::vector<std::string> lines;
    if (registers)
        lines.push_back("RegisterObserver");
    if (deleted)
        lines.push_back(deleted);
    // 512 and 128 are the atlas size that all texture coordinates below are divided by. The format
    // is taken from a default TTextureParam, so the expected line follows that default instead of
    // repeating its value.
    lines.push_back("LoadTexture(512x128 0x" + [] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", unsigned(renderer::IRenderer::TTextureParam().format));
        return std::string(hex);
    }() + " 1/1 1) -> " + std::to_string(id));
    lines.push_back("ResetActiveTexture(0)");
    for (const std::string& line : Bind(id))
        lines.push_back(line);
    return lines;
}

// The lines of the plain texture made in place of a missing atlas (the texture that was active
// put back), then bound.
std::vector<std::string> Plain(int id, int previous)
{
    // Unlike a build of the atlas, this ends its load by setting the previously active id again,
    // not by clearing the slot. With nothing active before, previous is 0.
    std::vector<std::string> lines = {"LoadTexture(1x1 0x" + [] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", unsigned(renderer::IRenderer::TTextureParam().format));
        return std::string(hex);
    }() + " 1/1 1) -> " + std::to_string(id), "SetActiveTexture(" + std::to_string(previous) + ")"};
    for (const std::string& line : Bind(id))
        lines.push_back(line);
    return lines;
}

// GoogleTest makes a new fixture for each test, so every test starts with an empty log and its
// first texture gets id 1.
class CMapTextureTest : public qortest::MapSchemeFixture {
protected:
    // The scheme goes before the platform's memory report.
    void TearDown() override
    {
        m_pScheme.reset();
        MapSchemeFixture::TearDown();
    }
    // Images named in missing are left out of the scheme file; with no argument the scheme is
    // whole. The instance is stored in the fixture and not returned, because ASSERT_TRUE needs a
    // function returning void.
    void Load(const std::set<std::string>& missing = {})
    {
        m_pScheme = LoadInstance(MapTextureScheme::File(missing));
        ASSERT_TRUE(m_pScheme);
    }
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_pScheme;
    // As a member it outlives the atlases, which are locals of the test bodies and call
    // UnregisterObserver on it from their destructors.
    AtlasRecorder m_renderer;
};

// Positions as fractions of the atlas: v is a row over 128, u a column over 512.
struct Coordinates {
    float vStart, vEnd, uStart, uEnd;
};

// The outputs start at -1, so zeros in the result were written by the atlas and are not just what
// was there before.
Coordinates Links(const CMapTexture& atlas, float width, float inset = 0.0f)
{
    Coordinates c{-1, -1, -1, -1};
    atlas.GetLinksTextureCoordinates(width, c.vStart, c.vEnd, c.uStart, c.uEnd, false, inset);
    return c;
}

TEST_F(CMapTextureTest, ColumnByWidthAfterTheFactor)
{
    Load();
    CMapTexture atlas;
    atlas.SetScreenToWorldFactor(1.0f);
    atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
    // The column nearest to the divided width is taken, and a tie goes to the narrower one: 5 lies
    // between 4 and 6 and gives 4, 5.5 gives 6, 36 lies between 32 and 40 and gives 32. Widths
    // beyond the ends take the end columns. The columns stand side by side with the widest at x 0:
    // 48 + 40 = 88 is where the 32 column starts, and the 4 column ends at 238.
    const struct {
        float factor, width;
        int columnWidth, x;
    } cases[] = {
        {1, 4, 4, 234},   {1, 5, 4, 234},    {1, 5.5f, 6, 228}, {1, 6, 6, 228},   {1, 8, 8, 220},
        {1, 12, 12, 208}, {1, 14, 12, 208},  {1, 14.5f, 16, 192}, {1, 20, 20, 172}, {1, 24, 24, 148},
        {1, 28, 28, 120}, {1, 32, 32, 88},   {1, 36, 32, 88},   {1, 40, 40, 48},  {1, 48, 48, 0},
        {1, 100, 48, 0},  {1, 0, 4, 234},
        // The width is divided by the factor first.
        {2, 24, 12, 208}, {2, 10, 4, 234},   {0.5f, 12, 24, 148},
    };
    for (const auto& c : cases) {
        // The factor is read at each query, so changing it needs no new prepare.
        atlas.SetScreenToWorldFactor(c.factor);
        const Coordinates got = Links(atlas, c.width);
        const std::string at = std::to_string(c.width) + " / " + std::to_string(c.factor);
        EXPECT_FLOAT_EQ(got.uStart, c.x / 512.0f) << at;
        EXPECT_FLOAT_EQ(got.uEnd, (c.x + c.columnWidth) / 512.0f) << at;
        // Only the rows above row 24 are used, half as many as the column is wide: width 12 gives
        // rows 18 to 24, width 48 gives 0 to 24.
        EXPECT_FLOAT_EQ(got.vStart, (24 - c.columnWidth / 2) / 128.0f) << at;
        EXPECT_FLOAT_EQ(got.vEnd, 24 / 128.0f) << at;
    }
}

TEST_F(CMapTextureTest, CoordinatesWithInsetAndAsShorts)
{
    Load();
    CMapTexture atlas;
    atlas.SetScreenToWorldFactor(1.0f);
    atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
    Coordinates c = Links(atlas, 12);
    // Exact comparison works here because dividing small whole numbers by 128 or 512 loses nothing
    // in a float.
    EXPECT_EQ(c.vStart, 18 / 128.0f);
    EXPECT_EQ(c.vEnd, 24 / 128.0f);
    EXPECT_EQ(c.uStart, 208 / 512.0f);
    EXPECT_EQ(c.uEnd, 220 / 512.0f);
    // The inset acts differently on the two axes. Across the line both edges move inwards, 208 to
    // 209 and 220 to 219; along it both rows move the same way, 18 to 19 and 24 to 25.
    c = Links(atlas, 12, 1.0f);
    EXPECT_FLOAT_EQ(c.vStart, 19 / 128.0f);
    EXPECT_FLOAT_EQ(c.vEnd, 25 / 128.0f);
    EXPECT_FLOAT_EQ(c.uStart, 209 / 512.0f);
    EXPECT_FLOAT_EQ(c.uEnd, 219 / 512.0f);

    // The inset is not limited to the column: with width 4 and inset 22 the start is 234 + 22 =
    // 256 and the end 238 - 22 = 216, so uEnd comes out left of uStart. The added half matters for
    // the 0.5 case: 32767.5 would be cut to 32767 without it.
    const struct {
        float width, inset;
        unsigned short vStart, vEnd, uStart, uEnd;
    } shorts[] = {
        // 0.140625, 0.1875, 0.40625 and 0.4296875 of 65535, plus a half, truncated.
        {12, 0, 9216, 12288, 26624, 28160},
        // uStart (234 + 22) / 512 is 0.5 exactly.
        {4, 22, 22528, 23552, 32768, 27648},
    };
    for (const auto& s : shorts) {
        unsigned short v0 = 1, v1 = 1, u0 = 1, u1 = 1;
        // With true, the short overload scales the fractions to 65535. The cases with no atlas
        // below pass false.
        atlas.GetLinksTextureCoordinates(s.width, v0, v1, u0, u1, true, s.inset);
        EXPECT_EQ(v0, s.vStart) << s.width;
        EXPECT_EQ(v1, s.vEnd) << s.width;
        EXPECT_EQ(u0, s.uStart) << s.width;
        EXPECT_EQ(u1, s.uEnd) << s.width;
    }

    float u = 0, v = 0;
    // Polygons get a single point, texel 22, 22, which lies inside the 48 wide column.
    atlas.GetPolygonTextureCoordinate(u, v);
    EXPECT_EQ(u, 22 / 512.0f);
    EXPECT_EQ(v, 22 / 128.0f);
    pz::Vec2<float> points[6];
    atlas.GetArrowTextureCoordinates(points);
    // Three pairs, upper row before lower, from left to right; 272 is the middle of 239.5 and
    // 304.5. The arrow lies between the 4 column, which ends at 238, and the patterns, which start
    // at 310.
    const double expected[6][2] = {{239.5, 70.5}, {239.5, 87.5}, {272, 70.5}, {272, 87.5}, {304.5, 70.5}, {304.5, 87.5}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(points[i].x, float(expected[i][0] / 512)) << i;
        EXPECT_EQ(points[i].y, float(expected[i][1] / 128)) << i;
    }
}

TEST_F(CMapTextureTest, NoTextureAnswersZeros)
{
    Load({"links_square_caps"});
    // Without a cap image the atlas binds a plain texture in its place; an unknown cap style
    // binds nothing.
    std::vector<std::string> plain = Plain(1, 0);
    // Registering happens even though the build then fails, and before the plain texture is
    // loaded.
    plain.insert(plain.begin(), "RegisterObserver");
    // A cap style of -1 marks the case that is never prepared at all.
    const struct {
        const char* what;
        int capStyle;
        std::vector<std::string> calls;
    } cases[] = {{"never built", -1, {}}, {"cap image missing", 1, plain}, {"cap style unknown", 3, {}}};
    std::vector<std::string> left; // by the atlases as they go
    for (const auto& c : cases) {
        // The atlas of the pass before was destroyed after that pass took its last lines. What its
        // destructor logged is moved aside here, so it does not count among this case's calls.
        for (const std::string& line : Take(m_renderer))
            left.push_back(line);
        CMapTexture atlas;
        atlas.SetScreenToWorldFactor(1.0f);
        if (c.capStyle >= 0)
            atlas.PrepareMapTexture(&m_renderer, c.capStyle, 0, 0);
        // The inset of 1 must not show either: without an atlas the answer is plain zero, not zero
        // moved by the inset.
        const Coordinates f = Links(atlas, 12, 1.0f);
        EXPECT_EQ(f.vStart, 0.0f) << c.what;
        EXPECT_EQ(f.vEnd, 0.0f) << c.what;
        EXPECT_EQ(f.uStart, 0.0f) << c.what;
        EXPECT_EQ(f.uEnd, 0.0f) << c.what;
        unsigned short s[4] = {1, 1, 1, 1};
        atlas.GetLinksTextureCoordinates(12, s[0], s[1], s[2], s[3], false, 0);
        // The bitwise or is zero only if all four values are.
        EXPECT_EQ(s[0] | s[1] | s[2] | s[3], 0) << c.what;
        pz::Vec2<float> points[6];
        atlas.GetArrowTextureCoordinates(points);
        EXPECT_EQ(points[5].x, 0.0f) << c.what;
        EXPECT_EQ(Take(m_renderer), c.calls) << c.what;
        // Made once: later prepares bind it again.
        if (c.capStyle == 1) {
            atlas.PrepareMapTexture(&m_renderer, c.capStyle, 0, 0);
            EXPECT_EQ(Take(m_renderer), Bind(1));
            // The plain texture is owned by the atlas like a real one, so destroying deletes it.
            atlas.DestroyMapTexture();
            EXPECT_EQ(Take(m_renderer), std::vector<std::string>({"DeleteTexture(1)"}));
        }
    }
    // Only the atlas that looked for its cap image listens to the renderer.
    for (const std::string& line : Take(m_renderer))
        left.push_back(line);
    EXPECT_EQ(left, std::vector<std::string>({"UnregisterObserver"}));
}

// A rebuild that finds no cap image drops the atlas the queries read: its texture is gone.
TEST_F(CMapTextureTest, FailedRebuildAnswersZeros)
{
    Load({"links_square_caps"});
    CMapTexture atlas;
    atlas.SetScreenToWorldFactor(1.0f);
    // Style 0 does not use the missing image, so the first build succeeds and gives the rebuild
    // something to lose.
    atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
    EXPECT_EQ(Links(atlas, 12).uStart, 208 / 512.0f);
    Take(m_renderer);
    atlas.PrepareMapTexture(&m_renderer, 1, 0, 0);
    // The atlas texture 1 is deleted before the plain one is loaded as 2.
    std::vector<std::string> failed = Plain(2, 1);
    failed.insert(failed.begin(), "DeleteTexture(1)");
    EXPECT_EQ(Take(m_renderer), failed);
    const Coordinates c = Links(atlas, 12);
    EXPECT_EQ(c.vStart, 0.0f);
    EXPECT_EQ(c.vEnd, 0.0f);
    EXPECT_EQ(c.uStart, 0.0f);
    EXPECT_EQ(c.uEnd, 0.0f);
    atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
    // No delete line comes first: the plain texture 2 is not dropped when a real atlas is built
    // again.
    EXPECT_EQ(Take(m_renderer), Build(3));
}

TEST_F(CMapTextureTest, AtlasPixelsFromTheSchemeImages)
{
    Load();
    CMapTexture atlas;
    // No screen factor is set, as the pixels do not depend on it.
    atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
    EXPECT_EQ(m_renderer.param.type, renderer::IRenderer::ETex_2D);
    EXPECT_EQ(m_renderer.param.wrapS, renderer::IRenderer::EWrap_ClampToEdge);
    EXPECT_EQ(m_renderer.param.wrapT, renderer::IRenderer::EWrap_Repeat);
    EXPECT_EQ(m_renderer.param.minFilter, renderer::IRenderer::EFilter_Linear);
    EXPECT_EQ(m_renderer.param.magFilter, renderer::IRenderer::EFilter_Linear);
    EXPECT_EQ(m_renderer.param.noMipmaps, 1);
    EXPECT_TRUE(qortest::ImagesMatch(m_renderer.Image(), MapTextureScheme::Atlas(0), 0, "round"));

    // The square caps replace the round ones; their red differs by one.
    atlas.PrepareMapTexture(&m_renderer, 1, 0, 0);
    EXPECT_TRUE(qortest::ImagesMatch(m_renderer.Image(), MapTextureScheme::Atlas(1), 0, "square"));
}

// The dash column: rows of dash x f from 0 and from gap x f + dash x f, f = 96 / (2 (dash + gap)),
// the patterns right of it.
TEST_F(CMapTextureTest, DashColumnBesideTheCaps)
{
    Load();
    const struct {
        int dash, gap;
        // The four numbers are the start and end rows of two stripes. Two periods fill the 96
        // rows: for dash 2 and gap 1, f is 96 / 6 = 16, so the first stripe covers 0 to 32, and
        // the second starts at 16 + 32 = 48 and ends at 80.
        MapTextureScheme::DashRows rows;
    } cases[] = {
        {2, 1, {0, 32, 48, 80}},  // f 16
        {1, 2, {0, 16, 48, 64}},  // f 16
        {5, 2, {0, 34, 47, 81}},  // f 6.857: 34.29 and 13.71 + 34.29 truncated apart
        {0, 3, {0, 0, 0, 0}},     // no stripes
    };
    for (const auto& c : cases) {
        CMapTexture atlas;
        atlas.PrepareMapTexture(&m_renderer, 0, c.dash, c.gap);
        const std::string name = "dash" + std::to_string(c.dash) + "gap" + std::to_string(c.gap);
        EXPECT_TRUE(qortest::ImagesMatch(m_renderer.Image(), MapTextureScheme::Atlas(0, {}, &c.rows), 0, name));
        pz::Envelope<float> e;
        atlas.GetTextureCoordinatesByType(CMapTexture::ETextureConstruction, e);
        // The column takes 20 texels, moving the first pattern from 310 to 330. A gap alone is
        // enough for that, as the case with dash 0 shows.
        EXPECT_EQ(e.left, 330 / 512.0f) << name;
    }
}

TEST_F(CMapTextureTest, PatternEnvelopesByType)
{
    // Lies outside the 0 to 1 range of real coordinates, so an envelope still holding it was not
    // written.
    const float none = -7.0f;
    // The patterns are packed from 310 in the order of their types, 32, 24 and 16 wide. A missing
    // one leaves no hole: without link_construction the bridge pattern moves from 342 to 310.
    const struct {
        const char* missing;
        float left[3], right[3];
    } cases[] = {
        {"", {310, 342, 366}, {342, 366, 382}},
        {"link_construction", {none, 310, 334}, {none, 334, 350}},
        {"bridge_construction", {310, none, 342}, {342, none, 358}},
        {"pedestrian", {310, 342, none}, {342, 366, none}},
    };
    for (const auto& c : cases) {
        Load({c.missing});
        CMapTexture atlas;
        atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
        for (int type = 0; type < 3; ++type) {
            pz::Envelope<float> e(none);
            atlas.GetTextureCoordinatesByType(CMapTexture::TTextureType(type), e);
            const std::string at = std::string(c.missing) + " type " + std::to_string(type);
            if (c.left[type] == none) {
                EXPECT_EQ(e.left, none) << at;
                EXPECT_EQ(e.bottom, none) << at;
                continue;
            }
            EXPECT_EQ(e.left, c.left[type] / 512) << at;
            EXPECT_EQ(e.right, c.right[type] / 512) << at;
            EXPECT_EQ(e.top, 0.0f) << at;
            EXPECT_EQ(e.bottom, (type == 2 ? 32 : 96) / 128.0f) << at;
        }
        pz::Envelope<float> e(none);
        atlas.GetTextureCoordinatesByType(CMapTexture::TTextureType(3), e);
        EXPECT_EQ(e.left, none) << "an unknown type leaves the envelope";
        // Releases this instance before the next Load; assigning over it would create the new one
        // while the old still lives.
        m_pScheme.reset();
    }
}

// Vector patterns take their size from the request: the cap image's height for the construction
// patterns, 32 for the pedestrian one.
TEST_F(CMapTextureTest, VectorPatternsAtTheirHeights)
{
    const auto vector = [](float width, float height) {
        qortest::CvgWriter image(0);
        image.Size(width, height).FillRect(0, 0, width, height, 0xFF336699u).End();
        const qortest::CvgWriter::Bytes bytes = image.Image();
        return std::string(bytes.begin(), bytes.end());
    };
    // Widths scale with the heights: 10x30 drawn 96 high is 32 wide, 5x30 is 16 wide, and 10x20
    // drawn 32 high is 16 wide. That gives the edges 310, 342, 358 and 374 below.
    m_pScheme = LoadInstance(MapTextureScheme::File({}, {{"link_construction", vector(10, 30)},
                                                         {"bridge_construction", vector(5, 30)},
                                                         {"pedestrian", vector(10, 20)}}));
    ASSERT_TRUE(m_pScheme);
    CMapTexture atlas;
    atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
    const struct {
        CMapTexture::TTextureType type;
        float left, right, bottom;
    } cases[] = {{CMapTexture::ETextureConstruction, 310, 342, 96},
                 {CMapTexture::ETextureBridgeConstruction, 342, 358, 96},
                 {CMapTexture::ETexturePedestrian, 358, 374, 32}};
    for (const auto& c : cases) {
        pz::Envelope<float> e;
        atlas.GetTextureCoordinatesByType(c.type, e);
        EXPECT_EQ(e.left, c.left / 512) << c.type;
        EXPECT_EQ(e.right, c.right / 512) << c.type;
        EXPECT_EQ(e.bottom, c.bottom / 128) << c.type;
    }
}

// One atlas rebuilt over and over keeps what it decoded and its image between builds: each build
// still has the pixels and layout of a fresh atlas, after a dash column, after the other caps,
// and after the scheme's file changed under it (a new instance, or the live one loaded again).
TEST_F(CMapTextureTest, RebuildsMatchAFreshAtlasAcrossStylesAndSchemeLoads)
{
    const auto fresh = [this](int cap, int dash, int gap) {
        // A recorder of its own keeps these calls out of m_renderer, whose last image is being
        // compared. It is declared before the atlas so that it is still there when the atlas
        // unregisters.
        AtlasRecorder recorder;
        CMapTexture atlas;
        atlas.PrepareMapTexture(&recorder, cap, dash, gap);
        pz::Envelope<float> e(-7.0f);
        atlas.GetTextureCoordinatesByType(CMapTexture::ETexturePedestrian, e);
        return std::make_pair(recorder.Image(), e);
    };
    const auto check = [&](CMapTexture& atlas, int cap, int dash, int gap, const std::string& at) {
        atlas.PrepareMapTexture(&m_renderer, cap, dash, gap);
        const auto expected = fresh(cap, dash, gap);
        EXPECT_TRUE(qortest::ImagesMatch(m_renderer.Image(), expected.first, 0, at)) << at;
        // Starts from the same value as in fresh, so when the scheme has no pedestrian pattern
        // both envelopes stay untouched and still compare equal.
        pz::Envelope<float> e(-7.0f);
        atlas.GetTextureCoordinatesByType(CMapTexture::ETexturePedestrian, e);
        EXPECT_EQ(e.left, expected.second.left) << at;
        EXPECT_EQ(e.right, expected.second.right) << at;
    };
    Load();
    CMapTexture atlas;
    // The dash column is built first so that any stripes left in the kept image would show in the
    // build without dashes.
    atlas.PrepareMapTexture(&m_renderer, 0, 2, 1);
    atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
    EXPECT_TRUE(qortest::ImagesMatch(m_renderer.Image(), MapTextureScheme::Atlas(0), 0, "after dashes"));
    // Each style differs from the one before it, starting from 0, so every step rebuilds; style 1
    // comes round twice to go through what was kept from its first build.
    for (int cap : {1, 0, 2, 1})
        check(atlas, cap, 0, 0, "cap " + std::to_string(cap));

    // Other images under the same names: a wider construction pattern, no pedestrian one.
    qortest::CvgWriter wide(0);
    // At 96 rows this pattern is 64 wide instead of 32, so the pixels right of it move as well.
    wide.Size(20, 30).FillRect(0, 0, 20, 30, 0xFF336699u).End();
    const qortest::CvgWriter::Bytes bytes = wide.Image();
    const std::string other =
        MapTextureScheme::File({"pedestrian"}, {{"link_construction", std::string(bytes.begin(), bytes.end())}});
    m_pScheme.reset();
    Load({"links_no_caps"});
    check(atlas, 1, 0, 0, "new instance");
    atlas.SetScreenToWorldFactor(1.0f);
    // Style 2 was built from the first file in the loop above, so its image had been decoded once
    // already.
    atlas.PrepareMapTexture(&m_renderer, 2, 0, 0);
    EXPECT_EQ(Links(atlas, 12).uEnd, 0.0f) << "caps the new file lacks are not kept from the old one";
    // The instance stays the same object while its contents change, so comparing the instance
    // alone would not reveal the new file.
    ASSERT_TRUE(m_pScheme->Init(SchemeFile(other, "Other.proto").c_str()));
    check(atlas, 0, 0, 0, "loaded again");
    check(atlas, 1, 0, 0, "loaded again, square caps");
    atlas.DestroyMapTexture();
}

TEST_F(CMapTextureTest, TextureLifeOnTheRenderer)
{
    Load();
    {
        // The inner scope ends the atlas before the last checks, which look at what its destructor
        // did.
        CMapTexture atlas;
        atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
        EXPECT_EQ(Take(m_renderer), Build(1, nullptr, true));
        ASSERT_EQ(m_renderer.observers.size(), 1u);
        EXPECT_EQ(m_renderer.observers[0], &atlas);

        // Built: only bound again, also for another gap length.
        atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
        atlas.PrepareMapTexture(&m_renderer, 0, 0, 5);
        std::vector<std::string> twice = Bind(1);
        const std::vector<std::string> again = Bind(1);
        twice.insert(twice.end(), again.begin(), again.end());
        EXPECT_EQ(Take(m_renderer), twice);

        // Each change of cap style or dash length deletes the texture and builds another.
        atlas.PrepareMapTexture(&m_renderer, 1, 0, 0);
        EXPECT_EQ(Take(m_renderer), Build(2, "DeleteTexture(1)"));
        atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
        EXPECT_EQ(Take(m_renderer), Build(3, "DeleteTexture(2)"));
        atlas.PrepareMapTexture(&m_renderer, 0, 4, 4);
        EXPECT_EQ(Take(m_renderer), Build(4, "DeleteTexture(3)"));
        atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
        EXPECT_EQ(Take(m_renderer), Build(5, "DeleteTexture(4)"));

        // An unknown cap style leaves the atlas alone.
        atlas.PrepareMapTexture(&m_renderer, 3, 0, 0);
        EXPECT_TRUE(Take(m_renderer).empty());
        EXPECT_NE(Links(atlas, 12).uEnd, 0.0f);

        // Clears the slot on unit 1 and makes unit 0 active again; the texture itself is kept.
        atlas.UnprepareMapTexture(&m_renderer);
        EXPECT_EQ(Take(m_renderer), std::vector<std::string>({"SetActiveTextureUnit(1)", "ResetActiveTexture(0)",
                                                              "SetActiveTextureUnit(0)"}));

        // A lost context: the id is forgotten, not deleted, and the same arguments build again.
        atlas.ContextReset();
        EXPECT_TRUE(Take(m_renderer).empty());
        EXPECT_EQ(Links(atlas, 12).uEnd, 0.0f);
        atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
        // Building after a reset does not register again: the atlas stays an observer from its
        // first build until it is destroyed.
        EXPECT_EQ(Take(m_renderer), Build(6));

        atlas.DestroyMapTexture();
        EXPECT_EQ(Take(m_renderer), std::vector<std::string>({"DeleteTexture(6)"}));
        EXPECT_EQ(Links(atlas, 12).uEnd, 0.0f);
        // With no texture left there is nothing to delete; further down the same call on a built
        // atlas deletes texture 7.
        atlas.ResetMapTexture();
        EXPECT_TRUE(Take(m_renderer).empty());
        atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
        EXPECT_EQ(Take(m_renderer), Build(7));
        atlas.ResetMapTexture();
        EXPECT_EQ(Take(m_renderer), std::vector<std::string>({"DeleteTexture(7)"}));
        atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
        EXPECT_EQ(Take(m_renderer), Build(8));
        // Still one entry after eight builds.
        EXPECT_EQ(m_renderer.observers.size(), 1u);
    }
    // The destructor unregisters and leaves the texture to the renderer.
    EXPECT_EQ(Take(m_renderer), std::vector<std::string>({"UnregisterObserver"}));
    EXPECT_TRUE(m_renderer.observers.empty());
}

TEST_F(CMapTextureTest, RefusedTextureBindsNothing)
{
    Load();
    CMapTexture atlas;
    atlas.SetScreenToWorldFactor(1.0f);
    // Refuses the atlas and also the plain texture that would stand in for it, so the prepare ends
    // with nothing to bind.
    m_renderer.refuseTextures = true;
    atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
    // The plain texture is refused too: unit 1 is left alone.
    EXPECT_TRUE(m_renderer.Of("SetActiveTextureUnit").empty());
    EXPECT_TRUE(m_renderer.Of("SetFlag").empty());
    EXPECT_EQ(Links(atlas, 12).uEnd, 0.0f);
    // The next prepare tries again.
    m_renderer.refuseTextures = false;
    // Drops the lines of the refused attempt, among them the registration, which is why the build
    // below is expected without it. The id is still 1, as refused loads used none up.
    Take(m_renderer);
    atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
    EXPECT_EQ(Take(m_renderer), Build(1));
}

// Rounds up to a power of two, unless the value exceeds the lower power by no more than that power
// shifted right. For shift 2 and 256 the allowance is 64, so 320 stays at 256 and 321 goes to 512.
// Shift 0 means no allowance, so 257 goes to 512, and 0 gives 1.
TEST(CMapTextureRounding, PowerOfTwoWithTolerance)
{
    const struct {
        int v;
        unsigned shift;
        int expected;
    } cases[] = {{300, 2, 256}, {300, 0, 512}, {320, 2, 256}, {321, 2, 512}, {256, 0, 256}, {257, 0, 512},
                 {257, 1, 256}, {384, 1, 256}, {385, 1, 512}, {1, 0, 1},     {96, 0, 128},  {0, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CMapTexture::roundPoT(c.v, c.shift), c.expected) << c.v << " >> " << c.shift;
}

// Both factors start at zero and are stored independently: 3.5 and 0.25 are not reciprocals, and
// setting one leaves the other as it was. Neither a renderer nor a scheme is needed.
TEST(CMapTextureFactors, KeptForTheLayers)
{
    CMapTexture atlas;
    EXPECT_EQ(atlas.GetWorldToScreenFactor(), 0.0f);
    EXPECT_EQ(atlas.GetScreenToWorldFactor(), 0.0f);
    atlas.SetWorldToScreenFactor(3.5f);
    atlas.SetScreenToWorldFactor(0.25f);
    EXPECT_EQ(atlas.GetWorldToScreenFactor(), 3.5f);
    EXPECT_EQ(atlas.GetScreenToWorldFactor(), 0.25f);
}

} // namespace CMapTexture_test
} // namespace
