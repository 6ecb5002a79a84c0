#pragma once
// Interleaved vertex arrays. IPackedPolygon carries the vertex and index data; its layout is
// answered by virtual calls whose results a PackedPolygon instance computes at compile time, so
// no per-vertex description is ever stored or built.
//
// Packed attribute word (one per attribute):
//   bits 31..24  byte offset of the attribute inside a vertex
//   bits 23..16  normalized flag (0 or 1)
//   bits 15..8   TStorageType of a component
//   bits  7..0   component count (0: the attribute is absent)
#include <Platform/Types.h>
#include <Renderer/RendererTypes.h>

namespace renderer {

class IPackedPolygon {
public:
    IPackedPolygon() = default;
    IPackedPolygon(int32 vertexCount_, const void* vertices_, int32 indexCount_ = 0, const uint16* indices_ = nullptr)
        : vertexCount(vertexCount_), vertices(vertices_), indexCount(indexCount_), indices(indices_)
    {
    }

    virtual uint32 GetPositionAttribute() const = 0;
    virtual uint32 GetTexCoordAttribute() const = 0;
    virtual uint32 GetColorAttribute() const = 0;
    virtual uint32 GetNormalAttribute() const = 0;
    // The stride in bytes.
    virtual uint8 GetVertexSize() const = 0;

    int32 vertexCount = 0;
    const void* vertices = nullptr; // the first vertex
    int32 indexCount = 0;
    const uint16* indices = nullptr; // null: the vertices in order

protected:
    // A stack value of its caller, never deleted through this interface.
    ~IPackedPolygon() = default;
    IPackedPolygon(const IPackedPolygon&) = default;
    IPackedPolygon& operator=(const IPackedPolygon&) = default;
};

namespace packed_detail {

template <class T> struct Storage;
template <> struct Storage<unsigned char> { static constexpr uint32 value = ESto_UnsignedByte; };
template <> struct Storage<short> { static constexpr uint32 value = ESto_Short; };
template <> struct Storage<unsigned short> { static constexpr uint32 value = ESto_UnsignedShort; };
template <> struct Storage<float> { static constexpr uint32 value = ESto_Float; };

// Each attribute takes whole 32-bit words, so three shorts take 8 bytes.
template <class T> constexpr uint32 Bytes(uint32 count) { return (count * uint32(sizeof(T)) + 3u) & ~3u; }

template <class T> constexpr uint32 Word(uint32 count, bool normalized, uint32 offset)
{
    return count | Storage<T>::value << 8 | uint32(normalized) << 16 | offset << 24;
}

} // namespace packed_detail

// Position, texture coordinates, colour and normal, in that order in a vertex: for each the
// component count (0 when absent), the component type and the normalized flag. An absent
// attribute keeps its declared type and flag in its word, at the offset where it would start.
template <uint8 P, class PT, bool PN, uint8 T, class TT, bool TN, uint8 C, class CT, bool CN, uint8 N, class NT,
          bool NN>
class PackedPolygon : public IPackedPolygon {
public:
    using IPackedPolygon::IPackedPolygon;

    static constexpr uint32 kTexCoordOffset = packed_detail::Bytes<PT>(P);
    static constexpr uint32 kColorOffset = kTexCoordOffset + packed_detail::Bytes<TT>(T);
    static constexpr uint32 kNormalOffset = kColorOffset + packed_detail::Bytes<CT>(C);
    static constexpr uint32 kVertexSize = kNormalOffset + packed_detail::Bytes<NT>(N);
    static_assert(kVertexSize < 256, "the vertex size is answered in one byte");

    static constexpr uint32 kPositionAttribute = packed_detail::Word<PT>(P, PN, 0);
    static constexpr uint32 kTexCoordAttribute = packed_detail::Word<TT>(T, TN, kTexCoordOffset);
    static constexpr uint32 kColorAttribute = packed_detail::Word<CT>(C, CN, kColorOffset);
    static constexpr uint32 kNormalAttribute = packed_detail::Word<NT>(N, NN, kNormalOffset);

    uint32 GetPositionAttribute() const override { return kPositionAttribute; }
    uint32 GetTexCoordAttribute() const override { return kTexCoordAttribute; }
    uint32 GetColorAttribute() const override { return kColorAttribute; }
    uint32 GetNormalAttribute() const override { return kNormalAttribute; }
    uint8 GetVertexSize() const override { return uint8(kVertexSize); }
};

} // namespace renderer
