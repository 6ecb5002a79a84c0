// The renderer's enumeration values, the colour word, the defaults of the texture, framebuffer
// and attribute records, and the mesh description's slot bookkeeping.
#include <Renderer/IRenderer.h>
#include <gtest/gtest.h>
#include <cstring>
#include <new>
#include <vector>

namespace {
namespace RendererRecords_test {

using renderer::IRenderer;

// The values are part of the interface: callers store them and the back end maps them to GL.
TEST(RendererEnums, ValuesAreFixed)
{
    // The two arrays are paired by position, thirteen entries each. The loop takes its bound from
    // this one alone, so a format added here needs its value at the same place in formatValues, or
    // the loop reads past the end of the shorter array.
    const int formats[] = {IRenderer::EClr_A8, IRenderer::EClr_R16F, IRenderer::EClr_R32F,
                           IRenderer::EClr_RG16_8_8, IRenderer::EClr_RG32F, IRenderer::EClr_RG64F,
                           IRenderer::EClr_L8, IRenderer::EClr_RGB16_5_6_5, IRenderer::EClr_RGB24_8_8_8,
                           IRenderer::EClr_RGBA16_4_4_4_4, IRenderer::EClr_RGBA16_5_5_5_1,
                           IRenderer::EClr_LA16_8_8, IRenderer::EClr_RGBA32_8_8_8_8};
    // For the six formats that BitsAndChannels checks, the top hex digit equals the channel count
    // and the next two digits equal the bit count. 0x4200 gives 4 channels and 0x20 = 32 bits, and
    // 0x3180 gives 3 channels and 0x18 = 24 bits. The last digit tells apart formats that agree in
    // both, such as 0x4100, 0x4101 and 0x4102.
    const int formatValues[] = {0x1080, 0x1100, 0x1200, 0x2100, 0x2200, 0x2400, 0x3080,
                                0x3100, 0x3180, 0x4100, 0x4101, 0x4102, 0x4200};
    for (size_t i = 0; i < sizeof(formats) / sizeof(formats[0]); ++i)
        EXPECT_EQ(formats[i], formatValues[i]) << i;

    // Enumerations numbered 0, 1, 2 ... in the order listed.
    const std::vector<std::vector<int>> runs = {
        {IRenderer::ETex_2D, IRenderer::ETex_CubeMap, IRenderer::ETex_2DArray, IRenderer::ETex_3D},
        {IRenderer::EFilter_Nearest, IRenderer::EFilter_Linear},
        {IRenderer::EWrap_Repeat, IRenderer::EWrap_MirroredRepeat, IRenderer::EWrap_Clamp,
         IRenderer::EWrap_ClampToEdge, IRenderer::EWrap_ClampToBorder},
        {IRenderer::EPrim_Points, IRenderer::EPrim_Lines, IRenderer::EPrim_LineStrip, IRenderer::EPrim_Triangles,
         IRenderer::EPrim_TriangleStrip, IRenderer::EPrim_TriangleFan},
        {IRenderer::ECmp_Never, IRenderer::ECmp_Less, IRenderer::ECmp_LessEqual, IRenderer::ECmp_Greater,
         IRenderer::ECmp_GreaterEqual, IRenderer::ECmp_Equal, IRenderer::ECmp_NotEqual, IRenderer::ECmp_Always},
        {IRenderer::EStencil_Keep, IRenderer::EStencil_Zero, IRenderer::EStencil_Replace, IRenderer::EStencil_Incr,
         IRenderer::EStencil_IncrWrap, IRenderer::EStencil_Decr, IRenderer::EStencil_DecrWrap,
         IRenderer::EStencil_Invert},
        {IRenderer::EBlendOp_Add, IRenderer::EBlendOp_Subtract, IRenderer::EBlendOp_ReverseSubtract},
        {IRenderer::EBlend_Zero, IRenderer::EBlend_One, IRenderer::EBlend_SrcColor, IRenderer::EBlend_OneMinusSrcColor,
         IRenderer::EBlend_DstColor, IRenderer::EBlend_OneMinusDstColor, IRenderer::EBlend_SrcAlpha,
         IRenderer::EBlend_OneMinusSrcAlpha, IRenderer::EBlend_DstAlpha, IRenderer::EBlend_OneMinusDstAlpha,
         IRenderer::EBlend_SrcAlphaSaturate, IRenderer::EBlend_ConstantColor,
         IRenderer::EBlend_OneMinusConstantColor},
        {IRenderer::ECull_Front, IRenderer::ECull_Back, IRenderer::ECull_FrontAndBack},
        {IRenderer::EFace_CW, IRenderer::EFace_CCW},
        {IRenderer::EMatrix_Projection, IRenderer::EMatrix_View, IRenderer::EMatrix_Model,
         IRenderer::EMatrix_Transform},
        {renderer::EImg_BMP, renderer::EImg_JPG, renderer::EImg_GIF, renderer::EImg_PNG, renderer::EImg_TGA},
        {renderer::EVBO_Vertex, renderer::EVBO_Index},
        {renderer::ESto_Byte, renderer::ESto_UnsignedByte, renderer::ESto_Short, renderer::ESto_UnsignedShort,
         renderer::ESto_Float},
    };
    // The position inside an inner list is the expected value, so a value inserted in the middle
    // of an enumeration fails for itself and for those listed after it. The message gives the run
    // and the index, because the numbers alone do not say which enumeration moved.
    for (size_t r = 0; r < runs.size(); ++r) {
        for (size_t i = 0; i < runs[r].size(); ++i)
            EXPECT_EQ(runs[r][i], int(i)) << "run " << r << " value " << i;
    }
    // Checked while compiling, so a wider underlying type stops the build instead of failing a
    // test.
    static_assert(sizeof(renderer::TStorageType) == 1, "a vertex component type is one byte");

    // Each kind is a single bit, because GetVertexAttributes answers them joined in one word:
    // position 1, texture coordinate 2, colour 4 and normal 8 together give 15, and EAttr_Other
    // adds 16.
    const int kinds[] = {renderer::EAttr_Position, renderer::EAttr_TexCoord, renderer::EAttr_Color,
                         renderer::EAttr_Normal, renderer::EAttr_Other};
    // The order is that of the bits, from EFlg_Blend at 0x01 to EFlg_AlphaTest at 0x80. Being
    // separate bits, they can be joined in one SetFlag call.
    const int flags[] = {IRenderer::EFlg_Blend, IRenderer::EFlg_CullFace, IRenderer::EFlg_DepthTest,
                         IRenderer::EFlg_StencilTest, IRenderer::EFlg_Textured, IRenderer::EFlg_TextureAlpha,
                         IRenderer::EFlg_Dither, IRenderer::EFlg_AlphaTest};
    // The bound is written out, so a sixth entry in kinds is not checked until it is raised. The
    // same holds for the 8 of the next loop.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(kinds[i], 1 << i) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(flags[i], 1 << i) << i;
}

// The packed word and the byte order are tied together: red sits in bits 0 to 7, and on a
// little-endian machine the low byte is also the first in memory, which gives the order red,
// green, blue, alpha.
TEST(RendererColor, RedIsTheLowByteAndTheFirstInMemory)
{
    // Four different bytes, so that exchanging any two channels changes the word.
    const renderer::TColor color(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(color.value, 0x44332211u);
    unsigned char bytes[4];
    // Copying out the bytes shows the memory order itself, independent of the accessors and of the
    // value field.
    std::memcpy(bytes, &color, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
    // A colour built from the ready word must equal the one built from four channels, so both
    // constructors have to agree on the packing.
    EXPECT_EQ(renderer::TColor(0x44332211u), color);
    EXPECT_EQ(color.Red(), 0x11);
    EXPECT_EQ(color.Alpha(), 0x44);
}

TEST(RendererColorFormat, BitsAndChannels)
{
    struct Case {
        IRenderer::TColorFormat format;
        unsigned bits;
        unsigned channels;
    };
    // The channel count comes from the format's value and not from its name: EClr_LA16_8_8 lists
    // two parts, yet its value 0x4102 answers 4.
    const Case cases[] = {
        {IRenderer::EClr_RGBA32_8_8_8_8, 32, 4}, {IRenderer::EClr_LA16_8_8, 16, 4},
        {IRenderer::EClr_RGB16_5_6_5, 16, 3},    {IRenderer::EClr_A8, 8, 1},
        {IRenderer::EClr_RG64F, 64, 2},          {IRenderer::EClr_RGB24_8_8_8, 24, 3},
    };
    for (const Case& c : cases) {
        // The hex output lets a failing format be looked up directly among the values at the top
        // of ValuesAreFixed.
        EXPECT_EQ(IRenderer::GetColorBits(c.format), c.bits) << std::hex << c.format;
        EXPECT_EQ(IRenderer::GetColorChannels(c.format), c.channels) << std::hex << c.format;
    }
}

TEST(RendererRecords, Defaults)
{
    // A const object without an initialiser compiles only when the type supplies its own defaults,
    // so this declaration already demands them.
    const IRenderer::TTextureParam texture;
    EXPECT_EQ(texture.type, IRenderer::ETex_2D);
    EXPECT_EQ(texture.width, 0);
    EXPECT_EQ(texture.height, 0);
    EXPECT_EQ(texture.layers, 1);
    // The same value as EClr_RGBA32_8_8_8_8.
    EXPECT_EQ(texture.format, 0x4200);
    EXPECT_EQ(texture.noMipmaps, 1);
    EXPECT_EQ(texture.minFilter, IRenderer::EFilter_Linear);
    EXPECT_EQ(texture.magFilter, IRenderer::EFilter_Linear);
    EXPECT_EQ(texture.mipFilter, IRenderer::EFilter_Nearest);
    EXPECT_EQ(texture.wrapS, IRenderer::EWrap_ClampToEdge);
    EXPECT_EQ(texture.wrapT, IRenderer::EWrap_ClampToEdge);
    // Four is also GL's initial unpack alignment. Image preparation treats rows aligned to it as
    // ready, which is why a default texture needs no realignment.
    EXPECT_EQ(texture.alignment, 4);
    EXPECT_FALSE(texture.expandPowerOf2);

    const IRenderer::TFramebufferParam framebuffer;
    // All ones is the value for no object. TMeshDesc uses it the same way: with it in indexBuffer
    // and in the slots, BufferObjectsUsed answers false.
    EXPECT_EQ(framebuffer.colorTexture, 0xFFFFFFFFu);
    EXPECT_EQ(framebuffer.depthBuffer, 0xFFFFFFFFu);
    EXPECT_EQ(framebuffer.stencilBuffer, 0xFFFFFFFFu);

    // Over storage full of ones, so that a field the constructor leaves alone cannot pass by luck.
    alignas(IRenderer::TAttributeDesc) unsigned char room[sizeof(IRenderer::TAttributeDesc)];
    std::memset(room, 0xFF, sizeof(room));
    // Placement new without braces or parentheses runs the constructor over the filled bytes and
    // adds no zeroing of its own, so a false in normalized must have been written by the
    // constructor.
    const IRenderer::TAttributeDesc* desc = new (room) IRenderer::TAttributeDesc;
    EXPECT_FALSE(desc->upload.normalized);
    EXPECT_EQ(desc->buffer, 0xFFFFFFFFu);
}

// A mesh description over storage full of a pattern: construction leaves it, Reset must clear it.
class MeshDescTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each one starts from a freshly
    // filled and reset description, whatever the one before it did.
    MeshDescTest()
    {
        // The pattern is neither 0 nor all ones, the two values Reset is expected to leave. A
        // field that neither construction nor Reset writes therefore cannot match by chance.
        std::memset(m_room, 0xA5, sizeof(m_room));
        m_mesh = new (m_room) IRenderer::TMeshDesc;
        // Has to come before any slot call or query, since the count and the slots may still hold
        // the pattern until then.
        m_mesh->Reset();
    }

    // Builds a filled slot that differs between tests only in kind and buffer. The default buffer
    // means that no buffer object is attached, so a test of buffer use must pass a number.
    static IRenderer::TAttributeDesc Attribute(uint8 kind, uint32 buffer = 0xFFFFFFFF)
    {
        IRenderer::TAttributeDesc desc;
        desc.kind = kind;
        desc.upload = IRenderer::TAttributeDesc{}.upload;
        desc.upload.size = 2;
        desc.buffer = buffer;
        return desc;
    }

    // Aligned for TMeshDesc, because the object is constructed directly inside these bytes. It
    // lives as long as the fixture and is never deleted.
    alignas(IRenderer::TMeshDesc) unsigned char m_room[sizeof(IRenderer::TMeshDesc)];
    // Points into m_room and owns nothing.
    IRenderer::TMeshDesc* m_mesh;
};

TEST_F(MeshDescTest, ResetClearsEveryField)
{
    EXPECT_EQ(m_mesh->primitive, 0);
    EXPECT_EQ(m_mesh->vertexCount, 0);
    EXPECT_EQ(m_mesh->indexCount, 0);
    EXPECT_EQ(m_mesh->indexBuffer, 0xFFFFFFFFu);
    EXPECT_EQ(m_mesh->indices, nullptr);
    EXPECT_EQ(m_mesh->attributeCount, 0);
    // Walks the whole slot array, not just attributeCount entries: the count is 0 here, and a
    // stale slot beyond it would otherwise go unseen.
    for (const IRenderer::TAttributeDesc& slot : m_mesh->attributes) {
        EXPECT_EQ(slot.kind, 0);
        EXPECT_EQ(slot.upload.size, 0);
        EXPECT_EQ(slot.upload.type, 0);
        EXPECT_FALSE(slot.upload.normalized);
        EXPECT_EQ(slot.upload.stride, 0);
        EXPECT_EQ(slot.upload.data, nullptr);
        EXPECT_EQ(slot.buffer, 0xFFFFFFFFu);
    }
    // The three queries are derived from the count, the slots and the index buffer, so on a reset
    // description they must all report nothing.
    EXPECT_FALSE(m_mesh->BufferObjectsUsed());
    EXPECT_EQ(m_mesh->GetVertexAttributes(), 0u);
    EXPECT_FALSE(m_mesh->CustomAttributesUsed());
}

TEST_F(MeshDescTest, AttributeCountFollowsTheHighestSlot)
{
    const IRenderer::TAttributeDesc d = Attribute(renderer::EAttr_TexCoord);
    m_mesh->SetAttribute(5, d);
    // The count is the highest filled slot plus one, not the number of filled slots: one attribute
    // in slot 5 gives 6.
    EXPECT_EQ(m_mesh->attributeCount, 6);
    EXPECT_EQ(m_mesh->attributes[5].kind, renderer::EAttr_TexCoord);
    // Slot 2 lies below the highest one, so filling it leaves the count alone.
    m_mesh->SetAttribute(2, d);
    EXPECT_EQ(m_mesh->attributeCount, 6);
    m_mesh->ResetAttribute(5);
    // Freeing the top slot searches downwards for the next filled one. Slots 4 and 3 are free and
    // slot 2 is filled, so the count falls from 6 to 3, not to 5.
    EXPECT_EQ(m_mesh->attributeCount, 3);
    EXPECT_EQ(m_mesh->attributes[5].kind, 0);
    EXPECT_EQ(m_mesh->attributes[5].buffer, 0xFFFFFFFFu);
    m_mesh->ResetAttribute(2);
    EXPECT_EQ(m_mesh->attributeCount, 0);

    // Slots above 7 are ignored, without touching the count or the slots.
    m_mesh->SetAttribute(1, d);
    // Index 8 is the first past the eight slots and 255 is the largest a uint8 holds. They carry
    // the colour kind, so if one were stored within the count the mask below would show bit 4
    // beside the 2 of the texture coordinate.
    m_mesh->SetAttribute(8, Attribute(renderer::EAttr_Color));
    m_mesh->SetAttribute(255, Attribute(renderer::EAttr_Color));
    m_mesh->ResetAttribute(8);
    EXPECT_EQ(m_mesh->attributeCount, 2);
    EXPECT_EQ(m_mesh->GetVertexAttributes(), uint32(renderer::EAttr_TexCoord));
}

TEST_F(MeshDescTest, BufferObjectsUsed)
{
    // An index buffer is enough by itself, even with no attributes set.
    m_mesh->indexBuffer = 3;
    EXPECT_TRUE(m_mesh->BufferObjectsUsed());

    // Clears the index buffer, so the next answers depend on the attribute slots alone.
    m_mesh->Reset();
    m_mesh->SetAttribute(0, Attribute(renderer::EAttr_Position));
    EXPECT_FALSE(m_mesh->BufferObjectsUsed());
    // One slot with a buffer is enough, although slot 0 has none.
    m_mesh->SetAttribute(1, Attribute(renderer::EAttr_Color, 7));
    EXPECT_TRUE(m_mesh->BufferObjectsUsed());
    // A buffer in a slot beyond the count is not in use.
    m_mesh->ResetAttribute(1);
    // Written directly, past SetAttribute, so that the count stays 1. The query must stop at the
    // count: slot 1 now names buffer 7 but lies outside it.
    m_mesh->attributes[1].buffer = 7;
    EXPECT_FALSE(m_mesh->BufferObjectsUsed());
}

TEST_F(MeshDescTest, VertexAttributesAndCustomAttributes)
{
    struct Case {
        const char* name;
        std::vector<uint8> kinds; // slot i gets kinds[i]; 0 leaves it free
        // The kinds of the filled slots joined with OR, so a repeated kind adds nothing: {1, 1}
        // gives 1, not 2.
        uint32 attributes;
        bool custom;
    };
    // In these cases the custom answer is true when a kind repeats, when a kind is outside the
    // four known ones, or when a slot past the fourth is filled. {1, 0, 0, 0, 2} is custom only
    // for the last reason, while the gap in {1, 0, 4} does not matter.
    const Case cases[] = {
        {"empty", {}, 0, false},
        {"position twice", {1, 1}, 1, true},
        {"the four known kinds", {1, 2, 4, 8}, 15, false},
        {"five slots", {1, 2, 4, 8, 2}, 15, true},
        {"five slots, one free", {1, 0, 0, 0, 2}, 3, true},
        {"an unknown kind", {1, 16}, 17, true},
        {"position and colour", {1, 4}, 5, false},
        {"a free slot between", {1, 0, 4}, 5, false},
    };
    for (const Case& c : cases) {
        // The same description serves all cases, so without this the slots of a longer case would
        // remain in the next one.
        m_mesh->Reset();
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            // A free slot is skipped rather than set to kind 0, so {1, 0, 4} fills slots 0 and 2
            // and leaves slot 1 as Reset made it.
            if (c.kinds[i] != 0)
                m_mesh->SetAttribute(uint8(i), Attribute(c.kinds[i]));
        }
        EXPECT_EQ(m_mesh->GetVertexAttributes(), c.attributes) << c.name;
        EXPECT_EQ(m_mesh->CustomAttributesUsed(), c.custom) << c.name;
    }
}

} // namespace RendererRecords_test
} // namespace
