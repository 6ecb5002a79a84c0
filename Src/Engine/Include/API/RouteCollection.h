#pragma once
// The routes a map view shows: their render settings, the record of one shown route and the
// collection's interface. The last route of a collection is its main route.
#include <API/Image.h>
#include <API/List.h>
#include <API/Rgba.h>
#include <API/Route.h>
#include <API/Shared.h>
#include <API/String.h>

#include <cstdint>

namespace qor {

// How one route looks on one map view. A colour of four zero bytes keeps the map style's colour;
// the inner and outer sizes of the line (and of the turn arrows) count only when both are 0 or
// more.
struct RouteRenderSettings {
    enum Option : uint32_t {
        // Kept in step with the collection's order: set only on its last route.
        Main = 1,
        ShowTraffic = 2,
        ShowTurnArrows = 4,
        ShowWaypoints = 8,
        // Public-transport lines and restricted stretches drawn distinctly.
        ShowHighlights = 16,
        UseWaypointOwnIcons = 32,
    };

    uint32_t options = ShowTraffic | ShowTurnArrows | ShowWaypoints | ShowHighlights;
    Rgba innerColor;
    Rgba outerColor;
    // Millimetres; a negative inner size keeps the style's widths, outer 0 draws no border.
    double innerSizeMM = -1.0;
    double outerSizeMM = 0.0;
    double imageSizeMM = 0.0;
    double textSizeMM = 0.0;
    Rgba textColor;
    // 0 the style's line, 1 a line without pattern, any other value the patterned line.
    int32_t lineType = 0;
    Rgba traveledInnerColor;
    Rgba turnArrowInnerColor;
    Rgba turnArrowOuterColor;
    double turnArrowInnerSizeMM = -1.0;
    double turnArrowOuterSizeMM = 0.0;
    Rgba fillColor;
    // 0 or less: no waypoint names.
    double waypointTextSizeMM = 0.0;
    Rgba waypointTextInnerColor;
    Rgba waypointTextOuterColor;

    bool Has(Option option) const { return (options & option) != 0; }
    // Every field; the sizes by value.
    bool operator==(const RouteRenderSettings& o) const
    {
        return options == o.options && innerColor == o.innerColor && outerColor == o.outerColor &&
               innerSizeMM == o.innerSizeMM && outerSizeMM == o.outerSizeMM && imageSizeMM == o.imageSizeMM &&
               textSizeMM == o.textSizeMM && textColor == o.textColor && lineType == o.lineType &&
               traveledInnerColor == o.traveledInnerColor && turnArrowInnerColor == o.turnArrowInnerColor &&
               turnArrowOuterColor == o.turnArrowOuterColor && turnArrowInnerSizeMM == o.turnArrowInnerSizeMM &&
               turnArrowOuterSizeMM == o.turnArrowOuterSizeMM && fillColor == o.fillColor &&
               waypointTextSizeMM == o.waypointTextSizeMM && waypointTextInnerColor == o.waypointTextInnerColor &&
               waypointTextOuterColor == o.waypointTextOuterColor;
    }
    bool operator!=(const RouteRenderSettings& o) const { return !(*this == o); }
};

// One shown route as GetMapViewRoute answers it. Copied and moved member by member: a moved-from
// record is left on the default route, label and list.
struct MapViewRoute {
    Route route;
    String label;
    List<Image> labelIcons;
    RouteRenderSettings renderSettings;
    // 0, or -11 for an index out of range (the other members then hold their defaults).
    int result = 0;
};

// The routes one map view shows, in drawing order, owned by the view. Indices out of range answer
// null, false or -11 unless said otherwise.
class IRouteCollection : public ISdkOwner {
public:
    virtual ~IRouteCollection() = default;

    virtual int GetCount() const = 0;
    // Borrowed from the collection.
    virtual IRoute* GetRoute(int index) = 0;
    // -11 when the route is not shown.
    virtual int GetIndex(const IRoute& route) const = 0;
    // Whether index is the last one.
    virtual bool IsMainRoute(int index) const = 0;
    // The last route; null when empty.
    virtual IRoute* GetMainRoute() = 0;
    // Moves the route to the end: 0 (also for the main route itself), -14 for an index out of
    // range.
    virtual int SetMainRoute(int index) = 0;
    // The stored settings, their Main option brought in line with the index first.
    virtual const RouteRenderSettings* GetRenderSettings(int index) = 0;
    // Stores and redraws the settings. With Main the route becomes the main route; without it the
    // main route moves to the front.
    virtual int SetRenderSettings(int index, const RouteRenderSettings& settings) = 0;
    virtual const IString* GetLabelText(int index) const = 0;
    // Null empties the text.
    virtual int SetLabelText(int index, const IString* text) = 0;
    // Null as well when the route has no icons.
    virtual const IList<IIcon>* GetLabelIcons(int index) const = 0;
    // Null empties the icons.
    virtual int SetLabelIcons(int index, const IList<IIcon>* icons) = 0;
    // Shows route: a path before the main route unless settings have Main (then it becomes the
    // main route), a range before every path, ordered from the lowest. A route already shown gets
    // the label, icons (null: none) and settings. -15 for a route without data or another result
    // type, -14 without memory.
    virtual int AddRoute(const IRoute& route, const RouteRenderSettings& settings, const IString* label,
                         const IList<IIcon>* icons) = 0;
    virtual int RemoveRoute(int index) = 0;
    // The first equal route; -11 when there is none.
    virtual int RemoveRoute(const IRoute& route) = 0;
    virtual bool ExistRoute(const IRoute& route) const = 0;
    virtual void RemoveAll() = 0;
    // New copies of the route, label and icons and the settings as stored.
    virtual MapViewRoute GetMapViewRoute(int index) const = 0;
};

// The name the map view's preferences hand it out under.
using IMapViewRouteCollection = IRouteCollection;

} // namespace qor
