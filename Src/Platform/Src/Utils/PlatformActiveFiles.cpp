// The platform's list of open file streams: registration, suspension under the data path, and
// closing or moving files that other code holds open.
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/Thread.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/ActiveFiles.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

namespace pz {

namespace platformactivefiles {

const char* const kActiveFilesSrc = "Src/Platform/Src/Utils/PlatformP";

PActiveFiles* List()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pActiveFiles : nullptr;
}

void SetError(unsigned line, int sysErr)
{
    PZ_SET_LAST_ERROR_AT(Exception::eAllocMemory, sysErr, line, kActiveFilesSrc, nullptr);
}

bool Contains(const vector<BinFile*>& files, BinFile* file)
{
    for (BinFile* f : files)
        if (f == file)
            return true;
    return false;
}

// A stream found busy finishes its operation, which may need the list's lock (to register the
// stream again), and then waits for the platform: the list's lock is let go meanwhile, so the
// list may change and the caller looks at it afresh.
void LetStreamsIn(PActiveFiles* list)
{
    const int levels = list->m_Sync.ReleaseAll();
    Thread::NanoSleep(50000);
    list->m_Sync.Reacquire(levels);
}

} // namespace platformactivefiles

void Platform::RegisterActiveFile(BinFile* file)
{
    PActiveFiles* list = platformactivefiles::List();
    if (!list || !file)
        return;
    ThreadSyncLock lock(list->m_Sync);
    list->m_Files.push_back(file);
}

bool Platform::UnregisterActiveFile(BinFile* file)
{
    PActiveFiles* list = platformactivefiles::List();
    if (!list)
        return false;
    ThreadSyncLock lock(list->m_Sync);
    for (auto it = list->m_Files.begin(); it != list->m_Files.end(); ++it) {
        if (*it == file) {
            list->m_Files.erase(it);
            return true;
        }
    }
    return false;
}

bool Platform::SuspendActiveFiles()
{
    using platformactivefiles::Contains;
    PActiveFiles* list = platformactivefiles::List();
    if (!list)
        return true;
    ThreadSyncLock lock(list->m_Sync);
    // A stream busy on its thread is passed over and taken on a later round; the others are done
    // at once. Done streams are not suspended twice should their thread reopen them meanwhile.
    vector<BinFile*> done;
    for (;;) {
        bool busy = false;
        // Suspension leaves the list as it is, so indices stay valid within a round.
        for (std::size_t i = 0; i < list->m_Files.size(); ++i) {
            BinFile* file = list->m_Files[i];
            if (Contains(done, file) || System::GetPathStorageType(file->GetPath()) != System::ePathData)
                continue;
            if (!file->TryLockForPlatform()) {
                busy = true;
                continue;
            }
            const bool suspended = file->SuspendFile();
            file->UnlockForPlatform();
            if (!suspended) {
                LogHelper(Log::eError, platformactivefiles::kActiveFilesSrc, 865, "E")
                    .LogA("<%s><%s> Failed to suspend %s", "Platform", PZ_FUNC_NAME, file->GetPath());
                return false;
            }
            done.push_back(file);
        }
        if (!busy)
            return true;
        platformactivefiles::LetStreamsIn(list);
    }
}

bool Platform::MoveActiveFile(const wchar* from, const wchar* to, bool move)
{
    using platformactivefiles::SetError;
    PActiveFiles* list = platformactivefiles::List();
    if (!list)
        return Files::MoveFile(from, to, true);
    ThreadSyncLock lock(list->m_Sync);
    // The callers may pass a stream's own path, which ResumeFile replaces: work on copies.
    const StringW source(from), target(to);
    vector<BinFile*> collected;
    collected.reserve(list->m_Files.size());
    if (collected.capacity() < list->m_Files.size() || (from && *from && source.IsEmpty()) ||
        (to && *to && target.IsEmpty())) {
        SetError(920, 0);
        return false;
    }
    // Every stream on the file is held from its suspension to its resumption: none of them may
    // reopen the old path while the file moves.
    for (;;) {
        collected.clear();
        bool busy = false;
        for (std::size_t i = 0; i < list->m_Files.size() && !busy; ++i) {
            BinFile* file = list->m_Files[i];
            if (!Files::EqualPaths(file->GetPath(), source.GetString()))
                continue;
            if (file->TryLockForPlatform())
                collected.push_back(file);
            else
                busy = true;
        }
        if (!busy)
            break;
        for (BinFile* file : collected)
            file->UnlockForPlatform();
        platformactivefiles::LetStreamsIn(list);
    }
    for (BinFile* file : collected)
        file->SuspendFile();
    bool ok = true;
    if (move) {
        ok = Files::MoveFile(source.GetString(), target.GetString(), true);
        if (!ok)
            SetError(937, 1);
    } else {
        Files::DeleteFile(source.GetString());
    }
    // Resuming reopens each stream, which moves it to the end of the list; we walk our own copy.
    for (BinFile* file : collected) {
        if (ok)
            file->ResumeFile(target.GetString());
        file->UnlockForPlatform();
    }
    return ok;
}

void Platform::CloseActiveFile(const wchar* path)
{
    PActiveFiles* list = platformactivefiles::List();
    if (!list)
        return;
    ThreadSyncLock lock(list->m_Sync);
    for (;;) {
        BinFile* file = nullptr;
        for (std::size_t i = 0; i < list->m_Files.size() && !file; ++i)
            if (Files::EqualPaths(list->m_Files[i]->GetPath(), path))
                file = list->m_Files[i];
        if (!file)
            return;
        if (file->TryLockForPlatform()) {
            file->Close(); // unregisters it, re-entering the list's lock
            file->UnlockForPlatform();
            return;
        }
        platformactivefiles::LetStreamsIn(list);
    }
}

} // namespace pz
