// Mesh parts into GPU buffers per renderer: shared vertex buffers of later OBJ shapes, index ids
// carried over, each buffer deleted once, refusals, and unreadable models.
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ObjMeshFile.h>
#include <support/ModelRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <string>

namespace {
namespace ObjLoaderFromFileToGPU_test {

using Strings = std::vector<std::string>;

// Four positions, three shapes: one vertex part and two index-only parts.
const char kThreeShapes[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\no a\nf 1 2 3\no b\nf 1 3 4\no c\nf 2 3 4\n";

// A mesh file given by its parts, for layouts the readers never make.
class PartsFile : public MeshPartsFile {
public:
    PartsFile() : MeshPartsFile(pz::BinMem()) {}
    // Counts the call and fails, so a LoadObject that succeeds with this file has used the parts
    // already present instead of parsing.
    bool LoadFromFile() override
    {
        ++loads;
        return false;
    }
    // Only counts and leaves m_meshParts alone, so the same parts can be loaded again after a
    // discard.
    void Discard() override { ++discards; }
    // The order of the calls matters, because later parts take over the buffer ids of earlier
    // ones. Either count may be 0.
    void Add(int vertices, int indices)
    {
        pz::shared_ptr<MeshPartContainer> part = pz::make_shared<MeshPartContainer>();
        part->Allocate(vertices, indices);
        m_meshParts[BufferTypeMain].push_back(part);
    }
    int loads = 0, discards = 0;
};

class GPUUpload : public qortest::PlatformTest {
protected:
    // The loader holds the mesh file, so it goes while the platform is still up.
    void TearDown() override
    {
        m_loader.reset();
        qortest::PlatformTest::TearDown();
    }
    // Each call replaces the loader, so a reference from an earlier call dangles afterwards. The
    // text is only wrapped here; parsing waits for LoadObject.
    ObjLoaderFromFileToGPU& Obj(const std::string& text)
    {
        pz::BinMem bytes;
        bytes.Write(text.data(), (unsigned long)text.size());
        m_loader.reset(new ObjLoaderFromFileToGPU(pz::shared_ptr<MeshObjectFile>(pz::make_shared<ObjMeshFile>(bytes))));
        return *m_loader;
    }
    std::unique_ptr<ObjLoaderFromFileToGPU> m_loader;
};

// The recorder numbers vertex buffers from 1 and index buffers from 1000. Only the first shape
// brings vertices, so one vertex buffer of 4 x 8 x 4 = 128 bytes serves all three parts, while
// each part has its own 3 x 2 = 6 bytes of indices.
TEST_F(GPUUpload, ThreeShapesShareTheFirstVertexBufferAndDeleteFourBuffers)
{
    qortest::ModelRenderRecorder r;
    ObjLoaderFromFileToGPU& loader = Obj(kThreeShapes);
    EXPECT_EQ(loader.GetGPUMeshes(&r, BufferTypeMain), nullptr) << "before loading";
    ASSERT_TRUE(loader.LoadObject(&r, true));
    const ObjLoaderFromFileToGPU::GPUParts* parts = loader.GetGPUMeshes(&r, BufferTypeMain);
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->size(), 3u);
    // 4 vertices of 8 floats; 3 indices each.
    EXPECT_EQ(r.Of("Create"), (Strings{"CreateVertexBuffer(128) -> 1", "CreateIndexBuffer(6) -> 1000",
                                       "CreateIndexBuffer(6) -> 1001", "CreateIndexBuffer(6) -> 1002"}));
    // The index-only parts report 0 vertices although they name buffer 1: the count tells what a
    // part brought itself, not what it can draw from.
    const int vertexCounts[3] = {4, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const MeshGPUContainer& part = *(*parts)[std::size_t(k)];
        EXPECT_EQ(part.m_vertexBuffer, 1u) << k;
        EXPECT_EQ(part.m_indexBuffer, 1000u + uint32(k)) << k;
        EXPECT_EQ(part.m_verticesArraySize, vertexCounts[k]) << k;
        EXPECT_EQ(part.m_indicesArraySize, 3) << k;
        EXPECT_EQ(part.m_verticesStride, 8) << k;
    }
    EXPECT_EQ(loader.GetMinVertexValue(), pz::Vec3<double>(0, 0, 0));
    EXPECT_EQ(loader.GetMaxVertexValue(), pz::Vec3<double>(1, 1, 0));

    // Unlike LoadFromFile of the OBJ reader, a repeated LoadObject answers false, so false alone
    // does not mean a broken model.
    EXPECT_FALSE(loader.LoadObject(&r, true)) << "already loaded";
    EXPECT_EQ(r.Count("Create"), 4u) << "nothing created by the second load";

    // With true the GPU buffers are deleted too. Three parts name buffer 1, but it must go once,
    // hence four deletions and not six.
    EXPECT_TRUE(loader.UnloadObject(&r, true));
    EXPECT_EQ(r.Of("DeleteBuffer"), (Strings{"DeleteBuffer(1)", "DeleteBuffer(1000)", "DeleteBuffer(1001)", "DeleteBuffer(1002)"}));
    EXPECT_EQ(loader.GetGPUMeshes(&r, BufferTypeMain), nullptr) << "after unloading";
    EXPECT_FALSE(loader.UnloadObject(&r, true));
}

TEST_F(GPUUpload, TwoRenderersHoldIndependentSets)
{
    qortest::ModelRenderRecorder a, b;
    ObjLoaderFromFileToGPU& loader = Obj(kThreeShapes);
    ASSERT_TRUE(loader.LoadObject(&a, true));
    ASSERT_TRUE(loader.LoadObject(&b, true));
    EXPECT_EQ(b.Count("Create"), 4u);
    // With false the set is dropped without a call to the renderer. The set of b is found by its
    // own renderer and stays.
    EXPECT_TRUE(loader.UnloadObject(&a, false));
    EXPECT_EQ(a.Count("DeleteBuffer"), 0u) << "forgotten, not deleted";
    EXPECT_EQ(loader.GetGPUMeshes(&a, BufferTypeMain), nullptr);
    ASSERT_NE(loader.GetGPUMeshes(&b, BufferTypeMain), nullptr);
    EXPECT_EQ(loader.GetGPUMeshes(&b, BufferTypeMain)->size(), 3u) << "the other renderer keeps its set";
    EXPECT_EQ(loader.GetGPUMeshes(&b, BufferType(1)), nullptr) << "a type never filled";
    // A later load on the same renderer makes a new set.
    ASSERT_TRUE(loader.LoadObject(&a, true));
    // 4 from the first load and 4 from this one: the forgotten ids are not taken up again.
    EXPECT_EQ(a.Count("Create"), 8u);
}

TEST_F(GPUUpload, UnreadableModelsNeverLoad)
{
    qortest::ModelRenderRecorder r;
    for (const char* text : {"", "this is no model\n"}) {
        ObjLoaderFromFileToGPU& loader = Obj(text);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(loader.LoadObject(&r, true)) << text;
        EXPECT_FALSE(loader.LoadObject(&r, true)) << text << ": tried again, still nothing";
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loader.GetGPUMeshes(&r, BufferTypeMain), nullptr) << text;
    }
    EXPECT_EQ(r.Count("Create"), 0u);
}

// A part without indices keeps the index id before it (none at first) and draws the vertices in
// order; a first part without vertices names no buffer rather than buffer 0.
TEST_F(GPUUpload, PartsCarryTheRunningIdsOfEarlierParts)
{
    qortest::ModelRenderRecorder r;
    pz::shared_ptr<PartsFile> owner = pz::make_shared<PartsFile>();
    PartsFile* file = owner.get();
    file->Add(0, 3);
    file->Add(3, 0);
    file->Add(0, 0);
    file->Add(0, 6);
    ObjLoaderFromFileToGPU loader{pz::shared_ptr<MeshObjectFile>(owner)};
    ASSERT_TRUE(loader.LoadObject(&r, false));
    EXPECT_EQ(file->loads, 0) << "parts present: nothing parsed";
    EXPECT_EQ(file->discards, 0);
    const ObjLoaderFromFileToGPU::GPUParts& parts = *loader.GetGPUMeshes(&r, BufferTypeMain);
    // Part 0 has no vertices and makes index buffer 1000; part 1 makes vertex buffer 1 and keeps
    // 1000; part 2 makes nothing and carries both; part 3 makes 1001 and still names 1. 0xFFFFFFFF
    // means no vertex buffer yet.
    const uint32 vertex[4] = {0xFFFFFFFF, 1, 1, 1};
    const uint32 index[4] = {1000, 1000, 1000, 1001};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(parts[std::size_t(k)]->m_vertexBuffer, vertex[k]) << k;
        EXPECT_EQ(parts[std::size_t(k)]->m_indexBuffer, index[k]) << k;
    }
    EXPECT_TRUE(loader.UnloadObject(&r, true));
    EXPECT_EQ(r.Of("DeleteBuffer"), (Strings{"DeleteBuffer(1000)", "DeleteBuffer(1)", "DeleteBuffer(1001)"}))
        << "each buffer once, by the part that made it";
    // Passing true is what raises discards to 1; the first load passed false and left it at 0.
    ASSERT_TRUE(loader.LoadObject(&r, true));
    EXPECT_EQ(file->discards, 1);
}

} // namespace ObjLoaderFromFileToGPU_test
} // namespace
