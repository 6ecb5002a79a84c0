#pragma once
// pz::CCVGMgr: the entry point for the engine's own vector-graphics images, single ("*.cvg") or
// in collections ("*.mvg"). It reads sizes, selects and copies (or inflates) an image into the
// process's one renderer and drives it into a 32-bit pz::Offscreen. Every load holds the
// renderer's lock from start to end, so loads from several threads queue instead of mixing.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Types.h>
#include <cstdint>

namespace pz {

class Stream;
class BinMem;
class BinFile;
class StringW;

class CCVGMgr : public pzAlloc {
public:
    // The target's pixel size; each value is rounded half away from zero.
    struct TSize {
        float m_fXSize = 0.0f;
        float m_fYSize = 0.0f;
    };
    // Factors applied to the image's nominal width and height.
    struct TScale {
        float m_fXScale = 1.0f;
        float m_fYScale = 1.0f;
    };
    // Radians; positive turns from +x toward +y (clockwise on screen, rows growing downwards).
    struct TRotate {
        double m_dAngle = 0.0;
    };

    CCVGMgr();
    ~CCVGMgr();
    CCVGMgr(const CCVGMgr&) = delete;
    CCVGMgr& operator=(const CCVGMgr&) = delete;

    // ---- Format ----
    // An image header at the stream's position; kind is the body's number coding (1 for the
    // version-1 form).
    static bool ReadCVGHeader(Stream& stream, std::int8_t& kind);
    // A collection signature at the stream's position.
    static bool ReadMvgVersion(Stream& stream);
    // Copies (kind 2: inflates) size bytes at offset of source into the renderer's image stream.
    static bool LoadImage2Memory(Stream& source, uint32 offset, uint32 size, std::int8_t kind);
    // The nominal size of the one image held in source, decoded in the coding its header names.
    static bool ReadCVGSize(BinMem& source, float& width, float& height);
    // Replaces the rectangle by the bounding rectangle of its rotation about its centre.
    static void ComputeRotatedEnvelope(Envelope<float>& rect, double angle);

    // ---- Collections ----
    // Opens the collection file for reading; it stays open until Open again or destruction.
    bool Open(const StringW& path);
    bool GetCVGCount(uint16& count);
    // Locates image index of the collection in stream (its entry lies within the stream) and
    // reads that image's header kind.
    bool ReadMvgHeader(Stream& stream, uint16 index, uint32& offset, uint32& size, std::int8_t& kind) const;
    // Writes image index of the open collection to a new file as it is stored.
    bool ExtractCVG(uint16 index, const StringW& path);

    // ---- Preparation: the selected image is left in the renderer's image stream, at its start ----
    // The whole of stream is one image (the first argument is not used).
    bool PrepareForRendering(const Stream& unused, Stream& stream);
    // stream is a collection; image index is selected.
    bool PrepareForRendering(uint16 index, Stream& stream);
    // The file at path is one image (the stream is not used).
    bool PrepareForRendering(const StringW& path, Stream& unused);

    // ---- Rendering: TSize forms post-process to straight alpha, TScale forms do not ----
    // sysImage: (re)create the target as a 32-bit system image; otherwise it keeps its depth,
    // colour type and row alignment (and must be 32 bits deep).
    bool LoadCVG(Offscreen& target, Stream& stream, const TSize& size, bool sysImage);
    bool LoadCVG(Offscreen& target, Stream& stream, const TScale& scale, const TRotate& rotate, bool sysImage);
    bool LoadCVG(Offscreen& target, uint16 index, const TSize& size, bool sysImage);
    bool LoadCVG(Offscreen& target, uint16 index, const TScale& scale, bool sysImage);
    // Every colour equal to fromColour (low 24 bits) is drawn as toColour (low 24 bits).
    bool LoadCVG(Offscreen& target, uint16 index, uint32 fromColour, uint32 toColour, const TSize& size,
                 bool sysImage);
    bool LoadCVG(Offscreen& target, uint16 index, uint32 fromColour, uint32 toColour, const TScale& scale,
                 bool sysImage);
    // The first size bytes of source are a collection.
    bool LoadCVG(Offscreen& target, BinMem& source, uint32 size, uint16 index, const TSize& targetSize,
                 bool sysImage);
    bool LoadCVG(Offscreen& target, BinMem& source, uint32 size, uint16 index, const TScale& scale,
                 bool sysImage);
    // The whole of source is a zlib-compressed collection of inflatedSize bytes.
    bool LoadCompressedCVG(Offscreen& target, BinMem& source, uint32 inflatedSize, uint16 index,
                           const TSize& size, bool sysImage);
    bool LoadCompressedCVG(Offscreen& target, BinMem& source, uint32 inflatedSize, uint16 index,
                           const TScale& scale, bool sysImage);
    // The file at path is one image.
    bool LoadCVG(Offscreen& target, const StringW& path, const TSize& size, bool sysImage);
    bool LoadCVG(Offscreen& target, const StringW& path, const TScale& scale, bool sysImage);

private:
    BinFile* m_pCollection;
};

} // namespace pz
