// OBJ models from outside bytes, read by the OBJ mesh file. Every run ends; part 0 alone holds
// vertices, no more than 16-bit indices address; every index of every part lies below part 0's
// vertex count; a second load answers true at once when the first kept parts.
#include "support/FuzzPlatform.h"
#include <Sphere/ObjMeshFile.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    pz::BinMem bytes(const_cast<uint8_t*>(data), (unsigned long)size, false);
    ObjMeshFile file(bytes);
    const bool loaded = file.LoadFromFile();
    const int parts = file.GetNrOfMeshParts(BufferTypeMain);
    qorfuzz::Check(loaded || parts == 0);
    const int vertices = parts ? file.GetVerticesArraySizeForMeshPart(0, BufferTypeMain) : 0;
    qorfuzz::Check(vertices <= ObjMeshFile::kMaxPositions);
    const float* v = parts ? file.GetVerticesArrayForMeshPart(0, BufferTypeMain) : nullptr;
    volatile float sink = 0.0f;
    for (int k = 0; k < vertices * 8; ++k)
        sink = sink + v[k];
    for (int p = 0; p < parts; ++p) {
        qorfuzz::Check(p == 0 || file.GetVerticesArrayForMeshPart(p, BufferTypeMain) == nullptr);
        const int count = file.GetIndicesArraySizeForMeshPart(p, BufferTypeMain);
        const uint16* indices = file.GetIndicesArrayForMeshPart(p, BufferTypeMain);
        for (int i = 0; i < count; ++i)
            qorfuzz::Check(indices[i] < vertices);
    }
    if (parts)
        qorfuzz::Check(file.LoadFromFile());
    return 0;
}
