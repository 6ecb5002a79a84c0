/*
 * Fetches single article images over HTTP, keeps them as JPEG files in a cache folder and hands
 * them to the caller's icon. RequestImage answers from the cache when it can, else queues a
 * download whose observer collects the body, checks it, writes the file and then assigns the icon.
 * The in-flight count and generation are shared through the state under its lock, while the image
 * list has a lock of its own. Pruning of the folder is a separate path, entered when an image list
 * has been filtered.
 */
#include <Engine/ApiImpl/WikiInfoImpl/WikiImages.h>

#include <DataProvider/ReplyLimits.h>
#include <Engine/ApiImpl/ProjectionImpl/HttpRequestProjection.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Strings/StrOps.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace qorImpl {

namespace wiki_download_detail {

// Pruning starts above the first size and deletes from the oldest file through the one that takes
// the running sum past the second. With 60 files of 1 MiB, the 16th passes 15 MiB, so 16 files go
// and 44 MiB stay.
constexpr uint64 kPruneAbove = 52428800; // 50 MiB
constexpr uint64 kPruneDown = 15728640;  // 15 MiB

// Whole-file writes under way in this process: while one runs, its temporary file is not stale.
std::atomic<int32> g_nWriting{0};
std::atomic<uint32> g_nPartial{0};

// The length test comes first: with a path shorter than the suffix, n - k would wrap and the
// pointer would leave the text.
bool EndsWithNoCase(const pz::StringW& path, const char16_t* suffix)
{
    const uint32 n = path.GetLength();
    const uint32 k = static_cast<uint32>(std::char_traits<char16_t>::length(suffix));
    return n >= k && pz::wcscmp_nocase(path.GetPtr() + n - k, suffix) == 0;
}

} // namespace wiki_download_detail

using namespace wiki_download_detail;

namespace wiki {

// The data goes to a temporary name beside the target and is moved over it only after a complete
// write and flush, so a half-written file never bears the final name. For "a.jpg" the first write
// of the process uses "a.jpg.1.part".
bool WriteWholeFile(const pz::StringW& path, const void* data, unsigned long size)
{
    // Unique per write: two downloads of one image never share a temporary file.
    pz::StringW temp = path;
    pz::StringA suffix;
    suffix.Format_(".%u", g_nPartial.fetch_add(1) + 1);
    temp.Append(suffix.GetPtr());
    temp.Append(kPartialSuffix);
    // Raised before the file exists and lowered after it is moved or deleted, so
    // OptimizeCacheFolder sees a nonzero count for the temporary file's whole life.
    g_nWriting.fetch_add(1);
    bool ok;
    {
        pz::BinFile file;
        ok = file.Open(temp.GetPtr(), pz::BinFile::eWrite) && file.Write(data, size) == size && file.Flush();
        file.Close();
    }
    ok = ok && pz::Files::MoveFile_(temp.GetPtr(), path.GetPtr(), true);
    if (!ok)
        pz::Files::DeleteFile(temp.GetPtr());
    g_nWriting.fetch_sub(1);
    return ok;
}

} // namespace wiki

// FilterImagesList calls this while holding the image list's lock, so time spent here delays
// readers of the list.
void WikiImagesManager::OptimizeCacheFolder(const pz::StringW& folder)
{
    const pz::shared_ptr<pz::FolderData> listing = pz::FolderData::New(folder.GetPtr());
    if (!listing)
        return;
    // One read of the folder serves both passes: it runs at the end of every chain, and each
    // read with a name pattern costs tens of microseconds even for an empty folder. The suffixes
    // are those of the patterns "*.part" and "*.jpg", ignoring case.
    listing->GetFileData(nullptr);
    // Temporary files of writes that were killed part way.
    for (const pz::FolderData::PFileInfo& file : listing->files)
        if (EndsWithNoCase(file.path, wiki::kPartialSuffix) && g_nWriting.load() == 0)
            pz::Files::DeleteFile(file.path.GetPtr());
    // Only the JPEG files may count towards the total or be deleted for size; anything else in the
    // folder is left out of both.
    listing->files.erase(std::remove_if(listing->files.begin(), listing->files.end(),
                                        [](const pz::FolderData::PFileInfo& file) {
                                            return !EndsWithNoCase(file.path, u".jpg");
                                        }),
                         listing->files.end());
    listing->Sort(pz::FolderData::SortNone, pz::FolderData::SortAscending, pz::FolderData::SortByDate, false);
    uint64 total = 0;
    size_t last = 0;
    bool marked = false;
    // The loop runs on after the mark is set, because the decision below needs the size of all
    // files.
    for (size_t i = 0; i < listing->files.size(); ++i) {
        total += listing->files[i].size;
        if (!marked && total > kPruneDown) {
            last = i;
            marked = true;
        }
    }
    if (total <= kPruneAbove || !marked)
        return;
    for (size_t i = 0; i <= last; ++i)
        pz::Files::DeleteFile(listing->files[i].path.GetPtr());
}

// ---- The icon over a cached file ----

CWikiIconImage::CWikiImageBlobDataSource::~CWikiImageBlobDataSource() = default;

// Reads the file anew on each call, so a file pruned in the meantime gives an empty pointer. A
// negative size is refused before the cast would turn it into a huge unsigned one.
pz::shared_ptr<pz::BlobData> CWikiIconImage::CWikiImageBlobDataSource::DoIconGetBlobData() const
{
    pz::BinFile file(m_Path.GetPtr(), pz::BinFile::eRead);
    if (!file.IsOpen())
        return pz::shared_ptr<pz::BlobData>();
    const long size = file.GetSize();
    pz::shared_ptr<pz::BlobData> blob = pz::make_shared<pz::BlobData>();
    if (!blob || size < 0 || !blob->SetData(file, static_cast<unsigned int>(size)))
        return pz::shared_ptr<pz::BlobData>();
    blob->SetType(pz::BlobData::eBlobJPEG);
    return blob;
}

CWikiIconImage::CWikiIconImage(const pz::StringW& path)
    : icon::CProtofileIcon(pz::Icon(pz::make_shared<CWikiImageBlobDataSource>(path)), 31, 0, 0)
{
}

CWikiIconImage::~CWikiIconImage() = default;

// ---- Downloads ----

WikiImageObserver::WikiImageObserver(const qor::Listener<qor::IProgressListener>& listener, qor::IIcon& icon,
                                     const pz::StringA& cacheName, pz::shared_ptr<WikiImagesManager> manager,
                                     int index, PWikiState state, uint32 generation)
    : CWikiStepObserver(listener, std::move(state), generation), m_pIcon(&icon), m_CacheName(cacheName),
      m_pManager(std::move(manager)), m_nIndex(index)
{
    // The caller's icon is filled only when the download ends, so the observer holds a reference
    // until its destructor releases it.
    m_pIcon->AddRef();
}

WikiImageObserver::~WikiImageObserver() { m_pIcon->Release(); }

void WikiImageObserver::HttpHeaderReceived(const pz::HttpEngineHeader& header)
{
    CWikiStepObserver::HttpHeaderReceived(header);
    // A chunked answer announces no length; only an announced one is checked.
    m_bLengthAnnounced = !header.GetFieldValue("CONTENT-LENGTH").IsEmpty() ||
                         !header.GetFieldValue("X-Q47-FINAL-SIZE").IsEmpty() ||
                         !header.GetFieldValue("X-Q47-UNCOMPRESSED-SIZE").IsEmpty();
    m_nAnnouncedLength = header.GetContentLength();
}

// Subtracting the held size from the limit avoids an overflowing sum: with 10 bytes of room, a
// block of 10 is accepted and one of 11 refused. The flag stays set, since the emptied body would
// otherwise let later blocks in.
int32 WikiImageObserver::HttpDataReceived(const signed char* data, uint32 count)
{
    if (m_bTooLarge || count > dp::online::kMaxReplySize - static_cast<uint64>(m_Body.GetSize())) {
        m_bTooLarge = true;
        m_Body.SetSize(0);
        return -27;
    }
    return CWikiStepObserver::HttpDataReceived(data, count);
}

// The flag belongs to the image, not to one quality: later requests for it at any quality without
// a cached file are answered with -1 and no download.
void WikiImageObserver::MarkInvalid()
{
    pz::ThreadSyncLock lock(m_pManager->GetSync());
    pz::deque<CWikiImage>& images = m_pManager->GetImages();
    if (m_nIndex >= 0 && static_cast<size_t>(m_nIndex) < images.size())
        images[static_cast<size_t>(m_nIndex)].SetInvalid();
}

// The in-flight slot is given back before any check of the answer, so a failed download frees it
// too. File work and reports follow outside the state's lock.
void WikiImageObserver::HttpRequestCompleted(int32 result)
{
    pz::LogHelper(pz::Log::eDebug, __FILE__, __LINE__, "E")
        .LogA("<Wiki> Http request completed for image: %d, error_code: %d, status_code: %d", m_nIndex, result,
              m_nStatusCode);
    {
        // Only the chain this download was counted in: CancelInfo set the count of the next to 0.
        pz::ThreadSyncLock lock(m_pState->m_Sync);
        if (m_nGeneration == m_pState->m_nGeneration && m_pState->m_Request.m_nImagesInFlight > 0)
            --m_pState->m_Request.m_nImagesInFlight;
    }
    const place_info::TImageTransfer transfer{m_nStatusCode, m_bTooLarge, result, m_bLengthAnnounced,
                                              m_nAnnouncedLength, static_cast<int64>(m_Body.GetSize())};
    if (!place_info::ImageDownloaded(transfer, [this] { MarkInvalid(); }, [this](int32 code) { Report(code); }))
        return;
    // Folder and name must match what IsImageCached builds, or the file would never be found
    // again. For quality 720 and "Fruit_bowl.jpg" the name is "MQp-Fruit_bowl.jpg".
    pz::StringW path = wiki::ImageCacheFolder();
    pz::Files::CreateAllFolders(path.GetPtr());
    pz::Files::MakePath(path, pz::StringW(m_CacheName).GetPtr());
    m_Body.SeekStart();
    const bool jpeg = m_Body.GetSize() >= 2 && pz::Offscreen::GetDataType(m_Body) == 2;
    if (!jpeg || !wiki::WriteWholeFile(path, m_Body.GetBuffer(), static_cast<unsigned long>(m_Body.GetSize()))) {
        // IsImageCached goes by the file's existence alone, so nothing may remain under this name
        // after a failure.
        MarkInvalid();
        pz::Files::DeleteFile(path.GetPtr());
        Report(-6);
        return;
    }
    // Assigned before the report, so that a listener told of success finds the icon already
    // filled.
    m_pIcon->Assign(CWikiIconImage(path));
    Report(0);
}

// A return of 0 means the outcome goes to the listener, even a failure such as an invalid image.
// On -1 or -38 this method makes no NotifyComplete call itself.
int CWikiInfo::RequestImage(qor::Listener<qor::IProgressListener> listener, qor::IIcon& icon, int index,
                            qor::EExternalImageQuality quality)
{
    CWikiImage image;
    if (!GetImage(index, image))
        return -1;
    pz::StringW cached;
    // The cache is asked before the invalid flag: a file stored at one quality is still served
    // after a download at another has failed.
    if (IsImageCached(index, quality, cached)) {
        icon.Assign(CWikiIconImage(cached));
        SafeProgressListener(listener).NotifyComplete(0, qor::String(), true);
        return 0;
    }
    if (image.IsInvalid()) {
        SafeProgressListener(listener).NotifyComplete(-1, qor::String(), true);
        return 0;
    }
    // The thumbnail address already ends in a slash; quality 720 and "Fruit_bowl.jpg" add
    // "720px-Fruit_bowl.jpg", encoded.
    pz::StringA file;
    file.Format_("%upx-", static_cast<unsigned>(quality));
    file += image.GetImageFileName().GetPtr();
    pz::StringA url = image.GetThumbnailURL();
    url += EncodeQueryValue(file).GetPtr();
    pz::StringA cacheName(GetImageQualityString(quality));
    cacheName += image.GetImageFileName().GetPtr();

    if (!pz::HTTPConnectionPool::Instance())
        return -38;
    // Held from the test of the count to its increment: two callers cannot both take the last
    // slot, and a completion on another thread cannot lower the count before it was raised.
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    CWikiRequest& request = m_pState->m_Request;
    if (request.m_nImagesInFlight >= 2)
        return -38;
    // Fetched again under this lock, as the request may have changed since GetImage released it.
    pz::shared_ptr<WikiImagesManager> manager = request.m_pImagesManager;
    if (!manager)
        return -1;
    auto* observer = new WikiImageObserver(listener, icon, cacheName, std::move(manager), index, m_pState,
                                           m_pState->m_nGeneration);
    if (!place_info::Queue(url, observer, wiki::kImageType, wiki::Tag(listener), m_pState->m_pStats.get()))
        return -38;
    ++request.m_nImagesInFlight;
    return 0;
}

// The tag is derived from the listener just as in RequestImage, so the downloads are found only by
// passing the same listener.
void CWikiInfo::CancelImageContentRequest(qor::Listener<qor::IProgressListener> listener)
{
    if (listener.isEmpty())
        return;
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(0, true, wiki::Tag(listener), false, false);
}

// RequestImageInfo answers before it returns and queues nothing; what this call cancels are the
// image downloads of the same listener.
void CWikiInfo::CancelImageInfoRequest(qor::Listener<qor::IProgressListener> listener)
{
    CancelImageContentRequest(std::move(listener));
}

} // namespace qorImpl
