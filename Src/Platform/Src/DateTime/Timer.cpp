#include <Platform/DateTime/Timer.h>
#include <Platform/Utils/System.h>

namespace pz {

namespace {
const char* const kTimersSrc = "Src/Platform/Src/DateTime/Timers";
} // namespace

void Timer::TimerEvent()
{
    NotifyPass(&PTimerObserver::TimerEvent);
}

void Timer::CancelEvent()
{
    NotifyPass(&PTimerObserver::CancelEvent);
}

void Timer::NotifyPass(void (PTimerObserver::*call)())
{
    PObservers::iterator pos = m_Observers.begin();
    m_pNotifyCursor = &pos;
    while (pos != m_Observers.end()) {
        PTimerObserver* observer = *pos;
        (observer->*call)();
        if (pos == m_Observers.end())
            break;
        // Another observer at the position: the one called has gone and its successor moved up.
        if (*pos == observer)
            ++pos;
    }
    m_pNotifyCursor = nullptr;
}

bool Timer::RegisterObserver(PTimerObserver* pObserver)
{
    if (!pObserver) {
        System::Assert(false, "pObserver != nullptr", PZ_FUNC_NAME, kTimersSrc, 40);
        return false;
    }
    for (PTimerObserver* present : m_Observers)
        if (present == pObserver)
            return true;
    std::size_t cursor = m_pNotifyCursor ? static_cast<std::size_t>(*m_pNotifyCursor - m_Observers.begin()) : 0;
    std::size_t before = m_Observers.size();
    m_Observers.push_back(pObserver);
    bool added = m_Observers.size() != before;
    m_Observers.get_allocator().set_alloc_failed(false);
    // The map may have moved: the position is taken again at the same index.
    if (m_pNotifyCursor)
        *m_pNotifyCursor = m_Observers.begin() + static_cast<std::ptrdiff_t>(cursor);
    return added;
}

void Timer::UnregisterObserver(PTimerObserver* pObserver)
{
    std::size_t index = 0;
    for (; index < m_Observers.size(); ++index)
        if (m_Observers[index] == pObserver)
            break;
    if (index == m_Observers.size())
        return;
    std::size_t cursor = m_pNotifyCursor ? static_cast<std::size_t>(*m_pNotifyCursor - m_Observers.begin()) : 0;
    // An earlier observer's removal moves the position's observer one place down; removing the
    // one at the position leaves it on the successor.
    if (index < cursor)
        --cursor;
    m_Observers.erase(m_Observers.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_pNotifyCursor)
        *m_pNotifyCursor = m_Observers.begin() + static_cast<std::ptrdiff_t>(cursor);
}

} // namespace pz
