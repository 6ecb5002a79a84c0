#pragma once
// Test-side writer of vector-graphics images and collections: headers, numbers in the image's
// coding, operations and their operands, references by offset, the kind-2 (zlib) form.
// Offsets handed out are positions in the image as the renderer holds it in memory (header and
// decoded body), which is where references point for every kind.
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qortest {

class CvgWriter {
public:
    using Bytes = std::vector<unsigned char>;

    // Shape attribute bits.
    static constexpr uint16_t kFillColor = 0x0, kFillDefault = 0x1, kFillNone = 0x2, kFillUrl = 0x3;
    static constexpr uint16_t kStrokeColor = 0x00, kStrokeDefault = 0x10, kStrokeNone = 0x20, kStrokeUrl = 0x30;
    static constexpr uint16_t kDefRule = 0x04, kDefFillOpacity = 0x08, kDefWidth = 0x40, kDefStrokeOpacity = 0x80,
                              kDefCap = 0x100, kDefJoin = 0x200;
    static constexpr uint16_t kAllDefaults = kDefRule | kDefFillOpacity | kDefWidth | kDefStrokeOpacity | kDefCap | kDefJoin;

    // kind 0: float numbers, 1: lite numbers, 2: lite numbers in a zlib body. version1: the
    // 20-byte header (kind 1 only).
    explicit CvgWriter(int kind = 1, bool version1 = false) : m_nKind(kind)
    {
        if (version1) {
            Str("Pomret.cvg ver.1");
        } else {
            Str("Pomret.cvg");
            U32(2);
            U32(0);
            U8(uint8_t(kind));
        }
    }

    // The 2- or 3-byte lite coding of x (two decimals).
    static Bytes Lite(double x)
    {
        const long v = std::lround(x * 100.0);
        if (v >= -16384 && v <= 16383) {
            const unsigned w = 0x8000u | (unsigned(v) & 0x7FFFu);
            return {uint8_t(w >> 8), uint8_t(w)};
        }
        const unsigned w = unsigned(v) & 0x7FFFFFu;
        return {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
    }

    CvgWriter& U8(uint8_t v) { return Raw(&v, 1); }
    CvgWriter& U16(uint16_t v) { return Raw(&v, 2); }
    CvgWriter& U32(uint32_t v) { return Raw(&v, 4); }
    CvgWriter& F32(float v) { return Raw(&v, 4); }
    CvgWriter& Str(const std::string& s)
    {
        U32(uint32_t(s.size()));
        return Raw(s.data(), s.size());
    }
    CvgWriter& Raw(const void* p, std::size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        m_Bytes.insert(m_Bytes.end(), b, b + n);
        return *this;
    }
    CvgWriter& Raw(const Bytes& b) { return Raw(b.data(), b.size()); }
    // One number in the image's coding.
    CvgWriter& Num(double x) { return m_nKind == 0 ? F32(float(x)) : Raw(Lite(x)); }
    CvgWriter& Nums(std::initializer_list<double> xs)
    {
        for (double x : xs)
            Num(x);
        return *this;
    }

    CvgWriter& Size(double w, double h) { return Nums({w, h}); }
    // An operation code with the attribute word of a shape.
    CvgWriter& Shape(uint8_t code, uint16_t attributes) { return U8(code).U16(attributes); }
    // Fill colour only, all defaults, no stroke.
    CvgWriter& FillRect(double x, double y, double w, double h, uint32_t colour)
    {
        return Shape(21, kFillColor | kStrokeNone | kAllDefaults).Nums({x, y, w, h}).U32(colour);
    }
    // A gradient definition: flags, units, coordinates, transforms (written by the caller through
    // the callback), stops (offset, colour, opacity).
    struct Stop {
        double offset;
        uint32_t colour;
        double opacity;
    };
    template <class Transforms>
    CvgWriter& Gradient(uint8_t code, uint16_t flags, uint8_t units, std::initializer_list<double> coords,
                        uint8_t transformCount, Transforms transforms, const std::vector<Stop>& stops)
    {
        U8(code).U16(flags).U8(units).Nums(coords).U8(transformCount);
        transforms(*this);
        U8(uint8_t(stops.size()));
        for (const Stop& s : stops)
            Num(s.offset).U32(s.colour).Num(s.opacity);
        return *this;
    }
    CvgWriter& Gradient(uint8_t code, uint16_t flags, uint8_t units, std::initializer_list<double> coords,
                        const std::vector<Stop>& stops)
    {
        return Gradient(code, flags, units, coords, 0, [](CvgWriter&) {}, stops);
    }
    CvgWriter& End() { return U8(31); }

    // Where the next byte goes, as a reference offset.
    uint32_t Offset() const { return uint32_t(m_Bytes.size()); }
    // Overwrites a u32 already written at pos (a forward reference).
    void Patch(std::size_t pos, uint32_t v) { std::memcpy(&m_Bytes[pos], &v, 4); }

    // The image as stored: kind 2 gets the inflated size and the deflated body after its header.
    Bytes Image() const
    {
        if (m_nKind != 2)
            return m_Bytes;
        return Deflated(m_Bytes, uint32_t(m_Bytes.size() - 23));
    }
    // A kind-2 form with any size field.
    static Bytes Deflated(const Bytes& decoded, uint32_t sizeField)
    {
        Bytes out(decoded.begin(), decoded.begin() + 23);
        out.resize(27);
        std::memcpy(&out[23], &sizeField, 4);
        const Bytes z = Zlib(Bytes(decoded.begin() + 23, decoded.end()));
        out.insert(out.end(), z.begin(), z.end());
        return out;
    }
    static Bytes Zlib(const Bytes& in)
    {
        uLongf n = compressBound(uLong(in.size()));
        Bytes out(n);
        compress2(out.data(), &n, in.data(), uLong(in.size()), 9);
        out.resize(n);
        return out;
    }
    // The image as the renderer holds it.
    const Bytes& Decoded() const { return m_Bytes; }

private:
    int m_nKind;
    Bytes m_Bytes;
};

// A collection file of the images: signature (version-2 form unless version1), count, entries,
// images in order.
inline std::vector<unsigned char> CvgCollection(const std::vector<std::vector<unsigned char>>& images,
                                                bool version1 = false)
{
    CvgWriter::Bytes out;
    auto put = [&out](const void* p, std::size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        out.insert(out.end(), b, b + n);
    };
    auto u32 = [&put](uint32_t v) { put(&v, 4); };
    const std::string sig = version1 ? "Pomret.mvg ver.1" : "Pomret.mvg";
    u32(uint32_t(sig.size()));
    put(sig.data(), sig.size());
    if (!version1) {
        u32(2);
        u32(0);
    }
    const uint16_t count = uint16_t(images.size());
    put(&count, 2);
    uint32_t at = uint32_t(out.size() + 8 * images.size());
    for (const auto& img : images) {
        u32(at);
        u32(uint32_t(img.size()));
        at += uint32_t(img.size());
    }
    for (const auto& img : images)
        put(img.data(), img.size());
    return out;
}

} // namespace qortest
