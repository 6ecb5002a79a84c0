// The OpenGL back end's resources over the recording GL: the colour-format, target, filter and
// wrap tables, texture creation and uploads, updates and read-back, buffer objects,
// framebuffers, render buffers, and which of them draw what is batched first.
#include <Renderer/OpenGLRenderer.h>
#include <Renderer/TextureManager.h>
#include <support/OpenGLBackEndTest.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
namespace OpenGLRendererResources_test {

using namespace renderer;
using R = IRenderer;
using Calls = std::vector<std::string>;

using OpenGLResourcesTest = qortest::OpenGLBackEndTest<>;

// Width and height default to 2 x 2. Several tests also lean on the other values the helper leaves
// in place: without further settings a texture gets linear filters, no mipmaps and clamping to the
// edge, as the call lists below show.
R::TTextureParam Param(R::TTextureType type, R::TColorFormat format, int32 width = 2, int32 height = 2)
{
    return qortest::TextureParamOf(type, format, width, height);
}

// Needs no back end: both functions are free functions that map a value to GL constants, so this
// is a plain TEST without the recording GL.
TEST(OpenGLColorFormats, EveryRowAndTheRefusedValues)
{
    // Formats are held as raw numbers and cast at the call, so the table pins the numeric value of
    // each format rather than the name of its enumerator.
    struct Row {
        uint32 format;
        GLenum internalFormat, glFormat, glType;
    };
    // The 16-bit float rows are half floats: their bit counts promise 2 bytes a channel.
    const Row rows[] = {
        {0x1080, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
        {0x1100, GL_R16F, GL_RED, GL_HALF_FLOAT},
        {0x1200, GL_R32F, GL_RED, GL_FLOAT},
        {0x2100, GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
        {0x2200, GL_RG16F, GL_RG, GL_HALF_FLOAT},
        {0x2400, GL_RG32F, GL_RG, GL_FLOAT},
        {0x3080, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
        {0x3100, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {0x3180, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
        {0x4100, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {0x4101, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {0x4102, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {0x4200, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    };
    // The internal format comes from a separate function, so it is checked beside the format and
    // type pair; a row changed in only one of the two functions fails here.
    for (const Row& row : rows) {
        uint32 format = 0, type = 0;
        EXPECT_TRUE(GetGLColorFormatType(R::TColorFormat(row.format), format, type)) << std::hex << row.format;
        EXPECT_EQ(format, row.glFormat) << std::hex << row.format;
        EXPECT_EQ(type, row.glType) << std::hex << row.format;
        EXPECT_EQ(GetGLColorInternalFormat(R::TColorFormat(row.format)), row.internalFormat) << std::hex << row.format;
    }
    // Matching is on the whole value: 0x4201 is refused although 0x4200 is known. On refusal the
    // out parameters must keep what the caller had, which the 11 and 12 make visible. The internal
    // format has no failure value and falls back to GL_RGBA, so only GetGLColorFormatType can tell
    // a caller that a format is unknown.
    for (uint32 value : {0x4300u, 0u, 0x1000u, 0x4201u}) {
        uint32 format = 11, type = 12;
        EXPECT_FALSE(GetGLColorFormatType(R::TColorFormat(value), format, type)) << std::hex << value;
        EXPECT_EQ(format, 11u);
        EXPECT_EQ(type, 12u);
        EXPECT_EQ(GetGLColorInternalFormat(R::TColorFormat(value)), GLenum(GL_RGBA)) << std::hex << value;
    }
}

// An unknown target is dropped without a GL call, while the id 0xFFFFFFFF does reach GL, as a bind
// of 0.
TEST_F(OpenGLResourcesTest, BindTextureByTypeWithNoObjectAsZero)
{
    // Types 0 to 3 give one call each and type 4 gives none, so five binds with id 6 leave four
    // entries in the list.
    for (int32 type = 0; type <= 4; ++type)
        B().BindTexture(R::TTextureType(type), 6);
    B().BindTexture(R::ETex_2D, 0xFFFFFFFF);
    EXPECT_EQ(gl.Calls(), (Calls{"glBindTexture(GL_TEXTURE_2D, 6)", "glBindTexture(GL_TEXTURE_CUBE_MAP, 6)",
                                 "glBindTexture(GL_TEXTURE_2D_ARRAY, 6)", "glBindTexture(GL_TEXTURE_3D, 6)",
                                 "glBindTexture(GL_TEXTURE_2D, 0)"}));
}

TEST_F(OpenGLResourcesTest, FilteringByTheMipmapAndLinearFlags)
{
    // The filters are plain integers so that values past the named ones can be cast in.
    struct Case {
        int32 noMipmaps;
        int32 min, mip, mag;
        const char* minFilter;
        const char* magFilter;
    };
    // With noMipmaps set, to 1 or to 7, mipFilter is ignored: the first row has mip 1 and still
    // gets plain GL_NEAREST. With it 0, min picks the first half of the name and mip the second,
    // so min 1 and mip 0 give GL_LINEAR_MIPMAP_NEAREST. Zero means nearest, and the nonzero values
    // tried here, up to 5, mean linear. The magnification filter never takes a mipmap form, as GL
    // has none for it.
    const Case cases[] = {
        {1, 0, 1, 0, "GL_NEAREST", "GL_NEAREST"},
        {7, 2, 0, 3, "GL_LINEAR", "GL_LINEAR"},
        {0, 0, 0, 0, "GL_NEAREST_MIPMAP_NEAREST", "GL_NEAREST"},
        {0, 1, 0, 0, "GL_LINEAR_MIPMAP_NEAREST", "GL_NEAREST"},
        {0, 0, 1, 0, "GL_NEAREST_MIPMAP_LINEAR", "GL_NEAREST"},
        {0, 1, 5, 1, "GL_LINEAR_MIPMAP_LINEAR", "GL_LINEAR"},
    };
    for (const Case& c : cases) {
        R::TTextureParam param = Param(R::ETex_CubeMap, R::EClr_RGBA32_8_8_8_8);
        param.noMipmaps = c.noMipmaps;
        param.minFilter = R::TFilterType(c.min);
        param.mipFilter = R::TFilterType(c.mip);
        param.magFilter = R::TFilterType(c.mag);
        gl.ClearCalls();
        B().SetTextureFiltering(param);
        EXPECT_EQ(gl.Calls(), (Calls{std::string("glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, ") +
                                         c.minFilter + ")",
                                     std::string("glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, ") +
                                         c.magFilter + ")"}))
            << c.minFilter;
    }
    // Texture type 4 has no GL target, so neither function has anything to set and both return
    // without a call.
    gl.ClearCalls();
    B().SetTextureFiltering(Param(R::TTextureType(4), R::EClr_RGBA32_8_8_8_8));
    B().SetTextureWrapping(Param(R::TTextureType(4), R::EClr_RGBA32_8_8_8_8));
    EXPECT_TRUE(gl.Calls().empty());
}

// Values 2, 3 and 4 all end as GL_CLAMP_TO_EDGE, and 5, which is past the table, goes back to
// GL_REPEAT like 0.
TEST_F(OpenGLResourcesTest, WrappingTableWithRepeatForZeroAndBeyondFour)
{
    const char* const expected[] = {"GL_REPEAT",        "GL_MIRRORED_REPEAT", "GL_CLAMP_TO_EDGE",
                                    "GL_CLAMP_TO_EDGE", "GL_CLAMP_TO_EDGE",   "GL_REPEAT"};
    for (int32 wrap = 0; wrap <= 5; ++wrap) {
        R::TTextureParam param = Param(R::ETex_3D, R::EClr_RGBA32_8_8_8_8);
        param.wrapS = R::TWrapType(wrap);
        // T stays fixed at a value other than the default while S runs through the table, so a
        // mix-up of the two axes would show.
        param.wrapT = R::EWrap_MirroredRepeat;
        gl.ClearCalls();
        B().SetTextureWrapping(param);
        // No R wrap, not even for a 3D texture.
        EXPECT_EQ(gl.Calls(),
                  (Calls{std::string("glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, ") + expected[wrap] + ")",
                         "glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT)"}))
            << wrap;
    }
}

// Creation sets up the texture object only. No glTexImage2D is expected, since storage comes later
// from LoadTextureLayer, and the new texture is left bound.
TEST_F(OpenGLResourcesTest, CreateTextureFlushesGeneratesBindsFiltersAndWraps)
{
    // Something has to be batched, or there would be nothing for CreateTexture to flush. The calls
    // are cleared afterwards so that positions count from CreateTexture itself.
    B().BatchTriangle();
    gl.ClearCalls();
    R::TTextureParam param = Param(R::ETex_2D, R::EClr_RGB24_8_8_8);
    // Only S is set; the GL_CLAMP_TO_EDGE expected for T is the helper's default.
    param.wrapS = R::EWrap_Repeat;
    const uint32 id = B().CreateTexture(param);
    // flushedAt holds, for each flush, how many GL calls had been recorded by then, so a single 0
    // means one flush ahead of glGenTextures.
    EXPECT_EQ(B().flushedAt, std::vector<std::size_t>{0}); // before any GL call
    EXPECT_EQ(gl.Calls(), (Calls{"glGenTextures(1) -> " + std::to_string(id), "glBindTexture(GL_TEXTURE_2D, " + std::to_string(id) + ")",
                                 "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)",
                                 "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)",
                                 "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT)",
                                 "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE)"}));
}

// LoadTextureLayer does not bind: no glBindTexture appears in any list here, so the caller must
// have the texture bound to the right target first.
TEST_F(OpenGLResourcesTest, LoadTextureLayerTargetsFormatsAndMipmaps)
{
    uint8 pixels[64] = {};
    // A cube face by its layer, mipmaps after the face.
    R::TTextureParam cube = Param(R::ETex_CubeMap, R::EClr_RGBA16_5_5_5_1);
    cube.noMipmaps = 0;
    // GL numbers the cube faces +X, -X, +Y, -Y, +Z, -Z, so layer 3 is
    // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y. The mipmaps are generated on the cube target, because GL
    // does not accept a single face there. A row is 2 pixels of 2 bytes, 4 in all, which already
    // fits GL's default unpack alignment of 4.
    EXPECT_TRUE(B().LoadTextureLayer(cube, 3, pixels));
    EXPECT_EQ(gl.Calls(), (Calls{"glTexImage2D(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, GL_RGBA, 2, 2, 0, GL_RGBA, "
                                 "GL_UNSIGNED_SHORT_5_5_5_1, data)",
                                 "glGenerateMipmap(GL_TEXTURE_CUBE_MAP)"}));
    // Aligned rows go to GL as the caller gave them.
    EXPECT_EQ(gl.lastPixels, pixels);

    // Null data allocates the level.
    gl.ClearCalls();
    // Rows of 5 bytes are not a multiple of 4, but with no data there is nothing to repack and
    // null is passed on.
    EXPECT_TRUE(B().LoadTextureLayer(Param(R::ETex_2D, R::EClr_A8, 5, 3), 0, nullptr));
    EXPECT_EQ(gl.Calls(), (Calls{"glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 5, 3, 0, GL_ALPHA, GL_UNSIGNED_BYTE, null)"}));

    // Neither a 2D array, a 3D texture, an unknown type nor an unknown format is filled.
    gl.ClearCalls();
    // Each refusal has to come before the first GL call, so that the level keeps whatever it had.
    EXPECT_FALSE(B().LoadTextureLayer(Param(R::ETex_2DArray, R::EClr_RGBA32_8_8_8_8), 0, pixels));
    EXPECT_FALSE(B().LoadTextureLayer(Param(R::ETex_3D, R::EClr_RGBA32_8_8_8_8), 0, pixels));
    EXPECT_FALSE(B().LoadTextureLayer(Param(R::TTextureType(4), R::EClr_RGBA32_8_8_8_8), 0, pixels));
    EXPECT_FALSE(B().LoadTextureLayer(Param(R::ETex_2D, R::TColorFormat(0x4300)), 0, pixels));
    EXPECT_TRUE(gl.Calls().empty());

    // Rows of 9 bytes at alignment 1 reach GL repacked to 12, in a buffer of the preparation.
    R::TTextureParam odd = Param(R::ETex_2D, R::EClr_RGB24_8_8_8, 3, 2);
    odd.alignment = 1;
    EXPECT_TRUE(B().LoadTextureLayer(odd, 0, pixels));
    // Only the address is compared. The repacked rows need not outlive the call, so the pointer
    // must not be read here.
    EXPECT_NE(gl.lastPixels, pixels);
}

TEST_F(OpenGLResourcesTest, UpdateTextureBindsTheActiveUnitsTextureThenSubImages)
{
    // The texture is registered under the id 7 that it already carries, and AddObjectToMap hands
    // the same id back; SetActiveTexture then names it by that id.
    CGPUObjectManager::TTexture texture;
    texture.m_id = 7;
    ASSERT_EQ(B().TextureMgr()->AddObjectToMap(texture), 7u);
    B().SetActiveTexture(7);
    B().BatchTriangle();
    gl.ClearCalls();
    // The upload starts at the first pair, 10 and 4, and its size is the absolute difference of
    // the pairs: 10 to 2 gives a width of 8, 4 to 1 a height of 3. A rectangle given from high to
    // low therefore still has a positive size.
    pz::Envelope<int32> rect(10, 4, 2, 1, false);
    B().UpdateTexture(rect, R::EClr_L8, "abc");
    EXPECT_EQ(B().flushedAt, std::vector<std::size_t>{0});
    // GL's unit is selected first: nothing has selected one yet.
    EXPECT_EQ(gl.Calls(), (Calls{"glActiveTexture(GL_TEXTURE0+0)", "glBindTexture(GL_TEXTURE_2D, 7)",
                                 "glTexSubImage2D(GL_TEXTURE_2D, 0, 10, 4, 8, 3, GL_LUMINANCE, GL_UNSIGNED_BYTE, data)"}));

    // An unknown format makes no call and no flush.
    B().BatchTriangle();
    gl.ClearCalls();
    B().UpdateTexture(rect, R::TColorFormat(0x4300), "abc");
    EXPECT_TRUE(gl.Calls().empty());
    // The count is still the 1 from the first update: ClearCalls empties the call list but leaves
    // flushedAt alone.
    EXPECT_EQ(B().flushedAt.size(), 1u);
}

// Every buffer has 8 guard bytes of 0xEE on each side of the area handed over, so a write outside
// it shows up as a changed guard.
TEST_F(OpenGLResourcesTest, ReadPixelsOfOddRowsStaysInsideTheCallersBuffer)
{
    // 3 x 3 RGB is 27 bytes; at GL's pack alignment of 4 it would be 33.
    uint8 buffer[8 + 27 + 8];
    std::memset(buffer, 0xEE, sizeof buffer);
    gl.script.openGLES = false;
    // On desktop GL the pack alignment is lowered to 1 for the read and put back to 4 afterwards.
    // Without the restore, later reads would inherit the setting.
    EXPECT_TRUE(B().ReadPixels(pz::Envelope<int32>(0, 0, 3, 3, false), R::EClr_RGB24_8_8_8, buffer + 8));
    // Bytes 8 to 34 are the 27 of the image and must all be written; the rest must still be 0xEE.
    for (size_t i = 0; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], i >= 8 && i < 35 ? gl.readByte : 0xEE) << i;
    EXPECT_EQ(gl.Calls(), (Calls{"glPixelStorei(GL_PACK_ALIGNMENT, 1)",
                                 "glReadPixels(0, 0, 3, 3, GL_RGB, GL_UNSIGNED_BYTE) -> 27 bytes",
                                 "glPixelStorei(GL_PACK_ALIGNMENT, 4)"}));

    // ES refuses RGB reads: RGBA strips of whole rows, or of 4096 columns where a row is wider,
    // packed into the same bytes.
    gl.script.openGLES = true;
    gl.ClearCalls();
    std::memset(buffer, 0xEE, sizeof buffer);
    // The 3 x 3 area fits one strip, read as 9 pixels of 4 bytes, 36 in all. That is more than the
    // caller's 27, so it cannot go straight into the caller's buffer. RGBA rows are multiples of 4
    // bytes, so no pack alignment call is needed.
    EXPECT_TRUE(B().ReadPixels(pz::Envelope<int32>(0, 0, 3, 3, false), R::EClr_RGB24_8_8_8, buffer + 8));
    for (size_t i = 0; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], i >= 8 && i < 35 ? gl.readByte : 0xEE) << i;
    EXPECT_EQ(gl.Calls(), Calls{"glReadPixels(0, 0, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE) -> 36 bytes"});
    gl.ClearCalls();
    // 5000 columns by 2 rows at 2 bytes a pixel is 20000 bytes, plus the guards.
    std::vector<uint8> wide(8 + 5000 * 2 * 2 + 8, 0xEE);
    // The width is 5010 - 10 = 5000, past the 4096 limit, so each row is read in two pieces: 4096
    // columns from x = 10, then the remaining 904 from x = 4106. At 4 bytes a pixel these are
    // 16384 and 3616 bytes.
    EXPECT_TRUE(B().ReadPixels(pz::Envelope<int32>(10, 4, 5010, 6, false), R::EClr_RGB16_5_6_5, wide.data() + 8));
    EXPECT_EQ(gl.Calls(), (Calls{"glReadPixels(10, 4, 4096, 1, GL_RGBA, GL_UNSIGNED_BYTE) -> 16384 bytes",
                                 "glReadPixels(4106, 4, 904, 1, GL_RGBA, GL_UNSIGNED_BYTE) -> 3616 bytes",
                                 "glReadPixels(10, 5, 4096, 1, GL_RGBA, GL_UNSIGNED_BYTE) -> 16384 bytes",
                                 "glReadPixels(4106, 5, 904, 1, GL_RGBA, GL_UNSIGNED_BYTE) -> 3616 bytes"}));
    // Guard before, last byte of the image, guard after. The middle check shows that the second
    // piece of the last row was packed to its very end; its value is not compared with readByte
    // because the bytes have been converted to 5-6-5.
    EXPECT_EQ(wide[7], 0xEE);
    EXPECT_NE(wide[8 + 5000 * 2 * 2 - 1], 0xEE);
    EXPECT_EQ(wide[8 + 5000 * 2 * 2], 0xEE);

    // Half floats: 2 x 1 of 0x2200 is 8 bytes.
    gl.ClearCalls();
    uint8 half[8 + 8 + 8];
    std::memset(half, 0xEE, sizeof half);
    EXPECT_TRUE(B().ReadPixels(pz::Envelope<int32>(0, 0, 2, 1, false), R::EClr_RG32F, half + 8));
    // The script is still set to ES, yet this format is read as it is, without the detour through
    // RGBA. CallsOf keeps only the reads, so pixel store calls do not matter here.
    EXPECT_EQ(gl.CallsOf("glReadPixels"), Calls{"glReadPixels(0, 0, 2, 1, GL_RG, GL_HALF_FLOAT) -> 8 bytes"});
    EXPECT_EQ(half[16], 0xEE);

    gl.ClearCalls();
    // The format is refused before anything is read, so the buffer is not touched.
    EXPECT_FALSE(B().ReadPixels(pz::Envelope<int32>(0, 0, 3, 3, false), R::TColorFormat(0x4300), buffer));
    EXPECT_TRUE(gl.Calls().empty());
}

// Ids are handed out by the recording GL, so the expected strings are built from the returned
// values instead of fixed numbers.
TEST_F(OpenGLResourcesTest, BufferObjectsAreStaticUpdatedInPlaceAndLeftUnbound)
{
    const uint32 vertices = B().CreateVBO(EVBO_Vertex, "abcd", 4);
    // Type 5 is no named kind and is treated as an index buffer. Null data still reserves the 12
    // bytes, which the update below needs.
    const uint32 indices = B().CreateVBO(EVBOType(5), nullptr, 12);
    const std::string v = std::to_string(vertices), i = std::to_string(indices);
    // Offset 6 and size 2 stay within the 12 bytes reserved. The buffer is bound, written and
    // unbound again, with no new glBufferData, so its storage is kept.
    B().UpdateVBO(indices, EVBO_Index, "xy", 6, 2);
    // The id 0xFFFFFFFF stands for no buffer, and the update makes no GL call for it.
    B().UpdateVBO(0xFFFFFFFF, EVBO_Index, "xy", 6, 2);
    B().BindVBO(EVBO_Vertex, vertices);
    // These two calls leave just one bind of 0 in the list between them.
    B().BindVBO(EVBO_Index, 0);
    B().BindVBO(EVBO_Index, 0xFFFFFFFF);
    EXPECT_TRUE(B().ReleaseVBO(vertices));
    EXPECT_FALSE(B().ReleaseVBO(0xFFFFFFFF));
    EXPECT_EQ(gl.Calls(), (Calls{"glGenBuffers(1) -> " + v, "glBindBuffer(GL_ARRAY_BUFFER, " + v + ")",
                                 "glBufferData(GL_ARRAY_BUFFER, 4, data, GL_STATIC_DRAW)",
                                 "glBindBuffer(GL_ARRAY_BUFFER, 0)", "glGenBuffers(1) -> " + i,
                                 "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, " + i + ")",
                                 "glBufferData(GL_ELEMENT_ARRAY_BUFFER, 12, null, GL_STATIC_DRAW)",
                                 "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)",
                                 "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, " + i + ")",
                                 "glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 6, 2, data)",
                                 "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)", "glBindBuffer(GL_ARRAY_BUFFER, " + v + ")",
                                 "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)", "glDeleteBuffers(1, [" + v + "])"}));
}

TEST_F(OpenGLResourcesTest, FramebuffersAttachWhatIsGivenAndLeaveTheScreenBound)
{
    gl.script.defaultFramebuffer = 3;
    // With the screen set to 0, LoadFramebuffer goes back to the framebuffer the script gives as
    // the default, 3, and not to GL's 0. On platforms where the window is drawn through a
    // framebuffer of its own, binding 0 would lose the output.
    B().SetScreenFramebuffer(0);
    // A default parameter object names no attachments, so none of the attach calls may appear.
    const uint32 bare = B().LoadFramebuffer(R::TFramebufferParam());
    const std::string b = std::to_string(bare);
    EXPECT_EQ(gl.Calls(), (Calls{"glGenFramebuffers(1) -> " + b, "glBindFramebuffer(GL_FRAMEBUFFER, " + b + ")",
                                 "glBindFramebuffer(GL_FRAMEBUFFER, 3)"}));

    gl.ClearCalls();
    // With 0xFFFFFFFF as the screen there is nothing to go back to: the list below ends with the
    // attachments, and the new framebuffer stays bound.
    B().SetScreenFramebuffer(0xFFFFFFFF);
    R::TFramebufferParam param;
    param.colorTexture = 4;
    param.depthBuffer = 5;
    param.stencilBuffer = 6;
    const std::string f = std::to_string(B().LoadFramebuffer(param));
    EXPECT_EQ(gl.Calls(), (Calls{"glGenFramebuffers(1) -> " + f, "glBindFramebuffer(GL_FRAMEBUFFER, " + f + ")",
                                 "glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 4, 0)",
                                 "glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 5)",
                                 "glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 6)"}));

    gl.ClearCalls();
    EXPECT_TRUE(B().ReleaseFramebuffer(bare));
    EXPECT_FALSE(B().ReleaseFramebuffer(0xFFFFFFFF));
    EXPECT_EQ(gl.Calls(), (Calls{"glDeleteFramebuffers(1, [" + b + "])"}));
}

TEST_F(OpenGLResourcesTest, RenderBuffersAreRecordedUntilDeleted)
{
    const uint32 depth = B().CreateDepthBuffer(64, 32);
    const uint32 stencil = B().CreateStencilBuffer(8, 4);
    const std::string d = std::to_string(depth), s = std::to_string(stencil);
    // A combined buffer is not supported: the call returns 0xFFFFFFFF, leaves the out parameter at
    // 99 and adds neither a GL call nor a record, which is why the record count below is 2.
    uint32 untouched = 99;
    EXPECT_EQ(B().CreateDepthStencilBuffer(8, 8, untouched), 0xFFFFFFFFu);
    EXPECT_EQ(untouched, 99u);
    EXPECT_EQ(gl.Calls(), (Calls{"glGenRenderbuffers(1) -> " + d, "glBindRenderbuffer(GL_RENDERBUFFER, " + d + ")",
                                 "glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 64, 32)",
                                 "glBindRenderbuffer(GL_RENDERBUFFER, 0)", "glGenRenderbuffers(1) -> " + s,
                                 "glBindRenderbuffer(GL_RENDERBUFFER, " + s + ")",
                                 "glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, 8, 4)",
                                 "glBindRenderbuffer(GL_RENDERBUFFER, 0)"}));
    EXPECT_EQ(B().RenderBuffers().size(), 2u);

    gl.ClearCalls();
    EXPECT_FALSE(B().DeleteRenderBuffer(0xFFFFFFFF));
    EXPECT_TRUE(gl.Calls().empty());
    EXPECT_TRUE(B().DeleteRenderBuffer(depth));
    // An id never recorded is deleted in GL all the same.
    EXPECT_TRUE(B().DeleteRenderBuffer(77));
    // Only the stencil buffer is still recorded, so it is the only one deleted here. Had
    // DeleteRenderBuffer left the depth buffer in the records, its id would be deleted twice.
    B().ClearOpenGLObjects(true);
    EXPECT_EQ(gl.Calls(), (Calls{"glDeleteRenderbuffers(1, [" + d + "])", "glDeleteRenderbuffers(1, [77])",
                                 "glDeleteRenderbuffers(1, [" + s + "])"}));
}

TEST_F(OpenGLResourcesTest, DeleteRenderBufferOffTheRenderThreadKeepsIt)
{
    bool renderThread = true;
    // The lambda captures the flag by reference, so changing the local variable moves the test on
    // and off the render thread without building a new back end.
    Make(pz::function<bool>([&renderThread]() { return renderThread; }));
    const uint32 id = B().CreateDepthBuffer(4, 4);
    renderThread = false;
    gl.ClearCalls();
    // Off the render thread the id must stay recorded. If it were dropped without a GL delete,
    // nothing would know of the buffer any more and it would leak; kept, it can be deleted by the
    // second attempt below.
    EXPECT_FALSE(B().DeleteRenderBuffer(id));
    EXPECT_TRUE(gl.Calls().empty());
    EXPECT_EQ(B().RenderBuffers().count(id), 1u);
    renderThread = true;
    EXPECT_TRUE(B().DeleteRenderBuffer(id));
    EXPECT_EQ(B().RenderBuffers().count(id), 0u);
}

TEST_F(OpenGLResourcesTest, OnlyTextureCreationDeletionAndUpdateFlush)
{
    // The triangle stays batched through all the calls that follow, so any of them that flushed
    // would add to flushedAt.
    B().BatchTriangle();
    uint8 pixels[16] = {};
    B().BindTexture(R::ETex_2D, 1);
    B().LoadTextureLayer(Param(R::ETex_2D, R::EClr_RGBA32_8_8_8_8), 0, pixels);
    B().UpdateVBO(B().CreateVBO(EVBO_Vertex, pixels, 16), EVBO_Vertex, pixels, 0, 4);
    B().LoadFramebuffer(R::TFramebufferParam());
    B().ReadPixels(pz::Envelope<int32>(0, 0, 2, 2, false), R::EClr_RGBA32_8_8_8_8, pixels);
    B().DeleteRenderBuffer(B().CreateDepthBuffer(2, 2));
    EXPECT_EQ(B().flushedAt.size(), 0u);
    // No texture means nothing to delete, and so no reason to draw early.
    EXPECT_FALSE(B().ReleaseTexture(0xFFFFFFFF));
    EXPECT_EQ(B().flushedAt.size(), 0u);
    gl.ClearCalls();
    // The triangle is still waiting at this point. Deleting a texture that batched geometry may
    // use would change what is drawn, so the batch goes first.
    EXPECT_TRUE(B().ReleaseTexture(1));
    EXPECT_EQ(B().flushedAt.size(), 1u);
    EXPECT_EQ(gl.Calls(), (Calls{"glDeleteTextures(1, [1])"}));
}

} // namespace OpenGLRendererResources_test
} // namespace
