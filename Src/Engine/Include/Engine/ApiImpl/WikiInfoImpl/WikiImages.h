#pragma once
// The image side of an encyclopaedia chain: the image lists of the chosen page in up to three
// language editions, collected into one manager, filtered to photographs, cleaned, ordered so that
// pictures of the place come first and de-duplicated; downloads at three widths into the shared
// photo cache folder, handed to the application as icons over the cached files.
//
// Lock order: the chain state's lock before a manager's lock, never the other way round.
#include <API/ExternalInfo.h>
#include <API/Icon.h>
#include <Engine/ApiImpl/WikiInfoImpl/WikiInfo.h>
#include <Icon/IconImpl.h>
#include <Platform/Graphics/Icon.h>

#include <atomic>

namespace qorImpl {

class WikiImagesManager;

class CWikiImage {
public:
    CWikiImage() = default;
    CWikiImage(const CWikiImage& other) { *this = other; }
    CWikiImage& operator=(const CWikiImage& other);
    // Pictures of the page's subject first: its title in the file name (earlier first), then in
    // the description, then the shorter description, then the address ignoring case.
    bool operator<(const CWikiImage& other) const;

    const pz::StringA& GetImageTitle() const { return m_Title; }
    const pz::StringA& GetImageFileName() const { return m_FileName; }
    const pz::StringA& GetImageURL() const { return m_URL; }
    const pz::StringA& GetThumbnailURL() const { return m_ThumbnailURL; }
    const pz::StringW& GetDescription() const { return m_Description; }
    const pz::StringW& GetImageFilePath() const { return m_FilePath; }
    const pz::StringW& GetPageTitle() const { return m_PageTitle; }
    bool IsInvalid() const { return m_bInvalid.load(std::memory_order_acquire); }
    void SetInvalid() { m_bInvalid.store(true, std::memory_order_release); }

    pz::StringA m_Title;
    pz::StringA m_FileName;
    pz::StringA m_URL;
    pz::StringA m_ThumbnailURL;
    pz::StringW m_Description;
    pz::StringW m_FilePath;
    pz::StringW m_PageTitle;

private:
    // Set by a download on a transfer thread while the API thread reads the list.
    std::atomic<bool> m_bInvalid{false};
};

namespace wiki {

// The photo cache folder: the data path joined with "\Data\Temporary\WikiHTMLs\Imgs\".
pz::StringW ImageCacheFolder();
// The cache-file prefix of a width: "LQp-", "MQp-", "HQp-", or none for another width.
pz::StringW ImageQualityPrefix(qor::EExternalImageQuality quality);
// The pages of an image-list answer appended to the manager's images (the caller holds the
// manager's lock); false when the answer does not parse.
bool ParseImageListAnswer(const unsigned char* body, unsigned long length, WikiImagesManager& manager);
// A description as display text: entities, tags, escaped line ends and runs of spaces go. re is
// a regular-expression object of the pool compiled with the tag pattern in UTF-8 mode; bytes,
// when not null, one compiled with it byte-wise, which makes the replacement linear.
void CleanImageDescription(pz::StringA& text, pz::RegExp& re, pz::RegExp* bytes = nullptr);
// Writes data as the file path: under a temporary name in the same folder, renamed over path
// when every byte is written, so that path never holds part of a file. False (nothing left
// behind) when the file cannot be made or written.
bool WriteWholeFile(const pz::StringW& path, const void* data, unsigned long size);
// The suffix of the files WriteWholeFile writes into; pruning deletes stale ones.
constexpr const char16_t* kPartialSuffix = u".part";

} // namespace wiki

class WikiImagesManager : public pzAlloc {
public:
    WikiImagesManager(PWikiState state, uint32 generation, const pz::StringW& pageTitle);

    void AddRequest();
    // Counts one answer; whether every issued list has answered.
    bool AreAllRequestsCompleted();
    bool IsListCompleted() const { return m_bListCompleted.load(std::memory_order_acquire); }
    void SetListCompleted() { m_bListCompleted.store(true, std::memory_order_release); }
    uint32 GetGeneration() const { return m_nGeneration; }
    pz::deque<CWikiImage>& GetImages() { return m_Images; }
    pz::ThreadSync& GetSync() { return m_Sync; }

    // One page of a list answer: a new image bound to its "title", "url" and description.
    bool ParseImage(pz::JsonParser::TPairBase* page, pz::JsonParser& parser);
    // Filters, cleans, orders and de-duplicates the images, prunes the cache and completes the
    // list; false (nothing completed) without a regular-expression object.
    bool FilterImagesList();
    // Deletes the oldest cached images once the cache holds more than 50 MiB, down by 15 MiB.
    static void OptimizeCacheFolder(const pz::StringW& folder);

private:
    PWikiState m_pState;
    uint32 m_nGeneration;
    pz::StringW m_PageTitle;
    pz::deque<CWikiImage> m_Images;
    pz::ThreadSync m_Sync;
    int32 m_nIssued = 0;
    int32 m_nCompleted = 0;
    std::atomic<bool> m_bListCompleted{false};
};

class WikiImageListObserver : public CWikiStepObserver {
public:
    WikiImageListObserver(const qor::Listener<qor::IProgressListener>& listener,
                          pz::shared_ptr<WikiImagesManager> manager, PWikiState state, uint32 generation);
    void HttpRequestCompleted(int32 result) override;

private:
    pz::shared_ptr<WikiImagesManager> m_pManager;
};

// One download. It needs nothing of the client: it reaches the in-flight count through the shared
// state, and only the count of the chain it was counted in.
class WikiImageObserver : public CWikiStepObserver {
public:
    WikiImageObserver(const qor::Listener<qor::IProgressListener>& listener, qor::IIcon& icon,
                      const pz::StringA& cacheName, pz::shared_ptr<WikiImagesManager> manager, int index,
                      PWikiState state, uint32 generation);
    ~WikiImageObserver() override;
    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    // Stops the transfer with -27 once the body would pass the bound of a reply held in memory.
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    void HttpRequestCompleted(int32 result) override;

private:
    void MarkInvalid();

    qor::IIcon* m_pIcon;
    pz::StringA m_CacheName;
    pz::shared_ptr<WikiImagesManager> m_pManager;
    int m_nIndex;
    bool m_bLengthAnnounced = false;
    int64 m_nAnnouncedLength = 0;
    bool m_bTooLarge = false;
};

// An icon over a cached image file, read whole each time its bytes are asked for.
class CWikiIconImage : public icon::CProtofileIcon {
public:
    class CWikiImageBlobDataSource : public pz::IconBlobDataSource {
    public:
        explicit CWikiImageBlobDataSource(const pz::StringW& path) : m_Path(path) {}
        ~CWikiImageBlobDataSource() override;
        uint8 DoGetIconBlobDataSourceType() const override { return 0; }
        uint32 DoGetIconBlobDataUid() const override { return 0; }
        // The whole file as a JPEG blob; empty when the file cannot be read.
        pz::shared_ptr<pz::BlobData> DoIconGetBlobData() const override;

    private:
        pz::StringW m_Path;
    };

    explicit CWikiIconImage(const pz::StringW& path);
    ~CWikiIconImage() override;
};

} // namespace qorImpl
