/*
 * Replaces the unset values in a collection's render settings with defaults that suit its marker
 * type. Icons are resolved from the marker image up through the low, medium and high density
 * groups, each step building on the result of the one before.
 */
#include <Engine/ApiImpl/MarkerRenderSettings.h>

namespace qorImpl {

// A missing icon is not unset: it counts as a choice of no image and is left alone.
bool IsUnsetImage(const qor::Image& image)
{
    const qor::IIcon* icon = image.getConst();
    return icon && icon->GetUid() == qor::kNoImageId;
}

namespace {

bool IsImage(const qor::Image& image, const qor::Image& builtIn)
{
    const qor::IIcon* a = image.getConst();
    const qor::IIcon* b = builtIn.getConst();
    return a && b && a->Equals(*b);
}

// A group icon left unset: for points the built-in one while the smaller size still shows its
// built-in icon, else the smaller size's own icon, so that one chosen image serves every size.
void FillGroupIcon(qor::Image& icon, bool points, const qor::Image& smaller, int smallerBuiltIn, int builtIn)
{
    if (!points) {
        icon = qor::Image();
        return;
    }
    // With the built-in marker image, unset groups get the small, medium and large built-in icons;
    // with an image of the application's own, all three take that image.
    icon = IsImage(smaller, qor::Image(smallerBuiltIn)) ? qor::Image(builtIn) : smaller;
}

} // namespace

qor::MarkerCollectionRenderSettings GetAdjustedRenderSettings(qor::EMarkerType type,
                                                              const qor::MarkerCollectionRenderSettings& settings)
{
    // The tests below read the caller's settings while the results go to this copy, so a filled-in
    // icon is not mistaken for a chosen one.
    qor::MarkerCollectionRenderSettings out(settings);
    const bool known = type == qor::MT_Point || type == qor::MT_Polyline || type == qor::MT_Polygon;
    if (known) {
        const bool points = type == qor::MT_Point;
        if (IsUnsetImage(settings.image))
            out.image = points ? qor::Image(kMarkerIconId) : qor::Image();
        if (IsUnsetImage(settings.lowDensityPointsGroupIcon))
            FillGroupIcon(out.lowDensityPointsGroupIcon, points, out.image, kMarkerIconId, kSmallGroupIconId);
        if (IsUnsetImage(settings.mediumDensityPointsGroupIcon))
            FillGroupIcon(out.mediumDensityPointsGroupIcon, points, out.lowDensityPointsGroupIcon, kSmallGroupIconId,
                          kMediumGroupIconId);
        if (IsUnsetImage(settings.highDensityPointsGroupIcon))
            FillGroupIcon(out.highDensityPointsGroupIcon, points, out.mediumDensityPointsGroupIcon,
                          kMediumGroupIconId, kLargeGroupIconId);
        // The zoom level shares its unset mark with the images.
        if (settings.pointsGroupingZoomLevel == qor::kNoImageId)
            out.pointsGroupingZoomLevel = points ? kDefaultGroupingZoomLevel : 0;
    }
    // Text heights are filled in for unknown marker types too.
    if (settings.labelTextHeightMM == kUnsetTextHeight)
        out.labelTextHeightMM = kDefaultTextHeightMM;
    if (settings.labelGroupTextHeightMM == kUnsetTextHeight)
        out.labelGroupTextHeightMM = kDefaultTextHeightMM;
    return out;
}

} // namespace qorImpl
