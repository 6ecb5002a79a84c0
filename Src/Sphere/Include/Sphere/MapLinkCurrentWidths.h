#pragma once
// The widths at which one road-link style is drawn at one zoom level, as the scene view reports
// them to the map view (and the traffic layers, which draw over the roads at the adjusted width).

struct TMapLinkCurrentWidths {
    float m_fTotalWidth = 0.0f;    // the line with both borders
    float m_fLineWidth = 0.0f;     // the line alone
    float m_fAdjustedWidth = 0.0f; // the drawn width at the level, for the view's altitude factor
};
