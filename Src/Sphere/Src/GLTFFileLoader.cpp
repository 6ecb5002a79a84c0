/*
 * Reads a binary glTF model into mesh parts, images, texture assignments and node rotations.
 * LoadFromFile lets tinygltf parse the bytes, and during that parse tinygltf calls back into
 * staticLoadImageData for the images; afterwards the primitives, materials and nodes of the parsed
 * model are walked. The reading helpers return null on success or a message, and a message drops
 * that one primitive while the rest of the model still loads. Accessor ranges are checked against
 * view and buffer before their bytes are read. The lookup methods answer from maps filled by the
 * load and give null for an unknown index.
 */
#include <Sphere/GLTFMeshFile.h>

#include <tiny_gltf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The working record of one primitive: each part holds its own vertices and indices, so that a
// later primitive's indices never address an earlier one's vertices.
template <class T> struct MeshStruct {
    std::vector<T> positions; // x, y, z per vertex
    std::vector<T> normals;   // x, y, z per vertex
    // 16 bits wide, so one part can address vertices 0 to 65535.
    std::vector<uint16> indices;
    std::vector<T> texcoords; // u, v per vertex
};

// A read-only strided view of an index accessor's elements; owns nothing.
class intArrayBase {
public:
    // Virtual because ReadIndices deletes the view through a pointer to this base.
    virtual ~intArrayBase() = default;
    // Does not check i; the caller stays below size().
    virtual unsigned int operator[](size_t i) const = 0;
    virtual size_t size() const = 0;
};

template <class T> class intArray : public intArrayBase {
public:
    intArray(const unsigned char* first, size_t count, size_t stride) : m_first(first), m_count(count), m_stride(stride)
    {
    }
    // Buffer views carry no alignment promise that the reader could rely on.
    unsigned int operator[](size_t i) const override
    {
        // Copied into a local and widened to unsigned int, so 16-bit and 32-bit indices look the
        // same to the caller.
        T v;
        std::memcpy(&v, m_first + i * m_stride, sizeof v);
        return v;
    }
    size_t size() const override { return m_count; }

private:
    const unsigned char* m_first;
    size_t m_count;
    size_t m_stride;
};

int ComponentSize(int componentType)
{
    // The codes are the GL component types that glTF uses: 5121 is an unsigned byte, 5123 an
    // unsigned short, 5125 an unsigned int and 5126 a float. An unknown code gives -1, which
    // FindAccessorData refuses.
    switch (componentType) {
    case 5120:
    case 5121: return 1;
    case 5122:
    case 5123: return 2;
    case 5124:
    case 5125:
    case 5126: return 4;
    case 5130: return 8;
    default: return -1;
    }
}

int ComponentCount(int type)
{
    // The codes are tinygltf's: 65 is a scalar, 34 to 36 are the square matrices. For vectors the
    // code equals the number of components, and ReadVectors relies on that.
    switch (type) {
    case 65: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4:
    case 34: return 4;
    case 35: return 9;
    case 36: return 16;
    default: return -1;
    }
}

// Fixed texts that live as long as the program, so a failure can travel up as a plain pointer that
// nobody frees.
const char* const kNoIndices = "primitive without indices, ignoring primitive\n";
const char* const kNoBufferView = "accessor without buffer view, ignoring primitive\n";
const char* const kBadStride = "stride not a multiple of the component size, ignoring primitive\n";
const char* const kOutOfRange = "accessor range outside its buffer, ignoring primitive\n";
const char* const kNoBounds = "POSITION without min and max, ignoring primitive\n";
const char* const kTooFewAttributes = "fewer normals or UVs than positions, ignoring primitive\n";
const char* const kIndexBeyond = "index beyond the vertex count, ignoring primitive\n";
const char* const kNoMemory = "no memory for the mesh part, ignoring primitive\n";
const char* const kShortRotation = "rotation of fewer than four numbers, ignoring\n";

void Report(const char* text) { std::fputs(text, stderr); }

struct AccessorData {
    // Points into a buffer of the parsed model, so it is valid only as long as that model lives
    // and is not changed.
    const unsigned char* first = nullptr;
    size_t count = 0;
    size_t stride = 0;
};

// The first element and stride of an accessor, with its whole range (offset + (count - 1) x
// stride + element size) inside its buffer view and the view inside its buffer; otherwise the
// message that drops the primitive.
const char* FindAccessorData(const tinygltf::Model& model, int accessorIndex, AccessorData& out)
{
    if (accessorIndex < 0 || size_t(accessorIndex) >= model.accessors.size())
        return kOutOfRange;
    const tinygltf::Accessor& accessor = model.accessors[size_t(accessorIndex)];
    // glTF allows an accessor without a buffer view; its index is then -1. It gets its own message
    // because the file need not be broken.
    if (accessor.bufferView < 0 || size_t(accessor.bufferView) >= model.bufferViews.size())
        return kNoBufferView;
    const tinygltf::BufferView& view = model.bufferViews[size_t(accessor.bufferView)];
    if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
        return kOutOfRange;
    const tinygltf::Buffer& buffer = model.buffers[size_t(view.buffer)];
    const int componentSize = ComponentSize(accessor.componentType);
    const int components = ComponentCount(accessor.type);
    // Also keeps zero out of the remainder below, where componentSize is the divisor.
    if (componentSize <= 0 || components <= 0)
        return kOutOfRange;
    const size_t element = size_t(componentSize) * size_t(components);
    // A byteStride of 0 means tightly packed: three floats then follow each other at 12 bytes.
    const size_t stride = view.byteStride != 0 ? view.byteStride : element;
    if (stride % size_t(componentSize) != 0)
        return kBadStride;
    size_t viewEnd = 0;
    // Offset and length come from the file, so their sum may wrap round. Without the overflow test
    // a huge offset could look small and pass.
    if (__builtin_add_overflow(view.byteOffset, view.byteLength, &viewEnd) || viewEnd > buffer.data.size())
        return kOutOfRange;
    // Count 0 is left out because count - 1 would wrap; no element is read then. Example: 3
    // elements of 12 bytes at stride 16 from offset 4 end at 2 x 16 + 12 + 4 = 48, which must not
    // exceed byteLength.
    if (accessor.count > 0) {
        size_t span = 0, end = 0;
        if (__builtin_mul_overflow(accessor.count - 1, stride, &span) ||
            __builtin_add_overflow(span, element, &end) || __builtin_add_overflow(end, accessor.byteOffset, &end) ||
            end > view.byteLength)
            return kOutOfRange;
    }
    out.first = buffer.data.data() + view.byteOffset + accessor.byteOffset;
    out.count = accessor.count;
    out.stride = stride;
    return nullptr;
}

bool ImageViewInsideBuffer(const tinygltf::Model& model, int viewIndex)
{
    // A negative index becomes a huge size_t and fails this test too.
    if (size_t(viewIndex) >= model.bufferViews.size())
        return false;
    const tinygltf::BufferView& view = model.bufferViews[size_t(viewIndex)];
    if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
        return false;
    size_t end = 0;
    // An end equal to the buffer size is allowed, since end is one past the last byte.
    return !__builtin_add_overflow(view.byteOffset, view.byteLength, &end) &&
           end <= model.buffers[size_t(view.buffer)].data.size();
}

void AppendFloats(const AccessorData& data, int components, std::vector<float>& to)
{
    to.reserve(to.size() + data.count * size_t(components));
    for (size_t i = 0; i < data.count; ++i) {
        // Room for three components, so components must not exceed 3; the callers pass 2 or 3.
        // They have also made sure that the data are floats and the range was checked.
        float v[3];
        std::memcpy(v, data.first + i * data.stride, sizeof(float) * size_t(components));
        to.insert(to.end(), v, v + components);
    }
}

// A strip keeps every triangle in strip order: the winding of every second one is not swapped.
void StripToTriangles(std::vector<uint16>& list)
{
    std::vector<uint16> out;
    // Indices 0 1 2 3 become 0 1 2 and 1 2 3. n indices give n - 2 triangles, and fewer than three
    // give an empty list.
    for (size_t i = 2; i < list.size(); ++i)
        out.insert(out.end(), {list[i - 2], list[i - 1], list[i]});
    list.swap(out);
}

void FanToTriangles(std::vector<uint16>& list)
{
    std::vector<uint16> out;
    // Every triangle starts at the first index: 0 1 2 3 becomes 0 1 2 and 0 2 3. The result is
    // built apart because list is still being read.
    for (size_t i = 2; i < list.size(); ++i)
        out.insert(out.end(), {list[0], list[i - 1], list[i]});
    list.swap(out);
}

// Filled from the min and max that the POSITION accessor declares, not measured from the vertices.
struct PrimitiveBounds {
    float min[3] = {0.0f, 0.0f, 0.0f};
    float max[3] = {0.0f, 0.0f, 0.0f};
};

void UniteBounds(pz::Vec3<double>& lo, pz::Vec3<double>& hi, const PrimitiveBounds& b)
{
    // Only ever widens the box, so the order of the primitives does not matter.
    lo.x = std::min(lo.x, double(b.min[0]));
    lo.y = std::min(lo.y, double(b.min[1]));
    lo.z = std::min(lo.z, double(b.min[2]));
    hi.x = std::max(hi.x, double(b.max[0]));
    hi.y = std::max(hi.y, double(b.max[1]));
    hi.z = std::max(hi.z, double(b.max[2]));
}

// A float vector attribute of n components into to; another form is skipped with its text. The
// message that drops the primitive, or null.
const char* ReadVectors(const tinygltf::Model& model, int accessorIndex, int n, const char* otherType,
                        const char* otherComponent, std::vector<float>& to)
{
    // accessorIndex has to be in range already; ReadAttributes checks it before calling.
    const tinygltf::Accessor& accessor = model.accessors[size_t(accessorIndex)];
    // n is the expected component count and the expected type code at once. A skipped attribute
    // leaves to empty without dropping the primitive here: missing UVs are accepted later, missing
    // normals are not.
    if (accessor.type != n) {
        Report(otherType);
        return nullptr;
    }
    if (accessor.componentType != 5126) {
        Report(otherComponent);
        return nullptr;
    }
    AccessorData data;
    if (const char* fault = FindAccessorData(model, accessorIndex, data))
        return fault;
    AppendFloats(data, n, to);
    return nullptr;
}

// The attributes of a triangle primitive into rec; the message that drops it, or null.
const char* ReadAttributes(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                           MeshStruct<float>& rec, PrimitiveBounds& bounds)
{
    for (const auto& attribute : primitive.attributes) {
        const std::string& name = attribute.first;
        const bool position = name == "POSITION", uv = name == "TEXCOORD_0", normal = name == "NORMAL";
        if (!position && !uv && !normal)
            continue;
        // Needed before the position branch as well, which indexes model.accessors directly.
        if (attribute.second < 0 || size_t(attribute.second) >= model.accessors.size())
            return kOutOfRange;
        if (position) {
            const tinygltf::Accessor& accessor = model.accessors[size_t(attribute.second)];
            // Tested before the element type, so a POSITION without bounds drops the primitive
            // whatever its format.
            if (accessor.minValues.size() < 3 || accessor.maxValues.size() < 3)
                return kNoBounds;
            for (int c = 0; c < 3; ++c) {
                bounds.min[c] = float(accessor.minValues[size_t(c)]);
                bounds.max[c] = float(accessor.maxValues[size_t(c)]);
            }
            // Positions in another format are passed over, which leaves the vertex count at 0. Any
            // index at all then fails the range check in LoadFromFile.
            if (accessor.type != 3 || accessor.componentType != 5126)
                continue;
            AccessorData data;
            if (const char* fault = FindAccessorData(model, attribute.second, data))
                return fault;
            AppendFloats(data, 3, rec.positions);
        } else if (uv) {
            if (const char* fault = ReadVectors(model, attribute.second, 2, "unrecognized vector type for UV",
                                                "unrecognized component type for UV", rec.texcoords))
                return fault;
        } else if (const char* fault = ReadVectors(model, attribute.second, 3, "Unhandeled vector type for normal\n",
                                                   "Unhandeled component type for normal\n", rec.normals)) {
            return fault;
        }
    }
    // Positions set the vertex count. Normals are required and UVs optional: 24 positions need at
    // least 24 normals and either no UVs or at least 24. Surplus entries are not copied.
    const size_t vertices = rec.positions.size() / 3;
    if (rec.normals.size() / 3 < vertices || (!rec.texcoords.empty() && rec.texcoords.size() / 2 < vertices))
        return kTooFewAttributes;
    return nullptr;
}

// The indices of a primitive into rec; the message that drops it, or null.
const char* ReadIndices(const tinygltf::Model& model, const tinygltf::Primitive& primitive, MeshStruct<float>& rec)
{
    // tinygltf leaves the index at -1 when a primitive has no index accessor.
    if (primitive.indices < 0)
        return kNoIndices;
    AccessorData data;
    if (const char* fault = FindAccessorData(model, primitive.indices, data))
        return fault;
    const int componentType = model.accessors[size_t(primitive.indices)].componentType;
    intArrayBase* view = nullptr;
    if (componentType == 5123)
        view = new intArray<unsigned short>(data.first, data.count, data.stride);
    else if (componentType == 5125)
        view = new intArray<unsigned int>(data.first, data.count, data.stride);
    if (view) {
        rec.indices.reserve(view->size());
        // Values above 65535 keep their low 16 bits.
        for (size_t i = 0; i < view->size(); ++i)
            rec.indices.push_back(uint16((*view)[i]));
        delete view;
    }
    return nullptr;
}

} // namespace

GLTFMeshFile::GLTFMeshFile(const pz::BinMem& bytes) : MeshPartsFile(bytes) {}

GLTFMeshFile::GLTFMeshFile(pz::BinMem&& bytes) : MeshPartsFile(std::move(bytes)) {}

GLTFMeshFile::~GLTFMeshFile() = default;

bool GLTFMeshFile::LoadFromFile()
{
    // Parts are read once: a file set by path would otherwise add its parts again on every call.
    if (!m_meshParts.empty())
        return false;
    // A set path wins; the held bytes are used only when there is none.
    pz::BinMem bytes = m_filePath.IsEmpty() ? TakeHeldBytes() : pz::BinMem();
    if (!m_filePath.IsEmpty() && !ReadModelFile(bytes))
        return false;

    tinygltf::TinyGLTF loader;
    // this comes back as userData in the callback, because a static function has no object of its
    // own.
    loader.SetImageLoader(&GLTFMeshFile::staticLoadImageData, this);
    // No file callbacks: a URI inside the model must not make the reader open a file of its
    // choosing; only what the container itself holds is read.
    loader.SetFsCallbacks(tinygltf::FsCallbacks{nullptr, nullptr, nullptr, nullptr, nullptr});
    tinygltf::Model model;
    std::string err, warn;
    const unsigned char* data = bytes.GetBuffer();
    // Gives tinygltf a valid pointer when there are no bytes. The size is still 0, so parsing
    // fails as too short.
    static const unsigned char kNoBytes = 0;
    // tinygltf lets some JSON errors (a value of the wrong type) escape as exceptions: for the
    // caller they are a refused model like any other.
    m_parsing = &model;
    bool parsed = false;
    try {
        parsed = loader.LoadBinaryFromMemory(&model, &err, &warn, data ? data : &kNoBytes, unsigned(bytes.GetSize()),
                                             "", tinygltf::REQUIRE_VERSION);
    } catch (...) {
        parsed = false;
    }
    // model is a local object, so the pointer must not outlive this call. Since the catch above
    // falls through, this line is reached after an exception too.
    m_parsing = nullptr;
    if (!parsed)
        return false;

    // operator[] creates the list right away; it is removed below if no part was added.
    PartList& parts = m_meshParts[BufferTypeMain];
    for (const tinygltf::Mesh& mesh : model.meshes) {
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            MeshStruct<float> rec;
            PrimitiveBounds bounds;
            // Indices come first because strips and fans are rewritten in place before the
            // attributes are read.
            const char* fault = ReadIndices(model, primitive, rec);
            if (!fault) {
                // These are the glTF modes: 4 is a triangle list, 5 a strip and 6 a fan; 0 to 2
                // are points and lines. All triangle forms leave this switch as plain triangle
                // lists.
                switch (primitive.mode) {
                case 4: fault = ReadAttributes(model, primitive, rec, bounds); break;
                case 5:
                    StripToTriangles(rec.indices);
                    fault = ReadAttributes(model, primitive, rec, bounds);
                    break;
                case 6:
                    FanToTriangles(rec.indices);
                    fault = ReadAttributes(model, primitive, rec, bounds);
                    break;
                case 0:
                case 1:
                // No message is put into fault here. The positions stay empty, so any index fails
                // the range check below and drops the primitive there.
                case 2: Report("primitive is not triangle based, ignoring"); break;
                default: Report("primitive mode not implemented"); break;
                }
            }
            const int32 vertices = int32(rec.positions.size() / 3);
            if (!fault) {
                // Done after the expansion and before anything is allocated: with 24 vertices the
                // indices 0 to 23 pass and 24 drops the primitive.
                for (uint16 index : rec.indices)
                    if (int32(index) >= vertices) {
                        fault = kIndexBeyond;
                        break;
                    }
            }
            pz::shared_ptr<MeshPartContainer> part;
            if (!fault) {
                // Either step can fail for lack of memory. The part joins the list only after it
                // has been filled, so no half-built part is ever stored.
                part = pz::make_shared<MeshPartContainer>();
                if (!part || !part->Allocate(vertices, int32(rec.indices.size())))
                    fault = kNoMemory;
            }
            if (fault) {
                Report(fault);
                continue;
            }
            // Placed after all checks, so a dropped primitive does not widen the bounds of the
            // model.
            UniteBounds(m_minVertex, m_maxVertex, bounds);
            // Without texture coordinates u = v = 0 keeps the normal at floats 5 to 7.
            const bool uv = !rec.texcoords.empty();
            for (int32 k = 0; k < vertices; ++k) {
                // kStride counts floats, not bytes. Within a vertex, floats 0 to 2 are the
                // position, 3 and 4 the UV, 5 to 7 the normal.
                float* v = part->m_verticesArray + size_t(k) * MeshPartContainer::kStride;
                std::memcpy(v, &rec.positions[size_t(k) * 3], 3 * sizeof(float));
                if (uv)
                    std::memcpy(v + 3, &rec.texcoords[size_t(k) * 2], 2 * sizeof(float));
                std::memcpy(v + 5, &rec.normals[size_t(k) * 3], 3 * sizeof(float));
            }
            // An empty vector may have a null data pointer, which memcpy must not get even for
            // zero bytes.
            if (!rec.indices.empty())
                std::memcpy(part->m_indicesArray, rec.indices.data(), rec.indices.size() * sizeof(uint16));
            parts.push_back(part);
        }
    }
    // An empty list left behind would make m_meshParts look loaded, and the check at the top would
    // refuse the next call.
    if (parts.empty())
        m_meshParts.erase(BufferTypeMain);

    struct Param {
        // Selects the tinygltf map to search: values for the metallic-roughness block,
        // additionalValues for what stands directly in the material.
        bool pbr;
        const char* key;
        TextureUsage usage;
    };
    static const Param kParams[] = {{true, "baseColorTexture", BaseColor},
                                    {true, "metallicRoughnessTexture", MetallicRoughness},
                                    {false, "normalTexture", Normal},
                                    {false, "emissiveTexture", Emissive}};
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const tinygltf::Material& material = model.materials[i];
        for (const Param& p : kParams) {
            const tinygltf::ParameterMap& values = p.pbr ? material.values : material.additionalValues;
            auto it = values.find(p.key);
            if (it == values.end())
                continue;
            // Two steps lead to the image: the material names a texture, and the texture names its
            // source image. If material 0 uses texture 2 and that has source 5, then 5 is stored
            // under material 0.
            const int texture = it->second.TextureIndex();
            int image = -1;
            if (texture >= 0 && size_t(texture) < model.textures.size())
                image = model.textures[size_t(texture)].source;
            // Keyed by material index. An assignment that leads nowhere is stored as -1, for which
            // GetOffscreenWithIndex finds no image.
            m_textureUsages[int(i)][p.usage] = image < 0 ? -1 : image;
        }
    }

    for (size_t j = 0; j < model.nodes.size(); ++j) {
        // A node without a rotation gets no entry, so the lookup gives null and the caller has to
        // treat that as unrotated. The keys are node indices.
        const std::vector<double>& r = model.nodes[j].rotation;
        if (r.empty())
            continue;
        if (r.size() < 4) {
            Report(kShortRotation);
            continue;
        }
        // glTF stores a rotation as x, y, z, w, and it is passed on in that order.
        m_orientations[int(j)] = pz::Quat<float>(float(r[0]), float(r[1]), float(r[2]), float(r[3]));
    }
    return true;
}

int GLTFMeshFile::GetOffscreenMapSize() { return int(m_offscreens.size()); }

pz::Offscreen* GLTFMeshFile::GetOffscreenWithIndex(int image)
{
    // The key is the image index within the model. The returned pointer leads into the map, so the
    // image still belongs to this object.
    auto it = m_offscreens.find(image);
    return it == m_offscreens.end() ? nullptr : &it->second;
}

pz::Offscreen* GLTFMeshFile::GetOffscreenByTextureUsage(int usage, int part)
{
    // part is matched against the keys that LoadFromFile stored, which are material indices. An
    // unknown part, an unset usage and a stored -1 all end in null.
    auto p = m_textureUsages.find(part);
    if (p == m_textureUsages.end())
        return nullptr;
    auto u = p->second.find(TextureUsage(usage));
    if (u == p->second.end())
        return nullptr;
    return GetOffscreenWithIndex(u->second);
}

const pz::Quat<float>* GLTFMeshFile::GetOrientationForMeshPart(int part)
{
    auto it = m_orientations.find(part);
    return it == m_orientations.end() ? nullptr : &it->second;
}

bool GLTFMeshFile::staticLoadImageData(tinygltf::Image* image, int imageIndex, std::string* err, std::string* warn,
                                       int requestedWidth, int requestedHeight, const unsigned char* bytes, int size,
                                       void* userData)
{
    // Runs inside LoadBinaryFromMemory, while m_parsing points to the half-built model. The
    // image's view can be checked because m_parsing gives access to the buffers parsed so far.
    GLTFMeshFile* self = static_cast<GLTFMeshFile*>(userData);
    // tinygltf hands over an image's buffer view without comparing it with its buffer.
    if (image->bufferView >= 0 && self->m_parsing && !ImageViewInsideBuffer(*self->m_parsing, image->bufferView)) {
        Report("image range outside its buffer, ignoring model\n");
        // Unlike a bad primitive, a refused image makes tinygltf fail, and with it the whole load.
        return false;
    }
    // 0 selects JPEG, 1 PNG and 2 BMP. The match is exact, so every other mimeType, an empty one
    // included, is tried as BMP.
    const int kind = image->mimeType == "image/jpeg" ? 0 : image->mimeType == "image/png" ? 1 : 2;
    return self->LoadImageDataImpl(kind, imageIndex, err, warn, requestedWidth,
                                                                   requestedHeight, bytes, size);
}

bool GLTFMeshFile::LoadImageDataImpl(int kind, int imageIndex, std::string*, std::string*, int, int,
                                     const unsigned char* bytes, int size)
{
    // operator[] makes the entry before anything is decoded, so an image that fails still counts
    // in GetOffscreenMapSize.
    pz::Offscreen& image = m_offscreens[imageIndex];
    if (!bytes || size <= 0)
        return false;
    const pz::Offscreen::PTypes memory = pz::Offscreen::otMemory;
    const pz::Offscreen::PColorDepth depth = pz::Offscreen::clrDepthRGBA;
    const pz::Offscreen::PColorTypes rgb = pz::Offscreen::ctRGB;
    switch (kind) {
    case 0: return image.LoadJPG(bytes, uint32(size), memory, depth, rgb, 1);
    case 1: return image.LoadPNG(bytes, uint32(size), memory, depth, rgb, 1);
    default: {
        // The cast is there because BinMem takes a pointer to non-const bytes. The bytes belong to
        // tinygltf and are lent for the length of this callback, so they must not be freed or
        // kept.
        pz::BinMem stream(const_cast<unsigned char*>(bytes), (unsigned long)size, false);
        return image.LoadBMP(stream, memory, depth, rgb, 1);
    }
    }
}
