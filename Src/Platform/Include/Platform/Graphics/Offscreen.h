#pragma once
// pz::Offscreen: the engine's in-memory raster image of 1, 4 or 8 bits (colour-table indexes),
// 16 bits (5-6-5), 24 or 32 bits (R, G, B or B, G, R bytes), with its colour table, row alignment
// and transparent colour. A memory image keeps its pixels in the platform heap (or in caller memory
// it was attached to); a system image keeps them in a simple surface whose pixel access is
// bracketed by a lock count. Failures answer false (or -1 for index lookups) and leave the reason
// in the calling thread's last error.
//
// Row layout (row 0 on top):  | pixel 0 | pixel 1 | ... | pixel w-1 | padding to nPadding |
// stride = ceil(w x depth / 8) rounded up to a multiple of nPadding (0 and 1: none).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/RGBAColor.h>
#include <Platform/Graphics/SimpleDC.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/TextureMapping.h>

namespace pz {

class DrawContext;
class Stream;
class OrthoMappingi;

class Offscreen : public pzAlloc {
public:
    enum PColorDepth : int32 {
        clrDepth2 = 1,
        clrDepth16 = 4,
        clrDepth256 = 8,
        clrDepth64k = 16,
        clrDepthRGB = 24,
        clrDepthRGBA = 32,
    };
    enum PColorTypes : int32 { ctRGB = 0, ctBGR = 1 };
    enum PTypes : int32 { otSystem = 0, otMemory = 1 };
    typedef _SimpleSurface* PSysOffscreenType;
    // The sampling of every resampling operation; 3 to 18 are the resampler's filters in order.
    enum PInterpolationMethod {
        interpNearest = 0,
        interpBilinear = 1,
        interpBicubic = 2,
        interpBox = 3,
        interpTent = 4,
        interpBell = 5,
        interpBSpline = 6,
        interpMitchell = 7,
        interpLanczos3 = 8,
        interpBlackman = 9,
        interpLanczos4 = 10,
        interpLanczos6 = 11,
        interpLanczos12 = 12,
        interpKaiser = 13,
        interpGaussian = 14,
        interpCatmullRom = 15,
        interpQuadraticInterp = 16,
        interpQuadraticApprox = 17,
        interpQuadraticMix = 18,
    };
    // The kind of image data, by signature (TGA by extension only).
    enum PSourceType : int32 { stUnknown = 0, stBMP = 1, stJPEG = 2, stPNG = 3, stGIF = 4, stTGA = 5, stWebP = 6 };

    // The image description. It owns its colour table and search table (platform heap blocks).
    struct POffscreenInfo {
        int32 nWidth;
        int32 nHeight;
        PColorDepth ColorDepth;
        int32 nColorTableSize; // 2, 16, 256, 3 (the 16-bit masks) or 0
        uint32 nData;          // colour type << 16 | padding
        byte* pColorTable;     // 4 bytes per entry in the image's channel order
        int32* pSearchTable;   // 32 x 32 x 32 nearest indexes of an 8-bit image, or null
        int32 nLockCount;

        POffscreenInfo();
        POffscreenInfo(int32 width, int32 height, PColorDepth depth, PColorTypes colourType, int32 padding,
                       bool allocateTable);
        // The copy gets a table of the source's size holding the default entries, lock count 0.
        POffscreenInfo(const POffscreenInfo& other);
        POffscreenInfo& operator=(const POffscreenInfo& other);
        ~POffscreenInfo();

        // False only when the table cannot be allocated: the table is then null (and counted 0),
        // nData and nLockCount keep their values. Keeps an existing table block; never touches the
        // search table.
        bool Set(int32 width, int32 height, PColorDepth depth, PColorTypes colourType, int32 padding,
                 bool allocateTable);
        void Swap(POffscreenInfo& other);
        void ReleaseTables();
        void ReleaseSearchTable();

        PColorTypes GetColorType() const { return PColorTypes(nData >> 16); }
        int32 GetPadding() const { return int32(nData & 0xFFFF); }
        // Bytes of the pixels of a row, without padding.
        int32 GetRowBytes() const;
        int32 GetStride() const;
        int32 GetPaddingBytes() const { return GetStride() - GetRowBytes(); }
        // The padding that alignment would give (0 for alignment 0).
        int32 GetPaddingBytes(int32 alignment) const;

        // Entries of the table of a depth.
        static int32 TableSizeOf(PColorDepth depth);
        // Fills the default entries of the table's depth.
        void FillDefaultTable();
    };

    // A BMP information header of 40 bytes followed by the colour table in BMP (B, G, R) order.
    class PBitmapInfo {
    public:
        explicit PBitmapInfo(const POffscreenInfo& info);
        // An empty, zero-filled block of size bytes.
        explicit PBitmapInfo(uint32 size);
        ~PBitmapInfo();
        PBitmapInfo(const PBitmapInfo&) = delete;
        PBitmapInfo& operator=(const PBitmapInfo&) = delete;
        // Rebuilds the block in place; false (block unchanged) when it cannot be reallocated.
        bool Set(const POffscreenInfo& info);
        const byte* GetData() const { return m_pInfo; }
        byte* GetData() { return m_pInfo; }
        uint32 GetSize() const { return m_nSize; }

    private:
        byte* m_pInfo = nullptr;
        uint32 m_nSize = 0;
    };

    // The state of one scanline conversion run (the file readers fill it themselves).
    struct PConvertScanlinesData {
        const byte* pSrc = nullptr;
        int32 nSrcDepth = 0;
        int32 nSrcStep = 0;   // bytes per source pixel, 0 for 1 and 4 bits
        int32 nSrcRowInc = 0; // bytes after a row's last (partly read) byte
        const byte* pSrcColorTable = nullptr;
        byte* pDst = nullptr;
        int32 nDstDepth = 0;
        int32 nDstStep = 0;
        int32 nDstRowInc = 0;
        int32 nRows = 0;
        int32 nColumns = 0;
        int32 nBackStep = 0; // subtracted after each row: twice the stride when writing bottom-up
        bool bSwap = false;  // exchange the byte 0 and byte 2 channels
        // Bit of the first pixel within the first byte of each row of a 1- or 4-bit source.
        int32 nSrcFirstBit = 0;

        static int32 GetScanlineInc(const Offscreen& image, int32 columns);
    };

    struct Hsv {
        float fHue;        // degrees, 0 <= hue < 360
        float fSaturation; // 0 to 1
        float fValue;      // 0 to 255
    };

    // Brackets the pixel access of a system image: the lock count rises for the guard's life.
    class PLock {
    public:
        explicit PLock(const Offscreen& image);
        ~PLock();
        PLock(const PLock&) = delete;
        PLock& operator=(const PLock&) = delete;

    private:
        const Offscreen& m_Image;
    };

    // ---- Construction, creation, release ----
    Offscreen();
    Offscreen(int32 width, int32 height, PColorDepth depth, PTypes type, PColorTypes colourType, int32 padding);
    // A system image over the surface, taking over the caller's reference (as Attach).
    explicit Offscreen(PSysOffscreenType surface);
    Offscreen(const Offscreen& other);
    Offscreen& operator=(const Offscreen& other);
    ~Offscreen();

    // Every member 0; releases nothing.
    void Init();
    // Keeps the pixels when a memory image already has exactly these five values. The new pixels
    // are not initialised. False when the table or the pixels cannot be had, or on bad values.
    bool Create(int32 width, int32 height, PColorDepth depth, PColorTypes colourType, int32 padding);
    bool AllocImage(uint32 size);
    // A system image (ctBGR, padding 1) on a new surface of bytes 0xFF; 8, 16, 24 or 32 bits only.
    bool SysCreate(int32 width, int32 height, PColorDepth depth);
    // Releases the surface reference or the image's own pixel block (never attached caller memory)
    // and both tables.
    void Empty();
    bool Resize(int32 width, int32 height);
    // The description in place; the pixels stay.
    bool SetInfo(int32 width, int32 height, PColorDepth depth, PColorTypes colourType, int32 padding);
    // The image takes buffer, a platform heap block, as its own (the previous one is not released).
    bool SetInfoAndBuffer(byte* buffer, int32 width, int32 height, PColorDepth depth, PColorTypes colourType,
                          int32 padding);
    bool CreateFromBuffer(byte* buffer, int32 width, int32 height, PColorDepth depth, PColorTypes colourType,
                          int32 padding);
    // A copy of the surface's rows in an image of its size; the depth must match the surface's.
    bool CreateFrom(PSysOffscreenType surface, PColorDepth depth, PTypes type);

    // ---- Attaching caller memory and surfaces ----
    // The image draws on data without owning it: data is never freed by the image.
    bool Attach(const byte* data, const POffscreenInfo& info);
    bool Attach(PSysOffscreenType surface, const byte* data, const POffscreenInfo& info);
    // Takes over the caller's reference; the image must be empty. False for a null surface.
    bool Attach(PSysOffscreenType surface);
    // Forgets pixels and surface without releasing them; keepTables forgets the tables too.
    void Detach(bool keepTables);

    // ---- Copies ----
    bool CreateFrom(const Offscreen& source, const Envelope<int>* rect, bool convert, PColorTypes colourType,
                    int32 padding);
    bool SysCreateFrom(const Offscreen& source, const Envelope<int>* rect, bool convert);
    void Swap(Offscreen& other);

    // ---- Masks ----
    // This image becomes the 32-bit image with its alpha taken from an 8-bit mask, over the area
    // the two have in common; smooth averages the 3 x 3 neighbourhood inside the mask.
    bool CreateMaskedFrom(const Offscreen& image, const Offscreen& mask, PTypes type, bool smooth);
    // A 32-bit image split into a 5-6-5 image and an 8-bit alpha (or inverted alpha) mask.
    bool ExtractImageAndMask(Offscreen& image16, Offscreen& mask8, bool system, bool invert) const;

    // ---- Colour table ----
    bool SetColorTable(const POffscreenInfo& source);
    // The entry as a colour value; 0 for an index outside the table.
    uint32 GetColor(int32 index) const;
    // 32-bit images only: every pixel becomes the colour value.
    void FillColor(int32 colour);

    // ---- Palette search (8-bit images with 256 entries) ----
    bool CreateSearchColorTable();
    // The nearest entry by a full scan; colour in the table's byte order.
    int32 FindColorIdx(RGBAColor colour) const;
    // -1 when the search table cannot be built.
    int32 GetColorIdx(int32 r, int32 g, int32 b) const;
    int32 GetColorIdx(int32 colour, bool exact) const;
    RGBAColor GetColor(int32 r, int32 g, int32 b) const;
    static uint32 InterpolateColors24(uint32 colour1, uint32 colour2, uint32 percent);
    static Hsv Rgb2Hsv(uint32 colour);
    static uint32 Hsv2Rgb(const Hsv& hsv);

    // ---- Conversion ----
    // This image (of kind type and depth) becomes a converted copy of source or of rect of it,
    // placed at the origin; flip reverses the rows.
    bool Convert(const Offscreen& source, PTypes type, PColorDepth depth, bool flip, const Envelope<int>* rect,
                 PColorTypes colourType, int32 padding);
    static bool ConvertScanlines(PConvertScanlinesData& data);
    static bool ConvertScanlines256(PConvertScanlinesData& data);
    static bool ConvertScanlines64k(PConvertScanlinesData& data);
    static bool ConvertScanlinesRGB(PConvertScanlinesData& data, bool alpha, uint8 alphaValue);
    // A raw copy between images of the same description; false and nothing copied otherwise.
    bool QuickCopyData(const Offscreen& Screen);

    // ---- Point samplers ----
    // One interpolated colour of this image at a position inside it (callers keep 0 <= x < width,
    // 0 <= y < height). data is GetImage(); stride is in bytes, or in pixels for 16 bits; int
    // positions are 28.4 fixed point, those of the Ex forms 22.10. 8 bits answer a palette index
    // (swapRB: the entries hold B, G, R), 16 bits a 5-6-5 (or 5-5-5-1) value, 24/32 bits the
    // pixel's bytes 0 to 3 in bits 0-31. The last column and row stand in for their missing
    // neighbours. bytesPerPixel 3 has no alpha byte: those results carry alpha 0xFF.
    int32 BilinearInterpolate8(const byte* data, float x, float y, int32 stride, bool swapRB) const;
    int32 BicubicInterpolate8(const byte* data, float x, float y, int32 stride, bool swapRB) const;
    uint16 BilinearInterpolate16(const uint16* data, float x, float y, int32 stride) const;
    uint16 BicubicInterpolate16(const uint16* data, float x, float y, int32 stride) const;
    // withAlpha: byte 3 is interpolated and kept when its sum is above 0; otherwise alpha is 0xFF.
    uint32 BilinearInterpolate24(const byte* data, float x, float y, int32 stride, int32 bytesPerPixel,
                                 bool withAlpha) const;
    uint32 BicubicInterpolate24(const byte* data, float x, float y, int32 stride, int32 bytesPerPixel) const;
    uint32 BilinearInterpolate32(const byte* data, float x, float y, int32 stride, int32 bytesPerPixel) const;
    uint32 BilinearInterpolateEx24(const byte* data, int x, int y, int32 stride, int32 bytesPerPixel,
                                   bool withAlpha) const;
    uint32 BilinearInterpolate32(const byte* data, int x, int y, int32 stride, int32 bytesPerPixel) const;
    uint32 BilinearInterpolate24(const byte* data, int x, int y, int32 stride, int32 bytesPerPixel) const;
    // These three leave locking to the caller.
    uint16 BilinearInterpolate16(const uint16* data, int x, int y, int32 stride) const;
    uint16 BilinearInterpolate16Ex(const uint16* data, int x, int y, int32 stride) const;
    uint16 BilinearInterpolate5551(const uint16* data, int x, int y, int32 stride) const;

    // ---- Mirrors ----
    // 8 bits and more only.
    bool FlipHorizontal();
    // rowBuffer: scratch of at least one stride, or null for an own one.
    bool FlipVertical(byte* rowBuffer);

    // ---- Destination clipping of transfers ----
    // Clips (x, y, w, h) to the image; false when nothing is left. The source origin moves by as
    // much as the left and top edges did (scaled: source pixels per destination pixel).
    bool AdjustPos(int& x, int& y, int& w, int& h) const;
    bool AdjustPos(int& x, int& y, int& srcX, int& srcY, int& w, int& h) const;
    bool AdjustPos(int& x, int& y, int& srcX, int& srcY, int& w, int& h, float scaleX, float scaleY) const;

    // ---- Files ----
    // The type of the data at the stream's position, which is kept.
    static PSourceType GetDataType(Stream& stream);
    bool Load(Stream& stream, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding);
    bool Load(Stream& stream, PSourceType source, PTypes type, PColorDepth depth, PColorTypes colourType,
              int32 padding);
    // By extension; the PSourceType loaded, 0 on failure.
    int32 Load(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding);
    bool LoadBMP(Stream& stream, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding);
    bool LoadBMP(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding);
    // False also when the stream takes fewer bytes than written (the path form: or its flush fails).
    bool SaveBMP(Stream& stream) const;
    bool SaveBMP(const char16_t* path) const;
    bool LoadTGA(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding);
    bool LoadGIF(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding);
    bool LoadJPG(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding);
    bool LoadJPG(const byte* data, uint32 size, PTypes type, PColorDepth depth, PColorTypes colourType,
                 int32 padding);
    bool LoadJPG(Stream& stream, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding);
    bool LoadPNG(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding);
    bool LoadPNG(const byte* data, uint32 size, PTypes type, PColorDepth depth, PColorTypes colourType,
                 int32 padding);
    static bool LoadJPGHeader(const char16_t* path, POffscreenInfo& info);
    static bool LoadJPGHeader(const byte* data, uint32 size, POffscreenInfo& info);
    static bool LoadPNGHeader(const byte* data, uint32 size, POffscreenInfo& info);
    bool SaveJPG(const char16_t* path, int32 quality) const;
    bool SaveJPG(byte* buffer, uint32& size, int32 quality) const;
    bool SaveJPG(Stream& stream, int32 quality) const;
    bool SavePNG(const char16_t* path) const;
    bool SavePNG(byte* buffer, uint32& size) const;
    bool SavePNG(Stream& stream) const;
    enum PEncodingSpeed : int32 {};
    enum PCompression : int32 {};
    // Not supported: log the missing WebP support and the assertion "false".
    bool LoadWebP(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding);
    bool LoadWebP(Stream& stream, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding);
    bool LoadWebP(const byte* data, uint32 size, PTypes type, PColorDepth depth, PColorTypes colourType,
                  int32 padding);
    bool SaveWebP(const char16_t* path, PEncodingSpeed speed, PCompression compression) const;
    bool SaveWebP(byte* buffer, uint32& size, PEncodingSpeed speed, PCompression compression) const;
    bool SaveWebP(Stream& stream, PEncodingSpeed speed, PCompression compression) const;

    // ---- Accessors ----
    byte* GetImage() const;
    const POffscreenInfo& GetInfo() const { return m_Info; }
    int32 GetWidth() const { return m_Info.nWidth; }
    int32 GetHeight() const { return m_Info.nHeight; }
    int32 GetStride() const { return m_Info.GetStride(); }
    int32 GetPaddingBytes() const { return m_Info.GetPaddingBytes(); }
    int32 GetPaddingBytes(int32 alignment) const { return m_Info.GetPaddingBytes(alignment); }
    PColorDepth GetColorDepth() const { return m_Info.ColorDepth; }
    PColorTypes GetColorType() const { return m_Info.GetColorType(); }
    PSysOffscreenType GetSysOffscreen() const { return m_hBitmap; }
    bool IsSysOffscreen() const { return m_hBitmap != nullptr; }
    bool IsLocked() const { return m_Info.nLockCount != 0; }
    bool IsValid() const { return m_hBitmap != nullptr || m_pData != nullptr; }
    bool Is256Color() const { return m_Info.ColorDepth == clrDepth256; }
    bool Is64kColor() const { return m_Info.ColorDepth == clrDepth64k; }
    bool IsTrueColor() const { return m_Info.ColorDepth >= clrDepthRGB; }
    int32 GetTrColor() const { return m_TrColor; }

    // ---- Platform hooks ----
    void* CreateSysPalette() const { return nullptr; }
    void DestroySysPalette(void*) const {}
    // Not supported here: logs the assertion "false".
    bool Draw(const DrawContext& dc, int32 x, int32 y, int32 width, int32 height, int32 srcX, int32 srcY,
              int32 srcWidth, int32 srcHeight) const;

protected:
    POffscreenInfo m_Info;
    PSysOffscreenType m_hBitmap;
    byte* m_pData;
    int32 m_TrColor;

private:
    // m_pData is the image's own heap block (created or handed over), freed by Empty.
    bool m_bOwnsData;
    // The surface's bytes were added to the memory manager's total by SysCreate.
    bool m_bCountedSurface;

    void Forget();
    void Lock() const;
    void Unlock() const;
    // The index nearest to (c0, c1, c2) in the table's byte order, by a scan of the table.
    int32 NearestIndex(int32 c0, int32 c1, int32 c2) const;
    int32 SearchTableIndex(int32 r, int32 g, int32 b) const;

public:
    // ---- Block transfers, blending, colour operations, scrolling and stretching ----
    // Every operation is called on the destination and clips to it first; the source rectangle
    // is clipped to the source image too (the transfer shrinks), and scaled sample positions are
    // clamped into the source, so nothing reads outside it. Workers (the suffixed forms) expect
    // both clips done and a supported depth pair. The transfers and blends allocate nothing (8-bit
    // blends build the colour search table once, on first use).
    enum PRasterOps : int32 { ropCopy = 0, ropTransparent = 1, ropTransparentRange = 4 };

    // False when the destination rectangle is wholly outside or the depth pair is not one of
    // 8/8, 16/16, 24-32/24-32 (error 9); true for an empty rectangle and for ops that do nothing.
    bool BitBlt(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX, int32 srcY,
                PRasterOps op);
    void BitBlt8(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX, int32 srcY,
                 PRasterOps op);
    void BitBlt16(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX, int32 srcY,
                  PRasterOps op);
    void BitBlt24(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX, int32 srcY,
                  PRasterOps op);
    // 16 bits only: source pixels whose mask pixel (at the source position) is not 0 (invert:
    // not 0xFFFF) are copied.
    bool MaskBlt(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX, int32 srcY,
                 const Offscreen& mask, PRasterOps op, bool invert);
    void MaskBlt16(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX, int32 srcY,
                   const Offscreen& mask, PRasterOps op, bool invert);

    // Opacities become weights trunc(a x 256), clamped into 0..256; mixing shifts by 8.
    bool BlendBlt(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX, int32 srcY,
                  float Alpha, PRasterOps op);
    void BlendBlt8(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX, int32 srcY,
                   float Alpha, PRasterOps op);
    void BlendBlt16(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX, int32 srcY,
                    float Alpha, PRasterOps op);
    void BlendBlt24(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX, int32 srcY,
                    float Alpha, PRasterOps op);
    // A 32-bit source through its own alpha times Alpha, onto 16, 24 or 32 bits.
    bool AlphaBlendBlt(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                       int32 srcY, float Alpha);
    void AlphaBlendBlt16(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                         int32 srcY, float Alpha);
    void AlphaBlendBlt24(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                         int32 srcY, float Alpha);
    // The colour value laid over the rectangle, its opacity moving by rows from startAlpha.
    bool ProgressiveBlend(int32 x, int32 y, int32 width, int32 height, float startAlpha, float endAlpha,
                          int32 colour);
    void ProgressiveBlend8(int32 x, int32 y, int32 width, int32 height, float startAlpha, float endAlpha,
                           int32 colour);
    void ProgressiveBlend16(int32 x, int32 y, int32 width, int32 height, float startAlpha, float endAlpha,
                            int32 colour);
    void ProgressiveBlend24(int32 x, int32 y, int32 width, int32 height, float startAlpha, float endAlpha,
                            int32 colour);
    // 32 bits only: alpha bytes times factor, saturating at 255.
    bool AdjustAlphaBlend(int32 x, int32 y, int32 width, int32 height, float factor);
    // 32 bits: alpha 0 wherever the three colour bytes are the colour value.
    void AdjustAlphaBlendForTrColor(int32 colour);
    // The transparent colour in the image's own encoding (convert: from a colour value).
    void SetTrColor(int32 colour, bool convert);
    // This image becomes a 32-bit copy of source whose pixels of the colour are transparent.
    bool CreateAlphaFrom(const Offscreen& source, int32 colour, PTypes type);

    // ---- Colour replacement, fills, patterns ----
    bool ReplaceColorBlt(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                         int32 srcY, uint32 oldColor, uint32 newColor);
    void ReplaceColorBlt8(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                          int32 srcY, uint32 oldColor, uint32 newColor);
    void ReplaceColorBlt16(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                           int32 srcY, uint32 oldColor, uint32 newColor);
    void ReplaceColorBlt24(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                           int32 srcY, uint32 oldColor, uint32 newColor);
    bool ReplaceColor(int32 x, int32 y, int32 width, int32 height, uint32 oldColor, uint32 newColor, bool rgbOnly);
    void ReplaceColor8(int32 x, int32 y, int32 width, int32 height, uint32 oldColor, uint32 newColor);
    void ReplaceColor16(int32 x, int32 y, int32 width, int32 height, uint32 oldColor, uint32 newColor);
    void ReplaceColor24(int32 x, int32 y, int32 width, int32 height, uint32 oldColor, uint32 newColor,
                        bool rgbOnly);
    // Repaints in the colour, keeping the shading of the dominant channel; false below 16 bits.
    bool ReplaceDominantColor(uint32 colour);
    void ReplaceDominantColor16(uint32 colour);
    // Tints towards the colour by amount (0: grey average, 1: the colour); 24/32 bits, else nothing.
    void ProcessColors24(uint32 colour, float amount);
    // Clears the low bits of every channel; 24/32 bits.
    bool RGBSimplify(uint32 bits);
    bool ProgressiveFill(int32 x, int32 y, int32 width, int32 height, int32 startColor, int32 endColor);
    void ProgressiveFill8(int32 x, int32 y, int32 width, int32 height, int32 startColor, int32 endColor);
    void ProgressiveFill16(int32 x, int32 y, int32 width, int32 height, int32 startColor, int32 endColor);
    void ProgressiveFill24(int32 x, int32 y, int32 width, int32 height, int32 startColor, int32 endColor);
    bool CheckedPattern(int32 x, int32 y, int32 width, int32 height, int32 colour, int32 phaseX, int32 phaseY,
                        byte* doneMask);
    bool CheckedPattern16(int32 x, int32 y, int32 width, int32 height, int32 colour, int32 phaseX, int32 phaseY,
                          byte* doneMask);
    void CheckedPattern24(int32 x, int32 y, int32 width, int32 height, int32 colour, int32 phaseX, int32 phaseY);
    // 5 x 5 checkerboard over a 16-bit image (any other depth: logged, nothing drawn). doneMask: one
    // bit per image pixel, set for each pixel drawn and skipped when already set.
    bool CustomPattern(int32 x, int32 y, int32 width, int32 height, bool blend, int32 phaseX, int32 phaseY,
                       byte* doneMask);

    // ---- Scrolling inside the image's own buffer (uncovered pixels keep their values) ----
    bool ScrollLeft(int32 count);
    bool ScrollRight(int32 count);
    bool ScrollUp(int32 count);
    bool ScrollDown(int32 count);
    bool Scroll(int32 dx, int32 dy);

    // ---- Stretching (scale = source pixels per destination pixel, corners aligned) ----
    bool StretchBlt(int x, int y, int w, int h, const Offscreen& src, int srcX, int srcY, int srcW, int srcH,
                    PInterpolationMethod method);
    // The source repeats endlessly; offX, offY shift it by fractions of its size. 16 bits only.
    bool CircularStretchBlt(int x, int y, int w, int h, const Offscreen& src, int srcX, int srcY, int srcW,
                            int srcH, float offX, float offY, PInterpolationMethod method);
    // A bicubic stretch of a 32-bit source blended over a 32-bit destination.
    bool AlphaBlendStretchBlt(int x, int y, int w, int h, const Offscreen& src, int srcX, int srcY, int srcW,
                              int srcH, PInterpolationMethod method, float opacity);
    // Rescales the image itself (sizes rounded half away from zero), bilinearly.
    bool Scale(float factorX, float factorY);
    void StretchBlt8(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                     int srcY);
    void StretchBlt_Bilinear8(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                              int srcX, int srcY);
    void StretchBlt_Bicubic8(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                             int srcX, int srcY);
    void StretchBlt16(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                      int srcY);
    void StretchBlt_Bilinear16(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                               int srcX, int srcY);
    void StretchBlt_Bicubic16(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                              int srcX, int srcY);
    void StretchBlt24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                      int srcY);
    void StretchBlt_Bilinear24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                               int srcX, int srcY);
    void StretchBlt_Bicubic24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                              int srcX, int srcY);
    void CircularStretchBlt_Bilinear16(float scaleX, float scaleY, int x, int y, int w, int h,
                                       const Offscreen& src, int srcX, int srcY, float offX, float offY);
    // Both images 32 bits, else logged and nothing drawn.
    void AlphaStretchBlt_Bicubic24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src,
                                   int srcX, int srcY, float opacity);
    // The filtered methods through one streaming resampler per channel; false (no error) for equal
    // depths missing, sizes above 16384, an empty rectangle or a method that is no filter.
    bool Resample24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                    int srcY, PInterpolationMethod method);

public:
    // ---- Contours, rotation, the globe and the masked stretch ----
    // The level line of an 8- or 16-bit height field (raw pixel values): output becomes an 8-bit
    // image of this size, 255 at the ends of every contour segment, else 0. False for other
    // depths (output all 0) or when output cannot be made.
    bool DetectContours(uint16 level, Offscreen& output) const;

    // Inverse-mapped rotations about a centre; destination pixels whose source position falls
    // outside the source keep their values. Errors are type 9.
    bool RotateBlt(double cx, double cy, double angle, const Offscreen& source, PInterpolationMethod method);
    void RotateBlt8(double cx, double cy, double angle, const Offscreen& source);
    void RotateBlt16(double cx, double cy, double angle, const Offscreen& source);
    void RotateBlt24(double cx, double cy, double angle, const Offscreen& source);
    void RotateBlt_Interpolate8(double cx, double cy, double angle, const Offscreen& source,
                                PInterpolationMethod method);
    void RotateBlt_Interpolate16(double cx, double cy, double angle, const Offscreen& source,
                                 PInterpolationMethod method);
    void RotateBlt_Interpolate24(double cx, double cy, double angle, const Offscreen& source,
                                 PInterpolationMethod method);
    // A 32-bit source with its alpha over a 16-bit image; nearest gives false without an error.
    bool AlphaRotateBlt(int32 cx, int32 cy, double angle, const Offscreen& source, PInterpolationMethod method);
    void AlphaRotateBlt_InterpolateEx16(int32 cx, int32 cy, double angle, const Offscreen& source);
    // 16 bits, bilinear: a same-size source scaled by (zoomX, zoomY) about the centre and turned.
    bool StretchRotateBlt(float zoomX, float zoomY, int32 cx, int32 cy, double angle, const Offscreen& source,
                          PInterpolationMethod method);
    void StretchRotateBlt_Bilinear16(float zoomX, float zoomY, int32 cx, int32 cy, double angle,
                                     const Offscreen& source);
    // The destination rectangle the turned source can cover, cut at this image's right and bottom.
    void ComputeRotEnvelope(int32& x, int32& y, int32& w, int32& h, const Vec2<double>& centre, const double& sin,
                            const double& cos, const Offscreen& source) const;
    // Whole pixels, right and bottom exclusive; the centre in 1/1024 pixel, scales in 1/1024.
    void ComputeStretchRotEnvelope(Envelope<int>& envelope, const Vec2<int>& centre, const double& sin,
                                   const double& cos, uint32 kx, uint32 ky) const;

    // The globe: the texture projected orthographically onto the disc of ortho, with a halo ring
    // of haloWidth pixels fading out around it.
    struct PSphereBltData16;
    struct PSphereBltData24;
    bool SphereBlt(const Offscreen& src, OrthoMappingi& ortho, TextureMapping<int, int>& texMapping,
                   PInterpolationMethod method, int haloWidth, int haloColor);
    void SphereBlt16(const Offscreen& src, OrthoMappingi& ortho, TextureMapping<int, int>& texMapping, int haloWidth,
                     int haloColor, void (*square)(PSphereBltData16&));
    void SphereBlt24(const Offscreen& src, OrthoMappingi& ortho, TextureMapping<int, int>& texMapping, int haloWidth,
                     int haloColor, void (*square)(PSphereBltData24&));
    static void SphereBlt_FullSquare16(PSphereBltData16& d);
    static void SphereBlt_FullSquare24(PSphereBltData24& d);
    static void SphereBlt_InterpolateFullSquare16(PSphereBltData16& d);
    static void SphereBlt_InterpolateFullSquare24(PSphereBltData24& d);
    static void SphereBlt_PartialSquare16(PSphereBltData16& d);
    static void SphereBlt_PartialSquare24(PSphereBltData24& d);
    // The bilinear stretch, writing only where the 8-bit mask (in destination coordinates) is not 0.
    bool ElevationBlt(int x, int y, int w, int h, const Offscreen& src, int srcX, int srcY, int srcW, int srcH,
                      const Offscreen& mask);
    void ElevationBlt16(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                        int srcY, const Offscreen& mask);
    void ElevationBlt24(float scaleX, float scaleY, int x, int y, int w, int h, const Offscreen& src, int srcX,
                        int srcY, const Offscreen& mask);
};

// The TGA reader: the file's pixels in the requested depth (no default for 0).
bool LoadTGA(const char16_t* path, Offscreen& image, Offscreen::PTypes type, Offscreen::PColorDepth depth,
             Offscreen::PColorTypes colourType, int32 padding);

} // namespace pz
