#pragma once
// The render settings an application gives a marker collection, turned into the settings that are
// stored and drawn: what was left unset takes the defaults of the marker kind.
#include <API/MarkerCollection.h>
#include <API/MarkerCollectionRenderSettings.h>

namespace qorImpl {

// The built-in icons of the icon database: a point marker and groups of three sizes.
constexpr int kMarkerIconId = 54000;
constexpr int kSmallGroupIconId = 54001;
constexpr int kLargeGroupIconId = 54002;
constexpr int kMediumGroupIconId = 54004;
// Points group up to this zoom level unless the application chose one.
constexpr int kDefaultGroupingZoomLevel = 54;
constexpr double kUnsetTextHeight = 2147483647.0;
constexpr double kDefaultTextHeightMM = 5.0;

// True for an image made from the "unset" id.
bool IsUnsetImage(const qor::Image& image);

// A copy of settings (images shared, functions copied) with every unset image, grouping level
// and text height filled for type; other types than 0, 1, 2 fill only the text heights.
qor::MarkerCollectionRenderSettings GetAdjustedRenderSettings(qor::EMarkerType type,
                                                              const qor::MarkerCollectionRenderSettings& settings);

} // namespace qorImpl
