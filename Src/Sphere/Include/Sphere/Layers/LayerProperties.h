#pragma once
// What a line-like layer and an area layer take from their style for one zoom level
// (CLayerUtils fills them). Opacities run from 0 to 255, colours are ARGB. Members named by
// their component are given their roles by the layers.
#include <Platform/Types.h>
#include <Sphere/Layers/LayerCustomization.h>

// A customization's UpdateProperties receives it as its TProperties.
struct TLineProperties : public TProperties {
    uint32 m_color = 0;       // 31
    uint32 m_borderColor = 0; // 32
    double m_opacity = 255.0; // 24
    int32 m_textureId = -1;   // the pattern icon's texture, set by the line layer; -1 none
    double m_width = 0.0;     // 29
    double m_totalWidth = 0.0; // 30, the border width, then width + 2 x border when it is positive
    // Set only by a customization's UpdateProperties, never by the style.
    int32 m_cap = 0;
    int32 m_gap = 0;  // with m_dash: either not 0 marks the line's buffer gap-and-dash
    int32 m_dash = 0;
    int32 m_twinSpacing = 0; // not 0: the line is drawn as two shifted copies
    double m_value52 = 0.0; // blur
    double m_value57 = 0.0; // offset in map units, x
    double m_value58 = 0.0; // and y
    double m_value55 = 0.0; // offset in pixels, x
    double m_value56 = 0.0; // and y
    int32 m_value = 3;      // the atlas texture type of the line
    uint8 m_zoomScaledWidths = 1; // the line layers scale the widths with the zoom level
};

// A TProperties, so that a layer customization can adjust it per layer and per item.
struct TPolygonProperties : public TProperties {
    uint32 m_fillColor = 0;       // 21
    uint32 m_outlineColor = 0;    // 27
    int32 m_outlineColorSet = 0;  // 1 once 27 was read
    double m_fillOpacity = 255.0; // 24
    int32 m_value = 2;
    double m_outlineOpacity = 255.0; // 28
    int32 m_textureId = -1; // the pattern icon's texture, set by the area layer; -1 none
    double m_value57 = 0.0;
    double m_value58 = 0.0;
    double m_value55 = 0.0;
    double m_value56 = 0.0;
};
