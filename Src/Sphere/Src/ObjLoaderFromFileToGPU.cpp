/*
 * Copies the mesh parts of a model file into vertex and index buffers and keeps the resulting ids
 * per renderer. LoadObject makes the file read itself when it holds no parts yet, then creates the
 * buffers and records one entry per part. GetGPUMeshes hands out those entries for drawing, and
 * UnloadObject removes them. The map keyed by renderer is the shared state, so a renderer must be
 * unloaded before it can be loaded again.
 */
#include <Sphere/ObjLoaderFromFileToGPU.h>

#include <Renderer/IRenderer.h>

ObjLoaderFromFileToGPU::ObjLoaderFromFileToGPU(pz::shared_ptr<MeshObjectFile> file) : m_meshObjectFile(file) {}

bool ObjLoaderFromFileToGPU::LoadObject(renderer::IRenderer* renderer, bool discard)
{
    // A second load for the same renderer returns false and leaves the existing buffers alone.
    if (!renderer || !m_meshObjectFile || m_gpuMeshes.find(renderer) != m_gpuMeshes.end())
        return false;
    MeshObjectFile& file = *m_meshObjectFile;
    int parts = file.GetNrOfMeshParts(BufferTypeMain);
    if (parts == 0) {
        // The result is ignored because the part count read next decides: an OBJ file without
        // faces loads successfully and still has no part.
        file.LoadFromFile();
        parts = file.GetNrOfMeshParts(BufferTypeMain);
    }
    if (parts <= 0)
        return false;
    // The entry is created only after the checks above, so a failed load leaves none behind and
    // can be repeated.
    GPUParts& gpu = m_gpuMeshes[renderer][BufferTypeMain];
    // A part without vertices draws from the last buffer made before it, a part without indices
    // keeps the previous index id. The vertex id starts as "no buffer", not 0: a first part
    // without vertices must not name buffer 0, which the draw would take for client memory.
    uint32 vertexBuffer = MeshGPUContainer::kNoBuffer;
    uint32 indexBuffer = MeshGPUContainer::kNoBuffer;
    for (int i = 0; i < parts; ++i) {
        const float* vertices = file.GetVerticesArrayForMeshPart(i, BufferTypeMain);
        const uint16* indices = file.GetIndicesArrayForMeshPart(i, BufferTypeMain);
        const int32 vertexCount = file.GetVerticesArraySizeForMeshPart(i, BufferTypeMain);
        const int32 indexCount = file.GetIndicesArraySizeForMeshPart(i, BufferTypeMain);
        const int32 stride = file.GetVerticesStrideForMeshPart(i, BufferTypeMain);
        // Size in bytes, at 4 per float: 100 vertices with a stride of 8 take 3200.
        if (vertexCount != 0)
            vertexBuffer = renderer->CreateVertexBuffer(vertices, uint32(vertexCount) * uint32(stride) * 4u);
        if (indexCount != 0)
            indexBuffer = renderer->CreateIndexBuffer(indices, uint32(indexCount) * 2u);
        pz::shared_ptr<MeshGPUContainer> part = pz::make_shared<MeshGPUContainer>();
        part->m_vertexBuffer = vertexBuffer;
        part->m_indexBuffer = indexBuffer;
        // The part's own counts are stored even when its ids are inherited. UnloadObject reads a
        // count of 0 as "buffer made by an earlier part".
        part->m_verticesArraySize = vertexCount;
        part->m_indicesArraySize = indexCount;
        part->m_verticesStride = stride;
        gpu.push_back(part);
    }
    // The array pointers read above belong to the file, so its data may go only after the last
    // buffer is created.
    if (discard)
        file.Discard();
    return true;
}

bool ObjLoaderFromFileToGPU::UnloadObject(renderer::IRenderer* renderer, bool deleteBuffers)
{
    auto it = m_gpuMeshes.find(renderer);
    if (it == m_gpuMeshes.end())
        return false;
    // Without deleteBuffers only the records go, and the buffer ids are not released here.
    if (deleteBuffers) {
        auto parts = it->second.find(BufferTypeMain);
        if (parts != it->second.end()) {
            // Only the part that made a buffer deletes it: later parts share those ids.
            for (const pz::shared_ptr<MeshGPUContainer>& part : parts->second) {
                if (part->m_verticesArraySize != 0)
                    renderer->DeleteBuffer(part->m_vertexBuffer);
                if (part->m_indicesArraySize != 0)
                    renderer->DeleteBuffer(part->m_indexBuffer);
            }
        }
    }
    m_gpuMeshes.erase(it);
    return true;
}

// The pointer leads into the map, so it must not be used after UnloadObject for that renderer.
const ObjLoaderFromFileToGPU::GPUParts* ObjLoaderFromFileToGPU::GetGPUMeshes(renderer::IRenderer* renderer,
                                                                            BufferType type) const
{
    auto it = m_gpuMeshes.find(renderer);
    if (it == m_gpuMeshes.end())
        return nullptr;
    auto parts = it->second.find(type);
    return parts == it->second.end() ? nullptr : &parts->second;
}
