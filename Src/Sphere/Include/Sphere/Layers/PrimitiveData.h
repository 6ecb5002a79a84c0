#pragma once
// Primitive geometry records: what a layer component describes each shape with before it appends
// it to a primitive buffer. Records live on the building thread's stack and are short-lived.
//
// The level altitude table turns style widths into zoom-dependent widths: entry 17 - level
// approximates the camera altitude above a map of that level. Each factor has its own immutable
// table, so callers with different factors on different threads never see a half-built table.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>

#include <cstdint>

class CMapTexture;

enum ePrimitiveType : int { EPrimitivePolyLine = 1, EPrimitivePolygon = 2 };
enum eTextureFill : int { ETextureFillNone = 0 };

class PrimitiveData : public pzAlloc {
public:
    static constexpr unsigned kNoTexture = 0xFFFFFFFFu;

    explicit PrimitiveData(ePrimitiveType type);
    virtual ~PrimitiveData();
    // Copies every member, with arrays of its own.
    PrimitiveData(const PrimitiveData& other);
    PrimitiveData& operator=(const PrimitiveData&) = delete;

    // Resize the owned array to exactly count elements and copy them in; false when the heap
    // refused (the record then holds none).
    bool SetPoints(const pz::Vec2<int>* points, unsigned count);
    bool SetIndices(const unsigned short* indices, unsigned count);
    void SetTexture(unsigned texture, eTextureFill fill, float aspect, bool keepPath);
    void SetFlags(unsigned flags) { m_nFlags = flags; }
    void SetInnerColor(unsigned color) { m_nInnerColor = color; }
    void SetOpacity(float opacity) { m_fOpacity = opacity; }
    void SetBlur(float blur) { m_fBlur = blur; }
    void SetLayerType(unsigned layerType) { m_nLayerType = layerType; }

    ePrimitiveType GetType() const { return m_eType; }
    unsigned GetNumPoints() const { return m_nPoints; }
    unsigned GetNumIndices() const { return m_nIndices; }
    const pz::Vec2<int>* GetPoints() const { return m_pPoints; }
    const unsigned short* GetIndices() const { return m_pIndices; }
    unsigned GetTexture() const { return m_nTexture; }
    eTextureFill GetTextureFill() const { return m_eTextureFill; }
    float GetTextureAspect() const { return m_fTextureAspect; }
    bool GetTextureKeepPath() const { return m_bTextureKeepPath; }
    unsigned GetFlags() const { return m_nFlags; }
    float GetOpacity() const { return m_fOpacity; }
    unsigned GetInnerColor() const { return m_nInnerColor; }
    float GetBlur() const { return m_fBlur; }
    unsigned GetLayerType() const { return m_nLayerType; }

protected:
    ePrimitiveType m_eType;
    pz::Vec2<int>* m_pPoints = nullptr;
    unsigned short* m_pIndices = nullptr;
    unsigned m_nPoints = 0;
    unsigned m_nIndices = 0;
    unsigned m_nTexture = kNoTexture;
    eTextureFill m_eTextureFill = ETextureFillNone;
    float m_fTextureAspect = 0.0f;
    bool m_bTextureKeepPath = false;
    unsigned m_nFlags = 0;
    // Left unset by the constructor: the concrete records and their callers set what they use.
    float m_fOpacity;
    unsigned m_nInnerColor;
    float m_fWidthOut;
    float m_fBlur;
    unsigned m_nLayerType;
};

// Eight (u, v) pairs: 1-4 the inner mesh, 5-8 the outer mesh; in each group the two sides of the
// body, then the two vertices of an end cap.
struct TLineTextureCoords {
    float m_Coords[16];
};

class PrimitiveDataPolyLine : public PrimitiveData {
public:
    static constexpr int kAltitudeEntries = 22;
    static constexpr float kWidthFactor = 1.11229f;

    explicit PrimitiveDataPolyLine(float referenceAltitudeFactor);
    PrimitiveDataPolyLine(const PrimitiveDataPolyLine& other) = default;

    // Makes the level altitude table of the record's factor the one published last.
    void Init();

    void SetInnerWidth(float width) { m_fInnerWidth = width; }
    float GetInnerWidth() const { return m_fInnerWidth; }
    void SetOuterWidth(float width) { m_fWidthOut = width; }
    float GetOutterWidth() const { return m_fWidthOut; }
    void SetColors(unsigned inner, unsigned outer)
    {
        m_nLineInnerColor = inner;
        m_nOuterColor = outer;
    }
    unsigned GetInnerColor() const { return m_nLineInnerColor; }
    unsigned GetOuterColor() const { return m_nOuterColor; }
    void SetLineTextureCoordinates(const TLineTextureCoords& coords) { m_TexCoords = coords; }
    const TLineTextureCoords& GetLineTexCoords() const { return m_TexCoords; }
    float GetReferenceAltitudeFactor() const { return m_fAltitudeFactor; }

    // Fills the line texture coordinates from the atlas; nothing without an atlas or for a record
    // with a texture of its own.
    void ComputeTextureCoordinates(const CMapTexture* atlas);

    // The width a style gives at a zoom level. Levels above 17 are taken as 17, below 0 as 0.
    static float GetAdjustedWidthExternal(int level, float width, float factor);
    // Line scaling scales each width through GetAdjustedWidthExternal; area scaling reads the
    // table published last, whatever its factor.
    static void AdjustLineWidths(int level, double& width1, double& width2, float factor, bool areaScaling,
                                 bool zoomScaling);

    // The entry of the table built for factor (published as the current one).
    static float GetLevelAltitude(float factor, int entry);

private:
    float m_fInnerWidth = 0.0f;
    float m_fAltitudeFactor;
    unsigned m_nLineInnerColor = 0;
    unsigned m_nOuterColor = 0;
    TLineTextureCoords m_TexCoords{};
};

class PrimitiveDataPolygon : public PrimitiveData {
public:
    explicit PrimitiveDataPolygon(ePrimitiveType type);
    PrimitiveDataPolygon(const PrimitiveDataPolygon& other) = default;
    void SetWidthOut(float width) { m_fWidthOut = width; }
    float GetWidthOut() const { return m_fWidthOut; }
};

// Componentwise maximum and minimum of two points.
pz::Vec2<int> getMax(pz::Vec2<int>& a, pz::Vec2<int>& b);
pz::Vec2<int> getMin(pz::Vec2<int>& a, pz::Vec2<int>& b);

struct Cartesian2 {
    double x = 0.0;
    double y = 0.0;
    static void fromElements(const pz::Vec2<double>& v, Cartesian2& out);
    static void fromElements(double x, double y, Cartesian2& out);
    static void toElements(const Cartesian2& c, pz::Vec2<double>& out);
};
