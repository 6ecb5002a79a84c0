#pragma once
// The touch controller of one view: turns the view's pointer presses, moves, releases and cancels
// into taps, double taps, long presses, pans, swipes, zoom drags and the two-finger gestures, and
// reports them to its observers in registration order. Times are camera time (CameraUtils), every
// distance threshold is in millimetres through the view's pix2mm. Runs on the input thread; the
// pointer timers and delayed deletions are single shots on the main timer of that thread.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Utils/NoticeWalk.h>
#include <Sphere/ITouchControllerObserver.h>
#include <Sphere/IViewTouchController.h>
#include <Sphere/TTchEvt.h>

class CTouchController : public pzAlloc {
public:
    // The state of one pointer.
    enum e1PtrMode : int32 {
        e1None = 0,
        e1Down = 1,
        e1Moving = 2,
        // A pan step was just recorded (back to e1Moving once reported).
        e1Moved = 3,
        e1MoveUp = 4,
        // Held 500 ms without moving.
        e1LongDown = 5,
        e1LongMoving = 6,
        e1LongMoved = 7,
        e1LongMoveUp = 8,
        e1LongUp = 9,
        // Released after a short press, waiting for a second tap.
        e1TapUp = 10,
        e1SecondDown = 11,
        // Moving after the second press: the one-finger zoom drag.
        e1TouchMoving = 12,
        e1TouchMoved = 13,
        e1TouchMoveUp = 14,
        e1SecondLongDown = 15,
        e1SecondLongMoving = 16,
        e1SecondLongMoved = 17,
        e1SecondLongMoveUp = 18,
        e1DoubleTouch = 19,
        e1SecondLongUp = 20,
        // A single tap, confirmed because no second press came.
        e1Touch = 21,
        e1Cancelled = 22,
    };

    // What two fingers do together. The "Moved" modes mark a step just recorded and fall back to
    // the steady mode after reporting, so that the next step differs again.
    enum e2PtrMode : int32 {
        e2None = 0,
        e2BothDown = 1,
        // The changed finger pressed, the other moving.
        e2DownMoving = 2,
        // One finger moving, the other standing; not yet classified.
        e2OneMoving = 3,
        e2OneMoved = 4,
        // Both moving; not yet classified.
        e2BothMoving = 5,
        e2BothMoved = 6,
        // A finger left the gesture (back to e2None).
        e2PointerUp = 7,
        e2Shove = 8,
        e2ShoveMoved = 9,
        e2Pinch = 10,
        e2PinchMoved = 11,
        e2Rotate = 12,
        e2RotateMoved = 13,
    };

    class CPtr;

    // A pointer record's single-shot timer on the main timer.
    class CPtrTimer : public pz::EmulTimer {
    public:
        CPtrTimer() : pz::EmulTimer(nullptr) {}
        // Remembers the record and starts (or restarts) a single shot of ms.
        void StartTimer(unsigned int ms, pz::shared_ptr<CPtr> record);
        void StopTimer();
        // Stops the timer, then runs the record's timer decision.
        void TimerEvent() override;

    private:
        CPtr* m_pPtr = nullptr;
    };

    // One pointer, finger or mouse, with its short trail of positions. Only its controller writes
    // it; the fields are open to the controller's dispatch and the two-pointer classification.
    class CPtr : public pz::enable_shared_from_this<CPtr>, public pzAlloc {
    public:
        using THistory = pz::deque<pz::pair<unsigned long, pz::Vec2<int>>>;

        CPtr(CTouchController* controller, long key) : m_key(key), m_pController(controller) {}
        // Cancels the pending delayed deletion and stops the timer.
        ~CPtr();
        CPtr(const CPtr&) = delete;
        CPtr& operator=(const CPtr&) = delete;

        // --- movement history ---
        // Appends, then drops the entries more than 2000 ms older than time.
        void UpdateMovHistory(unsigned long time, const pz::Vec2<int>& position);
        // The newest position; the down position when the history is empty.
        pz::Vec2<int> GetCurrentPosition() const;
        // 0: the second newest position; otherwise the oldest within windowMs of the newest.
        pz::Vec2<int> GetPrevPosition(int windowMs) const;
        // Mean of the positions within windowMs of the newest; spanMs their time span.
        pz::Vec2<int> GetAveragePosition(int windowMs, int& spanMs) const;
        // The millimetres a sample must move from the newest entry to be recorded: 0 while
        // samples come within 33 ms, 1 after a pause.
        unsigned MoveThreshold(unsigned long now) const;
        // Speed in mm/s over the last windowMs (0 when stale, or when its samples span less than
        // 5 mm); displacement: the newest position minus the one about 200 ms before it.
        double GetSpeedMMPerSec(int windowMs, int& spanMs, pz::Vec2<int>& displacement) const;
        // Not within 300 ms after a two-finger release, and only while still moving (the newest
        // entry at most 33 ms old).
        bool OKToSwipe(unsigned long now) const;

        // --- one-pointer state machine ---
        void CalculateNew1PtrMode(TTchEvt event, const pz::Vec2<int>& position);
        void OnNew1PtrMode() const;
        void OnNewTimeEvent();
        // The after-report step: steps back to steady modes, ended gestures released or removed.
        void Clean();
        // Both remove the table entry under the record's current key, if it still holds this record.
        void Delete();
        void DelayedDelete();
        void OnSwipe() const;
        void StopSwipe() const;
        void OnPinchSwipe(pz::Vec2<int> previousL, pz::Vec2<int> previousH, pz::Vec2<int> currentL,
                          pz::Vec2<int> currentH) const;

        e1PtrMode m_mode = e1None;
        long m_key;
        unsigned long m_downTime = 0;
        unsigned long m_moveStartTime = 0;
        // 0 while pressed.
        unsigned long m_upTime = 0;
        unsigned long m_firstReleaseTime = 0;
        unsigned long m_touchTime = 0;
        // 0 when there was no second press.
        unsigned long m_secondDownTime = 0;
        unsigned long m_doubleTouchTime = 0;
        unsigned long m_longDownTime = 0;
        unsigned long m_longReleaseTime = 0;
        pz::Vec2<int> m_downPosition{0, 0};
        THistory m_movHistory;
        CPtrTimer m_timer;
        // Null once the controller has gone.
        CTouchController* m_pController;

    private:
        double Dist(const pz::Vec2<int>& a, const pz::Vec2<int>& b) const;
        // The press position divided by the pixel factor.
        pz::Vec2<int> ScaledDownPosition() const;
        void RecordStart(unsigned long now, const pz::Vec2<int>& position);
        void StartTimer(unsigned int ms);
        // Moves the record to the next odd key.
        void Release();
        void RemoveFromTable();
    };

    // The current two-pointer mode.
    class C2Ptr {
    public:
        // The after-report step: a "Moved" mode back to its steady mode, e2PointerUp to e2None.
        void Clean();

        e2PtrMode m_mode = e2None;
    };

    using TPtrTable = pz::map<long, pz::shared_ptr<CPtr>>;

    // A non-null observer becomes the first entry of the list.
    CTouchController(IViewTouchController* view, ITouchControllerObserver* observer);
    // After a resize: takes the pointer table and the observers away from previous (left empty),
    // so that gestures in progress go on; the two-pointer state and pixel factor start afresh.
    CTouchController(IViewTouchController* view, CTouchController& previous);
    ~CTouchController();
    CTouchController(const CTouchController&) = delete;
    CTouchController& operator=(const CTouchController&) = delete;

    // The entry point of every press, move, release and cancel; events of unknown pointers are
    // ignored. The mouse is pointer -231.
    void OnNewInputEvent(TTchEvt event, long pointerId, int x, int y);
    // The same observer may be registered twice; null is ignored.
    void RegisterTouchEventListener(ITouchControllerObserver* observer);
    // Removes every occurrence.
    void UnregisterTouchEventListener(ITouchControllerObserver* observer);
    // Tap positions are divided by it: a factor that is not a positive finite number is refused
    // and the previous one kept.
    void SetPixelFactor(double factor);
    double GetPixelFactor() const { return m_pixelFactor; }
    // The view's pix2mm; 0.0 without a view.
    double Pix2mm(int pixels) const;
    // Live pointers (even keys).
    std::size_t GetPointerCount() const;
    bool DidMove(pz::shared_ptr<const CPtr> record) const;
    // The square root of the squared distance, the sum formed in 32-bit integers.
    double CalculateDist(pz::Vec2<int> a, pz::Vec2<int> b) const;
    // pix2mm of the truncated distance reaches millimetres.
    bool DistBiggerThanThreshold(pz::Vec2<int> a, pz::Vec2<int> b, float millimetres) const;
    // The dispatch after a record changed mode.
    void ProcessPtrModeChange(TTchEvt event, pz::shared_ptr<CPtr> record);

    // --- two-pointer gestures ---
    // The record of the highest key other than record's, live or released; empty when alone.
    pz::shared_ptr<CPtr> GetSecondPtr(pz::shared_ptr<const CPtr> record) const;
    e2PtrMode CalculateNew2PtrDwnMode(pz::shared_ptr<const CPtr> changed, pz::shared_ptr<const CPtr> other);
    e2PtrMode DetermineState(e2PtrMode candidate, pz::shared_ptr<const CPtr> changed, pz::shared_ptr<const CPtr> other,
                             bool& oneFingerDecision) const;
    void OnNew2PtrMode(e2PtrMode mode, pz::shared_ptr<const CPtr> changed, pz::shared_ptr<CPtr> other);

    // Read-outs for the view and its tests.
    const TPtrTable& GetPointerTable() const { return m_ptrs; }
    const pz::vector<ITouchControllerObserver*>& GetObservers() const { return m_observers; }
    e2PtrMode Get2PtrMode() const { return m_2Ptr.m_mode; }
    e2PtrMode GetEnded2PtrMode() const { return m_ended2PtrMode; }
    unsigned long Get2PtrReleaseTime() const { return m_2PtrReleaseTime; }
    bool GetOneFingerDecision() const { return m_bOneFingerDecision; }
    long GetNextReleaseKey() const { return m_nextReleaseKey; }

private:
    // Calls f on each observer in list order; an observer may unregister itself or another
    // meanwhile, and every one still registered hears the notice once.
    template <class F> void Notify(F f) const
    {
        m_notices.Walk(m_observers, [&f](ITouchControllerObserver* o) {
            if (o)
                f(o);
        });
    }
    void SecondPtrStep(const pz::shared_ptr<CPtr>& record);
    void PairStep(const pz::shared_ptr<CPtr>& record);
    // A released record near p, pressed again within 600 ms, taken over under key.
    bool TakeOverReleased(long key, const pz::Vec2<int>& p, unsigned long now);

    IViewTouchController* m_pView;
    ITouchControllerObserver* m_pFirstObserver;
    TPtrTable m_ptrs;
    // Released records take odd keys, so they never meet the even keys 2 * id of live pointers.
    long m_nextReleaseKey = 1;
    C2Ptr m_2Ptr;
    e2PtrMode m_ended2PtrMode = e2None;
    unsigned long m_2PtrReleaseTime = 0;
    // The current two-pointer mode was decided while one finger stood still.
    bool m_bOneFingerDecision = false;
    pz::vector<ITouchControllerObserver*> m_observers;
    // The notices under way over m_observers, told of each removal.
    mutable pz::NoticeWalks m_notices;
    double m_pixelFactor = 1.0;
};
