// The platform's list of open file streams: registration, suspension under the data path, and
// closing or moving files that other code holds open.
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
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
    PActiveFiles* list = platformactivefiles::List();
    if (!list)
        return true;
    ThreadSyncLock lock(list->m_Sync);
    // Suspension leaves the list as it is, so indices stay valid.
    for (std::size_t i = 0; i < list->m_Files.size(); ++i) {
        BinFile* file = list->m_Files[i];
        if (System::GetPathStorageType(file->GetPath()) != System::ePathData)
            continue;
        if (!file->SuspendFile()) {
            LogHelper(Log::eError, platformactivefiles::kActiveFilesSrc, 865, "E")
                .LogA("<%s><%s> Failed to suspend %s", "Platform", PZ_FUNC_NAME, file->GetPath());
            return false;
        }
    }
    return true;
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
    for (std::size_t i = 0; i < list->m_Files.size(); ++i) {
        BinFile* file = list->m_Files[i];
        if (Files::EqualPaths(file->GetPath(), source.GetString())) {
            collected.push_back(file);
            file->SuspendFile();
        }
    }
    if (move) {
        if (!Files::MoveFile(source.GetString(), target.GetString(), true)) {
            SetError(937, 1);
            return false;
        }
    } else {
        Files::DeleteFile(source.GetString());
    }
    // Resuming reopens each stream, which moves it to the end of the list; we walk our own copy.
    for (BinFile* file : collected)
        file->ResumeFile(target.GetString());
    return true;
}

void Platform::CloseActiveFile(const wchar* path)
{
    PActiveFiles* list = platformactivefiles::List();
    if (!list)
        return;
    ThreadSyncLock lock(list->m_Sync);
    for (std::size_t i = 0; i < list->m_Files.size(); ++i) {
        BinFile* file = list->m_Files[i];
        if (Files::EqualPaths(file->GetPath(), path)) {
            file->Close(); // unregisters it, re-entering the lock
            return;
        }
    }
}

} // namespace pz
