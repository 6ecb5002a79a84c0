// The interleaved vertex layouts: the four attribute words and the vertex size of every layout
// the engine draws, checked at compile time and through the virtual operations, and the place of
// the data fields after the operations pointer.
#include <Renderer/PackedPolygon.h>
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {
namespace PackedPolygon_test {

using renderer::PackedPolygon;
using f = float;
using s = short;
using us = unsigned short;
using ub = unsigned char;

struct Row {
    uint32 position, texCoord, color, normal, size;
};

template <class Layout> constexpr bool Matches(const Row& row)
{
    return Layout::kPositionAttribute == row.position && Layout::kTexCoordAttribute == row.texCoord &&
           Layout::kColorAttribute == row.color && Layout::kNormalAttribute == row.normal &&
           Layout::kVertexSize == row.size;
}

template <class Layout> void ExpectLayout(int line, const Row& row)
{
    const Layout polygon;
    const renderer::IPackedPolygon& p = polygon;
    EXPECT_EQ(p.GetPositionAttribute(), row.position) << "row " << line;
    EXPECT_EQ(p.GetTexCoordAttribute(), row.texCoord) << "row " << line;
    EXPECT_EQ(p.GetColorAttribute(), row.color) << "row " << line;
    EXPECT_EQ(p.GetNormalAttribute(), row.normal) << "row " << line;
    EXPECT_EQ(p.GetVertexSize(), row.size) << "row " << line;
}

// The 19 layouts; absent attributes are declared as 0 floats unless a row says otherwise.
using L1 = PackedPolygon<2, f, false, 2, f, false, 0, f, false, 0, f, false>;
using L2 = PackedPolygon<2, f, false, 2, us, true, 4, ub, true, 0, f, false>;
using L3 = PackedPolygon<3, f, false, 2, us, true, 4, ub, true, 0, f, false>;
using L4 = PackedPolygon<2, s, false, 2, us, true, 4, ub, true, 0, f, false>;
using L5 = PackedPolygon<3, s, false, 2, us, true, 4, ub, true, 0, f, false>;
using L6 = PackedPolygon<2, f, false, 0, f, false, 0, f, false, 0, f, false>;
using L7 = PackedPolygon<3, f, false, 0, f, false, 0, ub, true, 0, f, false>;
using L8 = PackedPolygon<3, f, false, 0, f, false, 0, f, false, 0, f, false>;
using L9 = PackedPolygon<2, f, false, 2, f, false, 4, ub, true, 0, f, false>;
using L10 = PackedPolygon<2, s, false, 0, f, false, 0, f, false, 0, f, false>;
using L11 = PackedPolygon<2, s, false, 2, us, true, 0, f, false, 0, f, false>;
using L12 = PackedPolygon<3, f, false, 2, f, false, 0, f, false, 0, f, false>;
using L13 = PackedPolygon<2, f, false, 0, f, false, 4, ub, true, 0, f, false>;
using L14 = PackedPolygon<3, f, false, 0, f, false, 4, ub, true, 0, f, false>;
using L15 = PackedPolygon<3, f, false, 0, f, false, 0, f, false, 3, f, false>;
using L16 = PackedPolygon<3, f, false, 2, f, false, 4, ub, true, 0, f, false>;
using L17 = PackedPolygon<3, f, false, 2, f, false, 0, f, false, 3, f, false>;
using L18 = PackedPolygon<3, f, false, 0, f, false, 4, ub, true, 3, f, false>;
using L19 = PackedPolygon<3, f, false, 2, f, false, 4, ub, true, 3, f, false>;

constexpr Row kRows[19] = {
    {0x00000402, 0x08000402, 0x10000400, 0x10000400, 16}, //  1: 2 f, 2 f
    {0x00000402, 0x08010302, 0x0C010104, 0x10000400, 16}, //  2: 2 f, 2 us n, 4 ub n
    {0x00000403, 0x0C010302, 0x10010104, 0x14000400, 20}, //  3: 3 f, 2 us n, 4 ub n
    {0x00000202, 0x04010302, 0x08010104, 0x0C000400, 12}, //  4: 2 s, 2 us n, 4 ub n
    {0x00000203, 0x08010302, 0x0C010104, 0x10000400, 16}, //  5: 3 s, 2 us n, 4 ub n
    {0x00000402, 0x08000400, 0x08000400, 0x08000400, 8},  //  6: 2 f
    {0x00000403, 0x0C000400, 0x0C010100, 0x0C000400, 12}, //  7: 3 f, absent colour as ub n
    {0x00000403, 0x0C000400, 0x0C000400, 0x0C000400, 12}, //  8: 3 f, absent colour as f
    {0x00000402, 0x08000402, 0x10010104, 0x14000400, 20}, //  9: 2 f, 2 f, 4 ub n
    {0x00000202, 0x04000400, 0x04000400, 0x04000400, 4},  // 10: 2 s
    {0x00000202, 0x04010302, 0x08000400, 0x08000400, 8},  // 11: 2 s, 2 us n
    {0x00000403, 0x0C000402, 0x14000400, 0x14000400, 20}, // 12: 3 f, 2 f
    {0x00000402, 0x08000400, 0x08010104, 0x0C000400, 12}, // 13: 2 f, 4 ub n
    {0x00000403, 0x0C000400, 0x0C010104, 0x10000400, 16}, // 14: 3 f, 4 ub n
    {0x00000403, 0x0C000400, 0x0C000400, 0x0C000403, 24}, // 15: 3 f, 3 f normal
    {0x00000403, 0x0C000402, 0x14010104, 0x18000400, 24}, // 16: 3 f, 2 f, 4 ub n
    {0x00000403, 0x0C000402, 0x14000400, 0x14000403, 32}, // 17: 3 f, 2 f, 3 f normal
    {0x00000403, 0x0C000400, 0x0C010104, 0x10000403, 28}, // 18: 3 f, 4 ub n, 3 f normal
    {0x00000403, 0x0C000402, 0x14010104, 0x18000403, 36}, // 19: 3 f, 2 f, 4 ub n, 3 f normal
};

static_assert(Matches<L1>(kRows[0]) && Matches<L2>(kRows[1]) && Matches<L3>(kRows[2]) && Matches<L4>(kRows[3]) &&
                  Matches<L5>(kRows[4]) && Matches<L6>(kRows[5]) && Matches<L7>(kRows[6]) &&
                  Matches<L8>(kRows[7]) && Matches<L9>(kRows[8]) && Matches<L10>(kRows[9]) &&
                  Matches<L11>(kRows[10]) && Matches<L12>(kRows[11]) && Matches<L13>(kRows[12]) &&
                  Matches<L14>(kRows[13]) && Matches<L15>(kRows[14]) && Matches<L16>(kRows[15]) &&
                  Matches<L17>(kRows[16]) && Matches<L18>(kRows[17]) && Matches<L19>(kRows[18]),
              "a vertex layout differs from its row");

TEST(PackedPolygonLayouts, EveryRowThroughTheVirtualOperations)
{
    ExpectLayout<L1>(1, kRows[0]);
    ExpectLayout<L2>(2, kRows[1]);
    ExpectLayout<L3>(3, kRows[2]);
    ExpectLayout<L4>(4, kRows[3]);
    ExpectLayout<L5>(5, kRows[4]);
    ExpectLayout<L6>(6, kRows[5]);
    ExpectLayout<L7>(7, kRows[6]);
    ExpectLayout<L8>(8, kRows[7]);
    ExpectLayout<L9>(9, kRows[8]);
    ExpectLayout<L10>(10, kRows[9]);
    ExpectLayout<L11>(11, kRows[10]);
    ExpectLayout<L12>(12, kRows[11]);
    ExpectLayout<L13>(13, kRows[12]);
    ExpectLayout<L14>(14, kRows[13]);
    ExpectLayout<L15>(15, kRows[14]);
    ExpectLayout<L16>(16, kRows[15]);
    ExpectLayout<L17>(17, kRows[16]);
    ExpectLayout<L18>(18, kRows[17]);
    ExpectLayout<L19>(19, kRows[18]);
}

// The seventh and eighth layouts are distinct types that differ only in the type and normalized
// bits of the absent colour; the draw path reads only its count.
TEST(PackedPolygonLayouts, AbsentAttributesKeepTheirDeclaredType)
{
    EXPECT_EQ(L7::kColorAttribute ^ L8::kColorAttribute, 0x00010500u);
    EXPECT_EQ(L7::kColorAttribute & 0xFF, 0u);
    EXPECT_EQ(L7::kPositionAttribute, L8::kPositionAttribute);
    EXPECT_EQ(L7::kTexCoordAttribute, L8::kTexCoordAttribute);
    EXPECT_EQ(L7::kNormalAttribute, L8::kNormalAttribute);
    EXPECT_EQ(L7::kVertexSize, L8::kVertexSize);
}

// The data follows the operations pointer in the order count, vertices, index count, indices;
// the interface has five operations and no virtual destructor (a stack value owns nothing).
TEST(PackedPolygonRecord, DataAfterTheOperationsPointer)
{
    static_assert(!std::has_virtual_destructor<renderer::IPackedPolygon>::value, "no virtual destructor");
    static_assert(sizeof(L5) == sizeof(renderer::IPackedPolygon), "a layout adds no data");
    const unsigned short indices[3] = {0, 1, 2};
    const short vertices[8] = {};
    const L5 polygon(3, vertices, 3, indices);
    const auto* base = reinterpret_cast<const unsigned char*>(&polygon);
    int32 count = 0;
    const void* data = nullptr;
    std::memcpy(&count, base + sizeof(void*), sizeof(count));
    EXPECT_EQ(count, 3);
    std::memcpy(&data, base + 2 * sizeof(void*), sizeof(data));
    EXPECT_EQ(data, vertices);
    std::memcpy(&count, base + 3 * sizeof(void*), sizeof(count));
    EXPECT_EQ(count, 3);
    std::memcpy(&data, base + 4 * sizeof(void*), sizeof(data));
    EXPECT_EQ(data, indices);
    EXPECT_EQ(sizeof(renderer::IPackedPolygon), 5 * sizeof(void*));
}

} // namespace PackedPolygon_test
} // namespace
