#pragma once
// Keeps local resource folders in step with a server: every five seconds it asks its listener
// whether a check is due, then reports every file of the registered folders with the MD5 digest
// of its contents in one POST, and receives the files that differ, one per chunk of a chunked
// answer. Received files are verified and parked in a download folder until ApplyUpdates moves
// them over the resource files.
//
// Threads: the timer, NotifyAll and ApplyUpdates on the API thread; the report is built on a
// thread of its own; the answer arrives on the pooled engine's transfer thread. The state hands
// the unguarded members from one to the next.
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/AsyncCall.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/WaitCondition.h>
#include <atomic>
#include <cstddef>

namespace pz {

class ResourceUpdater : public HttpEngineObserver,
                        public EmulTimer,
                        public EmulTimer::CancellableSingleShot<ResourceUpdater> {
public:
    class IResourceUpdaterListener {
    public:
        virtual ~IResourceUpdaterListener() = default;
        // End of a check: files reported ready by it, and the request's result.
        virtual void ResourceUpdateFinish(uint32 updatedCount, int32 result) = 0;
        // A received file, relative to the download folder, is ready.
        virtual void ResourceReady(const wchar* path) = 0;
        // A file was applied to the resource file at path: 0, or -6 when it could not be moved.
        virtual void ResourceUpdated(const wchar* path, int32 result) = 0;
        // The URL of a check due now, or null.
        virtual const char* GetReqURL() const = 0;
        // The request type of the updater's requests.
        virtual uint32 GetReqId() const = 0;
        // Values the first record of every report carries.
        virtual pair<const uint32*, const uint32*> GetRequiredExceptions() const = 0;
        virtual HTTPConnectionPool::ITransfer* GetTransferStats() = 0;
    };

    enum EState : int32 { eIdle = 0, eCollecting = 1, eRequesting = 2, eAnswered = 3, eReadyToApply = 4 };

    // The listener is not owned and must not be null; its request type is registered with the pool.
    explicit ResourceUpdater(IResourceUpdaterListener* listener);
    // Stops a collection and waits for it, cancels a request and waits for it.
    ~ResourceUpdater() override;
    ResourceUpdater(const ResourceUpdater&) = delete;
    ResourceUpdater& operator=(const ResourceUpdater&) = delete;

    // Both bases come from the platform heap: one pair of operators for the object.
    static void* operator new(std::size_t size) noexcept { return HttpEngineObserver::operator new(size); }
    static void operator delete(void* p) noexcept { HttpEngineObserver::operator delete(p); }

    // The download folder is relativeFolder under the resource base path (kind 0); folders are
    // registered and the five-second timer started. False while the timer runs already, and for
    // a relative folder that is empty or leaves the base (the folder is deleted whole at every
    // check, so it must lie strictly below the base).
    bool Init(const wchar* relativeFolder, const vector<StringW>& folders);
    // "\" become "/", one leading "/" goes, a trailing "/" is added; an equal folder is not added twice.
    void RegisterResourceFolder(const wchar* folder);
    // The periodic check; API thread.
    void TimerEvent() override;
    // Builds the report (unless one is stored) and sends it; on the collection thread.
    void CollectLocalResourcesInfo();
    // Tells the listener what the check received; API thread.
    void NotifyAll(int32 result);
    // Moves received files over the newest copies of the resource files (else under resource kind
    // 1). False in states other than idle and ready, before a successful Init, or when the
    // download folder cannot be listed.
    bool ApplyUpdates();

    int32 GetState() const;
    const StringW& GetDownloadFolder() const { return m_DownloadFolder; }
    const deque<StringW>& GetResourceFolders() const { return m_Folders; }
    // The stored report; empty when none is stored.
    shared_ptr<BinMem> GetRequestBody() const { return m_RequestBody; }

    // ---- The answer, on the transfer thread ----
    void HttpHeaderReceived(const HttpEngineHeader&) override {}
    int32 HttpDataReceived(const signed char*, uint32) override { return 0; }
    void HttpRequestCompleted(int32 result) override;
    void BeginChunk(uint32) override {}
    int32 DecodedDataChunk(const signed char* data, uint32* size) override;
    int32 EndChunk(const signed char* data, uint32 size) override;
    StringA GetRequestDetails() const override { return StringA("App resource update"); }

    // A path relative to its base that stays inside it: not empty, not absolute, without a drive
    // or scheme (no ":"), no ".." component, and at least one name.
    static bool IsContainedRelativePath(const wchar* path);

private:
    void SetState(int32 state);
    // The records of every registered folder's files; empty when stopped or out of memory.
    shared_ptr<BinMem> BuildReport();
    // Closes and deletes an unfinished received file.
    void DropCurrentFile();

    StringW m_DownloadFolder;
    deque<StringW> m_Folders;
    deque<StringW> m_Updated;
    mutable WaitCondition m_StateCond;
    int32 m_nState = eIdle;
    mutable ThreadSync m_StateSync;
    std::atomic<bool> m_bStop{false};
    StringA m_RequestUrl;
    BinFile m_CurrentFile;
    StringA m_ExpectedDigest;
    shared_ptr<BinMem> m_RequestBody;
    IResourceUpdaterListener* m_pListener;
    // The file being received (ending "._dw"), and whether the current chunk is being skipped
    // (its path was refused).
    StringW m_CurrentName;
    bool m_bSkipChunk = false;
    // The collection's thread, owned (not self-releasing) so that the destructor can wait for its end.
    unique_ptr<AsyncCall> m_Collector;
};

} // namespace pz
