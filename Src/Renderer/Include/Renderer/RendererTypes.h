#pragma once
// Small value types that every user of the renderer shares: the colour word, the vertex component
// types, the buffer object kinds, the image file formats and the vertex attribute kinds.
#include <Platform/Types.h>

namespace renderer {

// The id of no GL object: no texture, buffer, framebuffer or program.
constexpr uint32 kNoGLObject = 0xFFFFFFFF;

// A 32-bit RGBA colour, 8 bits per channel, red in the low byte: on this little-endian target
// the bytes in memory are red, green, blue, alpha, which is how per-vertex colours are read.
struct TColor {
    uint32 value = 0;

    constexpr TColor() = default;
    constexpr explicit TColor(uint32 rgba) : value(rgba) {}
    constexpr TColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
        : value(uint32(red) | uint32(green) << 8 | uint32(blue) << 16 | uint32(alpha) << 24)
    {
    }

    constexpr uint8 Red() const { return uint8(value); }
    constexpr uint8 Green() const { return uint8(value >> 8); }
    constexpr uint8 Blue() const { return uint8(value >> 16); }
    constexpr uint8 Alpha() const { return uint8(value >> 24); }

    constexpr bool operator==(TColor other) const { return value == other.value; }
    constexpr bool operator!=(TColor other) const { return value != other.value; }
};
static_assert(sizeof(TColor) == 4, "TColor travels as one 32-bit word");

// Image files and streams handed to LoadTexture.
enum TImageFileFormat : int32 { EImg_BMP = 0, EImg_JPG = 1, EImg_GIF = 2, EImg_PNG = 3, EImg_TGA = 4 };

// Buffer objects: vertex data, or 16-bit indices.
enum EVBOType : int32 { EVBO_Vertex = 0, EVBO_Index = 1 };

// The type of one vertex component.
enum TStorageType : uint8 {
    ESto_Byte = 0,
    ESto_UnsignedByte = 1,
    ESto_Short = 2,
    ESto_UnsignedShort = 3,
    ESto_Float = 4,
};

// The kind of a vertex attribute. The first four are single bits so that the kinds of a vertex
// layout combine into a mask; "other" is an attribute that no built-in shader knows.
enum TVertexAttributeKind : uint8 {
    EAttr_Position = 1,
    EAttr_TexCoord = 2,
    EAttr_Color = 4,
    EAttr_Normal = 8,
    EAttr_Other = 16,
};

} // namespace renderer
