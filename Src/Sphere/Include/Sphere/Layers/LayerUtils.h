#pragma once
// The typed readers of a layer's style: a layer container (type 9) and its paint properties
// (child 20) evaluated at one integer zoom level into the record the drawing code uses. A
// property missing from the style leaves its member as it was. The style tree must not change
// while a reader runs.
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Layers/LayerProperties.h>

#include <Platform/STL/shared_ptr.h>

class CSphereDataCameraSpecific;
class IStyleContainer;
namespace icon {
class CProtofileIcon;
}

class CLayerUtils {
public:
    // False when the layer has no paint properties; otherwise the found-flag of the last
    // property evaluated (true when none was).
    static bool GetLineProperties(IStyleContainer* layer, TLineProperties& out, int zoom);
    static bool GetPolygonProperties(IStyleContainer* layer, TPolygonProperties& out, int zoom);
    // dpi converts the millimetre sizes to pixels. Does nothing without paint properties.
    static void GetSymbolProperties(TSymbolProperties& out, IStyleContainer* layer, int zoom, int dpi);
    // The icon and text offsets (style units, integers) to screen pixels: each pair that is not
    // (0, 0) times worldToScreen in single precision, truncated.
    static void OffsetsToScreen(TSymbolProperties& properties, float worldToScreen);
    // The style's own icon at the zoom level (paint 20, icon 41, stops 42, value 56) from the
    // view's icon data; empty when the style names none or the view has no bytes for it.
    static pz::shared_ptr<icon::CProtofileIcon> GetStyleIcon(IStyleContainer* layer, int zoom,
                                                             CSphereDataCameraSpecific* view);
};
