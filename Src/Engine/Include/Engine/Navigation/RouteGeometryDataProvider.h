#pragma once
// The route's line, ahead of the vehicle and travelled, with the six layer customisations the
// route data provider chooses from. Until the geometry tiles land, its tiles hold nothing: it
// keeps the drawing mode, the navigation position and the presentation's state.
#include <Engine/Navigation/RouteTileProvider.h>

class CRouteGeometryDataProvider : public CRouteTileProvider {
public:
    // The customisations, in pairs of ahead and travelled.
    enum ECustomization : int {
        eAhead = 0,
        eTravelled,
        ePublicTransportAhead,
        ePublicTransportTravelled,
        eRestrictedAhead,
        eRestrictedTravelled,
        eCustomizationCount
    };

    explicit CRouteGeometryDataProvider(const pz::shared_ptr<CRouteSys>& route);

    // Source 8, parameter 1, the drawing mode and the tile set; false when the route is gone.
    bool Init();
    // 0 plain, 1 public transport, 2 a car route with restricted stretches.
    int GetDrawingMode() const { return m_drawingMode; }
    const ILayerCustomization& GetCustomization(ECustomization which) const { return m_customizations[which]; }
    // The ahead (or travelled) customisation for a view with or without highlights.
    const ILayerCustomization& ChooseCustomization(bool highlights, bool travelled) const;

    // Navigation starts again from the route's beginning.
    void ResetNavigationPosition() { m_navigationLink = -1; }
    // The path link the navigation reached; -1 before the first event.
    int GetNavigationLink() const { return m_navigationLink; }
    // Hears the navigation system's events: the value of a position event is the vehicle's path link.
    void NavigationEventsListener(int event, int value);
    // Shows the route as if navigation had reached its middle: 0.
    int SetNavigationPresentation();

private:
    CCustomization m_customizations[eCustomizationCount];
    int m_drawingMode = 0;
    int m_navigationLink = -1;
};
