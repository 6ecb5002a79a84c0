// The movement trail of one pointer record and the queries on it.
#include <Sphere/CameraUtils.h>
#include <Sphere/TouchHandler.h>

#include <algorithm>
#include <limits>

namespace {

// Longest the trail keeps, in ms.
constexpr int64 kTouchHistoryKeepMs = 2000;
// Samples closer in time than this are a movement still going on.
constexpr int64 kTouchStillMovingMs = 33;
// A swipe reports the direction of this last stretch of the movement.
constexpr int64 kTouchSwipeDirectionMs = 200;
// A movement whose recent samples span less than this never counts as fast.
constexpr double kTouchFastExtentMM = 5.0;

int64 TouchAge(unsigned long now, unsigned long then) { return static_cast<int64>(now) - static_cast<int64>(then); }

int TouchPixelsClamped(int64 pixels)
{
    return static_cast<int>(std::min<int64>(pixels, std::numeric_limits<int>::max()));
}

} // namespace

void CTouchController::CPtr::UpdateMovHistory(unsigned long time, const pz::Vec2<int>& position)
{
    m_movHistory.push_back(pz::pair<unsigned long, pz::Vec2<int>>(time, position));
    if (m_movHistory.size() < 2 ||
        TouchAge(m_movHistory.back().first, m_movHistory.front().first) <= kTouchHistoryKeepMs)
        return;
    // Times never decrease, so the old entries are the front ones; the newest always stays.
    while (m_movHistory.size() > 1 && TouchAge(time, m_movHistory.front().first) > kTouchHistoryKeepMs)
        m_movHistory.erase(m_movHistory.begin());
}

pz::Vec2<int> CTouchController::CPtr::GetCurrentPosition() const
{
    return m_movHistory.empty() ? m_downPosition : m_movHistory.back().second;
}

pz::Vec2<int> CTouchController::CPtr::GetPrevPosition(int windowMs) const
{
    const std::size_t n = m_movHistory.size();
    if (n == 0)
        return m_downPosition;
    if (windowMs == 0)
        return m_movHistory[n >= 2 ? n - 2 : 0].second;
    const unsigned long newest = m_movHistory[n - 1].first;
    std::size_t oldest = n - 1;
    for (std::size_t i = n - 1; i-- > 0;) {
        if (TouchAge(newest, m_movHistory[i].first) >= windowMs)
            break;
        oldest = i;
    }
    return m_movHistory[oldest].second;
}

pz::Vec2<int> CTouchController::CPtr::GetAveragePosition(int windowMs, int& spanMs) const
{
    spanMs = 0;
    const std::size_t n = m_movHistory.size();
    if (n == 0)
        return m_downPosition;
    pz::Vec2<int> sum = m_movHistory[n - 1].second;
    if (windowMs < 1)
        return sum;
    const unsigned long newest = m_movHistory[n - 1].first;
    int count = 1;
    for (std::size_t i = n - 1; i-- > 0;) {
        const int64 age = TouchAge(newest, m_movHistory[i].first);
        if (age >= windowMs)
            break;
        sum += m_movHistory[i].second;
        ++count;
        spanMs = static_cast<int>(age);
    }
    return sum / count;
}

unsigned CTouchController::CPtr::MoveThreshold(unsigned long now) const
{
    if (m_movHistory.empty())
        return 0;
    return TouchAge(now, m_movHistory.back().first) > kTouchStillMovingMs ? 1 : 0;
}

bool CTouchController::CPtr::OKToSwipe(unsigned long now) const
{
    const unsigned long released = m_pController ? m_pController->Get2PtrReleaseTime() : 0;
    // Within 300 ms of a finger leaving a two-finger gesture the other finger's flick is part of it.
    if (now < released || now - released <= 300)
        return false;
    return !m_movHistory.empty() && TouchAge(now, m_movHistory.back().first) <= kTouchStillMovingMs;
}

double CTouchController::CPtr::GetSpeedMMPerSec(int windowMs, int& spanMs, pz::Vec2<int>& displacement) const
{
    spanMs = 0;
    displacement = pz::Vec2<int>(0, 0);
    double speed = 0.0;
    int extent = 0;
    const std::size_t n = m_movHistory.size();
    if (windowMs >= 1 && n >= 2) {
        const unsigned long newestTime = m_movHistory[n - 1].first;
        const pz::Vec2<int> newest = m_movHistory[n - 1].second;
        const unsigned long now = CameraUtils::GetTime();
        if (TouchAge(now, newestTime) <= windowMs) {
            // Wide sums: pixel positions far apart must not overflow.
            int64 path = 0;
            int minX = newest.x, maxX = newest.x, minY = newest.y, maxY = newest.y;
            for (std::size_t i = n - 1; i-- > 0;) {
                const unsigned long t = m_movHistory[i].first;
                if (i != n - 2 && TouchAge(now, t) >= windowMs)
                    break;
                const pz::Vec2<int>& p = m_movHistory[i].second;
                spanMs = static_cast<int>(TouchAge(newestTime, t));
                path += p.Distance(m_movHistory[i + 1].second);
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            extent = TouchPixelsClamped(std::max(int64(maxX) - minX, int64(maxY) - minY));
            if (spanMs > 0 && m_pController)
                speed = m_pController->Pix2mm(TouchPixelsClamped(path)) / (spanMs * 0.001);
        }
        std::size_t from = 0;
        for (std::size_t i = n - 1; i-- > 0;) {
            if (TouchAge(newestTime, m_movHistory[i].first) >= kTouchSwipeDirectionMs) {
                from = i;
                break;
            }
        }
        displacement = newest - m_movHistory[from].second;
    }
    if (!m_pController || !m_pController->m_pView || m_pController->Pix2mm(extent) < kTouchFastExtentMM)
        return 0.0;
    return speed;
}
