/*
 * Holds mesh geometry in raw blocks from the platform's memory manager and answers queries for it
 * by buffer type and part number. A container owns one vertex and one index block and frees both
 * when destroyed. The file object keeps the model's bytes, given at construction, and can also
 * read a model from its stored path into a buffer the caller supplies. The per-part getters go
 * through one bounds-checked lookup, so an unknown type or part yields null or 0.
 */
#include <Sphere/MeshObjectFile.h>

#include <Platform/IO/BinFile.h>
#include <Platform/Utils/System.h>

#include <cfloat>
#include <cstring>

namespace {

void FreeBlock(void* p)
{
    if (p)
        pz::MemMgr::Instance()->Free(p);
}

} // namespace

MeshPartContainer::~MeshPartContainer()
{
    FreeBlock(m_verticesArray);
    FreeBlock(m_indicesArray);
}

// Counts are in vertices and indices, not bytes: 100 indices take 200 bytes, and each vertex takes
// kStride floats. A count of zero is valid and leaves that array null.
bool MeshPartContainer::Allocate(int32 vertices, int32 indices)
{
    if (vertices < 0 || indices < 0)
        return false;
    pz::MemMgr* mem = pz::MemMgr::Instance();
    const unsigned long vertexBytes = (unsigned long)vertices * kStride * sizeof(float);
    const unsigned long indexBytes = (unsigned long)indices * sizeof(uint16);
    float* v = vertices ? static_cast<float*>(mem->Malloc(vertexBytes)) : nullptr;
    uint16* i = indices ? static_cast<uint16*>(mem->Malloc(indexBytes)) : nullptr;
    // Both blocks or neither: the members are assigned only after this check, so a failed call
    // leaves the container as it was.
    if ((vertices && !v) || (indices && !i)) {
        FreeBlock(v);
        FreeBlock(i);
        return false;
    }
    if (v)
        std::memset(v, 0, vertexBytes);
    if (i)
        std::memset(i, 0, indexBytes);
    m_verticesArray = v;
    m_verticesArraySize = vertices;
    m_indicesArray = i;
    m_indicesArraySize = indices;
    m_verticesStride = kStride;
    return true;
}

// Returns a position in the index array, not the index found there: for indices 0, 1, 5, 2 and a
// vertexCount of 4 it returns 2. An empty array gives -1.
int32 MeshPartContainer::FirstIndexAtOrBeyond(int32 vertexCount) const
{
    for (int32 k = 0; k < m_indicesArraySize; ++k)
        if (int32(m_indicesArray[k]) >= vertexCount)
            return k;
    return -1;
}

MeshObjectFile::MeshObjectFile(const pz::BinMem& bytes)
    : m_minVertex(DBL_MAX, DBL_MAX, DBL_MAX), m_maxVertex(-DBL_MAX, -DBL_MAX, -DBL_MAX), m_fileData(bytes)
{
}

MeshObjectFile::MeshObjectFile(pz::BinMem&& bytes)
    : m_minVertex(DBL_MAX, DBL_MAX, DBL_MAX), m_maxVertex(-DBL_MAX, -DBL_MAX, -DBL_MAX), m_fileData(std::move(bytes))
{
}

MeshObjectFile::~MeshObjectFile() = default;

const char16_t* MeshObjectFile::GetFilePath() const { return m_filePath.GetString(); }

int MeshObjectFile::GetOffscreenMapSize() { return 0; }

pz::Offscreen* MeshObjectFile::GetOffscreenWithIndex(int) { return nullptr; }

pz::Offscreen* MeshObjectFile::GetOffscreenByTextureUsage(int, int) { return nullptr; }

const pz::Quat<float>* MeshObjectFile::GetOrientationForMeshPart(int) { return nullptr; }

pz::BinMem MeshObjectFile::TakeHeldBytes() { return pz::BinMem(std::move(m_fileData)); }

bool MeshObjectFile::ReadModelFile(pz::BinMem& out) const
{
    // Models are looked up under the application's folders only: a path found in neither is no
    // model, rather than a file opened wherever the path points.
    pz::StringW resolved;
    if (!pz::System::GetAppropriateFilePath(m_filePath.GetString(), resolved) || resolved.IsEmpty())
        return false;
    pz::BinFile file;
    if (!file.Open(resolved.GetString(), pz::BinFile::eRead))
        return false;
    const long size = file.GetSize();
    // The sign is tested before the cast to unsigned below. An empty file succeeds without a read,
    // while a short read fails with out already resized.
    if (size < 0 || !out.SetSize(size))
        return false;
    return size == 0 || file.Read(out.GetBuffer(), (unsigned long)size) == (unsigned long)size;
}

MeshPartContainer* MeshPartsFile::FindPart(int part, BufferType type) const
{
    // Uses find because operator[] would insert an entry for an absent type. The container stays
    // owned by the map.
    auto it = m_meshParts.find(type);
    if (it == m_meshParts.end() || part < 0 || std::size_t(part) >= it->second.size())
        return nullptr;
    return it->second[std::size_t(part)].get();
}

int MeshPartsFile::GetNrOfMeshParts(BufferType type)
{
    auto it = m_meshParts.find(type);
    return it == m_meshParts.end() ? 0 : int(it->second.size());
}

// Null can also mean a part that has no vertices.
float* MeshPartsFile::GetVerticesArrayForMeshPart(int part, BufferType type)
{
    MeshPartContainer* p = FindPart(part, type);
    return p ? p->m_verticesArray : nullptr;
}

uint16* MeshPartsFile::GetIndicesArrayForMeshPart(int part, BufferType type)
{
    MeshPartContainer* p = FindPart(part, type);
    return p ? p->m_indicesArray : nullptr;
}

int MeshPartsFile::GetVerticesArraySizeForMeshPart(int part, BufferType type)
{
    MeshPartContainer* p = FindPart(part, type);
    return p ? p->m_verticesArraySize : 0;
}

int MeshPartsFile::GetIndicesArraySizeForMeshPart(int part, BufferType type)
{
    MeshPartContainer* p = FindPart(part, type);
    return p ? p->m_indicesArraySize : 0;
}

int MeshPartsFile::GetVerticesStrideForMeshPart(int part, BufferType type)
{
    MeshPartContainer* p = FindPart(part, type);
    return p ? p->m_verticesStride : 0;
}
