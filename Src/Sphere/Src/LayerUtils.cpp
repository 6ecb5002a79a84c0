// The layer readers: each record has a table of the paint property components it takes, and one
// evaluation walks it. A component's stops container and the value id inside its stops depend
// on the component only (SourceOf).
#include <Sphere/Layers/LayerUtils.h>

#include <Icon/IconImpl.h>
#include <Platform/IO/MemStream.h>
#include <Sphere/IconData.h>
#include <Sphere/Labels/CustomIconData.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/Layers/StyleSizeFactors.h>
#include <Sphere/StyleContainer.h>
#include <Platform/Math/SaturatingCast.h>

#include <cmath>
#include <initializer_list>
#include <limits>

// Named, not anonymous: the library compiles in unity batches beside the style loader's tables.
namespace layer_utils_detail {

constexpr long kPaintProperties = 20;
constexpr long kTextExpression = 93;
constexpr long kTextExpressionParts = 94;
// Quadratic-in, unless a stops container names its own curve.
constexpr int kDefaultEasing = 1;
// The style format's millimetres per inch, as the single-precision constant the sizes always
// used: converting with the double 25.4 moves some sizes to the next pixel.
constexpr double kMillimetresPerInch = static_cast<double>(25.4f);

enum class EStopsKind { Colour, Double, UInt32, Bool };

struct TSource {
    EStopsKind kind;
    int stops; // the stops container's key in the property
    int value; // the value's id in each stop
};

TSource SourceOf(int component)
{
    switch (component) {
    case 24:
    case 28: return {EStopsKind::Double, 25, 11};
    case 29:
    case 30: return {EStopsKind::Double, 33, 8};
    case 36:
    case 40:
    case 44:
    case 45:
    case 46:
    case 47:
    case 59: return {EStopsKind::Double, 37, 55};
    case 48:
    case 49: return {EStopsKind::Double, 50, 58};
    case 52:
    case 55:
    case 56:
    case 57:
    case 58: return {EStopsKind::Double, 53, 59};
    case 60:
    case 61:
    case 72:
    case 101: return {EStopsKind::UInt32, 68, 60};
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67: return {EStopsKind::Bool, 70, 61};
    default: return {EStopsKind::Colour, 22, 10}; // 21, 27, 31, 32, 35, 39, 102
    }
}

// How a value reaches its member.
enum class EStore {
    Plain,    // as evaluated
    Opacity,  // 0..1 times 255, rounded up
    LowByte,  // a uint32's low 8 bits
    Truncate, // a double truncated toward zero to a 32-bit integer (saturating: a style may hold any)
};

template <class R> struct TField {
    int component;
    EStore store;
    double R::*d;
    uint32 R::*u;
    bool R::*b;
    int32 R::*i;
    uint8 R::*byte;
};

template <class R> constexpr TField<R> Dbl(int c, double R::*m, EStore s = EStore::Plain) { return {c, s, m, nullptr, nullptr, nullptr, nullptr}; }
template <class R> constexpr TField<R> U32(int c, uint32 R::*m) { return {c, EStore::Plain, nullptr, m, nullptr, nullptr, nullptr}; }
template <class R> constexpr TField<R> Flag(int c, bool R::*m) { return {c, EStore::Plain, nullptr, nullptr, m, nullptr, nullptr}; }
template <class R> constexpr TField<R> Int(int c, int32 R::*m) { return {c, EStore::Truncate, nullptr, nullptr, nullptr, m, nullptr}; }
template <class R> constexpr TField<R> Byte(int c, uint8 R::*m) { return {c, EStore::LowByte, nullptr, nullptr, nullptr, nullptr, m}; }
// A uint32 component kept in a signed member, bit for bit.
template <class R> constexpr TField<R> Signed(int c, int32 R::*m) { return {c, EStore::Plain, nullptr, nullptr, nullptr, m, nullptr}; }
// A flag component kept in a byte (0 or 1).
template <class R> constexpr TField<R> Flag(int c, uint8 R::*m) { return {c, EStore::Plain, nullptr, nullptr, nullptr, nullptr, m}; }

// Evaluates one property of the paint properties into its member; the property missing (or
// giving no value) leaves the member as it was. Returns whether it was present and the
// evaluation's found-flag.
template <class R> bool Evaluate(IStyleContainer* paint, const TField<R>& field, R& out, int zoom, bool& found)
{
    IStyleContainer* property = paint->GetStyleAtId(field.component);
    if (!property)
        return false;
    const TSource source = SourceOf(field.component);
    IStyleContainer* stops = property->GetStyleAtId(source.stops);
    switch (source.kind) {
    case EStopsKind::Double: {
        // NaN marks "not written": the stops left the value untouched.
        double v = std::numeric_limits<double>::quiet_NaN();
        found = IStyleContainer::ComputeDoubleValueFromStops(v, stops, source.value, zoom, kDefaultEasing);
        if (std::isnan(v))
            break;
        if (field.store == EStore::Truncate)
            out.*field.i = pz::SaturateToInt32(v);
        else
            out.*field.d = field.store == EStore::Opacity ? std::ceil(v * 255.0) : v;
        break;
    }
    case EStopsKind::UInt32: {
        unsigned int v = field.byte ? static_cast<unsigned int>(out.*field.byte)
                         : field.i  ? static_cast<unsigned int>(out.*field.i)
                                    : out.*field.u;
        found = IStyleContainer::ComputeUINT32ValueFromStops(v, stops, source.value, zoom, kDefaultEasing);
        if (field.byte)
            out.*field.byte = static_cast<uint8>(v & 0xFF);
        else if (field.i)
            out.*field.i = static_cast<int32>(v);
        else
            out.*field.u = v;
        break;
    }
    case EStopsKind::Colour:
        found = IStyleContainer::ComputeColorUINT32ValueFromStops(out.*field.u, stops, source.value, zoom, kDefaultEasing);
        break;
    case EStopsKind::Bool:
        if (field.byte) {
            bool v = out.*field.byte != 0;
            found = IStyleContainer::ComputeBOOLValueFromStops(v, stops, source.value, zoom, kDefaultEasing);
            out.*field.byte = v ? 1 : 0;
        } else {
            found = IStyleContainer::ComputeBOOLValueFromStops(out.*field.b, stops, source.value, zoom, kDefaultEasing);
        }
        break;
    }
    return true;
}

// Walks a table in its order; the found-flag of the last present property (true when none was).
template <class R, size_t N> bool EvaluateAll(IStyleContainer* paint, const TField<R> (&fields)[N], R& out, int zoom)
{
    bool found = true;
    for (const TField<R>& field : fields)
        Evaluate(paint, field, out, zoom, found);
    return found;
}

using L = TLineProperties;
// Opacity last: the border arithmetic below does not depend on it, but the found-flag does.
const TField<L> kLineFields[] = {
    Dbl(56, &L::m_value56),     Dbl(55, &L::m_value55), Dbl(52, &L::m_value52),     U32(31, &L::m_color),
    U32(32, &L::m_borderColor), Dbl(29, &L::m_width),   Dbl(30, &L::m_totalWidth),  Dbl(57, &L::m_value57),
    Dbl(58, &L::m_value58),     Dbl(24, &L::m_opacity, EStore::Opacity),
};

using P = TPolygonProperties;
const TField<P> kPolygonFields[] = {
    U32(27, &P::m_outlineColor), Dbl(24, &P::m_fillOpacity, EStore::Opacity), Dbl(28, &P::m_outlineOpacity, EStore::Opacity),
    U32(21, &P::m_fillColor),    Dbl(56, &P::m_value56),                      Dbl(55, &P::m_value55),
    Dbl(57, &P::m_value57),      Dbl(58, &P::m_value58),
};

using S = TSymbolProperties;
// Component 72 is not here: it is read into a value that starts at 0 (GetSymbolProperties); nor
// are the offset pairs 55 to 58 (kOffsetFields).
const TField<S> kSymbolFields[] = {
    U32(21, &S::m_iconColor),        Dbl(24, &S::m_opacity, EStore::Opacity),
    U32(35, &S::m_textColor),        Dbl(36, &S::m_textSize),
    U32(39, &S::m_textOutlineColor), Dbl(40, &S::m_textOutlineWidth),
    Dbl(44, &S::m_lineSpacing),      Dbl(45, &S::m_charsPerLine),
    Dbl(46, &S::m_textRotation),     Dbl(47, &S::m_styleNumber),
    Dbl(48, &S::m_iconMargin),       Dbl(49, &S::m_textMargin),
    Dbl(59, &S::m_iconSize),         Byte(60, &S::m_textAlignment),
    Signed(61, &S::m_textPosition),  U32(101, &S::m_textStyle),
    Flag(62, &S::m_iconIgnorePlacement), Flag(63, &S::m_textIgnorePlacement),
    // 64 makes the icon mandatory and 67 the text, whatever order the record keeps them in.
    Flag(64, &S::m_iconMandatory),   Flag(65, &S::m_styleFlag1),
    Flag(66, &S::m_styleFlag2),      Flag(67, &S::m_textMandatory),
    U32(102, &S::m_textBackgroundColor),
};

// The record's offsets are (x, y) pairs: their components go through this stand-in.
struct TOffsets {
    int32 textX, textY, iconX, iconY;
};
const TField<TOffsets> kOffsetFields[] = {
    Int(55, &TOffsets::textX), Int(56, &TOffsets::textY), Int(57, &TOffsets::iconX), Int(58, &TOffsets::iconY),
};

void ReadOffsets(IStyleContainer* paint, TSymbolProperties& out, int zoom)
{
    TOffsets offsets{out.m_textOffset.x, out.m_textOffset.y, out.m_offset1.x, out.m_offset1.y};
    EvaluateAll(paint, kOffsetFields, offsets, zoom);
    out.m_textOffset = pz::Vec2<int32>(offsets.textX, offsets.textY);
    out.m_offset1 = pz::Vec2<int32>(offsets.iconX, offsets.iconY);
}

// The parts of the layer's text expression, unless out has parts already or the expression is
// switched off (component 68 non-zero).
void ReadTextExpression(IStyleContainer* layer, TSymbolProperties& out)
{
    IStyleContainer* expression = layer->GetStyleAtId(kTextExpression);
    if (!expression || !out.m_textParts.empty())
        return;
    unsigned int off = 0;
    expression->GetUInt32Value(68, off);
    if (off)
        return;
    pz::StringW text;
    if (expression->GetStringValue(96, text) && !text.IsEmpty())
        out.m_defaultText = text;
    pz::StringW op;
    expression->GetStringValue(69, op);
    const int32 concatenate = op.CompareNoCase(u"concatenate") == 0 ? 1 : 0;
    bool appended = false;
    unsigned int showKey = 0;
    if (IStyleContainer* parts = expression->GetStyleAtId(kTextExpressionParts)) {
        for (const auto& entry : parts->GetStyleContainers()) {
            IStyleContainer* part = entry.second.get();
            if (!part)
                continue;
            showKey = 0;
            part->GetUInt32Value(70, showKey);
            TLabelText label;
            part->GetStringValue(71, label.m_text1);
            part->GetStringValue(72, label.m_text2);
            if (label.m_text1.IsEmpty() && label.m_text2.IsEmpty())
                continue;
            label.m_concatenate = concatenate;
            label.m_partKind = static_cast<uint8>(showKey & 0xFF);
            out.m_textParts.push_back(label);
            appended = true;
        }
    }
    if (!appended && !concatenate) {
        TLabelText empty;
        empty.m_partKind = static_cast<uint8>(showKey & 0xFF);
        out.m_textParts.push_back(empty);
    }
}

// Millimetres to whole pixels, half away from zero.
double ToPixels(double millimetres, int dpi, double factor)
{
    return std::round(millimetres * dpi * factor / kMillimetresPerInch);
}

} // namespace layer_utils_detail

using namespace layer_utils_detail;

bool CLayerUtils::GetLineProperties(IStyleContainer* layer, TLineProperties& out, int zoom)
{
    IStyleContainer* paint = layer ? layer->GetStyleAtId(kPaintProperties) : nullptr;
    if (!paint)
        return false;
    const bool found = EvaluateAll(paint, kLineFields, out, zoom);
    if (out.m_totalWidth > 0)
        out.m_totalWidth = out.m_totalWidth * 2 + out.m_width;
    return found;
}

bool CLayerUtils::GetPolygonProperties(IStyleContainer* layer, TPolygonProperties& out, int zoom)
{
    IStyleContainer* paint = layer ? layer->GetStyleAtId(kPaintProperties) : nullptr;
    if (!paint)
        return false;
    if (paint->GetStyleAtId(27))
        out.m_outlineColorSet = 1;
    return EvaluateAll(paint, kPolygonFields, out, zoom);
}

void CLayerUtils::GetSymbolProperties(TSymbolProperties& out, IStyleContainer* layer, int zoom, int dpi)
{
    IStyleContainer* paint = layer ? layer->GetStyleAtId(kPaintProperties) : nullptr;
    if (!paint)
        return;
    EvaluateAll(paint, kSymbolFields, out, zoom);
    ReadOffsets(paint, out, zoom);
    // Read into a value of its own, not into the record: a layer without it gives 0 whatever the
    // record held.
    unsigned int value72 = 0;
    if (IStyleContainer* property = paint->GetStyleAtId(72)) {
        const TSource source = SourceOf(72);
        IStyleContainer::ComputeUINT32ValueFromStops(value72, property->GetStyleAtId(source.stops), source.value, zoom,
                                                     kDefaultEasing);
    }
    ReadTextExpression(layer, out);
    out.m_alpha = static_cast<uint8>(pz::SaturateToInt32(out.m_opacity) & 0xFF);
    out.m_textPlacement = static_cast<int32>(value72);
    const TStyleSizeFactors factors = CStyleSizeFactors::Get();
    out.m_iconSize = ToPixels(out.m_iconSize, dpi, factors.m_icon);
    out.m_textSize = ToPixels(out.m_textSize, dpi, factors.m_font);
}

void CLayerUtils::OffsetsToScreen(TSymbolProperties& properties, float worldToScreen)
{
    for (pz::Vec2<int32>* offset : {&properties.m_offset1, &properties.m_textOffset})
        if (offset->x != 0 || offset->y != 0)
            *offset = pz::Vec2<int32>(int32(float(offset->x) * worldToScreen), int32(float(offset->y) * worldToScreen));
}

pz::shared_ptr<icon::CProtofileIcon> CLayerUtils::GetStyleIcon(IStyleContainer* layer, int zoom,
                                                               CSphereDataCameraSpecific* view)
{
    // Paint properties, their icon sub-style and its stops; KnownIconTypes::VIEW_STYLE_TYPE.
    constexpr long kStylePaint = 20;
    constexpr long kStyleIcon = 41;
    constexpr long kStyleIconStops = 42;
    constexpr int kValueIconId = 56;
    constexpr unsigned char kViewStyleIconType = 12;
    pz::shared_ptr<icon::CProtofileIcon> result;
    IStyleContainer* paint = layer ? layer->GetStyleAtId(kStylePaint) : nullptr;
    IStyleContainer* icon = paint ? paint->GetStyleAtId(kStyleIcon) : nullptr;
    if (!icon)
        return result;
    unsigned int iconId = 0xFFFFFFFFu;
    IStyleContainer::ComputeUINT32ValueFromStops(iconId, icon->GetStyleAtId(kStyleIconStops), kValueIconId, zoom, 0);
    if (iconId == 0 || !view || !view->GetIconDataContainer())
        return result;
    pz::shared_ptr<pz::BinMem> bytes = pz::make_shared<pz::BinMem>();
    if (!bytes || !view->GetIconDataContainer()->GetIconData(iconId, *bytes) || bytes->GetSize() == 0)
        return result;
    pz::shared_ptr<pz::IconBlobDataSource> source(
        pz::make_shared<CustomIconData>(pz::shared_ptr<pz::Stream>(bytes), iconId));
    result = pz::make_shared<icon::CProtofileIcon>(pz::Icon(source), kViewStyleIconType, 0, 0);
    return result;
}
