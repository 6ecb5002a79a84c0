// The GPU object manager's creations over the OpenGL back end and the recording GL: textures
// from raw layers, images, files and streams with their byte counts, the failures that release
// the texture, buffer objects, framebuffers and the framebuffer left bound after a creation.
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/DString.h>
#include <Renderer/TextureManager.h>
#include <support/CaptureLog.h>
#include <support/OpenGLBackEndTest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace TextureLoading_test {

using namespace renderer;
using R = IRenderer;
using Calls = std::vector<std::string>;

// Tests drive the manager through M() and check two sides: its answers and byte counters, and the
// GL calls recorded in gl. Both accumulate during a test, so gl.ClearCalls() marks where a
// comparison of calls starts, and byte counts are compared with a running total.
class TextureLoading : public qortest::OpenGLBackEndTest<> {
protected:
    CGPUObjectManager& M() { return *B().TextureMgr(); }
    // The default 2 x 2 RGB image has rows of 6 bytes padded to 8, so it counts 16 bytes. Tests
    // that load an image or a file mostly keep this size on purpose: the expected upload then
    // shows the image's own size, not 2 x 2.
    static R::TTextureParam Param(R::TTextureType type, int32 width = 2, int32 height = 2,
                                  R::TColorFormat format = R::EClr_RGB24_8_8_8)
    {
        return qortest::TextureParamOf(type, format, width, height);
    }
    // A file of the folder, written from a QImage of the size in Qt's format.
    pz::StringW Write(const char* name, const char* format, int width = 3, int height = 3)
    {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(QColor(200, 30, 90));
        const QString path = m_dir.filePath(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot stand in a method that returns one.
        EXPECT_TRUE(image.save(path, format)) << name;
        return pz::StringW(reinterpret_cast<const char16_t*>(path.utf16()));
    }
    // The bytes of such a file.
    QByteArray Bytes(const char* name, const char* format)
    {
        // The encoded bytes come from a real file: it is written by Write and read back whole,
        // ready to be put into a memory stream.
        Write(name, format);
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    }
    Calls Uploads() const { return gl.CallsOf("glTexImage2D"); }

    // Removed with its files when the fixture is destroyed. Each test has its own fixture, so file
    // names need to differ only within one test.
    QTemporaryDir m_dir;
};

// Textures are not deleted between cases, so each one must raise the counter by exactly its own
// padded size.
TEST_F(TextureLoading, RawLayersAreCountedWithRowsPaddedToFourBytes)
{
    struct Case {
        int32 width, height;
        R::TColorFormat format;
        uint64 bytes;
    };
    // Row bytes are rounded up to a multiple of 4, then multiplied by the height: 64 * 3 = 192
    // stays and gives 12288; 3 * 3 = 9 becomes 12 and gives 36; 10 * 2 = 20 stays and gives 200; a
    // single A8 byte becomes 4.
    const Case cases[] = {{64, 64, R::EClr_RGB24_8_8_8, 12288}, {3, 3, R::EClr_RGB24_8_8_8, 36},
                          {10, 10, R::EClr_RGB16_5_6_5, 200}, {1, 1, R::EClr_A8, 4}};
    uint64 total = 0;
    for (const Case& c : cases) {
        // Four bytes per pixel cover the padded rows of every case, even the single A8 texel whose
        // row takes 4 bytes.
        std::vector<uint8> pixels(size_t(c.width) * 4 * size_t(c.height));
        const void* layers[1] = {pixels.data()};
        const uint32 id = M().LoadTexture(Param(R::ETex_2D, c.width, c.height, c.format), layers);
        ASSERT_NE(id, 0xFFFFFFFFu) << c.width;
        total += c.bytes;
        EXPECT_EQ(M().GetTextureMemoryUsed(), total) << c.width << " x " << c.height;
    }
    // A cube map counts its six faces, uploaded from the last.
    std::vector<uint8> face(12 * 2);
    const void* faces[6] = {face.data(), face.data(), face.data(), face.data(), face.data(), face.data()};
    gl.ClearCalls();
    ASSERT_NE(M().LoadTexture(Param(R::ETex_CubeMap), faces), 0xFFFFFFFFu);
    // Each 2 x 2 RGB face takes two rows of 8 bytes, so the cube map adds 96.
    EXPECT_EQ(M().GetTextureMemoryUsed(), total + 6 * 16);
    const Calls uploads = Uploads();
    ASSERT_EQ(uploads.size(), 6u);
    // GL orders the faces +X, -X, +Y, -Y, +Z, -Z. Going from the last to the first therefore
    // starts at negative Z and ends at positive X.
    EXPECT_NE(uploads.front().find("GL_TEXTURE_CUBE_MAP_NEGATIVE_Z"), std::string::npos);
    EXPECT_NE(uploads.back().find("GL_TEXTURE_CUBE_MAP_POSITIVE_X"), std::string::npos);
}

TEST_F(TextureLoading, FailedLayersReleaseTheTexture)
{
    uint8 pixels[64] = {};
    const void* layers[4] = {pixels, pixels, pixels, pixels};
    R::TTextureParam array = Param(R::ETex_2DArray);
    array.layers = 4;
    // The back end cannot fill a 2D array or a 3D texture, nor a texture of no known type.
    for (R::TTextureParam param : {array, Param(R::ETex_3D), Param(R::TTextureType(4))}) {
        gl.ClearCalls();
        EXPECT_EQ(M().LoadTexture(param, layers), 0xFFFFFFFFu) << param.type;
        // Exactly one deletion shows that the texture name had already been generated when the
        // failure came, and that it was given back.
        EXPECT_EQ(gl.CallsOf("glDeleteTextures").size(), 1u) << param.type;
        EXPECT_TRUE(Uploads().empty());
    }
    EXPECT_EQ(M().GetTextureMemoryUsed(), 0u);
    // No source, no texture.
    gl.ClearCalls();
    // The casts choose the overload; a bare nullptr would fit several kinds of source.
    EXPECT_EQ(M().LoadTexture(Param(R::ETex_2D), static_cast<const void**>(nullptr)), 0xFFFFFFFFu);
    EXPECT_EQ(M().LoadTexture(Param(R::ETex_2D), static_cast<const pz::Offscreen*>(nullptr)), 0xFFFFFFFFu);
    // Not even a texture name is generated: a null source is refused before GL is touched, unlike
    // the failures above, which have a texture to delete.
    EXPECT_TRUE(gl.Calls().empty());
}

TEST_F(TextureLoading, ImagesChooseTheirFormatAndUploadTheirOwnRows)
{
    // 16 bits: 565, rows of 20 bytes.
    pz::Offscreen image16(10, 10, pz::Offscreen::clrDepth64k, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 1);
    // The parameter says 2 x 2 RGB24, yet the upload below is 10 x 10 in 565: size and format both
    // come from the image.
    ASSERT_NE(M().LoadTexture(Param(R::ETex_2D), &image16), 0xFFFFFFFFu);
    EXPECT_EQ(Uploads(), (Calls{"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 10, 10, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, data)"}));
    EXPECT_EQ(M().GetTextureMemoryUsed(), 200u);

    // Unpadded odd-width rows go to GL repacked to its 4-byte alignment, each row's pixels intact.
    struct Odd {
        pz::Offscreen::PColorDepth depth;
        size_t row, pitch;
    };
    // Three RGB pixels fill 9 bytes and are repacked to 12; three 16-bit pixels fill 6 and are
    // repacked to 8.
    for (const Odd& c : {Odd{pz::Offscreen::clrDepthRGB, 9, 12}, Odd{pz::Offscreen::clrDepth64k, 6, 8}}) {
        pz::Offscreen odd(3, 2, c.depth, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 1);
        // Every byte gets a different value, so a row copied from the wrong offset cannot match.
        // The loop relies on the image's two rows lying back to back without padding.
        for (size_t i = 0; i < 2 * c.row; ++i)
            odd.GetImage()[i] = uint8(i + 1);
        gl.ClearCalls();
        ASSERT_NE(M().LoadTexture(Param(R::ETex_2D), &odd), 0xFFFFFFFFu) << c.depth;
        ASSERT_EQ(Uploads().size(), 1u) << c.depth;
        // The last row needs no padding after it, so the upload is one pitch plus one row: 12 + 9
        // = 21 bytes for RGB, 8 + 6 = 14 for 565.
        ASSERT_EQ(gl.lastUpload.size(), c.pitch + c.row) << c.depth;
        for (size_t y = 0; y < 2; ++y)
            EXPECT_TRUE(std::equal(odd.GetImage() + y * c.row, odd.GetImage() + (y + 1) * c.row,
                                   gl.lastUpload.begin() + std::ptrdiff_t(y * c.pitch)))
                << c.depth << " row " << y;
    }

    // Depths that no texture format takes are refused, not uploaded as RGBA.
    for (pz::Offscreen::PColorDepth depth :
         {pz::Offscreen::clrDepth2, pz::Offscreen::clrDepth16, pz::Offscreen::clrDepth256}) {
        pz::Offscreen image(4, 4, depth, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 1);
        gl.ClearCalls();
        EXPECT_EQ(M().LoadTexture(Param(R::ETex_2D), &image), 0xFFFFFFFFu) << depth;
        EXPECT_TRUE(Uploads().empty()) << depth;
    }
}

TEST_F(TextureLoading, FilesLoadByFormatAndPalettesComeAsRGB)
{
    struct Case {
        const char* name;
        const char* qtFormat;
        TImageFileFormat format;
        pz::Offscreen::PColorDepth depth;
        const char* upload;
    };
    // The depth asked for decides the upload, not the depth of the file: the PNG is written
    // without alpha and still arrives as RGBA, and the 24-bit BMP arrives as 565. The JPEG asked
    // for 256 colours has no palette format to go to and arrives as RGB.
    const Case cases[] = {
        {"a.jpg", "JPG", EImg_JPG, pz::Offscreen::clrDepth256,
         "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 3, 3, 0, GL_RGB, GL_UNSIGNED_BYTE, data)"},
        {"a.png", "PNG", EImg_PNG, pz::Offscreen::clrDepthRGBA,
         "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 3, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, data)"},
        {"a.bmp", "BMP", EImg_BMP, pz::Offscreen::clrDepth64k,
         "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 3, 3, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, data)"},
    };
    for (const Case& c : cases) {
        const pz::StringW path = Write(c.name, c.qtFormat);
        gl.ClearCalls();
        EXPECT_NE(M().LoadTexture(Param(R::ETex_2D), &path, c.format, c.depth), 0xFFFFFFFFu) << c.name;
        EXPECT_EQ(Uploads(), Calls{c.upload}) << c.name;
    }
    const pz::StringW missing = pz::StringW(reinterpret_cast<const char16_t*>(m_dir.filePath("none.png").utf16()));
    EXPECT_EQ(M().LoadTexture(Param(R::ETex_2D), &missing, EImg_PNG, pz::Offscreen::clrDepthRGB), 0xFFFFFFFFu);
    EXPECT_EQ(M().LoadTexture(Param(R::ETex_2D), &missing, TImageFileFormat(5), pz::Offscreen::clrDepthRGB),
              0xFFFFFFFFu);
}

TEST_F(TextureLoading, CubeMapWhoseThirdImageFailsIsReleasedAndNoLongerRequested)
{
    const pz::StringW good = Write("face.png", "PNG");
    const pz::StringW bad = pz::StringW(reinterpret_cast<const char16_t*>(m_dir.filePath("none.png").utf16()));
    // The bad path is at index 2, the positive Y face. Faces load from index 5 down, so 5, 4 and 3
    // are uploaded before the failure, which gives the three uploads expected below.
    const pz::StringW paths[6] = {good, good, bad, good, good, good};
    gl.ClearCalls();
    EXPECT_EQ(M().LoadTexture(Param(R::ETex_CubeMap), paths, EImg_PNG, pz::Offscreen::clrDepthRGB), 0xFFFFFFFFu);
    const Calls uploads = Uploads();
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_NE(uploads[0].find("NEGATIVE_Z"), std::string::npos);
    EXPECT_NE(uploads[1].find("POSITIVE_Z"), std::string::npos);
    EXPECT_NE(uploads[2].find("NEGATIVE_Y"), std::string::npos);
    EXPECT_EQ(gl.CallsOf("glDeleteTextures").size(), 1u);
    EXPECT_EQ(M().GetActiveTexture(R::ETex_CubeMap), 0xFFFFFFFFu);
    // The three faces already uploaded must not remain in the count once the texture is released.
    EXPECT_EQ(M().GetTextureMemoryUsed(), 0u);
}

TEST_F(TextureLoading, StreamsReadOnlyBMPAndJPEG)
{
    pz::Offscreen image(3, 3, pz::Offscreen::clrDepthRGB, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 1);
    image.FillColor(0x336699);
    pz::BinMem stream;
    ASSERT_TRUE(image.SaveBMP(stream));
    // Saving leaves the stream at its end, and loading reads from the current position, so the
    // stream has to be rewound first.
    stream.SeekStart();
    EXPECT_NE(M().LoadTexture(Param(R::ETex_2D), &stream, EImg_BMP, pz::Offscreen::clrDepthRGB), 0xFFFFFFFFu);
    EXPECT_EQ(M().GetTextureMemoryUsed(), 36u);

    // A JPEG asked for 8 bits comes as 24-bit RGB.
    const QByteArray bytes = Bytes("s.jpg", "JPG");
    pz::BinMem jpegStream;
    ASSERT_EQ(jpegStream.Write(bytes.constData(), uint32(bytes.size())), uint32(bytes.size()));
    jpegStream.SeekStart();
    gl.ClearCalls();
    EXPECT_NE(M().LoadTexture(Param(R::ETex_2D), &jpegStream, EImg_JPG, pz::Offscreen::clrDepth256), 0xFFFFFFFFu);
    EXPECT_EQ(Uploads(), Calls{"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 3, 3, 0, GL_RGB, GL_UNSIGNED_BYTE, data)"});
    // 36 bytes from the BMP and 36 from the JPEG, whose rows of 9 bytes are also padded to 12;
    // 8-bit rows would have added only 12.
    EXPECT_EQ(M().GetTextureMemoryUsed(), 72u);

    // A PNG is not read from a stream.
    stream.SeekStart();
    EXPECT_EQ(M().LoadTexture(Param(R::ETex_2D), &stream, EImg_PNG, pz::Offscreen::clrDepthRGB), 0xFFFFFFFFu);

    // A 2D array takes no image; with no layers it is an empty texture of 0 bytes.
    R::TTextureParam array = Param(R::ETex_2DArray);
    array.layers = 4;
    stream.SeekStart();
    EXPECT_EQ(M().LoadTexture(array, &stream, EImg_BMP, pz::Offscreen::clrDepthRGB), 0xFFFFFFFFu);
    // From a stream, any count below 1 (as a signed 16-bit count) is an empty texture of 0 bytes.
    const uint64 before = M().GetTextureMemoryUsed();
    // 0x1FFFF is a large positive int32, but its low 16 bits are 0xFFFF, which is -1 as a signed
    // 16-bit count.
    for (int32 layers : {0, -1, 0x1FFFF}) {
        array.layers = layers;
        EXPECT_NE(M().LoadTexture(array, &stream, EImg_BMP, pz::Offscreen::clrDepthRGB), 0xFFFFFFFFu) << layers;
        EXPECT_EQ(M().GetTextureMemoryUsed(), before) << layers;
    }
}

TEST_F(TextureLoading, OneStreamCarriesImagesInARow)
{
    // Six BMPs of six colours back to back: each cube face takes the next image.
    pz::BinMem stream;
    for (int grey = 0x10; grey <= 0x60; grey += 0x10) {
        pz::Offscreen face(3, 3, pz::Offscreen::clrDepthRGB, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 1);
        // One value fills all channels and any padding, so the first three bytes of an upload
        // identify its image whatever the channel order.
        std::memset(face.GetImage(), grey, size_t(face.GetStride()) * 3);
        ASSERT_TRUE(face.SaveBMP(stream));
    }
    stream.SeekStart();
    gl.ClearCalls();
    gl.uploadedFirstBytes.clear();
    ASSERT_NE(M().LoadTexture(Param(R::ETex_CubeMap, 3, 3), &stream, EImg_BMP, pz::Offscreen::clrDepthRGB),
              0xFFFFFFFFu);
    ASSERT_EQ(gl.uploadedFirstBytes.size(), 6u);
    // std::unique drops only neighbouring duplicates, hence the sort. If it returns the end, all
    // six faces differ; a loader that rewound the stream for each face would have produced equal
    // entries.
    std::vector<std::array<uint8_t, 3>> distinct(gl.uploadedFirstBytes);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(M().GetTextureMemoryUsed(), 6u * 36u);

    // A JPEG after a BMP in the same stream is read from where the BMP ended.
    pz::BinMem mixed;
    pz::Offscreen first(3, 3, pz::Offscreen::clrDepthRGB, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 1);
    ASSERT_TRUE(first.SaveBMP(mixed));
    const QByteArray bytes = Bytes("b.jpg", "JPG");
    ASSERT_EQ(mixed.Write(bytes.constData(), uint32(bytes.size())), uint32(bytes.size()));
    // The BMP behind the JPEG checks the other direction: the JPEG reader must leave the stream
    // exactly at the end of its own data, or the third load would not find a BMP header.
    ASSERT_TRUE(first.SaveBMP(mixed));
    mixed.SeekStart();
    const uint64 before = M().GetTextureMemoryUsed();
    for (TImageFileFormat format : {EImg_BMP, EImg_JPG, EImg_BMP})
        EXPECT_NE(M().LoadTexture(Param(R::ETex_2D), &mixed, format, pz::Offscreen::clrDepth256), 0xFFFFFFFFu)
            << format;
    // Asked for 256 colours, all three still count as 24-bit RGB, 36 bytes each.
    EXPECT_EQ(M().GetTextureMemoryUsed(), before + 3u * 36u);
}

// CreateTexture binds the new texture and makes it the active one, but DeleteTexture does not know
// its id: it answers false and logs one "not found" line.
TEST_F(TextureLoading, CreateTextureIsBoundButNotRegistered)
{
    const uint32 id = M().CreateTexture(Param(R::ETex_2D));
    ASSERT_NE(id, 0xFFFFFFFFu);
    EXPECT_EQ(M().GetActiveTexture(R::ETex_2D), id);
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(M().DeleteTexture(id));
    EXPECT_EQ(log.Matching("not found").size(), 1u);
}

// The buffers are created through the back end but counted by the manager: 8 + 4 = 12 bytes.
// Creating a buffer or a framebuffer does not make it the active one.
TEST_F(TextureLoading, BuffersCountTheirSizeAndFramebuffersNothing)
{
    const uint32 vertices = B().CreateVertexBuffer("abcdefgh", 8);
    const uint32 indices = B().CreateIndexBuffer("abcd", 4);
    ASSERT_NE(vertices, 0xFFFFFFFFu);
    ASSERT_NE(indices, 0xFFFFFFFFu);
    EXPECT_EQ(M().GetBufferMemoryUsed(), 12u);
    EXPECT_EQ(M().GetActiveVertexBuffer(), 0xFFFFFFFFu);
    // Taken before the framebuffer is created, so that a rise caused by it would show in the peak
    // as well as in the current count.
    const uint64 peak = M().GetMaxMemoryUsed();
    EXPECT_NE(B().CreateFramebuffer(R::TFramebufferParam()), 0xFFFFFFFFu);
    EXPECT_EQ(M().GetCurMemoryUsed(), 12u);
    EXPECT_EQ(M().GetMaxMemoryUsed(), peak);
    EXPECT_EQ(M().GetActiveFramebuffer(), 0xFFFFFFFFu);
}

TEST_F(TextureLoading, AFramebufferMadeWhileAnotherIsActiveLeavesTheActiveOneBound)
{
    // With a default framebuffer of 3, a bind of the default shows as 3 in the recorded calls and
    // cannot be mistaken for a bind of 0.
    gl.script.defaultFramebuffer = 3;
    B().SetScreenFramebuffer(0);
    const uint32 first = B().CreateFramebuffer(R::TFramebufferParam());
    B().SetActiveFramebuffer(first);
    // Leaves a draw pending for the first framebuffer. Creating the second one changes the
    // binding, so this triangle has to be flushed before that or it would land in the wrong
    // target.
    B().BatchTriangle();
    gl.ClearCalls();
    const uint32 second = B().CreateFramebuffer(R::TFramebufferParam());
    // The new framebuffer is bound to be set up, then the default, and the active one comes back
    // last. Without that last bind, GL and the manager's record of the active framebuffer would
    // disagree.
    EXPECT_EQ(gl.CallsOf("glBindFramebuffer"),
              (Calls{"glBindFramebuffer(GL_FRAMEBUFFER, " + std::to_string(second) + ")",
                     "glBindFramebuffer(GL_FRAMEBUFFER, 3)",
                     "glBindFramebuffer(GL_FRAMEBUFFER, " + std::to_string(first) + ")"}));
    // What was batched for the first was drawn while it was still bound.
    EXPECT_EQ(B().flushedAt, std::vector<std::size_t>{0});
    EXPECT_EQ(M().GetActiveFramebuffer(), first);
}

} // namespace TextureLoading_test
} // namespace
