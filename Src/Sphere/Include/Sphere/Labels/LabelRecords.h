#pragma once
// The records the label placement shares with the data providers: one attribute value of a
// layer's filter map, one label rule, and what a symbol style gives an item's label. Only the
// fields the providers read are here so far; the label placement grows them in this file.
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <Sphere/Layers/LayerCustomization.h>

// One attribute value of a filter map; the overlay filter stores UTF-16 texts.
class KeyContainer {
public:
    KeyContainer() = default;
    explicit KeyContainer(const pz::StringW& text) : m_text(text) {}
    const pz::StringW& GetText() const { return m_text; }

private:
    pz::StringW m_text;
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

// The symbol style record a symbol customization receives as its properties.
struct TSymbolProperties : public TProperties {
    pz::StringW m_labelExpression;
    pz::vector<TLabelText> m_labelTexts;
};
