// Mesh files before loading: no parts, no path, no images, usages or rotations, bounds at their
// start values, and part look-ups that never add an entry; for both readers alike.
#include <Sphere/GLTFMeshFile.h>
#include <Sphere/ObjMeshFile.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <memory>
#include <string>

namespace {
namespace MeshObjectFile_test {

using Make = std::function<MeshObjectFile*(const pz::BinMem&)>;

struct Reader {
    const char* name;
    Make make;
};

class FreshMeshFile : public qortest::PlatformTest, public ::testing::WithParamInterface<Reader> {};

TEST_P(FreshMeshFile, ReportsNothingButTheStartBounds)
{
    const std::string text = "v 0 0 0\n";
    pz::BinMem bytes;
    bytes.Write(text.data(), (unsigned long)text.size());
    MeshObjectFile* file = GetParam().make(bytes);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::u16string(file->GetFilePath()), u"");
    EXPECT_EQ(file->GetNrOfMeshParts(BufferTypeMain), 0);
    EXPECT_EQ(file->GetNrOfMeshParts(BufferType(7)), 0);
    EXPECT_EQ(file->GetOffscreenMapSize(), 0);
    EXPECT_EQ(file->GetOffscreenWithIndex(0), nullptr);
    EXPECT_EQ(file->GetOffscreenByTextureUsage(BaseColor, 0), nullptr);
    EXPECT_EQ(file->GetOrientationForMeshPart(0), nullptr);
    EXPECT_EQ(file->GetVerticesArrayForMeshPart(0, BufferTypeMain), nullptr);
    EXPECT_EQ(file->GetIndicesArraySizeForMeshPart(0, BufferTypeMain), 0);
    // The largest finite double, written out as the consumers compare it.
    EXPECT_EQ(file->GetMinVertex().x, 1.7976931348623157e308);
    EXPECT_EQ(file->GetMinVertex().z, 1.7976931348623157e308);
    EXPECT_EQ(file->GetMaxVertex().y, -1.7976931348623157e308);
    delete file;
}

// The bytes are a copy: the caller's buffer may go at once.
TEST_P(FreshMeshFile, KeepsItsOwnCopyOfTheBytes)
{
    std::unique_ptr<MeshObjectFile> file;
    {
        const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        pz::BinMem bytes;
        bytes.Write(text.data(), (unsigned long)text.size());
        file.reset(GetParam().make(bytes));
        bytes.Close();
    }
    // A look-up of a type never filled adds no entry, which the OBJ reader would take for a model
    // already read.
    EXPECT_EQ(file->GetNrOfMeshParts(BufferType(7)), 0);
    // Only the OBJ reader can read OBJ text: the glTF one must refuse it without harm.
    const bool obj = std::string(GetParam().name) == "Obj";
    EXPECT_EQ(file->LoadFromFile(), obj);
    EXPECT_EQ(file->GetNrOfMeshParts(BufferTypeMain), obj ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, FreshMeshFile,
                         ::testing::Values(Reader{"Gltf", [](const pz::BinMem& b) -> MeshObjectFile* { return new GLTFMeshFile(b); }},
                                           Reader{"Obj", [](const pz::BinMem& b) -> MeshObjectFile* { return new ObjMeshFile(b); }}),
                         [](const ::testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });

} // namespace MeshObjectFile_test
} // namespace
