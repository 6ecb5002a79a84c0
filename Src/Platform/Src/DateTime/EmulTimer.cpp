#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <string.h>

namespace pz {

namespace {

// The tracker's source, fixed so that reports name the timers' tick.
const char kEmulTimerTrackerFile[] = "Src/Platform/Src/DateTime/Timers";

MultiTimer* EmulTimerMainTimer()
{
    Platform::PPlatformData* d = Platform::GetPlatformData();
    return d ? d->m_pMainTimer : nullptr;
}

// "%s:%u" of the file's last component and the line, cut to the name's capacity as formatting
// would cut it. By hand: the C library's formatter cost a tenth of a post.
template <class TName> void NameShot(TName& name, const char* file, unsigned long line)
{
    const char* slash = strrchr(file, '/');
    const char* base = slash ? slash + 1 : file;
    char digits[12];
    std::size_t nDigits = 0;
    unsigned value = static_cast<unsigned>(line);
    do {
        digits[nDigits++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    char text[256];
    std::size_t room = std::min<std::size_t>(sizeof(text), name.GetCapacity()) - 1;
    std::size_t n = strnlen(base, room);
    memcpy(text, base, n);
    if (n < room)
        text[n++] = ':';
    while (nDigits && n < room)
        text[n++] = digits[--nDigits];
    name.SetString(text, static_cast<uint32>(n));
}

} // namespace

EmulTimer::EmulTimer(MultiTimer* pMultiTimer) : m_pMultiTimer(pMultiTimer) {}

EmulTimer::~EmulTimer()
{
    ThreadSyncLock lock(m_Sync);
    SetPeriod(kStopped);
    // A fired or cancelled single shot was unlinked before: no walk over the timers.
    if (m_bUnlinked)
        return;
    if (MultiTimer* mt = GetMultiTimer())
        mt->UnregisterTimer(this);
}

MultiTimer* EmulTimer::GetMultiTimer() const { return m_pMultiTimer ? m_pMultiTimer : EmulTimerMainTimer(); }

bool EmulTimer::Start(uint32 nPeriod, bool, bool bSingleShot)
{
    ThreadSyncLock lock(m_Sync);
    MultiTimer* mt = GetMultiTimer();
    if (!mt)
        return false;
    SetSingleShot(bSingleShot);
    bool ok = mt->SetRegisteredTimerPeriod(this, nPeriod);
    if (!ok) {
        shared_ptr<EmulTimer> self = GetSafeRef();
        ok = self ? mt->RegisterTimer(self, nPeriod) : mt->RegisterTimer(this, nPeriod);
    }
    if (ok)
        SetPeriod(nPeriod);
    return ok;
}

bool EmulTimer::Restart(uint32 nPeriod, bool flag, bool bSingleShot)
{
    Stop();
    return Start(nPeriod, flag, bSingleShot);
}

void EmulTimer::Stop()
{
    ThreadSyncLock lock(m_Sync);
    SetPeriod(kStopped);
    if (m_bUnlinked)
        return;
    if (MultiTimer* mt = GetMultiTimer())
        mt->UnregisterTimer(this);
}

void EmulTimer::TimerEvent()
{
    Timer::TimerEvent();
    if (m_Proc) {
        TextA<64> name(m_Name);
        System::SetLastError_(Exception::eSingleshotTracker, 0, 377, kEmulTimerTrackerFile, name.GetPtr());
        m_Proc();
        System::SetLastError_(Exception::eNoError, 0, 382, kEmulTimerTrackerFile, nullptr);
    }
    if (m_bSelfOwned)
        delete this;
}

void EmulTimer::RegisterCallback(procedure<void> proc)
{
    ThreadSyncLock lock(m_Sync);
    m_Proc = TSingleShotProc(proc, nullptr);
}

void EmulTimer::UnregisterCallback()
{
    ThreadSyncLock lock(m_Sync);
    m_Proc = TSingleShotProc();
}

bool EmulTimer::SingleShot(unsigned int nDelay, const TSingleShotProc& proc, MultiTimer* pMultiTimer, const char* file,
                           unsigned long line)
{
    // A stopped target refuses the shot anyway (under its lock, at registration); testing here
    // first spares the allocation while the platform shuts down.
    MultiTimer* target = pMultiTimer ? pMultiTimer : EmulTimerMainTimer();
    if (!target || target->GetPeriod() == kStopped)
        return false;
    EmulTimer* t = new EmulTimer(pMultiTimer);
    if (!t)
        return false;
    t->m_Proc = proc;
    t->m_bSelfOwned = true;
    if (file)
        NameShot(t->m_Name, file, line);
    // Not through Start: it would first look for an earlier registration, walking every pending
    // timer, and would hold the shot's lock while registering, which a tick meeting the shot
    // takes as busy and passes over, so a later shot of the same poster could run first. Nobody
    // sees the shot before it is registered, and it may have run and gone once it is: it is set
    // up before and not touched after.
    t->SetSingleShot(true);
    t->SetPeriod(nDelay);
    if (!target->RegisterSingleShot(t, nDelay)) {
        delete t;
        return false;
    }
    return true;
}

void EmulTimer::CancelSingleShot(const void* pKey) { CancelSingleShot(EmulTimerMainTimer(), pKey); }

void EmulTimer::CancelSingleShot(MultiTimer* pMultiTimer, const void* pKey)
{
    if (pMultiTimer)
        pMultiTimer->UnregisterSingleShot(pKey);
}

bool EmulTimer::_SingleShotMaker::operator()(unsigned int nDelay, procedure<void> proc, const void* pKey) const
{
    if (!pKey)
        pKey = proc.obj_ref();
    return SingleShot(nDelay, TSingleShotProc(proc, pKey), nullptr, m_File, m_Line);
}

} // namespace pz
