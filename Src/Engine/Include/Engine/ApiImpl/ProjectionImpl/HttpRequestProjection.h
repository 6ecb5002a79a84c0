#pragma once
// One conversion's requests: a POST to the online projection service through the connection
// pool, or transfers on its own HTTP session for the three-word-address chains. The final reply
// is read into the target by the reader and reported to the listener, posted to the API thread;
// nothing on the transfer thread asks the SDK for anything.
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Projection.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HttpEngine.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Threads/SyncVar.h>

namespace pz {
// URL parts of the online projection service and the three-word-address service.
extern const char* const PROJ_CONVERT;
extern const char* const PROJ_FROM_BNG;
extern const char* const PROJ_TO_BNG;
extern const char* const PROJ_FROM_LAM;
extern const char* const PROJ_TO_LAM;
extern const char* const PROJ_FROM_UTM;
extern const char* const PROJ_TO_UTM;
extern const char* const PROJ_FROM_MGRS;
extern const char* const PROJ_TO_MGRS;
extern const char* const PROJ_FROM_GK;
extern const char* const PROJ_TO_GK;
extern const char* const PROJ_FROM_WGS84;
extern const char* const PROJ_TO_WGS84;
extern const char* const PROJ_FROM_WHAT3WORDS;
extern const char* const PROJ_TO_WHAT3WORDS;
// The three-word-address service's API endpoint, ending in "/v3/": a setting of the deployment.
extern StringA WHAT_THREE_WORDS_BASE_URL;
} // namespace pz

namespace qorImpl {

// "/proj/convert", the source part of from and the target part of to (nothing for a kind
// outside 0..6).
pz::StringA GetRequestLink(qor::EProjectionType from, qor::EProjectionType to);
// Percent-encodes text as a query value: letters, digits, "-", ".", "_" and "~" stay.
pz::StringA EncodeQueryValue(const pz::StringA& text);

class HttpRequestProjection : public pz::HttpEngineObserver {
public:
    using TReader = pz::function<int, pz::BinMem&>;

    HttpRequestProjection(qor::Listener<qor::IProgressListener> listener, TReader reader);
    ~HttpRequestProjection() override;

    // A POST on the connection pool, which owns this object once it took it: 0; -25 without an
    // address of the projection service (nothing reported); -10 refused (start reported).
    int Request(pz::shared_ptr<pz::BinMem> body, pz::StringA link, unsigned timeout);
    // The same POST on the object's own session: 0, -10 busy, -1 no transfer thread.
    int RequestHttpEngine(pz::shared_ptr<pz::BinMem> body, pz::StringA link, unsigned timeout);
    // A GET of the three-word-address service (query already encoded), without authorization.
    int RequestWhatThreeWords(const pz::StringA& query, unsigned timeout);

    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    using pz::HttpEngineObserver::HttpRequestCompleted;
    void HttpRequestCompleted(int32 result) override;
    pz::StringA Authorization() const override;
    pz::THttpFinishFlags _HttpRequestCompletedEx(int32 result, const char* message) override;
    void HttpFinished(int32 result, bool retry, const char* message) override;

    // ---- For the chains, on the calling thread ----
    // The next transfer's reply is the chain's own: neither read into the target nor reported.
    void SetInternal(bool internal) { m_bInternal = internal; }
    // Set once a transfer completed (for the session: once the session is free again).
    pz::SyncVar<bool>& Completion() { return m_Completed; }
    pz::BinMem& Reply() { return m_Reply; }
    // Clears the completion flag and empties the reply before the chain's next transfer.
    void Reset();
    // Cancels the session's transfer, which then completes with -3.
    void CancelTransfer();

private:
    // Steps 1 to 3 of a request: the URL below the projection service's address and the start.
    int Prepare(const pz::StringA& link, pz::StringA& url);
    int StartOnSession(const pz::StringA& url, const pz::shared_ptr<pz::BinMem>& body, unsigned timeout);

    TReader m_Reader;
    pz::BinMem m_Reply;
    SafeProgressListener m_Listener;
    int32 m_nStatusCode = 0;
    pz::SyncVar<bool> m_Completed;
    // Taken on the calling thread when a request starts.
    pz::StringA m_Authorization;
    bool m_bSession = false;
    bool m_bInternal = false;
    // Last: destroyed first, so that its transfer thread has ended before the rest goes.
    pz::HttpEngine m_Engine;
};

} // namespace qorImpl
