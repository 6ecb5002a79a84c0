#include <Platform/Internet/ResourceUpdater.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Strings/MD5.h>
#include <Platform/Utils/System.h>
#include <cstring>

namespace pz {

namespace resource_updater_detail {

// Longest path and digest texts an answer chunk may name: anything longer is refused before
// the pipeline would have to keep the chunk's bytes waiting for them.
constexpr uint32 kMaxAnswerPath = 4096;
constexpr uint32 kMaxAnswerDigest = 64;

bool ReadLengthPrefixed(const signed char* data, uint32 avail, uint32& pos, uint32 limit, StringA& out, bool& refused)
{
    if (avail - pos < 4)
        return false;
    uint32 n;
    std::memcpy(&n, data + pos, 4);
    if (n > limit) {
        refused = true;
        return false;
    }
    if (avail - pos - 4 < n)
        return false;
    out.SetString(reinterpret_cast<const char*>(data + pos + 4), n);
    pos += 4 + n;
    return true;
}

// MD5 of the file with CR LF counted as LF, as 32 lower-case hexadecimal digits; false when the
// file cannot be read whole.
bool FileDigest(const StringW& path, char (&hex)[33])
{
    MD5 md5;
    if (!md5.update(path, true))
        return false;
    md5.finalize();
    md5.hex_digest(hex);
    return true;
}

bool StartsWith(const wchar* text, const StringW& prefix)
{
    const uint32 n = prefix.GetLength();
    for (uint32 i = 0; i < n; ++i)
        if (text[i] != prefix.GetString()[i])
            return false;
    return true;
}

} // namespace resource_updater_detail

ResourceUpdater::ResourceUpdater(IResourceUpdaterListener* listener) : EmulTimer(nullptr), m_pListener(listener)
{
    PZ_ASSERT(m_pListener != nullptr);
    if (m_pListener)
        if (HTTPConnectionPool* pool = HTTPConnectionPool::Instance())
            pool->RegisterRequestType(m_pListener->GetReqId());
}

ResourceUpdater::~ResourceUpdater()
{
    m_bStop.store(true);
    m_StateSync.StartSync();
    while (m_nState == eCollecting)
        m_StateCond.Wait(m_StateSync);
    m_StateSync.StopSync();
    // The collection thread goes on a little after it has left state 1 (its platform record is
    // dropped at its end): it must not outlive the updater.
    m_Collector.reset();
    if (m_pListener)
        if (HTTPConnectionPool* pool = HTTPConnectionPool::Instance())
            pool->Cancel(m_pListener->GetReqId(), false, 0, true, true);
    DropCurrentFile();
    Stop();
}

int32 ResourceUpdater::GetState() const
{
    ThreadSyncLock lock(m_StateSync);
    return m_nState;
}

void ResourceUpdater::SetState(int32 state)
{
    ThreadSyncLock lock(m_StateSync);
    m_nState = state;
    m_StateCond.SignalAll();
}

bool ResourceUpdater::IsContainedRelativePath(const wchar* path)
{
    if (!path || !*path || *path == u'/' || *path == u'\\')
        return false;
    bool named = false;
    const wchar* part = path;
    for (const wchar* p = path;; ++p) {
        if (*p == u':')
            return false;
        if (*p == u'/' || *p == u'\\' || *p == 0) {
            const size_t n = static_cast<size_t>(p - part);
            if (n == 2 && part[0] == u'.' && part[1] == u'.')
                return false;
            if (n && !(n == 1 && part[0] == u'.'))
                named = true;
            if (*p == 0)
                break;
            part = p + 1;
        }
    }
    return named;
}

bool ResourceUpdater::Init(const wchar* relativeFolder, const vector<StringW>& folders)
{
    if (IsRunning())
        return false;
    if (!IsContainedRelativePath(relativeFolder))
        return false;
    StringW base;
    System::GetAppResBasePath(base, System::eResResource, true);
    if (base.IsEmpty())
        return false;
    StringW relative(relativeFolder);
    Files::ConvertGenericToHostPath(relative);
    StringW folder(base);
    Files::MakePath(folder, relative.GetString());
    // A path built short of memory would name the data root itself, which the updater empties
    // into place and deletes: the folder is used only when it was built whole.
    m_DownloadFolder = folder;
    if (relative.IsEmpty() || folder.GetLength() <= base.GetLength() ||
        m_DownloadFolder.Compare(folder.GetString()) != 0) {
        m_DownloadFolder.Empty();
        return false;
    }
    m_Folders.clear();
    m_Updated.clear();
    for (const StringW& f : folders)
        RegisterResourceFolder(f.GetString());
    return Start(5000, true, false);
}

void ResourceUpdater::RegisterResourceFolder(const wchar* folder)
{
    StringW f(folder);
    f.ReplaceChars(u"\\", u'/');
    if (f.GetString()[0] == u'/') {
        StringW rest(f.GetString() + 1);
        f = rest;
    }
    const uint32 n = f.GetLength();
    if (n == 0 || f.GetString()[n - 1] != u'/')
        f += u'/';
    for (const StringW& known : m_Folders)
        if (known.Compare(f.GetString()) == 0)
            return;
    m_Folders.push_back(f);
}

void ResourceUpdater::TimerEvent()
{
    EmulTimer::TimerEvent();
    if (GetState() != eIdle || !m_pListener)
        return;
    const char* url = m_pListener->GetReqURL();
    if (!url || m_Folders.empty())
        return;
    SetState(eCollecting);
    m_RequestUrl = url;
    // Replacing the last collection's thread waits for its end, which is all that is left of it
    // once the state came back to 0.
    m_Collector.reset(new AsyncCall(false, procedure<void>([this] { CollectLocalResourcesInfo(); })));
    if (!m_Collector || !m_Collector->CreateThread(false, 0)) {
        m_Collector.reset();
        SetState(eIdle);
    }
}

shared_ptr<BinMem> ResourceUpdater::BuildReport()
{
    using resource_updater_detail::FileDigest;
    shared_ptr<BinMem> out = make_shared<BinMem>(0);
    if (!out)
        return out;
    const pair<const uint32*, const uint32*> exceptions = m_pListener->GetRequiredExceptions();
    bool first = true;
    {
        StructEncoder encoder(out);
        for (const StringW& folder : m_Folders) {
            if (m_bStop.load())
                return shared_ptr<BinMem>();
            shared_ptr<FolderData> listing;
            if (!FolderData::FindByDir(listing, folder.GetString(), u"*", true, true) || !listing)
                continue;
            for (listing->MoveFirstFile(); const wchar* file = listing->GetFile(); listing->MoveNextFile()) {
                if (m_bStop.load())
                    return shared_ptr<BinMem>();
                const StringW path(file);
                char hex[33];
                if (!FileDigest(path, hex))
                    continue;
                const int32 at = path.Find(folder.GetString());
                if (at < 0)
                    continue;
                StringW relative(path.GetString() + at);
                relative.ReplaceChars(u"/", u'\\');
                bool ok = encoder.begin() && encoder.encode(1, relative) && encoder.encode(2, StringA(hex));
                if (ok && first && exceptions.first != exceptions.second)
                    ok = encoder.encode(3, exceptions.first, exceptions.second);
                if (!ok || !encoder.end())
                    return shared_ptr<BinMem>();
                first = false;
            }
        }
    }
    return out;
}

void ResourceUpdater::CollectLocalResourcesInfo()
{
    if (m_DownloadFolder.IsEmpty()) {
        SetState(eIdle);
        return;
    }
    Files::DeleteFolder(m_DownloadFolder.GetString());
    if (!m_RequestBody) {
        shared_ptr<BinMem> body = BuildReport();
        if (!body) {
            SetState(eIdle);
            return;
        }
        m_RequestBody = body;
    }
    HTTPConnectionPool* pool = HTTPConnectionPool::Instance();
    // The state lock spans the start: a request that ends at once finds state 2 to leave, and a
    // destructor waiting for the collection sees the request registered, so its Cancel finds it.
    ThreadSyncLock lock(m_StateSync);
    const bool sent = pool && pool->MakeRequest(m_RequestUrl, HTTPConnectionPool::TPostStreamData(m_RequestBody),
                                                SafeHttpEngineObserver(static_cast<HttpEngineObserver*>(this)),
                                                m_pListener->GetReqId(), 0, false, m_pListener->GetTransferStats(),
                                                0, 0, false);
    m_nState = sent ? eRequesting : eIdle;
    m_StateCond.SignalAll();
}

int32 ResourceUpdater::DecodedDataChunk(const signed char* data, uint32* size)
{
    using namespace resource_updater_detail;
    if (m_bStop.load())
        return eHttpCancelled;
    // Before a successful Init there is no folder to receive into (an empty one would be the
    // current folder).
    if (m_DownloadFolder.IsEmpty())
        return eHttpReadWriteError;
    const uint32 avail = *size;
    uint32 used = 0;
    if (m_bSkipChunk)
        return 0; // all taken, nothing written
    if (!m_CurrentFile.IsOpen()) {
        StringA path, digest;
        bool refused = false;
        if (!ReadLengthPrefixed(data, avail, used, kMaxAnswerPath, path, refused) ||
            !ReadLengthPrefixed(data, avail, used, kMaxAnswerDigest, digest, refused)) {
            if (refused) {
                m_bSkipChunk = true;
                return 0;
            }
            *size = 0;
            return 0;
        }
        StringW relative(path.GetString());
        // Outside the download folder, or named like an unfinished file (which would never be
        // applied): nothing is written and nothing reported.
        if (!IsContainedRelativePath(relative.GetString()) ||
            Files::ExtractFileType(relative.GetString()).Compare(u"_dw") == 0) {
            m_bSkipChunk = true;
            return 0;
        }
        Files::ConvertGenericToHostPath(relative);
        m_CurrentName = m_DownloadFolder;
        Files::MakePath(m_CurrentName, relative.GetString());
        m_CurrentName += u"._dw";
        Files::CreateAllFolders(Files::RemoveFileName(m_CurrentName.GetString()).GetString());
        if (!m_CurrentFile.Open(m_CurrentName.GetString(), BinFile::eWrite))
            return eHttpReadWriteError;
        m_ExpectedDigest = digest;
    }
    const uint32 unit = static_cast<uint32>(System::GetStorageUnitSize());
    const uint32 rest = avail - used;
    const uint32 n = rest - rest % unit;
    const unsigned long written = n ? m_CurrentFile.Write(data + used, n) : 0;
    *size = used + static_cast<uint32>(written);
    return written == n ? 0 : eHttpReadWriteError;
}

int32 ResourceUpdater::EndChunk(const signed char* data, uint32 size)
{
    if (m_bSkipChunk) {
        m_bSkipChunk = false;
        return 0;
    }
    if (!m_CurrentFile.IsOpen())
        return 0;
    bool ok = !size || m_CurrentFile.Write(data, size) == size;
    m_CurrentFile.Close();
    char hex[33];
    ok = ok && resource_updater_detail::FileDigest(m_CurrentName, hex) && m_ExpectedDigest.Compare(hex) == 0;
    const StringW target = Files::RemoveType(m_CurrentName.GetString());
    if (ok && Files::MoveFile(m_CurrentName.GetString(), target.GetString(), true)) {
        StringW relative(target.GetString() + m_DownloadFolder.GetLength());
        if (relative.GetString()[0] == u'/') {
            StringW cut(relative.GetString() + 1);
            relative = cut;
        }
        m_Updated.push_back(relative);
    } else {
        Files::DeleteFile(m_CurrentName.GetString());
    }
    m_CurrentName.SetString(u"");
    return 0;
}

void ResourceUpdater::DropCurrentFile()
{
    m_bSkipChunk = false;
    if (!m_CurrentFile.IsOpen())
        return;
    m_CurrentFile.Close();
    Files::DeleteFile(m_CurrentName.GetString());
    m_CurrentName.SetString(u"");
}

void ResourceUpdater::HttpRequestCompleted(int32 result)
{
    DropCurrentFile();
    if (result != 0 && !m_DownloadFolder.IsEmpty()) {
        Files::DeleteFolder(m_DownloadFolder.GetString());
        m_Updated.clear();
    }
    SetState(eAnswered);
    EmulTimer::SingleShot(0,
                          EmulTimer::TSingleShotProc(procedure<void>([this, result] { NotifyAll(result); }),
                                                     static_cast<const void*>(this)),
                          nullptr, __FILE__, __LINE__);
}

void ResourceUpdater::NotifyAll(int32 result)
{
    const uint32 count = static_cast<uint32>(m_Updated.size());
    if (count == 0) {
        SetState(eIdle);
    } else {
        SetState(eReadyToApply);
        m_RequestBody.reset();
    }
    for (const StringW& path : m_Updated)
        m_pListener->ResourceReady(path.GetString());
    m_pListener->ResourceUpdateFinish(count, result);
    m_Updated.clear();
}

bool ResourceUpdater::ApplyUpdates()
{
    using resource_updater_detail::StartsWith;
    const int32 state = GetState();
    // Without a download folder the listing would be of the file system's root.
    if ((state != eIdle && state != eReadyToApply) || m_DownloadFolder.IsEmpty())
        return false;
    shared_ptr<FolderData> listing = FolderData::New(m_DownloadFolder.GetString());
    if (!listing || !listing->OpenFolderData(u"*", true))
        return false;
    StringW folder = m_DownloadFolder;
    Files::AppendSeparator(folder);
    bool any = false;
    for (listing->MoveFirstFile(); const wchar* file = listing->GetFile(); listing->MoveNextFile()) {
        any = true;
        if (!StartsWith(file, folder))
            continue;
        const StringW relative(file + folder.GetLength());
        // A name that reached the folder from elsewhere is not followed out of the resources.
        if (!IsContainedRelativePath(relative.GetString()))
            continue;
        const StringW relFolder = Files::RemoveFileName(relative.GetString());
        const StringW name = Files::ExtractFile(relative.GetString());
        if (Files::ExtractFileType(relative.GetString()).Compare(u"_dw") == 0)
            continue;
        bool moved = false;
        shared_ptr<FolderData> copies;
        if (FolderData::FindByDir(copies, relFolder.GetString(), name.GetString(), false, false) && copies) {
            copies->Sort(FolderData::SortNone, FolderData::SortDescending, FolderData::SortByNameDate, false);
            for (copies->MoveFirstFile(); const wchar* copy = copies->GetFile(); copies->MoveNextFile()) {
                // The name is a wildcard mask: only a copy of exactly that name is replaced.
                if (Files::ExtractFile(copy).Compare(name.GetString()) != 0)
                    continue;
                if (Files::MoveFile(file, copy, true)) {
                    m_pListener->ResourceUpdated(copy, 0);
                    moved = true;
                    break;
                }
            }
        }
        if (!moved) {
            StringW target;
            System::GetAppResBasePath(target, System::eResData, true);
            const bool based = !target.IsEmpty();
            Files::MakePath(target, relative.GetString());
            Files::CreateAllFolders(Files::RemoveFileName(target.GetString()).GetString());
            const bool ok = based && Files::MoveFile(file, target.GetString(), true);
            m_pListener->ResourceUpdated(target.GetString(), ok ? 0 : eHttpReadWriteError);
        }
    }
    if (any)
        Files::DeleteFolder(m_DownloadFolder.GetString());
    SetState(eIdle);
    return true;
}

} // namespace pz
