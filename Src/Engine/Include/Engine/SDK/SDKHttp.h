#pragma once
// The SDK HTTP engine: the engine's own requests to the routing and online search services. It
// keeps no state: each operation builds one POST, hands it with a listener to the process-wide
// HTTP request pool and returns at once; the listener feeds the reply, as it arrives on the
// pool's transfer thread, to whoever asked.
//
//   request         type       caller tag            URL                        time-out
//   route           0x7000000  route object address  routing base "/route_maps7"  300 s
//   search          0x6000000  search object address search base "/search_maps7"  pool default
//   country/state,  0x6000000  caller's tag          search base "/search_maps7"  pool default
//   node details, contours
#include <Engine/Navigation/RouteSys.h>
#include <Engine/SDK/NodeDetailsReader.h>
#include <Engine/Searching/LocationContourReader.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>

#include <functional>
#include <mutex>

namespace qorImpl {
class CLandmark;
class TOffboardDataTransferStatistics;
} // namespace qorImpl

namespace pz {
class HttpEngineHeader;
class StructEncoder;
extern const char* const ROUTING_REQ_URL; // "/route_maps7"
extern const char* const SEARCH_REQ_URL;  // "/search_maps7"
extern const char* const PT_SCHEDULER_URL; // "/pt_scheduler_maps7"
} // namespace pz

class CSDKHttpEngine {
public:
    static constexpr uint32 kRouteRequestType = 0x7000000;  // routing service 7 in the top byte
    static constexpr uint32 kSearchRequestType = 0x6000000; // online search service 6
    static constexpr uint32 kRouteTimeout = 300;            // seconds: a long route takes long

    // The callbacks of one place-details, node-details or contour request. A value: copies share
    // the procedures and the result cell.
    struct TOperationObserver {
        TOperationObserver() = default;
        TOperationObserver(const pz::procedure<void>& onSuccess, const pz::procedure<void>& onFailure,
                           const pz::shared_ptr<int32>& result)
            : m_OnSuccess(onSuccess), m_OnFailure(onFailure), m_pResult(result)
        {
        }

        pz::procedure<void> m_OnSuccess; // result 0
        pz::procedure<void> m_OnFailure; // any other result
        pz::shared_ptr<int32> m_pResult;

        // Stores the result, then runs the procedure it selects on the API thread at the next
        // tick: completions arrive on transfer threads. A missing procedure is skipped.
        void Complete(int32 result) const
        {
            if (m_pResult)
                *m_pResult = result;
            const pz::procedure<void> run = result == 0 ? m_OnSuccess : m_OnFailure;
            if (!run)
                return;
            pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(run, nullptr), nullptr, __FILE__, __LINE__);
        }
    };

    // Registers the request types with the pool, route first. True, unless a start-up hook is
    // set: then its answer.
    static bool Initialize();
    // What Initialize answers while it is set (as the controller's create callback).
    static void SetInitializeCallback(const std::function<bool()>& callback)
    {
        SetHook(InitializeCallback(), callback);
    }
    static void RemoveInitializeCallback() { SetHook(InitializeCallback(), std::function<bool()>()); }

    // Posts the route object's serialized request unchanged. 0 when queued, -24 when the routing
    // service has no URL (logged), -26 when the pool refused it. The listener keeps route alive
    // until the request has completed.
    static int RouteRequest(pz::shared_ptr<CRouteSys> route, pz::shared_ptr<pz::Stream> body,
                            qorImpl::TOffboardDataTransferStatistics* statistics);
    // Cancel the requests of the route (or of any search-service request under tag) and return
    // after their listeners' last callbacks; they complete with -3.
    static void CancelRouteRequest(pz::shared_ptr<CRouteSys> route);
    static void CancelSearchRequest(unsigned long tag);
    static void CancelContourRequest(unsigned long tag);

    // An online search of input (read only during the call). 0 when queued, -24 without a search
    // URL, -26 for a type without an online layout or when refused. The search object must stay
    // alive until its request completes or it cancels it.
    static int SearchRequest(const TSearchInput* input, qorImpl::TOffboardDataTransferStatistics* statistics);

    // The requests with an operation observer. True when queued; the reply fills landmark (or
    // the output arrays) and the completion reaches observer. A sender, while set, stands in for
    // the request (the host's or a test's, as with Initialize).
    using TNodeDetailsSender =
        std::function<bool(const uint32& mapVersion, const pz::Vec2<int>& position, const uint8& type,
                           const uint16& category, const uint16& subcategory, const uint32& tileId,
                           const uint32& nameRef, const pz::TLanguageCode& interfaceLanguage,
                           const pz::TLanguageCode& mapLanguage, pz::shared_ptr<qorImpl::CLandmark> landmark,
                           uint64 tag, qorImpl::TOffboardDataTransferStatistics* statistics,
                           TOperationObserver observer)>;
    using TCountryAndStateSender =
        std::function<bool(const uint32& mapVersion, const pz::StringW& name, const pz::Vec2<int>& position,
                           const bool& flag, const pz::TLanguageCode& interfaceLanguage,
                           const pz::TLanguageCode& mapLanguage, pz::shared_ptr<qorImpl::CLandmark> landmark,
                           uint64 tag, qorImpl::TOffboardDataTransferStatistics* statistics,
                           TOperationObserver observer)>;
    using TContourSender =
        std::function<bool(const uint32& mapVersion, const pz::vector<uint32>& ids1, const pz::vector<uint32>& ids2,
                           const pz::vector<uint8>& kinds, pz::vector<uint32>& outParts,
                           pz::vector<pz::Vec2<int>>& outPoints, uint64 tag,
                           qorImpl::TOffboardDataTransferStatistics* statistics, TOperationObserver observer)>;

    static bool RequestNodeDetails(const uint32& mapVersion, const pz::Vec2<int>& position, const uint8& type,
                                   const uint16& category, const uint16& subcategory, const uint32& tileId,
                                   const uint32& nameRef, const pz::TLanguageCode& interfaceLanguage,
                                   const pz::TLanguageCode& mapLanguage, pz::shared_ptr<qorImpl::CLandmark> landmark,
                                   uint64 tag, qorImpl::TOffboardDataTransferStatistics* statistics,
                                   TOperationObserver observer)
    {
        if (const TNodeDetailsSender send = Hook(Senders().nodeDetails))
            return send(mapVersion, position, type, category, subcategory, tileId, nameRef, interfaceLanguage,
                        mapLanguage, landmark, tag, statistics, observer);
        return SendNodeDetails(mapVersion, position, type, category, subcategory, tileId, nameRef, interfaceLanguage,
                               mapLanguage, landmark, tag, statistics, observer);
    }
    // Interface language first, map language second.
    static bool RequestCountryAndStateDetails(const uint32& mapVersion, const pz::StringW& name,
                                              const pz::Vec2<int>& position, const bool& flag,
                                              const pz::TLanguageCode& interfaceLanguage,
                                              const pz::TLanguageCode& mapLanguage,
                                              pz::shared_ptr<qorImpl::CLandmark> landmark, uint64 tag,
                                              qorImpl::TOffboardDataTransferStatistics* statistics,
                                              TOperationObserver observer);
    static bool RequestContour(const uint32& mapVersion, const pz::vector<uint32>& ids1, const pz::vector<uint32>& ids2,
                               const pz::vector<uint8>& kinds, pz::vector<uint32>& outParts,
                               pz::vector<pz::Vec2<int>>& outPoints, uint64 tag,
                               qorImpl::TOffboardDataTransferStatistics* statistics, TOperationObserver observer)
    {
        if (const TContourSender send = Hook(Senders().contour))
            return send(mapVersion, ids1, ids2, kinds, outParts, outPoints, tag, statistics, observer);
        return SendContour(mapVersion, ids1, ids2, kinds, outParts, outPoints, tag, statistics, observer);
    }
    static void SetNodeDetailsSender(const TNodeDetailsSender& send) { SetHook(Senders().nodeDetails, send); }
    static void SetCountryAndStateSender(const TCountryAndStateSender& send)
    {
        SetHook(Senders().countryAndState, send);
    }
    static void SetContourSender(const TContourSender& send) { SetHook(Senders().contour, send); }
    // Stand in for SearchRequest and CancelSearchRequest while set, in the same way.
    using TSearchSender = std::function<int(const TSearchInput* input, qorImpl::TOffboardDataTransferStatistics* statistics)>;
    using TSearchCanceller = std::function<void(unsigned long tag)>;
    static void SetSearchSender(const TSearchSender& send) { SetHook(Senders().search, send); }
    static void SetSearchCanceller(const TSearchCanceller& cancel) { SetHook(Senders().searchCancel, cancel); }
    static void RemoveSenders() { SetHook(Senders(), TSenders()); }

private:
    // The node-details request itself: false without a search URL or when the pool refuses it.
    static bool SendNodeDetails(const uint32& mapVersion, const pz::Vec2<int>& position, const uint8& value8,
                                const uint16& valueA, const uint16& valueB, const uint32& value32A,
                                const uint32& value32B, const pz::TLanguageCode& interfaceLanguage,
                                const pz::TLanguageCode& mapLanguage, pz::shared_ptr<qorImpl::CLandmark> landmark,
                                uint64 tag, qorImpl::TOffboardDataTransferStatistics* statistics,
                                const TOperationObserver& observer);
    // The contour request itself: false without a search URL, for short lists or when the pool
    // refuses it.
    static bool SendContour(const uint32& mapVersion, const pz::vector<uint32>& first,
                            const pz::vector<uint32>& second, const pz::vector<uint8>& flags,
                            pz::vector<uint32>& parts, pz::vector<pz::Vec2<int>>& points, uint64 tag,
                            qorImpl::TOffboardDataTransferStatistics* statistics, const TOperationObserver& observer);

    // The hooks may change while requests run on other threads: they are set, and copied before
    // a call, under this lock (a call runs outside it, so a hook may itself send or set).
    static std::mutex& HookLock()
    {
        static std::mutex lock;
        return lock;
    }
    template <class T> static T Hook(const T& hook)
    {
        std::lock_guard<std::mutex> lock(HookLock());
        return hook;
    }
    template <class T> static void SetHook(T& hook, const T& value)
    {
        std::lock_guard<std::mutex> lock(HookLock());
        hook = value;
    }
    static std::function<bool()>& InitializeCallback()
    {
        static std::function<bool()> callback;
        return callback;
    }
    struct TSenders {
        TNodeDetailsSender nodeDetails;
        TCountryAndStateSender countryAndState;
        TContourSender contour;
        TSearchSender search;
        TSearchCanceller searchCancel;
    };
    static TSenders& Senders()
    {
        static TSenders senders;
        return senders;
    }
};

namespace http {

// The listeners' own reading of a reply status: 404 -24, 400 and 500 -15, any other 0 (the
// pool's general handling decides).
int32 TranslateStatus(int32 httpStatus);

// Feeds a route reply to its route object, which it keeps alive until the request completes.
class RoutingListener : public pz::HttpEngineObserver {
public:
    explicit RoutingListener(pz::shared_ptr<CRouteSys> route) : m_pRoute(route) {}
    ~RoutingListener() override = default;

    void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
    // -6 when the route object rejects the chunk.
    int32 HttpDataReceived(const signed char* data, uint32 size) override;
    // Ends the route's online phase: 0 -> 0, -3 -> 5, network errors -> 16, -38 -> 18, else 8.
    void HttpRequestCompleted(int32 result) override;
    int32 TranslateStatusCodeToError(int32 status) const override { return TranslateStatus(status); }

    // The route error of a transfer result.
    static TAlgErrors RouteError(int32 result);

private:
    pz::shared_ptr<CRouteSys> m_pRoute;
};

// Feeds a search reply to its search object (not owned; null: nothing is called).
class SearchListener : public pz::HttpEngineObserver {
public:
    explicit SearchListener(CAtomicSearchObj* search) : m_pSearch(search) {}
    ~SearchListener() override = default;

    void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
    // -6 when the search object rejects the chunk.
    int32 HttpDataReceived(const signed char* data, uint32 size) override;
    // 0: the end-of-reply call; -3: nothing (the canceller knows); other: OnlineSearchError.
    void HttpRequestCompleted(int32 result) override;
    int32 TranslateStatusCodeToError(int32 status) const override { return TranslateStatus(status); }

private:
    CAtomicSearchObj* m_pSearch;
};

// What the listeners of the requests with an operation observer share: the observer, no header
// handling and no retry on another URL.
class OperationListener : public pz::HttpEngineObserver {
public:
    explicit OperationListener(const CSDKHttpEngine::TOperationObserver& observer) : m_Observer(observer) {}
    ~OperationListener() override = default;

    void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
    int32 TranslateStatusCodeToError(int32 status) const override { return TranslateStatus(status); }
    bool AllowRetry(const char*, int32) const override { return false; }

protected:
    CSDKHttpEngine::TOperationObserver m_Observer;
};

// The listener of a node-details or country-and-state request: the reply fills the landmark,
// the completion reaches the observer on the API thread.
class NodeDetailsListener : public OperationListener {
public:
    NodeDetailsListener(const CSDKHttpEngine::TOperationObserver& observer,
                        pz::shared_ptr<qorImpl::CLandmark> landmark)
        : OperationListener(observer), m_pLandmark(landmark)
    {
    }
    ~NodeDetailsListener() override = default;

    // -6 when the reader refuses the chunk.
    int32 HttpDataReceived(const signed char* data, uint32 size) override;
    // On success fills the landmark from the reply's first record (-15 without a landmark, a
    // record, or with a reply error); then stores the result and posts its procedure.
    void HttpRequestCompleted(int32 result) override;

private:
    pz::shared_ptr<qorImpl::CLandmark> m_pLandmark;
    CNodeDetailsReader m_Reader;
};

// The listener of a contour request: on success the reply's parts and points are appended to
// the caller's lists (which must outlive the request), then the observer hears the result.
class ContourListener : public OperationListener {
public:
    ContourListener(const CSDKHttpEngine::TOperationObserver& observer, pz::vector<uint32>& parts,
                    pz::vector<pz::Vec2<int>>& points)
        : OperationListener(observer), m_Parts(parts), m_Points(points)
    {
    }
    ~ContourListener() override = default;

    // -6 when the reader refuses the chunk.
    int32 HttpDataReceived(const signed char* data, uint32 size) override;
    // A reply that reports an error completes with -15; the caller's lists change only on 0.
    void HttpRequestCompleted(int32 result) override;

private:
    pz::vector<uint32>& m_Parts;
    pz::vector<pz::Vec2<int>>& m_Points;
    CLocationContourReader m_Reader;
};

// The bodies of the search-service requests and their sending.
class SearchRequest {
public:
    // CSDKHttpEngine::SearchRequest's work.
    static int Search(const TSearchInput* input, qorImpl::TOffboardDataTransferStatistics* statistics);
    // 0 when queued, -24 without a search URL, -26 when refused.
    static int RequestCountryAndStateDetails(const uint32& mapVersion, const pz::StringW& name,
                                             const pz::Vec2<int>& position, const bool& flag,
                                             const pz::TLanguageCode& interfaceLanguage,
                                             const pz::TLanguageCode& mapLanguage,
                                             pz::shared_ptr<qorImpl::CLandmark> landmark, uint64 tag,
                                             qorImpl::TOffboardDataTransferStatistics* statistics,
                                             const CSDKHttpEngine::TOperationObserver& observer);

    // The search body of input for mapVersion into out; false for a type without an online
    // layout or a write failure.
    static bool EncodeSearch(const TSearchInput& input, uint32 mapVersion, pz::shared_ptr<pz::BinMem> out);
    // The country-and-state body into out; false on a write failure.
    static bool EncodeCountryAndState(uint32 mapVersion, const pz::StringW& name, const pz::Vec2<int>& position,
                                      bool flag, const pz::TLanguageCode& interfaceLanguage,
                                      const pz::TLanguageCode& mapLanguage, pz::shared_ptr<pz::BinMem> out);
    // The value block: window start, window length, third value, then at most length entries of
    // the value list (never past its end: the length written is the count of entries written).
    static void EncodeValueBlock(const TSearchInput& input, pz::BinMem& out);
};

} // namespace http
