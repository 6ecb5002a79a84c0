// Binary glTF models from outside bytes, read by the glTF mesh file. Every run ends; every part
// that the reader keeps has only indices below its own vertex count and the vertex layout the draw
// step reads; the image, usage and rotation look-ups answer for any index; a second load finds no
// bytes and keeps the parts.
#include "support/FuzzPlatform.h"
#include <Sphere/GLTFMeshFile.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    pz::BinMem bytes(const_cast<uint8_t*>(data), (unsigned long)size, false);
    GLTFMeshFile file(bytes);
    file.LoadFromFile();
    const int parts = file.GetNrOfMeshParts(BufferTypeMain);
    for (int p = 0; p < parts; ++p) {
        const int vertices = file.GetVerticesArraySizeForMeshPart(p, BufferTypeMain);
        const int count = file.GetIndicesArraySizeForMeshPart(p, BufferTypeMain);
        const uint16* indices = file.GetIndicesArrayForMeshPart(p, BufferTypeMain);
        const float* v = file.GetVerticesArrayForMeshPart(p, BufferTypeMain);
        qorfuzz::Check(file.GetVerticesStrideForMeshPart(p, BufferTypeMain) == 8);
        qorfuzz::Check(count == 0 || indices != nullptr);
        qorfuzz::Check(vertices == 0 || v != nullptr);
        for (int i = 0; i < count; ++i)
            qorfuzz::Check(indices[i] < vertices);
        volatile float sink = 0.0f;
        for (int k = 0; k < vertices * 8; ++k)
            sink = sink + v[k];
        for (int usage = 0; usage < 4; ++usage)
            if (pz::Offscreen* image = file.GetOffscreenByTextureUsage(usage, p))
                qorfuzz::Check(image->GetWidth() >= 0);
        file.GetOrientationForMeshPart(p);
    }
    for (int i = -1; i <= file.GetOffscreenMapSize(); ++i)
        file.GetOffscreenWithIndex(i);
    qorfuzz::Check(!file.LoadFromFile());
    qorfuzz::Check(file.GetNrOfMeshParts(BufferTypeMain) == parts);
    return 0;
}
