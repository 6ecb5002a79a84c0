#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/Platform.h>

namespace pz {

const char* const HttpEngineObserver::kDefaultAcceptedEncodings = "x-gzip, x-deflate, gzip, deflate, q47-lzma-chunked, br";
const char* const HttpEngineObserver::kDefaultPostContentType = "Content-Type: application/x-www-form-urlencoded";

// The receive pipeline's state (filled in with the chunked layout).
class HttpEngineObserverPrivateData : public pzAlloc {
public:
    explicit HttpEngineObserverPrivateData(HttpEngineObserver* observer) : m_pObserver(observer) {}
    HttpEngineObserver* m_pObserver;
    bool m_bChunked = false;
};

HttpEngineObserver::HttpEngineObserver() : m_pPrivate(new HttpEngineObserverPrivateData(this)) {}

HttpEngineObserver::~HttpEngineObserver() { delete m_pPrivate; }

void HttpEngineObserver::StatusCodeReceived(long) {}
const char* HttpEngineObserver::CustomRequestMethod() const { return nullptr; }
const char* HttpEngineObserver::CustomInterface() const { return nullptr; }
void HttpEngineObserver::HttpRequestCompleted(int32 result, const char*) { HttpRequestCompleted(result); }
void HttpEngineObserver::HttpFinished(int32, bool, const char*) {}
void HttpEngineObserver::BeginChunk(uint32) {}
int32 HttpEngineObserver::DecodedDataChunk(const signed char* data, uint32* count) { return HttpDataReceived(data, *count); }
int32 HttpEngineObserver::EndChunk(const signed char*, uint32) { return 0; }
void HttpEngineObserver::RawDataReceived(uint32) {}
uint32 HttpEngineObserver::SentHeaderCount() const { return 0; }
StringA HttpEngineObserver::SentHeader(uint32) const { return StringA(); }
StringA HttpEngineObserver::PostContentType() const { return StringA(kDefaultPostContentType); }
StringA HttpEngineObserver::AppAcceptedEncodings() const { return StringA(kDefaultAcceptedEncodings); }
StringA HttpEngineObserver::TestingSession() const { return StringA(); }

StringA HttpEngineObserver::Authorization() const
{
    ExternalFunctions* host = Platform::GetExtFunct();
    return host ? host->DefHttpAuthorization() : StringA();
}

void HttpEngineObserver::TransferStatistics(uint32, uint32, uint32, uint32, float, int32) {}
int32 HttpEngineObserver::TranslateStatusCodeToError(int32) const { return 0; }
bool HttpEngineObserver::AllowRetry(const char*, int32) const { return true; }
bool HttpEngineObserver::Verbose() const { return false; }
StringA HttpEngineObserver::GetRequestDetails() const { return StringA(); }

THttpFinishFlags HttpEngineObserver::_HttpRequestCompletedEx(int32 result, const char* message)
{
    HttpRequestCompleted(result, message);
    return THttpFinishFlags();
}

StringA HttpEngineObserver::GetAgentHeader() const
{
    return StringA("User-Agent: Mozilla/5.0 (Linux;) Chrome/91.0.4472.124");
}

void HttpEngineObserver::_HttpHeaderReceived(const HttpEngineHeader& header)
{
    m_pPrivate->m_bChunked = header.GetEncoding().Compare("Chunked") == 0;
    HttpHeaderReceived(header);
}

int32 HttpEngineObserver::_HttpDataReceived(const signed char* data, uint32 count)
{
    RawDataReceived(count);
    return HttpDataReceived(data, count);
}

THttpFinishFlags HttpEngineObserver::_HttpRequestCompleted(int32 result, const char* message)
{
    m_pPrivate->m_bChunked = false;
    return _HttpRequestCompletedEx(result, message ? message : "");
}

THttpFinishFlags HttpEngineObserver::_HttpRequestCompleted(int32 result) { return _HttpRequestCompleted(result, ""); }

} // namespace pz
