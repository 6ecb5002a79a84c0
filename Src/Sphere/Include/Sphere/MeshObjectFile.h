#pragma once
// One 3D model on the CPU side: the model file's bytes until LoadFromFile parses them into mesh
// parts (interleaved float vertices, 16-bit indices), the model's bounds and, for glTF models, the
// decoded images, the image each part uses per purpose and a rotation per part.
// Shared by pz::shared_ptr<MeshObjectFile> between scene objects, caches and GPU uploaders.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace pz {
class Offscreen;
}

// A set of mesh parts; the readers fill, and every consumer reads, only the main set.
enum BufferType : int32 { BufferTypeMain = 0 };

// The purpose of an image in a part's material.
enum TextureUsage : int32 { BaseColor = 0, Normal = 1, Emissive = 2, MetallicRoughness = 3 };

// One mesh part. Vertices are 8 floats each: position x, y, z; texture u, v; normal x, y, z.
// Both arrays are owned and live on the platform heap.
struct MeshPartContainer : public pzAlloc {
    static constexpr int32 kStride = 8;

    float* m_verticesArray = nullptr; // null when the part uses another part's vertices
    int32 m_verticesArraySize = 0;
    uint16* m_indicesArray = nullptr;
    int32 m_verticesStride = kStride;
    int32 m_indicesArraySize = 0;

    MeshPartContainer() = default;
    MeshPartContainer(const MeshPartContainer&) = delete;
    MeshPartContainer& operator=(const MeshPartContainer&) = delete;
    ~MeshPartContainer();

    // Allocates vertices x kStride floats (zeroed) and indices slots; false when the heap refuses,
    // the part then holds no arrays.
    bool Allocate(int32 vertices, int32 indices);
    // The position of the first index at or beyond vertexCount, or -1 when every index is below.
    int32 FirstIndexAtOrBeyond(int32 vertexCount) const;
};

class MeshObjectFile : public pzAlloc {
public:
    using PartList = pz::vector<pz::shared_ptr<MeshPartContainer>>;
    using PartMap = pz::map<BufferType, PartList>;

    // Copies the model bytes; nothing is parsed yet.
    explicit MeshObjectFile(const pz::BinMem& bytes);
    // Takes the bytes over: a model of megabytes is not copied once more.
    explicit MeshObjectFile(pz::BinMem&& bytes);
    virtual ~MeshObjectFile();
    MeshObjectFile(const MeshObjectFile&) = delete;
    MeshObjectFile& operator=(const MeshObjectFile&) = delete;

    // The model file's path; an empty string when the model came as bytes.
    const char16_t* GetFilePath() const;
    // True when the model was parsed into parts.
    virtual bool LoadFromFile() = 0;
    // Keeps the CPU arrays: both readers do nothing here.
    virtual void Discard() = 0;
    // 0 for a type never filled; adds no entry.
    virtual int GetNrOfMeshParts(BufferType type) = 0;
    // The five below take part < GetNrOfMeshParts(type); outside it they answer null or 0.
    virtual float* GetVerticesArrayForMeshPart(int part, BufferType type) = 0;
    virtual uint16* GetIndicesArrayForMeshPart(int part, BufferType type) = 0;
    virtual int GetVerticesArraySizeForMeshPart(int part, BufferType type) = 0;
    virtual int GetIndicesArraySizeForMeshPart(int part, BufferType type) = 0;
    virtual int GetVerticesStrideForMeshPart(int part, BufferType type) = 0;
    // Images, usages and rotations: none here; glTF files override them.
    virtual int GetOffscreenMapSize();
    virtual pz::Offscreen* GetOffscreenWithIndex(int image);
    virtual pz::Offscreen* GetOffscreenByTextureUsage(int usage, int part);
    virtual const pz::Quat<float>* GetOrientationForMeshPart(int part);

    // Reads the model from this file instead of the held bytes on the next LoadFromFile; the path
    // is looked up under the application's resource and data folders.
    void SetFilePath(const char16_t* path) { m_filePath = path; }
    const pz::Vec3<double>& GetMinVertex() const { return m_minVertex; }
    const pz::Vec3<double>& GetMaxVertex() const { return m_maxVertex; }

protected:
    // The held bytes, taken out of the member (which is left empty).
    pz::BinMem TakeHeldBytes();
    // The whole file at m_filePath, found under the application's folders, into out; false when it
    // is found in neither or cannot be opened or read whole.
    bool ReadModelFile(pz::BinMem& out) const;

    pz::Vec3<double> m_minVertex;
    pz::Vec3<double> m_maxVertex;
    pz::StringW m_filePath;
    pz::BinMem m_fileData;
};

// What both readers share: their part map and the six part look-ups over it.
class MeshPartsFile : public MeshObjectFile {
public:
    using MeshObjectFile::MeshObjectFile;

    int GetNrOfMeshParts(BufferType type) override;
    float* GetVerticesArrayForMeshPart(int part, BufferType type) override;
    uint16* GetIndicesArrayForMeshPart(int part, BufferType type) override;
    int GetVerticesArraySizeForMeshPart(int part, BufferType type) override;
    int GetIndicesArraySizeForMeshPart(int part, BufferType type) override;
    int GetVerticesStrideForMeshPart(int part, BufferType type) override;

protected:
    // The part, or null when the type or index has none.
    MeshPartContainer* FindPart(int part, BufferType type) const;

    PartMap m_meshParts;
};
