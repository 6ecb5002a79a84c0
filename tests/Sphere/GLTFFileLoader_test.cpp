// The binary glTF reader over models written by the tests' GLB writer: the vertex layout, index
// widths and their 16-bit wrap, strips and fans, images decoded per mime type, material usages
// and node rotations, the bounds, the standard-error texts, and damaged models whose primitives
// are dropped instead of being read past their buffers.
#include <Sphere/GLTFMeshFile.h>

#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <support/GlbWriter.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QImage>

#include <cstdio>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace GLTFFileLoader_test {

using qortest::GlbWriter;
using nlohmann::json;

const std::vector<float> kPositions = {0, 0, 0, 1, 0, 0, 0, 2, 3};
const std::vector<float> kNormals = {0, 0, 1, 0, 1, 0, 1, 0, 0};
const std::vector<float> kUVs = {0.25f, 0.5f, 0.75f, 1.0f, 0.125f, 0.0f};

pz::BinMem Held(const std::string& bytes)
{
    pz::BinMem mem;
    mem.Write(bytes.data(), (unsigned long)bytes.size());
    return mem;
}

// A triangle primitive over the three vertices above, with what the test asks for.
json Triangle(GlbWriter& w, bool uv = true, int mode = 4, std::vector<uint16_t> indices = {0, 1, 2})
{
    json attributes = {{"POSITION", w.AddFloats(kPositions, 3, true)}, {"NORMAL", w.AddFloats(kNormals, 3)}};
    if (uv)
        attributes["TEXCOORD_0"] = w.AddFloats(kUVs, 2);
    return {{"attributes", attributes}, {"indices", w.AddIndices16(indices)}, {"mode", mode}};
}

class GltfReading : public qortest::PlatformTest {
protected:
    // The file's arrays live on the platform heap: they go before the platform does.
    void TearDown() override
    {
        m_file.reset();
        qortest::PlatformTest::TearDown();
    }
    // Loads the model, keeping what it wrote to the standard error stream in m_stderr.
    bool Load(const GlbWriter& w) { return Load(w.Bytes()); }
    bool Load(const std::string& bytes)
    {
        m_file = std::make_unique<GLTFMeshFile>(Held(bytes));
        ::testing::internal::CaptureStderr();
        const bool ok = m_file->LoadFromFile();
        m_stderr = ::testing::internal::GetCapturedStderr();
        return ok;
    }
    std::vector<float> Vertices(int part)
    {
        const float* v = m_file->GetVerticesArrayForMeshPart(part, BufferTypeMain);
        const int n = m_file->GetVerticesArraySizeForMeshPart(part, BufferTypeMain) *
                      m_file->GetVerticesStrideForMeshPart(part, BufferTypeMain);
        return v ? std::vector<float>(v, v + n) : std::vector<float>();
    }
    std::vector<uint16> Indices(int part)
    {
        const uint16* i = m_file->GetIndicesArrayForMeshPart(part, BufferTypeMain);
        return i ? std::vector<uint16>(i, i + m_file->GetIndicesArraySizeForMeshPart(part, BufferTypeMain))
                 : std::vector<uint16>();
    }

    std::unique_ptr<GLTFMeshFile> m_file;
    std::string m_stderr;
};

TEST_F(GltfReading, ATrianglePartInterleavesPositionUVAndNormal)
{
    GlbWriter w;
    w.AddMesh({Triangle(w)});
    ASSERT_TRUE(Load(w));
    ASSERT_EQ(m_file->GetNrOfMeshParts(BufferTypeMain), 1);
    EXPECT_EQ(m_file->GetVerticesStrideForMeshPart(0, BufferTypeMain), 8);
    EXPECT_EQ(Vertices(0), (std::vector<float>{0, 0, 0, 0.25f, 0.5f, 0, 0, 1,    //
                                               1, 0, 0, 0.75f, 1.0f, 0, 1, 0,    //
                                               0, 2, 3, 0.125f, 0.0f, 1, 0, 0}));
    EXPECT_EQ(Indices(0), (std::vector<uint16>{0, 1, 2}));
    EXPECT_EQ(m_file->GetMinVertex().x, 0.0);
    EXPECT_EQ(m_file->GetMaxVertex().y, 2.0);
    EXPECT_EQ(m_file->GetMaxVertex().z, 3.0);
    EXPECT_EQ(m_stderr, "");
}

// The one layout the draw step reads: u = v = 0 and the normal still at floats 5 to 7.
TEST_F(GltfReading, WithoutTextureCoordinatesTheStrideStaysEight)
{
    GlbWriter w;
    w.AddMesh({Triangle(w, false)});
    ASSERT_TRUE(Load(w));
    EXPECT_EQ(m_file->GetVerticesStrideForMeshPart(0, BufferTypeMain), 8);
    EXPECT_EQ(Vertices(0), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 3, 0, 0, 1, 0, 0}));
}

TEST_F(GltfReading, ThirtyTwoBitIndicesKeepTheirLowSixteenBits)
{
    GlbWriter w;
    json p = Triangle(w);
    p["indices"] = w.AddIndices32({65536, 65537, 2});
    w.AddMesh({p});
    ASSERT_TRUE(Load(w));
    EXPECT_EQ(Indices(0), (std::vector<uint16>{0, 1, 2}));
}

TEST_F(GltfReading, StripsAndFansBecomeTriangleLists)
{
    struct Case {
        int mode;
        std::vector<uint16> expected;
    };
    const uint16 a = 0, b = 1, c = 2, d = 3, e = 4;
    for (const Case& k : {Case{5, {a, b, c, b, c, d, c, d, e}}, Case{6, {a, b, c, a, c, d, a, d, e}}}) {
        SCOPED_TRACE(k.mode);
        GlbWriter w;
        const std::vector<float> five = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 0};
        json p = {{"attributes", {{"POSITION", w.AddFloats(five, 3, true)}, {"NORMAL", w.AddFloats(five, 3)}}},
                  {"indices", w.AddIndices16({a, b, c, d, e})},
                  {"mode", k.mode}};
        w.AddMesh({p});
        ASSERT_TRUE(Load(w));
        EXPECT_EQ(Indices(0), k.expected);
    }
}

// Each primitive is a part of its own: the second one's indices address its own vertices.
TEST_F(GltfReading, PrimitivesOfOneMeshAreSeparateParts)
{
    GlbWriter w;
    json first = Triangle(w);
    json second = Triangle(w, true, 4, {2, 1, 0});
    w.AddMesh({first, second});
    ASSERT_TRUE(Load(w));
    ASSERT_EQ(m_file->GetNrOfMeshParts(BufferTypeMain), 2);
    EXPECT_EQ(m_file->GetVerticesArraySizeForMeshPart(1, BufferTypeMain), 3);
    EXPECT_EQ(Indices(1), (std::vector<uint16>{2, 1, 0}));
    EXPECT_EQ(Vertices(1), Vertices(0));
}

TEST_F(GltfReading, TheBoundsOfTwoMeshesAreUnited)
{
    GlbWriter w;
    w.AddMesh({Triangle(w)});
    w.AddMesh({Triangle(w)});
    w.doc["accessors"][0]["min"] = {0, 0, 0};
    w.doc["accessors"][0]["max"] = {1, 1, 1};
    const int second = w.doc["meshes"][1]["primitives"][0]["attributes"]["POSITION"];
    w.doc["accessors"][second]["min"] = {-1, 2, 0};
    w.doc["accessors"][second]["max"] = {0, 3, 1};
    ASSERT_TRUE(Load(w));
    const pz::Vec3<double> lo = m_file->GetMinVertex(), hi = m_file->GetMaxVertex();
    EXPECT_EQ((std::vector<double>{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}), (std::vector<double>{-1, 0, 0, 1, 3, 1}));
}

std::string Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QImage Filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Images by mime type, every one decoded to 32 bits whether used or not; material i gives part
// i's usages, node j's rotation part j's.
TEST_F(GltfReading, ImagesUsagesAndRotationsFollowTheirNumbers)
{
    GlbWriter w;
    const int jpeg = w.AddImage(Encoded(Filled(3, 2, qRgb(200, 10, 10)), "JPG"), "image/jpeg");
    const int png = w.AddImage(Encoded(Filled(4, 5, qRgb(10, 200, 10)), "PNG"), "image/png");
    const int bmp = w.AddImage(Encoded(Filled(6, 7, qRgb(10, 10, 200)), "BMP"), "");
    const int unused = w.AddImage(Encoded(Filled(1, 1, qRgb(1, 2, 3)), "BMP"), "image/bmp");
    const int tPng = w.AddTexture(png), tBmp = w.AddTexture(bmp), tJpeg = w.AddTexture(jpeg);
    w.AddMesh({Triangle(w)});
    w.AddMesh({Triangle(w)});
    w.doc["materials"] = {
        {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", tPng}}}, {"metallicRoughnessTexture", {{"index", tJpeg}}}}}},
        {{"normalTexture", {{"index", tBmp}}}, {"emissiveTexture", {{"texCoord", 0}}}}};
    w.doc["nodes"] = {{{"mesh", 0}}, {{"mesh", 1}, {"rotation", {0.0, 0.5, 0.0, 0.8660254}}}};
    ASSERT_TRUE(Load(w)) << m_stderr;

    ASSERT_EQ(m_file->GetOffscreenMapSize(), 4);
    struct Size {
        int image, width, height;
    };
    for (const Size& s : {Size{jpeg, 3, 2}, Size{png, 4, 5}, Size{bmp, 6, 7}, Size{unused, 1, 1}}) {
        SCOPED_TRACE(s.image);
        const pz::Offscreen* image = m_file->GetOffscreenWithIndex(s.image);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), s.width);
        EXPECT_EQ(image->GetHeight(), s.height);
        EXPECT_EQ(image->GetColorDepth(), pz::Offscreen::clrDepthRGBA);
    }
    EXPECT_EQ(m_file->GetOffscreenByTextureUsage(BaseColor, 0), m_file->GetOffscreenWithIndex(png));
    EXPECT_EQ(m_file->GetOffscreenByTextureUsage(MetallicRoughness, 0), m_file->GetOffscreenWithIndex(jpeg));
    EXPECT_EQ(m_file->GetOffscreenByTextureUsage(Normal, 1), m_file->GetOffscreenWithIndex(bmp));
    EXPECT_EQ(m_file->GetOffscreenByTextureUsage(Normal, 0), nullptr);
    // Named without a texture index: recorded as -1, which finds no image.
    EXPECT_EQ(m_file->GetOffscreenByTextureUsage(Emissive, 1), nullptr);
    EXPECT_EQ(m_file->GetOffscreenWithIndex(-1), nullptr);

    EXPECT_EQ(m_file->GetOrientationForMeshPart(0), nullptr);
    const pz::Quat<float>* q = m_file->GetOrientationForMeshPart(1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ((std::vector<float>{q->x, q->y, q->z, q->w}), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.8660254f}));
}

// tinygltf refuses the model when an image does not decode; the image's entry stays, empty.
TEST_F(GltfReading, AnImageThatDoesNotDecodeRefusesTheModel)
{
    GlbWriter w;
    w.AddImage("not a picture at all", "image/png");
    w.AddMesh({Triangle(w)});
    EXPECT_FALSE(Load(w));
    EXPECT_EQ(m_file->GetNrOfMeshParts(BufferTypeMain), 0);
    ASSERT_EQ(m_file->GetOffscreenMapSize(), 1);
    EXPECT_FALSE(m_file->GetOffscreenWithIndex(0)->IsValid());
}

// An image's view reaching past its buffer would have the decoder read past it: the model is
// refused, although the picture itself would decode from its first bytes.
TEST_F(GltfReading, AnImageViewPastItsBufferRefusesTheModel)
{
    GlbWriter w;
    w.AddMesh({Triangle(w)});
    const int image = w.AddImage(Encoded(Filled(4, 5, qRgb(10, 200, 10)), "PNG"), "image/png");
    w.doc["bufferViews"][int(w.doc["images"][image]["bufferView"])]["byteLength"] = w.bin.size() + 4096;
    EXPECT_FALSE(Load(w));
    EXPECT_EQ(m_stderr, "image range outside its buffer, ignoring model\n");
}

// The six texts exactly, line breaks included; a primitive whose normals are unreadable is then
// dropped for lack of them, and a line primitive for indices past its (absent) vertices.
TEST_F(GltfReading, WritesTheStandardErrorTexts)
{
    struct Case {
        const char* name;
        std::function<void(GlbWriter&, json&)> damage;
        std::string expected;
        int parts;
    };
    const std::vector<uint8_t> byteUVs = {0, 0, 255, 0, 0, 255};
    const std::vector<uint16_t> shortNormals = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    const Case cases[] = {
        {"uv bytes",
         [&](GlbWriter& w, json& p) {
             p["attributes"]["TEXCOORD_0"] =
                 w.AddAccessor(w.AddBufferView(w.AddBytes(byteUVs.data(), 6), 6), 5121, 3, "VEC2");
         },
         "unrecognized component type for UV", 1},
        {"uv vec3", [](GlbWriter& w, json& p) { p["attributes"]["TEXCOORD_0"] = w.AddFloats(kPositions, 3); },
         "unrecognized vector type for UV", 1},
        {"normal shorts",
         [&](GlbWriter& w, json& p) {
             p["attributes"]["NORMAL"] =
                 w.AddAccessor(w.AddBufferView(w.AddBytes(shortNormals.data(), 18), 18), 5123, 3, "VEC3");
         },
         "Unhandeled component type for normal\nfewer normals or UVs than positions, ignoring primitive\n", 0},
        {"normal vec2", [](GlbWriter& w, json& p) { p["attributes"]["NORMAL"] = w.AddFloats(kUVs, 2); },
         "Unhandeled vector type for normal\nfewer normals or UVs than positions, ignoring primitive\n", 0},
        {"lines", [](GlbWriter&, json& p) { p["mode"] = 1; },
         "primitive is not triangle based, ignoring" "index beyond the vertex count, ignoring primitive\n", 0},
        {"line strip", [](GlbWriter&, json& p) { p["mode"] = 3; },
         "primitive mode not implemented" "index beyond the vertex count, ignoring primitive\n", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GlbWriter w;
        json p = Triangle(w);
        k.damage(w, p);
        w.AddMesh({p});
        ASSERT_TRUE(Load(w));
        EXPECT_EQ(m_stderr, k.expected);
        EXPECT_EQ(m_file->GetNrOfMeshParts(BufferTypeMain), k.parts);
    }
}

// Damaged models: each drops its primitive with a line instead of reading past a buffer or
// handing the GPU indices past the vertices; the model still loads, and a sound primitive
// beside the damaged one is kept.
TEST_F(GltfReading, DamagedPrimitivesAreDropped)
{
    struct Case {
        const char* name;
        std::function<void(GlbWriter&, json&)> damage;
        const char* expected;
    };
    auto accessor = [](json& p, const char* attribute) -> int { return p["attributes"][attribute]; };
    const Case cases[] = {
        {"count past the view", [&](GlbWriter& w, json& p) { w.doc["accessors"][accessor(p, "POSITION")]["count"] = 100; },
         "accessor range outside its buffer, ignoring primitive\n"},
        {"huge count", [&](GlbWriter& w, json& p) { w.doc["accessors"][int(p["indices"])]["count"] = 4611686018427387904ull; },
         "accessor range outside its buffer, ignoring primitive\n"},
        {"offset past the view", [&](GlbWriter& w, json& p) { w.doc["accessors"][int(p["indices"])]["byteOffset"] = 4; },
         "accessor range outside its buffer, ignoring primitive\n"},
        {"view past the buffer", [&](GlbWriter& w, json& p) {
             const int view = w.doc["accessors"][accessor(p, "NORMAL")]["bufferView"];
             w.doc["bufferViews"][view]["byteOffset"] = 1 << 20;
         },
         "accessor range outside its buffer, ignoring primitive\n"},
        {"no indices", [](GlbWriter&, json& p) { p.erase("indices"); }, "primitive without indices, ignoring primitive\n"},
        {"no buffer view", [&](GlbWriter& w, json& p) { w.doc["accessors"][accessor(p, "NORMAL")].erase("bufferView"); },
         "accessor without buffer view, ignoring primitive\n"},
        // tinygltf takes only strides of whole words: a word stride over 8-byte components.
        {"odd stride", [&](GlbWriter& w, json& p) {
             json& indices = w.doc["accessors"][int(p["indices"])];
             indices["componentType"] = 5130;
             w.doc["bufferViews"][int(indices["bufferView"])]["byteStride"] = 12;
         },
         "stride not a multiple of the component size, ignoring primitive\n"},
        {"no min and max", [&](GlbWriter& w, json& p) { w.doc["accessors"][accessor(p, "POSITION")].erase("min"); },
         "POSITION without min and max, ignoring primitive\n"},
        {"too few normals", [&](GlbWriter& w, json& p) { w.doc["accessors"][accessor(p, "NORMAL")]["count"] = 2; },
         "fewer normals or UVs than positions, ignoring primitive\n"},
        {"too few uvs", [&](GlbWriter& w, json& p) { w.doc["accessors"][accessor(p, "TEXCOORD_0")]["count"] = 1; },
         "fewer normals or UVs than positions, ignoring primitive\n"},
        {"index past the vertices", [&](GlbWriter& w, json& p) { p["indices"] = w.AddIndices16({0, 1, 3}); },
         "index beyond the vertex count, ignoring primitive\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GlbWriter w;
        json bad = Triangle(w);
        k.damage(w, bad);
        w.AddMesh({bad, Triangle(w, true, 4, {2, 1, 0})});
        ASSERT_TRUE(Load(w)) << m_stderr;
        EXPECT_EQ(m_stderr, k.expected);
        ASSERT_EQ(m_file->GetNrOfMeshParts(BufferTypeMain), 1);
        EXPECT_EQ(Indices(0), (std::vector<uint16>{2, 1, 0}));
    }
}

TEST_F(GltfReading, AShortRotationIsDroppedWithALine)
{
    GlbWriter w;
    w.AddMesh({Triangle(w)});
    w.doc["nodes"] = {{{"mesh", 0}, {"rotation", {0.0, 0.0, 1.0}}}};
    ASSERT_TRUE(Load(w));
    EXPECT_EQ(m_file->GetOrientationForMeshPart(0), nullptr);
    EXPECT_EQ(m_stderr, "rotation of fewer than four numbers, ignoring\n");
}

TEST_F(GltfReading, ASecondLoadFindsNoBytesAndKeepsTheParts)
{
    GlbWriter w;
    w.AddMesh({Triangle(w)});
    ASSERT_TRUE(Load(w));
    EXPECT_FALSE(m_file->LoadFromFile());
    EXPECT_EQ(m_file->GetNrOfMeshParts(BufferTypeMain), 1);
    EXPECT_EQ(Indices(0), (std::vector<uint16>{0, 1, 2}));
}

TEST_F(GltfReading, RefusedContainersLoadNothing)
{
    GlbWriter noVersion;
    noVersion.AddMesh({Triangle(noVersion)});
    noVersion.doc.erase("asset");
    std::string cut = GlbWriter().Bytes();
    cut.resize(10);
    for (const std::string& bytes : {std::string("not a model"), std::string(), noVersion.Bytes(), cut}) {
        EXPECT_FALSE(Load(bytes));
        EXPECT_EQ(m_file->GetNrOfMeshParts(BufferTypeMain), 0);
    }
    GlbWriter empty;
    EXPECT_TRUE(Load(empty));
    EXPECT_EQ(m_file->GetNrOfMeshParts(BufferTypeMain), 0);
}

// tinygltf throws on some malformed buffer lists; the reader answers false instead.
TEST_F(GltfReading, ExceptionsOfTheParserAreARefusal)
{
    GlbWriter w;
    w.AddMesh({Triangle(w)});
    w.doc["buffers"] = {{{"byteLength", 0}}, {{"name", "second"}}};
    EXPECT_FALSE(Load(w));
    EXPECT_EQ(m_file->GetNrOfMeshParts(BufferTypeMain), 0);
}

// A URI inside the model names a file of the model's choosing: the reader opens none.
TEST_F(GltfReading, BufferUrisDoNotOpenFiles)
{
    const std::string path = ::testing::TempDir() + "GltfOutsideBuffer.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out.write("\0\0\0\0\0\0\0\0", 8);
    }
    GlbWriter w;
    w.AddMesh({Triangle(w)});
    w.doc["buffers"] = {{{"byteLength", w.bin.size()}}, {{"byteLength", 8}, {"uri", path}}};
    EXPECT_FALSE(Load(w));
    EXPECT_EQ(m_file->GetNrOfMeshParts(BufferTypeMain), 0);
    std::remove(path.c_str());

    // An image named by a file URI is skipped: the model loads with no image decoded.
    const std::string picture = ::testing::TempDir() + "GltfOutsideImage.png";
    {
        const std::string png = Encoded(Filled(2, 2, qRgb(9, 9, 9)), "PNG");
        std::ofstream out(picture, std::ios::binary);
        out.write(png.data(), std::streamsize(png.size()));
    }
    GlbWriter withImage;
    withImage.AddMesh({Triangle(withImage)});
    withImage.doc["images"] = {{{"uri", picture}}};
    EXPECT_TRUE(Load(withImage)) << m_stderr;
    EXPECT_EQ(m_file->GetNrOfMeshParts(BufferTypeMain), 1);
    EXPECT_EQ(m_file->GetOffscreenMapSize(), 0);
    std::remove(picture.c_str());
}

// A set path is looked up under the application's folders and read instead of the held bytes;
// a file elsewhere on disk, even named by its full path, is not read.
TEST_F(GltfReading, ASetPathIsReadFromTheApplicationFoldersOnly)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath("res") && dir.mkpath("data/Data/Res/Obj") && dir.mkpath("elsewhere"));
    ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(
        dir.filePath("res").toStdU16String().c_str(), false, dir.filePath("data").toStdU16String().c_str(), true));
    GlbWriter w;
    w.AddMesh({Triangle(w)});
    const std::string bytes = w.Bytes();
    for (const char* name : {"data/Data/Res/Obj/model.glb", "elsewhere/model.glb"}) {
        std::ofstream out(dir.filePath(name).toStdString(), std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    struct Case {
        std::u16string path;
        bool read;
    };
    const Case cases[] = {
        {u"Data/Res/Obj/model.glb", true},
        {u"\\Data\\Res\\Obj\\model.glb", true},
        {dir.filePath("data/Data/Res/Obj/model.glb").toStdU16String(), true},
        {dir.filePath("elsewhere/model.glb").toStdU16String(), false},
        {u"Data/Res/Obj/missing.glb", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QString::fromStdU16String(k.path).toStdString());
        GLTFMeshFile file(Held(k.read ? "held bytes that are no model" : bytes));
        file.SetFilePath(k.path.c_str());
        EXPECT_EQ(file.LoadFromFile(), k.read);
        EXPECT_EQ(file.GetNrOfMeshParts(BufferTypeMain), k.read ? 1 : 0);
        // Read once: a second call leaves the parts as they are, although the file is still there.
        EXPECT_FALSE(file.LoadFromFile());
        EXPECT_EQ(file.GetNrOfMeshParts(BufferTypeMain), k.read ? 1 : 0);
    }
}

} // namespace GLTFFileLoader_test
} // namespace
