#pragma once
// The base of every HTTP request listener: the callbacks through which an engine delivers a
// response, the per-request options it asks for while preparing a transfer, the pool's policy
// answers, and the receive pipeline that cuts "X-Q47-ENCODING: Chunked" bodies into chunks and
// inflates their LZMA chunks. Every call comes on the transfer thread of the engine running the
// request; one observer serves one request at a time and is reused across requests.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/String.h>

namespace pz {

class HttpEngineHeader;
class HttpEngineObserverPrivateData;

// Results of HTTP requests (0 or one of these negative API results).
enum PHttpResult : int32 {
    eHttpSuccess = 0,
    eHttpGeneralError = -1,
    eHttpCancelled = -3,
    eHttpReadWriteError = -6,
    eHttpEngineBusy = -10,
    eHttpNoObserver = -13,
    eHttpNoMemory = -14,
    eHttpInvalidInput = -15,
    eHttpInternalAbort = -21,
    eHttpNetworkFailed = -23,
    eHttpNoConnection = -24,
    eHttpSendFailed = -26,
    eHttpReceiveFailed = -27,
    eHttpTimeout = -29,
    eHttpHostNotResolved = -30,
    eHttpProxyNotResolved = -31,
    eHttpCannotResume = -32,
    eHttpTlsConnectError = -42,
};

// What the completion hook asks of the engine, one 16-bit value: the low byte the finish flag
// (call HttpFinished once the engine is free), the high byte the retry flag passed to it.
struct THttpFinishFlags {
    bool m_bFinish = false;
    bool m_bRetry = false;

    THttpFinishFlags() = default;
    THttpFinishFlags(bool finish, bool retry) : m_bFinish(finish), m_bRetry(retry) {}
    uint16 ToWord() const { return static_cast<uint16>((m_bFinish ? 1u : 0u) | (m_bRetry ? 0x100u : 0u)); }
    static THttpFinishFlags FromWord(uint16 w) { return THttpFinishFlags((w & 0xFF) != 0, (w >> 8) != 0); }
};
static_assert(sizeof(THttpFinishFlags) == 2, "the flags travel as one 16-bit value");

class HttpEngineObserver : public pzAlloc {
public:
    HttpEngineObserver();
    virtual ~HttpEngineObserver();
    HttpEngineObserver(const HttpEngineObserver&) = delete;
    HttpEngineObserver& operator=(const HttpEngineObserver&) = delete;

    // ---- Callbacks, in the engine's order ----
    // HTTP status of the final response, after the transfer, when not 0.
    virtual void StatusCodeReceived(long status);
    // Method text replacing the request kind's (null: none).
    virtual const char* CustomRequestMethod() const;
    // Outgoing interface (null: the system's choice).
    virtual const char* CustomInterface() const;
    // Once per transfer before the first body bytes (for a response without body, after it).
    virtual void HttpHeaderReceived(const HttpEngineHeader& header) = 0;
    // Body bytes in order (decoded by libcurl, and of a chunked body by the pipeline). 0 goes
    // on; a negative API result aborts the transfer with that result.
    virtual int32 HttpDataReceived(const signed char* data, uint32 count) = 0;
    // The request is over: 0 or a negative API result.
    virtual void HttpRequestCompleted(int32 result) = 0;
    // With the transport's error text (empty on success); the base drops it.
    virtual void HttpRequestCompleted(int32 result, const char* message);
    // After the engine became free, only when the completion hook set the finish flag.
    virtual void HttpFinished(int32 result, bool retry, const char* message);
    // A chunk of this many (uncompressed) bytes begins.
    virtual void BeginChunk(uint32 size);
    // *count bytes offered; write back how many were taken. The rest is offered again in front
    // of the chunk's next bytes, and what is left at the chunk's end goes to EndChunk. The base
    // passes everything to HttpDataReceived.
    virtual int32 DecodedDataChunk(const signed char* data, uint32* count);
    // The chunk ended; rest is what DecodedDataChunk left (null and 0 when nothing).
    virtual int32 EndChunk(const signed char* rest, uint32 count);
    // Raw body bytes as received, before any chunk decoding.
    virtual void RawDataReceived(uint32 count);

    // ---- Request options, asked while the engine prepares a transfer ----
    // Extra request header lines ("Name: value" each).
    virtual uint32 SentHeaderCount() const;
    virtual StringA SentHeader(uint32 index) const;
    // Content type line of a stream POST.
    virtual StringA PostContentType() const;
    // The "Accept-Encoding" list.
    virtual StringA AppAcceptedEncodings() const;
    virtual StringA TestingSession() const;
    // The whole authorization line; the base gives the host's default, empty without a host.
    virtual StringA Authorization() const;
    // After the transfer: bytes sent and received (TLS bytes included), TLS bytes, total
    // milliseconds, download speed in kB/s and the request's result.
    virtual void TransferStatistics(uint32 uploadedBytes, uint32 downloadedBytes, uint32 tlsBytes,
                                    uint32 milliseconds, float speed, int32 code);

    // ---- Policy answers for the pool ----
    // The API result an HTTP status stands for; 0: no error.
    virtual int32 TranslateStatusCodeToError(int32 status) const;
    // May the request be sent again to host after result?
    virtual bool AllowRetry(const char* host, int32 result) const;
    // Turns on the transport trace.
    virtual bool Verbose() const;
    // A text describing the request for the pool's log.
    virtual StringA GetRequestDetails() const;
    // The completion hook: the base calls HttpRequestCompleted(result, message) and asks for
    // nothing more.
    virtual THttpFinishFlags _HttpRequestCompletedEx(int32 result, const char* message);

    // "User-Agent: ..." for listeners that send one through SentHeader; the engine sends none.
    StringA GetAgentHeader() const;

    // ---- Engine entry points (transfer thread) ----
    // Switches the chunked pipeline on exactly for "X-Q47-ENCODING: Chunked", then
    // HttpHeaderReceived.
    void _HttpHeaderReceived(const HttpEngineHeader& header);
    // One piece of body bytes through the pipeline: 0, or the first non-zero result of a
    // listener or decoder call (-21 a broken chunk layout, -14 no memory to keep bytes).
    int32 _HttpDataReceived(const signed char* data, uint32 count);
    // Prepares the pipeline for the next request and calls the completion hook; a null message
    // counts as empty.
    THttpFinishFlags _HttpRequestCompleted(int32 result, const char* message);
    THttpFinishFlags _HttpRequestCompleted(int32 result);

    // The Accept-Encoding list and content type the base gives.
    static const char* const kDefaultAcceptedEncodings;
    static const char* const kDefaultPostContentType;

private:
    HttpEngineObserverPrivateData* m_pPrivate;
};

} // namespace pz
