#pragma once
// What a map view tells its application listener. The notices declared so far keep their slot
// order; the others join between them.
#include <API/Canvas.h>
#include <API/List.h>
#include <API/MarkerCollectionRenderSettings.h>
#include <API/OverlayItem.h>
#include <API/String.h>

#include <cstdint>
#include <memory>

namespace qor {

class Landmark;
class MapSceneObject;
class MarkerMatch;
class Path;
class Route;
class TrafficEvent;

// Whether map data was still arriving when a frame was drawn.
enum EViewDataTransitionStatus : int {
    EViewDataTransitionStatus_Complete = 0,
    EViewDataTransitionStatus_Incomplete = 1,
};
// Whether the camera was still moving when a frame was drawn.
enum EViewCameraTransitionStatus : int {
    EViewCameraTransitionStatus_Stationary = 0,
    EViewCameraTransitionStatus_Moving = 1,
};

// An overlay item whose label the application may draw itself: the item, the label's width as
// the overlay proposes it, and the overlay's one-byte render settings.
struct OverlayItemCustomRenderData {
    OverlayItemCustomRenderData(const OverlayItem& item, int32_t width, const void* settings)
        : item(item), width(width), settings(settings)
    {
    }

    OverlayItem item;
    int32_t width;
    const void* settings;
};

class IMapViewListener : public ICanvasListener {
public:
    // A frame of the view is about to be drawn.
    virtual void onViewPrepareRender() {}
    // A frame was drawn; data and camera tell whether the picture is still changing.
    virtual void onViewRendered(EViewDataTransitionStatus data, EViewCameraTransitionStatus camera)
    {
        (void)data, (void)camera;
    }
    // The cursor selection changed; the typed notices that follow carry the lists that were or
    // are not empty (each borrowed for the call: copy what is kept).
    virtual void onCursorSelectionUpdated() {}
    virtual void onCursorSelectionUpdated(const List<Landmark>& landmarks) { (void)landmarks; }
    virtual void onCursorSelectionUpdated(const List<OverlayItem>& items) { (void)items; }
    virtual void onCursorSelectionUpdated(const List<TrafficEvent>& events) { (void)events; }
    virtual void onCursorSelectionUpdated(const List<Route>& routes) { (void)routes; }
    virtual void onCursorSelectionUpdated(const List<MarkerMatch>& matches) { (void)matches; }
    // The default path when none is selected any more.
    virtual void onCursorSelectionUpdated(const Path& path) { (void)path; }
    // Empty when the object selected before is gone.
    virtual void onCursorSelectionUpdated(std::shared_ptr<MapSceneObject> object) { (void)object; }
    // The map's heading changed, in degrees.
    virtual void onMapAngleUpdated(double angle) { (void)angle; }
    // A hovered map label was highlighted: what it stands for.
    virtual void onHoveredMapLabelHighlighted(const Landmark& landmark) { (void)landmark; }
    virtual void onHoveredMapLabelHighlighted(const OverlayItem& item) { (void)item; }
    virtual void onHoveredMapLabelHighlighted(const TrafficEvent& event) { (void)event; }
    // The view shows another style: the id its scene view reported and its path ("__External__"
    // for a style given as bytes).
    virtual void onMapStyleChanged(const long& id, const String& path) { (void)id, (void)path; }
    // Draws a marker that the collection leaves to the application: the size of the area drawn,
    // in logical pixels, width in the low 32 bits and height in the high 32; 0 draws nothing.
    virtual uint64_t onMarkerRender(const MarkerCustomRenderData& data) { return (void)data, 0; }
    // The size in pixels the application drew the overlay item's label in: the width in the low
    // 32 bits, the height in the high ones; 0: not drawn here.
    virtual uint64_t onOverlayItemRender(const OverlayItemCustomRenderData& data) { return (void)data, 0; }
    // The view started or stopped following the position.
    virtual void onEnterFollowingPosition() {}
    virtual void onExitFollowingPosition() {}
    // A touch started or ended adjusting the camera that follows the position.
    virtual void onEnterTouchHandlerModifyFollowingPosition() {}
    virtual void onExitTouchHandlerModifyFollowingPosition() {}
};

} // namespace qor
