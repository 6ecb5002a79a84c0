// The touch controller: pointer records, the one-pointer state machine, its timers and the
// dispatch between one- and two-pointer reporting.
#include <Sphere/CameraUtils.h>
#include <Sphere/TouchHandler.h>

#include <Platform/Math/SaturatingCast.h>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// The delayed deletions are named after this source in the timer tracker.
const char kTouchHandlerSource[] = "Src/Sphere/Src/TouchHandler";
// A released record stays for a double tap or a new press nearby this long.
constexpr unsigned long kTouchReuseMs = 600;
// Counted from clean-up, not from the release: a single tap is confirmed 400 ms after its release,
// so its record goes about 1000 ms after it, though TakeOverReleased stops accepting it after 600.
constexpr unsigned int kTouchDeleteDelayMs = 600;
constexpr unsigned int kTouchLongPressMs = 500;
constexpr unsigned int kTouchTapWaitMs = 400;
constexpr unsigned long kTouchSecondTapMs = 400;
constexpr double kTouchPanStartMM = 1.5;
constexpr double kTouchZoomDragStartMM = 3.0;
constexpr double kTouchSecondTapMM = 10.0;
// Single precision on purpose: the zoom-drag step is 0.2f widened, 0.20000000298023224.
constexpr double kTouchZoomDragStepMM = static_cast<double>(0.2f);
// A pan's swipe needs this speed.
constexpr double kTouchSwipeMMPerSec = 50.0;
// No pan step is reported this soon after a finger left a two-finger gesture.
constexpr unsigned long kTouchAfterTwoFingersMs = 100;

// Pan steps (2, 3, 6, 7) and zoom-drag steps (12, 13, 16, 17).
bool IsPanStepMode(int mode) { return mode == 2 || mode == 3 || mode == 6 || mode == 7; }
bool IsZoomDragStepMode(int mode) { return mode == 12 || mode == 13 || mode == 16 || mode == 17; }
// Pointers that are down sit in the table at twice their id, so an even key marks a live record.
// Released records move to keys that advance by two and so keep their parity; the table scans
// below tell the two kinds apart by this alone.
bool IsEvenTouchKey(long key) { return key % 2 == 0; }

} // namespace

// --- the record's timer ---

void CTouchController::CPtrTimer::StartTimer(unsigned int ms, pz::shared_ptr<CPtr> record)
{
    // The timer belongs to the record, so it keeps a plain pointer; a shared one would make the
    // record keep itself alive.
    m_pPtr = record.get();
    // A record has one deadline at a time: the wait after a tap replaces the long-press deadline,
    // and a second press replaces that wait.
    if (IsRunning())
        Stop();
    (void)Start(ms, false, true);
}

void CTouchController::CPtrTimer::StopTimer() { Stop(); }

void CTouchController::CPtrTimer::TimerEvent()
{
    // Stopped before the dispatch, so that a timer started while the decision runs is not stopped
    // by this call.
    Stop();
    if (!m_pPtr)
        return;
    // The decision may end the record's gesture; the hold keeps it (and this timer) alive until
    // the decision returns.
    pz::shared_ptr<CPtr> hold = m_pPtr->shared_from_this();
    if (hold)
        hold->OnNewTimeEvent();
}

// --- the pointer record ---

CTouchController::CPtr::~CPtr()
{
    pz::EmulTimer::CancelSingleShot(static_cast<const void*>(this));
    m_timer.StopTimer();
}

double CTouchController::CPtr::Dist(const pz::Vec2<int>& a, const pz::Vec2<int>& b) const
{
    // Once the controller is gone the distance is 0, so none of the fixed movement thresholds can
    // be reached.
    return m_pController ? m_pController->Pix2mm(a.Distance(b)) : 0.0;
}

// Taps and long presses are reported in these scaled coordinates, while moves report unscaled
// ones. The casts cut toward zero: 301 at a factor of 2 becomes 150.
pz::Vec2<int> CTouchController::CPtr::ScaledDownPosition() const
{
    const double factor = m_pController ? m_pController->m_pixelFactor : 1.0;
    return pz::Vec2<int>(static_cast<int>(m_downPosition.x / factor), static_cast<int>(m_downPosition.y / factor));
}

// Enters the press point before the current one, so that the first reported step can start where
// the finger came down and not where it crossed the threshold.
void CTouchController::CPtr::RecordStart(unsigned long now, const pz::Vec2<int>& position)
{
    UpdateMovHistory(m_downTime, m_downPosition);
    UpdateMovHistory(now, position);
}

void CTouchController::CPtr::StartTimer(unsigned int ms)
{
    pz::shared_ptr<CPtr> self = shared_from_this();
    if (self)
        m_timer.StartTimer(ms, self);
}

// Advances the record by one event. An event that does not fit the current mode leaves it
// unchanged, and the caller then reports nothing. The moved and up modes last for one dispatch:
// Clean turns them back into a resting mode or retires the record before the next event arrives.
void CTouchController::CPtr::CalculateNew1PtrMode(TTchEvt event, const pz::Vec2<int>& p)
{
    const unsigned long now = CameraUtils::GetTime();
    if (event == eTchCancel) {
        m_mode = e1Cancelled;
        return;
    }
    if (event == eTchDown)
        m_upTime = 0;
    else if (event == eTchUp)
        m_upTime = now;
    const bool press = event == eTchDown, move = event == eTchMove, release = event == eTchUp;
    switch (m_mode) {
    case e1None:
        if (press) {
            m_mode = e1Down;
            m_downTime = now;
            m_downPosition = p;
            StartTimer(kTouchLongPressMs);
        }
        break;
    case e1Down:
        if (move && Dist(m_downPosition, p) >= kTouchPanStartMM) {
            // The long-press timer is left running here; when it fires, OnNewTimeEvent finds a
            // mode it does not handle and returns.
            m_mode = e1Moving;
            m_moveStartTime = now;
            RecordStart(now, p);
        } else if (release) {
            m_mode = e1TapUp;
            m_firstReleaseTime = now;
            StartTimer(kTouchTapWaitMs);
        }
        break;
    case e1Moving:
    case e1LongMoving:
        // Measured from the last recorded point, not the last event, so jitter below the threshold
        // is dropped while a slow drag still adds up to a step.
        if (move && !m_movHistory.empty() &&
            Dist(m_movHistory.back().second, p) >= static_cast<double>(MoveThreshold(now))) {
            m_mode = m_mode == e1Moving ? e1Moved : e1LongMoved;
            UpdateMovHistory(now, p);
        } else if (release) {
            m_mode = m_mode == e1Moving ? e1MoveUp : e1LongMoveUp;
        }
        break;
    case e1LongDown:
        if (move && Dist(m_downPosition, p) >= kTouchPanStartMM) {
            m_mode = e1LongMoving;
            RecordStart(now, p);
        } else if (release) {
            m_mode = e1LongUp;
            m_longReleaseTime = now;
        }
        break;
    case e1TapUp:
        if (press) {
            // The time runs from the first press, not its release. After a press at 1000 and a
            // release at 1100, a press at 1390 is a second tap, but one at 1450 starts a new press
            // although the tap wait lasts until 1500.
            if (now - m_downTime <= kTouchSecondTapMs && Dist(m_downPosition, p) < kTouchSecondTapMM) {
                m_mode = e1SecondDown;
                m_secondDownTime = now;
            } else {
                m_mode = e1Down;
                m_downTime = now;
                m_downPosition = p;
            }
            StartTimer(kTouchLongPressMs);
        }
        break;
    case e1SecondDown:
        // The press point is still the first tap's, so the drag is measured from there.
        if (move && Dist(m_downPosition, p) >= kTouchZoomDragStartMM) {
            m_mode = e1TouchMoving;
            RecordStart(now, p);
        } else if (release) {
            m_mode = e1DoubleTouch;
            m_doubleTouchTime = now;
        }
        break;
    case e1TouchMoving:
    case e1SecondLongMoving:
        if (move && !m_movHistory.empty() && Dist(m_movHistory.back().second, p) >= kTouchZoomDragStepMM) {
            m_mode = m_mode == e1TouchMoving ? e1TouchMoved : e1SecondLongMoved;
            UpdateMovHistory(now, p);
        } else if (release) {
            m_mode = m_mode == e1TouchMoving ? e1TouchMoveUp : e1SecondLongMoveUp;
        }
        break;
    case e1SecondLongDown:
        if (move && Dist(m_downPosition, p) >= kTouchPanStartMM) {
            m_mode = e1SecondLongMoving;
            RecordStart(now, p);
        } else if (release) {
            m_mode = e1SecondLongUp;
        }
        break;
    default:
        break;
    }
}

// Turns waiting into a tap or a long press. Mode and elapsed time are both checked again, because
// the gesture may have moved on since the timer was started: a pan begun after 200 ms is no longer
// e1Down at 500 ms. No input event follows a timer, so the change is dispatched from here.
void CTouchController::CPtr::OnNewTimeEvent()
{
    const unsigned long now = CameraUtils::GetTime();
    if (m_mode == e1TapUp && now - m_firstReleaseTime >= kTouchTapWaitMs) {
        m_mode = e1Touch;
        m_touchTime = now;
    } else if (m_mode == e1SecondDown && now - m_secondDownTime >= kTouchLongPressMs) {
        m_mode = e1SecondLongDown;
    } else if (m_mode == e1Down && now - m_downTime >= kTouchLongPressMs) {
        m_mode = e1LongDown;
        m_longDownTime = now;
    } else {
        return;
    }
    pz::shared_ptr<CPtr> self = shared_from_this();
    if (self && m_pController)
        m_pController->ProcessPtrModeChange(eTchTimer, self);
}

void CTouchController::CPtr::StopSwipe() const
{
    if (m_pController)
        m_pController->Notify([](ITouchControllerObserver* o) { o->StopSwipe(); });
}

void CTouchController::CPtr::OnSwipe() const
{
    if (!m_pController || !OKToSwipe(CameraUtils::GetTime()))
        return;
    int span = 0;
    pz::Vec2<int> displacement;
    const double speed = GetSpeedMMPerSec(100, span, displacement);
    if (speed > kTouchSwipeMMPerSec)
        m_pController->Notify([&](ITouchControllerObserver* o) { o->OnSwipe(displacement.x, displacement.y, speed); });
}

// Reports the mode just entered to the observers. A mode without a branch is silent: e1TapUp
// reports nothing, since a second press may still follow, and the tap is announced when the timer
// has made it e1Touch.
void CTouchController::CPtr::OnNew1PtrMode() const
{
    if (!m_pController)
        return;
    const CTouchController& c = *m_pController;
    const int mode = m_mode;
    if (mode == e1Down || mode == e1SecondDown) {
        StopSwipe();
    } else if (IsPanStepMode(mode)) {
        const unsigned long now = CameraUtils::GetTime();
        // The first comparison protects the unsigned subtraction, which would wrap to a huge value
        // and pass if the clock read earlier than the release. The limit is strict: a step exactly
        // 100 ms after the release is still dropped.
        if (now >= c.m_2PtrReleaseTime && now - c.m_2PtrReleaseTime > kTouchAfterTwoFingersMs &&
            m_movHistory.size() >= 2) {
            const pz::Vec2<int> previous = GetPrevPosition(0), current = GetCurrentPosition();
            c.Notify([&](ITouchControllerObserver* o) { o->OnMove(m_downPosition, previous, current); });
        }
    } else if (mode == e1MoveUp || mode == e1LongMoveUp) {
        OnSwipe();
    } else if (mode == e1LongDown) {
        const pz::Vec2<int> at = ScaledDownPosition();
        c.Notify([&](ITouchControllerObserver* o) { o->OnLongDown(at); });
    } else if (IsZoomDragStepMode(mode)) {
        if (m_movHistory.size() >= 2) {
            const pz::Vec2<int> previous = GetPrevPosition(0), current = GetCurrentPosition();
            c.Notify([&](ITouchControllerObserver* o) { o->OnTouchMove(previous, current); });
        }
    } else if (mode == e1DoubleTouch) {
        const pz::Vec2<int> at = ScaledDownPosition();
        c.Notify([&](ITouchControllerObserver* o) { o->OnDoubleTouch(at); });
    } else if (mode == e1Touch) {
        const pz::Vec2<int> at = ScaledDownPosition();
        c.Notify([&](ITouchControllerObserver* o) { o->OnTouch(at); });
    }
}

// Moves the record from its pointer's key to a release key, which frees the even key for the next
// press with the same pointer id and takes the record out of the live count.
void CTouchController::CPtr::Release()
{
    if (!m_pController)
        return;
    CTouchController& c = *m_pController;
    pz::shared_ptr<CPtr> self = shared_from_this();
    const long key = c.m_nextReleaseKey;
    c.m_nextReleaseKey += 2;
    // Must run before m_key changes, since it looks the record up by that key. The shared pointer
    // taken above keeps the record alive while the table does not hold it.
    RemoveFromTable();
    m_key = key;
    c.m_ptrs[key] = self;
}

void CTouchController::CPtr::RemoveFromTable()
{
    if (!m_pController)
        return;
    TPtrTable& table = m_pController->m_ptrs;
    TPtrTable::iterator found = table.find(m_key);
    // The key may meanwhile hold a newer record of the same pointer: that one stays.
    if (found != table.end() && found->second.get() == this)
        table.erase(found);
}

void CTouchController::CPtr::Delete() { RemoveFromTable(); }

void CTouchController::CPtr::DelayedDelete() { RemoveFromTable(); }

// Runs after the reports, which read the short-lived modes that are replaced here. Steps fall back
// to their moving mode, finished drags leave the table at once, and finished taps stay under a
// release key for a while.
void CTouchController::CPtr::Clean()
{
    switch (m_mode) {
    case e1Moved:
        // Without this the next move would meet a mode that CalculateNew1PtrMode does not handle,
        // and the pan would end after one step.
        m_mode = e1Moving;
        break;
    case e1LongMoved:
        m_mode = e1LongMoving;
        break;
    case e1TouchMoved:
        m_mode = e1TouchMoving;
        break;
    case e1SecondLongMoved:
        m_mode = e1SecondLongMoving;
        break;
    case e1MoveUp:
    case e1LongMoveUp:
    case e1TouchMoveUp:
    case e1SecondLongMoveUp:
        // A finished drag is dropped immediately, so a press soon afterwards cannot take it over
        // as the first half of a double tap.
        m_movHistory.clear();
        m_mode = e1None;
        RemoveFromTable();
        break;
    case e1TapUp:
        // Its 400 ms timer keeps running and confirms the tap.
        Release();
        break;
    case e1LongUp:
    case e1DoubleTouch:
    case e1SecondLongUp:
    case e1Touch: {
        m_movHistory.clear();
        // A confirmed tap is released twice, once at e1TapUp and again here at e1Touch; the second
        // time it just moves on to the next release key.
        Release();
        // Through a weak reference: a record gone before the shot is due leaves it nothing to do
        // (and its destructor cancels the shot anyway).
        pz::weak_ptr<CPtr> weak = weak_from_this();
        const pz::procedure<void> deletion([weak] {
            if (pz::shared_ptr<CPtr> self = weak.lock())
                self->DelayedDelete();
        });
        (void)pz::EmulTimer::SingleShot(kTouchDeleteDelayMs,
                                        pz::EmulTimer::TSingleShotProc(deletion, static_cast<const void*>(this)),
                                        nullptr, kTouchHandlerSource, __LINE__);
        break;
    }
    case e1Cancelled:
        Delete();
        break;
    default:
        break;
    }
}

// Resets the pair's moved modes in the same way. PairStep reports when the new mode differs from
// the stored one, so a further moved step has to find the moving mode here to be reported.
void CTouchController::C2Ptr::Clean()
{
    switch (m_mode) {
    case e2OneMoved:
        m_mode = e2OneMoving;
        break;
    case e2BothMoved:
        m_mode = e2BothMoving;
        break;
    case e2PointerUp:
        m_mode = e2None;
        break;
    case e2ShoveMoved:
        m_mode = e2Shove;
        break;
    case e2PinchMoved:
        m_mode = e2Pinch;
        break;
    case e2RotateMoved:
        m_mode = e2Rotate;
        break;
    default:
        break;
    }
}

// --- the controller ---

CTouchController::CTouchController(IViewTouchController* view, ITouchControllerObserver* observer)
    : m_pView(view), m_pFirstObserver(observer)
{
    if (observer)
        m_observers.push_back(observer);
}

CTouchController::CTouchController(IViewTouchController* view, CTouchController& previous)
    : m_pView(view), m_pFirstObserver(previous.m_pFirstObserver), m_ptrs(std::move(previous.m_ptrs)),
      m_nextReleaseKey(previous.m_nextReleaseKey)
{
    // A moved-from table may only be moved into: the previous controller gets a fresh empty one.
    previous.m_ptrs = TPtrTable();
    // The new list is still empty, so the swap also leaves the previous controller without
    // observers.
    m_observers.swap(previous.m_observers);
    previous.m_pFirstObserver = nullptr;
    // Records call back through this pointer, from their timers as well. Redirecting it lets a
    // gesture under way continue with the new controller.
    for (TPtrTable::iterator it = m_ptrs.begin(); it != m_ptrs.end(); ++it)
        if (it->second)
            it->second->m_pController = this;
}

CTouchController::~CTouchController()
{
    // A record still held elsewhere (a timer's call under way) must not reach back here.
    for (TPtrTable::iterator it = m_ptrs.begin(); it != m_ptrs.end(); ++it)
        if (it->second)
            it->second->m_pController = nullptr;
    m_ptrs.clear();
    m_observers.clear();
    m_notices.Cleared();
}

void CTouchController::RegisterTouchEventListener(ITouchControllerObserver* observer)
{
    if (observer)
        m_observers.push_back(observer);
}

void CTouchController::UnregisterTouchEventListener(ITouchControllerObserver* observer)
{
    // Walks backwards so that an erase does not shift entries still to be visited. An observer
    // registered twice has two entries, and both go; m_notices is told each index as it is
    // removed.
    for (std::size_t i = m_observers.size(); i-- > 0;)
        if (m_observers[i] == observer) {
            m_observers.erase(m_observers.begin() + i);
            m_notices.Erased(i);
        }
}

void CTouchController::SetPixelFactor(double factor)
{
    // ScaledDownPosition divides by the factor, so zero, negative, infinite and NaN values are
    // ignored and the previous factor stays.
    if (std::isfinite(factor) && factor > 0.0)
        m_pixelFactor = factor;
}

double CTouchController::Pix2mm(int pixels) const { return m_pView ? m_pView->pix2mm(pixels) : 0.0; }

std::size_t CTouchController::GetPointerCount() const
{
    std::size_t n = 0;
    for (TPtrTable::const_iterator it = m_ptrs.begin(); it != m_ptrs.end(); ++it)
        n += IsEvenTouchKey(it->first);
    return n;
}

bool CTouchController::DidMove(pz::shared_ptr<const CPtr> record) const
{
    // The mask has bits 2, 3, 6, 7, 12, 13, 16 and 17 set, the same modes as the pan and zoom-drag
    // step tests at the top. The range check comes first because shifting by 32 or more is
    // undefined.
    return record && record->m_mode >= 0 && record->m_mode < 32 && ((0x330ccu >> record->m_mode) & 1u);
}

double CTouchController::CalculateDist(pz::Vec2<int> a, pz::Vec2<int> b) const
{
    // Vec2<int> arithmetic wraps: a sum past 32 bits comes out as the 32-bit sum would.
    return std::sqrt(static_cast<double>(a.SquaredDistance(b)));
}

bool CTouchController::DistBiggerThanThreshold(pz::Vec2<int> a, pz::Vec2<int> b, float millimetres) const
{
    // A wrapped square gives no distance (NaN): like any comparison with NaN, not bigger.
    const double distance = CalculateDist(a, b);
    // The range test must precede the cast, which is undefined for a value that an int cannot
    // hold.
    return pz::TruncatesToInt32(distance) && Pix2mm(static_cast<int>(distance)) >= millimetres;
}

// Gives a new press the nearest recently released record under the new pointer's key. The record
// keeps its mode and press time, which is how a second tap finds e1TapUp waiting even if the
// pointer id has changed. On false the caller makes a fresh record.
bool CTouchController::TakeOverReleased(long key, const pz::Vec2<int>& p, unsigned long now)
{
    if (!m_pView)
        return false;
    TPtrTable::iterator best = m_ptrs.end();
    int bestDistance = std::numeric_limits<int>::max();
    for (TPtrTable::iterator it = m_ptrs.begin(); it != m_ptrs.end(); ++it) {
        const CPtr* r = it->second.get();
        // A release time later than now counts as recent; without that comparison the unsigned
        // difference would wrap and discard the record.
        if (IsEvenTouchKey(it->first) || !r || (now >= r->m_upTime && now - r->m_upTime > kTouchReuseMs))
            continue;
        const int d = r->m_downPosition.Distance(p);
        if (best == m_ptrs.end() || d < bestDistance) {
            best = it;
            bestDistance = d;
        }
    }
    if (best == m_ptrs.end() || bestDistance > m_pView->mm2pix(kTouchSecondTapMM))
        return false;
    // This copy keeps the record alive between the erase and the insertion under its new key.
    pz::shared_ptr<CPtr> record = best->second;
    m_ptrs.erase(best);
    record->m_key = key;
    m_ptrs[key] = record;
    return true;
}

void CTouchController::OnNewInputEvent(TTchEvt event, long pointerId, int x, int y)
{
    // Wrapping: no pointer id can overflow its key.
    const long key = static_cast<long>(static_cast<unsigned long>(pointerId) * 2u);
    const unsigned long now = CameraUtils::GetTime();
    const pz::Vec2<int> p(x, y);
    // A record is taken over or made for a press alone. A move or release whose pointer has no
    // record ends at the lookup below.
    if (event == eTchDown && !TakeOverReleased(key, p, now)) {
        pz::shared_ptr<CPtr> made = pz::make_shared<CPtr>(this, key);
        if (!made)
            return;
        m_ptrs[key] = made;
    }
    TPtrTable::iterator found = m_ptrs.find(key);
    if (found == m_ptrs.end() || !found->second)
        return;
    // Held through the dispatch, which may take the record out of the table.
    pz::shared_ptr<CPtr> record = found->second;
    const e1PtrMode before = record->m_mode;
    record->CalculateNew1PtrMode(event, p);
    // Most small movements end here, since an event that leaves the mode alone is not dispatched.
    if (record->m_mode != before)
        ProcessPtrModeChange(event, record);
}

// Chooses between one-pointer and two-pointer reporting by how many pointers are down. The total
// also counts released records, so a single finger soon after a tap can give a total of 2 with one
// live; its moves still go to one-pointer reporting through DidMove.
void CTouchController::ProcessPtrModeChange(TTchEvt event, pz::shared_ptr<CPtr> record)
{
    if (!record)
        return;
    long live = static_cast<long>(GetPointerCount());
    // The lifted pointer is still in the table under its even key and has to be discounted: when
    // one of two fingers lifts, the count is 2 and live becomes 1, which leads to PairStep.
    if (event == eTchUp)
        --live;
    const std::size_t total = m_ptrs.size();
    if (total == 1) {
        record->OnNew1PtrMode();
    } else if (live == 1) {
        if (DidMove(record))
            record->OnNew1PtrMode();
        else if (event != eTchUp)
            SecondPtrStep(record);
        else
            PairStep(record);
    } else if (live <= 0) {
        SecondPtrStep(record);
    } else {
        PairStep(record);
    }
    // May take the record out of the table; the shared pointer passed by value keeps it valid
    // until the return.
    record->Clean();
    m_2Ptr.Clean();
}

void CTouchController::SecondPtrStep(const pz::shared_ptr<CPtr>& record)
{
    pz::shared_ptr<CPtr> second = GetSecondPtr(record);
    if (second)
        OnNew2PtrMode(e2None, record, second);
}

// Evaluates a two-finger gesture for the two live pointers pressed first. Events from a third
// finger are dropped, as is a record no longer stored under its own key.
void CTouchController::PairStep(const pz::shared_ptr<CPtr>& record)
{
    TPtrTable::iterator found = m_ptrs.find(record->m_key);
    if (found == m_ptrs.end() || found->second != record)
        return;
    // The two earliest-pressed live records; of equal down times the one met first in key order.
    CPtr* first = nullptr;
    CPtr* second = nullptr;
    for (TPtrTable::iterator it = m_ptrs.begin(); it != m_ptrs.end(); ++it) {
        CPtr* r = it->second.get();
        if (!IsEvenTouchKey(it->first) || !r)
            continue;
        // For down times 300, 100 and 200 in key order, 300 is first, then 100 displaces it to
        // second, and 200 replaces 300, which leaves 100 and 200.
        if (!first || r->m_downTime < first->m_downTime) {
            second = first;
            first = r;
        } else if (!second || r->m_downTime < second->m_downTime) {
            second = r;
        }
    }
    if (!second || (first != record.get() && second != record.get()))
        return;
    pz::shared_ptr<CPtr> other = (first == record.get() ? second : first)->shared_from_this();
    if (!other)
        return;
    const e2PtrMode mode = CalculateNew2PtrDwnMode(record, other);
    if (mode != m_2Ptr.m_mode)
        OnNew2PtrMode(mode, record, other);
}
