// The polyline buffer: its three layouts byte for byte, the layout each texture setting takes,
// chunks of each mesh on their own, refused lines, set-up and scratch lists, preallocated client
// arrays, and the GPU upload and release.
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <support/AssertionLines.h>
#include <support/GlobeRenderRecorder.h>
#include <support/MapSchemeFixture.h>
#include <support/MapTextureScheme.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace PrimitiveBufferPolyLine_test {

using P = pz::Vec2<int>;
using Bytes = std::vector<uint8_t>;
using Chunks = std::vector<std::pair<unsigned, unsigned>>;

constexpr unsigned kOuter = 0x44332211u, kInner = 0x88776655u;
constexpr float kBlur = 0.375f;
// Texture types as the layers pass them.
const CMapTexture::TTextureType kConstruction = CMapTexture::ETextureConstruction;
const CMapTexture::TTextureType kBridge = CMapTexture::ETextureBridgeConstruction;
const CMapTexture::TTextureType kPedestrian = CMapTexture::ETexturePedestrian;
const CMapTexture::TTextureType kPlain = CMapTexture::TTextureType(3);

// One vertex as the test writes it down, packed little-endian by Pack.
struct V {
    float x, y;
    unsigned colour;
    float u, v, blurValue, blurCoordinate;
};

Bytes Pack(const std::vector<V>& vertices)
{
    Bytes out;
    for (const V& v : vertices) {
        const float f[7] = {v.x, v.y, 0, v.u, v.v, v.blurValue, v.blurCoordinate};
        uint32_t w[7];
        std::memcpy(w, f, sizeof w);
        w[2] = v.colour;
        for (uint32_t word : w)
            for (int b = 0; b < 4; ++b)
                out.push_back(uint8_t(word >> (8 * b)));
    }
    return out;
}

std::vector<unsigned> Indices(const Bytes& b)
{
    std::vector<unsigned> out;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        out.push_back(unsigned(b[i]) | unsigned(b[i + 1]) << 8);
    return out;
}

// Pair k (1 to 8) of the line's texture coordinates is (k, k + 0.5).
TLineTextureCoords Pairs()
{
    TLineTextureCoords c;
    for (int k = 1; k <= 8; ++k) {
        c.m_Coords[2 * (k - 1)] = float(k);
        c.m_Coords[2 * (k - 1) + 1] = float(k) + 0.5f;
    }
    return c;
}

class PolyLineBuffer : public qortest::MapSchemeFixture {
protected:
    void SetUp() override
    {
        MapSchemeFixture::SetUp();
        creator.SetCosArcMedian(1.f);
        buffer.reset(new PrimitiveBufferPolyLine);
        buffer->SetMarginPointsCreator(&creator);
        buffer->Setup(-1, -1, nullptr);
    }
    void TearDown() override
    {
        buffer.reset();
        atlas.reset();
        m_pScheme.reset();
        MapSchemeFixture::TearDown();
    }
    // The line-pattern atlas of the test scheme: construction 310..342, bridge 342..366 (both 96
    // rows high), pedestrian 366..382 and 32 rows, of 512 x 128.
    CMapTexture* Atlas()
    {
        if (!atlas) {
            m_pScheme = LoadInstance(qortest::MapTextureScheme::File({}));
            atlas.reset(new CMapTexture);
            atlas->PrepareMapTexture(&recorder, 0, 0, 0);
            recorder.log.clear();
        }
        return atlas.get();
    }
    static PrimitiveDataPolyLine Line(const std::vector<P>& pts, float outer = 2.0f, float inner = 1.0f)
    {
        PrimitiveDataPolyLine line(1.0f);
        line.SetPoints(pts.data(), unsigned(pts.size()));
        line.SetOuterWidth(outer);
        line.SetInnerWidth(inner);
        line.SetColors(kInner, kOuter);
        line.SetBlur(kBlur);
        line.SetLineTextureCoordinates(Pairs());
        return line;
    }
    void Add(PrimitiveDataPolyLine& line, bool noCaps = false, CMapTexture::TTextureType type = kPlain,
             PrimitiveBufferPolyLine* into = nullptr)
    {
        (into ? into : buffer.get())->AddPolyLineToBuffer(&line, 12, noCaps, &rect, type, atlas.get());
    }
    void Add(const std::vector<P>& pts, bool noCaps = false, CMapTexture::TTextureType type = kPlain)
    {
        PrimitiveDataPolyLine line = Line(pts);
        Add(line, noCaps, type);
    }
    Bytes Vertices(bool outer) const
    {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(buffer->GetVertices(outer));
        return b ? Bytes(b, b + buffer->GetFloatsUsed(outer) * 4) : Bytes();
    }
    std::vector<unsigned> IndicesOf(bool outer) const
    {
        const unsigned short* i = buffer->GetIndices(outer);
        return i ? std::vector<unsigned>(i, i + buffer->GetIndexSize(outer)) : std::vector<unsigned>();
    }
    Chunks ChunksOf(bool outer) const
    {
        Chunks out;
        for (const auto& c : buffer->GetVBOChunks(outer))
            out.emplace_back(c.firstFloat, c.firstIndex);
        return out;
    }
    const float* VertexAt(bool outer, unsigned j) const { return buffer->GetVertices(outer) + 7 * j; }

    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_pScheme;
    std::unique_ptr<CMapTexture> atlas;
    CMarginPointsCreator creator;
    qortest::GlobeRenderRecorder recorder;
    std::unique_ptr<PrimitiveBufferPolyLine> buffer;
    pz::Envelope<int> rect{100, 50, 2000, 2000, false};
};

// The two-point line (100, 50) -> (1100, 50) with widths 2 and 1 has these margin points, tile-local
// (the creator's sector of east sits 5.6 degrees off the axis): caps behind each end, then the sides.
const std::vector<std::pair<float, float>> kOuterCaps = {{-70, 58}, {-58, -70}, {-6, 64}, {6, -64},
                                                         {1006, 64}, {994, -64}, {1070, 58}, {1058, -70}};
const std::vector<std::pair<float, float>> kInnerCaps = {{-35, 29}, {-29, -35}, {-3, 32}, {3, -32},
                                                         {1003, 32}, {997, -32}, {1035, 29}, {1029, -35}};
const std::vector<P> kTwoPoints = {{100, 50}, {1100, 50}};

TEST_F(PolyLineBuffer, PlainStripNoCapsByteExact)
{
    Add(kTwoPoints, true);
    ASSERT_TRUE(buffer->LoadBufferToGPU(&recorder));
    // Outer mesh: x, y, colour word (red lowest), pair 5 or 6, the line's blur, blur coordinate
    // 0, 1, 0, 1.
    const Bytes outer = {
        0x00, 0x00, 0xc0, 0xc0, 0x00, 0x00, 0x80, 0x42, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0xa0, 0x40,
        0x00, 0x00, 0xb0, 0x40, 0x00, 0x00, 0xc0, 0x3e, 0x00, 0x00, 0x00, 0x00, // (-6, 64) pair 5
        0x00, 0x00, 0xc0, 0x40, 0x00, 0x00, 0x80, 0xc2, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0xc0, 0x40,
        0x00, 0x00, 0xd0, 0x40, 0x00, 0x00, 0xc0, 0x3e, 0x00, 0x00, 0x80, 0x3f, // (6, -64) pair 6
        0x00, 0x80, 0x7b, 0x44, 0x00, 0x00, 0x80, 0x42, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0xa0, 0x40,
        0x00, 0x00, 0xb0, 0x40, 0x00, 0x00, 0xc0, 0x3e, 0x00, 0x00, 0x00, 0x00, // (1006, 64)
        0x00, 0x80, 0x78, 0x44, 0x00, 0x00, 0x80, 0xc2, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0xc0, 0x40,
        0x00, 0x00, 0xd0, 0x40, 0x00, 0x00, 0xc0, 0x3e, 0x00, 0x00, 0x80, 0x3f, // (994, -64)
    };
    EXPECT_EQ(recorder.bufferBytes[1], outer);
    EXPECT_EQ(recorder.bufferBytes[1000], (Bytes{0, 0, 1, 0, 2, 0, 1, 0, 3, 0, 2, 0}));
    // Inner mesh: its own points, the inner colour and pairs 1 and 2.
    EXPECT_EQ(recorder.bufferBytes[2], Pack({{-3, 32, kInner, 1, 1.5f, kBlur, 0},
                                             {3, -32, kInner, 2, 2.5f, kBlur, 1},
                                             {1003, 32, kInner, 1, 1.5f, kBlur, 0},
                                             {997, -32, kInner, 2, 2.5f, kBlur, 1}}));
    EXPECT_EQ(Indices(recorder.bufferBytes[1001]), (std::vector<unsigned>{0, 1, 2, 1, 3, 2}));
}

TEST_F(PolyLineBuffer, PlainStripWithCapsByteExact)
{
    Add(kTwoPoints);
    ASSERT_TRUE(buffer->LoadBufferToGPU(&recorder));
    // Cap vertices take pairs 3 and 4 of the pass with blur coordinate 10; the sides alternate
    // pairs 1 and 2 with 0 and 1, counted from the last vertex.
    const struct {
        const std::vector<std::pair<float, float>>& pts;
        unsigned colour;
        float firstPair;
        uint32_t vertexId, indexId;
    } meshes[] = {{kOuterCaps, kOuter, 5, 1, 1000}, {kInnerCaps, kInner, 1, 2, 1001}};
    const int pair[8] = {2, 3, 0, 1, 0, 1, 2, 3};
    const float blurCoordinate[8] = {10, 10, 0, 1, 0, 1, 10, 10};
    for (const auto& m : meshes) {
        std::vector<V> want;
        for (int j = 0; j < 8; ++j) {
            const float u = m.firstPair + float(pair[j]);
            want.push_back({m.pts[j].first, m.pts[j].second, m.colour, u, u + 0.5f, kBlur, blurCoordinate[j]});
        }
        EXPECT_EQ(recorder.bufferBytes[m.vertexId], Pack(want)) << m.colour;
        EXPECT_EQ(Indices(recorder.bufferBytes[m.indexId]),
                  (std::vector<unsigned>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6}));
    }
}

TEST_F(PolyLineBuffer, PerSegmentPatternByteExact)
{
    Atlas();
    Add(kTwoPoints, false, kConstruction);
    Add(kTwoPoints, true, kConstruction);
    // Both colours are the inner one; even vertices take the rectangle's left, odd ones its right;
    // v repeats whole times (1000 units over 4 widths of 64); the second quad indexes from 4.
    const float l = 310 / 512.f, r = 342 / 512.f;
    EXPECT_EQ(buffer->GetIndexSize(false), 0u);
    ASSERT_TRUE(buffer->LoadBufferToGPU(&recorder));
    EXPECT_EQ(recorder.bufferBytes[buffer->m_nVertexBuffer], Pack({{-6, 64, kInner, l, 0, kBlur, 0},
                                    {6, -64, kInner, r, 0, kBlur, 0},
                                    {1006, 64, kInner, l, 2, kBlur, 10},
                                    {994, -64, kInner, r, 2, kBlur, 10},
                                    {-6, 64, kInner, l, 0, kBlur, 0},
                                    {6, -64, kInner, r, 0, kBlur, 0},
                                    {1006, 64, kInner, l, 2, kBlur, 0},
                                    {994, -64, kInner, r, 2, kBlur, 1}}));
    EXPECT_EQ(Indices(recorder.bufferBytes[buffer->m_nIndexBuffer]),
              (std::vector<unsigned>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
}

TEST_F(PolyLineBuffer, DashPathByteExact)
{
    Atlas();
    PrimitiveDataPolyLine line = Line(kTwoPoints, 2.0f);
    Add(line, true, kPedestrian);
    // Quads from the line's last point back, half-width 32 x 2; the pedestrian rectangle's u and
    // its bottom (32 of 128 rows) as the blur value.
    const float l = 366 / 512.f, r = 382 / 512.f;
    // The scratch lists take eight points per line point.
    EXPECT_EQ(buffer->GetOuterScratch().size(), 16u);
    EXPECT_EQ(buffer->GetInnerScratch().size(), 16u);
    ASSERT_TRUE(buffer->LoadBufferToGPU(&recorder));
    EXPECT_EQ(recorder.bufferBytes[buffer->m_nVertexBuffer], Pack({{1000, -64, kInner, l, 8, 0.25f, 0},
                                    {1000, 64, kInner, r, 8, 0.25f, 0},
                                    {0, -64, kInner, l, 0, 0.25f, 0},
                                    {0, 64, kInner, r, 0, 0.25f, 1}}));
    EXPECT_EQ(Indices(recorder.bufferBytes[buffer->m_nIndexBuffer]), (std::vector<unsigned>{0, 1, 2, 2, 1, 3}));
}

TEST_F(PolyLineBuffer, LayoutByTextureIdAndType)
{
    Atlas();
    const unsigned none = PrimitiveBufferPolyLine::kNoTexture;
    const struct {
        unsigned textureId;
        CMapTexture::TTextureType type;
        const char* layout;
        float u0, blurValue;
    } cases[] = {
        {none, kPlain, "strip", 7, kBlur},
        {none, kPedestrian, "dash", 366 / 512.f, 0.25f},
        {none, kConstruction, "pattern", 310 / 512.f, kBlur},
        {none, kBridge, "pattern", 342 / 512.f, kBlur},
        {9, kPlain, "dash", 0, kBlur},
        {9, kPedestrian, "dash", 366 / 512.f, 0.25f},
        {9, kConstruction, "pattern", 310 / 512.f, kBlur},
    };
    for (const auto& c : cases) {
        buffer->Setup(-1, -1, nullptr);
        buffer->SetTextureId(c.textureId);
        // A thin casing: outside the strip it widens to 1.
        PrimitiveDataPolyLine line = Line(kTwoPoints, 0.5f, 0.25f);
        Add(line, false, c.type);
        const std::string at = std::string(c.layout) + " type " + std::to_string(int(c.type));
        const bool strip = std::string(c.layout) == "strip";
        EXPECT_EQ(buffer->GetFloatsUsed(true), 7u * (strip ? 8 : 4)) << at;
        EXPECT_EQ(buffer->GetIndexSize(false), strip ? 18u : 0u) << at;
        ASSERT_NE(buffer->GetVertices(true), nullptr) << at;
        EXPECT_EQ(VertexAt(true, 0)[3], c.u0) << at;
        EXPECT_EQ(VertexAt(true, 0)[5], c.blurValue) << at;
        // The dash path starts at the line's far end, the others at its start.
        EXPECT_EQ(VertexAt(true, 0)[0] > 500, std::string(c.layout) == "dash") << at;
        EXPECT_EQ(line.GetOutterWidth(), strip ? 0.5f : 1.0f) << at;
        unsigned colour;
        std::memcpy(&colour, &VertexAt(true, 0)[2], 4);
        EXPECT_EQ(colour, strip ? kOuter : kInner) << at;
        EXPECT_EQ(line.GetOuterColor(), strip ? kOuter : kInner) << at;
        buffer->Release(&recorder, true);
    }
}

TEST_F(PolyLineBuffer, WidthsAtOrBelowZeroBuildNoMesh)
{
    const struct {
        float outer, inner;
        unsigned outerFloats, innerFloats, innerIndices;
    } cases[] = {
        {2.0f, 0.0f, 7 * 8, 0, 0},
        // The margin points leave the list of a width below 0 as it was: a stale line's points.
        {2.0f, -1.0f, 7 * 8, 0, 0},
        {0.0f, 1.0f, 0, 7 * 8, 18},
    };
    for (const auto& c : cases) {
        buffer->Setup(-1, -1, nullptr);
        PrimitiveDataPolyLine stale = Line({{0, 0}, {5000, 900}}, 3.0f, 3.0f);
        Add(stale);
        buffer->Release(&recorder, true);
        buffer->Setup(-1, -1, nullptr);
        PrimitiveDataPolyLine line = Line(kTwoPoints, c.outer, c.inner);
        Add(line);
        EXPECT_EQ(buffer->GetFloatsUsed(true), c.outerFloats) << c.outer << "/" << c.inner;
        EXPECT_EQ(buffer->GetFloatsUsed(false), c.innerFloats) << c.outer << "/" << c.inner;
        EXPECT_EQ(buffer->GetIndexSize(false), c.innerIndices) << c.outer << "/" << c.inner;
        buffer->Release(&recorder, true);
    }
}

// A zigzag of count points 2,000 units apart: every segment turns, so no two quads line up.
std::vector<P> Zigzag(int count, int y0 = 50)
{
    std::vector<P> pts;
    for (int i = 0; i < count; ++i)
        pts.emplace_back(100 + 2000 * i, y0 + (i % 2) * 1500);
    return pts;
}

TEST_F(PolyLineBuffer, DashPathRaisesTheGrowthSteps)
{
    buffer->Setup(1, 0, nullptr);
    buffer->SetMarginPointsCreator(&creator);
    EXPECT_EQ(buffer->GetVertexStep(), 4u);
    EXPECT_EQ(buffer->GetIndexStep(), 12u);
    buffer->SetTextureId(3);
    Add(Zigzag(5), true, kPlain);
    const unsigned n = buffer->GetFloatsUsed(true) / 7;
    ASSERT_GT(n, 4u);
    EXPECT_EQ(buffer->GetVertexStep(), n);
    EXPECT_EQ(buffer->GetIndexStep(), 3 * n);
    EXPECT_EQ(buffer->GetVertexCapacity(true), 7 * n);
}

TEST_F(PolyLineBuffer, EachMeshClosesItsOwnChunks)
{
    // A pattern line of 10,000 points makes 39,996 outer vertices: the second passes 65,534 and
    // opens an outer chunk; the strip after it fits that chunk, and the inner mesh has one chunk.
    const std::vector<P> long1 = Zigzag(10000);
    Add(long1, false, kConstruction);
    Add(long1, false, kConstruction);
    Add(kTwoPoints);
    EXPECT_EQ(ChunksOf(true), (Chunks{{0, 0}, {7 * 39996, 6 * 9999}}));
    EXPECT_EQ(ChunksOf(false), (Chunks{{0, 0}}));
    const std::vector<unsigned> outer = IndicesOf(true);
    ASSERT_EQ(outer.size(), 2u * 6 * 9999 + 18);
    // Indices of the second chunk count from its first vertex.
    EXPECT_EQ(outer[6 * 9999], 0u);
    EXPECT_EQ(outer[6 * 9999 - 1], 39995u);
    EXPECT_EQ(outer[2 * 6 * 9999], 39996u);
    EXPECT_EQ(IndicesOf(false)[0], 0u);
}

TEST_F(PolyLineBuffer, ChunkClosedBeforeARefusedGrowthStaysListed)
{
    const std::vector<P> long1 = Zigzag(10000);
    Add(long1, false, kConstruction);
    {
        // The second line needs the vertex storage to double (3.7 MB).
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(3000000));
        Add(long1, false, kConstruction);
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_EQ(ChunksOf(true), (Chunks{{0, 0}, {7 * 39996, 6 * 9999}}));
    // The closed chunk starts where the mesh ends: it draws nothing.
    EXPECT_EQ(buffer->GetFloatsUsed(true), 7u * 39996);
    EXPECT_EQ(buffer->GetIndexSize(true), 6u * 9999);
}

TEST_F(PolyLineBuffer, LineBeyondOneChunkIsRefused)
{
    // 20,000 points make 79,996 pattern vertices: their 16-bit indices would wrap onto the first.
    qortest::ScopedCaptureLog log;
    Add(Zigzag(20000), false, kConstruction);
    EXPECT_EQ(buffer->GetFloatsUsed(true), 0u);
    EXPECT_EQ(buffer->GetIndexSize(true), 0u);
    const auto lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("|N <= 65534"), std::string::npos) << lines[0];
    Add(kTwoPoints, false, kConstruction);
    ASSERT_TRUE(buffer->LoadBufferToGPU(&recorder));
    EXPECT_EQ(recorder.bufferBytes[1].size(), 4u * 28);
    EXPECT_EQ(Indices(recorder.bufferBytes[1000]), (std::vector<unsigned>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(ChunksOf(true), (Chunks{{0, 0}}));
}

TEST_F(PolyLineBuffer, SetupWithoutHintLeavesTheBufferInert)
{
    buffer->m_nSecondaryVertexBuffer = 5;
    buffer->m_nSecondaryIndexBuffer = 6;
    buffer->m_nVertexBuffer = 7;
    buffer->SetTextureId(4);
    buffer->Setup(0, 0, nullptr);
    EXPECT_FALSE(buffer->IsSetup());
    EXPECT_EQ(buffer->GetBufferKind(), PrimitiveBuffer::EKindPolyLine);
    EXPECT_EQ(buffer->m_nVertexBuffer, PrimitiveBuffer::kNoBuffer);
    EXPECT_EQ(buffer->m_nSecondaryVertexBuffer, 5u);
    EXPECT_EQ(buffer->m_nSecondaryIndexBuffer, 6u);
    EXPECT_EQ(buffer->GetTextureId(), PrimitiveBufferPolyLine::kNoTexture);
    Add(kTwoPoints);
    EXPECT_EQ(buffer->GetFloatsUsed(true), 0u);
    EXPECT_EQ(buffer->GetVertices(true), nullptr);
    EXPECT_FALSE(buffer->LoadBufferToGPU(&recorder));
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(PolyLineBuffer, EndSetupEmptiesTheScratchListsKeepingCapacity)
{
    Add(Zigzag(50));
    const std::size_t capacity = buffer->GetOuterScratch().capacity();
    ASSERT_GE(capacity, 200u);
    buffer->EndSetup();
    EXPECT_EQ(buffer->GetOuterScratch().size(), 0u);
    EXPECT_EQ(buffer->GetInnerScratch().size(), 0u);
    EXPECT_EQ(buffer->GetOuterScratch().capacity(), capacity);
    EXPECT_GE(buffer->GetInnerScratch().capacity(), 200u);
}

TEST_F(PolyLineBuffer, PreallocatedArraysServeTheBufferAndGrowInTheRecord)
{
    PrealocatedBuffers record;
    buffer->Setup(1, 0, &record); // steps of 4 vertices (28 floats) and 12 indices
    buffer->SetMarginPointsCreator(&creator);
    Add(kTwoPoints);
    // Eight vertices and 18 indices per mesh: two steps each, written back into the record.
    EXPECT_EQ(record.m_nOuterVertexCapacity, 56u);
    EXPECT_EQ(record.m_nOuterIndexCapacity, 24u);
    EXPECT_EQ(record.m_nInnerVertexCapacity, 56u);
    EXPECT_EQ(record.m_nInnerIndexCapacity, 24u);
    EXPECT_EQ(buffer->GetVertices(true), record.m_pOuterVertices);
    EXPECT_EQ(buffer->GetIndices(false), record.m_pInnerIndices);
    const Bytes outer = Vertices(true);
    float* outerArray = record.m_pOuterVertices;

    ASSERT_TRUE(buffer->LoadBufferToGPU(&recorder));
    EXPECT_EQ(recorder.bufferBytes[1], outer);
    // The record keeps its arrays; the buffer forgets them.
    EXPECT_EQ(record.m_pOuterVertices, outerArray);
    EXPECT_NE(record.m_pInnerIndices, nullptr);
    EXPECT_EQ(buffer->GetVertices(true), nullptr);
    EXPECT_EQ(buffer->GetIndices(false), nullptr);
    buffer->Release(&recorder, true);
    EXPECT_EQ(record.m_pOuterVertices, outerArray);

    // The next buffer starts with the grown arrays and needs no more.
    PrimitiveBufferPolyLine next;
    next.SetMarginPointsCreator(&creator);
    next.Setup(1, 0, &record);
    EXPECT_EQ(next.GetVertexCapacity(true), 56u);
    EXPECT_EQ(next.GetIndexCapacity(false), 24u);
    PrimitiveDataPolyLine line = Line(kTwoPoints);
    Add(line, false, kPlain, &next);
    EXPECT_EQ(next.GetVertices(true), outerArray);
    EXPECT_EQ(record.m_nOuterVertexCapacity, 56u);
    next.Release(&recorder, false);
    EXPECT_EQ(record.m_pOuterVertices, outerArray);
}

TEST_F(PolyLineBuffer, UploadAndReleaseOfBothMeshes)
{
    Add(kTwoPoints);
    ASSERT_TRUE(buffer->LoadBufferToGPU(&recorder));
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"CreateVertexBuffer(224) -> 1", "CreateIndexBuffer(36) -> 1000",
                                                      "CreateVertexBuffer(224) -> 2",
                                                      "CreateIndexBuffer(36) -> 1001"}));
    EXPECT_EQ(buffer->m_nVertexBuffer, 1u);
    EXPECT_EQ(buffer->m_nIndexBuffer, 1000u);
    EXPECT_EQ(buffer->m_nSecondaryVertexBuffer, 2u);
    EXPECT_EQ(buffer->m_nSecondaryIndexBuffer, 1001u);
    EXPECT_EQ(buffer->GetVertices(true), nullptr);
    EXPECT_EQ(buffer->GetVertices(false), nullptr);
    EXPECT_EQ(buffer->GetIndexSize(true), 18u);
    EXPECT_EQ(buffer->GetStartIndex(true), 0u);
    EXPECT_EQ(buffer->GetStartVertex(false), 0u);
    recorder.log.clear();
    buffer->Release(&recorder, true);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"DeleteBuffer(1)", "DeleteBuffer(1000)", "DeleteBuffer(1001)",
                                                      "DeleteBuffer(2)"}));
    EXPECT_EQ(buffer->m_nSecondaryVertexBuffer, PrimitiveBuffer::kNoBuffer);
    EXPECT_EQ(buffer->GetIndexSize(true), 0u);
    EXPECT_TRUE(buffer->GetVBOChunks(true).empty());
    EXPECT_TRUE(buffer->GetVBOChunks(false).empty());
    // Filled again only after a new set-up.
    Add(kTwoPoints);
    EXPECT_EQ(buffer->GetFloatsUsed(true), 0u);
}

TEST_F(PolyLineBuffer, RefusedGpuBuffersKeepTheClientStorage)
{
    Add(kTwoPoints);
    const Bytes outer = Vertices(true);
    recorder.refuseVertexBuffers = true;
    EXPECT_FALSE(buffer->LoadBufferToGPU(&recorder));
    EXPECT_EQ(buffer->m_nVertexBuffer, PrimitiveBuffer::kNoBuffer);
    EXPECT_EQ(Vertices(true), outer);
    recorder.refuseVertexBuffers = false;
    ASSERT_TRUE(buffer->LoadBufferToGPU(&recorder));
    EXPECT_EQ(recorder.bufferBytes[buffer->m_nVertexBuffer], outer);
}

TEST_F(PolyLineBuffer, LostContextOnlyForgetsTheIds)
{
    Add(kTwoPoints);
    ASSERT_TRUE(buffer->LoadBufferToGPU(&recorder));
    recorder.log.clear();
    buffer->Release(&recorder, false);
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_EQ(buffer->m_nIndexBuffer, PrimitiveBuffer::kNoBuffer);
}

// Pixels set in an A8 surface of kSide x kSide.
constexpr int kSide = 256;
std::vector<bool> Mask(cairo_surface_t* s)
{
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<bool> mask(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            mask[y * kSide + x] = data[y * stride + x] > 127;
    return mask;
}

TEST_F(PolyLineBuffer, StripCoversWhatCairoStrokes)
{
    // 32 units to the pixel: width 4 is a band 8 pixels wide. Turns stay below 50 degrees, where
    // both sides mitre; the sectors' 5.6 degrees of slack move edges by under half a pixel. The
    // buffer's triangles, filled one by one, must cover the stroke of the same line.
    constexpr int kUnits = 32;
    constexpr float kWidth = 4.0f;
    std::mt19937 rng(30116);
    std::uniform_real_distribution<double> start(70, 186), heading0(0, 6.283), turn(-0.85, 0.85), step(12, 30);
    for (int lineNo = 0; lineNo < 40; ++lineNo) {
        std::vector<P> pts;
        double x = start(rng), y = start(rng), heading = heading0(rng);
        for (int i = 0; i < 5; ++i) {
            pts.emplace_back(int(x * kUnits), int(y * kUnits));
            heading += turn(rng);
            const double l = step(rng);
            x += l * std::cos(heading);
            y += l * std::sin(heading);
        }
        buffer->Setup(-1, -1, nullptr);
        PrimitiveDataPolyLine line = Line(pts, kWidth, 0.0f);
        const pz::Envelope<int> origin(0, 0, 0, 0, false);
        buffer->AddPolyLineToBuffer(&line, 12, false, &origin, kPlain, nullptr);
        const float* v = buffer->GetVertices(true);
        const std::vector<unsigned> idx = IndicesOf(true);
        ASSERT_FALSE(idx.empty());

        cairo_surface_t* ours = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
        cairo_surface_t* peer = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
        cairo_t* cr = cairo_create(ours);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            for (int k = 0; k < 3; ++k) {
                const float* p = v + 7 * idx[t + k];
                (k ? cairo_line_to : cairo_move_to)(cr, p[0] / kUnits, p[1] / kUnits);
            }
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cr = cairo_create(peer);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, 2.0 * kWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        for (std::size_t i = 0; i < pts.size(); ++i)
            (i ? cairo_line_to : cairo_move_to)(cr, double(pts[i].x) / kUnits, double(pts[i].y) / kUnits);
        cairo_stroke(cr);
        cairo_destroy(cr);

        const std::vector<bool> a = Mask(ours), b = Mask(peer);
        int differ = 0, stroked = 0;
        for (int i = 0; i < kSide * kSide; ++i) {
            differ += a[i] != b[i];
            stroked += b[i];
        }
        cairo_surface_destroy(ours);
        cairo_surface_destroy(peer);
        const double share = double(differ) / stroked;
        // Seen: at most 2.3 % (edge pixels of the sloped ends and the joins).
        EXPECT_LT(share, 0.05) << "line " << lineNo << ": " << differ << " of " << stroked << " pixels differ";
        buffer->Release(&recorder, true);
    }
}

} // namespace PrimitiveBufferPolyLine_test
} // namespace
