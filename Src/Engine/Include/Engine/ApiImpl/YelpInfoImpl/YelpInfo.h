#pragma once
// The business-information client: for a landmark it finds the one business of its native name
// within 1000 m, fetches that business's details and lists its photos, which download on demand
// into the shared photo cache folder.
//
//   RequestInfo ── search 0x23000000 ── details 0x23000001 ── (record, photo list) ── complete
//   RequestImage ── photo 0x23000002 ── cached file, icon
//
// Observers run on transfer threads. They reach the client through a state object they share
// with it (lock, current request, generation) and own the record and photo list they write; the
// client's destructor detaches the state, and a search of a chain that was cancelled or replaced
// meanwhile starts no details request.
#include <API/Icon.h>
#include <API/Landmark.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/PlaceInfoRequests.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/WikiInfoImpl/WikiImages.h>
#include <Icon/IconImpl.h>
#include <Platform/Graphics/Icon.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/String.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>

namespace pz {
// The service's HTTPS base address and its bearer token; set by the application, empty by default.
extern StringA YELP_API_ENDPOINT;
extern StringA YELP_API_TOKEN;
} // namespace pz

namespace qorImpl {

class CYelpInfo;
class YelpImagesManager;

namespace yelp {

constexpr uint32 kSearchType = 0x23000000;
constexpr uint32 kDetailsType = 0x23000001;
constexpr uint32 kImageType = 0x23000002;

pz::StringA SearchUrl(const pz::StringA& endpoint, const pz::StringA& term, double latitude, double longitude);
pz::StringA DetailsUrl(const pz::StringA& endpoint, const pz::StringA& id);
// Whether two addresses share scheme, host and port (case-insensitive, default ports filled in).
bool SameOrigin(const pz::StringA& a, const pz::StringA& b);
// A bearer token of the service's alphabet (letters, digits, "-" and "_"): anything else, a line
// break above all, would change the request it is written into.
bool TokenIsWellFormed(const pz::StringA& token);

// The "id" of the first of "businesses" (empty when there is none); false when it does not parse.
bool ParseSearchAnswer(const unsigned char* body, unsigned long length, pz::StringA& id);

struct TDetails {
    pz::StringA name;
    pz::StringA url;
    pz::StringA phone;
    pz::StringA address;
    double rating = 0.0;
    pz::deque<pz::StringA> photos;
};
// The details answer's keys, the address lines joined by ", "; false when it does not parse.
bool ParseDetailsAnswer(const unsigned char* body, unsigned long length, TDetails& details);

// The cache file name of a photo address: what follows the first "/bphoto/", every "/" removed;
// false for an address without the marker.
bool PhotoFileName(const pz::StringA& url, pz::StringA& name);

} // namespace yelp

// The business record.
class YelpDetailsManager : public pzAlloc {
public:
    const CString& GetName() const { return m_Name; }
    const CString& GetURL() const { return m_URL; }
    const CString& GetPhone() const { return m_Phone; }
    const CString& GetAddress() const { return m_Address; }
    double GetRating() const { return m_dRating; }
    bool IsCompleted() const { return m_bCompleted.load(std::memory_order_acquire); }
    void SetCompleted() { m_bCompleted.store(true, std::memory_order_release); }
    void Fill(const yelp::TDetails& details);

private:
    CString m_Name;
    CString m_URL;
    CString m_Phone;
    CString m_Address;
    double m_dRating = 0.0;
    std::atomic<bool> m_bCompleted{false};
};

// One photo of the business.
class CYelpImage {
public:
    const pz::StringA& GetImageFileName() const { return m_FileName; }
    const pz::StringA& GetImageURL() const { return m_URL; }
    const pz::StringW& GetImageFilePath() const { return m_Folder; }
    bool IsInvalid() const { return m_bInvalid; }
    void SetInvalid() { m_bInvalid = true; }

    pz::StringA m_FileName;
    pz::StringA m_URL;
    pz::StringW m_Folder;
    bool m_bInvalid = false;
};

// The photos of one business; the lock guards the invalid marks set on transfer threads.
class YelpImagesManager : public pzAlloc {
public:
    // Creates the cache folder and appends the photo addresses it can name.
    void AddImages(const pz::deque<pz::StringA>& urls);
    pz::deque<CYelpImage>& GetImages() { return m_Images; }
    pz::ThreadSync& GetSync() const { return m_Sync; }
    // A copy of index's photo; false outside the list.
    bool GetImage(int index, CYelpImage& image) const;
    void MarkInvalid(int index);

private:
    mutable pz::ThreadSync m_Sync;
    pz::deque<CYelpImage> m_Images;
};

// The chain's current request; guarded by the state's lock.
class CYelpRequest {
public:
    CYelpRequest() : m_Notifier(qor::Listener<qor::IProgressListener>()) {}
    SafeProgressListener m_Notifier;
    pz::shared_ptr<YelpDetailsManager> m_pDetails;
    pz::shared_ptr<YelpImagesManager> m_pImages;
};

// What observers share with the client, with the chain's current request.
class CYelpState : public place_info::TOwnedState<CYelpInfo> {
public:
    CYelpRequest m_Request;
    // The settings the chain was started with.
    pz::StringA m_Endpoint;
    pz::StringA m_Token;
};
using PYelpState = pz::shared_ptr<CYelpState>;

// Members and completion handling of the three observers.
class CYelpObserver : public pz::HttpEngineObserver {
public:
    CYelpObserver(const qor::Listener<qor::IProgressListener>& listener, PYelpState state, uint32 generation,
                  bool authorize);
    ~CYelpObserver() override;

    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    using pz::HttpEngineObserver::HttpRequestCompleted;
    uint32 SentHeaderCount() const override { return m_Authorization.IsEmpty() ? 0 : 1; }
    pz::StringA SentHeader(uint32) const override { return m_Authorization; }
    pz::StringA Authorization() const override { return pz::StringA(); }

protected:
    // Logs line, then decides: true when the reply is to be parsed; otherwise the code is reported
    // as the common handling says.
    bool CommonCompletion(int32 result, const pz::StringA& line);
    void Report(int32 code);

    SafeProgressListener m_Notifier;
    PYelpState m_pState;
    uint32 m_nGeneration;
    pz::StringA m_Authorization;
    int32 m_nStatusCode = 0;
    bool m_bLengthAnnounced = false;
    int64 m_nContentLength = 0;
    // The reply passed the single-reply bound: the transfer was stopped and the body dropped.
    bool m_bTooLarge = false;
    pz::BinMem m_Body;
};

class YelpSearchObserver : public CYelpObserver {
public:
    using CYelpObserver::CYelpObserver;
    void HttpRequestCompleted(int32 result) override;
};

class YelpDetailsObserver : public CYelpObserver {
public:
    YelpDetailsObserver(const qor::Listener<qor::IProgressListener>& listener, PYelpState state, uint32 generation,
                        pz::shared_ptr<YelpDetailsManager> details, pz::shared_ptr<YelpImagesManager> images);
    void HttpRequestCompleted(int32 result) override;

private:
    pz::shared_ptr<YelpDetailsManager> m_pDetails;
    pz::shared_ptr<YelpImagesManager> m_pImages;
};

class YelpImageObserver : public CYelpObserver {
public:
    YelpImageObserver(const qor::Listener<qor::IProgressListener>& listener, qor::IIcon& icon,
                      pz::shared_ptr<YelpImagesManager> images, int index, const CYelpImage& image, PYelpState state,
                      uint32 generation, bool authorize);
    ~YelpImageObserver() override;
    void HttpRequestCompleted(int32 result) override;

private:
    qor::IIcon* m_pIcon;
    pz::shared_ptr<YelpImagesManager> m_pImages;
    int m_nIndex;
    CYelpImage m_Image;
};

// The icon over a cached photo; its blob is read from the file each time it is needed.
class CYelpIconImage : public icon::CProtofileIcon {
public:
    // The encyclopaedia's reader of a cached file serves the photos' cache alike.
    class CYelpImageBlobDataSource : public CWikiIconImage::CWikiImageBlobDataSource {
    public:
        using CWikiIconImage::CWikiImageBlobDataSource::CWikiImageBlobDataSource;
    };
    explicit CYelpIconImage(const pz::StringW& path);
    ~CYelpIconImage() override;
};

class CYelpInfo : public pzAlloc {
public:
    CYelpInfo();
    ~CYelpInfo();
    CYelpInfo(const CYelpInfo&) = delete;
    CYelpInfo& operator=(const CYelpInfo&) = delete;

    bool HasInfo(const qor::ILandmark* landmark) const;
    // 0 search queued; -22 map service restricted; -1 refused by the pool.
    int RequestInfo(const qor::ILandmark* landmark, qor::Listener<qor::IProgressListener> listener);
    const qor::IString* GetYelpName() const;
    const qor::IString* GetYelpAddress() const;
    const qor::IString* GetYelpURL() const;
    const qor::IString* GetPhoneNumber() const;
    double GetYelpRating() const;
    void CancelInfo();

    // ---- Photos (API thread) ----
    int GetImagesCount() const;
    bool IsImageCached(int index, pz::StringW& path) const;
    // 0 with the cached file's path; -11 otherwise.
    int GetImagePath(int index, qor::IString* path) const;
    // 0 answered or started; -1 no such photo; -17 details not complete; -38 refused.
    int RequestImage(qor::Listener<qor::IProgressListener> listener, qor::IIcon& icon, int index);
    // Cancels every request, of any type, under the listener's uid; nothing for an empty listener.
    static void CancelImageRequest(qor::Listener<qor::IProgressListener> listener);

    // ---- Steps of the chain ----
    static pz::StringA GetBaseString(const qor::ILandmark* landmark);
    // Called under the state's lock for the current generation.
    bool RequestDetails(const pz::StringA& id);

    const PYelpState& GetState() const { return m_pState; }

private:
    template <class F> const qor::IString* Text(F text) const;

    PYelpState m_pState;
};

} // namespace qorImpl
