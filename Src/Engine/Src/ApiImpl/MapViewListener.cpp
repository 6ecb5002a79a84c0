// The notices of a map view's selection tool, each through a fresh copy of the view's holder.
#include <Engine/ApiImpl/CanvasListener.h>

#include <API/Landmark.h>
#include <API/MapSceneObject.h>
#include <API/OverlayItem.h>
#include <API/Path.h>
#include <API/Route.h>
#include <API/TrafficEvent.h>

namespace qorImpl {

namespace {

using L = qor::IMapViewListener;

// The overloads by the argument they take.
template <class A> using TNotice = void (L::*)(A);

// The caller names A explicitly, which fixes the notice's parameter type and lets the compiler
// pick one overload from a member name shared by several. V is deduced separately, so an ApiRef
// can be passed where the notice takes the object itself; NotifyMember has to bridge the two.
template <class A, class V> void Tell(const MapViewListener& holder, TNotice<A> member, V&& value)
{
    // The call runs on this local copy, which lives until NotifyMember returns even if the
    // callback changes or destroys the original holder.
    const MapViewListener copy(holder);
    copy.NotifyMember(member, std::forward<V>(value));
}

} // namespace

void MapViewListener::MapCursorSelectionUpdated() const
{
    const MapViewListener copy(*this);
    // Tell needs a value to pass, so the notice without an argument is sent directly, and the cast
    // picks its overload.
    copy.NotifyMember(static_cast<void (L::*)()>(&L::onCursorSelectionUpdated));
}

void MapViewListener::MapCursorSelectionUpdated(const qor::ApiRef<qor::List<qor::Landmark>>& landmarks) const
{
    Tell<const qor::List<qor::Landmark>&>(*this, &L::onCursorSelectionUpdated, landmarks);
}

void MapViewListener::MapCursorSelectionUpdated(const qor::ApiRef<qor::List<qor::OverlayItem>>& items) const
{
    Tell<const qor::List<qor::OverlayItem>&>(*this, &L::onCursorSelectionUpdated, items);
}

void MapViewListener::MapCursorSelectionUpdated(const qor::ApiRef<qor::List<qor::TrafficEvent>>& events) const
{
    Tell<const qor::List<qor::TrafficEvent>&>(*this, &L::onCursorSelectionUpdated, events);
}

void MapViewListener::MapCursorSelectionUpdated(const qor::ApiRef<qor::List<qor::Route>>& routes) const
{
    Tell<const qor::List<qor::Route>&>(*this, &L::onCursorSelectionUpdated, routes);
}

void MapViewListener::MapCursorSelectionUpdated(std::shared_ptr<qor::MapSceneObject> object) const
{
    // The object goes on as an lvalue and is not moved from, so this parameter keeps its share
    // until the notice has returned.
    Tell<std::shared_ptr<qor::MapSceneObject>>(*this, &L::onCursorSelectionUpdated, object);
}

void MapViewListener::MapCursorSelectionUpdated(const qor::Path& path) const
{
    Tell<const qor::Path&>(*this, &L::onCursorSelectionUpdated, path);
}

void MapViewListener::HoveredMapLabelHighlighted(const qor::ApiRef<qor::Landmark>& landmark) const
{
    Tell<const qor::Landmark&>(*this, &L::onHoveredMapLabelHighlighted, landmark);
}

void MapViewListener::HoveredMapLabelHighlighted(const qor::ApiRef<qor::OverlayItem>& item) const
{
    Tell<const qor::OverlayItem&>(*this, &L::onHoveredMapLabelHighlighted, item);
}

void MapViewListener::HoveredMapLabelHighlighted(const qor::ApiRef<qor::TrafficEvent>& event) const
{
    Tell<const qor::TrafficEvent&>(*this, &L::onHoveredMapLabelHighlighted, event);
}

} // namespace qorImpl
