#pragma once
// The records the label placement shares with the data providers and the layers: one attribute
// value of a filter map, one part of a label text, and the label style record.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <Sphere/Layers/LayerCustomization.h>

namespace qor {
class IIcon;
}

// One attribute value of a map object, of one kind: 0 a signed integer, 1 a list of texts, 3 a
// text, 4 a list of texts held elsewhere (the filter checker's cache: shared, never freed here).
// A copy takes the kind and that kind's payload only; any other kind carries nothing.
class KeyContainer {
public:
    enum EKind : int32 { eInteger = 0, eStrings = 1, eString = 3, eStringRefs = 4 };

    KeyContainer() = default;
    explicit KeyContainer(int32 value) : m_kind(eInteger), m_integer(value) {}
    explicit KeyContainer(const pz::vector<pz::StringW>& texts) : m_kind(eStrings), m_texts(texts) {}
    explicit KeyContainer(const pz::StringW& text) : m_kind(eString), m_text(text) {}
    explicit KeyContainer(const pz::vector<pz::StringW*>& refs) : m_kind(eStringRefs), m_refs(refs) {}
    // A value of a kind without payload.
    static KeyContainer OfKind(int32 kind)
    {
        KeyContainer made;
        made.m_kind = EKind(kind);
        return made;
    }
    KeyContainer(const KeyContainer& other) : m_kind(other.m_kind) { CopyPayload(other); }
    KeyContainer& operator=(const KeyContainer& other)
    {
        if (this != &other) {
            m_kind = other.m_kind;
            m_integer = 0;
            m_texts.clear();
            m_text = pz::StringW();
            m_refs.clear();
            CopyPayload(other);
        }
        return *this;
    }

    EKind GetKind() const { return m_kind; }
    int32 GetInteger() const { return m_integer; }
    const pz::vector<pz::StringW>& GetTexts() const { return m_texts; }
    const pz::StringW& GetText() const { return m_text; }
    const pz::vector<pz::StringW*>& GetTextRefs() const { return m_refs; }

private:
    void CopyPayload(const KeyContainer& other)
    {
        switch (m_kind) {
        case eInteger: m_integer = other.m_integer; break;
        case eStrings: m_texts = other.m_texts; break;
        case eString: m_text = other.m_text; break;
        case eStringRefs: m_refs = other.m_refs; break;
        default: break;
        }
    }

    EKind m_kind = eString;
    int32 m_integer = 0;
    pz::vector<pz::StringW> m_texts;
    pz::StringW m_text;
    pz::vector<pz::StringW*> m_refs;
};

// Attribute name -> value, in code-unit order of the names.
struct TFilterKeyLess {
    bool operator()(const pz::StringW& a, const pz::StringW& b) const { return a.Compare(b.GetPtr()) < 0; }
};
using TFilterAttributes = pz::map<pz::StringW, KeyContainer, TFilterKeyLess>;

// One part of a label's text expression: a literal (empty m_text1) or the value of an attribute.
struct TLabelText {
    int32 m_concatenate = 0; // 1: every part adds its text; 0: the first part that gives text ends it
    uint8 m_partKind = 0;    // the part's kind code (style value 70); non-zero shows the key too
    pz::StringW m_text1;     // the attribute key (style value 71)
    pz::StringW m_text2;     // the literal text (style value 72)
};

// The label style record: the style reader fills it from a layer's style at a zoom level (sizes
// already in pixels, CLayerUtils::GetSymbolProperties); the label kinds and the symbol renderer
// read it. A copy takes every field.
struct TSymbolProperties : public TProperties {
    explicit TSymbolProperties(const pz::Vec2<double>& position = pz::Vec2<double>(0.0, 0.0)) : m_position(position) {}

    pz::Vec2<double> m_position;         // anchor on the screen, pixels
    uint8 m_iconIgnorePlacement = 0;     // the icon is neither tested against nor added to the mask
    uint8 m_textIgnorePlacement = 0;     // the same for the text, which is then not recorded either
    bool m_checkSameText = true;         // ask the labeller whether the same text is nearby
    uint8 m_skipPlacementTests = 0;
    double m_iconSize = 0.0;             // pixels
    uint8 m_fadeAlpha = 255;             // icon alpha of the current frame
    pz::StringW m_auxText;               // shown instead of the label's text when not empty
    uint32 m_iconColor = 0xFFFF7A01;     // a bubble's body; bytes 0x01, 0x7A, 0xFF, 0xFF in memory
    double m_opacity = 255.0;            // 0 to 255
    uint32 m_textColor = 0;              // alpha in the top byte
    uint32 m_textOutlineColor = 0;       // alpha in the top byte
    int32 m_textPlacement = 0;           // text case: 1 lower, 2 upper, else unchanged
    double m_lineSpacing = 1.0;          // pixels added to the font's line height
    double m_charsPerLine = 0.0;         // taken as an integer
    uint8 m_alpha = 255;                 // m_opacity as a byte; also the fading's maximum
    double m_textOutlineWidth = 0.0;
    double m_textSize = 0.0;             // pixels
    pz::vector<TLabelText> m_textParts;
    pz::StringW m_defaultText;           // the style's text when it has no expression parts
    uint32 m_textBackgroundColor = 0;    // 0 = none
    bool m_wasPlaced = false;
    bool m_fadingOut = false;
    int64 m_fadeInTimeCopy = -1;
    int64 m_fadeOutTimeCopy = -1;
    int32 m_textPosition = 0;            // 0 automatic, 1 to 9 around the icon
    pz::Vec2<int32> m_textOffset = pz::Vec2<int32>(0, 0);
    pz::Vec2<int32> m_textOffset2 = pz::Vec2<int32>(0, 0);
    uint8 m_textAlignment = 4;           // 4 bits for the font renderer's text state
    uint32 m_textStyle = 0;              // 3 bits for the font renderer's text state
    double m_textRotation = 0.0;         // degrees
    bool m_styleFlag1 = false;
    bool m_styleFlag2 = false;
    double m_styleNumber = 0.0;
    pz::Vec2<int32> m_offset1 = pz::Vec2<int32>(0, 0); // icon offsets, pixels
    pz::Vec2<int32> m_offset2 = pz::Vec2<int32>(0, 0);
    bool m_textMandatory = false;
    double m_iconMargin = 0.0;
    double m_textMargin = 0.0;
    bool m_iconMandatory = false;
    bool m_iconBehindText = false;       // the icon as a square behind the text
    bool m_groupKeepsText = false;       // group labels with children keep their text
    bool m_showText = true;
    qor::IIcon* m_icon = nullptr;        // not owned
    bool m_customPoint = false;          // an application's point (marker collections set it)
    bool m_textOverIcon = false;         // the text is centred over the icon
    bool m_fitIconToText = false;        // the icon is stretched around the text
};
