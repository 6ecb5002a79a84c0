// The turn arrow element: its points from the provider's polyline, its two heads against
// hand-computed points, and its drawing (order, colours, flags, strips and texture coordinates)
// over a recording renderer.
#include <Sphere/Layers/TurnArrowElement.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/SphereViewState.h>
#include <support/CaptureLog.h>
#include <support/GlobeRenderRecorder.h>
#include <support/LayerFactoryFakes.h>
#include <support/MapTextureAtlasFixture.h>
#include <support/PlatformFixture.h>
#include <support/TurnArrowMargins.h>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace TurnArrowElement_test {

using V = pz::Vec2<int>;
using Head = std::array<V, 6>;
constexpr int kNo = 0x7FFFFFFF;

pz::vector<V> Points(std::initializer_list<V> list)
{
    pz::vector<V> v;
    for (const V& p : list)
        v.push_back(p);
    return v;
}

Head HeadOf(const pz::Vec2<int>* p) { return {p[0], p[1], p[2], p[3], p[4], p[5]}; }

std::string Text(const Head& h)
{
    std::string s;
    for (const V& p : h)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// Writes down colours and strips in the recorder's log, with the flags each strip met.
class ArrowRecorder : public qortest::GlobeRenderRecorder {
public:
    struct Strip {
        std::vector<pz::Vec2<float>> positions, tex;
        bool textured, textureAlpha;
    };
    std::vector<Strip> strips;

    void SetColor(renderer::TColor c) override
    {
        GlobeRenderRecorder::SetColor(c);
        Note("SetColor(0x%08x)", unsigned(c.value));
    }
    using GlobeRenderRecorder::DrawTriangleStrip;
    void DrawTriangleStrip(const TPolygonUnpacked_2D& p) override
    {
        Strip s;
        for (int32 i = 0; i < p.vertexCount; ++i) {
            s.positions.emplace_back(p.positions[2 * i], p.positions[2 * i + 1]);
            if (p.texCoords)
                s.tex.emplace_back(p.texCoords[2 * i], p.texCoords[2 * i + 1]);
        }
        s.textured = IsFlagSet(16);
        s.textureAlpha = IsFlagSet(32);
        strips.push_back(s);
        Note("Strip(%d)", int(p.vertexCount));
    }
    // The log's colour, strip and depth-test entries, in order.
    std::vector<std::string> Drawing() const
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.rfind("SetColor", 0) == 0 || line.rfind("Strip", 0) == 0 || line == "SetFlag(4)")
                out.push_back(line);
        return out;
    }
};

class TurnArrowElementTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_creator.SetCosArcMedian(1.0f);
    }
    // An element of the given arrow points (no lead, the given trail) and widths.
    CTurnArrowElement Make(std::initializer_list<V> arrow, float inner, float outer, V trail = V(kNo, kNo))
    {
        CTurnArrowElement e(&m_creator, &m_texture);
        pz::vector<V> points;
        points.push_back(V(kNo, kNo));
        for (const V& p : arrow)
            points.push_back(p);
        points.push_back(trail);
        EXPECT_TRUE(e.Create(points));
        e.SetInnerWidth(inner);
        e.SetOutterWidth(outer);
        return e;
    }

    CMarginPointsCreator m_creator;
    CMapTexture m_texture;
};

// ---- Create, Destroy, copy ----

TEST_F(TurnArrowElementTest, CreateKeepsTheInnerPointsAndTheirBoxAndStripsTheHints)
{
    CTurnArrowElement e(&m_creator, &m_texture);
    pz::vector<V> points = Points({{1, 2}, {100, 50}, {40, 300}, {-20, 90}, {7, 8}});
    ASSERT_TRUE(e.Create(points));
    ASSERT_EQ(points.size(), 3u) << "the vector passed in loses its first and last element";
    EXPECT_EQ(points[0], V(100, 50));
    EXPECT_EQ(points[2], V(-20, 90));
    ASSERT_EQ(e.GetPointCount(), 3);
    EXPECT_EQ(e.GetPoints()[1], V(40, 300));
    EXPECT_EQ(e.GetLeadPoint(), V(1, 2));
    EXPECT_EQ(e.GetTrailPoint(), V(7, 8));
    const pz::Envelope<int>& box = e.GetEnvelope();
    EXPECT_EQ(box.left, -20);
    EXPECT_EQ(box.top, 50);
    EXPECT_EQ(box.right, 100);
    EXPECT_EQ(box.bottom, 300);

    pz::vector<V> three = Points({{kNo, kNo}, {5, 6}, {kNo, kNo}});
    ASSERT_TRUE(e.Create(three)) << "lead, one point, trail";
    EXPECT_EQ(e.GetPointCount(), 1);
    EXPECT_EQ(e.GetPoints()[0], V(5, 6));

    e.Destroy();
    EXPECT_EQ(e.GetPointCount(), 0);
    EXPECT_EQ(e.GetEnvelope().left, kNo);
    EXPECT_EQ(e.GetEnvelope().top, kNo);
    EXPECT_EQ(e.GetEnvelope().right, kNo);
    EXPECT_EQ(e.GetEnvelope().bottom, kNo);
    EXPECT_TRUE(e.GetPolygon().empty());
}

// Below one arrow point, and beyond what the 16-bit count holds (65,537 points would be counted
// as 1 and copied whole), Create refuses with its log.
TEST_F(TurnArrowElementTest, CreateRefusesNoPointAndMoreThanTheCountHolds)
{
    struct Case {
        size_t arrowPoints;
        bool ok;
    };
    const Case cases[] = {{0, false}, {1, true}, {65535, true}, {65536, false}, {65537, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrowPoints);
        CTurnArrowElement e(&m_creator, &m_texture);
        pz::vector<V> points;
        points.push_back(V(kNo, kNo));
        for (size_t i = 0; i < c.arrowPoints; ++i)
            points.push_back(V(int(i), int(i % 7)));
        points.push_back(V(kNo, kNo));
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(e.Create(points), c.ok);
        EXPECT_EQ(log.Matching("<Sphere><").size(), c.ok ? 0u : 1u);
        if (!c.ok) {
            EXPECT_EQ(log.Matching("> Memory allocation error!").size(), 1u);
            EXPECT_EQ(e.GetPointCount(), 0);
            EXPECT_EQ(e.GetEnvelope().left, kNo);
        } else {
            EXPECT_EQ(size_t(e.GetPointCount()), c.arrowPoints);
            EXPECT_EQ(e.GetPoints()[c.arrowPoints - 1], V(int(c.arrowPoints - 1), int((c.arrowPoints - 1) % 7)));
        }
    }
}

TEST_F(TurnArrowElementTest, ACopyOwnsItsPointsAndOutline)
{
    ArrowRecorder r;
    CTurnArrowElement* original = new CTurnArrowElement(Make({{0, 0}, {1000, 0}}, 1, 2));
    original->SetInnerColor(0x11223344);
    original->ComputeArrowPoints(true);
    original->Render(&r, nullptr, pz::Envelope<int>(0, 0, 4096, 4096, false));
    CTurnArrowElement copy(*original);
    EXPECT_NE(copy.GetPoints(), original->GetPoints());
    const pz::vector<V> outline = original->GetPolygon();
    ASSERT_FALSE(outline.empty());
    // The original drawn again wider, then gone: the copy keeps what it had.
    original->SetOutterWidth(5);
    original->Render(&r, nullptr, pz::Envelope<int>(0, 0, 4096, 4096, false));
    EXPECT_NE(original->GetPolygon()[0], outline[0]);
    delete original;
    ASSERT_EQ(copy.GetPointCount(), 2);
    EXPECT_EQ(copy.GetPoints()[1], V(1000, 0));
    ASSERT_EQ(copy.GetPolygon().size(), outline.size());
    EXPECT_EQ(copy.GetPolygon()[0], outline[0]);
    EXPECT_EQ(Text(HeadOf(copy.GetOuterHead())), Text(HeadOf(copy.GetArrowEnvelope().data())));
    EXPECT_EQ(copy.GetArrowEnvelope()[2], V(1122, 0));
}

// ---- Heads ----

// Worked by hand: B = E + d scaled to 32 wi, axis a = d scaled to 45.12 w, wings of
// 180.48 wi (less 64 (outer - inner) inside, never below 0) back at 45 degrees from the tip,
// 64 w thick.
TEST_F(TurnArrowElementTest, HeadsMatchHandComputedPoints)
{
    struct Case {
        const char* name;
        float cosine;
        V P, E, trail;
        float inner, outer;
        Head innerHead, outerHead;
    };
    const V none(kNo, kNo);
    const Case cases[] = {
        // tip 32 + 45.12 beyond E; the outer head's wings 64 longer.
        {"east", 1.0f, {0, 0}, {1000, 0}, none, 1, 2,
         {{{995, 82}, {950, 37}, {1077, 0}, {987, 0}, {995, -82}, {950, -37}}},
         {{{994, 128}, {903, 37}, {1122, 0}, {942, 0}, {994, -128}, {903, -37}}}},
        // x differences widened by 1 / cosine: B at 64, tip 90 further.
        {"east at cosine 0.5", 0.5f, {0, 0}, {1000, 0}, none, 1, 2,
         {{{989, 82}, {898, 37}, {1154, 0}, {974, 0}, {989, -82}, {898, -37}}},
         {{{989, 128}, {808, 37}, {1244, 0}, {884, 0}, {989, -128}, {808, -37}}}},
        {"north at cosine 0.5", 0.5f, {0, 0}, {0, 1000}, none, 1.5f, 2.5f,
         {{{-292, 970}, {-156, 902}, {0, 1116}, {0, 980}, {292, 970}, {156, 902}}},
         {{{-383, 970}, {-157, 857}, {0, 1161}, {0, 935}, {383, 970}, {157, 857}}}},
        // A trail point nearer E than P: the head points from P at it.
        {"toward the trail point", 1.0f, {0, 0}, {1000, 0}, {1000, 100}, 1, 1,
         {{{937, 121}, {896, 71}, {1077, 7}, {987, -1}, {963, -133}, {913, -92}}},
         {{{937, 121}, {896, 71}, {1077, 7}, {987, -1}, {963, -133}, {913, -92}}}},
        // A trail point nearer P than E, or on P: the last segment rules.
        {"trail point behind", 1.0f, {0, 0}, {1000, 0}, {-500, 0}, 1, 1,
         {{{949, 128}, {904, 83}, {1077, 0}, {987, 0}, {949, -128}, {904, -83}}},
         {{{949, 128}, {904, 83}, {1077, 0}, {987, 0}, {949, -128}, {904, -83}}}},
        {"trail point on P", 1.0f, {0, 0}, {1000, 0}, {0, 0}, 1, 1,
         {{{949, 128}, {904, 83}, {1077, 0}, {987, 0}, {949, -128}, {904, -83}}},
         {{{949, 128}, {904, 83}, {1077, 0}, {987, 0}, {949, -128}, {904, -83}}}},
        // An outline more than 2.82 times the fill wider than the fill: the inner wings shrink to
        // their thickness at the tip instead of turning ahead of it.
        {"outline far wider than the fill", 1.0f, {0, 0}, {1000, 0}, none, 1, 5,
         {{{1077, 0}, {1032, -45}, {1077, 0}, {987, 0}, {1077, 0}, {1032, 45}}},
         {{{1130, 128}, {904, -98}, {1258, 0}, {806, 0}, {1130, -128}, {904, 98}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_creator.SetCosArcMedian(c.cosine);
        CTurnArrowElement e = Make({{-3000, -3000}, c.P, c.E}, c.inner, c.outer, c.trail);
        EXPECT_EQ(Text(HeadOf(e.GetArrowEnvelope().data())), Text(Head{}))
            << "six (0, 0) points before the first computation";
        e.ComputeArrowPoints(true);
        e.ComputeArrowPoints(false);
        EXPECT_EQ(Text(HeadOf(e.GetInnerHead())), Text(c.innerHead));
        EXPECT_EQ(Text(HeadOf(e.GetOuterHead())), Text(c.outerHead));
        EXPECT_EQ(Text(HeadOf(e.GetArrowEnvelope().data())), Text(c.outerHead));
    }
}

// Without a direction (one point) or a width the head collapses onto the last point.
TEST_F(TurnArrowElementTest, AHeadWithoutAxisCollapsesOntoTheLastPointAndIsNotDrawn)
{
    struct Case {
        const char* name;
        std::vector<V> arrow;
        float inner, outer;
        int strips; // what Render draws
        int heads;  // of them, six-point heads
    };
    const Case cases[] = {
        {"one point", {{500, 500}}, 1, 2, 0, 0},
        {"outline width 0", {{0, 0}, {500, 500}}, 1, 0, 2, 1}, // the fill shaft and head only
        {"both widths 0", {{0, 0}, {500, 500}}, 0, 0, 0, 0},
        {"last segment of length 0", {{500, 500}, {500, 500}}, 1, 2, 2, 0}, // the two shafts only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTurnArrowElement e(&m_creator, &m_texture);
        pz::vector<V> points;
        points.push_back(V(kNo, kNo));
        for (const V& p : c.arrow)
            points.push_back(p);
        points.push_back(V(kNo, kNo));
        ASSERT_TRUE(e.Create(points));
        e.SetInnerWidth(c.inner);
        e.SetOutterWidth(c.outer);
        e.ComputeArrowPoints(true);
        e.ComputeArrowPoints(false);
        const Head last{{c.arrow.back(), c.arrow.back(), c.arrow.back(), c.arrow.back(), c.arrow.back(), c.arrow.back()}};
        EXPECT_EQ(Text(HeadOf(e.GetOuterHead())), Text(last));
        if (c.inner == 0 || c.arrow.size() < 2 || c.arrow[0] == c.arrow[1]) {
            EXPECT_EQ(Text(HeadOf(e.GetInnerHead())), Text(last));
        }
        ArrowRecorder r;
        e.Render(&r, nullptr, pz::Envelope<int>(0, 0, 1000, 1000, false));
        EXPECT_EQ(int(r.strips.size()), c.strips);
        int heads = 0;
        for (const ArrowRecorder::Strip& s : r.strips)
            heads += s.positions.size() == 6u;
        EXPECT_EQ(heads, c.heads);
    }
}

TEST_F(TurnArrowElementTest, EqualWidthsGiveEqualHeads)
{
    CTurnArrowElement e = Make({{0, 0}, {700, 300}, {900, 1300}}, 1.75f, 1.75f);
    e.ComputeArrowPoints(true);
    e.ComputeArrowPoints(false);
    EXPECT_EQ(Text(HeadOf(e.GetInnerHead())), Text(HeadOf(e.GetOuterHead())));
    EXPECT_NE(e.GetInnerHead()[2], e.GetInnerHead()[3]);
}

// ---- Drawing ----

class TurnArrowDrawingTest : public qortest::MapTextureAtlasTest {
protected:
    void SetUp() override
    {
        MapTextureAtlasTest::SetUp();
        ASSERT_TRUE(PrepareAtlas(m_atlas));
        m_creator.SetCosArcMedian(1.0f);
    }
    CTurnArrowElement Make(float inner, float outer)
    {
        CTurnArrowElement e(&m_creator, &m_atlas);
        pz::vector<V> points = Points({{kNo, kNo}, {1000, 1000}, {3000, 1000}, {3000, 2500}, {kNo, kNo}});
        EXPECT_TRUE(e.Create(points));
        e.SetInnerWidth(inner);
        e.SetOutterWidth(outer);
        e.SetInnerColor(int(0xFF0000FFu));
        e.SetOutterColor(int(0xFF00FF00u));
        return e;
    }
    // What the creator gives for the arrow's points at a width.
    std::vector<V> Margin(const CTurnArrowElement& e, float width)
    {
        return qortest::TurnArrowMargins(m_creator, e, width);
    }

    void TearDown() override
    {
        // The atlas keeps its last build's images on the platform's heap: it goes before the
        // platform stops.
        m_optAtlas.reset();
        MapTextureAtlasTest::TearDown();
    }
    std::optional<CMapTexture> m_optAtlas{std::in_place};
    CMapTexture& m_atlas = *m_optAtlas;
    CMarginPointsCreator m_creator;
    ArrowRecorder m_recorder;
    const pz::Envelope<int> m_tile{512, 256, 4608, 4352, false};
};

TEST_F(TurnArrowDrawingTest, OutlineThenFillEachShaftThenHeadWithItsColourSetAgain)
{
    CTurnArrowElement e = Make(1, 2);
    e.ComputeArrowPoints(true);
    e.ComputeArrowPoints(false);
    e.Render(&m_recorder, nullptr, m_tile);
    const size_t shaft = Margin(e, 2).size();
    ASSERT_GE(shaft, 8u);
    const std::vector<std::string> expected = {
        "SetColor(0xff00ff00)", "Strip(" + std::to_string(shaft) + ")", "SetColor(0xff00ff00)", "Strip(6)",
        "SetColor(0xff0000ff)", "Strip(" + std::to_string(shaft) + ")", "SetColor(0xff0000ff)", "Strip(6)"};
    EXPECT_EQ(m_recorder.Drawing(), expected) << "no depth test on a flat map";

    // Shafts at their widths and heads as computed, relative to the tile, with the arrow's
    // texture coordinates on the heads.
    ASSERT_EQ(m_recorder.strips.size(), 4u);
    const auto relative = [&](const V& p) {
        return pz::Vec2<float>(float(p.x - m_tile.left), float(p.y - m_tile.top));
    };
    const std::vector<V> outer = Margin(e, 2), inner = Margin(e, 1);
    for (size_t i = 0; i < outer.size(); ++i) {
        EXPECT_EQ(m_recorder.strips[0].positions[i], relative(outer[i])) << i;
        EXPECT_EQ(m_recorder.strips[2].positions[i], relative(inner[i])) << i;
    }
    pz::Vec2<float> arrowTex[6];
    m_atlas.GetArrowTextureCoordinates(arrowTex);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m_recorder.strips[1].positions[size_t(i)], relative(e.GetOuterHead()[i])) << i;
        EXPECT_EQ(m_recorder.strips[3].positions[size_t(i)], relative(e.GetInnerHead()[i])) << i;
        EXPECT_EQ(m_recorder.strips[1].tex[size_t(i)], arrowTex[i]) << i;
    }
    EXPECT_NE(arrowTex[0], arrowTex[5]);
    for (const ArrowRecorder::Strip& s : m_recorder.strips)
        EXPECT_TRUE(s.textureAlpha);

    // The outline kept is the outer shaft's, in engine coordinates; the fill added nothing.
    const pz::vector<V> polygon = e.GetPolygon();
    ASSERT_EQ(polygon.size(), outer.size());
    for (size_t i = 0; i < outer.size(); ++i)
        EXPECT_EQ(polygon[i], outer[i]) << i;
    // A second drawing starts the outline again.
    e.Render(&m_recorder, nullptr, m_tile);
    EXPECT_EQ(e.GetPolygon().size(), outer.size());
}

TEST_F(TurnArrowDrawingTest, ADepthTestOnA3DMap)
{
    CSphere globe(0);
    ASSERT_TRUE(globe.Init());
    CSphereDataCameraSpecific state(nullptr, &globe, nullptr);
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    C3DCameraView view(camera);
    ASSERT_TRUE(view.Init(1280, 720));
    state.Init(nullptr, &view);
    ASSERT_TRUE(state.GetLayerFactory());

    CTurnArrowElement e = Make(1, 2);
    e.Render(&m_recorder, &state, m_tile);
    EXPECT_EQ(m_recorder.Of("SetFlag(4)").size(), 0u) << "a flat map";
    CLayerFactoryProbe::SetElevationLayer(*state.GetLayerFactory(), nullptr, true);
    ASSERT_TRUE(state.Is3DMap());
    m_recorder.log.clear();
    e.Render(&m_recorder, &state, m_tile);
    const std::vector<std::string> drawing = m_recorder.Drawing();
    ASSERT_FALSE(drawing.empty());
    EXPECT_EQ(drawing.front(), "SetFlag(4)") << "before anything is drawn";
    CLayerFactoryProbe::SetElevationLayer(*state.GetLayerFactory(), nullptr, false);
}

// The first and the last pair of a shaft's strip take the line pattern's end rows, every pair
// between its middle rows.
TEST_F(TurnArrowDrawingTest, ShaftTexturePairsTakeTheEndRowsAtTheEnds)
{
    CTurnArrowElement e = Make(1, 2);
    e.DrawLineStripMarginPoints(&m_recorder, m_tile, 2, true, false, true);
    ASSERT_EQ(m_recorder.strips.size(), 1u);
    float c1, c2, c3, c4;
    m_atlas.GetLinksTextureCoordinates(4.0f, c1, c2, c3, c4, true, 0.5f);
    ASSERT_NE(c1, c2);
    ASSERT_NE(c3, c4);
    const std::vector<pz::Vec2<float>>& tex = m_recorder.strips[0].tex;
    ASSERT_GE(tex.size(), 6u);
    for (size_t i = 0; i < tex.size(); ++i) {
        const bool end = i < 2 || i + 2 >= tex.size();
        EXPECT_EQ(tex[i], pz::Vec2<float>(i % 2 == 0 ? c4 : c3, end ? c1 : c2)) << i;
    }
}

TEST_F(TurnArrowDrawingTest, OnlyTheOutlineFormDrawsAShaft)
{
    struct Case {
        bool outline, variant;
        size_t strips;
    };
    const Case cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}, {false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outline) + std::to_string(c.variant));
        CTurnArrowElement e = Make(1, 2);
        m_recorder.strips.clear();
        e.DrawLineStripMarginPoints(&m_recorder, m_tile, 2, c.outline, c.variant, true);
        EXPECT_EQ(m_recorder.strips.size(), c.strips);
        EXPECT_EQ(e.GetPolygon().size(), c.strips ? Margin(e, 2).size() : 0u);
    }
    // keep appends; without it only an empty outline is filled.
    CTurnArrowElement e = Make(1, 2);
    const size_t n = Margin(e, 2).size();
    e.DrawLineStripMarginPoints(&m_recorder, m_tile, 2, true, false, false);
    EXPECT_EQ(e.GetPolygon().size(), n);
    e.DrawLineStripMarginPoints(&m_recorder, m_tile, 1, true, false, false);
    EXPECT_EQ(e.GetPolygon().size(), n);
    e.DrawLineStripMarginPoints(&m_recorder, m_tile, 1, true, false, true);
    EXPECT_EQ(e.GetPolygon().size(), 2 * n);
}

TEST_F(TurnArrowDrawingTest, AStripOfThreeTo65535PointsRestoresTheTextureFlags)
{
    std::vector<pz::Vec2<float>> points(65536, pz::Vec2<float>(1, 2));
    std::vector<pz::Vec2<float>> tex(65536, pz::Vec2<float>(0.5f, 0.5f));
    CTurnArrowElement e = Make(1, 2);
    struct Case {
        int count;
        bool drawn;
    };
    for (const Case& c : {Case{2, false}, Case{3, true}, Case{65535, true}, Case{65536, false}}) {
        SCOPED_TRACE(c.count);
        m_recorder.strips.clear();
        m_recorder.ResetFlag(16 | 32);
        m_recorder.SetFlag(16);
        e.DrawMarginPointsPolygon(&m_recorder, points.data(), c.count, tex.data());
        EXPECT_EQ(m_recorder.strips.size(), c.drawn ? 1u : 0u);
        EXPECT_TRUE(m_recorder.IsFlagSet(16));
        EXPECT_TRUE(m_recorder.IsFlagSet(32));
    }
    // Without texture coordinates the strip is drawn untextured, and flag 16 comes back.
    m_recorder.strips.clear();
    m_recorder.SetFlag(16);
    e.DrawMarginPointsPolygon(&m_recorder, points.data(), 4, nullptr);
    ASSERT_EQ(m_recorder.strips.size(), 1u);
    EXPECT_FALSE(m_recorder.strips[0].textured);
    EXPECT_TRUE(m_recorder.strips[0].tex.empty());
    EXPECT_TRUE(m_recorder.IsFlagSet(16));
    // Flag 16 clear before stays clear.
    m_recorder.ResetFlag(16);
    e.DrawMarginPointsPolygon(&m_recorder, points.data(), 4, nullptr);
    EXPECT_FALSE(m_recorder.IsFlagSet(16));
    EXPECT_TRUE(m_recorder.IsFlagSet(32));
}

TEST_F(TurnArrowDrawingTest, NothingIsDrawnForFewerThanTwoPoints)
{
    CTurnArrowElement e(&m_creator, &m_atlas);
    pz::vector<V> points = Points({{kNo, kNo}, {1000, 1000}, {kNo, kNo}});
    ASSERT_TRUE(e.Create(points));
    e.SetInnerWidth(1);
    e.SetOutterWidth(2);
    e.ComputeArrowPoints(true);
    e.ComputeArrowPoints(false);
    e.Render(&m_recorder, nullptr, m_tile);
    e.DrawLineStripMarginPoints(&m_recorder, m_tile, 2, true, false, true);
    EXPECT_TRUE(m_recorder.strips.empty());
    EXPECT_TRUE(e.GetPolygon().empty());

    // Emptied after its heads were computed, by Destroy or a failed Create, an element draws
    // neither shaft nor the heads it had.
    for (const bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "Destroy" : "failed Create");
        CTurnArrowElement d = Make(1, 2);
        d.ComputeArrowPoints(true);
        d.ComputeArrowPoints(false);
        if (destroy) {
            d.Destroy();
        } else {
            pz::vector<V> two = Points({{kNo, kNo}, {kNo, kNo}});
            qortest::ScopedCaptureLog log;
            ASSERT_FALSE(d.Create(two));
        }
        d.ComputeArrowPoints(true);
        d.ComputeArrowPoints(false);
        m_recorder.strips.clear();
        d.Render(&m_recorder, nullptr, m_tile);
        EXPECT_TRUE(m_recorder.strips.empty());
    }
}

} // namespace TurnArrowElement_test
} // namespace
