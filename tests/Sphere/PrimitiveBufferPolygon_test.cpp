// The polygon buffer: its storage, the fan and own-index triangles, chunks of 16-bit indices,
// the byte layout of its vertices, outline bands, and the GPU upload and release.
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/PrimitiveBuffer.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <support/AssertionLines.h>
#include <support/GlobeRenderRecorder.h>
#include <support/MapTextureAtlasFixture.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
namespace PrimitiveBufferPolygon_test {

using P = pz::Vec2<int>;
using Tri = std::vector<unsigned>;

class PolygonBuffer : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        buffer = new PrimitiveBufferPolygon;
        buffer->Setup(-1, -1, nullptr);
    }
    void TearDown() override
    {
        delete buffer;
        PlatformTest::TearDown();
    }
    void Add(const std::vector<P>& pts, P offset = P(0, 0), const std::vector<unsigned short>& idx = {},
             unsigned colour = 0x04030201u)
    {
        PrimitiveDataPolygon polygon(EPrimitivePolygon);
        polygon.SetPoints(pts.data(), unsigned(pts.size()));
        if (!idx.empty())
            polygon.SetIndices(idx.data(), unsigned(idx.size()));
        polygon.SetInnerColor(colour);
        buffer->AddPolygonToBuffer(&polygon, nullptr, &rect, offset, false);
    }
    Tri Indices() const
    {
        return Tri(buffer->GetIndices(), buffer->GetIndices() + buffer->GetIndexSize());
    }
    std::vector<unsigned char> Bytes() const
    {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(buffer->GetVertices());
        return std::vector<unsigned char>(b, b + buffer->GetFloatsUsed() * 4);
    }
    std::vector<std::pair<unsigned, unsigned>> Chunks() const
    {
        std::vector<std::pair<unsigned, unsigned>> out;
        for (const auto& c : buffer->GetVBOChunks())
            out.emplace_back(c.firstVertex, c.firstIndex);
        return out;
    }
    pz::Envelope<int> rect{8, 16, 100, 100, false};
    PrimitiveBufferPolygon* buffer = nullptr;
};

TEST_F(PolygonBuffer, SetupPreparesTheDefaultStorage)
{
    EXPECT_EQ(buffer->GetBufferKind(), PrimitiveBuffer::EKindPolygon);
    EXPECT_EQ(buffer->GetVertexCapacity() * 4u, 1310720u);
    EXPECT_EQ(buffer->GetIndexCapacity(), 196608u);
    EXPECT_EQ(Chunks(), (std::vector<std::pair<unsigned, unsigned>>{{0, 0}}));
    EXPECT_EQ(buffer->m_nVertexBuffer, PrimitiveBuffer::kNoBuffer);
}

TEST_F(PolygonBuffer, SquareVerticesByteExact)
{
    // Closed square: the repeated last point is not used with a zero offset.
    Add({{10, 20}, {14, 20}, {14, 24}, {10, 24}, {10, 20}});
    // x, y tile-local floats; colour word, red lowest; u 0, v 1 without an atlas.
    const std::vector<unsigned char> golden = {
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x40, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f,
        0x00, 0x00, 0xc0, 0x40, 0x00, 0x00, 0x80, 0x40, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f,
        0x00, 0x00, 0xc0, 0x40, 0x00, 0x00, 0x00, 0x41, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f,
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x41, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f,
    };
    EXPECT_EQ(Bytes(), golden);
    EXPECT_EQ(Indices(), (Tri{0, 2, 3, 0, 1, 2}));
}

TEST_F(PolygonBuffer, FansAndOwnIndices)
{
    Add({{8, 16}, {9, 16}, {9, 17}}); // two points used: no triangle
    EXPECT_EQ(buffer->GetIndexSize(), 0u);
    EXPECT_EQ(buffer->GetFloatsUsed(), 10u);
    Add({{8, 16}, {9, 16}, {9, 17}, {8, 17}}, P(1, 1)); // all four, from base 2
    EXPECT_EQ(Indices(), (Tri{2, 4, 5, 2, 3, 4}));
    EXPECT_EQ(buffer->GetVertices()[10], 1.0f); // offset added
    Add({{8, 16}, {9, 16}, {9, 17}, {8, 16}}, P(0, 0), {2, 1, 0}); // own list plus base 6
    EXPECT_EQ(Indices(), (Tri{2, 4, 5, 2, 3, 4, 8, 7, 6}));
}

TEST_F(PolygonBuffer, RejectedPolygonsAddNothing)
{
    struct Case {
        const char* name;
        std::vector<P> pts;
        std::vector<unsigned short> idx;
        const char* assertion;
    } cases[] = {
        // With a zero offset only three points are written: index 3 is another polygon's.
        {"index past the points", {{8, 16}, {9, 16}, {9, 17}, {8, 16}}, {0, 1, 3}, "index < n"},
        {"too many points", std::vector<P>(65537, P(9, 17)), {}, "n <= 65535"},
    };
    for (const Case& c : cases) {
        qortest::ScopedCaptureLog log;
        Add(c.pts, P(0, 0), c.idx);
        EXPECT_EQ(buffer->GetIndexSize(), 0u) << c.name;
        EXPECT_EQ(buffer->GetFloatsUsed(), 0u) << c.name;
        EXPECT_EQ(Chunks().size(), 1u) << c.name;
        const auto lines = qortest::AssertionLines(log);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_NE(lines[0].find(std::string("|") + c.assertion), std::string::npos) << lines[0];
    }
}

TEST_F(PolygonBuffer, ChunkClosesBeforeTheOverflowingPolygon)
{
    // 65,000 points and a fan of 600: the second would pass 65,535 vertices.
    std::vector<P> big(65001, P(9, 17));
    Add(big);
    std::vector<P> next(601, P(10, 18));
    Add(next);
    EXPECT_EQ(Chunks(), (std::vector<std::pair<unsigned, unsigned>>{{0, 0}, {65000, 3 * 64998}}));
    const Tri all = Indices();
    // The second polygon's fan counts from 0 again, last triangle first.
    EXPECT_EQ(Tri(all.begin() + 3 * 64998, all.begin() + 3 * 64998 + 3), (Tri{0, 598, 599}));
    EXPECT_EQ(all.back(), 2u);
    // Storage grew in whole steps past the default.
    EXPECT_EQ(buffer->GetIndexCapacity(), 196608u + 0x30000u);
    EXPECT_EQ(buffer->GetVertexCapacity(), 327680u + 0x50000u);
}

TEST_F(PolygonBuffer, TwoChunkBufferByteExact)
{
    // 65,534 vertices fill the first chunk; the square after them starts the second.
    Add(std::vector<P>(65535, P(17, 33)));
    Add({{10, 20}, {14, 20}, {14, 24}, {10, 24}, {10, 20}});
    EXPECT_EQ(Chunks(), (std::vector<std::pair<unsigned, unsigned>>{{0, 0}, {65534, 196596}}));
    ASSERT_EQ(buffer->GetFloatsUsed(), 5u * 65538u);
    ASSERT_EQ(buffer->GetIndexSize(), 196602u);
    // The last vertex of the first chunk, then the four of the second.
    const std::vector<unsigned char> golden = {
        0x00, 0x00, 0x10, 0x41, 0x00, 0x00, 0x88, 0x41, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f,
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x40, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f,
        0x00, 0x00, 0xc0, 0x40, 0x00, 0x00, 0x80, 0x40, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f,
        0x00, 0x00, 0xc0, 0x40, 0x00, 0x00, 0x00, 0x41, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f,
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x41, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f,
    };
    const std::vector<unsigned char> bytes = Bytes();
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 100, bytes.end()), golden);
    const Tri all = Indices();
    EXPECT_EQ(Tri(all.begin(), all.begin() + 3), (Tri{0, 65532, 65533}));
    EXPECT_EQ(Tri(all.end() - 9, all.end()), (Tri{0, 1, 2, 0, 2, 3, 0, 1, 2}));
}

TEST_F(PolygonBuffer, RefusedChunkRecordAddsNothing)
{
    Add(std::vector<P>(65001, P(9, 17)));
    const unsigned floats = buffer->GetFloatsUsed(), indices = buffer->GetIndexSize();
    {
        const std::vector<P> pts(601, P(10, 18));
        PrimitiveDataPolygon polygon(EPrimitivePolygon);
        polygon.SetPoints(pts.data(), unsigned(pts.size()));
        // The first request is the chunk list's growth for the second chunk's record.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        buffer->AddPolygonToBuffer(&polygon, nullptr, &rect, P(0, 0), false);
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_TRUE(buffer->GetVBOChunks().is_alloc_failed());
    EXPECT_EQ(Chunks().size(), 1u);
    // Its indices would count from 0 but be drawn from the first chunk's vertices.
    EXPECT_EQ(buffer->GetFloatsUsed(), floats);
    EXPECT_EQ(buffer->GetIndexSize(), indices);

    // The buffer carries on: the next polygon opens the chunk.
    Add(std::vector<P>(601, P(10, 18)));
    EXPECT_EQ(Chunks(), (std::vector<std::pair<unsigned, unsigned>>{{0, 0}, {65000, 3 * 64998}}));
    EXPECT_EQ(buffer->GetIndices()[3 * 64998], 0u);
}

TEST_F(PolygonBuffer, OutlineBandVerticesByteExact)
{
    CMarginPointsCreator creator;
    creator.SetCosArcMedian(1.f);
    buffer->SetMarginPointsCreator(&creator);
    PrimitiveDataPolygon outline(EPrimitivePolygon);
    const P pts[] = {{8 + 3200, 16}, {8 + 6400, 16}};
    outline.SetPoints(pts, 2);
    outline.SetWidthOut(2.0f);
    outline.SetInnerColor(0xFF0000FFu);
    buffer->AddAndConvertPolyLineToPolygonBuffer(&outline, nullptr, &rect);
    // Four margin points 64 units (width 2 x 32) to either side, tile-local; u and v 0 without an
    // atlas.
    const std::vector<unsigned char> golden = {
        0x00, 0xa0, 0x47, 0x45, 0x00, 0x00, 0x80, 0x42, 0xff, 0x00, 0x00, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, // 3194, 64
        0x00, 0x60, 0x48, 0x45, 0x00, 0x00, 0x80, 0xc2, 0xff, 0x00, 0x00, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, // 3206, -64
        0x00, 0x30, 0xc8, 0x45, 0x00, 0x00, 0x80, 0x42, 0xff, 0x00, 0x00, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, // 6406, 64
        0x00, 0xd0, 0xc7, 0x45, 0x00, 0x00, 0x80, 0xc2, 0xff, 0x00, 0x00, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, // 6394, -64
    };
    EXPECT_EQ(Bytes(), golden);
    // A strip as a triangle list, every second triangle turned to keep one winding.
    EXPECT_EQ(Indices(), (Tri{0, 1, 2, 1, 3, 2}));
}

TEST_F(PolygonBuffer, OutlineBandFromMarginPoints)
{
    CMarginPointsCreator creator;
    creator.SetCosArcMedian(1.f);
    buffer->SetMarginPointsCreator(&creator);
    PrimitiveDataPolygon outline(EPrimitivePolygon);
    const P pts[] = {{8 + 3200, 16}, {8 + 6400, 16}, {8 + 6400, 16 + 3200}};
    outline.SetPoints(pts, 3);
    outline.SetWidthOut(2.0f);
    outline.SetInnerColor(0xFF0000FFu);
    std::vector<P> margin(12);
    int m = 0;
    ASSERT_TRUE(creator.ComputeMarginPoints(pts, 3, m, 2.0f, margin.data(), 0.0f, nullptr, true, nullptr, nullptr));
    ASSERT_GE(m, 3);
    Add({{8, 16}, {9, 16}, {9, 17}}); // two vertices before: the band starts at base 2
    buffer->AddAndConvertPolyLineToPolygonBuffer(&outline, nullptr, &rect);
    ASSERT_EQ(buffer->GetFloatsUsed(), 10u + 5u * unsigned(m));
    Tri want;
    for (unsigned i = 0; i + 2 < unsigned(m); ++i)
    {
        const Tri t = i % 2 ? Tri{2 + i, 4 + i, 3 + i} : Tri{2 + i, 3 + i, 4 + i};
        want.insert(want.end(), t.begin(), t.end());
    }
    EXPECT_EQ(Indices(), want);
    for (int j = 0; j < m; ++j) {
        const float* v = buffer->GetVertices() + 5 * (2 + j);
        EXPECT_EQ(v[0], float(margin[j].x - 8)) << j;
        EXPECT_EQ(v[1], float(margin[j].y - 16)) << j;
        unsigned colour;
        std::memcpy(&colour, &v[2], 4);
        EXPECT_EQ(colour, 0xFF0000FFu);
    }

    // A single point gives no margin points: nothing is added.
    const unsigned before = buffer->GetFloatsUsed();
    outline.SetPoints(pts, 1);
    buffer->AddAndConvertPolyLineToPolygonBuffer(&outline, nullptr, &rect);
    EXPECT_EQ(buffer->GetFloatsUsed(), before);
}

TEST_F(PolygonBuffer, EmptyBufferUploadsEmptyBuffers)
{
    qortest::GlobeRenderRecorder renderer;
    ASSERT_TRUE(buffer->LoadBufferToGPU(&renderer));
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"CreateVertexBuffer(0) -> 1", "CreateIndexBuffer(0) -> 1000"}));
    EXPECT_EQ(buffer->GetVertices(), nullptr);
    buffer->Release(&renderer, true);
}

TEST_F(PolygonBuffer, UploadAndRelease)
{
    qortest::GlobeRenderRecorder renderer;
    PrimitiveBufferPolygon empty;
    EXPECT_FALSE(empty.LoadBufferToGPU(&renderer));
    EXPECT_TRUE(renderer.log.empty());

    Add({{10, 20}, {14, 20}, {14, 24}, {10, 24}, {10, 20}});
    // A refused buffer keeps the storage for a later upload.
    renderer.refuseVertexBuffers = true;
    EXPECT_FALSE(buffer->LoadBufferToGPU(&renderer));
    EXPECT_NE(buffer->GetVertices(), nullptr);
    EXPECT_EQ(buffer->m_nVertexBuffer, PrimitiveBuffer::kNoBuffer);
    renderer.refuseVertexBuffers = false;
    renderer.log.clear();

    ASSERT_TRUE(buffer->LoadBufferToGPU(&renderer));
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"CreateVertexBuffer(80) -> 1", "CreateIndexBuffer(12) -> 1000"}));
    EXPECT_EQ(buffer->GetVertices(), nullptr);
    EXPECT_EQ(buffer->GetIndices(), nullptr);
    EXPECT_EQ(buffer->GetIndexSize(), 6u); // drawing still reads the counts and chunks
    renderer.log.clear();

    buffer->Release(&renderer, false); // after a lost context: ids forgotten only
    EXPECT_TRUE(renderer.log.empty());
    EXPECT_EQ(buffer->m_nVertexBuffer, PrimitiveBuffer::kNoBuffer);
    EXPECT_EQ(buffer->m_nIndexBuffer, PrimitiveBuffer::kNoBuffer);
    EXPECT_TRUE(buffer->GetVBOChunks().empty());

    buffer->Setup(4, 6, nullptr);
    Add({{10, 20}, {14, 20}, {14, 24}, {10, 24}, {10, 20}});
    ASSERT_TRUE(buffer->LoadBufferToGPU(&renderer));
    renderer.log.clear();
    buffer->Release(&renderer, true);
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"DeleteBuffer(2)", "DeleteBuffer(1001)"}));

    qortest::ScopedCaptureLog log;
    EXPECT_EQ(buffer->GetStartIndex(), 0u);
    EXPECT_EQ(buffer->GetStartVertex(), 0u);
    const auto lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("|false"), std::string::npos);
}

// Texture coordinates come from the atlas, and absolute positions are taken as they are.
class PolygonBufferAtlas : public qortest::MapTextureAtlasTest {};

TEST_F(PolygonBufferAtlas, VerticesTakeTheAtlasCoordinates)
{
    CMapTexture atlas;
    ASSERT_TRUE(PrepareAtlas(atlas));
    float u = 0, v = 0;
    atlas.GetPolygonTextureCoordinate(u, v);
    ASSERT_FALSE(u == 0.0f && v == 1.0f); // distinct from the coordinates without an atlas

    PrimitiveBufferPolygon buffer;
    buffer.Setup(8, 24, nullptr);
    pz::Envelope<int> rect{8, 16, 100, 100, false};
    PrimitiveDataPolygon polygon(EPrimitivePolygon);
    const P pts[] = {{10, 20}, {14, 20}, {14, 24}};
    polygon.SetPoints(pts, 3);
    buffer.AddPolygonToBuffer(&polygon, &atlas, &rect, P(-3, 5), true);
    EXPECT_EQ(buffer.GetMapTexture(), &atlas);
    ASSERT_EQ(buffer.GetFloatsUsed(), 15u);
    const float* vert = buffer.GetVertices();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(vert[5 * i], float(pts[i].x - 3)) << i; // the rectangle is not subtracted
        EXPECT_EQ(vert[5 * i + 1], float(pts[i].y + 5)) << i;
        EXPECT_EQ(vert[5 * i + 3], u) << i;
        EXPECT_EQ(vert[5 * i + 4], v) << i;
    }

    // The band's u alternates between the atlas's two side columns from its last point back.
    CMarginPointsCreator creator;
    creator.SetCosArcMedian(1.f);
    buffer.SetMarginPointsCreator(&creator);
    PrimitiveDataPolygon outline(EPrimitivePolygon);
    const P line[] = {{3208, 16}, {6408, 16}};
    outline.SetPoints(line, 2);
    outline.SetWidthOut(3.0f);
    buffer.AddAndConvertPolyLineToPolygonBuffer(&outline, &atlas, &rect);
    float t[4];
    atlas.GetLinksTextureCoordinates(6.0f, t[0], t[1], t[2], t[3], false, 0.5f);
    ASSERT_NE(t[2], t[3]);
    ASSERT_EQ(buffer.GetFloatsUsed(), 35u);
    const float wantU[] = {t[2], t[3], t[2], t[3]};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(buffer.GetVertices()[5 * (3 + j) + 3], wantU[j]) << j;
        EXPECT_EQ(buffer.GetVertices()[5 * (3 + j) + 4], t[1]) << j;
    }
}

} // namespace PrimitiveBufferPolygon_test
} // namespace
