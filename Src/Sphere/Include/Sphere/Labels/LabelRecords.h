#pragma once
// The records the label placement shares with the data providers and the layers: one attribute
// value of a filter map, one label rule, and what a symbol style gives an item's label.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <Sphere/Layers/LayerCustomization.h>

// One attribute value of a map object, of one kind: 0 a signed integer, 1 a list of texts, 3 a
// text, 4 a list of texts held elsewhere (not owned). Copied by value; only the kind's member
// carries anything.
class KeyContainer {
public:
    enum EKind : int32 { eInteger = 0, eStrings = 1, eString = 3, eStringRefs = 4 };

    KeyContainer() = default;
    explicit KeyContainer(int32 value) : m_kind(eInteger), m_integer(value) {}
    explicit KeyContainer(const pz::vector<pz::StringW>& texts) : m_kind(eStrings), m_texts(texts) {}
    explicit KeyContainer(const pz::StringW& text) : m_kind(eString), m_text(text) {}
    explicit KeyContainer(const pz::vector<pz::StringW*>& refs) : m_kind(eStringRefs), m_refs(refs) {}

    EKind GetKind() const { return m_kind; }
    int32 GetInteger() const { return m_integer; }
    const pz::vector<pz::StringW>& GetTexts() const { return m_texts; }
    const pz::StringW& GetText() const { return m_text; }
    const pz::vector<pz::StringW*>& GetTextRefs() const { return m_refs; }

private:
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

// One label rule: a literal (empty key) or the value of an attribute.
struct TLabelText {
    int32 m_mode = 0; // 0: the first rule that gives text ends the label; else every rule adds
    bool m_showKey = false;
    pz::StringW m_key;
    pz::StringW m_text;
};

// The symbol style record a symbol customization receives as its properties; the style's paint
// properties fill it (CLayerUtils::GetSymbolProperties). Members named by their component are
// given their roles by the label and symbol layers.
struct TSymbolProperties : public TProperties {
    explicit TSymbolProperties(const pz::Vec2<double>& position = pz::Vec2<double>(0.0, 0.0)) : m_position(position) {}

    pz::Vec2<double> m_position;
    uint32 m_backgroundColor = 0xFFFF7A01; // 21
    double m_opacity = 255.0;              // 24, 0 to 255
    uint8 m_opacityByte = 255;             // m_opacity truncated
    uint32 m_textColor = 0;                // 35
    double m_textSize = 0.0;               // 36, millimetres, then pixels
    uint32 m_textHaloColor = 0;            // 39
    double m_textHaloWidth = 0.0;          // 40
    double m_value44 = 1.0;
    double m_value45 = 0.0;
    double m_value46 = 0.0;
    double m_value47 = 0.0;
    double m_value48 = 0.0;
    double m_value49 = 0.0;
    int32 m_value55 = 0;
    int32 m_value56 = 0;
    int32 m_value57 = 0; // 57 and 58: the label offset before the world-to-screen scale
    int32 m_value58 = 0;
    double m_iconSize = 0.0; // 59, millimetres, then pixels
    uint8 m_value60 = 4;
    uint32 m_textPosition = 0; // 61: 1 to 9 around the icon, 9 on it
    uint32 m_value101 = 0;
    bool m_flag62 = false;
    bool m_flag63 = false;
    bool m_flag64 = false;
    bool m_flag65 = false;
    bool m_flag66 = false;
    bool m_flag67 = false;
    uint32 m_value72 = 0;
    uint32 m_secondColor = 0; // 102

    pz::StringW m_labelExpression; // evaluated by the data providers against an item
    pz::vector<TLabelText> m_labelTexts;
};
