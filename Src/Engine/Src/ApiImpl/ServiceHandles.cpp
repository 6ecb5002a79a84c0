// Conveniences of the map view and position service handles.
#include <API/Canvas.h>
#include <API/PositionService.h>

namespace qor {

// Success returns the zoom level from before the call, failure a negative code: going from 5 to 8
// returns 5.
int MapView::setZoomLevel(int zoomLevel, int duration, XyType<int> center)
{
    IMapView* view = m_ptr ? m_ptr->GetMapView() : nullptr;
    if (!view)
        return RecordResult(-11);
    // Read before the set, which may change it at once.
    const int before = view->GetZoomLevel();
    const int result = RecordResult(view->SetZoomLevel(center, zoomLevel, duration));
    return result < 0 ? result : before;
}

int PositionService::setDataSource(std::shared_ptr<sense::IDataSource> source)
{
    // A handle without a service reports -14.
    const int result = m_ptr ? m_ptr->SetDataSource(std::move(source)) : -14;
    return TypedApiError<int>::setError(result, true);
}

} // namespace qor
