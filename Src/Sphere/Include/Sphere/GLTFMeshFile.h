#pragma once
// A binary glTF 2.0 model (GLB) as mesh parts: triangles with positions, first texture coordinates
// and normals, every image decoded to 32 bits, the images each part's material uses per purpose
// and a rotation per part. The container and its JSON are parsed by tinygltf.
#include <Sphere/MeshObjectFile.h>

#include <Platform/Graphics/Offscreen.h>

#include <string>

namespace tinygltf {
struct Image;
class Model;
}

class GLTFMeshFile : public MeshPartsFile {
public:
    explicit GLTFMeshFile(const pz::BinMem& bytes);
    explicit GLTFMeshFile(pz::BinMem&& bytes);
    ~GLTFMeshFile() override;

    // True when tinygltf accepted the model. Consumes the held bytes: a second call fails and
    // keeps what the first one read, a model read from a set path included.
    bool LoadFromFile() override;
    void Discard() override {}

    int GetOffscreenMapSize() override;
    pz::Offscreen* GetOffscreenWithIndex(int image) override;
    pz::Offscreen* GetOffscreenByTextureUsage(int usage, int part) override;
    const pz::Quat<float>* GetOrientationForMeshPart(int part) override;

    // The image loader handed to tinygltf; userData is the GLTFMeshFile. The kind comes from the
    // image's mime type: 0 "image/jpeg", 1 "image/png", 2 anything else (read as BMP).
    static bool staticLoadImageData(tinygltf::Image* image, int imageIndex, std::string* err, std::string* warn,
                                    int requestedWidth, int requestedHeight, const unsigned char* bytes, int size,
                                    void* userData);
    // Decodes one image into m_offscreens under imageIndex; the texts and sizes are not used. A
    // failed decode leaves the entry, empty.
    bool LoadImageDataImpl(int kind, int imageIndex, std::string* err, std::string* warn, int requestedWidth,
                           int requestedHeight, const unsigned char* bytes, int size);

private:
    pz::map<int, pz::Offscreen> m_offscreens;
    pz::map<int, pz::map<TextureUsage, int>> m_textureUsages;
    pz::map<int, pz::Quat<float>> m_orientations;
    // The model being parsed, for the image loader's check of an image's buffer view.
    const tinygltf::Model* m_parsing = nullptr;
};
