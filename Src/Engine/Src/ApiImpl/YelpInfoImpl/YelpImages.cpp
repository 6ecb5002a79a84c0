/*
 * Keeps the list of a business's photos, downloads a photo on request into a cache folder and puts
 * it into the caller's icon. The details reply fills the list through AddImages; RequestImage then
 * looks up an index, serves a cached file at once, and otherwise queues an observer whose
 * completion writes the file and assigns the icon. Download and client share the list, so a photo
 * marked invalid by one is seen by the other. The list has its own lock; where both are held, the
 * client's state lock is taken first.
 */
#include <Engine/ApiImpl/YelpInfoImpl/YelpInfo.h>

#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>

namespace qorImpl {

namespace yelp {

bool PhotoFileName(const pz::StringA& url, pz::StringA& name)
{
    const int32 at = url.Find("/bphoto/");
    if (at < 0)
        return false;
    name = pz::StringA(url.GetPtr() + at + 8);
    name.ReplaceAll("/", "");
    return true;
}

} // namespace yelp

// ---- The photo list ----

void YelpImagesManager::AddImages(const pz::deque<pz::StringA>& urls)
{
    const pz::StringW folder = wiki::ImageCacheFolder();
    pz::Files::CreateAllFolders(folder.GetPtr());
    pz::ThreadSyncLock lock(m_Sync);
    for (const pz::StringA& url : urls) {
        CYelpImage image;
        // An address without a photo name is left out, so an index counts the kept photos and may
        // differ from the position in the reply.
        if (!yelp::PhotoFileName(url, image.m_FileName))
            continue;
        image.m_URL = url;
        image.m_Folder = folder;
        m_Images.push_back(image);
    }
}

bool YelpImagesManager::GetImage(int index, CYelpImage& image) const
{
    pz::ThreadSyncLock lock(m_Sync);
    if (index < 0 || static_cast<size_t>(index) >= m_Images.size())
        return false;
    // The caller gets its own copy and can go on using it after the lock is released.
    image = m_Images[static_cast<size_t>(index)];
    return true;
}

void YelpImagesManager::MarkInvalid(int index)
{
    pz::ThreadSyncLock lock(m_Sync);
    if (index >= 0 && static_cast<size_t>(index) < m_Images.size())
        m_Images[static_cast<size_t>(index)].SetInvalid();
}

// ---- The icon over a cached photo ----

CYelpIconImage::CYelpIconImage(const pz::StringW& path)
    : icon::CProtofileIcon(pz::Icon(pz::make_shared<CYelpImageBlobDataSource>(path)), 31, 0, 0)
{
}

CYelpIconImage::~CYelpIconImage() = default;

// ---- Downloads ----

YelpImageObserver::YelpImageObserver(const qor::Listener<qor::IProgressListener>& listener, qor::IIcon& icon,
                                     pz::shared_ptr<YelpImagesManager> images, int index, const CYelpImage& image,
                                     PYelpState state, uint32 generation, bool authorize)
    : CYelpObserver(listener, std::move(state), generation, authorize), m_pIcon(&icon),
      m_pImages(std::move(images)), m_nIndex(index), m_Image(image)
{
    // The download ends after RequestImage has returned, so the observer holds a reference to the
    // icon until its destructor releases it.
    m_pIcon->AddRef();
}

YelpImageObserver::~YelpImageObserver() { m_pIcon->Release(); }

void YelpImageObserver::HttpRequestCompleted(int32 result)
{
    pz::LogHelper(pz::Log::eDebug, "Src/Engine/Src/ApiImpl/YelpInfoImpl", __LINE__, "E")
        .LogA("<Yelp> Http request completed for image: %d, error_code: %d, status_code: %d", m_nIndex, result,
              m_nStatusCode);
    const place_info::TImageTransfer transfer{m_nStatusCode, m_bTooLarge, result, m_bLengthAnnounced,
                                              m_nContentLength, static_cast<int64>(m_Body.GetSize())};
    const auto gone = [this] { m_pImages->MarkInvalid(m_nIndex); };
    // The check gets one callback that marks the photo invalid and one that reports; when it
    // returns false, nothing is added here.
    if (!place_info::ImageDownloaded(transfer, gone, [this](int32 code) { Report(code); }))
        return;
    pz::StringW path = wiki::ImageCacheFolder();
    pz::Files::CreateAllFolders(path.GetPtr());
    path.Append(pz::StringW(m_Image.GetImageFileName()).GetPtr());
    // The received blocks were written one after another, so the position goes back to the first
    // byte before the type is read.
    m_Body.SeekStart();
    const bool jpeg = m_Body.GetSize() >= 2 && pz::Offscreen::GetDataType(m_Body) == 2;
    if (!jpeg || !wiki::WriteWholeFile(path, m_Body.GetBuffer(), static_cast<unsigned long>(m_Body.GetSize()))) {
        // IsImageCached tests only that the file exists, so a rejected or half-written one must
        // not stay behind.
        pz::Files::DeleteFile(path.GetPtr());
        m_pImages->MarkInvalid(m_nIndex);
        Report(-6);
        return;
    }
    // The icon is set before the report, so a listener told 0 already finds the photo in it.
    m_pIcon->Assign(CYelpIconImage(path));
    Report(0);
}

// ---- Operations of the client ----

int CYelpInfo::GetImagesCount() const
{
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    const auto& images = m_pState->m_Request.m_pImages;
    // The list exists from the moment the details request is made: -1 means no such request, while
    // 0 can also mean that the reply is still on its way.
    if (!images)
        return -1;
    pz::ThreadSyncLock listLock(images->GetSync());
    return static_cast<int>(images->GetImages().size());
}

bool CYelpInfo::IsImageCached(int index, pz::StringW& path) const
{
    pz::shared_ptr<YelpImagesManager> images;
    {
        pz::ThreadSyncLock lock(m_pState->m_Sync);
        // Sharing the pointer keeps the list alive if CancelInfo drops it meanwhile, and lets the
        // file test run without the state's lock.
        images = m_pState->m_Request.m_pImages;
    }
    CYelpImage image;
    if (!images || !images->GetImage(index, image))
        return false;
    path = image.GetImageFilePath();
    pz::Files::MakePath(path, pz::StringW(image.GetImageFileName()).GetPtr());
    return pz::Files::GetFileLength(path.GetPtr()) != -1;
}

int CYelpInfo::GetImagePath(int index, qor::IString* path) const
{
    pz::StringW cached;
    if (!IsImageCached(index, cached))
        return -11;
    // A null path is allowed and only asks whether the photo is cached.
    if (path) {
        const pz::StringA utf8(cached);
        path->Assign(utf8.GetPtr(), static_cast<int>(utf8.GetLength()));
    }
    return 0;
}

int CYelpInfo::RequestImage(qor::Listener<qor::IProgressListener> listener, qor::IIcon& icon, int index)
{
    pz::shared_ptr<YelpImagesManager> images;
    bool completed = false;
    {
        pz::ThreadSyncLock lock(m_pState->m_Sync);
        images = m_pState->m_Request.m_pImages;
        completed = m_pState->m_Request.m_pDetails && m_pState->m_Request.m_pDetails->IsCompleted();
    }
    CYelpImage image;
    if (!images || !images->GetImage(index, image))
        return -1;
    // The list may be there before the details are complete; until then a valid index is answered
    // with -17.
    if (!completed)
        return -17;
    pz::StringW cached;
    if (IsImageCached(index, cached)) {
        icon.Assign(CYelpIconImage(cached));
        SafeProgressListener(listener).NotifyComplete(0, qor::String(), true);
        return 0;
    }
    // The failure goes to the listener, so the call itself returns 0, as it does for a cached
    // photo.
    if (image.IsInvalid()) {
        SafeProgressListener(listener).NotifyComplete(-1, qor::String(), true);
        return 0;
    }
    if (!pz::HTTPConnectionPool::Instance())
        return -38;
    // Endpoint, token and generation are read together under the lock, the token by the observer's
    // constructor.
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    // The token goes only to the service itself, never to a host a reply named.
    const bool authorize = yelp::SameOrigin(image.GetImageURL(), m_pState->m_Endpoint);
    auto* observer = new YelpImageObserver(listener, icon, std::move(images), index, image, m_pState,
                                           m_pState->m_nGeneration, authorize);
    return place_info::Queue(image.GetImageURL(), observer, yelp::kImageType, wiki::Tag(listener),
                             m_pState->m_pStats.get())
               ? 0
               : -38;
}

void CYelpInfo::CancelImageRequest(qor::Listener<qor::IProgressListener> listener)
{
    if (listener.isEmpty())
        return;
    // Requests are matched by the tag made from their listener, so the caller passes the same
    // listener it gave to RequestImage.
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(0, true, wiki::Tag(listener), false, false);
}

} // namespace qorImpl
