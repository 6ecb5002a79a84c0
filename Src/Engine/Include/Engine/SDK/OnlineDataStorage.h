#pragma once
// The folder that holds all online data (the online caches' files and the other downloads): it is
// chosen at start-up, its free space is watched every 10 s, the stored size is measured on the
// worker pool and reported to the application, and space is freed by trimming cache files and
// deleting other files, oldest first, in 50 ms slices on the main timer.
//
//   state 1 read/write --low space / out of space / over the limit--> 2 read-only (clean-up)
//   state 2 --freed, more than 50 MB free--> 1      state 2 --50 MB or less free--> 3 wait for space
//   state 3 --a tick sees more than 50 MB free--> 1
// In every state but 1 the online services' disk-space restriction is raised.
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/FolderData.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSafeSection.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/ThreadsPool.h>

#include <functional>
#include <set>
#include <string>

class COnlineDataStorage : public pz::ThreadSafeSection<pz::ThreadSync>,
                           public pz::EmulTimer,
                           public pz::EmulTimer::CancellableSingleShot<COnlineDataStorage> {
public:
    enum EState : int32 { NotInitialized = 0, ReadWrite = 1, ReadOnly = 2, WaitForSpace = 3 };
    // The kind of a prepare job: measure and report; also free what exceeds the tiles space
    // limit; also free 50 MB.
    enum TOpType : int32 { ReportSize = 0, CheckSize = 1, OutOfSpace = 2 };

    // Shared by a prepare job and the clean-up steps it starts.
    struct TCleanUpState {
        // The files in clean-up order, the cursor on the next one.
        pz::shared_ptr<pz::FolderData> files;
        // Still to free; once finished, what was freed.
        int64 bytesLeft = 0;
        int64 bytesRequested = 0;
        int64 totalSize = 0;
        bool begun = false;
        pz::Time startTime;
        uint32 steps = 0;
    };

    // The measured files of the folder: cache files first, each group oldest first when ordered.
    struct TStoredFiles {
        pz::shared_ptr<pz::FolderData> files;
        // The files an online cache accounts for (full paths).
        std::set<std::u16string> cacheFiles;
        int64 totalSize = 0;
    };

    // Free bytes on the volume of a path, -1 when unknown. The platform's answer unless a source
    // is set (tests).
    using TFreeSpaceSource = std::function<int64(const char16_t* path)>;
    static void SetFreeSpaceSource(const TFreeSpaceSource& source);
    static void RemoveFreeSpaceSource() { SetFreeSpaceSource(TFreeSpaceSource()); }
    static int64 FreeSpace(const char16_t* path);

    COnlineDataStorage();
    // Waits for the prepare job, then cancels this object's shots and stops the watch timer.
    ~COnlineDataStorage() override;
    COnlineDataStorage(const COnlineDataStorage&) = delete;
    COnlineDataStorage& operator=(const COnlineDataStorage&) = delete;

    pz::ThreadSync* GetSync(int) const override { return &m_sync; }
    // The watch tick, every 10 s on the main timer.
    void TimerEvent() override;

    // Chooses the folder (internal or external storage), writes its marker, starts the watch and
    // the first size report; false, in state 0, when no folder can be had. Once a folder is
    // chosen a later call does nothing and answers true.
    virtual bool Init();
    // Space ran out: the providers' requests are cancelled and, in state 1, a clean-up of 50 MB
    // starts (state 2). Waits for a pending prepare job first.
    virtual void CleanUp();
    // false: report the stored size; true: also trim to the tiles space limit. While a job is
    // pending, true retries after 100 ms and false does nothing; outside state 1 nothing happens.
    virtual void CheckCacheSize(bool check);
    // The chosen folder, ending in '/'; empty before Init.
    virtual const char16_t* GetStoragePath() const { return m_path.GetString(); }
    // The part of the folder before "Data/Temporary/Tiles/" (the application's data root), or
    // that relative path itself when the folder does not hold it.
    pz::StringW GetOnlineDataBasePath() const;
    // The online caches' file types, then "evt2", "tile", "update", "info", "list", "part"; empty
    // when the caches declare none.
    pz::deque<pz::StringW> GetRegisterTypes() const;
    EState GetState() const;
    // Blocks until the last prepare job has finished (CleanUp and the destructor wait so).
    void WaitForPrepareJob() const;

    // The prepare job on a worker thread: measures the folder, posts the size report and, for the
    // checks, the clean-up.
    void AsyncPrepareCleanUp(TOpType type, pz::shared_ptr<pz::deque<pz::StringW>> types);
    // One clean-up step on the main timer.
    void AsyncCleanUp(pz::shared_ptr<TCleanUpState> state);
    // The files of the folder of the given kinds with the sizes that count; empty files on a
    // listing failure. With order, cache files come first, each group oldest first.
    TStoredFiles ListStoredFiles(const pz::deque<pz::StringW>& types, bool order) const;
    // Cache files first, each group oldest first (equal times in no defined order).
    static void OrderForCleanUp(TStoredFiles& stored);

private:
    // The state with the disk-space restriction that goes with it.
    void SetStorageState(EState state);
    // The state alone; the caller holds m_sync and calls ApplyRestriction after releasing it.
    void StoreState(EState state);
    // Sets the restriction for the current state outside the lock: the services' listeners take
    // locks of their own. A state switched meanwhile is applied again, so the last one wins.
    void ApplyRestriction();
    bool IsPrepareJobPending() const;
    enum TJobStart { eJobNone, eJobStarted, eJobBusy };
    // Starts a prepare job of the type with the file kinds (none when there are no kinds) when the
    // storage is in the required state; none starts while another one is pending (eJobBusy), nor a
    // check while a clean-up posted by a job has not finished. The tests and the start are one
    // step under the lock: a state switched in between would let two clean-ups run at once.
    TJobStart StartPrepareJob(TOpType type, EState required);
    // The bytes a prepare job frees for a stored total; 0 for none.
    static int64 BytesToFree(TOpType type, int64 total);
    void FinishCleanUp(TCleanUpState& state);

    pz::StringW m_path;
    EState m_state = NotInitialized;
    pz::shared_ptr<pz::ThreadsPool::TSession> m_prepareJob;
    // Counts the state's switches: the restriction is applied outside the lock, and a switch
    // meanwhile makes it apply again.
    uint32 m_stateChanges = 0;
    // A job posted a clean-up that has not finished yet (its first step may still be queued).
    bool m_cleanUpPosted = false;
    // Guards m_state, m_stateChanges, m_prepareJob and m_cleanUpPosted, which the main timer, the workers and the SDK's callers
    // read and replace.
    mutable pz::ThreadSync m_sync;
};

// A shot's retry of CheckCacheSize(check) on the SDK's instance.
void RecheckCacheSize(bool check);
// Tells the application's offboard listener the stored size in KB when it changed since the
// last report (0 at process start, so a first 0 is not told).
void NotifyCacheSizeChange(unsigned kb);
