// The OBJ reader over OBJ text: the built-in quad, shapes as index-only parts over part 0's
// vertices, normals towards the position without "vn", the later face winning a shared position,
// bounds without positions, and refused or damaged files.
#include <Sphere/ObjMeshFile.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace ObjFileLoader_test {

const char* const kQuad = "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\n"
                          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                          "vn 0 1 0\n"
                          "f 1/1/1 2/2/1 3/3/1\nf 4/4/1 1/1/1 3/3/1\n";

class ObjReading : public qortest::PlatformTest {
protected:
    // The file's arrays live on the platform heap: they go before the platform does.
    void TearDown() override
    {
        m_file.reset();
        qortest::PlatformTest::TearDown();
    }
    bool Load(const std::string& text)
    {
        pz::BinMem bytes;
        bytes.Write(text.data(), (unsigned long)text.size());
        m_file = std::make_unique<ObjMeshFile>(bytes);
        ::testing::internal::CaptureStderr();
        const bool ok = m_file->LoadFromFile();
        m_stderr = ::testing::internal::GetCapturedStderr();
        return ok;
    }
    int Parts() { return m_file->GetNrOfMeshParts(BufferTypeMain); }
    std::vector<float> Vertex(int k)
    {
        const float* v = m_file->GetVerticesArrayForMeshPart(0, BufferTypeMain);
        return std::vector<float>(v + 8 * k, v + 8 * k + 8);
    }
    std::vector<uint16> Indices(int part)
    {
        const uint16* i = m_file->GetIndicesArrayForMeshPart(part, BufferTypeMain);
        return i ? std::vector<uint16>(i, i + m_file->GetIndicesArraySizeForMeshPart(part, BufferTypeMain))
                 : std::vector<uint16>();
    }
    std::vector<double> Bounds()
    {
        const pz::Vec3<double> lo = m_file->GetMinVertex(), hi = m_file->GetMaxVertex();
        return {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    }

    std::unique_ptr<ObjMeshFile> m_file;
    std::string m_stderr;
};

TEST_F(ObjReading, TheBuiltInQuadIsOnePart)
{
    ASSERT_TRUE(Load(kQuad));
    ASSERT_EQ(Parts(), 1);
    EXPECT_EQ(m_file->GetVerticesArraySizeForMeshPart(0, BufferTypeMain), 4);
    EXPECT_EQ(m_file->GetVerticesStrideForMeshPart(0, BufferTypeMain), 8);
    EXPECT_EQ(Indices(0), (std::vector<uint16>{0, 1, 2, 3, 0, 2}));
    EXPECT_EQ(Vertex(0), (std::vector<float>{-1, 0, -1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(Vertex(1), (std::vector<float>{1, 0, -1, 1, 1, 0, 1, 0}));
    EXPECT_EQ(Vertex(2), (std::vector<float>{1, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(Vertex(3), (std::vector<float>{-1, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(Bounds(), (std::vector<double>{-1, 0, -1, 1, 0, 1}));
    EXPECT_EQ(m_file->GetOffscreenByTextureUsage(BaseColor, 0), nullptr);
    EXPECT_EQ(m_stderr, "");
}

TEST_F(ObjReading, LaterShapesAreIndexOnlyPartsOverPartZero)
{
    ASSERT_TRUE(Load("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\no first\nf 1 2 3\no second\nf 1 3 4 2\n"));
    ASSERT_EQ(Parts(), 2);
    EXPECT_EQ(Indices(0), (std::vector<uint16>{0, 1, 2}));
    EXPECT_EQ(m_file->GetVerticesArrayForMeshPart(1, BufferTypeMain), nullptr);
    EXPECT_EQ(m_file->GetVerticesArraySizeForMeshPart(1, BufferTypeMain), 0);
    EXPECT_EQ(m_file->GetVerticesStrideForMeshPart(1, BufferTypeMain), 8);
    // The four-corner face is triangulated.
    EXPECT_EQ(Indices(1).size(), 6u);
    for (uint16 i : Indices(1))
        EXPECT_LT(i, 4);
}

// What the corners write into the vertices they name: without "vn" each normal points towards
// its position (the origin's stays 0); without "vt" u = v = 0 and the normal stays at floats 5 to
// 7; a shared position keeps the later face's values; a corner without its own index falls back
// to the position's number, which past the file's texture coordinates or normals reads as 0
// instead of past their arrays.
TEST_F(ObjReading, CornersWriteTheirVertices)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::vector<float>> vertices;
    };
    const Case cases[] = {
        {"no normals", "v 3 0 4\nv 0 0 0\nv 0 2 0\nf 1 2 3\n",
         {{3, 0, 4, 0, 0, 0.6f, 0, 0.8f}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0, 1, 0}}},
        {"shared", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0.25 0.25\nvt 0.75 0.5\nvn 0 0 1\nvn 1 0 0\n"
                   "f 1/1/1 2/1/1 3/1/1\nf 2/2/2 4/2/2 3/2/2\n",
         {{0, 0, 0, 0.25f, 0.75f, 0, 0, 1}, {1, 0, 0, 0.75f, 0.5f, 1, 0, 0}, {0, 1, 0, 0.75f, 0.5f, 1, 0, 0}}},
        {"fallback", "v 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0.5 0.25\nvn 0 0 1\nf 1 2 3\n",
         {{1, 0, 0, 0.5f, 0.75f, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(Load(k.text));
        for (size_t v = 0; v < k.vertices.size(); ++v)
            EXPECT_EQ(Vertex(int(v)), k.vertices[v]) << "vertex " << v;
    }
}

TEST_F(ObjReading, FilesWithoutPositionsOrFacesGiveNoPart)
{
    ASSERT_TRUE(Load("# nothing\n"));
    EXPECT_EQ(Parts(), 0);
    EXPECT_EQ(Bounds(), (std::vector<double>{2147483647, 2147483647, 2147483647, -2147483647, -2147483647, -2147483647}));
    ASSERT_TRUE(Load("v 1 2 3\nv -1 0 5\n"));
    EXPECT_EQ(Parts(), 0);
    EXPECT_EQ(Bounds(), (std::vector<double>{-1, 0, 3, 1, 2, 5}));
    // Lines and points are shapes to tinyobjloader, but they have no face to draw.
    for (const char* text : {"v 0 0 0\nv 1 0 0\nl 1 2\n", "v 0 0 0\np 1\n"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(Load(text));
        EXPECT_EQ(Parts(), 0);
    }
}

// 16-bit indices cannot address more positions than 65,536.
TEST_F(ObjReading, MorePositionsThanSixteenBitsAddressAreRefused)
{
    for (int n : {65536, 65537}) {
        std::string text;
        for (int k = 0; k < n; ++k)
            text += "v " + std::to_string(k) + " 0 0\n";
        text += "f 1 2 " + std::to_string(n) + "\n";
        SCOPED_TRACE(n);
        EXPECT_EQ(Load(text), n == 65536);
        if (n == 65536) {
            EXPECT_EQ(Indices(0), (std::vector<uint16>{0, 1, 65535}));
            EXPECT_EQ(m_stderr, "");
        } else {
            EXPECT_EQ(Parts(), 0);
            EXPECT_EQ(m_stderr, "more positions than 16-bit indices address, ignoring model\n");
        }
    }
}

// A corner past the positions would send the GPU past the vertex buffer: a later shape goes,
// part 0 keeps the vertices for the others and loses only its indices.
TEST_F(ObjReading, ShapesWithCornersPastThePositionsLoseTheirIndices)
{
    ASSERT_TRUE(Load("v 0 0 0\nv 1 0 0\nv 0 1 0\no a\nf 1 2 3\no b\nf 1 2 9\no c\nf 3 2 1\n"));
    ASSERT_EQ(Parts(), 2);
    EXPECT_EQ(Indices(1), (std::vector<uint16>{2, 1, 0}));
    EXPECT_EQ(m_stderr, "index beyond the vertex count, ignoring shape\n");
    ASSERT_TRUE(Load("v 0 0 0\nv 1 0 0\nv 0 1 0\no a\nf 1 2 7\no b\nf 3 2 1\n"));
    ASSERT_EQ(Parts(), 2);
    EXPECT_EQ(m_file->GetVerticesArraySizeForMeshPart(0, BufferTypeMain), 3);
    EXPECT_EQ(Indices(0), std::vector<uint16>());
    EXPECT_EQ(Indices(1), (std::vector<uint16>{2, 1, 0}));
}

TEST_F(ObjReading, ASecondLoadAnswersTrueAtOnce)
{
    ASSERT_TRUE(Load(kQuad));
    EXPECT_TRUE(m_file->LoadFromFile());
    EXPECT_EQ(Parts(), 1);
    EXPECT_EQ(Indices(0).size(), 6u);
}

} // namespace ObjFileLoader_test
} // namespace
