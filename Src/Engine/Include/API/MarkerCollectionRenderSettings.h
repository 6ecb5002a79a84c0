#pragma once
// How a map view draws a marker collection (images, polyline and polygon colours and widths,
// labels, grouping of dense points), and the smaller settings of one marker. Plain values: copies
// share their images as image handles do. Also what a listener gets to draw a marker itself.
#include <API/Image.h>
#include <API/Marker.h>
#include <API/MarkerCollection.h>
#include <API/Rgba.h>
#include <API/String.h>

#include <cstdint>
#include <functional>

namespace qor {

// Label placement flags.
enum ELabelingMode : int {
    LM_None = 0,
    LM_Item = 1,
    LM_Group = 2,
    LM_ItemCenter = 4,
    LM_GroupCenter = 8,
    LM_FitImage = 16,
};

// An image id that stands for no image chosen: the collection puts its default for the kind.
constexpr int kNoImageId = 2147483647;

struct MarkerRenderSettings {
    Image image;
    Rgba polylineInnerColor;
    Rgba polylineOuterColor;
    Rgba polygonFillColor;
    Rgba labelTextColor;
    double polylineInnerSizeMM = 1.5;
    double polylineOuterSizeMM = 0.0;
    double labelTextHeightMM = 2147483647.0;
    double imageSize = -1.0;
    // A single marker shows no label unless asked.
    int labelingMode = LM_None;
};

// The single marker's ten fields come first, in their own order.
struct MarkerCollectionRenderSettings : public MarkerRenderSettings {
    using TLabelTextFunction = std::function<String(const ApiRef<Marker>&)>;
    using TMarkerRenderSettingsFunction = std::function<const MarkerRenderSettings*(const ApiRef<Marker>&)>;

    MarkerCollectionRenderSettings(const Image& image, int pointsGroupingZoomLevel,
                                   const Image& lowDensityPointsGroupIcon, int lowDensityPointsGroupMaxCount,
                                   const Image& mediumDensityPointsGroupIcon, int mediumDensityPointsGroupMaxCount,
                                   const Image& highDensityPointsGroupIcon)
        : MarkerRenderSettings{image, {}, {}, {}, {}, 1.5, 0.0, 2147483647.0, -1.0, LM_Group | LM_GroupCenter | LM_FitImage},
          pointsGroupingZoomLevel(pointsGroupingZoomLevel),
          lowDensityPointsGroupIcon(lowDensityPointsGroupIcon),
          lowDensityPointsGroupMaxCount(lowDensityPointsGroupMaxCount),
          mediumDensityPointsGroupIcon(mediumDensityPointsGroupIcon),
          mediumDensityPointsGroupMaxCount(mediumDensityPointsGroupMaxCount),
          highDensityPointsGroupIcon(highDensityPointsGroupIcon)
    {
    }
    // The single marker's fields; nothing is grouped below zoom level 2147483647.
    explicit MarkerCollectionRenderSettings(const MarkerRenderSettings& settings)
        : MarkerRenderSettings(settings), pointsGroupingZoomLevel(kNoImageId),
          lowDensityPointsGroupIcon(kNoImageId), lowDensityPointsGroupMaxCount(50),
          mediumDensityPointsGroupIcon(kNoImageId), mediumDensityPointsGroupMaxCount(300),
          highDensityPointsGroupIcon(kNoImageId)
    {
    }
    // Field by field; a moved-from value keeps default images.
    MarkerCollectionRenderSettings(const MarkerCollectionRenderSettings&) = default;
    MarkerCollectionRenderSettings(MarkerCollectionRenderSettings&&) = default;
    MarkerCollectionRenderSettings& operator=(const MarkerCollectionRenderSettings&) = default;
    MarkerCollectionRenderSettings& operator=(MarkerCollectionRenderSettings&&) = default;

    int pointsGroupingZoomLevel;
    Image lowDensityPointsGroupIcon;
    int lowDensityPointsGroupMaxCount;
    Image mediumDensityPointsGroupIcon;
    int mediumDensityPointsGroupMaxCount;
    Image highDensityPointsGroupIcon;
    Rgba labelGroupTextColor;
    double labelGroupTextHeightMM = 2147483647.0;
    TLabelTextFunction labelTextFunction;
    TMarkerRenderSettingsFunction markerRenderSettingsFunction;
    bool buildPointsGroupConfig = false;
    // The line image (drawn along a polyline collection's lines) and the area image (filling a
    // polygon collection's areas); each becomes a texture of the view that shows the collection.
    Image auxiliaryImage1;
    Image auxiliaryImage2;
};

// A marker the application draws itself, its collection, and two values of the collection's data
// provider: value32 the number of markers the point stands for, value64 the address of the
// collection's MarkerCollectionRenderSettings in the current map view (valid during the call).
// Lent objects stay the lender's; a null one is replaced by a fresh object, freed here.
struct MarkerCustomRenderData {
    MarkerCustomRenderData(const IMarker* marker, const IMarkerCollection* collection, int32_t value32 = 0,
                           int64_t value64 = 0)
        : marker(marker), collection(collection), value32(value32), value64(value64)
    {
    }

    ApiRef<Marker> marker;
    ApiRef<MarkerCollection> collection;
    int32_t value32;
    int64_t value64;
};

} // namespace qor
