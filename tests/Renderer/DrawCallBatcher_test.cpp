// The draw-call batcher over a renderer that records each mesh: merging and its limits, strip
// stitching, index rebasing, the vertex layouts, the flush listener, the buffers, and a model
// test against drawing every polygon directly.
#include <Renderer/DrawCallBatcher.h>
#include <Renderer/PackedPolygon.h>
#include <support/MeshRecorder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {
namespace DrawCallBatcher_test {

using renderer::CDrawCallBatcher;
using renderer::IRenderer;
using qortest::RecordingRenderer;
using Prim = IRenderer::TPrimitive;
using Ids = std::vector<int32>;

// Position 3 floats, colour 4 bytes: normalized as the unpacked colours are, or not.
using PackedColor = renderer::PackedPolygon<3, float, false, 0, float, false, 4, unsigned char, true, 0, float, false>;
using PackedRawColor =
    renderer::PackedPolygon<3, float, false, 0, float, false, 4, unsigned char, false, 0, float, false>;
// Position 2 floats, texture coordinate 2 floats, normal 3 floats, no colour.
using PackedTexNormal = renderer::PackedPolygon<2, float, false, 2, float, false, 0, unsigned char, true, 3, float, false>;

// Counts the announcements that a polygon about to be added forces the held batch out. A direct
// call of Flush is not announced, so the counts below differ from the number of draws.
struct CountingListener : renderer::IFlushListener {
    int calls = 0;
    void PreFlush(CDrawCallBatcher*) override { ++calls; }
};

// The forms a test polygon takes. Each vertex carries its id as position x.
enum Form { kPacked, kPackedRaw, kUnpacked, kUnpacked2D };

// A polygon and the storage behind it.
struct Poly {
    Form form = kUnpacked;
    Prim primitive = IRenderer::EPrim_Triangles;
    // Three floats a vertex, or two in the 2D form; Count depends on this.
    std::vector<float> positions;
    std::vector<uint8> colors;
    std::vector<uint16> indices;
    std::vector<float> packed; // 4 floats a vertex: x, y, z, colour bytes

    // Derived from the positions, so an indexed polygon still reports its stored vertices and not
    // the number of indices.
    int32 Count() const { return int32(positions.size() / (form == kUnpacked2D ? 2 : 3)); }
};

// Fills the separate arrays and the packed one with the same values whatever the form is, so a
// packed and an unpacked polygon can be compared vertex by vertex.
Poly MakePoly(Form form, Prim primitive, int32 firstId, int32 count, std::vector<uint16> indices = {})
{
    Poly p;
    p.form = form;
    p.primitive = primitive;
    p.indices = std::move(indices);
    for (int32 i = 0; i < count; ++i) {
        // A float holds whole numbers up to 2^24 exactly, so the id can be read back from the
        // position without loss.
        const float id = float(firstId + i);
        p.positions.push_back(id);
        p.positions.push_back(id * 0.5f);
        // The 2D form leaves z out; its positions then step by two floats.
        if (form != kUnpacked2D)
            p.positions.push_back(-id);
        // The casts wrap for polygons of more than 256 vertices, which does no harm as vertices
        // are told apart by position.
        const uint8 rgba[4] = {uint8(i), uint8(i + 1), uint8(i + 2), 255};
        p.colors.insert(p.colors.end(), rgba, rgba + 4);
        float colorWord;
        // Copies the four colour bytes as they are into one float slot; converting a number would
        // change them.
        std::memcpy(&colorWord, rgba, 4);
        p.packed.insert(p.packed.end(), {id, id * 0.5f, -id, colorWord});
    }
    return p;
}

// Offers the polygon in the form it names and returns the batcher's answer. Many callers pass a
// temporary and flush later, so the vertex data has to be copied during the call.
bool Add(CDrawCallBatcher& batcher, const Poly& p)
{
    const int32 n = p.Count();
    const int32 ni = int32(p.indices.size());
    // A plain polygon is passed with a null index pointer and a count of 0.
    const uint16* idx = ni ? p.indices.data() : nullptr;
    switch (p.form) {
    case kPacked:
        return batcher.AddPolygon(PackedColor(n, p.packed.data(), ni, idx), p.primitive);
    case kPackedRaw:
        return batcher.AddPolygon(PackedRawColor(n, p.packed.data(), ni, idx), p.primitive);
    case kUnpacked:
        return batcher.AddPolygon(IRenderer::TPolygonUnpacked{n, p.positions.data(), nullptr, p.colors.data(), nullptr,
                                                              ni, idx},
                                  p.primitive);
    // Handled after the switch. This form carries no colours and two coordinates, so its format
    // differs from that of the other three.
    case kUnpacked2D:
        break;
    }
    return batcher.AddPolygon(
        IRenderer::TPolygonUnpacked_2D{n, p.positions.data(), nullptr, nullptr, nullptr, ni, idx}, p.primitive);
}

// The ids of a drawn mesh's vertices in drawing order.
Ids DrawnIds(const RecordingRenderer::DrawnMesh& mesh)
{
    Ids ids;
    // Order gives the vertices as they are drawn, with the indices already applied; component 0 of
    // attribute 0 is the x that holds the id.
    for (int32 v : mesh.Order())
        ids.push_back(int32(mesh.Float(0, v, 0)));
    return ids;
}

Ids Seq(int32 first, int32 n)
{
    Ids ids;
    for (int32 i = 0; i < n; ++i)
        ids.push_back(first + i);
    return ids;
}

Ids Cat(std::initializer_list<Ids> parts)
{
    Ids all;
    for (const Ids& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The meshes drawn: each one's vertex ids in drawing order and its index count (0 without).
void ExpectDraws(const RecordingRenderer& drawer, const std::vector<Ids>& draws, const std::vector<int32>& indexCounts,
                 const char* name)
{
    // Ends the helper on a mismatch, because both expected lists are indexed by the draw number.
    ASSERT_EQ(drawer.meshes.size(), draws.size()) << name;
    for (std::size_t d = 0; d < draws.size(); ++d) {
        EXPECT_EQ(DrawnIds(drawer.meshes[d]), draws[d]) << name << " draw " << d;
        EXPECT_EQ(drawer.meshes[d].mesh.indexCount, indexCounts[d]) << name << " draw " << d;
    }
}

class DrawCallBatcherTest : public qortest::PlatformTest {};

// Each row offers its polygons to a fresh batcher. Between strips the batch repeats its last
// vertex and the first of the new strip; an odd batch repeats its last once more, so the new strip
// starts at an even position and keeps its winding. Strips of 3 and 4 thus give 3 + 3 + 4 = 10
// entries. Once one polygon has indices, plain ones in the batch get them too.
TEST_F(DrawCallBatcherTest, MergesStitchesRebasesAndSplits)
{
    const Prim kTri = IRenderer::EPrim_Triangles;
    const Prim kStrip = IRenderer::EPrim_TriangleStrip;
    struct Case {
        const char* name;
        std::vector<Poly> polygons;
        // One answer for each polygon; false means that the caller has to draw it directly.
        std::vector<bool> accepted;
        std::vector<Ids> draws;        // after a final Flush
        std::vector<int32> indexCounts; // per draw, 0 without indices
        // Flushes forced by adding a polygon, as the listener counts them. A batch is also drawn
        // before a polygon is declined for its size or primitive, which keeps the drawing order
        // when the caller then draws that polygon itself.
        int preFlushes;
    };
    // Rebasing adds the number of vertices already held: after 4 vertices the indices {2, 1, 0}
    // become {6, 5, 4}, which are ids 12, 11, 10. In an indexed batch the stitch depends on the
    // index count, not the vertex count: 4 indices over 3 vertices are even, so two extra entries
    // suffice.
    const Case cases[] = {
        {"3 + 6 triangles",
         {MakePoly(kUnpacked, kTri, 0, 3), MakePoly(kUnpacked, kTri, 10, 6)},
         {true, true},
         {Cat({Seq(0, 3), Seq(10, 6)})},
         {0},
         0},
        {"strips of 4 and 4",
         {MakePoly(kUnpacked, kStrip, 0, 4), MakePoly(kUnpacked, kStrip, 10, 4)},
         {true, true},
         {{0, 1, 2, 3, 3, 10, 10, 11, 12, 13}},
         {0},
         0},
        {"strips of 3 and 4",
         {MakePoly(kUnpacked, kStrip, 0, 3), MakePoly(kUnpacked, kStrip, 10, 4)},
         {true, true},
         {{0, 1, 2, 2, 2, 10, 10, 11, 12, 13}},
         {0},
         0},
        {"indexed strip after 5 plain vertices",
         {MakePoly(kUnpacked, kStrip, 0, 5), MakePoly(kUnpacked, kStrip, 10, 4, {3, 2, 1, 0})},
         {true, true},
         {{0, 1, 2, 3, 4, 4, 4, 13, 13, 12, 11, 10}},
         {12},
         0},
        {"plain strip after an indexed one",
         {MakePoly(kUnpacked, kStrip, 0, 3, {2, 1, 0, 1}), MakePoly(kUnpacked, kStrip, 10, 3)},
         {true, true},
         {{2, 1, 0, 1, 1, 10, 10, 11, 12}},
         {9},
         0},
        {"two indexed lists rebase",
         {MakePoly(kUnpacked, kTri, 0, 4, {0, 1, 2, 2, 1, 3}), MakePoly(kUnpacked, kTri, 10, 3, {2, 1, 0})},
         {true, true},
         {{0, 1, 2, 2, 1, 3, 12, 11, 10}},
         {9},
         0},
        {"indexed list, then plain",
         {MakePoly(kUnpacked, kTri, 0, 3, {2, 1, 0}), MakePoly(kUnpacked, kTri, 10, 3)},
         {true, true},
         {{2, 1, 0, 10, 11, 12}},
         {6},
         0},
        {"plain list, then indexed",
         {MakePoly(kUnpacked, kTri, 0, 3), MakePoly(kUnpacked, kTri, 10, 3, {1, 2, 0})},
         {true, true},
         {{0, 1, 2, 11, 12, 10}},
         {6},
         0},
        {"packed and unpacked of one format join",
         {MakePoly(kPacked, kTri, 0, 3), MakePoly(kUnpacked, kTri, 10, 3), MakePoly(kPacked, kTri, 20, 3)},
         {true, true, true},
         {Cat({Seq(0, 3), Seq(10, 3), Seq(20, 3)})},
         {0},
         0},
        {"a colour not normalized starts a new batch",
         {MakePoly(kPacked, kTri, 0, 3), MakePoly(kPackedRaw, kTri, 10, 3)},
         {true, true},
         {Seq(0, 3), Seq(10, 3)},
         {0, 0},
         1},
        {"another primitive starts a new batch",
         {MakePoly(kUnpacked, kTri, 0, 3), MakePoly(kUnpacked, kStrip, 10, 3)},
         {true, true},
         {Seq(0, 3), Seq(10, 3)},
         {0, 0},
         1},
        {"8,190 after 1 flushes first; 8,192 is declined",
         {MakePoly(kUnpacked, kTri, 0, 1), MakePoly(kUnpacked, kTri, 10, 8190), MakePoly(kUnpacked, kTri, 0, 8192)},
         {true, true, false},
         {Seq(0, 1), Seq(10, 8190)},
         {0, 0},
         2},
        {"8,191 fill an empty batch",
         {MakePoly(kUnpacked, kTri, 0, 8191)},
         {true},
         {Seq(0, 8191)},
         {0},
         0},
        {"a line strip of the batch's format is declined",
         {MakePoly(kUnpacked, kTri, 0, 3), MakePoly(kUnpacked, IRenderer::EPrim_LineStrip, 10, 3)},
         {true, false},
         {Seq(0, 3)},
         {0},
         1},
        {"a fan of another format flushes, then is declined",
         {MakePoly(kUnpacked, IRenderer::EPrim_TriangleFan, 0, 3)},
         {false},
         {},
         {},
         0},
        {"a fan after a batch of another format",
         {MakePoly(kUnpacked2D, kTri, 0, 3), MakePoly(kUnpacked, IRenderer::EPrim_TriangleFan, 10, 3),
          MakePoly(kUnpacked, IRenderer::EPrim_TriangleFan, 20, 3)},
         {true, false, false},
         {Seq(0, 3)},
         {0},
         1},
    };
    for (const Case& c : cases) {
        RecordingRenderer drawer;
        CountingListener listener;
        CDrawCallBatcher batcher(&drawer, &listener);
        for (std::size_t i = 0; i < c.polygons.size(); ++i)
            EXPECT_EQ(Add(batcher, c.polygons[i]), c.accepted[i]) << c.name << " polygon " << i;
        // Draws whatever is still held; without it the last batch of a row would be missing.
        batcher.Flush();
        EXPECT_EQ(listener.calls, c.preFlushes) << c.name;
        ExpectDraws(drawer, c.draws, c.indexCounts, c.name);
    }
}

// The joined strip keeps the winding of every strip and adds only degenerate triangles; lists
// keep their triangles. Checked against drawing each polygon alone, on random streams.
using Triangle = std::array<int32, 3>;

// Turns a drawing order into the triangles it shows, written so that two equal sets compare equal
// after sorting. Handles lists and otherwise treats the order as a strip.
void CollectTriangles(Prim primitive, const Ids& order, std::vector<Triangle>& out)
{
    auto keep = [&out](int32 a, int32 b, int32 c) {
        if (a == b || b == c || a == c)
            return; // degenerate: draws nothing
        Triangle t{a, b, c};
        // Moves the smallest id to the front by rotation: (7, 2, 5) becomes (2, 5, 7). Sorting the
        // three would give the same result for the mirrored triangle and hide a flipped winding.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end()); // same winding
        out.push_back(t);
    };
    if (primitive == IRenderer::EPrim_Triangles) {
        // Steps by whole triangles; one or two vertices left over at the end form none.
        for (std::size_t i = 0; i + 2 < order.size(); i += 3)
            keep(order[i], order[i + 1], order[i + 2]);
        return;
    }
    for (std::size_t i = 0; i + 2 < order.size(); ++i) {
        // Each second triangle of a strip runs the other way round, so its first two corners are
        // swapped. This is also why a strip appended at an odd position would come out flipped.
        if (i % 2 == 0)
            keep(order[i], order[i + 1], order[i + 2]);
        else
            keep(order[i + 1], order[i], order[i + 2]);
    }
}

TEST_F(DrawCallBatcherTest, RandomStreamsDrawTheSameTrianglesAsDirectDrawing)
{
    std::mt19937 random(128);
    for (int round = 0; round < 40; ++round) {
        RecordingRenderer drawer;
        CDrawCallBatcher batcher(&drawer, nullptr);
        std::vector<Triangle> direct;
        int32 nextId = 0;
        // The primitive stays the same for a whole round, as a change would start a new batch and
        // leave little to merge.
        const Prim primitive = round % 2 ? IRenderer::EPrim_TriangleStrip : IRenderer::EPrim_Triangles;
        for (int k = 0; k < 60; ++k) {
            const bool strip = primitive == IRenderer::EPrim_TriangleStrip;
            // Three of the 60 polygons in a round can have up to 3,002 vertices, which pushes the
            // batch towards its limit; the others have 3 to 11.
            const int32 count = int32(random() % (k % 20 == 19 ? 3000 : 9)) + 3;
            const bool indexed = random() % 2 == 0;
            std::vector<uint16> indices;
            if (indexed) {
                // 3 to 10 indices for a strip; 3, 6, 9 or 12 for a list, so that no triangle is
                // cut.
                const int32 n = strip ? int32(random() % 8) + 3 : 3 * (int32(random() % 4) + 1);
                for (int32 i = 0; i < n; ++i)
                    indices.push_back(uint16(random() % uint32(count)));
            }
            // Both forms have the same format, so mixing them must not break the batch.
            const Form form = random() % 2 ? kPacked : kUnpacked;
            // A plain list is trimmed to whole triangles, for example from 11 to 9 vertices.
            // Otherwise its leftovers would join with the next polygon's vertices.
            Poly p = MakePoly(form, primitive, nextId, strip || indexed ? count : count - count % 3, indices);
            // Ids go on from polygon to polygon, so a triangle that mixes two polygons cannot
            // match one of the direct ones.
            nextId += p.Count();
            Ids order;
            if (indexed) {
                for (uint16 i : indices)
                    order.push_back(int32(i) + int32(p.positions[0]));
            } else {
                order = Seq(int32(p.positions[0]), p.Count());
            }
            ASSERT_TRUE(Add(batcher, p)) << round << "/" << k;
            CollectTriangles(primitive, order, direct);
        }
        batcher.Flush();
        std::vector<Triangle> batched;
        for (const auto& mesh : drawer.meshes)
            CollectTriangles(mesh.mesh.primitive, DrawnIds(mesh), batched);
        // Compares the triangles as a collection, not their sequence; repeated ones still have to
        // occur equally often.
        std::sort(direct.begin(), direct.end());
        std::sort(batched.begin(), batched.end());
        EXPECT_EQ(batched, direct) << "round " << round;
        // Sixty polygons drawn one by one would give 60 meshes. Fewer than 30 shows that merging
        // really takes place.
        EXPECT_LT(drawer.meshes.size(), 30u) << "round " << round;
    }
}

// The interleaved layouts of the unpacked polygons: which arrays are present, then the offsets of
// texture coordinate, colour and normal (-1 absent) and the vertex size, in 3D and in 2D.
struct LayoutRow {
    // Texture coordinate, colour and normal present or absent: the eight rows cover the
    // combinations.
    bool tex, col, nrm;
    int32 tex3, col3, nrm3, size3;
    int32 tex2, col2, nrm2, size2;
};
// A texture coordinate takes 8 bytes, a colour 4 and a normal 12. The last row in 3D is therefore
// 12 + 8 + 4 + 12 = 36 bytes, with offsets 12, 20 and 24.
const LayoutRow kLayoutRows[] = {
    {false, false, false, -1, -1, -1, 12, -1, -1, -1, 8}, {true, false, false, 12, -1, -1, 20, 8, -1, -1, 16},
    {false, true, false, -1, 12, -1, 16, -1, 8, -1, 12},  {false, false, true, -1, -1, 12, 24, -1, -1, 8, 20},
    {true, true, false, 12, 20, -1, 24, 8, 16, -1, 20},   {true, false, true, 12, -1, 20, 32, 8, -1, 16, 28},
    {false, true, true, -1, 12, 16, 28, -1, 8, 12, 24},   {true, true, true, 12, 20, 24, 36, 8, 16, 20, 32},
};

TEST_F(DrawCallBatcherTest, OffsetsOfEveryLayoutRow)
{
    // Packs one attribute as the batch state does: count in the low byte, type in the next, the
    // normalized flag in bit 16.
    auto word = [](uint32 count, uint32 type, bool normalized) {
        return count | type << 8 | uint32(normalized) << 16;
    };
    // Four attribute words, and the offsets of slots 0 to 4; slot 4 lies behind the last attribute
    // and so gives the vertex size.
    struct Case {
        uint32 words[4];
        uint32 offsets[5];
    };
    // The size of an attribute is rounded up to 4 bytes: three 2-byte values take 6 and count as
    // 8, and three single bytes count as 4. A type without a size adds nothing, like a count of 0.
    const Case cases[] = {
        {{word(3, 4, false), 0, 0, 0}, {0, 12, 12, 12, 12}},
        {{word(2, 4, false), word(2, 4, false), word(4, 1, true), word(3, 4, false)}, {0, 8, 16, 20, 32}},
        {{word(3, 2, false), word(2, 3, false), 0, word(1, 0, false)}, {0, 8, 12, 12, 16}},
        {{word(3, 1, false), 0, word(3, 1, true), 0}, {0, 4, 4, 8, 8}},
        {{word(3, 4, false), word(2, 9, false), word(4, 1, true), 0}, {0, 12, 12, 16, 16}}, // type 9: no size
    };
    for (const Case& c : cases) {
        CDrawCallBatcher::TState state;
        std::copy(c.words, c.words + 4, state.m_attributes);
        for (uint8 slot = 0; slot < 5; ++slot)
            EXPECT_EQ(CDrawCallBatcher::GetOffset(state, slot), c.offsets[slot]) << int(slot);
    }
    // The unpacked layouts: an absent attribute has count 0 and keeps its type.
    for (const LayoutRow& row : kLayoutRows) {
        for (uint32 dims = 2; dims <= 3; ++dims) {
            CDrawCallBatcher::TState state;
            state.m_attributes[0] = word(dims, 4, false);
            // The type stays in the word although the count is 0, so the offset must not be taken
            // from the type alone.
            state.m_attributes[1] = word(row.tex ? 2 : 0, 4, false);
            state.m_attributes[2] = word(row.col ? 4 : 0, 1, true);
            state.m_attributes[3] = word(row.nrm ? 3 : 0, 4, false);
            const int32 want[5] = {0, dims == 3 ? row.tex3 : row.tex2, dims == 3 ? row.col3 : row.col2,
                                   dims == 3 ? row.nrm3 : row.nrm2, dims == 3 ? row.size3 : row.size2};
            for (uint8 slot = 1; slot < 5; ++slot) {
                // For an absent attribute GetOffset still returns the running offset, while the
                // table has -1, so those slots are passed over.
                if (want[slot] >= 0) {
                    EXPECT_EQ(int32(CDrawCallBatcher::GetOffset(state, slot)), want[slot])
                        << dims << "D row " << row.tex << row.col << row.nrm << " slot " << int(slot);
                }
            }
        }
    }
}

// The unpacked polygons' vertices are interleaved in the table's layouts, values in place.
TEST_F(DrawCallBatcherTest, UnpackedPolygonsInterleaveInTheTableLayout)
{
    // Two vertices, read as three coordinates each in 3D; in 2D the first four floats are used.
    const float pos[6] = {1, 2, 3, 4, 5, 6};
    const float tex[4] = {0.25f, 0.5f, 0.75f, 1};
    const uint8 col[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    const float nrm[6] = {7, 8, 9, -7, -8, -9};
    for (const LayoutRow& c : kLayoutRows) {
        for (int dims = 2; dims <= 3; ++dims) {
            RecordingRenderer drawer;
            CDrawCallBatcher batcher(&drawer, nullptr);
            const float* t = c.tex ? tex : nullptr;
            const uint8* k = c.col ? col : nullptr;
            const float* n = c.nrm ? nrm : nullptr;
            if (dims == 3)
                ASSERT_TRUE(batcher.AddPolygon(IRenderer::TPolygonUnpacked{2, pos, t, k, n, 0, nullptr},
                                               IRenderer::EPrim_Lines));
            else
                ASSERT_TRUE(batcher.AddPolygon(IRenderer::TPolygonUnpacked_2D{2, pos, t, k, n, 0, nullptr},
                                               IRenderer::EPrim_Lines));
            batcher.Flush();
            ASSERT_EQ(drawer.meshes.size(), 1u);
            const auto& m = drawer.meshes[0];
            // Offsets by kind, with -1 where the array was null.
            const int32 want[4] = {0, dims == 3 ? c.tex3 : c.tex2, dims == 3 ? c.col3 : c.col2,
                                   dims == 3 ? c.nrm3 : c.nrm2};
            const int32 size = dims == 3 ? c.size3 : c.size2;
            const std::string name = std::to_string(dims) + "D " + std::to_string(c.tex) + std::to_string(c.col) +
                                     std::to_string(c.nrm);
            EXPECT_EQ(int32(m.Stride()), size) << name;
            // Counts the attributes actually present: an absent one takes no slot, so the normal
            // can be in slot 1, 2 or 3.
            uint8 slot = 0;
            for (int i = 0; i < 4; ++i) {
                if (want[i] < 0)
                    continue;
                // Keeps the next lines from reading past the mesh's attributes.
                ASSERT_LT(slot, m.mesh.attributeCount) << name;
                // The kind is one bit for each position in the order: 1, 2, 4, 8.
                EXPECT_EQ(m.mesh.attributes[slot].kind, 1 << i) << name;
                EXPECT_EQ(int32(m.offsets[slot]), want[i]) << name;
                ++slot;
            }
            // Also catches an attribute too many, which the loop alone would not notice.
            EXPECT_EQ(slot, m.mesh.attributeCount) << name;
            // Vertex 1's values: its position, texture coordinate, colour bytes and normal.
            const unsigned char* v1 = m.vertices.data() + size;
            // Looks at the second vertex, whose place depends on the stride; the first would match
            // even with a wrong one.
            EXPECT_EQ(std::memcmp(v1, pos + dims, std::size_t(dims) * 4), 0) << name;
            if (c.tex) {
                EXPECT_EQ(std::memcmp(v1 + want[1], tex + 2, 8), 0) << name;
            }
            if (c.col) {
                EXPECT_EQ(std::memcmp(v1 + want[2], col + 4, 4), 0) << name;
            }
            if (c.nrm) {
                EXPECT_EQ(std::memcmp(v1 + want[3], nrm + 3, 12), 0) << name;
            }
        }
    }
}

TEST_F(DrawCallBatcherTest, FlushBuildsOneClientMemoryMeshAndKeepsTheFormat)
{
    RecordingRenderer drawer;
    CountingListener listener;
    CDrawCallBatcher batcher(&drawer, &listener);
    batcher.Flush(); // empty: nothing drawn
    EXPECT_TRUE(drawer.meshes.empty());

    // Three vertices of 7 floats: two for position, two for texture coordinate, three for the
    // normal, 28 bytes together.
    const float vertices[3 * 7] = {1, 2, 0.5f, 0.25f, 7, 8, 9, 3, 4, 0.5f, 0.5f, 7, 8, 9, 5, 6, 1, 1, 7, 8, 9};
    const uint16 indices[3] = {2, 0, 1};
    ASSERT_TRUE(batcher.AddPolygon(PackedTexNormal(3, vertices, 3, indices), IRenderer::EPrim_Triangles));
    batcher.Flush();
    ASSERT_EQ(drawer.meshes.size(), 1u);
    // Read only until the next flush, which adds another mesh to the recorder.
    const IRenderer::TMeshDesc& mesh = drawer.meshes[0].mesh;
    EXPECT_EQ(mesh.primitive, IRenderer::EPrim_Triangles);
    EXPECT_EQ(mesh.vertexCount, 3);
    EXPECT_EQ(mesh.indexCount, 3);
    // The value of a mesh without a buffer object: the indices come from client memory, and so do
    // the attributes checked below.
    EXPECT_EQ(mesh.indexBuffer, 0xFFFFFFFFu);
    EXPECT_EQ(drawer.meshes[0].indices, (std::vector<uint16>{2, 0, 1}));
    ASSERT_EQ(mesh.attributeCount, 3);
    // There is no colour, so the normal, kind 8, follows directly as the third attribute at offset
    // 8 + 8 = 16.
    const uint8 kinds[3] = {1, 2, 8};
    const int32 sizes[3] = {2, 2, 3};
    const uint32 offsets[3] = {0, 8, 16};
    for (uint8 i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.attributes[i].kind, kinds[i]) << int(i);
        EXPECT_EQ(mesh.attributes[i].upload.size, sizes[i]) << int(i);
        EXPECT_EQ(mesh.attributes[i].upload.type, renderer::ESto_Float) << int(i);
        EXPECT_FALSE(mesh.attributes[i].upload.normalized) << int(i);
        EXPECT_EQ(mesh.attributes[i].upload.stride, 28) << int(i);
        EXPECT_EQ(mesh.attributes[i].buffer, 0xFFFFFFFFu) << int(i);
        EXPECT_EQ(drawer.meshes[0].offsets[i], offsets[i]) << int(i);
    }
    EXPECT_EQ(std::memcmp(drawer.meshes[0].vertices.data(), vertices, sizeof vertices), 0);

    // The format stays: the next polygon of it causes no state change and no listener call.
    ASSERT_TRUE(batcher.AddPolygon(PackedTexNormal(3, vertices), IRenderer::EPrim_Triangles));
    EXPECT_EQ(listener.calls, 0);
    batcher.Flush();
    EXPECT_EQ(drawer.meshes.size(), 2u);
    EXPECT_EQ(drawer.meshes[1].mesh.indexCount, 0);
    EXPECT_EQ(listener.calls, 0); // nor by Flush itself
}

// The first polygon of an empty batch adopts its format without telling the listener.
TEST_F(DrawCallBatcherTest, ListenerNeverHearsOfAnEmptyBatch)
{
    RecordingRenderer drawer;
    CountingListener listener;
    CDrawCallBatcher batcher(&drawer, &listener);
    // The batch is flushed before the polygon of another format and primitive arrives, so the
    // change finds nothing to push out.
    EXPECT_TRUE(Add(batcher, MakePoly(kUnpacked2D, IRenderer::EPrim_Points, 0, 2)));
    batcher.Flush();
    EXPECT_TRUE(Add(batcher, MakePoly(kUnpacked, IRenderer::EPrim_Lines, 0, 2)));
    EXPECT_EQ(listener.calls, 0);
    // The second polygon is still held at this point; just the first has been drawn.
    EXPECT_EQ(drawer.meshes.size(), 1u);
}

// A renderer whose draw hands the batcher being flushed another polygon, as a draw path that
// forgot to look at IsFlushing would.
class ReenteringRenderer : public RecordingRenderer {
public:
    // Set after construction, because the batcher needs the renderer first. It must be set before
    // anything is drawn.
    CDrawCallBatcher* batcher = nullptr;
    std::vector<bool> answers;
    // One entry for each draw, so its length also tells how often the renderer was entered.
    std::vector<bool> flushing;

protected:
    void OnDraw() override
    {
        flushing.push_back(batcher->IsFlushing());
        // Offers polygons during the first draw only. Should the nested Flush draw after all, this
        // ends the recursion.
        if (answers.size() < 2) {
            answers.push_back(Add(*batcher, MakePoly(kUnpacked, IRenderer::EPrim_Triangles, 50, 3)));
            // The second one has another format: accepting it would need a flush of its own and a
            // call to the listener, both in the middle of the running one.
            answers.push_back(Add(*batcher, MakePoly(kUnpacked2D, IRenderer::EPrim_Triangles, 60, 3)));
            batcher->Flush(); // nested: returns at once
        }
    }
};

// A polygon offered while the batch is drawn would be emptied with it: it is declined, so the
// caller draws it, and the listener is not called from inside the flush.
TEST_F(DrawCallBatcherTest, PolygonsOfferedWhileFlushingAreDeclined)
{
    ReenteringRenderer drawer;
    CountingListener listener;
    CDrawCallBatcher batcher(&drawer, &listener);
    drawer.batcher = &batcher;
    ASSERT_TRUE(Add(batcher, MakePoly(kUnpacked, IRenderer::EPrim_Triangles, 0, 3)));
    batcher.Flush();
    EXPECT_EQ(drawer.answers, (std::vector<bool>{false, false}));
    // A single entry: the nested Flush has not reached the renderer again.
    EXPECT_EQ(drawer.flushing, (std::vector<bool>{true}));
    EXPECT_EQ(listener.calls, 0);
    // The flag has to be cleared again, or the batcher would decline polygons from then on.
    EXPECT_FALSE(batcher.IsFlushing());
    EXPECT_EQ(drawer.meshes.size(), 1u);
}

TEST_F(DrawCallBatcherTest, WithoutRendererEverythingIsDeclined)
{
    CDrawCallBatcher batcher(nullptr, nullptr);
    // With no renderer the set-up reports failure, and polygons are declined so that the caller
    // knows they are not held.
    EXPECT_FALSE(batcher.LateInit());
    EXPECT_FALSE(Add(batcher, MakePoly(kUnpacked, IRenderer::EPrim_Triangles, 0, 3)));
    EXPECT_FALSE(Add(batcher, MakePoly(kPacked, IRenderer::EPrim_Triangles, 0, 3)));
    // Nothing is held and there is nobody to draw it; the call simply has to return.
    batcher.Flush();
}

// The buffers' own view, for the allocation checks.
class OpenBatcher : public CDrawCallBatcher {
public:
    using CDrawCallBatcher::CDrawCallBatcher;
    // Sizes are given in bytes, so that they compare directly with the fixed buffer sizes.
    std::size_t VertexBytes() const { return m_vertices.size() * sizeof(float); }
    std::size_t IndexBytes() const { return m_indices.size() * sizeof(unsigned short); }
    // The address of the storage; if it stays the same, the buffer has not been moved to a larger
    // block.
    const void* VertexBlock() const { return m_vertices.data(); }
    const void* IndexBlock() const { return m_indices.data(); }
};

TEST_F(DrawCallBatcherTest, BuffersAreAllocatedOnceAtTheirFixedSizes)
{
    RecordingRenderer drawer;
    OpenBatcher batcher(&drawer, nullptr);
    EXPECT_EQ(batcher.VertexBytes(), 0u); // nothing before the first polygon
    ASSERT_TRUE(batcher.LateInit());
    // 524,288 bytes are 131,072 floats, and 65,536 bytes are 32,768 indices of 16 bits.
    EXPECT_EQ(batcher.VertexBytes(), 524288u);
    EXPECT_EQ(batcher.IndexBytes(), 65536u);
    const void* vertices = batcher.VertexBlock();
    const void* indices = batcher.IndexBlock();
    // Fill both to their limits many times over: indexed 8,000-vertex strips, 12-float vertices
    // being the widest unpacked layout.
    std::vector<uint16> many(30000);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = uint16(i % 8000);
    // Two polygons of 8,000 vertices do not fit together, so from the second one on each pushes
    // out the one before. That makes 12 draws for 12 polygons.
    for (int k = 0; k < 6; ++k) {
        EXPECT_TRUE(Add(batcher, MakePoly(kUnpacked, IRenderer::EPrim_TriangleStrip, 0, 8000, many)));
        EXPECT_TRUE(Add(batcher, MakePoly(kUnpacked, IRenderer::EPrim_TriangleStrip, 0, 8000)));
    }
    batcher.Flush();
    EXPECT_EQ(drawer.meshes.size(), 12u);
    EXPECT_EQ(batcher.VertexBlock(), vertices);
    EXPECT_EQ(batcher.IndexBlock(), indices);
    EXPECT_EQ(batcher.VertexBytes(), 524288u);
    EXPECT_EQ(batcher.IndexBytes(), 65536u);
}

// 8,192 vertices fill the buffer at 64 bytes each; a wider packed layout gets as many vertices
// as the 512 KiB hold, so the buffer is never written past.
TEST_F(DrawCallBatcherTest, WideVerticesAreLimitedByTheBufferSize)
{
    using Wide = renderer::PackedPolygon<16, float, false, 4, float, false, 0, unsigned char, true, 0, float, false>;
    static_assert(Wide::kVertexSize == 80, "80-byte vertices");
    const int32 room = 524288 / 80; // 6,553
    // One vertex more than the limit tried below, at 20 floats each, so the source is long enough
    // even if the limit were off by one.
    std::vector<float> data(std::size_t(room + 1) * 20, 1.0f);
    RecordingRenderer drawer;
    OpenBatcher batcher(&drawer, nullptr);
    // The number of vertices that would just fit is declined and one less is taken, the same rule
    // as with 8,192 and 8,191 for narrow vertices.
    EXPECT_FALSE(batcher.AddPolygon(Wide(room, data.data()), IRenderer::EPrim_Triangles));
    EXPECT_TRUE(batcher.AddPolygon(Wide(room - 1, data.data()), IRenderer::EPrim_Triangles));
    EXPECT_TRUE(batcher.AddPolygon(Wide(3, data.data()), IRenderer::EPrim_Triangles)); // flushes first
    batcher.Flush();
    ASSERT_EQ(drawer.meshes.size(), 2u);
    EXPECT_EQ(drawer.meshes[0].mesh.vertexCount, room - 1);
    EXPECT_EQ(drawer.meshes[1].mesh.vertexCount, 3);
}

// A packed polygon claiming a vertex size other than its layout's stride.
class MisSized : public PackedTexNormal {
public:
    using PackedTexNormal::PackedTexNormal;
    // Reports 32 bytes while the attributes step by 28. Copying by the one and drawing by the
    // other would read the wrong values from the second vertex on.
    uint8 GetVertexSize() const override { return uint8(kVertexSize + 4); }
};

// Empty polygons, missing vertex data and a misstated vertex size are declined before the
// compatibility test: the batch held, of another format, is neither drawn nor told of them.
TEST_F(DrawCallBatcherTest, UnusablePolygonsAreDeclinedAndLeaveTheBatch)
{
    // The offers below differ from this format, so a compatibility test made too early would flush
    // it and show up in the listener's count.
    const Poly held = MakePoly(kPacked, IRenderer::EPrim_Triangles, 0, 3);
    const float data[3 * 7] = {};
    struct Case {
        const char* name;
        std::function<bool(CDrawCallBatcher&)> offer;
    };
    // Each offer is a function, because the polygon types differ and so cannot share one table
    // column.
    const Case cases[] = {
        {"no vertices",
         [&](CDrawCallBatcher& b) {
             return b.AddPolygon(IRenderer::TPolygonUnpacked_2D{0, data, nullptr, nullptr, nullptr, 0, nullptr},
                                 IRenderer::EPrim_Triangles);
         }},
        {"a negative vertex count",
         [&](CDrawCallBatcher& b) {
             return b.AddPolygon(IRenderer::TPolygonUnpacked{-3, data, nullptr, nullptr, nullptr, 0, nullptr},
                                 IRenderer::EPrim_Triangles);
         }},
        {"no positions",
         [&](CDrawCallBatcher& b) {
             return b.AddPolygon(IRenderer::TPolygonUnpacked_2D{3, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
                                 IRenderer::EPrim_Triangles);
         }},
        {"no packed vertices",
         [&](CDrawCallBatcher& b) { return b.AddPolygon(PackedTexNormal(3, nullptr), IRenderer::EPrim_Triangles); }},
        {"a vertex size that is not the stride",
         [&](CDrawCallBatcher& b) { return b.AddPolygon(MisSized(3, data), IRenderer::EPrim_Triangles); }},
    };
    for (const Case& c : cases) {
        RecordingRenderer drawer;
        CountingListener listener;
        CDrawCallBatcher batcher(&drawer, &listener);
        ASSERT_TRUE(Add(batcher, held)) << c.name;
        EXPECT_FALSE(c.offer(batcher)) << c.name;
        EXPECT_EQ(listener.calls, 0) << c.name;
        EXPECT_TRUE(drawer.meshes.empty()) << c.name;
        // The batch's format is kept: a polygon of it still joins.
        EXPECT_TRUE(Add(batcher, MakePoly(kPacked, IRenderer::EPrim_Triangles, 10, 3))) << c.name;
        batcher.Flush();
        EXPECT_EQ(listener.calls, 0) << c.name;
        // One draw with both packed polygons: the refused offer has neither split the batch nor
        // left vertices in it.
        ExpectDraws(drawer, {Cat({Seq(0, 3), Seq(10, 3)})}, {0}, c.name);
    }
}

// Stitching an odd-length batch takes up to three slots beyond the strip itself; at 64 bytes a
// vertex, 8,192 vertices and 32,768 indices fill the buffers to their last byte, so a reserve
// one short writes past either end.
TEST_F(DrawCallBatcherTest, StitchedStripsFillBothBuffersExactlyToTheirEnds)
{
    using Wide64 = renderer::PackedPolygon<16, float, false, 0, float, false, 0, unsigned char, true, 0, float, false>;
    static_assert(Wide64::kVertexSize == 64, "64-byte vertices");
    const Prim kStrip = IRenderer::EPrim_TriangleStrip;
    // The id -1 does not occur in the second strip, so the repeated vertices of the stitch can be
    // told from its own.
    std::vector<float> one(16, -1.0f); // the first strip: one vertex of id -1, index 0
    const uint16 zero = 0;
    std::vector<float> data(std::size_t(8189) * 16, 0.0f);
    for (std::size_t v = 0; v < 8189; ++v)
        data[v * 16] = float(v);
    // One index more than the largest count that still joins. It cycles through four vertices, so
    // the index buffer fills up while the vertex buffer stays nearly empty.
    std::vector<uint16> cycle(32765);
    for (std::size_t i = 0; i < cycle.size(); ++i)
        cycle[i] = uint16(i % 4);
    auto ids = [](int32 indexCount) { // the second strip's drawn ids: plain, or cycling through 4
        Ids order = Seq(0, indexCount);
        for (int32& id : order)
            id %= 4;
        return order;
    };
    // With the first strip's single vertex these are 4 entries. 4 + 8,188 = 8,192 vertices of 64
    // bytes make 524,288 bytes, and 4 + 32,764 = 32,768 indices make 65,536 bytes.
    const Ids stitch{-1, -1, -1, 0}; // last, last, last again (odd), first

    struct Case {
        const char* name;
        bool indexed;
        int32 count; // vertices, or indices over 4 vertices
        std::vector<Ids> draws;
        std::vector<int32> indexCounts;
        int preFlushes;
    };
    // In both pairs one more entry no longer fits behind the held vertex. The batch is flushed,
    // and the strip then starts an empty one, where no stitch is needed.
    const Case cases[] = {
        {"plain 8,188 after 1", false, 8188, {Cat({stitch, Seq(0, 8188)})}, {0}, 0},
        {"plain 8,189 after 1 flushes first", false, 8189, {{-1}, Seq(0, 8189)}, {0, 0}, 1},
        {"32,764 indices after 1", true, 32764, {Cat({stitch, ids(32764)})}, {32768}, 0},
        {"32,765 indices after 1 flush first", true, 32765, {{-1}, ids(32765)}, {1, 32765}, 1},
    };
    for (const Case& c : cases) {
        RecordingRenderer drawer;
        CountingListener listener;
        CDrawCallBatcher batcher(&drawer, &listener);
        // The first strip has an index exactly when the second one has, so the plain rows stay
        // without indices and test the vertex limit alone.
        ASSERT_TRUE(batcher.AddPolygon(Wide64(1, one.data(), c.indexed ? 1 : 0, c.indexed ? &zero : nullptr), kStrip))
            << c.name;
        const Wide64 strip = c.indexed ? Wide64(4, data.data(), c.count, cycle.data()) : Wide64(c.count, data.data());
        EXPECT_TRUE(batcher.AddPolygon(strip, kStrip)) << c.name;
        batcher.Flush();
        EXPECT_EQ(listener.calls, c.preFlushes) << c.name;
        ExpectDraws(drawer, c.draws, c.indexCounts, c.name);
    }
}

// An index count near the int32 limit joining plain vertices has no room: the batch is drawn
// first, and the polygon is declined unread.
TEST_F(DrawCallBatcherTest, AnIndexCountNearTheInt32LimitFlushesThenIsDeclined)
{
    const Poly plain = MakePoly(kUnpacked, IRenderer::EPrim_Triangles, 0, 3);
    const uint16 indices[3] = {0, 1, 2};
    // With the 3 held vertices, 2,147,483,645 makes 2^31, one past the largest int32, so a sum in
    // 32 bits would wrap and seem to fit. The array has just three entries, so reading by the
    // stated count would run far beyond it.
    for (int32 count : {2147483647, 2147483645}) {
        RecordingRenderer drawer;
        CountingListener listener;
        CDrawCallBatcher batcher(&drawer, &listener);
        ASSERT_TRUE(Add(batcher, plain));
        EXPECT_FALSE(batcher.AddPolygon(IRenderer::TPolygonUnpacked{3, plain.positions.data(), nullptr,
                                                                    plain.colors.data(), nullptr, count, indices},
                                        IRenderer::EPrim_Triangles))
            << count;
        EXPECT_EQ(listener.calls, 1) << count;
        // The plain polygon is out before the refusal, and nothing of the refused one is in the
        // mesh.
        ASSERT_EQ(drawer.meshes.size(), 1u) << count;
        EXPECT_EQ(DrawnIds(drawer.meshes[0]), Seq(0, 3)) << count;
    }
}

TEST_F(DrawCallBatcherTest, RefusedAllocationDeclinesAndIsRetried)
{
    // A fresh batcher for each k, since its buffers are allocated with the first polygon.
    for (uint64 k : {1u, 2u}) { // the vertex buffer, then the index buffer
        RecordingRenderer drawer;
        OpenBatcher batcher(&drawer, nullptr);
        {
            // Limited to the inner block, so that the second attempt below can allocate again.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            EXPECT_FALSE(Add(batcher, MakePoly(kUnpacked, IRenderer::EPrim_Triangles, 0, 3))) << k;
            EXPECT_EQ(faults.Refused(), 1u) << k;
        }
        // Shows which of the two was refused: an empty buffer reports 0 bytes.
        EXPECT_EQ(batcher.VertexBytes(), k == 1 ? 0u : 524288u) << k;
        EXPECT_EQ(batcher.IndexBytes(), k == 1 ? 65536u : 0u) << k; // the other one is still made
        // The missing buffer is made now. The failure before has left no state behind that would
        // keep declining.
        EXPECT_TRUE(Add(batcher, MakePoly(kUnpacked, IRenderer::EPrim_Triangles, 0, 3))) << k;
        EXPECT_EQ(batcher.IndexBytes(), 65536u) << k;
        batcher.Flush();
        // One draw, since the polygon declined earlier was not kept.
        EXPECT_EQ(drawer.meshes.size(), 1u) << k;
    }
}

} // namespace DrawCallBatcher_test
} // namespace
