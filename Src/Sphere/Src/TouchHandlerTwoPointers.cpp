// Two-pointer gestures: the pair's mode from its two one-pointer modes and geometry, and what
// each mode reports.
#include <Sphere/CameraUtils.h>
#include <Sphere/TouchHandler.h>

#include <cmath>

namespace {

constexpr double kTouchDegPerRad = 57.29577951308232;
constexpr double kTouchHalfPi = 1.5707963267948966;
// A pinch swipe needs this speed.
constexpr double kTouchPinchSwipeMMPerSec = 10.0;
// The lift that ends a two-finger gesture may fling it this long after.
constexpr unsigned long kTouchPinchSwipeMs = 99;
// Two presses this close in time make an undecided step after a double-tap press a touch pinch.
constexpr unsigned long kTouchPinchPressesMs = 399;

// Mode groups over the one-pointer mode values.
bool TouchModeIn(int mode, unsigned mask) { return mode >= 0 && mode < 32 && ((mask >> mode) & 1u); }
constexpr unsigned kTouchPressedModes = 0x8822;   // 1, 5, 11, 15
constexpr unsigned kTouchMovingModes = 0x11044;   // 2, 6, 12, 16
constexpr unsigned kTouchStepModes = 0x22088;     // 3, 7, 13, 17
constexpr unsigned kTouchReleasedModes = 0x44510; // 4, 8, 10, 14, 18
// The union of the moving and step masks: 0x11044 | 0x22088 = 0x330cc.
constexpr unsigned kTouchAnyMovingModes = 0x330cc;

pz::Vec2<float> TouchFloat(const pz::Vec2<int>& v)
{
    return pz::Vec2<float>(static_cast<float>(v.x), static_cast<float>(v.y));
}

// The whole pixels of a single-precision difference.
int TouchPixels(const pz::Vec2<float>& d)
{
    const double x = d.x, y = d.y;
    // The cast drops the fraction, so a displacement of (1, 1) counts as 1 pixel, not 1.41.
    // Squaring in double keeps large coordinates from losing more precision.
    return static_cast<int>(std::sqrt(x * x + y * y));
}

// Degrees of a displacement's direction: 0 toward smaller y, 180 toward larger y.
double TouchHeadingDeg(const pz::Vec2<float>& d)
{
    // atan2 gives -180 to 180 degrees, so the result runs from -90 to 270 and a band around 0
    // needs no wrap-around. A zero displacement gives 90, which is neither up nor down.
    return (std::atan2(static_cast<double>(d.y), static_cast<double>(d.x)) + kTouchHalfPi) * kTouchDegPerRad;
}

double TouchAngleDeg(const pz::Vec2<float>& a, const pz::Vec2<float>& b)
{
    return CameraUtils::getAngleRadBetweenVectors(pz::Vec2<double>(a.x, a.y), pz::Vec2<double>(b.x, b.y)) *
           kTouchDegPerRad;
}

bool TouchStrictlyBetween(double v, double lo, double hi) { return v > lo && v < hi; }

} // namespace

// Finds the partner by key, not by pointer. The loop does not stop at a match, so with several
// other records the last one in table order is returned. The result is null when the record is
// null or stands alone.
pz::shared_ptr<CTouchController::CPtr> CTouchController::GetSecondPtr(pz::shared_ptr<const CPtr> record) const
{
    pz::shared_ptr<CPtr> second;
    if (!record)
        return second;
    for (TPtrTable::const_iterator it = m_ptrs.begin(); it != m_ptrs.end(); ++it)
        if (it->first != record->m_key)
            second = it->second;
    return second;
}

// The result is not symmetric: a's mode selects the branch and b's only refines it. A pressed a
// with a moving b gives e2DownMoving, while a moving a with a pressed b gives e2OneMoving. Only a
// moving or step mode of a gets as far as the geometry in DetermineState.
CTouchController::e2PtrMode CTouchController::CalculateNew2PtrDwnMode(pz::shared_ptr<const CPtr> a,
                                                                      pz::shared_ptr<const CPtr> b)
{
    if (!a || !b || a->m_key % 2 != 0 || b->m_key % 2 != 0)
        return e2None;
    const int am = a->m_mode, bm = b->m_mode;
    const bool bMoving = TouchModeIn(bm, kTouchMovingModes), bPressed = TouchModeIn(bm, kTouchPressedModes);
    e2PtrMode candidate;
    if (TouchModeIn(am, kTouchPressedModes)) {
        if (bm > 16)
            return e2None;
        return bMoving ? e2DownMoving : bPressed ? e2BothDown : e2None;
    } else if (TouchModeIn(am, kTouchMovingModes)) {
        if (!bMoving && !bPressed)
            return e2None;
        // From here b is either moving or pressed, so "not moving" means it stands. Modes 2 and 6
        // give e2BothMoving; modes 2 and 5 give e2OneMoving.
        candidate = bMoving ? e2BothMoving : e2OneMoving;
    } else if (TouchModeIn(am, kTouchStepModes)) {
        if (!bMoving && !bPressed)
            return e2None;
        candidate = bMoving ? e2BothMoved : e2OneMoved;
    } else if (TouchModeIn(am, kTouchReleasedModes)) {
        // A lifted a ends the pair whatever b is doing, and before the current gesture mode is
        // looked at.
        return e2PointerUp;
    } else {
        return e2None;
    }
    const bool bothMoving = candidate == e2BothMoving || candidate == e2BothMoved;
    // A pinch or rotate decided while one finger stood still is decided again once both move; a
    // shove, or one decided with both moving, holds until a finger lifts.
    switch (m_2Ptr.m_mode) {
    case e2Pinch:
        return !m_bOneFingerDecision || !bothMoving ? e2PinchMoved
                                                    : DetermineState(candidate, a, b, m_bOneFingerDecision);
    case e2Rotate:
        return !m_bOneFingerDecision || !bothMoving ? e2RotateMoved
                                                    : DetermineState(candidate, a, b, m_bOneFingerDecision);
    case e2Shove:
        return e2ShoveMoved;
    default:
        return DetermineState(candidate, a, b, m_bOneFingerDecision);
    }
}

// Compares the finger positions at press time with the current ones, in mm. When no gesture is
// recognised it returns c and leaves flag as it was; otherwise flag records whether one moving
// finger decided. The caller passes m_bOneFingerDecision here, so this const method still changes
// controller state.
CTouchController::e2PtrMode CTouchController::DetermineState(e2PtrMode c, pz::shared_ptr<const CPtr> a,
                                                             pz::shared_ptr<const CPtr> b, bool& flag) const
{
    // The range test relies on the four one-moving and both-moving candidates being adjacent in
    // the enum, from e2OneMoving to e2BothMoved.
    if (c < e2OneMoving || c > e2BothMoved || !a || !b)
        return c;
    const bool bothMoving = c == e2BothMoving || c == e2BothMoved;
    const pz::Vec2<float> a0 = TouchFloat(a->m_downPosition), b0 = TouchFloat(b->m_downPosition);
    const pz::Vec2<float> a1 = TouchFloat(a->GetCurrentPosition());
    const pz::Vec2<float> b1 = bothMoving ? TouchFloat(b->GetCurrentPosition()) : b0;
    auto mm = [this](const pz::Vec2<float>& d) { return Pix2mm(TouchPixels(d)); };

    if (!bothMoving) {
        // A moves, B stands: turning around B or moving along the line to it.
        const double r1 = mm(a1 - b0), r0 = mm(a0 - b0);
        const double turn = TouchAngleDeg(a1 - b0, a0 - b0);
        const double delta = r1 - r0;
        // The change in distance to the standing finger separates the two gestures. From 30 mm to
        // 32 mm with an 8 degree turn is a rotation; from 30 mm to 45 mm with a 4 degree turn is a
        // pinch. A change of exactly 10 mm is neither.
        if (delta > -10 && delta < 10 && r1 >= 10 && r0 >= 10 && turn > 5) {
            flag = true;
            return e2Rotate;
        }
        if ((delta > 10 || delta < -10) && (r1 >= 10 || r0 >= 10) && turn < 10) {
            flag = true;
            return e2Pinch;
        }
        return c;
    }

    const double d0 = mm(b0 - a0), d1 = mm(b1 - a1), dA = mm(a1 - a0), dB = mm(b1 - b0);
    const double dx0 = Pix2mm(static_cast<int>(std::fabs(a0.x - b0.x)));
    const double dy0 = Pix2mm(static_cast<int>(std::fabs(a0.y - b0.y)));
    const double hA = TouchHeadingDeg(a1 - a0), hB = TouchHeadingDeg(b1 - b0);
    const double rot = TouchAngleDeg(b0 - a0, b1 - a1);
    const double dir = TouchAngleDeg(b0 - a0, a1 - a0);

    // A finger that has not moved has heading 90 and fails both bands, so a shove needs both
    // fingers displaced.
    const bool bothUp = TouchStrictlyBetween(hA, -30, 30) && TouchStrictlyBetween(hB, -30, 30);
    const bool bothDown = TouchStrictlyBetween(hA, 150, 210) && TouchStrictlyBetween(hB, 150, 210);
    // Tested before the pinch, so a movement that meets both sets of limits is a shove. Fingers
    // that went down 25 mm apart in x and 5 mm apart in y, heading 10 and -12 degrees, match.
    if ((dA > 0 || dB > 0) && (bothUp || bothDown) && dx0 > 4 && dx0 < 40 && dy0 < 30) {
        flag = false;
        return e2Shove;
    }
    // Here a must move roughly along the line between the fingers, and their distance must change
    // by more than 5 percent: with d0 = 40 mm, d1 has to be below 38 or above 42.
    if ((dA > 2 || dB > 2) && rot < 15 && (dir >= 135 || dir < 45) && (d1 < 0.95 * d0 || d1 > 1.05 * d0)) {
        flag = false;
        return e2Pinch;
    }
    const bool notVerticalA = hA < -30 || hA > 30, notVerticalB = hB < -30 || hB > 30;
    const bool notDownA = hA < 150 || hA > 210, notDownB = hB < 150 || hB > 210;
    if (rot < 5 && ((notVerticalA && notVerticalB) || (notDownA && notDownB))) {
        flag = false;
        return e2Rotate;
    }
    // This range of dir is exactly what the pinch test leaves out: a moves across the finger line
    // rather than along it, and the line has turned by more than 5 degrees.
    if (rot > 5 && dir >= 45 && dir < 135) {
        flag = false;
        return e2Rotate;
    }
    return c;
}

void CTouchController::OnNew2PtrMode(e2PtrMode m, pz::shared_ptr<const CPtr> a, pz::shared_ptr<CPtr> b)
{
    if (!a || !b)
        return;
    const unsigned long now = CameraUtils::GetTime();
    if (m == e2PointerUp) {
        // Must be saved before m_mode is overwritten below: OnPinchSwipe reads it to learn which
        // gesture the lift ended. The release time also makes OKToSwipe refuse one-finger swipes
        // for the next 300 ms.
        m_ended2PtrMode = m_2Ptr.m_mode;
        m_2PtrReleaseTime = now;
    }
    m_2Ptr.m_mode = m;

    // Observers get the finger with the smaller key first, whichever finger caused this call, so
    // the order of the reported positions stays stable through a gesture.
    const bool aIsL = a->m_key < b->m_key;
    const CPtr& l = aIsL ? *a : *b;
    const CPtr& h = aIsL ? *b : *a;
    const pz::Vec2<int> curL = l.GetCurrentPosition(), curH = h.GetCurrentPosition();
    // The 100 ms count back from each finger's own newest sample, not from now, so a finger that
    // has since stopped still shows its last movement.
    const pz::Vec2<int> prevL = l.GetPrevPosition(100), prevH = h.GetPrevPosition(100);
    // A window of 0 asks for the sample just before the newest one.
    const pz::Vec2<int> stepL = l.GetPrevPosition(0), stepH = h.GetPrevPosition(0);
    // Some movement during the last 100 ms.
    const bool changed = curL != prevL || curH != prevH;

    switch (a->m_mode) {
    case e1Down:
    case e1SecondDown:
        if (TouchModeIn(b->m_mode, kTouchAnyMovingModes)) {
            // The moving finger is anchored afresh where it stands: the pair starts over.
            const pz::Vec2<int> at = b->GetCurrentPosition();
            b->m_downPosition =
                pz::Vec2<int>(static_cast<int>(static_cast<float>(at.x)), static_cast<int>(static_cast<float>(at.y)));
            // The position has to be read before this. With an empty trail GetCurrentPosition and
            // GetPrevPosition fall back to m_downPosition, so b then shows no displacement at all.
            b->m_movHistory.clear();
            b->m_mode = e1Down;
            m_2Ptr.m_mode = e2BothDown;
        }
        break;
    case e1Moving:
    case e1Moved:
    case e1LongMoving:
    case e1LongMoved:
    case e1TouchMoving:
    case e1TouchMoved:
    case e1SecondLongMoving:
    case e1SecondLongMoved: {
        // Before this step; the finger that did not move keeps its current position.
        const pz::Vec2<int> sL = aIsL ? stepL : curL, sH = aIsL ? curH : stepH;
        switch (m_2Ptr.m_mode) {
        case e2OneMoving:
        case e2BothMoving: {
            const bool aSecond = a->m_secondDownTime != 0, bSecond = b->m_secondDownTime != 0;
            // The times are unsigned, so the smaller is taken from the larger; 1000 - 1300 would
            // wrap to a huge value instead of giving 300.
            const unsigned long apart =
                a->m_downTime > b->m_downTime ? a->m_downTime - b->m_downTime : b->m_downTime - a->m_downTime;
            // Exactly one of the two records must have a second press; two plain presses, or two
            // second presses, report nothing here.
            if (changed && aSecond != bSecond && apart <= kTouchPinchPressesMs)
                Notify([&](ITouchControllerObserver* o) { o->OnTouchPinch(prevL, prevH, curL, curH); });
            break;
        }
        case e2ShoveMoved:
            if (changed) {
                const pz::Vec2<int> down = (a->m_downPosition + b->m_downPosition) / 2;
                const pz::Vec2<int> previous = (prevL + prevH) / 2, current = (curL + curH) / 2;
                Notify([&](ITouchControllerObserver* o) { o->OnShove(0.0, down, previous, current); });
            }
            break;
        case e2PinchMoved:
            if (changed)
                Notify([&](ITouchControllerObserver* o) {
                    // Pinch and rotation both arrive through OnPinch and differ in the last
                    // argument: (-1, -1) here, the position of finger b for a rotation.
                    o->OnPinch(l.m_downPosition, h.m_downPosition, sL, sH, curL, curH, pz::Vec2<int>(-1, -1));
                });
            break;
        case e2RotateMoved:
            if (changed) {
                const pz::Vec2<int> pivot = aIsL ? curH : curL;
                Notify([&](ITouchControllerObserver* o) {
                    o->OnPinch(l.m_downPosition, h.m_downPosition, sL, sH, curL, curH, pivot);
                });
            }
            break;
        default:
            // The step that decides a gesture reports nothing; every later step does.
            break;
        }
        break;
    }
    case e1MoveUp:
    case e1LongMoveUp:
    case e1TapUp:
        if (changed && m_2Ptr.m_mode == e2PointerUp && m_2PtrReleaseTime <= now &&
            now - m_2PtrReleaseTime <= kTouchPinchSwipeMs)
            (a->m_mode == e1TapUp ? static_cast<const CPtr&>(*b) : *a).OnPinchSwipe(prevL, prevH, curL, curH);
        break;
    case e1DoubleTouch:
        // Both records must be in this mode, so one finger's double touch reports nothing while
        // its partner is in another mode. The touch case below works the same way.
        if (b->m_mode == e1DoubleTouch) {
            const pz::Vec2<int> mid = (a->m_downPosition + b->m_downPosition) / 2;
            Notify([&](ITouchControllerObserver* o) { o->OnTwoPointersDoubleTouch(mid); });
        }
        break;
    case e1Touch:
        if (b->m_mode == e1Touch) {
            const pz::Vec2<int> mid = (a->m_downPosition + b->m_downPosition) / 2;
            Notify([&](ITouchControllerObserver* o) { o->OnTwoPointersTouch(mid); });
        }
        break;
    default:
        break;
    }
}

// Turns the end of a pinch or rotation into a fling. The speed comes from this record's trail
// alone, while direction and twist come from both fingers' positions.
void CTouchController::CPtr::OnPinchSwipe(pz::Vec2<int> prevL, pz::Vec2<int> prevH, pz::Vec2<int> curL,
                                          pz::Vec2<int> curH) const
{
    if (!m_pController)
        return;
    const CTouchController& c = *m_pController;
    int span = 0;
    pz::Vec2<int> displacement;
    // This is 0 when the recent samples span less than 5 mm, which fails the speed test below and
    // so suppresses the report.
    const double speed = GetSpeedMMPerSec(100, span, displacement);
    // The twist of the finger line over the last 100 ms.
    const float theta = CameraUtils::getRotationAngle2Vectors2D(TouchFloat(prevH), TouchFloat(prevL), TouchFloat(curH),
                                                                TouchFloat(curL), pz::Vec2<float>(1.0f, 1.0f));
    const double thetaDeg = theta * kTouchDegPerRad;
    double rotationSpeed = 0.0;
    // A twist of 8 degrees or less leaves the rotation speed at 0, so a rotation that ends almost
    // straight reports no fling.
    if (c.m_ended2PtrMode == e2Rotate && (thetaDeg < -8 || thetaDeg > 8))
        rotationSpeed = theta < 0 ? -speed : speed;
    double zoomDirection = 0.0;
    // Fingers closing from 300 to 240 pixels give -1; an unchanged distance counts as spreading
    // and gives 1.
    if (c.m_ended2PtrMode == e2Pinch)
        zoomDirection = TouchFloat(prevL - prevH).Length() > TouchFloat(curL - curH).Length() ? -1.0 : 1.0;
    if (c.m_ended2PtrMode == e2Shove)
        rotationSpeed = 0.0;
    if (speed > kTouchPinchSwipeMMPerSec && (zoomDirection != 0.0 || rotationSpeed != 0.0)) {
        const pz::Vec2<int> centre = (curL + curH) / 2;
        c.Notify([&](ITouchControllerObserver* o) { o->OnPinchSwipe(centre, zoomDirection, rotationSpeed); });
    }
}
