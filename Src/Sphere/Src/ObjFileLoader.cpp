#include <Sphere/ObjMeshFile.h>

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The start values of the bounds, as the consumers of OBJ models expect them for a file without
// positions.
constexpr double kBoundStart = 2147483647.0;

// Writes the corners of one shape into part's indices and, through them, the texture coordinates
// and normals of part 0's vertices; false when a corner names no position of the file.
bool FillShape(const tinyobj::attrib_t& attrib, const tinyobj::shape_t& shape, MeshPartContainer& part,
               float* vertices, int32 vertexCount)
{
    const long uvCount = long(attrib.texcoords.size() / 2);
    const long normalCount = long(attrib.normals.size() / 3);
    const bool hasUV = !attrib.texcoords.empty();
    const bool hasNormals = !attrib.normals.empty();
    const std::vector<tinyobj::index_t>& corners = shape.mesh.indices;
    // Checked first, so that a refused shape leaves part 0's vertices as they were.
    for (const tinyobj::index_t& corner : corners)
        if (corner.vertex_index < 0 || corner.vertex_index >= vertexCount)
            return false;
    for (size_t k = 0; k < corners.size(); ++k) {
        const int p = corners[k].vertex_index;
        part.m_indicesArray[k] = uint16(p);
        const long t = corners[k].texcoord_index >= 0 ? corners[k].texcoord_index : p;
        const long n = corners[k].normal_index >= 0 ? corners[k].normal_index : p;
        float* v = vertices + size_t(p) * MeshPartContainer::kStride;
        // A corner index past the file's texture coordinates or normals reads as 0.
        if (hasUV) {
            const bool inside = t >= 0 && t < uvCount;
            v[3] = inside ? attrib.texcoords[size_t(t) * 2] : 0.0f;
            v[4] = inside ? 1.0f - attrib.texcoords[size_t(t) * 2 + 1] : 0.0f;
        }
        if (hasNormals) {
            const bool inside = n >= 0 && n < normalCount;
            for (int c = 0; c < 3; ++c)
                v[5 + c] = inside ? attrib.normals[size_t(n) * 3 + size_t(c)] : 0.0f;
        } else {
            pz::Vec3<float> towards(v[0], v[1], v[2]);
            towards.Normalize();
            v[5] = towards.x;
            v[6] = towards.y;
            v[7] = towards.z;
        }
    }
    return true;
}

} // namespace

ObjMeshFile::ObjMeshFile(const pz::BinMem& bytes) : MeshPartsFile(bytes) {}

ObjMeshFile::ObjMeshFile(pz::BinMem&& bytes) : MeshPartsFile(std::move(bytes)) {}

ObjMeshFile::~ObjMeshFile() = default;

bool ObjMeshFile::LoadFromFile()
{
    if (!m_meshParts.empty())
        return true;
    pz::BinMem bytes = m_filePath.IsEmpty() ? TakeHeldBytes() : pz::BinMem();
    if (!m_filePath.IsEmpty() && !ReadModelFile(bytes))
        return false;

    std::istringstream text(
        std::string(reinterpret_cast<const char*>(bytes.GetBuffer()), bytes.GetBuffer() ? size_t(bytes.GetSize()) : 0));
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &text, nullptr, true, true))
        return false;

    const size_t positions = attrib.vertices.size() / 3;
    if (positions > size_t(kMaxPositions)) {
        std::fputs("more positions than 16-bit indices address, ignoring model\n", stderr);
        return false;
    }
    float lo[3] = {float(kBoundStart), float(kBoundStart), float(kBoundStart)};
    float hi[3] = {-float(kBoundStart), -float(kBoundStart), -float(kBoundStart)};
    for (size_t k = 0; k < positions; ++k)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], attrib.vertices[k * 3 + size_t(c)]);
            hi[c] = std::max(hi[c], attrib.vertices[k * 3 + size_t(c)]);
        }
    if (positions == 0) {
        m_minVertex = pz::Vec3<double>(kBoundStart, kBoundStart, kBoundStart);
        m_maxVertex = pz::Vec3<double>(-kBoundStart, -kBoundStart, -kBoundStart);
    } else {
        m_minVertex = pz::Vec3<double>(lo[0], lo[1], lo[2]);
        m_maxVertex = pz::Vec3<double>(hi[0], hi[1], hi[2]);
    }
    // Lines and points come as shapes without a face corner: there is nothing of them to draw,
    // and without a face at all the model has no part.
    shapes.erase(std::remove_if(shapes.begin(), shapes.end(),
                                [](const tinyobj::shape_t& shape) { return shape.mesh.indices.empty(); }),
                 shapes.end());
    if (shapes.empty())
        return true;

    const int32 vertexCount = int32(positions);
    PartList parts;
    for (size_t s = 0; s < shapes.size(); ++s) {
        pz::shared_ptr<MeshPartContainer> part = pz::make_shared<MeshPartContainer>();
        const int32 corners = int32(shapes[s].mesh.indices.size());
        if (!part || !part->Allocate(s == 0 ? vertexCount : 0, corners))
            return false;
        if (s == 0) {
            for (int32 k = 0; k < vertexCount; ++k)
                std::memcpy(part->m_verticesArray + size_t(k) * MeshPartContainer::kStride, &attrib.vertices[size_t(k) * 3],
                            3 * sizeof(float));
        }
        float* vertices = parts.empty() ? part->m_verticesArray : parts[0]->m_verticesArray;
        if (!FillShape(attrib, shapes[s], *part, vertices, vertexCount)) {
            std::fputs("index beyond the vertex count, ignoring shape\n", stderr);
            // Part 0 still carries the vertices of the later shapes: only its indices go.
            if (s != 0)
                continue;
            pz::MemMgr::Instance()->Free(part->m_indicesArray);
            part->m_indicesArray = nullptr;
            part->m_indicesArraySize = 0;
        }
        parts.push_back(part);
    }
    m_meshParts[BufferTypeMain] = parts;
    return true;
}
