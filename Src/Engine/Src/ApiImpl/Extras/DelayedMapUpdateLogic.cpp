#include <Engine/ApiImpl/Extras/DelayedMapUpdateLogic.h>

#include <DBReader/MapDBReader.h>
#include <Engine/ApiImpl/SDKImpl.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/WholeFileWrite.h>
#include <Platform/Math/Math.h>
#include <Platform/Strings/String.h>
#include <Platform/Utils/System.h>

#include <climits>
#include <cstdio>
#include <utility>

namespace delayed_update_detail {

const char16_t kMapsFolder[] = u"Data\\Maps";
const char16_t kDelayFile[] = u"_delay.upd";
const char16_t kPresetFile[] = u"_preset_delay.upd";
// A draw below ten minutes is not worth a timer.
constexpr uint64 kNotifyNowMs = 600000;
constexpr int64 kUsPerMs = 1000;
constexpr int64 kUsPerSecond = 1000000;
constexpr uint64 kMsPerHour = 3600000;

pz::Time SystemNow()
{
    pz::Time now;
    now.SetUniversalTime();
    return now;
}
int SystemRandom(int low, int high) { return pz::Math<int>::RangeRandom(low, high); }
void SystemDump(int code, const char16_t* text, const char* title) { qorImpl::SDK::DumpSystemException(code, text, title); }

CDelayedMapUpdateLogic::TClock g_Clock = SystemNow;
CDelayedMapUpdateLogic::TRandom g_Random = SystemRandom;
CDelayedMapUpdateLogic::TDump g_Dump = SystemDump;

template <class... A> void Log(const pz::StringA& function, int line, const char* format, A&&... args)
{
    pz::LogHelper(pz::Log::eInfo, __FILE__, line, "SDK").LogA(format, "SDK", function.GetString(), std::forward<A>(args)...);
}

pz::StringW Iso(int64 microseconds) { return pz::Time(microseconds).ToStrISO8601(true, false); }

// The decimal number that begins a line (blanks before it, anything after it ignored); false
// without a digit or outside [low, high].
bool ParseNumber(const pz::StringA& line, int64 low, int64 high, int64& out)
{
    const char* p = line.GetString();
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    int64 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Past every bound: the rest cannot bring it back.
        if (value > int64(UINT_MAX) + 1)
            return false;
    }
    out = negative ? -value : value;
    return low <= out && out <= high;
}

// The first lines of the file, at most count of them; how many were read.
int ReadLines(const char16_t* path, pz::StringA* lines, int count)
{
    pz::BinFile file;
    if (!path || !file.Open(path, pz::BinFile::eRead))
        return 0;
    int read = 0;
    while (read < count && file.ReadLine(lines[read]))
        ++read;
    return read;
}

// The remembered decision of a delay file: its notification time (seconds) and version.
bool ReadDecision(const char16_t* path, int64& seconds, uint32& version)
{
    pz::StringA lines[2];
    int64 v = 0;
    if (ReadLines(path, lines, 2) != 2 || !ParseNumber(lines[0], 0, UINT_MAX, seconds) ||
        !ParseNumber(lines[1], 0, UINT_MAX, v))
        return false;
    version = uint32(v);
    return true;
}

// The preset wait in seconds (negative: none); false when the file is missing or unreadable.
bool ReadPreset(int64& seconds)
{
    pz::shared_ptr<pz::FolderData> listing;
    if (!pz::FolderData::FindByDir(listing, kMapsFolder, kPresetFile, false, false) || !listing || listing->files.empty())
        return false;
    listing->MoveFirstFile();
    pz::StringA line;
    return ReadLines(listing->GetFile(), &line, 1) == 1 && ParseNumber(line, INT_MIN, INT_MAX, seconds);
}

// The writable maps folder, where the decision is written and so read back: a stale copy in a
// read-only resource folder could be neither deleted nor replaced, and read first it would force
// a fresh draw on every call. False without a writable base path.
bool DecisionFolder(pz::StringW& folder)
{
    folder.SetString(pz::System::GetAppResBasePath(pz::System::eResData, true));
    if (folder.IsEmpty())
        return false;
    pz::Files::MakePath(folder, kMapsFolder);
    return true;
}

// The delay files of the decision folder (none: empty or without files).
pz::shared_ptr<pz::FolderData> ListDecisions()
{
    pz::StringW folder;
    if (!DecisionFolder(folder))
        return {};
    pz::shared_ptr<pz::FolderData> found = pz::FolderData::New(folder.GetString());
    if (found)
        found->OpenFolderData(kDelayFile, false);
    return found;
}

void WriteDecision(int64 seconds, uint32 version)
{
    pz::StringW path;
    if (!DecisionFolder(path))
        return;
    pz::Files::MakePath(path, kDelayFile);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%u\r\n%u", unsigned(seconds), unsigned(version));
    // Replaced whole, so that a crash mid-write keeps the last decision. One that cannot be kept
    // is simply taken again on the next call.
    if (length > 0 && size_t(length) < sizeof text)
        pz::WriteWholeFile(path.GetString(), text, size_t(length));
}

} // namespace delayed_update_detail

using namespace delayed_update_detail;

bool CDelayedMapUpdateLogic::m_bExpireTimerCreated = false;

void CDelayedMapUpdateLogic::SetClock(TClock clock) { g_Clock = clock ? clock : SystemNow; }
void CDelayedMapUpdateLogic::SetRandom(TRandom random) { g_Random = random ? random : SystemRandom; }
void CDelayedMapUpdateLogic::SetDump(TDump dump) { g_Dump = dump ? dump : SystemDump; }

uint64 CDelayedMapUpdateLogic::GetDelay(const pz::Time& publishTime, uint32 version, uint32 windowMs,
                                        uint32 minStorageMB, bool userDemand)
{
    // A copy: the name's per-thread buffer is reused by the path look-ups below.
    const pz::StringA function(PZ_FUNC_NAME);
    const int64 now = g_Clock().GetTime();

    // A decision remembered for this version stands until the user insists.
    const pz::shared_ptr<pz::FolderData> found = ListDecisions();
    if (found && !found->files.empty()) {
        found->Sort(pz::FolderData::SortNone, pz::FolderData::SortAscending, pz::FolderData::SortByNameDate, false);
        found->MoveFirstFile();
        int64 seconds = 0;
        uint32 remembered = 0;
        if (!userDemand && ReadDecision(found->GetFile(), seconds, remembered) && remembered == version) {
            const int64 due = seconds * kUsPerSecond;
            if (now < due) {
                const uint64 delay = uint64((due - now) / kUsPerMs);
                Log(function, __LINE__, "<%s><%s> Map update blocked : still wait %u sec until %s", unsigned(delay / 1000),
                    Iso(due));
                return delay;
            }
            Log(function, __LINE__, "<%s><%s> Map update allowed : wait finished");
            return 0;
        }
        for (found->MoveFirstFile(); const char16_t* path = found->GetFile(); found->MoveNextFile())
            pz::Files::DeleteFile(path);
    }

    m_bExpireTimerCreated = false;
    int64 notify = 0; // microseconds; 0: no wait
    uint64 delay = 0;
    int64 preset = -1;
    if (userDemand) {
        Log(function, __LINE__, "<%s><%s> Map update allowed : on user demand");
    } else if (ReadPreset(preset) && preset >= 0) {
        notify = now + preset * kUsPerSecond;
        delay = uint64(preset) * 1000;
        Log(function, __LINE__, "<%s><%s> Map update blocked : preset to notify after %u sec ( %s )", unsigned(preset),
            Iso(notify));
    } else {
        preset = -1;
        const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
        const int64 bytes = reader ? reader->GetStorageTotalDiskSpace() : 0;
        const int64 storageMB = bytes > 0 ? (bytes + (int64(1) << 19)) >> 20 : 0;
        // A publication time ahead of this device's clock is as new as can be: counting it as
        // old would let every such device update at once.
        const int64 ageMs = now > publishTime.GetTime() ? (now - publishTime.GetTime()) / kUsPerMs : 0;
        if (storageMB <= int64(minStorageMB)) {
            Log(function, __LINE__, "<%s><%s> Map update allowed : low storage size, %u MB VS %u MB", unsigned(storageMB),
                unsigned(minStorageMB));
        } else if (ageMs >= int64(windowMs)) {
            Log(function, __LINE__, "<%s><%s> Map update allowed : too old publish, %u h from %s VS %u h",
                unsigned(uint64(ageMs) / kMsPerHour), Iso(publishTime.GetTime()), unsigned(windowMs / kMsPerHour));
        } else {
            const int64 leftMs = (publishTime.GetTime() + int64(windowMs) * kUsPerMs - now) / kUsPerMs;
            int64 bound = leftMs < int64(windowMs) ? leftMs : int64(windowMs);
            // The draw is an int: a window beyond 24.8 days is drawn within what it can hold.
            if (bound > INT_MAX)
                bound = INT_MAX;
            const int drawn = g_Random(0, int(bound));
            if (drawn < 0 || uint64(drawn) < kNotifyNowMs) {
                notify = now;
                Log(function, __LINE__, "<%s><%s> Map update allowed: notify now");
            } else {
                delay = uint64(drawn);
                notify = now + int64(delay) * kUsPerMs;
                Log(function, __LINE__, "<%s><%s> Map update blocked : notify after %u h ( %s )",
                    unsigned(delay / kMsPerHour), Iso(notify));
            }
        }
    }

    WriteDecision(notify / kUsPerSecond, version);
    if (preset < 0) {
        pz::StringW record;
        record.Format_(u"version: %u\r\npublish: %s\r\nnow: %s\r\ndelay: %u sec\r\nsurpressed: %u", unsigned(version),
                       Iso(publishTime.GetTime()).GetString(), Iso(now).GetString(), unsigned(delay / 1000),
                       unsigned(userDemand ? 1 : 0));
        g_Dump(0, record.GetString(), "Distributed map update");
    }
    return delay;
}
