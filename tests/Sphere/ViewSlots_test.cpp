// The slot order of the views: the screen, the API's map view and the camera code call them
// through the table, so an operation declared one line off is a fault. Under the Itanium C++ ABI a
// pointer to a virtual member function holds 1 + the byte offset of its slot, and a virtual
// destructor takes two slots.
#include <Sphere/FrameTimeInfo.h>
#include <Sphere/ICommandReceiver.h>
#include <Sphere/IView.h>
#include <Sphere/IViewListener.h>
#include <Sphere/IViewTouchController.h>
#include <Sphere/SimpleView.h>
#include <Sphere/View.h>

#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <iterator>
#include <type_traits>

namespace {
namespace ViewSlots_test {

using qortest::SlotOf;

// One row of a slot table: a measured number, the number it has to be and the name to report. Rows
// are filled by position, and the first two fields have the same type, so exchanging them still
// compiles and still compares equal when the slots are right, but a failure would then print the
// two numbers the wrong way round.
struct Slot {
    // Taken from a pointer to member while the table is built, so no object is needed and pure
    // virtual operations can be measured too. With table entries of eight bytes, the operation in
    // slot 2 lies at offset 16 and its pointer holds 17.
    size_t slot;
    // Written out by hand and not derived from the row's position, because rows do not have to
    // follow the slots: overrides repeat a number already listed, and a table that covers several
    // classes starts again at each one's first slot.
    size_t expected;
    // The text that tells rows apart in a failure: the comparison sits in one shared loop, so the
    // reported source line is the same for each row. Overloads carry their parameters here, as in
    // "Pan(from, to)" and "Pan(offset)".
    const char* name;
};

// Compares the rows of the half-open range from begin up to, but not including, end. An empty
// range passes without checking anything. Both pointers have to come from the same array, since
// the loop stops only when it meets end.
void ExpectSlots(const Slot* begin, const Slot* end)
{
    // A mismatch does not stop the loop, and the pattern of failures shows what happened. An
    // operation inserted just before GetCamera moves it from 14 to 15 and shifts the later rows as
    // well, so the first name reported marks the place. Two neighbours exchanged fail as a pair,
    // and the rows after them still pass.
    for (const Slot* s = begin; s != end; ++s)
        EXPECT_EQ(s->slot, s->expected) << s->name;
}

// Pins slots 2 to 98 without a gap; the two before them belong to the destructor. Callers built
// against this order carry the slot number in their own code, so moving a declaration breaks them
// even though everything here still compiles. A deliberate change to the interface has to be made
// in this table too, and in the tables of the classes derived from it.
TEST(ViewSlots, InterfaceOperationsInOrder)
{
    // Pan and LinearSwipe are overloaded, so their bare names do not say which function is meant;
    // the casts select one by its exact parameter list. The order within such a pair matters as
    // much as between different names: Pan with two integer points is slot 50 and Pan with one
    // float offset is slot 51. A changed parameter type makes the cast fail to compile, before any
    // slot is compared.
    const Slot table[] = {
        {SlotOf(&IView::SetStyleFromProtoFile), 2, "SetStyleFromProtoFile"},
        {SlotOf(&IView::SetStyleFromProtoBuffer), 3, "SetStyleFromProtoBuffer"},
        {SlotOf(&IView::SetForceRedrawFlag), 4, "SetForceRedrawFlag"},
        {SlotOf(&IView::GetAltitudeForZoomLevel), 5, "GetAltitudeForZoomLevel"},
        {SlotOf(&IView::GetZoomLevelForAltitude), 6, "GetZoomLevelForAltitude"},
        {SlotOf(&IView::GetCurrentDirectionalZoomLevel), 7, "GetCurrentDirectionalZoomLevel"},
        {SlotOf(&IView::GetTrackingZoomAspect), 8, "GetTrackingZoomAspect"},
        {SlotOf(&IView::SetCurrentDirectionalZoomLevel), 9, "SetCurrentDirectionalZoomLevel"},
        {SlotOf(&IView::GetCurrentZoomLevel), 10, "GetCurrentZoomLevel"},
        {SlotOf(&IView::SetCurrentZoomLevel), 11, "SetCurrentZoomLevel"},
        {SlotOf(&IView::AttachCamera), 12, "AttachCamera"},
        {SlotOf(&IView::DetachCamera), 13, "DetachCamera"},
        {SlotOf(&IView::GetCamera), 14, "GetCamera"},
        {SlotOf(&IView::GetCameraView), 15, "GetCameraView"},
        {SlotOf(&IView::GetSmallerFov), 16, "GetSmallerFov"},
        {SlotOf(&IView::GetViewSizes), 17, "GetViewSizes"},
        {SlotOf(&IView::GetViewAspect), 18, "GetViewAspect"},
        {SlotOf(&IView::GetCameraID), 19, "GetCameraID"},
        {SlotOf(&IView::GetCameraViewID), 20, "GetCameraViewID"},
        {SlotOf(&IView::TransformScreenCordinatesToLatLongAltCoordinates), 21, "TransformScreenCordinatesToLatLongAltCoordinates"},
        {SlotOf(&IView::RemoveElementFromObject), 22, "RemoveElementFromObject"},
        {SlotOf(&IView::MoveElementInsideObject), 23, "MoveElementInsideObject"},
        {SlotOf(&IView::CreateCustomElementInObject), 24, "CreateCustomElementInObject"},
        {SlotOf(&IView::TransformLongLatRadToScreenCoordinates), 25, "TransformLongLatRadToScreenCoordinates"},
        {SlotOf(&IView::GetWorldToScreenAndScreenToWorldFactorsForObject), 26, "GetWorldToScreenAndScreenToWorldFactorsForObject"},
        {SlotOf(&IView::SetForceUpdateFlag), 27, "SetForceUpdateFlag"},
        {SlotOf(&IView::SetForceReloadFlag), 28, "SetForceReloadFlag"},
        {SlotOf(&IView::SetForceCollectFlag), 29, "SetForceCollectFlag"},
        {SlotOf(&IView::SetCullerUpdate), 30, "SetCullerUpdate"},
        {SlotOf(&IView::SetOpacity), 31, "SetOpacity"},
        {SlotOf(&IView::GetOpacity), 32, "GetOpacity"},
        {SlotOf(&IView::CloneView), 33, "CloneView"},
        {SlotOf(&IView::RegisterRenderUpdateListener), 34, "RegisterRenderUpdateListener"},
        {SlotOf(&IView::ProjectLongLatToObjectSurface), 35, "ProjectLongLatToObjectSurface"},
        {SlotOf(&IView::GetSelectedLabel), 36, "GetSelectedLabel"},
        {SlotOf(&IView::GetSelectedObject), 37, "GetSelectedObject"},
        {SlotOf(&IView::ParseGroupLabelItems), 38, "ParseGroupLabelItems"},
        {SlotOf(&IView::HighlightLabel), 39, "HighlightLabel"},
        {SlotOf(&IView::GetVisibleObjectRectangleInScreen), 40, "GetVisibleObjectRectangleInScreen"},
        {SlotOf(&IView::CleanLabels), 41, "CleanLabels"},
        {SlotOf(&IView::GetSelectedLayer), 42, "GetSelectedLayer"},
        {SlotOf(&IView::Set2DBuildings), 43, "Set2DBuildings"},
        {SlotOf(&IView::GetSelectedMapLayersID), 44, "GetSelectedMapLayersID"},
        {SlotOf(&IView::GetCustomElementsInObjectMap), 45, "GetCustomElementsInObjectMap"},
        {SlotOf(&IView::HideElementFromObject), 46, "HideElementFromObject"},
        {SlotOf(&IView::IsElementFromObjectHidden), 47, "IsElementFromObjectHidden"},
        {SlotOf(&IView::GetLayersByTypeFromObject), 48, "GetLayersByTypeFromObject"},
        {SlotOf(&IView::GetScreenRenderer), 49, "GetScreenRenderer"},
        {SlotOf(static_cast<void (IView::*)(pz::Vec2<int>, pz::Vec2<int>)>(&IView::Pan)), 50, "Pan(from, to)"},
        {SlotOf(static_cast<void (IView::*)(pz::Vec2<float>)>(&IView::Pan)), 51, "Pan(offset)"},
        {SlotOf(static_cast<void (IView::*)(int, int, double, ICameraMovementEventCompletedCallback*)>(&IView::LinearSwipe)), 52, "LinearSwipe(dx, dy, duration)"},
        {SlotOf(static_cast<void (IView::*)(float, float, ICameraMovementEventCompletedCallback*)>(&IView::LinearSwipe)), 53, "LinearSwipe(vx, vy)"},
        {SlotOf(&IView::RotatingZoomingPinchSwipe), 54, "RotatingZoomingPinchSwipe"},
        {SlotOf(&IView::AutoTilt), 55, "AutoTilt"},
        {SlotOf(&IView::IsPointLongLatDegVisibileOnScreen), 56, "IsPointLongLatDegVisibileOnScreen"},
        {SlotOf(&IView::IsMoving), 57, "IsMoving"},
        {SlotOf(&IView::SetCustomData), 58, "SetCustomData"},
        {SlotOf(&IView::GetCustomData), 59, "GetCustomData"},
        {SlotOf(&IView::GetListener), 60, "GetListener"},
        {SlotOf(&IView::HandleKeyboardEvent), 61, "HandleKeyboardEvent"},
        {SlotOf(&IView::RegisterRenderCallback), 62, "RegisterRenderCallback"},
        {SlotOf(&IView::GetTROLOffscreen), 63, "GetTROLOffscreen"},
        {SlotOf(&IView::IsWireFrameMode), 64, "IsWireFrameMode"},
        {SlotOf(&IView::SetWireFrameMode), 65, "SetWireFrameMode"},
        {SlotOf(&IView::IsFreeze), 66, "IsFreeze"},
        {SlotOf(&IView::SetFreeze), 67, "SetFreeze"},
        {SlotOf(&IView::SetScissorTestOffsets), 68, "SetScissorTestOffsets"},
        {SlotOf(&IView::GetScissorTestOffsets), 69, "GetScissorTestOffsets"},
        {SlotOf(&IView::IsNorthFixed), 70, "IsNorthFixed"},
        {SlotOf(&IView::SetNorthFixed), 71, "SetNorthFixed"},
        {SlotOf(&IView::ClearNorthFixed), 72, "ClearNorthFixed"},
        {SlotOf(&IView::getOptimalTextureQuadSize), 73, "getOptimalTextureQuadSize"},
        {SlotOf(&IView::GetAdjustedLinkWidths), 74, "GetAdjustedLinkWidths"},
        {SlotOf(&IView::GetLayerSymbolProperties), 75, "GetLayerSymbolProperties"},
        {SlotOf(&IView::RegisterPreRenderCallback), 76, "RegisterPreRenderCallback"},
        {SlotOf(&IView::RegisterTouchEventListener), 77, "RegisterTouchEventListener"},
        {SlotOf(&IView::UnregisterTouchEventListener), 78, "UnregisterTouchEventListener"},
        {SlotOf(&IView::RegisterTouchTrackingListener), 79, "RegisterTouchTrackingListener"},
        {SlotOf(&IView::IsTouchGestureEnabled), 80, "IsTouchGestureEnabled"},
        {SlotOf(&IView::GetTouchGesturesStates), 81, "GetTouchGesturesStates"},
        {SlotOf(&IView::SetTouchGesturesStates), 82, "SetTouchGesturesStates"},
        {SlotOf(&IView::SetTouchGestureEnabledState), 83, "SetTouchGestureEnabledState"},
        {SlotOf(&IView::GetVisibleTilesList), 84, "GetVisibleTilesList"},
        {SlotOf(&IView::GetVisibleTilesEnvelope), 85, "GetVisibleTilesEnvelope"},
        {SlotOf(&IView::SetDrawFPS), 86, "SetDrawFPS"},
        {SlotOf(&IView::GetDrawFPS), 87, "GetDrawFPS"},
        {SlotOf(&IView::ResetFPSStats), 88, "ResetFPSStats"},
        {SlotOf(&IView::SetCullerDetail), 89, "SetCullerDetail"},
        {SlotOf(&IView::SetVerticalFOVDetail), 90, "SetVerticalFOVDetail"},
        {SlotOf(&IView::GetCullerDetail), 91, "GetCullerDetail"},
        {SlotOf(&IView::HideObjectFromView), 92, "HideObjectFromView"},
        {SlotOf(&IView::IsObjectFromViewHidden), 93, "IsObjectFromViewHidden"},
        {SlotOf(&IView::GetCurrentPixeltoMetersConversion), 94, "GetCurrentPixeltoMetersConversion"},
        {SlotOf(&IView::GetDPI), 95, "GetDPI"},
        {SlotOf(&IView::HasOverlayLayer), 96, "HasOverlayLayer"},
        {SlotOf(&IView::SetFocusViewport), 97, "SetFocusViewport"},
        {SlotOf(&IView::EnableTouchRotation), 98, "EnableTouchRotation"},
    };
    // The bounds come from the array itself, so a row added to the table is checked without a
    // count to keep in step.
    ExpectSlots(std::begin(table), std::end(table));
}

// The base view's operations follow the interface's last, then the simple view's own five; the
// overrides of the second bases get entries of their own where they are declared.
TEST(ViewSlots, BaseAndSimpleViewAddTheirsAfterTheInterface)
{
    // The interface ends at slot 98, so the base view starts at 99, takes eleven slots up to 109,
    // and the simple view goes on from 110 to 114. An operation appended to the interface
    // therefore shows up here, with Update at 100 instead of 99. ExecuteCommand shows the entry
    // made for a second base: it is slot 0 in ICommandReceiver's own table but 102 in the view's.
    // The last three rows would fail if a signature drifted from the base's, because the function
    // would then no longer override the inherited slot.
    const Slot table[] = {
        {SlotOf(&View::Update), 99, "Update"},
        {SlotOf(&View::Render), 100, "Render"},
        {SlotOf(&View::StateChanged), 101, "StateChanged"},
        {SlotOf(&View::ExecuteCommand), 102, "ExecuteCommand"},
        {SlotOf(&View::GetViewRectangleWithScissor), 103, "GetViewRectangleWithScissor"},
        {SlotOf(&View::GetLastFrameTime), 104, "GetLastFrameTime"},
        {SlotOf(&View::ExecuteCommandN), 105, "ExecuteCommandN"},
        {SlotOf(&View::SetSizeRatioFromScreen), 106, "SetSizeRatioFromScreen"},
        {SlotOf(&View::GetSizeRatioFromScreen), 107, "GetSizeRatioFromScreen"},
        {SlotOf(&View::Resize), 108, "Resize"},
        {SlotOf(&View::ProcessNewTouchEvent), 109, "ProcessNewTouchEvent"},
        {SlotOf(&SimpleView::SetStyleFromJsonFile), 110, "SetStyleFromJsonFile"},
        {SlotOf(&SimpleView::Scale), 111, "Scale"},
        {SlotOf(&SimpleView::SetForcedDownloadState), 112, "SetForcedDownloadState"},
        {SlotOf(&SimpleView::mm2pix), 113, "mm2pix"},
        {SlotOf(&SimpleView::pix2mm), 114, "pix2mm"},
        // The simple view's overrides keep the interface's slots.
        {SlotOf(&SimpleView::Render), 100, "SimpleView::Render"},
        {SlotOf(&SimpleView::ProcessNewTouchEvent), 109, "SimpleView::ProcessNewTouchEvent"},
        {SlotOf(&SimpleView::EnableTouchRotation), 98, "SimpleView::EnableTouchRotation"},
    };
    // The repeated numbers 100, 109 and 98 at the end are no conflict, since each row is compared
    // only with its own expected value.
    ExpectSlots(std::begin(table), std::end(table));
}

// Each of these interfaces has a table of its own, so numbering restarts with the class. Where a
// virtual destructor comes first, the operations begin at 2; where there is none, they begin at 0.
// Giving ICommandReceiver a virtual destructor ahead of its operation would move ExecuteCommand
// from 0 to 2 and break callers that use the old slot.
TEST(ViewSlots, SmallInterfacesInOrder)
{
    // The rows belong to four classes, and mm2pix and pix2mm also exist in SimpleView, at 113 and
    // 114. The class name in those labels keeps a failure here from being mistaken for one in the
    // simple view's table.
    const Slot table[] = {
        {SlotOf(&IViewListener::ActivateStateChanged), 2, "ActivateStateChanged"},
        {SlotOf(&IViewListener::GetTrackingOrientation), 3, "GetTrackingOrientation"},
        {SlotOf(&IViewListener::IsUpdateRequestedByObject), 4, "IsUpdateRequestedByObject"},
        {SlotOf(&IViewListener::onMapAngleUpdated), 5, "onMapAngleUpdated"},
        {SlotOf(&IViewTouchController::mm2pix), 2, "IViewTouchController::mm2pix"},
        {SlotOf(&IViewTouchController::pix2mm), 3, "IViewTouchController::pix2mm"},
        // Without a virtual destructor the one operation is the first slot.
        {SlotOf(&ICommandReceiver::ExecuteCommand), 0, "ICommandReceiver::ExecuteCommand"},
        {SlotOf(&FrameTimeInfo::GetLastFrameTime), 0, "FrameTimeInfo::GetLastFrameTime"},
    };
    // A slot number says nothing about the signature. Returning the quaternion by value would
    // leave GetTrackingOrientation in slot 3 and pass this check, while callers expecting a
    // reference would misread the result. That is why its full type is compared separately, at
    // compile time.
    ExpectSlots(std::begin(table), std::end(table));
    // The listener answers a reference from a const call.
    static_assert(std::is_same<decltype(&IViewListener::GetTrackingOrientation),
                               pz::Quat<double> const& (IViewListener::*)() const>::value,
                  "GetTrackingOrientation is const and answers a reference");
}

} // namespace ViewSlots_test
} // namespace
