#include <Engine/SDK/OnlineDataStorage.h>

#include <API/OffboardListener.h>
#include <API/Sdk.h>
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SafeOffboardListener.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <mutex>
#include <utility>

namespace online_data_storage_detail {

constexpr double kMB = 1048576.0;
// Free space a folder should offer to be chosen at start-up.
constexpr uint64 kStartupSpace = 524288000ull;
// At or below this the storage cleans up, and after a clean-up waits for space.
constexpr uint64 kLowSpace = 52428800ull;
constexpr int64 kLowSpaceBytes = 52428800;
// Margin freed beyond the tiles space limit: 100 MB from a limit of 1000 MB, a tenth below.
constexpr int64 kLimitMargin = 104857600;
constexpr int64 kLargeLimit = 1048576000;
constexpr uint32 kWatchPeriodMs = 10000;
// Slices of clean-up work and the pause between them keep the main timer responsive.
constexpr int64 kSliceUs = 50000;
constexpr unsigned kSlicePauseMs = 50;
constexpr uint32 kTrimBudgetMs = 50;
constexpr unsigned kRecheckDelayMs = 100;
// A trim's answer that stands for the whole file.
constexpr uint64 kWholeFile = 0xFFFFFFFFull;
constexpr const char16_t* kTilesFolder = u"Data\\Temporary\\Tiles\\";
constexpr const char16_t* kMarkerName = u"marked";
// The kinds of the other downloaded files, after the caches' own.
constexpr const char16_t* kOtherKinds[] = {u"evt2", u"tile", u"update", u"info", u"list", u"part"};

template <class... A> void StorageLog(pz::Log::LogLevel level, const char* function, int line, const char* format, A&&... args)
{
    pz::LogHelper(level, __FILE__, line, "SDK").LogA(format, "SDK", function, std::forward<A>(args)...);
}

double MB(uint64 bytes) { return static_cast<double>(bytes) / kMB; }

// A failed query (-1) reads as plenty of room: an unknown figure starts no clean-up.
uint64 Room(int64 free) { return free < 0 ? ~0ull : static_cast<uint64>(free); }

// The free space for a log line; an unknown figure prints as -1.00.
double FreeMB(int64 free) { return free < 0 ? -1.0 : MB(static_cast<uint64>(free)); }

std::mutex& FreeSpaceLock()
{
    static std::mutex lock;
    return lock;
}

COnlineDataStorage::TFreeSpaceSource& FreeSpaceHook()
{
    static COnlineDataStorage::TFreeSpaceSource source;
    return source;
}

// folder joined with part (separators as slashes); empty when a copy was refused for want of
// memory, which would otherwise leave a path naming somewhere else.
pz::StringW Under(const pz::StringW& folder, const char16_t* part)
{
    pz::StringW path(folder);
    pz::Files::MakePath(path, part);
    const pz::StringW tail = pz::Files::ConvertGenericToHostPath(part);
    const uint32 length = path.GetLength();
    if (folder.IsEmpty() || tail.IsEmpty() || length <= tail.GetLength() ||
        !pz::Files::EqualPaths(path.GetString() + (length - tail.GetLength()), tail.GetString()))
        return pz::StringW();
    return path;
}

// The tiles folder under a base folder; empty without a base.
pz::StringW TilesFolder(pz::System::EResourceType type)
{
    pz::StringW base;
    if (pz::System::GetAppResBasePath(base, type, true) == pz::System::eResNone)
        return pz::StringW();
    return Under(base, kTilesFolder);
}

bool IsMarked(const pz::StringW& folder)
{
    const pz::StringW marker = Under(folder, kMarkerName);
    return !marker.IsEmpty() && pz::Files::GetFileLength(marker.GetString()) != -1;
}

void Post(unsigned delayMs, const void* key, const pz::procedure<void>& proc, unsigned long line)
{
    pz::EmulTimer::SingleShot(delayMs, pz::EmulTimer::TSingleShotProc(proc, key), nullptr, __FILE__, line);
}

const void* RecheckKey() { return reinterpret_cast<const void*>(&RecheckCacheSize); }

} // namespace online_data_storage_detail

using namespace online_data_storage_detail;

void COnlineDataStorage::SetFreeSpaceSource(const TFreeSpaceSource& source)
{
    std::lock_guard<std::mutex> lock(FreeSpaceLock());
    FreeSpaceHook() = source;
}

int64 COnlineDataStorage::FreeSpace(const char16_t* path)
{
    TFreeSpaceSource source;
    {
        std::lock_guard<std::mutex> lock(FreeSpaceLock());
        source = FreeSpaceHook();
    }
    return source ? source(path) : pz::System::FreeSpace(path);
}

COnlineDataStorage::COnlineDataStorage() : pz::EmulTimer(nullptr) {}

COnlineDataStorage::~COnlineDataStorage()
{
    WaitForPrepareJob();
    {
        pz::ThreadSyncLock lock(m_sync);
        m_prepareJob.reset();
    }
    pz::EmulTimer::CancelSingleShot(static_cast<const void*>(this));
    Stop();
}

COnlineDataStorage::EState COnlineDataStorage::GetState() const
{
    pz::ThreadSyncLock lock(m_sync);
    return m_state;
}

void COnlineDataStorage::SetStorageState(EState state)
{
    {
        pz::ThreadSyncLock lock(m_sync);
        StoreState(state);
    }
    ApplyRestriction();
}

void COnlineDataStorage::StoreState(EState state)
{
    m_state = state;
    ++m_stateChanges;
}

void COnlineDataStorage::ApplyRestriction()
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    if (!online)
        return;
    for (;;) {
        EState state;
        uint32 changes;
        {
            pz::ThreadSyncLock lock(m_sync);
            state = m_state;
            changes = m_stateChanges;
        }
        online->SetDiskSpaceServiceRestriction(state != ReadWrite);
        pz::ThreadSyncLock lock(m_sync);
        if (m_stateChanges == changes)
            return;
    }
}

bool COnlineDataStorage::Init()
{
    if (!m_path.IsEmpty())
        return true;
    const bool useExternal = pz::System::IsPathReadWrite(pz::System::ePathData);
    qor::ISdk* sdk = qorImpl::SDK::GetServicesManager();
    const int policy = sdk ? static_cast<int>(sdk->GetDataSavePolicy()) : -1;
    bool allowSwitch = policy >= 2 && policy <= 4;
    StorageLog(pz::Log::eInfo, PZ_FUNC_NAME, __LINE__, "<%s><%s> Use external: %d, allow switch: %d", int(useExternal),
        int(allowSwitch));

    const pz::StringW external = TilesFolder(pz::System::eResData);
    const pz::StringW internal = TilesFolder(pz::System::eResResource);
    if (pz::Files::EqualPaths(external.GetString(), internal.GetString()))
        allowSwitch = false;
    const pz::StringW& preferred = useExternal ? external : internal;
    const pz::StringW& other = useExternal ? internal : external;
    m_path = preferred;

    if (!m_path.IsEmpty() && allowSwitch) {
        const bool preferredMarked = IsMarked(preferred);
        const bool otherMarked = IsMarked(other);
        if (otherMarked && !preferredMarked) {
            m_path = other;
        } else if (!otherMarked && !preferredMarked) {
            const int64 free = FreeSpace(preferred.GetString());
            if (Room(free) < kStartupSpace) {
                const char* format = "<%s><%s> Init online storage: Not enough free space on %s ( %.2f MB, needed %.2f MB )";
                StorageLog(pz::Log::eWarning, PZ_FUNC_NAME, __LINE__, format, preferred, FreeMB(free), MB(kStartupSpace));
                const int64 otherFree = FreeSpace(other.GetString());
                if (Room(otherFree) >= kStartupSpace)
                    m_path = other;
                else
                    StorageLog(pz::Log::eWarning, PZ_FUNC_NAME, __LINE__, format, other, FreeMB(otherFree), MB(kStartupSpace));
            }
        }
    }
    if (m_path.IsEmpty()) {
        if (!allowSwitch) {
            StorageLog(pz::Log::eError, PZ_FUNC_NAME, __LINE__, "<%s><%s> Failed: Empty path");
            return false;
        }
        m_path = other;
        if (m_path.IsEmpty()) {
            StorageLog(pz::Log::eError, PZ_FUNC_NAME, __LINE__, "<%s><%s> Failed: Empty paths");
            return false;
        }
    }

    const pz::StringW marker = Under(m_path, kMarkerName);
    if (marker.IsEmpty()) {
        m_path.Empty();
        return false;
    }
    // A fresh installation has no tiles folder yet: without it the marker could not be written.
    pz::Files::CreateAllFolders(marker.GetString());
    {
        pz::BinFile file;
        file.Open(marker.GetString(), pz::BinFile::eWrite);
    }
    StorageLog(pz::Log::eInfo, PZ_FUNC_NAME, __LINE__, "<%s><%s> Init online storage: select path %s, free space %.2f MB",
        m_path, FreeMB(FreeSpace(m_path.GetString())));

    Start(kWatchPeriodMs, false, false);
    SetStorageState(ReadWrite);
    Post(0, static_cast<const void*>(this), pz::procedure<void>([this]() { CheckCacheSize(false); }), __LINE__);
    return true;
}

pz::StringW COnlineDataStorage::GetOnlineDataBasePath() const
{
    pz::StringW tiles;
    pz::Files::MakePath(tiles, kTilesFolder);
    const int32 at = m_path.Find(tiles.GetString(), 0);
    if (at < 0)
        return tiles;
    return pz::StringW(m_path.GetString(), static_cast<uint32>(at));
}

pz::deque<pz::StringW> COnlineDataStorage::GetRegisterTypes() const
{
    pz::deque<pz::StringW> types;
    if (const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance())
        types = controller->GetOnlineCacheRegisterTypes();
    if (!types.empty())
        for (const char16_t* kind : kOtherKinds)
            types.push_back(pz::StringW(kind));
    return types;
}

bool COnlineDataStorage::IsPrepareJobPending() const
{
    pz::shared_ptr<pz::ThreadsPool::TSession> job;
    {
        pz::ThreadSyncLock lock(m_sync);
        job = m_prepareJob;
    }
    pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
    return job && pool && !pool->Wait(job, 0);
}

COnlineDataStorage::TJobStart COnlineDataStorage::StartPrepareJob(TOpType type, EState required)
{
    const pz::deque<pz::StringW> kinds = GetRegisterTypes();
    pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
    if (kinds.empty() || !pool)
        return eJobNone;
    pz::shared_ptr<pz::deque<pz::StringW>> list = pz::make_shared<pz::deque<pz::StringW>>(kinds);
    if (!list)
        return eJobNone;
    pz::ThreadSyncLock lock(m_sync);
    if (m_prepareJob && !pool->Wait(m_prepareJob, 0))
        return eJobBusy;
    if (m_state != required || (type != ReportSize && m_cleanUpPosted))
        return eJobNone;
    m_prepareJob = pool->Execute(pz::procedure<void>([this, type, list]() { AsyncPrepareCleanUp(type, list); }));
    return m_prepareJob ? eJobStarted : eJobNone;
}

void COnlineDataStorage::TimerEvent()
{
    const EState state = GetState();
    if (state == ReadWrite) {
        if (Room(FreeSpace(m_path.GetString())) < kLowSpace) {
            CleanUp();
            return;
        }
        qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
        COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
        if (settings && settings->GetTilesMaxSpace() != 0 && online && online->IsConnected() &&
            !qorImpl::SDK::IsBackgroundRunning())
            StartPrepareJob(CheckSize, ReadWrite);
    } else if (state == WaitForSpace) {
        const int64 free = FreeSpace(m_path.GetString());
        if (Room(free) > kLowSpace) {
            StorageLog(pz::Log::eWarning, PZ_FUNC_NAME, __LINE__,
                "<%s><%s> Online storage detected free space %.2f MB. Set read/write mode", FreeMB(free));
            SetStorageState(ReadWrite);
            qorImpl::CMapView::RefreshAllActiveViews();
        }
    }
}

void COnlineDataStorage::WaitForPrepareJob() const
{
    pz::shared_ptr<pz::ThreadsPool::TSession> job;
    {
        pz::ThreadSyncLock lock(m_sync);
        job = m_prepareJob;
    }
    // Outside the lock: the job itself takes it.
    if (pz::ThreadsPool* pool = pz::ThreadsPool::Instance())
        pool->Wait(job, -1);
}

void COnlineDataStorage::CleanUp()
{
    WaitForPrepareJob();
    if (const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance())
        controller->CancelAllRequests(0);
    {
        // The test and the switch are one step: two callers start one clean-up.
        pz::ThreadSyncLock lock(m_sync);
        if (m_state != ReadWrite)
            return;
        StorageLog(pz::Log::eInfo, PZ_FUNC_NAME, __LINE__,
            "<%s><%s> Online storage clean-up requested ( switch to read-only )");
        StoreState(ReadOnly);
    }
    ApplyRestriction();
    // A job started between the wait and the switch runs first: one job at a time. In state 2
    // nobody else starts one, so this ends; a clean-up that job posts frees the space instead.
    while (StartPrepareJob(OutOfSpace, ReadOnly) == eJobBusy)
        WaitForPrepareJob();
}

void COnlineDataStorage::CheckCacheSize(bool check)
{
    if (!IsPrepareJobPending()) {
        if (StartPrepareJob(check ? CheckSize : ReportSize, ReadWrite) != eJobBusy)
            return;
    }
    if (check) {
        pz::EmulTimer::CancelSingleShot(RecheckKey());
        Post(kRecheckDelayMs, RecheckKey(), pz::procedure<void>([]() { RecheckCacheSize(true); }), __LINE__);
    }
}

COnlineDataStorage::TStoredFiles COnlineDataStorage::ListStoredFiles(const pz::deque<pz::StringW>& types,
                                                                     bool order) const
{
    TStoredFiles stored;
    pz::shared_ptr<pz::FolderData> files = pz::FolderData::New(m_path.GetString());
    if (!files)
        return stored;
    pz::StringA regex;
    for (const pz::StringW& kind : types) {
        pz::StringW pattern(u"*.");
        pattern += kind.GetString();
        pz::FolderData::AddTypeToRegexList(regex, pattern.GetString());
    }
    if (!files->OpenFileDataAndFilterByRegex(regex.GetString()))
        return stored;
    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    int64 total = 0;
    for (files->MoveFirstFile(); const char16_t* path = files->GetFile(); files->MoveNextFile()) {
        const int64 counted = controller ? controller->GetOnlineCacheFileSize(path) : -1;
        if (counted != -1 && counted != 0) {
            stored.cacheFiles.insert(path);
            total += counted;
        } else {
            total += static_cast<int64>(files->GetSize());
        }
    }
    files->MoveFirstFile();
    stored.files = files;
    stored.totalSize = total;
    if (order)
        OrderForCleanUp(stored);
    return stored;
}

void COnlineDataStorage::OrderForCleanUp(TStoredFiles& stored)
{
    if (!stored.files)
        return;
    // The groups are split once and sorted apart: a look-up of each compared file in the set of
    // cache files cost more than the whole listing.
    pz::FolderData& all = *stored.files;
    pz::shared_ptr<pz::FolderData> ordered = pz::FolderData::New(all.path.GetString());
    pz::FolderData others(all.path.GetString());
    if (!ordered)
        return;
    const size_t count = all.files.size();
    for (pz::FolderData::PFileInfo& file : all.files)
        (stored.cacheFiles.count(file.path.GetString()) ? ordered->files : others.files).push_back(std::move(file));
    const auto older = [](const pz::FolderData::PFileInfo& a, const pz::FolderData::PFileInfo& b) {
        return a.time < b.time;
    };
    ordered->SortFiles(older, false);
    others.SortFiles(older, false);
    for (pz::FolderData::PFileInfo& file : others.files)
        ordered->files.push_back(std::move(file));
    // A list that could not grow has lost files: nothing to clean up with.
    if (ordered->files.size() != count) {
        stored.files.reset();
        return;
    }
    ordered->MoveFirstFile();
    stored.files = ordered;
}

int64 COnlineDataStorage::BytesToFree(TOpType type, int64 total)
{
    if (type == OutOfSpace)
        return kLowSpaceBytes;
    if (type != CheckSize)
        return 0;
    const qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
    const int64 limit = settings ? static_cast<int64>(settings->GetTilesMaxSpace()) * 1024 : 0;
    // A limit withdrawn while the job waited checks nothing.
    if (limit <= 0 || total <= limit)
        return 0;
    const int64 excess = total - limit;
    if (excess <= kLowSpaceBytes)
        return kLowSpaceBytes;
    return excess + (limit >= kLargeLimit ? kLimitMargin : limit / 10);
}

void COnlineDataStorage::AsyncPrepareCleanUp(TOpType type, pz::shared_ptr<pz::deque<pz::StringW>> types)
{
    if (!types)
        return;
    TStoredFiles stored = ListStoredFiles(*types, false);
    if (!stored.files)
        return;
    const unsigned kb = static_cast<unsigned>(stored.totalSize / 1024);
    Post(0, static_cast<const void*>(this), pz::procedure<void>([kb]() { NotifyCacheSizeChange(kb); }), __LINE__);
    const int64 toFree = BytesToFree(type, stored.totalSize);
    if (toFree <= 0)
        return;
    OrderForCleanUp(stored);
    pz::shared_ptr<TCleanUpState> state = pz::make_shared<TCleanUpState>();
    if (!stored.files || !state)
        return;
    state->files = stored.files;
    state->bytesLeft = toFree;
    state->bytesRequested = toFree;
    state->totalSize = stored.totalSize;
    {
        pz::ThreadSyncLock lock(m_sync);
        m_cleanUpPosted = true;
    }
    Post(0, static_cast<const void*>(this), pz::procedure<void>([this, state]() { AsyncCleanUp(state); }), __LINE__);
}

void COnlineDataStorage::AsyncCleanUp(pz::shared_ptr<TCleanUpState> state)
{
    if (!state || !state->files)
        return;
    if (!state->begun) {
        StorageLog(pz::Log::eWarning, PZ_FUNC_NAME, __LINE__, "<%s><%s> Begin storage clean-up");
        state->begun = true;
        state->startTime = pz::Time(pz::MultiTimer::Now());
    }
    ++state->steps;
    SetStorageState(ReadOnly);

    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    // The fraction of every file is the share of the whole store to free; an empty store has
    // nothing to trim by (the ratio would be infinite or not a number).
    const double fraction = state->totalSize > 0 ? static_cast<double>(state->bytesRequested) /
                                                        static_cast<double>(state->totalSize)
                                                  : 0.0;
    const int64 stepStart = pz::MultiTimer::Now();
    pz::FolderData& files = *state->files;
    for (;;) {
        const char16_t* path = files.GetFile();
        // Without the controller no cache can be asked, and a cache's file must not be deleted.
        if (!path || state->bytesLeft <= 0 || !controller) {
            FinishCleanUp(*state);
            return;
        }
        if (pz::MultiTimer::Now() - stepStart > kSliceUs || controller->IsOfflineDataGrabberRunning())
            break;
        const pz::pair<uint64, uint64> answer = controller->TrimOnlineCache(path, fraction, kTrimBudgetMs);
        if (answer.first == 2)
            break;
        if (answer.first == 1) {
            state->bytesLeft -= static_cast<int64>(answer.second == kWholeFile ? files.GetSize() : answer.second);
        } else if (answer.first == 0) {
            const int64 size = static_cast<int64>(files.GetSize());
            if (pz::Files::DeleteFile(path))
                state->bytesLeft -= size;
        }
        files.MoveNextFile();
    }
    Post(kSlicePauseMs, static_cast<const void*>(this), pz::procedure<void>([this, state]() { AsyncCleanUp(state); }),
         __LINE__);
}

void COnlineDataStorage::FinishCleanUp(TCleanUpState& state)
{
    const int64 freed = state.bytesRequested - state.bytesLeft;
    state.bytesLeft = freed;
    const unsigned long elapsed =
        static_cast<unsigned long>((pz::MultiTimer::Now() - state.startTime.GetTime()) / 1000);
    const double freedMB = static_cast<double>(freed) / kMB;
    if (Room(FreeSpace(m_path.GetString())) <= kLowSpace) {
        StorageLog(pz::Log::eWarning, PZ_FUNC_NAME, __LINE__,
            "<%s><%s> Online data storage ran out of disk space on %s ( freed %.2f MB in %lu ms / %u steps ) ! Set "
            "\"wait for space\" mode",
            m_path, freedMB, elapsed, state.steps);
        if (COnlineServicesController* online = qorImpl::SDK::GetOnlineServices())
            qorImpl::OffboardListener(online->GetOffboardListener())
                .OnWorldwideRoadMapSupportDisabled(qor::IOffboardListener::NeedMoreDiskSpace, false);
        SetStorageState(WaitForSpace);
    } else {
        StorageLog(pz::Log::eInfo, PZ_FUNC_NAME, __LINE__,
            "<%s><%s> Online storage cleaned-up ( freed %.2f MB in %lu ms / %u steps ). Set read/write mode", freedMB,
            elapsed, state.steps);
        SetStorageState(ReadWrite);
        qorImpl::CMapView::RefreshAllActiveViews();
    }
    {
        pz::ThreadSyncLock lock(m_sync);
        m_cleanUpPosted = false;
    }
    state.totalSize -= freed;
    const unsigned kb = static_cast<unsigned>(state.totalSize > 0 ? state.totalSize / 1024 : 0);
    Post(0, static_cast<const void*>(this), pz::procedure<void>([kb]() { NotifyCacheSizeChange(kb); }), __LINE__);
}

void RecheckCacheSize(bool check)
{
    if (COnlineDataStorage* storage = qorImpl::SDK::GetOnlineDataStorage())
        storage->CheckCacheSize(check);
}

void NotifyCacheSizeChange(unsigned kb)
{
    // Main timer only.
    static unsigned kLastCacheChangeSize = 0;
    if (kb == kLastCacheChangeSize)
        return;
    if (COnlineServicesController* online = qorImpl::SDK::GetOnlineServices()) {
        const qor::Listener<qor::IOffboardListener> listener = online->GetOffboardListener();
        std::shared_ptr<qor::IOffboardListener> hold;
        if (qor::IOffboardListener* application = listener.getLockedPointer(hold))
            application->onOnlineCacheSizeChange(static_cast<int>(kb));
    }
    kLastCacheChangeSize = kb;
}
