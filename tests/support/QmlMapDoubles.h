/*
 * Fakes the two engine objects behind the QML map item and lets a test steer and inspect them
 * through one shared QmlMapRecord. UseQmlMapDoubles installs factories in the test SDK that hand
 * out a RecordingScreen and a RecordingMapView over the same record. Attaching the view to the
 * screen links the two by plain pointers; from then on a Render of the screen notes the host
 * context's answers, paints a two-coloured frame and reports it to the view's listener. Camera
 * calls are written to the record as text and answered from its fields, which a test may set
 * beforehand. Both doubles delete themselves in Release, so the view has to be detached or
 * released before its screen goes.
 */
#pragma once
// Recording screen and map view doubles for the QML map item over the test SDK: the screen asks its host
// context what the engine's screen asks, draws a frame as the engine does (GL's rows: the picture's top in
// the framebuffer's last rows) and tells the attached view's listener, and records the pointer input it is
// fed; the view records its attachments. A record lives past the doubles, for checks after the item is gone.
#include "support/QmlTestSdk.h"

#include <API/Canvas.h>
#include <API/Coordinates.h>
#include <API/GeographicArea.h>
#include <API/MapSceneObject.h>
#include <API/MapViewListener.h>
#include <API/MapViewPreferences.h>
#include <API/OpenGLContext.h>
#include <API/RouteInstruction.h>
#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <API/Screen.h>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace qortest {

class RecordingMapView;

// Shared by the screen, the view, its preferences and the test through shared_ptr, so it stays
// readable after the doubles have deleted themselves.
struct QmlMapRecord {
    // The last map view made, while it lives.
    RecordingMapView* view = nullptr;
    // Add and Input hold it while they append, so a test that reads calls or inputs while another
    // thread may still append has to hold it too.
    std::mutex mutex;
    std::vector<std::string> calls;
    // One entry per Resize call in order, repeated sizes included.
    std::vector<std::pair<int, int>> resizes;
    int renders = 0;
    int renderThreadCalls = 0; // Render() off the GUI thread
    int resetContexts = 0;
    // Stays -1 until the screen is given a rule.
    int rule = -1;
    // Whether both the view and the screen had their API handles at the latest attach.
    bool handlesAtAttach = false;
    int attaches = 0;
    int detaches = 0;
    // Where the last engine object went: on the GUI thread, with the global lock free elsewhere.
    int releasesOffGui = 0;
    // Screen and view count here together: one of each released gives 2.
    int releases = 0;
    int zoomLevel = 0;
    // The context's answers, read inside Render on the render thread.
    int encoding = -1, dpi = -1, capabilities = 0;
    // The bound framebuffer's attachments: the stencil's and the colour's object types, and the colour
    // texture's internal format.
    int stencilType = -1, colourType = -1, colourFormat = -1;
    float pixelRatio = 0.f;
    // The camera as the map view and its preferences answer it. Calls that act go to calls, one string each
    // with the arguments; reads are answered from here.
    bool following = false;
    // The doubles only ever clear it, in SkipAnimation; a test sets it to true to have an
    // animation in progress.
    bool animating = false;
    int maxZoomLevel = 98;
    double slippyZoomLevel = 0.0, maxSlippyZoomLevel = 24.0;
    qor::XyType<int> cursor{0, 0};
    double viewAngle = 0.0, minViewAngle = 0.0, maxViewAngle = 90.0, rotationAngle = 0.0;
    int gestures = 0;
    qor::XyType<float> cameraFocus{0.5f, 0.5f};
    // The position under the cursor, and what the transforms and centrings answer.
    double cursorLatitude = 0.0, cursorLongitude = 0.0;
    qor::XyType<int> wgsToScreen{0, 0};
    // Returned by most of the acting calls and by the transforms. A value other than 0 also keeps
    // the gesture mask as it was, while the other setters store their value regardless.
    int result = 0;
    // The screen's pointer input in order: "down|move|up <id> <x> <y>", "scroll <delta> <x> <y>"; a test may
    // put its own marks between them. onInput runs inside each call, before it returns.
    std::vector<std::string> inputs;
    std::function<void()> onInput;
    void Input(const std::string& what)
    {
        // Called before the lock is taken, so the callback may call Add or lock the mutex itself.
        // Calling Input from inside it would run the callback again.
        if (onInput)
            onInput();
        std::lock_guard<std::mutex> lock(mutex);
        inputs.push_back(what);
    }
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
};

// Without an application object the answer is false, so a release after the application is gone
// counts as off the GUI thread.
inline bool OnGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

class RecordingMapView;

// Lives on the heap and ends in its own Release. It reaches the host context through m_host and
// learns of its view from RecordingMapView::AttachRenderingArea.
class RecordingScreen : public qor::IScreen {
public:
    RecordingScreen(std::shared_ptr<QmlMapRecord> record, qor::Listener<qor::IOpenGLContext> host)
        : m_record(std::move(record)), m_host(std::move(host))
    {
    }
    // The comma operator stores the rule first and then makes the call return 0 instead of the
    // rule.
    int SetRenderingRule(qor::ERenderRule rule) override { return m_record->rule = rule, 0; }
    qor::ERenderRule GetRenderingRule() const override { return static_cast<qor::ERenderRule>(m_record->rule); }
    int Resize(const qor::SizeType<int>& size) override
    {
        m_record->resizes.emplace_back(size.width, size.height);
        return 0;
    }
    int HandleTouchEvent(qor::ETouchEvent kind, long id, const qor::XyType<int>& point) override
    {
        // The names are indexed by the event's numeric value, so their order has to follow the
        // enum; a value outside 0 to 3 is written as "?". Kind 0 with id 5 at (10, 20) gives "down
        // 5 10 20".
        static const char* const kinds[] = {"down", "move", "up", "cancel"};
        m_record->Input(std::string(kind >= 0 && kind <= 3 ? kinds[kind] : "?") + " " + std::to_string(id) + " " +
                        std::to_string(point.x) + " " + std::to_string(point.y));
        return 0;
    }
    int ScrollEvent(int delta, const qor::XyType<int>& point) override
    {
        m_record->Input("scroll " + std::to_string(delta) + " " + std::to_string(point.x) + " " +
                        std::to_string(point.y));
        return 0;
    }
    // The host pointer is used without a null test here, in NeedsRender and in Render, so the
    // context has to outlive the calls to the screen.
    qor::RectType<int> GetViewport() const override { return m_host.getRawPointer()->viewport(); }
    // Fills the top half of the picture (its first rows) red and the rest blue.
    int Render() override;
    void NeedsRender() override { m_host.getRawPointer()->needsRender(); }
    qor::ICanvas* HitTest(const qor::XyType<int>&) override { return nullptr; }
    qor::ICanvas* HitTest(const qor::XyType<float>&) override { return nullptr; }
    void ResetContext(bool) override { ++m_record->resetContexts; }
    qor::Listener<qor::IOpenGLContext> GetOpenGLContext() const override { return m_host; }
    void IterateCanvases(std::function<bool(qor::ICanvas*)>) const override { }
    // The counts come before the delete because m_record is a member and goes with the object. The
    // view is not told, and its DetachRenderingArea writes through its screen pointer, so the view
    // has to be detached first.
    void Release() override
    {
        ++m_record->releases;
        m_record->releasesOffGui += OnGuiThread() ? 0 : 1;
        delete this;
    }

    // Not owned; set and cleared by the view's attach and detach. While it is null, Render reads
    // the host's settings but draws nothing.
    RecordingMapView* m_view = nullptr;

private:
    std::shared_ptr<QmlMapRecord> m_record;
    qor::Listener<qor::IOpenGLContext> m_host;
};

// Words of the recorded calls.
template <class... T> std::string CallText(const T&... parts)
{
    // The stream's default format applies: a bool prints as 1 or 0 and a floating-point number
    // with at most six significant digits, so 45.123456 reads "45.1235". Expected strings in tests
    // have to be written the same way.
    std::ostringstream text;
    // Empty for the first part and a space from then on, so no blank leads or trails:
    // "SetViewAngle", 30.0 and true give "SetViewAngle 30 1".
    const char* gap = "";
    ((text << gap << parts, gap = " "), ...);
    return text.str();
}

// Joined by a comma with no space, so a point stays one word within a recorded call.
inline std::string PointText(const qor::XyType<int>& point)
{
    return std::to_string(point.x) + "," + std::to_string(point.y);
}

// A null pointer means the caller passed no angle, which differs from passing 0: the first reads
// "none", the second "0".
inline std::string AngleText(const double* angle)
{
    return angle ? CallText(*angle) : "none";
}

// The map view's preferences and following preferences over a record: angles are kept within their
// limits, as the engine keeps them.
class RecordingViewPreferences : public qor::IMapViewPreferences, public qor::IFollowPositionPreferences {
public:
    explicit RecordingViewPreferences(std::shared_ptr<QmlMapRecord> record) : m_record(std::move(record)) { }
    double GetViewAngle() const override { return m_record->viewAngle; }
    double GetMinViewAngle() const override { return m_record->minViewAngle; }
    double GetMaxViewAngle() const override { return m_record->maxViewAngle; }
    void SetViewAngle(double angle, bool animated) override
    {
        // The angle is recorded as asked, before it is limited. With the default limits 0 and 90,
        // asking for 120 records 120 and stores 90.
        m_record->Add(CallText("SetViewAngle", angle, animated));
        m_record->viewAngle = std::min(std::max(angle, m_record->minViewAngle), m_record->maxViewAngle);
    }
    double GetRotationAngle() const override { return m_record->rotationAngle; }
    // Stored as given, neither limited nor wrapped: 370 is read back as 370.
    void SetRotationAngle(double angle) override
    {
        m_record->Add(CallText("SetRotationAngle", angle));
        m_record->rotationAngle = angle;
    }
    int EnableTouchGestures(int gestures, bool enable) override
    {
        m_record->Add(CallText("EnableTouchGestures", gestures, enable));
        // Only the given bits change: a mask of 5 becomes 7 when 2 is enabled, and 4 when 1 is
        // disabled. With a failing result the call is still recorded but the mask stays.
        if (m_record->result == 0)
            m_record->gestures = enable ? m_record->gestures | gestures : m_record->gestures & ~gestures;
        return m_record->result;
    }
    int GetTouchGesturesStates() const override { return m_record->gestures; }
    // Replaces the whole mask, where EnableTouchGestures touches only the bits it is given.
    int SetTouchGesturesStates(int states) override
    {
        m_record->Add(CallText("SetTouchGesturesStates", states));
        if (m_record->result == 0)
            m_record->gestures = states;
        return m_record->result;
    }
    qor::ILandmarkStoresCollection* LandmarkStores() override { return nullptr; }
    qor::IMapViewRouteCollection* RoutesCollection() override { return nullptr; }
    qor::IMapViewPathCollection* PathCollection() override { return nullptr; }
    qor::IMapViewMarkerCollections* MarkerCollections() override { return nullptr; }
    // One object serves both interfaces, so the follow settings end up in the same record as the
    // view's.
    qor::IFollowPositionPreferences* GetFollowPositionPreferences() override { return this; }

    int SetCameraFocus(const qor::XyType<float>& focus) override
    {
        m_record->Add(CallText("SetCameraFocus", focus.x, focus.y));
        m_record->cameraFocus = focus;
        return m_record->result;
    }
    qor::XyType<float> GetCameraFocus() const override { return m_record->cameraFocus; }
    // Recorded only: the record's zoom levels do not change.
    void SetFollowPositionZoomLevel(int zoomLevel, int durationMs) override
    {
        m_record->Add(CallText("SetFollowPositionZoomLevel", zoomLevel, durationMs));
    }

private:
    std::shared_ptr<QmlMapRecord> m_record;
};

// An instruction known by its id, of no route.
class FakeRouteInstruction : public qorImpl::CRouteInstruction {
public:
    explicit FakeRouteInstruction(int id = 0) : m_Id(id) { }
    int Assign(const qor::IRouteInstruction& other) override
    {
        // Assigning from an instruction of another class gives id 0, the same as a default-made
        // one.
        const auto* fake = dynamic_cast<const FakeRouteInstruction*>(&other);
        m_Id = fake ? fake->m_Id : 0;
        return 0;
    }
    int getPointerManagement() const override { return 1; }
    int m_Id;
};

// The default scene's position tracker while it lives, shown by every camera at zoomFactor.
class DefaultTrackerDouble {
public:
    // The object is given its own handle in the constructor's body, because the shared pointer it
    // needs exists only after m_handle is initialized.
    DefaultTrackerDouble() : m_handle(std::make_shared<qor::MapSceneObject>(new Tracker(this), qor::AdoptTag{}, nullptr))
    {
        m_handle->get()->SetApiHandle(m_handle);
        QmlSdk().m_Scenes.defaultTracker = m_handle->get();
    }
    // Runs before m_handle is destroyed, so the SDK drops its plain pointer while the tracker
    // still exists. It goes back to null and not to an earlier tracker, so these doubles cannot be
    // nested.
    ~DefaultTrackerDouble() { QmlSdk().m_Scenes.defaultTracker = nullptr; }
    // The tracker holds the address of its owner, and the destructor clears the SDK's pointer; a
    // copy would break both.
    DefaultTrackerDouble(const DefaultTrackerDouble&) = delete;
    DefaultTrackerDouble& operator=(const DefaultTrackerDouble&) = delete;

    // Read at each question, so a test may change it between two frames.
    double zoomFactor = 0.0;
    // How many times a camera has asked for the zoom factor.
    int asked = 0;

private:
    struct Tracker : FakeSceneObject {
        explicit Tracker(DefaultTrackerDouble* owner) : m_owner(owner) { }
        double GetTrackingObjectZoomFactor(const qor::ICamera*) override
        {
            ++m_owner->asked;
            return m_owner->zoomFactor;
        }
        DefaultTrackerDouble* m_owner;
    };
    std::shared_ptr<qor::MapSceneObject> m_handle;
};

// Made on the heap by the factory in UseQmlMapDoubles and ended by its own Release. Calls are
// recorded with their arguments, but progress listeners and position callbacks are only noted as
// present or absent, never run.
class RecordingMapView : public qor::IMapView {
public:
    RecordingMapView(std::shared_ptr<QmlMapRecord> record, qor::Listener<qor::IMapViewListener> listener)
        : m_record(std::move(record)), m_listener(std::move(listener)), m_preferences(m_record)
    {
    }
    int AttachRenderingArea(const qor::IScreen& screen, qor::RectType<float> area) override
    {
        ++m_record->attaches;
        // std::to_string writes six decimals, so an area of 1 by 1 reads "attach
        // 1.000000x1.000000".
        m_record->Add("attach " + std::to_string(area.width) + "x" + std::to_string(area.height));
        bool handles = false;
        // Asking for a handle can throw bad_weak_ptr; that is caught and leaves handles false, so
        // the record shows it and the attach goes on.
        try {
            handles = GetApiHandle() && screen.GetApiHandle();
        } catch (const std::bad_weak_ptr&) {
        }
        m_record->handlesAtAttach = handles;
        // The interface passes a const screen, yet the view has to set its m_view and ask it for
        // frames. A screen of another class gives null: nothing is linked, though the call still
        // returns 0.
        m_screen = const_cast<RecordingScreen*>(dynamic_cast<const RecordingScreen*>(&screen));
        if (m_screen)
            m_screen->m_view = this;
        return 0;
    }
    // Counts every call, also the one Release makes, so an explicit detach followed by a release
    // adds 2. The second finds m_screen null and has nothing to unlink.
    void DetachRenderingArea() override
    {
        ++m_record->detaches;
        if (m_screen)
            m_screen->m_view = nullptr;
        m_screen = nullptr;
    }
    int SetZoomLevel(const qor::XyType<int>& point, int zoomLevel, int duration) override
    {
        m_record->Add(CallText("SetZoomLevel", PointText(point), zoomLevel, duration));
        // The engine asks for the frame that shows it.
        if (m_screen)
            m_screen->NeedsRender();
        // Stored after the frame was asked for, and the call returns 0 whatever the record's
        // result holds.
        return m_record->zoomLevel = zoomLevel, 0;
    }
    int GetZoomLevel() const override { return m_record->zoomLevel; }
    qor::IMapViewPreferences* Preferences() override { return &m_preferences; }

    void SkipAnimation(bool jump) override
    {
        m_record->Add(CallText("SkipAnimation", jump));
        m_record->animating = false;
    }
    bool IsAnimationInProgress() const override { return m_record->animating; }
    int MaxZoomLevel() const override { return m_record->maxZoomLevel; }
    double MaxSlippyZoomLevel() const override { return m_record->maxSlippyZoomLevel; }
    // Kept apart from zoomLevel: setting one does not change the other, and unlike SetZoomLevel
    // this asks for no frame.
    int SetSlippyZoomLevel(const qor::XyType<int>& point, double zoomLevel, int durationMs) override
    {
        m_record->Add(CallText("SetSlippyZoomLevel", PointText(point), zoomLevel, durationMs));
        m_record->slippyZoomLevel = zoomLevel;
        return m_record->result;
    }
    double GetSlippyZoomLevel() const override { return m_record->slippyZoomLevel; }
    int StartFollowingPosition(qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                               int zoomLevel, double* viewAngle, int durationMs, qor::IMapSceneObject* object,
                               std::function<void(double&, std::tuple<double, double, double>&)> position) override
    {
        // With no object, listener, angle or callback, animation 0, zoom level -1 and duration 0,
        // the text is "StartFollowingPosition 0 nolistener -1 none 0 tracker nocallback".
        m_record->Add(CallText("StartFollowingPosition", static_cast<int>(animation), ListenerText(listener),
                               zoomLevel, AngleText(viewAngle), durationMs, object ? "object" : "tracker",
                               position ? "callback" : "nocallback"));
        // Set even when result reports a failure, so a test of a refused start should look at the
        // returned code.
        m_record->following = true;
        return m_record->result;
    }
    void StopFollowingPosition(bool restoreView) override
    {
        m_record->Add(CallText("StopFollowingPosition", restoreView));
        m_record->following = false;
    }
    int RestoreFollowingPosition(qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                                 int durationMs) override
    {
        m_record->Add(CallText("RestoreFollowingPosition", static_cast<int>(animation), ListenerText(listener),
                               durationMs));
        m_record->following = true;
        return m_record->result;
    }
    bool IsFollowingPosition(bool includeManuallyAdjusted) const override
    {
        // Passing false answers false even while following; the recorded state shows only when the
        // argument is true.
        return includeManuallyAdjusted && m_record->following;
    }
    // Areas by their kind, routes and instructions by the record's identity (the pointer's).
    int CenterOnArea(const qor::IGeographicArea& area, int zoomLevel, const qor::XyType<int>& point,
                     qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener, int durationMs) override
    {
        // Like the other centring calls, this leaves the record's camera fields alone: only the
        // text and the returned code tell that it ran.
        m_record->Add(CallText("CenterOnArea", static_cast<int>(area.Type()), zoomLevel, PointText(point),
                               static_cast<int>(animation), ListenerText(listener), durationMs));
        return m_record->result;
    }
    int CenterOnRouteInstruction(const qor::IRouteInstruction& instruction, const double* viewAngle, int zoomLevel,
                                 const qor::XyType<int>& point, qor::EAnimation animation,
                                 qor::Listener<qor::IProgressListener> listener, int durationMs) override
    {
        m_record->Add(CallText("CenterOnRouteInstruction", InstructionText(instruction),
                               AngleText(viewAngle), zoomLevel, PointText(point), static_cast<int>(animation),
                               ListenerText(listener), durationMs));
        return m_record->result;
    }
    int CenterOnRoute(const qor::IRoute& route, const qor::RectType<int>& area, qor::EAnimation animation,
                      qor::Listener<qor::IProgressListener> listener, int durationMs) override
    {
        m_record->Add(CallText("CenterOnRoute", RouteText(route), RectText(area), static_cast<int>(animation),
                               ListenerText(listener), durationMs));
        return m_record->result;
    }
    int CenterOnRoutes(const qor::IList<qor::IRoute>& routes, const qor::RectType<int>& area,
                       qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                       qor::ERouteDisplayMode mode, int durationMs) override
    {
        // Builds one bracketed word with commas and no spaces: routes 3, a missing one and 5 give
        // "[route3,null,route5]", an empty list "[]".
        std::string ids = "[";
        for (int i = 0; i < routes.GetCount(); ++i)
            ids += (i ? "," : "") + (routes.GetItem(i) ? RouteText(*routes.GetItem(i)) : std::string("null"));
        m_record->Add(CallText("CenterOnRoutes", ids + "]", RectText(area), static_cast<int>(animation),
                               ListenerText(listener), static_cast<int>(mode), durationMs));
        return m_record->result;
    }
    int CenterOnCoordinates(const qor::ICoordinates& coordinates, const double* mapAngle, const double* viewAngle,
                            int zoomLevel, const qor::XyType<int>& point, qor::EAnimation animation,
                            qor::Listener<qor::IProgressListener> listener, int durationMs) override
    {
        m_record->Add(CallText("CenterOnCoordinates", coordinates.GetLatitude(), coordinates.GetLongitude(),
                               AngleText(mapAngle), AngleText(viewAngle), zoomLevel, PointText(point),
                               static_cast<int>(animation), ListenerText(listener), durationMs));
        return m_record->result;
    }
    int CursorWgsPosition(qor::ICoordinates& out) const override
    {
        m_record->Add("CursorWgsPosition");
        // The coordinates are filled in even when result is a failure, so a caller that ignores
        // the code still sees them. The same holds for the other calls with an out argument.
        out.SetLatitude(m_record->cursorLatitude);
        out.SetLongitude(m_record->cursorLongitude);
        return m_record->result;
    }
    int GetCursorScreenPosition(qor::XyType<int>& out) const override
    {
        // Unlike CursorWgsPosition, this read leaves no entry in calls.
        out = m_record->cursor;
        return m_record->result;
    }
    int SetCursorScreenPosition(const qor::XyType<int>& point) override
    {
        m_record->Add(CallText("SetCursorScreenPosition", PointText(point)));
        m_record->cursor = point;
        return m_record->result;
    }
    // The point comes back as the coordinates (latitude x, longitude y).
    int TransformScreenToWgs(qor::ICoordinates& out, const qor::XyType<int>& point) const override
    {
        m_record->Add(CallText("TransformScreenToWgs", PointText(point)));
        out.SetLatitude(point.x);
        out.SetLongitude(point.y);
        return m_record->result;
    }
    int TransformWgsToScreen(qor::XyType<int>& out, const qor::ICoordinates& coordinates) const override
    {
        m_record->Add(CallText("TransformWgsToScreen", coordinates.GetLatitude(), coordinates.GetLongitude()));
        // The answer does not depend on the coordinates: a test sets wgsToScreen to the point it
        // wants back.
        out = m_record->wgsToScreen;
        return m_record->result;
    }
    // Null until a test sets m_routes; the list has to live as long as the view may be asked for
    // it.
    const qor::IList<qor::IRoute>* RoutesCursorSelection() const override { return m_routes; }
    // What RoutesCursorSelection answers (not owned).
    const qor::IList<qor::IRoute>* m_routes = nullptr;
    void Release() override
    {
        ++m_record->releases;
        m_record->releasesOffGui += OnGuiThread() ? 0 : 1;
        // Cleared so that a test checking the record does not reach a deleted view.
        m_record->view = nullptr;
        // Unlinks the screen before the view goes, so that a later Render finds no view and
        // returns early instead of calling Rendered on freed memory.
        DetachRenderingArea();
        delete this;
    }
    // Called by the screen at the end of a frame, on whichever thread renders. It reports complete
    // data and a still camera, and does nothing without a listener.
    void Rendered()
    {
        if (qor::IMapViewListener* listener = m_listener.getRawPointer())
            listener->onViewRendered(qor::EViewDataTransitionStatus_Complete,
                                     qor::EViewCameraTransitionStatus_Stationary);
    }
    // None of the doubles calls it; a test does, to announce a changed selection, usually after
    // setting m_routes.
    void SelectionUpdated()
    {
        if (qor::IMapViewListener* listener = m_listener.getRawPointer())
            listener->onCursorSelectionUpdated();
    }

private:
    static std::string ListenerText(const qor::Listener<qor::IProgressListener>& listener)
    {
        return listener.getRawPointer() ? "listener" : "nolistener";
    }
    static std::string RectText(const qor::RectType<int>& rect)
    {
        return CallText(rect.x, rect.y, rect.width, rect.height);
    }
    static std::string InstructionText(const qor::IRouteInstruction& instruction)
    {
        // Only the fakes carry an id: number 3 reads "instruction3", any other class plain
        // "instruction".
        const auto* fake = dynamic_cast<const FakeRouteInstruction*>(&instruction);
        return fake ? "instruction" + std::to_string(fake->m_Id) : "instruction";
    }
    // A test route's id.
    static std::string RouteText(const qor::IRoute& route)
    {
        const auto* fake = dynamic_cast<const FakeRoute*>(&route);
        return fake ? "route" + std::to_string(fake->m_Id) : "route";
    }

    // Declared before m_preferences on purpose: members are initialized in this order, and the
    // preferences copy this pointer.
    std::shared_ptr<QmlMapRecord> m_record;
    qor::Listener<qor::IMapViewListener> m_listener;
    // Not owned; null before an attach, after a detach, and when the attached screen is of another
    // class.
    RecordingScreen* m_screen = nullptr;
    RecordingViewPreferences m_preferences;
};

// Defined after both classes because it calls into RecordingMapView, which is only declared where
// RecordingScreen is written.
inline int RecordingScreen::Render()
{
    ++m_record->renders;
    m_record->renderThreadCalls += OnGuiThread() ? 0 : 1;
    qor::IOpenGLContext* host = m_host.getRawPointer();
    m_record->encoding = host->encoding();
    m_record->dpi = host->getDpi();
    m_record->pixelRatio = host->getPixelRatio();
    // Reset for each frame, since the loop only adds bits. Capability c sets bit c, so having just
    // 0 and 3 gives 9.
    m_record->capabilities = 0;
    for (int c = 0; c < 8; ++c)
        m_record->capabilities |= host->getCapability(static_cast<qor::ECapability>(c)) ? 1 << c : 0;
    // The settings above are recorded even without a view; the context is not made current and no
    // listener is told.
    if (!m_view)
        return 0;
    // When the context cannot be made current the frame ends here: nothing is drawn and the
    // listener hears nothing.
    if (!host->makeCurrent())
        return -1;
    // With no current Qt context the drawing is skipped and the attachment fields keep their
    // values, but the frame is still reported below.
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        // GL's rows run bottom-up, as the engine draws them: the last rows are the picture's top.
        QOpenGLExtraFunctions* gl = context->extraFunctions();
        gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &m_record->stencilType);
        gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &m_record->colourType);
        // The format can be read only from a bound texture, so the attachment is bound for the
        // question and the former binding put back, leaving the host's state as it was.
        GLint texture = 0, bound = 0;
        gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &m_record->colourFormat);
        gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        const qor::RectType<int> view = host->viewport();
        const float ratio = host->getPixelRatio();
        // The viewport is in logical units and GL wants pixels, with fractions cut off: 200 by 101
        // at a ratio of 1.5 becomes 300 by 151.
        const int width = static_cast<int>(view.width * ratio), height = static_cast<int>(view.height * ratio);
        gl->glViewport(0, 0, width, height);
        gl->glClearColor(0.f, 0.f, 1.f, 1.f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        // glClear ignores the viewport but obeys the scissor box, so the box is what keeps the red
        // to one half.
        gl->glEnable(GL_SCISSOR_TEST);
        // The odd row goes to the red half: at height 151 the box starts at row 75 and covers 76
        // rows, leaving no gap and no overlap.
        gl->glScissor(0, height / 2, width, height - height / 2);
        gl->glClearColor(1.f, 0.f, 0.f, 1.f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        // Left on, the box would clip whatever is drawn next in this context.
        gl->glDisable(GL_SCISSOR_TEST);
    }
    // Released before the listener is told, so its code does not run with the context still held
    // by this frame.
    host->doneCurrent();
    m_view->Rendered();
    return 0;
}

// Makes the test SDK produce the doubles over record; with refuseView no map view is made.
inline void UseQmlMapDoubles(const std::shared_ptr<QmlMapRecord>& record, bool refuseView = false)
{
    // The lambdas hold the record by shared pointer, so it lives at least as long as the SDK keeps
    // these factories.
    QmlSdk().m_ProduceScreen = [record](qor::IScreen*& out, const qor::Listener<qor::IOpenGLContext>& host) {
        out = new RecordingScreen(record, host);
        return 0;
    };
    QmlSdk().m_ProduceMapView = [record, refuseView](qor::IMapView*& out,
                                                     const qor::Listener<qor::IMapViewListener>& listener, int kind) {
        // Cleared first, so a refused view leaves the caller with null and not with an old
        // pointer.
        out = nullptr;
        if (refuseView || kind != 1)
            return -14;
        // The record points to the newest view without owning it; the view's Release sets the
        // pointer back to null.
        out = record->view = new RecordingMapView(record, listener);
        return 0;
    };
}

} // namespace qortest
