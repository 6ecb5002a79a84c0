#pragma once
// The operations of a vector-graphics body: one element object per operation code reads its
// operands from the image stream and draws or applies them through the cairo manager. Shapes
// share the attribute word and the fill and stroke attributes; gradients and solid colours are
// definitions that shapes refer to by offset; transforms act on cairo's transformation, or on a
// gradient's matrix inside its transform list.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/Graphics/CairoMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>

namespace pz {

class CElementsMgr;
class IGraphicsElement;

class IElement : public pzAlloc {
public:
    enum ERenderOperation : uint8 {
        roNone = 0,
        roMatrix = 1,
        roScale = 2,
        roTranslate = 3,
        roRotate = 4,
        roSchewX = 5,
        roSchewY = 6,
        roMoveTo = 7,
        roRelativeMoveTo = 8,
        roLineTo = 9,
        roRelativeLineTo = 10,
        roHorizontalLineTo = 11,
        roRelativeHorizontalLineTo = 12,
        roVerticalLineTo = 13,
        roRelativeVerticalLineTo = 14,
        roCurveTo = 15,
        roRelativeCurveTo = 16,
        roSmoothCurveTo = 17,
        roRelativeSmoothCurveTo = 18,
        roClosePath = 19,
        roEndOfPath = 20,
        roRect = 21,
        roCircle = 22,
        roEllipse = 23,
        roLine = 24,
        roPolygon = 25,
        roPolyLine = 26,
        roLinearGradient = 27,
        roRadialGradient = 28,
        roSolidColor = 29,
        roPath = 30,
        roEof = 31,
    };
    static constexpr uint8 kOperationCount = 32;

    virtual ~IElement();
    virtual void Init() {}
    // Consumes the operands (the stream stands after the code byte) and draws or applies them.
    virtual bool Render(CCairoMgr& cairo, BinMem& stream) = 0;
};

// Codes 21-26 and 30: geometry, then fill and stroke attributes.
class IGraphicsElement : public IElement {
public:
    // The bits of the attribute word.
    enum EAttribute : uint16 {
        atFillMode = 0x0003,
        atDefaultFillRule = 0x0004,
        atDefaultFillOpacity = 0x0008,
        atStrokeMode = 0x0030,
        atDefaultStrokeWidth = 0x0040,
        atDefaultStrokeOpacity = 0x0080,
        atDefaultLineCap = 0x0100,
        atDefaultLineJoin = 0x0200,
    };
    // Fill and stroke modes.
    enum EPaint : uint8 { ptColor = 0, ptDefault = 1, ptNone = 2, ptUrl = 3 };
    enum EPhase : int32 { phDrawing = 0, phFilling = 1, phStroking = 2, phDone = 3 };

    explicit IGraphicsElement(CElementsMgr& elements);

    bool Render(CCairoMgr& cairo, BinMem& stream) override;
    virtual bool GetBoundingBox(Envelope<float>& box) const = 0;
    // Reads the attribute word and the geometry and adds the geometry to cairo's path.
    virtual bool Draw(CCairoMgr& cairo, BinMem& stream) = 0;

    bool Fill(CCairoMgr& cairo, BinMem& stream);
    bool Stroke(CCairoMgr& cairo, BinMem& stream);
    bool ReadAndSetFillingAttributes(CCairoMgr& cairo, BinMem& stream);
    bool ReadAndSetStrokingAttributes(CCairoMgr& cairo, BinMem& stream);
    // Makes the definition at offset (from the image's first byte) cairo's source.
    bool RenderUrl(CCairoMgr& cairo, BinMem& stream, uint32 offset);
    // Scales the stops' opacities by the fill opacity while filling, the stroke's while stroking.
    void ApplyElementOpacity(CCairoMgr::TStops& stops) const;

    uint16 GetAttributes() const { return m_nAttributes; }
    uint32 GetFillColor() const { return m_nFillColor; }
    uint32 GetStrokeColor() const { return m_nStrokeColor; }
    float GetFillOpacity() const { return m_fFillOpacity; }
    float GetStrokeOpacity() const { return m_fStrokeOpacity; }
    float GetStrokeWidth() const { return m_fStrokeWidth; }
    uint8 GetFillRule() const { return m_nFillRule; }
    uint8 GetLineCap() const { return m_nLineCap; }
    uint8 GetLineJoin() const { return m_nLineJoin; }

protected:
    bool ReadAttributeWord(BinMem& stream) { return stream.Read(m_nAttributes); }
    CElementsMgr& Elements() const { return *m_pElements; }

    uint16 m_nAttributes = 0;
    float m_fStrokeWidth = 1.0f;
    float m_fFillOpacity = 1.0f;
    float m_fStrokeOpacity = 1.0f;
    float m_fDefaultStrokeWidth = 1.0f;
    float m_fDefaultFillOpacity = 1.0f;
    float m_fDefaultStrokeOpacity = 1.0f;
    uint32 m_nFillColor = 0;
    uint32 m_nStrokeColor = 0;
    uint32 m_nDefaultFillColor = 0;
    uint8 m_nFillRule = 1;
    uint8 m_nLineCap = 0;
    uint8 m_nLineJoin = 0;
    uint8 m_nDefaultFillRule = 1;
    uint8 m_nDefaultLineCap = 0;
    uint8 m_nDefaultLineJoin = 0;
    CElementsMgr* m_pElements;
    int32 m_nPhase = phDone;

private:
    // A reference shape paints with the definition as source and then returns to its operands.
    bool PaintUrl(CCairoMgr& cairo, BinMem& stream, uint32 offset, bool fill);
};

class CRectElement : public IGraphicsElement {
public:
    using IGraphicsElement::IGraphicsElement;
    bool Draw(CCairoMgr& cairo, BinMem& stream) override;
    bool GetBoundingBox(Envelope<float>& box) const override;

private:
    float m_fX = 0, m_fY = 0, m_fWidth = 0, m_fHeight = 0;
};

class CCircleElement : public IGraphicsElement {
public:
    using IGraphicsElement::IGraphicsElement;
    bool Draw(CCairoMgr& cairo, BinMem& stream) override;
    bool GetBoundingBox(Envelope<float>& box) const override;

private:
    float m_fCX = 0, m_fCY = 0, m_fR = 0;
};

class CEllipseElement : public IGraphicsElement {
public:
    using IGraphicsElement::IGraphicsElement;
    bool Draw(CCairoMgr& cairo, BinMem& stream) override;
    bool GetBoundingBox(Envelope<float>& box) const override;

private:
    float m_fCX = 0, m_fCY = 0, m_fRX = 0, m_fRY = 0;
};

class CLineElement : public IGraphicsElement {
public:
    using IGraphicsElement::IGraphicsElement;
    bool Draw(CCairoMgr& cairo, BinMem& stream) override;
    bool GetBoundingBox(Envelope<float>& box) const override;

private:
    float m_fX1 = 0, m_fY1 = 0, m_fX2 = 0, m_fY2 = 0;
};

// Polygons and polylines: a u32 count and raw IEEE float points, never lite-coded.
class IPolyElement : public IGraphicsElement {
public:
    using IGraphicsElement::IGraphicsElement;
    bool Draw(CCairoMgr& cairo, BinMem& stream) override;
    bool GetBoundingBox(Envelope<float>& box) const override;
    virtual void Draw(CCairoMgr& cairo, const mbuffer<Vec2<float>>& points) const = 0;

protected:
    uint32 m_nCount = 0;
    mbuffer<Vec2<float>> m_Points;
};

class CPolygonElement : public IPolyElement {
public:
    using IPolyElement::IPolyElement;
    using IPolyElement::Draw;
    void Draw(CCairoMgr& cairo, const mbuffer<Vec2<float>>& points) const override { cairo.DrawPolygon(points); }
};

class CPolyLineElement : public IPolyElement {
public:
    using IPolyElement::IPolyElement;
    using IPolyElement::Draw;
    void Draw(CCairoMgr& cairo, const mbuffer<Vec2<float>>& points) const override { cairo.DrawPolyLine(points); }
};

// A definition that a shape refers to; drawing it makes it cairo's source.
class IUrlElement : public IElement {
public:
    virtual bool RenderUrl(CCairoMgr& cairo, BinMem& stream, const IGraphicsElement* owner) = 0;
};

class CSolidColorElement : public IUrlElement {
public:
    // Met in the sequence: skipped.
    bool Render(CCairoMgr& cairo, BinMem& stream) override;
    // The owner's opacities do not apply to a solid colour.
    bool RenderUrl(CCairoMgr& cairo, BinMem& stream, const IGraphicsElement* owner) override;
};

class IGradientElement {
public:
    virtual ~IGradientElement();
    // The inverse of the gradient's transform list (identity when apply is false; the count is
    // read either way).
    bool SetPatternMatrix(CElementsMgr& elements, CCairoMgr& cairo, BinMem& stream, cairo_matrix_t& matrix,
                          bool apply) const;
    bool SkipGradientTransformAttribute(CElementsMgr& elements, BinMem& stream) const;
    bool SkipGradient(BinMem& stream, CElementsMgr& elements, uint8 coordinateCount);
};

class CLinearGradientElement : public IUrlElement, public IGradientElement {
public:
    explicit CLinearGradientElement(CElementsMgr& elements) : m_pElements(&elements) {}
    bool Render(CCairoMgr& cairo, BinMem& stream) override;
    bool RenderUrl(CCairoMgr& cairo, BinMem& stream, const IGraphicsElement* owner) override;

private:
    uint16 m_nFlags = 0;
    CElementsMgr* m_pElements;
};

class CRadialGradientElement : public IUrlElement, public IGradientElement {
public:
    explicit CRadialGradientElement(CElementsMgr& elements) : m_pElements(&elements) {}
    bool Render(CCairoMgr& cairo, BinMem& stream) override;
    bool RenderUrl(CCairoMgr& cairo, BinMem& stream, const IGraphicsElement* owner) override;

private:
    uint16 m_nFlags = 0;
    CElementsMgr* m_pElements;
};

class ITransformElement {
public:
    virtual ~ITransformElement();
    // Reads the operands and combines the transformation into matrix.
    virtual bool Load(CCairoMgr& cairo, BinMem& stream, cairo_matrix_t& matrix) const = 0;
    virtual bool Skip(BinMem& stream) const = 0;
};

#define PZ_CVG_TRANSFORM_ELEMENT(Name)                                                             \
    class Name : public IElement, public ITransformElement {                                      \
    public:                                                                                        \
        bool Render(CCairoMgr& cairo, BinMem& stream) override;                                   \
        bool Load(CCairoMgr& cairo, BinMem& stream, cairo_matrix_t& matrix) const override;       \
        bool Skip(BinMem& stream) const override;                                                 \
    }
PZ_CVG_TRANSFORM_ELEMENT(CMatrixElement);
PZ_CVG_TRANSFORM_ELEMENT(CScaleElement);
PZ_CVG_TRANSFORM_ELEMENT(CTranslateElement);
PZ_CVG_TRANSFORM_ELEMENT(CRotateElement);
// Skews read their angle and draw nothing; in a gradient's transform list they fail.
PZ_CVG_TRANSFORM_ELEMENT(CSchewXElement);
PZ_CVG_TRANSFORM_ELEMENT(CSchewYElement);
#undef PZ_CVG_TRANSFORM_ELEMENT

class CNoneElement : public IElement {
public:
    bool Render(CCairoMgr&, BinMem&) override { return true; }
};

// Ends the image: false, which the operation loop takes as success for this code alone.
class CEofElement : public IElement {
public:
    bool Render(CCairoMgr&, BinMem&) override { return false; }
};

// The element objects by operation code, made on first use and owned.
class CElementsMgr {
public:
    CElementsMgr() = default;
    ~CElementsMgr();
    CElementsMgr(const CElementsMgr&) = delete;
    CElementsMgr& operator=(const CElementsMgr&) = delete;

    // Sizes the empty table to 32 entries; false when that allocation fails.
    bool Init();
    // The element of code, Init-ed when it existed already; null for path commands (7-20),
    // codes above 31 and failed allocations.
    IElement* GetElement(IElement::ERenderOperation code);
    // The definitions 27, 28 and 29; null otherwise.
    IUrlElement* GetUrlElement(IElement::ERenderOperation code);
    // The transforms 1-6; null otherwise.
    ITransformElement* GetTransformElement(IElement::ERenderOperation code);
    void UnloadElements();

private:
    IElement* Get(IElement::ERenderOperation code);
    IElement* Make(IElement::ERenderOperation code);

    vector<IElement*> m_Elements;
};

} // namespace pz
