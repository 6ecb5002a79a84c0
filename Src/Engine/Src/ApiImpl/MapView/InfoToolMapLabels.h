#pragma once
// How the info tool reads a map label, shared by the selection's label callback and hovering:
// which map object a map database label stands for, its landmark from the open map, online or
// from the label alone, and the label families by data source.
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/SDK/SDKHttp.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

#include <API/Landmark.h>

class ILabelItem;
class IOverlaySelection;
namespace DBReader {
struct TDrawNode;
}
namespace dp {
class ITileObject;
}

namespace qorImpl {
class CMapView;
namespace infotool {

// The low byte of a label's data source and the params the tool reads.
enum : unsigned int {
    eSourceMap = 1,
    eSourceOverlays = 6,
    eSourceServices = 8,
    eSourceForeignFirst = 12,
    eSourceForeignLast = 13,
    eParamNodes = 3,
    eParamCountries = 8,
    eParamTraffic = 3,
    eParamStores = 5,
    eParamOverlays = 6,
    eParamHighlights = 9,
    eParamRoutes = 10,
};
// The icon of a label that has none of its own.
constexpr unsigned int kPlainLabelIcon = 6008;

// What a map database label stands for.
enum class EMapLabel { eNothing, eDetailedNode, eAddressPoint, eState, eCountry };

// One map database label as the tool reads it.
struct TMapLabel {
    EMapLabel kind = EMapLabel::eNothing;
    const DBReader::TDrawNode* node = nullptr; // the node's record for node labels
    pz::StringW text;
    pz::Vec2<int> position;
};
// A label of source 1 (param 3 by node kind, param 8 countries); kind eNothing for the others.
TMapLabel ReadMapLabel(ILabelItem& label, const dp::ITileObject* object, unsigned int param);

// Fills landmark from the open map; false when the map lacks the data (landmark maybe partly set).
bool FillFromMap(const TMapLabel& label, CLandmark& landmark);
// Starts the online lookup of a detailed node, state or country into landmark: false when it
// cannot start, and always for address points.
bool RequestOnline(const TMapLabel& label, unsigned long tag, const pz::shared_ptr<CLandmark>& landmark,
                   const CSDKHttpEngine::TOperationObserver& observer);
// The label's own data: position, text and the node's icon (countries and states: 6008).
void FillPlain(const TMapLabel& label, CLandmark& landmark);

// Copies every field the tool's landmarks carry.
void CopyLandmark(const CLandmark& from, CLandmark& to);
// The engine landmark of an API landmark; null for another kind of object.
CLandmark* EngineLandmark(qor::ILandmark* landmark);
// A new engine landmark at the end of list; null, and nothing left appended, when none can be made.
CLandmark* AppendLandmark(CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark>& list);
// The landmark a highlight's label carries; null for another object.
const CLandmark* HighlightedLandmarkOf(const dp::ITileObject* object);

// Every overlay manager of the view, in order, appends what it makes of the label's object.
void OverlayIconsToSelection(const CMapView& view, IOverlaySelection& selection, const dp::ITileObject* object,
                             unsigned int sourceId, unsigned int paramId);
// The traffic overlay, when there is one, appends the traffic events of the label's object.
void TrafficIconToSelection(IOverlaySelection& selection, const dp::ITileObject* object, unsigned int sourceId,
                            unsigned int paramId);

} // namespace infotool
} // namespace qorImpl
