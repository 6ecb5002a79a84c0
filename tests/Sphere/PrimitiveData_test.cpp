// Primitive geometry records: their defaults and copies, the level altitude table and the
// zoom-dependent widths it gives, and the line texture coordinates taken from the atlas.
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <support/GlobeRenderRecorder.h>
#include <support/MapTextureAtlasFixture.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {
namespace PrimitiveData_test {

using P = pz::Vec2<int>;

class PrimitiveRecords : public qortest::PlatformTest {};

TEST_F(PrimitiveRecords, DefaultsOfLinesAndPolygons)
{
    PrimitiveDataPolyLine line(1.0f);
    EXPECT_EQ(line.GetType(), EPrimitivePolyLine);
    EXPECT_EQ(line.GetNumPoints(), 0u);
    EXPECT_EQ(line.GetNumIndices(), 0u);
    EXPECT_EQ(line.GetPoints(), nullptr);
    // 0xFFFFFFFF stands for a record without a texture of its own. ComputeTextureCoordinates
    // depends on that, as the last test shows with a record given texture 5.
    EXPECT_EQ(line.GetTexture(), 0xFFFFFFFFu);
    EXPECT_EQ(line.GetFlags(), 0u);
    EXPECT_EQ(line.GetInnerWidth(), 0.0f);
    EXPECT_EQ(line.GetInnerColor(), 0u);
    EXPECT_EQ(line.GetOuterColor(), 0u);
    for (float c : line.GetLineTexCoords().m_Coords)
        EXPECT_EQ(c, 0.0f);

    PrimitiveDataPolygon polygon(EPrimitivePolygon);
    EXPECT_EQ(polygon.GetType(), EPrimitivePolygon);
    EXPECT_EQ(polygon.GetOpacity(), 1.0f);
    EXPECT_EQ(polygon.GetInnerColor(), 0xFFFFFFFFu);
    EXPECT_EQ(polygon.GetTexture(), 0xFFFFFFFFu);
}

TEST_F(PrimitiveRecords, LineColourHidesTheBaseFillColour)
{
    // SetInnerColor writes the base record's colour while SetColors writes the line's own pair.
    // Reading through a PrimitiveData reference still finds the first value, so the result depends
    // on the static type used by the caller.
    PrimitiveDataPolyLine line(1.0f);
    line.SetInnerColor(0x11111111u);
    line.SetColors(0x22222222u, 0x33333333u);
    EXPECT_EQ(line.GetInnerColor(), 0x22222222u);
    EXPECT_EQ(line.GetOuterColor(), 0x33333333u);
    EXPECT_EQ(static_cast<const PrimitiveData&>(line).GetInnerColor(), 0x11111111u);
}

TEST_F(PrimitiveRecords, ArraysAreResizedExactlyAndCopiesOwnTheirs)
{
    const P pts[] = {{1, 2}, {3, 4}, {5, 6}};
    const unsigned short idx[] = {0, 1, 2};
    PrimitiveDataPolygon a(EPrimitivePolygon);
    ASSERT_TRUE(a.SetPoints(pts, 3));
    ASSERT_TRUE(a.SetIndices(idx, 3));
    // Going from three points to two, starting at pts + 1, must leave {3, 4} and {5, 6}. The three
    // indices set before stay as they are, as the copy's count shows further down.
    ASSERT_TRUE(a.SetPoints(pts + 1, 2));
    EXPECT_EQ(a.GetNumPoints(), 2u);
    EXPECT_EQ(a.GetPoints()[0].x, 3);
    EXPECT_EQ(a.GetPoints()[1].y, 6);
    a.SetTexture(7, ETextureFillNone, 2.5f, true);
    a.SetFlags(9);
    a.SetOpacity(0.25f);
    a.SetInnerColor(0x80402010u);
    a.SetWidthOut(3.5f);
    a.SetBlur(1.5f);
    a.SetLayerType(4);

    // Unequal pointers with equal contents prove a deep copy. With a shared array, clearing a's
    // points below would take b's away as well.
    PrimitiveDataPolygon b(a);
    EXPECT_NE(b.GetPoints(), a.GetPoints());
    EXPECT_NE(b.GetIndices(), a.GetIndices());
    ASSERT_EQ(b.GetNumPoints(), 2u);
    ASSERT_EQ(b.GetNumIndices(), 3u);
    EXPECT_EQ(b.GetPoints()[1].x, 5);
    EXPECT_EQ(b.GetIndices()[2], 2);
    EXPECT_EQ(b.GetTexture(), 7u);
    EXPECT_EQ(b.GetTextureAspect(), 2.5f);
    EXPECT_TRUE(b.GetTextureKeepPath());
    EXPECT_EQ(b.GetFlags(), 9u);
    EXPECT_EQ(b.GetOpacity(), 0.25f);
    EXPECT_EQ(b.GetInnerColor(), 0x80402010u);
    EXPECT_EQ(b.GetWidthOut(), 3.5f);
    EXPECT_EQ(b.GetBlur(), 1.5f);
    EXPECT_EQ(b.GetLayerType(), 4u);

    ASSERT_TRUE(a.SetPoints(nullptr, 0));
    EXPECT_EQ(a.GetPoints(), nullptr);
    EXPECT_EQ(b.GetPoints()[0].x, 3);

    // A refused array leaves the record empty rather than with a count past its array.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    // b held two points before the refusal, so the zero count shows that the old array is given up
    // too rather than kept.
    EXPECT_FALSE(b.SetPoints(pts, 3));
    EXPECT_EQ(b.GetNumPoints(), 0u);
    EXPECT_EQ(b.GetPoints(), nullptr);
}

TEST(LevelAltitudes, EntriesDoubleFromTheFactor)
{
    // With f = 1.5 entry 1 is 100 x 1.5 = 150 and entry 4 is 150 x 8 = 1200. Entry 0 is zero, so
    // doubling starts from entry 1. Doubling a float is exact, so the checks need no tolerance.
    const float f = 1.5f;
    EXPECT_EQ(PrimitiveDataPolyLine::GetLevelAltitude(f, 0), 0.0f);
    EXPECT_EQ(PrimitiveDataPolyLine::GetLevelAltitude(f, 1), 150.0f);
    EXPECT_EQ(PrimitiveDataPolyLine::GetLevelAltitude(f, 4), 1200.0f);
    for (int k = 5; k < PrimitiveDataPolyLine::kAltitudeEntries; ++k)
        EXPECT_EQ(PrimitiveDataPolyLine::GetLevelAltitude(f, k), 2.0f * PrimitiveDataPolyLine::GetLevelAltitude(f, k - 1))
            << k;
}

// The expected width from the table's own formula: entry k = 100 * 2^(k-1) * f.
float Expected(int level, float w, float f)
{
    if (level >= 17)
        return w;
    // Level 12 gives k = 5 and a scale of 1600 f / 800 + 1. Levels 4 and below share entry 13, so
    // from there down just the divisor can still change the width.
    const int k = std::min(17 - level, 13);
    float d = 2500.0f;
    const float ds[] = {2500, 2500, 2500, 4000, 3800, 3600, 3400, 3200, 3000, 2800, 2600, 1300, 800, 700, 600, 600, 600};
    // Negative levels keep the default 2500 instead of indexing before ds. Levels from 17 up have
    // already returned, so indices 0 to 16 suffice.
    if (level >= 0)
        d = ds[level];
    return w * (100.0f * f * std::ldexp(1.0f, k - 1) / d + 1.0f);
}

TEST(ZoomWidths, ExternalWidthByLevel)
{
    EXPECT_EQ(PrimitiveDataPolyLine::GetAdjustedWidthExternal(17, 4.0f, 1.0f), 4.0f);
    EXPECT_FLOAT_EQ(PrimitiveDataPolyLine::GetAdjustedWidthExternal(12, 4.0f, 1.0f), 12.0f);
    // Levels 0-2 stop at entry 13 and divide by 2500: 409600 / 2500 + 1.
    for (int level : {0, 1, 2})
        EXPECT_FLOAT_EQ(PrimitiveDataPolyLine::GetAdjustedWidthExternal(level, 1.0f, 1.0f), 409600.0f / 2500.0f + 1.0f);
    for (int level = 0; level <= 17; ++level)
        for (float f : {1.0f, 2.0f, 0.75f})
            EXPECT_FLOAT_EQ(PrimitiveDataPolyLine::GetAdjustedWidthExternal(level, 3.0f, f), Expected(level, 3.0f, f))
                << level << " " << f;
    // Above the table's top level the width stays as given rather than reading before the table.
    for (int level : {18, 25})
        EXPECT_EQ(PrimitiveDataPolyLine::GetAdjustedWidthExternal(level, 3.0f, 1.0f), 3.0f);
}

TEST(ZoomWidths, AdjustLineWidthsByMode)
{
    // With the last flag false, neither the level nor the area flag makes a difference: each width
    // is multiplied by 1.11229 in float and then widened to double, so the comparison can be
    // exact.
    for (int level : {0, 9, 17, 20}) {
        double w1 = 2.0, w2 = 5.0;
        PrimitiveDataPolyLine::AdjustLineWidths(level, w1, w2, 1.0f, level % 2 == 0, false);
        EXPECT_EQ(w1, double(2.0f * 1.11229f));
        EXPECT_EQ(w2, double(5.0f * 1.11229f));
    }

    // Line scaling: each width through the external form, without the constant.
    double w1 = 2.0, w2 = 5.0;
    PrimitiveDataPolyLine::AdjustLineWidths(12, w1, w2, 1.0f, false, true);
    EXPECT_FLOAT_EQ(float(w1), 6.0f);
    EXPECT_FLOAT_EQ(float(w2), 15.0f);

    // Area scaling: entry min(17 - level, 15) / 2500 + 1 of the table published last.
    PrimitiveDataPolyLine(2.0f).Init();
    // Area scaling caps the entry at 15, where the external form stops at 13: level 2 gives 17 - 2
    // = 15 and level 0 gives 17, cut to 15. Levels 17 and 19 take entry 0, whose altitude is zero,
    // which leaves the constant alone.
    struct Case {
        int level;
        int entry;
    } cases[] = {{12, 5}, {2, 15}, {0, 15}, {17, 0}, {19, 0}};
    for (const Case& c : cases) {
        w1 = 2.0, w2 = 5.0;
        // The factor passed is 1, but the expected scale comes from the table for 2 that Init
        // published; the argument plays no part in this mode.
        PrimitiveDataPolyLine::AdjustLineWidths(c.level, w1, w2, 1.0f, true, true);
        const float s = PrimitiveDataPolyLine::GetLevelAltitude(2.0f, c.entry) / 2500.0f + 1.0f;
        EXPECT_EQ(w1, double(2.0f * s * 1.11229f)) << c.level;
        EXPECT_EQ(w2, double(5.0f * s * 1.11229f)) << c.level;
    }
}

TEST(ZoomWidths, RecordsAndCallersKeepTheirOwnFactor)
{
    PrimitiveDataPolyLine a(1.0f);
    PrimitiveDataPolyLine b(4.0f);
    // b published last, yet a's factor still gives a's widths.
    EXPECT_FLOAT_EQ(PrimitiveDataPolyLine::GetAdjustedWidthExternal(12, 1.0f, a.GetReferenceAltitudeFactor()), 3.0f);
    // Init makes a's table the shared one again. The call below passes 4, which would give 6400 /
    // 2500 + 1 = 3.56, yet 1600 / 2500 + 1 = 1.64 is expected.
    a.Init();
    double w1 = 1.0, w2 = 1.0;
    PrimitiveDataPolyLine::AdjustLineWidths(12, w1, w2, 4.0f, true, true);
    EXPECT_EQ(w1, double(1.0f * (1600.0f / 2500.0f + 1.0f) * 1.11229f));
}

class LineTextureCoords : public qortest::MapTextureAtlasTest {};

TEST_F(LineTextureCoords, PairsFromTheTwoWidthColumns)
{
    CMapTexture atlas;
    ASSERT_TRUE(PrepareAtlas(atlas));

    PrimitiveDataPolyLine line(1.0f);
    line.SetOuterWidth(6.0f);
    line.SetInnerWidth(4.0f);
    line.ComputeTextureCoordinates(&atlas);
    float o[4], i[4];
    // Outer width 6 and inner width 4 are expected to look up the columns for 20 and 8.
    atlas.GetLinksTextureCoordinates(20.0f, o[0], o[1], o[2], o[3], false, 0.5f);
    atlas.GetLinksTextureCoordinates(8.0f, i[0], i[1], i[2], i[3], false, 0.5f);
    ASSERT_NE(o[2], i[2]); // two different columns, so a swapped width shows
    // The inner pairs fill the first eight floats and the outer pairs the last eight. Each pair
    // takes its first value from output 2 or 3 and its second from output 0 or 1.
    const float want[16] = {i[3], i[1], i[2], i[1], i[3], i[0], i[2], i[0],
                            o[3], o[1], o[2], o[1], o[3], o[0], o[2], o[0]};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(line.GetLineTexCoords().m_Coords[k], want[k]) << k;

    // A record with its own texture, or no atlas, keeps what it had.
    TLineTextureCoords mine{};
    // One non-zero entry among zeros exposes a recomputation as well as a clearing.
    mine.m_Coords[3] = 42.0f;
    for (bool ownTexture : {true, false}) {
        PrimitiveDataPolyLine other(1.0f);
        other.SetOuterWidth(6.0f);
        other.SetLineTextureCoordinates(mine);
        if (ownTexture)
            other.SetTexture(5, ETextureFillNone, 1.0f, false);
        other.ComputeTextureCoordinates(ownTexture ? &atlas : nullptr);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(other.GetLineTexCoords().m_Coords[k], mine.m_Coords[k]) << ownTexture << " " << k;
    }
}

} // namespace PrimitiveData_test
} // namespace
