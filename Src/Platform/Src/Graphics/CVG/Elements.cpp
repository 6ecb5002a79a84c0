// The vector-graphics elements: shapes with their fill and stroke attributes, definitions
// (gradients and solid colours) drawn through references, and transforms; and their table.
#include "CVGLog.h"

#include <Platform/Graphics/CVGElements.h>
#include <Platform/Graphics/CVGImageStream.h>
#include <Platform/Graphics/CVGPathElement.h>

#include <new>

namespace pz {

using cvglog_detail::SkipBytes;

namespace cvgelements_detail {

// Reads n values through the stream's own number coding, so the bytes consumed may differ from 4 *
// n. The array must hold n values; after a false return its tail is unset and must not be used.
inline bool ReadNumbers(BinMem& stream, float* values, int n)
{
    for (int i = 0; i < n; ++i)
        if (!stream.Read(values[i]))
            return false;
    return true;
}

inline bool IsSet(uint16 word, uint16 bit) { return (word & bit) != 0; }

} // namespace cvgelements_detail

using cvgelements_detail::IsSet;
using cvgelements_detail::ReadNumbers;

IElement::~IElement() = default;
IGradientElement::~IGradientElement() = default;
ITransformElement::~ITransformElement() = default;

// ---- Shapes ----

IGraphicsElement::IGraphicsElement(CElementsMgr& elements) : m_pElements(&elements) {}

// Runs the three steps in the order their data lies in the stream: geometry, fill attributes,
// stroke attributes. A failing step skips the rest, because the stream position is then no longer
// known to be right. The phase tells ApplyElementOpacity which opacity belongs to a gradient being
// set up.
bool IGraphicsElement::Render(CCairoMgr& cairo, BinMem& stream)
{
    m_nPhase = phDrawing;
    bool ok = Draw(cairo, stream);
    if (ok) {
        m_nPhase = phFilling;
        ok = Fill(cairo, stream);
    }
    if (ok) {
        m_nPhase = phStroking;
        ok = Stroke(cairo, stream);
    }
    m_nPhase = phDone;
    // Clears the path on failure too, and when no stroke consumed it. Otherwise this outline would
    // become part of the next shape.
    cairo.NewPath();
    return ok;
}

// Reads the optional fill fields in stream order: colour, rule, opacity. A set default bit means
// the field is absent from the stream and the element's default is used. The order of the reads
// must not change, and rule and opacity are read even when the fill mode is ptNone, as their
// presence depends on their own bits.
bool IGraphicsElement::ReadAndSetFillingAttributes(CCairoMgr& cairo, BinMem& stream)
{
    const uint8 mode = m_nAttributes & atFillMode;
    if (mode == ptDefault)
        m_nFillColor = m_nDefaultFillColor;
    else if ((mode == ptColor || mode == ptUrl) && !stream.Read(m_nFillColor))
        return false;
    m_nFillRule = m_nDefaultFillRule;
    if (!IsSet(m_nAttributes, atDefaultFillRule) && !stream.Read(m_nFillRule))
        return false;
    cairo.SetFillRule(m_nFillRule);
    m_fFillOpacity = m_fDefaultFillOpacity;
    if (!IsSet(m_nAttributes, atDefaultFillOpacity) && !stream.Read(m_fFillOpacity))
        return false;
    cairo.SetColor(m_nFillColor, m_fFillOpacity);
    return true;
}

// Stroke counterpart of the fill reader, with the order colour, width, cap, join, opacity. It runs
// after the fill has been painted, so replacing the context's source here cannot affect the fill.
bool IGraphicsElement::ReadAndSetStrokingAttributes(CCairoMgr& cairo, BinMem& stream)
{
    // The stroke mode sits four bits above the fill mode and uses the same pt values once shifted:
    // a masked 0x20 becomes 2.
    const uint8 mode = (m_nAttributes & atStrokeMode) >> 4;
    if (mode == ptDefault)
        m_nStrokeColor = 0;
    else if ((mode == ptColor || mode == ptUrl) && !stream.Read(m_nStrokeColor))
        return false;
    m_fStrokeWidth = m_fDefaultStrokeWidth;
    if (!IsSet(m_nAttributes, atDefaultStrokeWidth) && !stream.Read(m_fStrokeWidth))
        return false;
    cairo.SetLineWidth(m_fStrokeWidth);
    m_nLineCap = m_nDefaultLineCap;
    if (!IsSet(m_nAttributes, atDefaultLineCap) && !stream.Read(m_nLineCap))
        return false;
    cairo.SetLineCap(m_nLineCap);
    m_nLineJoin = m_nDefaultLineJoin;
    if (!IsSet(m_nAttributes, atDefaultLineJoin) && !stream.Read(m_nLineJoin))
        return false;
    cairo.SetLineJoin(m_nLineJoin);
    m_fStrokeOpacity = m_fDefaultStrokeOpacity;
    if (!IsSet(m_nAttributes, atDefaultStrokeOpacity) && !stream.Read(m_fStrokeOpacity))
        return false;
    cairo.SetColor(m_nStrokeColor, m_fStrokeOpacity);
    return true;
}

// Paints the current path with a definition stored elsewhere in the stream. RenderUrl moves the
// read position to the definition, so the old one is noted first and restored after painting;
// otherwise the next read would continue inside the definition. If the definition fails, nothing
// is painted and the position stays where reading stopped.
bool IGraphicsElement::PaintUrl(CCairoMgr& cairo, BinMem& stream, uint32 offset, bool fill)
{
    const long back = stream.Tell();
    if (!RenderUrl(cairo, stream, offset))
        return false;
    if (fill)
        cairo.Fill();
    else
        cairo.Stroke();
    return stream.Seek(back, Stream::eSeekStart);
}

bool IGraphicsElement::Fill(CCairoMgr& cairo, BinMem& stream)
{
    // The attributes are read before the mode is looked at, so that ptNone also leaves the stream
    // at the start of the stroke data.
    if (!ReadAndSetFillingAttributes(cairo, stream))
        return false;
    switch (m_nAttributes & atFillMode) {
    case ptNone:
        return true;
    case ptUrl:
        return PaintUrl(cairo, stream, m_nFillColor, true);
    default:
        cairo.Fill();
        return true;
    }
}

bool IGraphicsElement::Stroke(CCairoMgr& cairo, BinMem& stream)
{
    if (!ReadAndSetStrokingAttributes(cairo, stream))
        return false;
    switch ((m_nAttributes & atStrokeMode) >> 4) {
    case ptNone:
        return true;
    case ptUrl:
        return PaintUrl(cairo, stream, m_nStrokeColor, false);
    default:
        // Reached for ptDefault and ptColor, whose source colour was set by the attribute reader.
        cairo.Stroke();
        return true;
    }
}

// Finds the definition at the given offset and lets it set the cairo source. The offset counts
// from the image's base: offset 120 with base 40 leads to position 160. A stream that is not an
// image stream has base 0. The sum is made in 64 bits so that a large 32-bit offset can't wrap
// round and pass the size check.
bool IGraphicsElement::RenderUrl(CCairoMgr& cairo, BinMem& stream, uint32 offset)
{
    const ICVGImageStream* image = dynamic_cast<const ICVGImageStream*>(&stream);
    const uint64 at = uint64(offset) + (image ? image->GetBaseOffset() : 0);
    // A seek past the end would grow the image; a reference must point into it.
    if (at >= static_cast<uint64>(stream.GetSize()) || !stream.Seek(static_cast<long>(at), Stream::eSeekStart))
        return false;
    uint8 code = 0;
    if (!stream.Read(code))
        return false;
    // The table returns only gradients and solid colours here, so a reference to a shape or a
    // transform is refused and can't lead to recursion.
    IUrlElement* definition = Elements().GetUrlElement(static_cast<ERenderOperation>(code));
    if (!definition) {
        PZ_CVG_LOG_OPERATION(PZ_CVG_ERR_HANDLING, code);
        return false;
    }
    // Passes itself along so that a gradient can ask for the shape's bounding box and opacity.
    return definition->RenderUrl(cairo, stream, this);
}

// Multiplies the shape's fill or stroke opacity into the stops, because setting a gradient as
// source replaces the colour and alpha set from the attributes. Example: a stop of 0.8 under a
// fill opacity of 0.5 becomes 0.4. Outside the fill and stroke phases the stops stay unchanged.
void IGraphicsElement::ApplyElementOpacity(CCairoMgr::TStops& stops) const
{
    float factor;
    if (m_nPhase == phFilling)
        factor = m_fFillOpacity;
    else if (m_nPhase == phStroking)
        factor = m_fStrokeOpacity;
    else
        return;
    for (std::size_t i = 0; i < stops.size(); ++i)
        stops[i].opacity *= factor;
}

bool CRectElement::Draw(CCairoMgr& cairo, BinMem& stream)
{
    float v[4];
    if (!ReadAttributeWord(stream) || !ReadNumbers(stream, v, 4))
        return false;
    // Kept after drawing because GetBoundingBox may be asked for them later, while a gradient is
    // set up for this shape's fill or stroke.
    m_fX = v[0], m_fY = v[1], m_fWidth = v[2], m_fHeight = v[3];
    cairo.DrawRect(m_fX, m_fY, m_fWidth, m_fHeight);
    return true;
}

bool CRectElement::GetBoundingBox(Envelope<float>& box) const
{
    box = Envelope<float>(m_fX, m_fY, m_fX + m_fWidth, m_fY + m_fHeight, false);
    return true;
}

bool CCircleElement::Draw(CCairoMgr& cairo, BinMem& stream)
{
    float v[3];
    if (!ReadAttributeWord(stream) || !ReadNumbers(stream, v, 3))
        return false;
    m_fCX = v[0], m_fCY = v[1], m_fR = v[2];
    cairo.DrawCircle(m_fCX, m_fCY, m_fR);
    return true;
}

// The box covers the outline itself without the stroke width. Centre (50, 40) and radius 10 give
// 40, 30, 60, 50.
bool CCircleElement::GetBoundingBox(Envelope<float>& box) const
{
    box = Envelope<float>(m_fCX - m_fR, m_fCY - m_fR, m_fCX + m_fR, m_fCY + m_fR, false);
    return true;
}

bool CEllipseElement::Draw(CCairoMgr& cairo, BinMem& stream)
{
    float v[4];
    if (!ReadAttributeWord(stream) || !ReadNumbers(stream, v, 4))
        return false;
    m_fCX = v[0], m_fCY = v[1], m_fRX = v[2], m_fRY = v[3];
    cairo.DrawEllipse(m_fCX, m_fCY, m_fRX, m_fRY);
    return true;
}

bool CEllipseElement::GetBoundingBox(Envelope<float>& box) const
{
    box = Envelope<float>(m_fCX - m_fRX, m_fCY - m_fRY, m_fCX + m_fRX, m_fCY + m_fRY, false);
    return true;
}

bool CLineElement::Draw(CCairoMgr& cairo, BinMem& stream)
{
    float v[4];
    if (!ReadAttributeWord(stream) || !ReadNumbers(stream, v, 4))
        return false;
    m_fX1 = v[0], m_fY1 = v[1], m_fX2 = v[2], m_fY2 = v[3];
    cairo.DrawLine(m_fX1, m_fY1, m_fX2, m_fY2);
    return true;
}

bool CLineElement::GetBoundingBox(Envelope<float>& box) const
{
    // The end points may come in either order, so each side is picked by comparison: (30, 5) to
    // (10, 25) gives 10, 5, 30, 25.
    box = Envelope<float>(std::min(m_fX1, m_fX2), std::min(m_fY1, m_fY2), std::max(m_fX1, m_fX2),
                          std::max(m_fY1, m_fY2), false);
    return true;
}

// Reads the attribute word, the point count and the points, then adds them to the path. The
// element object is reused for later shapes with the same code, so the point buffer is resized for
// each one.
bool IPolyElement::Draw(CCairoMgr& cairo, BinMem& stream)
{
    if (!ReadAttributeWord(stream) || !stream.Read(m_nCount))
        return false;
    // The count comes from outside: it must fit the bytes left before room is made for it.
    if (m_nCount > stream.ReadLeft() / 8)
        return false;
    if (m_nCount == 0) {
        // Drops the points of an earlier shape, which GetBoundingBox would otherwise still
        // include.
        m_Points.set(std::size_t(0));
    } else if (!m_Points.set(m_nCount)) {
        m_nCount = 0;
        return false;
    }
    for (uint32 i = 0; i < m_nCount; ++i) {
        // Raw IEEE floats whatever the stream's number coding.
        float xy[2];
        // The qualified call bypasses the derived stream's own Read, which keeps each point at the
        // 8 bytes assumed by the count check.
        if (stream.BinMem::Read(xy, 8) != 8)
            return false;
        m_Points[i] = Vec2<float>(xy[0], xy[1]);
    }
    Draw(cairo, m_Points);
    return true;
}

bool IPolyElement::GetBoundingBox(Envelope<float>& box) const
{
    box = Envelope<float>(m_Points.data(), static_cast<unsigned int>(m_Points.size()));
    return true;
}

// ---- Definitions ----

bool CSolidColorElement::Render(CCairoMgr&, BinMem& stream)
{
    // A definition met in normal stream order paints nothing and is just passed over. The colour
    // has a fixed 4 bytes, but the opacity must be read as a number because its length depends on
    // the stream's coding.
    float opacity;
    return SkipBytes(stream, 4) && stream.Read(opacity);
}

// Reads the two fields that Render passes over and makes them the current source.
bool CSolidColorElement::RenderUrl(CCairoMgr& cairo, BinMem& stream, const IGraphicsElement*)
{
    uint32 colour;
    float opacity;
    if (!stream.Read(colour) || !stream.Read(opacity))
        return false;
    cairo.SetColor(colour, opacity);
    return true;
}

namespace cvgelements_detail {

// The transform code of a gradient's list, checked as the operation loop checks its codes.
ITransformElement* ReadTransformCode(CElementsMgr& elements, BinMem& stream, const char* function)
{
    uint8 code = 0;
    // The range is checked before the byte is cast to the enum. Both failures return null but are
    // logged with different messages: reading for a missing or too large code, handling for a code
    // that is no transform.
    if (!stream.Read(code) || code >= IElement::kOperationCount) {
        LogHelper(Log::eError, __FILE__, __LINE__, "E").LogA_(PZ_CVG_ERR_READING, "Platform", function, int(code));
        return nullptr;
    }
    ITransformElement* transform = elements.GetTransformElement(static_cast<IElement::ERenderOperation>(code));
    if (!transform)
        LogHelper(Log::eError, __FILE__, __LINE__, "E").LogA_(PZ_CVG_ERR_HANDLING, "Platform", function, int(code));
    return transform;
}

// The stops of a definition, in stream order.
bool ReadStops(BinMem& stream, CCairoMgr::TStops& stops)
{
    uint8 count = 0;
    if (!stream.Read(count))
        return false;
    // Room for the full count is made up front, at most 255 stops. The container reports a failed
    // allocation through a flag, so it has to be asked.
    stops.reserve(count);
    if (stops.is_alloc_failed())
        return false;
    for (uint8 i = 0; i < count; ++i) {
        CCairoMgr::stop_color stop;
        if (!stream.Read(stop.offset) || !stream.Read(stop.color) || !stream.Read(stop.opacity))
            return false;
        stops.push_back(stop);
    }
    return true;
}

// Shared by both gradients once their coordinates are read: matrix, stops, pattern, source.
template <class MakePattern>
bool FinishGradient(const IGradientElement& gradient, CElementsMgr& elements, CCairoMgr& cairo, BinMem& stream,
                    uint16 flags, uint8 units, const IGraphicsElement* owner, MakePattern make)
{
    // From here on the order is fixed by the stream: the transform list comes first, then the
    // stops. The coordinates are already held by the caller's make function, which builds the
    // linear or radial pattern.
    cairo_matrix_t matrix;
    if (!gradient.SetPatternMatrix(elements, cairo, stream, matrix, (flags & 1) != 0))
        return false;
    CCairoMgr::TStops stops;
    if (!ReadStops(stream, stops))
        return false;
    // Must happen before make, which copies the stop values into the pattern.
    if (owner)
        owner->ApplyElementOpacity(stops);
    cairo_pattern_t* pattern = make(stops);
    if (!pattern)
        return false;
    // Units 0 means the coordinates are fractions of the shape's bounding box. With no owner there
    // is no box, so the gradient can't be placed, and the pattern is destroyed before leaving.
    if (units == 0) {
        Envelope<float> box;
        if (!owner) {
            cairo_pattern_destroy(pattern);
            return false;
        }
        owner->GetBoundingBox(box);
        CCairoMgr::SetPatternMatrix(pattern, box);
    }
    // Comes after the box mapping: a user point is first turned into box fractions and then taken
    // back through the gradient's own transform.
    CCairoMgr::SetPatternMatrix(pattern, matrix);
    cairo.SetSource(pattern);
    // Gives up this function's reference; the context holds its own from SetSource.
    cairo_pattern_destroy(pattern);
    return true;
}

} // namespace cvgelements_detail

// Builds the matrix from the stream's transform list, starting with the identity. Each entry is a
// code byte followed by the numbers its element reads in Load. An unknown code ends the work,
// because the length of its data isn't known.
bool IGradientElement::SetPatternMatrix(CElementsMgr& elements, CCairoMgr& cairo, BinMem& stream,
                                        cairo_matrix_t& matrix, bool apply) const
{
    CCairoMgr::SetIdentityMatrix(matrix);
    uint8 count = 0;
    if (!stream.Read(count))
        return false;
    if (!apply)
        return true;
    for (uint8 i = 0; i < count; ++i) {
        ITransformElement* transform = cvgelements_detail::ReadTransformCode(
            elements, stream, ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__));
        if (!transform || !transform->Load(cairo, stream, matrix))
            return false;
    }
    // The list maps gradient space into user space; the pattern wants the other way round.
    return CCairoMgr::InvertMatrix(matrix);
}

// Moves past the transform list without computing anything. Each element's Skip must consume
// exactly what its Load reads, or the stops that follow would be misread.
bool IGradientElement::SkipGradientTransformAttribute(CElementsMgr& elements, BinMem& stream) const
{
    uint8 count = 0;
    if (!stream.Read(count))
        return false;
    for (uint8 i = 0; i < count; ++i) {
        ITransformElement* transform = cvgelements_detail::ReadTransformCode(
            elements, stream, ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__));
        if (!transform || !transform->Skip(stream))
            return false;
    }
    return true;
}

// Passes over a whole gradient definition. It has to follow the same layout as RenderUrl, so a
// change to one needs the same change in the other. coordinateCount may be at most 4, the size of
// the scratch array; linear gradients pass 4 and radial ones 3.
bool IGradientElement::SkipGradient(BinMem& stream, CElementsMgr& elements, uint8 coordinateCount)
{
    float v[4];
    // The 3 bytes are the 16-bit flags and the units byte.
    if (!SkipBytes(stream, 3) || !ReadNumbers(stream, v, coordinateCount) ||
        !SkipGradientTransformAttribute(elements, stream))
        return false;
    uint8 count = 0;
    if (!stream.Read(count))
        return false;
    // A stop is an offset, a 4-byte colour and an opacity. The two numbers are read rather than
    // skipped, as their coded length can vary; v is only scratch space here.
    for (uint8 i = 0; i < count; ++i)
        if (!stream.Read(v[0]) || !SkipBytes(stream, 4) || !stream.Read(v[1]))
            return false;
    return true;
}

bool CLinearGradientElement::Render(CCairoMgr&, BinMem& stream) { return SkipGradient(stream, *m_pElements, 4); }

// Entered through a reference from a shape, with the stream just past the code byte. Reads flags,
// units and the two end points, then leaves the rest to FinishGradient.
bool CLinearGradientElement::RenderUrl(CCairoMgr& cairo, BinMem& stream, const IGraphicsElement* owner)
{
    uint8 units = 0;
    float v[4];
    if (!stream.Read(m_nFlags) || !stream.Read(units) || !ReadNumbers(stream, v, 4))
        return false;
    return cvgelements_detail::FinishGradient(*this, *m_pElements, cairo, stream, m_nFlags, units, owner,
                                              [&](const CCairoMgr::TStops& stops) {
                                                  // v is captured by reference, which works because
                                                  // FinishGradient calls this before it returns.
                                                  return cairo.SetLinearGradient(v[0], v[1], v[2], v[3], stops);
                                              });
}

bool CRadialGradientElement::Render(CCairoMgr&, BinMem& stream) { return SkipGradient(stream, *m_pElements, 3); }

bool CRadialGradientElement::RenderUrl(CCairoMgr& cairo, BinMem& stream, const IGraphicsElement* owner)
{
    uint8 units = 0;
    // Centre x, centre y and radius.
    float v[3];
    if (!stream.Read(m_nFlags) || !stream.Read(units) || !ReadNumbers(stream, v, 3))
        return false;
    return cvgelements_detail::FinishGradient(*this, *m_pElements, cairo, stream, m_nFlags, units, owner,
                                              [&](const CCairoMgr::TStops& stops) {
                                                  return cairo.SetRadialGradient(v[0], v[1], v[2], stops);
                                              });
}

// ---- Transforms ----

bool CMatrixElement::Render(CCairoMgr& cairo, BinMem& stream)
{
    float v[6];
    if (!ReadNumbers(stream, v, 6))
        return false;
    cairo_matrix_t m;
    // The numbers are in cairo's order xx, yx, xy, yy, x0, y0, so x' = v0 * x + v2 * y + v4.
    // Example: 2, 0, 0, 2, 10, 5 takes (1, 1) to (12, 7).
    cairo_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    cairo.Transform(m);
    return true;
}

bool CMatrixElement::Load(CCairoMgr&, BinMem& stream, cairo_matrix_t& matrix) const
{
    float v[6];
    if (!ReadNumbers(stream, v, 6))
        return false;
    cairo_matrix_t m;
    cairo_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    CCairoMgr::Transform(matrix, m);
    return true;
}

// Reads and discards the numbers, since their coded length is found only by reading them.
bool CMatrixElement::Skip(BinMem& stream) const
{
    float v[6];
    return ReadNumbers(stream, v, 6);
}

bool CScaleElement::Render(CCairoMgr& cairo, BinMem& stream)
{
    float v[2];
    if (!ReadNumbers(stream, v, 2))
        return false;
    // Changes the context's matrix and leaves it changed, so it affects the shapes drawn
    // afterwards. Load does the same work on a gradient's matrix and does not touch the context.
    cairo.Scale(v[0], v[1]);
    return true;
}

bool CScaleElement::Load(CCairoMgr&, BinMem& stream, cairo_matrix_t& matrix) const
{
    float v[2];
    if (!ReadNumbers(stream, v, 2))
        return false;
    // The new scale acts on a point before the transforms already in the matrix. Example: a list
    // of translate (10, 0) and then scale (2, 2) takes x = 1 to 2 and then to 12.
    CCairoMgr::Scale(v[0], v[1], matrix);
    return true;
}

bool CScaleElement::Skip(BinMem& stream) const
{
    float v[2];
    return ReadNumbers(stream, v, 2);
}

bool CTranslateElement::Render(CCairoMgr& cairo, BinMem& stream)
{
    float v[2];
    if (!ReadNumbers(stream, v, 2))
        return false;
    cairo.Translate(v[0], v[1]);
    return true;
}

bool CTranslateElement::Load(CCairoMgr&, BinMem& stream, cairo_matrix_t& matrix) const
{
    float v[2];
    if (!ReadNumbers(stream, v, 2))
        return false;
    CCairoMgr::Translate(v[0], v[1], matrix);
    return true;
}

bool CTranslateElement::Skip(BinMem& stream) const
{
    float v[2];
    return ReadNumbers(stream, v, 2);
}

bool CRotateElement::Render(CCairoMgr& cairo, BinMem& stream)
{
    float v[3];
    if (!ReadNumbers(stream, v, 3))
        return false;
    // The stream gives the angle first, in radians, then the centre of rotation.
    cairo.Rotate(v[0], v[1], v[2]);
    return true;
}

bool CRotateElement::Load(CCairoMgr&, BinMem& stream, cairo_matrix_t& matrix) const
{
    float v[3];
    if (!ReadNumbers(stream, v, 3))
        return false;
    CCairoMgr::Rotate(v[0], v[1], v[2], matrix);
    return true;
}

bool CRotateElement::Skip(BinMem& stream) const
{
    float v[3];
    return ReadNumbers(stream, v, 3);
}

bool CSchewXElement::Render(CCairoMgr& cairo, BinMem& stream)
{
    float angle;
    if (!stream.Read(angle))
        return false;
    cairo.SkewX(angle);
    return true;
}

bool CSchewXElement::Load(CCairoMgr&, BinMem&, cairo_matrix_t&) const { return false; }
bool CSchewXElement::Skip(BinMem&) const { return false; }

bool CSchewYElement::Render(CCairoMgr& cairo, BinMem& stream)
{
    float angle;
    if (!stream.Read(angle))
        return false;
    cairo.SkewY(angle);
    return true;
}

bool CSchewYElement::Load(CCairoMgr&, BinMem&, cairo_matrix_t&) const { return false; }
bool CSchewYElement::Skip(BinMem&) const { return false; }

// ---- The table ----

CElementsMgr::~CElementsMgr() { UnloadElements(); }

// Makes an empty slot for each operation code; the elements themselves are created on first use.
// Calling it again is harmless, also after UnloadElements, which keeps the table's size.
bool CElementsMgr::Init()
{
    if (!m_Elements.empty())
        return true;
    // Clears an old failure so that the test below sees only this resize. The flag is cleared
    // again on failure, which lets a later Init try anew.
    m_Elements.set_alloc_failed(false);
    m_Elements.resize(IElement::kOperationCount);
    if (m_Elements.is_alloc_failed() || m_Elements.size() != IElement::kOperationCount) {
        m_Elements.set_alloc_failed(false);
        return false;
    }
    // Get takes a null slot to mean that no element has been made yet.
    for (std::size_t i = 0; i < m_Elements.size(); ++i)
        m_Elements[i] = nullptr;
    return true;
}

// Creates the element for a code; the table slot that Get stores it in becomes its owner. Shapes
// and gradients receive the table because they look up definitions or transforms in it while
// rendering. Codes without a case yield null.
IElement* CElementsMgr::Make(IElement::ERenderOperation code)
{
    switch (code) {
    case IElement::roNone: return new CNoneElement;
    case IElement::roMatrix: return new CMatrixElement;
    case IElement::roScale: return new CScaleElement;
    case IElement::roTranslate: return new CTranslateElement;
    case IElement::roRotate: return new CRotateElement;
    case IElement::roSchewX: return new CSchewXElement;
    case IElement::roSchewY: return new CSchewYElement;
    case IElement::roRect: return new CRectElement(*this);
    case IElement::roCircle: return new CCircleElement(*this);
    case IElement::roEllipse: return new CEllipseElement(*this);
    case IElement::roLine: return new CLineElement(*this);
    case IElement::roPolygon: return new CPolygonElement(*this);
    case IElement::roPolyLine: return new CPolyLineElement(*this);
    case IElement::roLinearGradient: return new CLinearGradientElement(*this);
    case IElement::roRadialGradient: return new CRadialGradientElement(*this);
    case IElement::roSolidColor: return new CSolidColorElement;
    case IElement::roPath: return new CPathElement(*this);
    case IElement::roEof: return new CEofElement;
    default: return nullptr;
    }
}

// Makes each element once and reuses it, so there is one object per code and its fields hold the
// values of its latest use. Before Init the table has size 0 and any code gives null.
IElement* CElementsMgr::Get(IElement::ERenderOperation code)
{
    if (code >= m_Elements.size())
        return nullptr;
    if (!m_Elements[code])
        m_Elements[code] = Make(code);
    return m_Elements[code];
}

IElement* CElementsMgr::GetElement(IElement::ERenderOperation code)
{
    // These codes are refused here, so they can't be run as operations of their own.
    if (code >= IElement::roMoveTo && code <= IElement::roEndOfPath)
        return nullptr;
    // Must be noted before Get, which fills the slot. A reused element is reset with Init, while
    // one just made is still in its initial state.
    const bool existed = code < m_Elements.size() && m_Elements[code];
    IElement* element = Get(code);
    if (element && existed)
        element->Init();
    return element;
}

IUrlElement* CElementsMgr::GetUrlElement(IElement::ERenderOperation code)
{
    if (code < IElement::roLinearGradient || code > IElement::roSolidColor)
        return nullptr;
    // The static cast relies on the range check: each code from roLinearGradient to roSolidColor
    // must create a class derived from IUrlElement. A new code placed in that range has to keep to
    // this.
    return static_cast<IUrlElement*>(Get(code));
}

ITransformElement* CElementsMgr::GetTransformElement(IElement::ERenderOperation code)
{
    if (code < IElement::roMatrix || code > IElement::roSchewY)
        return nullptr;
    // The dynamic cast returns null if an element in this range is not a transform, and callers
    // treat that like an unknown code.
    return dynamic_cast<ITransformElement*>(Get(code));
}

// Deletes the elements but keeps the slots, set to null, so Get can create them again. Pointers
// handed out earlier are invalid after this call.
void CElementsMgr::UnloadElements()
{
    for (std::size_t i = 0; i < m_Elements.size(); ++i) {
        delete m_Elements[i];
        m_Elements[i] = nullptr;
    }
}

} // namespace pz
