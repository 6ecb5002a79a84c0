#pragma once
// The mesh parts of one mesh file in GPU vertex and index buffers, separately for every renderer
// that draws the model, keyed by the renderer's address. Shared between the scene nodes that show
// the model. Destruction frees memory only: buffers go through UnloadObject alone, so an owner
// unloads every renderer before it lets the object go.
#include <Sphere/MeshObjectFile.h>

#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

namespace renderer {
class IRenderer;
}

// One uploaded part.
struct MeshGPUContainer : public pzAlloc {
    static constexpr uint32 kNoBuffer = 0xFFFFFFFF;

    uint32 m_vertexBuffer = kNoBuffer; // the buffer the part draws from
    uint32 m_indexBuffer = kNoBuffer;
    int32 m_verticesArraySize = 0; // 0 when the part draws from an earlier part's buffer
    int32 m_indicesArraySize = 0;  // 16-bit indices; 0 draws the vertices in order
    int32 m_verticesStride = 0;    // floats per vertex
};

class ObjLoaderFromFileToGPU : public pzAlloc {
public:
    using GPUParts = pz::vector<pz::shared_ptr<MeshGPUContainer>>;

    explicit ObjLoaderFromFileToGPU(pz::shared_ptr<MeshObjectFile> file);
    ObjLoaderFromFileToGPU(const ObjLoaderFromFileToGPU&) = delete;
    ObjLoaderFromFileToGPU& operator=(const ObjLoaderFromFileToGPU&) = delete;

    // Uploads the main parts for the renderer, parsing the file first when it has none; false when
    // the renderer already has them (nothing is created) or the model has no parts (no entry is
    // left, so a later call tries again). discard lets the file drop its CPU arrays.
    bool LoadObject(renderer::IRenderer* renderer, bool discard);
    // Forgets the renderer's parts, deleting each buffer it created once when deleteBuffers;
    // false when the renderer had none.
    bool UnloadObject(renderer::IRenderer* renderer, bool deleteBuffers);
    // The renderer's parts of that type in the file's order; null when it has none.
    const GPUParts* GetGPUMeshes(renderer::IRenderer* renderer, BufferType type) const;
    const pz::Vec3<double>& GetMinVertexValue() const { return m_meshObjectFile->GetMinVertex(); }
    const pz::Vec3<double>& GetMaxVertexValue() const { return m_meshObjectFile->GetMaxVertex(); }
    const pz::shared_ptr<MeshObjectFile>& getMeshObjectFile() const { return m_meshObjectFile; }

private:
    pz::map<renderer::IRenderer*, pz::map<BufferType, GPUParts>> m_gpuMeshes;
    pz::shared_ptr<MeshObjectFile> m_meshObjectFile;
};
