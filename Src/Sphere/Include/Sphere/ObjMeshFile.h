#pragma once
// A Wavefront OBJ model as mesh parts: part 0 holds one vertex per position of the file and the
// first shape's indices; every later shape is a part of indices only into part 0's vertices.
// Parsed by tinyobjloader with triangulation; no images, usages or rotations.
#include <Sphere/MeshObjectFile.h>

class ObjMeshFile : public MeshPartsFile {
public:
    // 16-bit indices address no more positions than this.
    static constexpr long kMaxPositions = 65536;

    explicit ObjMeshFile(const pz::BinMem& bytes);
    explicit ObjMeshFile(pz::BinMem&& bytes);
    ~ObjMeshFile() override;

    // True when tinyobjloader accepted the text, or at once when the model was already read.
    bool LoadFromFile() override;
    void Discard() override {}
};
