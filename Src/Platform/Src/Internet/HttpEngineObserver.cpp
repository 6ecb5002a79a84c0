#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Compression/LZMAChunkedDecoder.h>
#include <Platform/Containers/fifo_buffer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/CBVarInt.h>
#include <Platform/Utils/Platform.h>
#include <cstring>
#include <utility>

namespace pz {

const char* const HttpEngineObserver::kDefaultAcceptedEncodings = "x-gzip, x-deflate, gzip, deflate, q47-lzma-chunked, br";
const char* const HttpEngineObserver::kDefaultPostContentType = "Content-Type: application/x-www-form-urlencoded";

namespace http_observer_detail {

// Appends n bytes to buffer, growing it at least twofold when the room after the data is short.
// Unlike fifo_buffer::append, a refused allocation leaves the buffer and its bytes as they were.
bool AppendKeeping(fifo_buffer<signed char>& buffer, const signed char* src, uint32 n)
{
    if (n == 0)
        return true;
    if (static_cast<std::size_t>(buffer._end - buffer._write) < n) {
        const std::size_t used = buffer.size();
        const std::size_t need = used + n;
        if (need > 0xFFFFFFFFu)
            return false;
        std::size_t capacity = buffer.capacity() * 2;
        if (capacity < need || capacity > 0xFFFFFFFFu)
            capacity = need;
        fifo_buffer<signed char> grown;
        if (!grown.set(static_cast<unsigned>(capacity), 0))
            return false;
        grown.append(buffer.data(), static_cast<unsigned>(used));
        std::swap(grown._start, buffer._start);
        std::swap(grown._end, buffer._end);
        std::swap(grown._write, buffer._write);
        std::swap(grown._read, buffer._read);
    }
    return buffer.append(src, n);
}

// A chunk size as the listener's 32-bit count: sizes of 4 GiB and more read as the largest count,
// never as their low bits, which would announce a small chunk and then deliver a huge one.
uint32 ChunkCount(uint64 size) { return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32>(size); }

const char kChunkSignature[5] = {'M', 'I', 'R', 'T', 'A'};

} // namespace http_observer_detail

// The receive pipeline's state: the chunk parser, the LZMA decoder of compressed chunks and the
// two buffers that keep bytes across pieces.
//
//   chunk:  "MIRTA" | size (var-int, 64 bits) | kind (var-int, 32 bits; 0 plain) | size bytes
class HttpEngineObserverPrivateData : public pzAlloc, public LZMAChunkedDecoder::LZMAChunkedDecoderListener {
public:
    enum PState : int32 { eAwaitSignature = 0, eChunkKind = 1, eChunkSize = 2, eChunkBody = 3 };

    explicit HttpEngineObserverPrivateData(HttpEngineObserver* observer) : m_pObserver(observer), m_Decoder(this) {}
    ~HttpEngineObserverPrivateData() override = default;

    int32 Receive(const signed char* data, uint32 count);
    void Restart();
    // A chunked body ended inside a chunk's framing (signature, size, kind, LZMA header).
    bool CutInFraming() const
    {
        return m_bChunked && (!m_Pending.empty() || m_nState == eChunkSize || m_nState == eChunkKind);
    }

    void DecodingStarted(const unsigned long& size) override;
    int32 DecodingData(signed char* data, unsigned int count) override;
    int32 DecodingFinished() override;

    int32 m_nState = eAwaitSignature;
    bool m_bChunked = false;
    // BeginChunk was told and EndChunk not yet: an LZMA chunk whose stream has not ended.
    bool m_bChunkOpen = false;
    uint32 m_nKind = 0;
    uint64 m_nRemaining = 0;
    HttpEngineObserver* m_pObserver;
    LZMAChunkedDecoder m_Decoder;
    fifo_buffer<signed char> m_Pending;
    fifo_buffer<signed char> m_Carry;
    unsigned int m_nKindGroups = 0;
    unsigned int m_nSizeGroups = 0;

private:
    // Offers bytes of the current chunk to the listener, behind what it left before.
    int32 Deliver(const signed char* data, uint32 count);
    // EndChunk with what the listener left, then the carry buffer is emptied.
    int32 FinishChunk();
};

void HttpEngineObserverPrivateData::Restart()
{
    m_nState = eAwaitSignature;
    m_bChunked = false;
    m_nKind = 0;
    m_nRemaining = 0;
    m_bChunkOpen = false;
    m_Pending.clear();
}

int32 HttpEngineObserverPrivateData::Deliver(const signed char* data, uint32 count)
{
    using namespace http_observer_detail;
    if (!m_Carry.empty()) {
        if (!AppendKeeping(m_Carry, data, count))
            return eHttpNoMemory;
        const uint32 offered = static_cast<uint32>(m_Carry.size());
        uint32 taken = offered;
        const int32 r = m_pObserver->DecodedDataChunk(m_Carry.data(), &taken);
        if (r == 0 && taken < offered) {
            m_Carry.consume(taken);
            m_Carry.compact();
        } else {
            m_Carry.clear();
        }
        return r;
    }
    uint32 taken = count;
    const int32 r = m_pObserver->DecodedDataChunk(data, &taken);
    if (r == 0 && taken < count && !AppendKeeping(m_Carry, data + taken, count - taken))
        return eHttpNoMemory;
    return r;
}

int32 HttpEngineObserverPrivateData::FinishChunk()
{
    const bool left = !m_Carry.empty();
    m_bChunkOpen = false;
    const int32 r = m_pObserver->EndChunk(left ? m_Carry.data() : nullptr, static_cast<uint32>(m_Carry.size()));
    m_Carry.clear();
    return r;
}

void HttpEngineObserverPrivateData::DecodingStarted(const unsigned long& size)
{
    m_Carry.clear();
    m_bChunkOpen = true;
    m_pObserver->BeginChunk(http_observer_detail::ChunkCount(size));
}

int32 HttpEngineObserverPrivateData::DecodingData(signed char* data, unsigned int count) { return Deliver(data, count); }

int32 HttpEngineObserverPrivateData::DecodingFinished()
{
    const int32 r = FinishChunk();
    m_Decoder.Reset();
    return r;
}

int32 HttpEngineObserverPrivateData::Receive(const signed char* data, uint32 count)
{
    using namespace http_observer_detail;
    m_pObserver->RawDataReceived(count);
    if (!m_bChunked)
        return m_pObserver->HttpDataReceived(data, count);

    // Bytes left from the last piece (a partial signature or LZMA header) are parsed with this
    // one behind them; otherwise the piece is parsed where it lies.
    const bool fromPending = !m_Pending.empty();
    if (fromPending && !AppendKeeping(m_Pending, data, count))
        return eHttpNoMemory;
    const signed char* in = fromPending ? m_Pending.data() : data;
    uint32 n = fromPending ? static_cast<uint32>(m_Pending.size()) : count;
    auto consume = [&](uint32 k) {
        in += k;
        n -= k;
        if (fromPending)
            m_Pending.consume(k);
    };
    // The unparsed rest waits for the next piece.
    auto keep = [&]() -> int32 { return fromPending || AppendKeeping(m_Pending, in, n) ? 0 : eHttpNoMemory; };

    int32 result = 0;
    // A chunk whose body is complete is closed even when no input is left (a chunk of size 0).
    while (result == 0 && (n > 0 || (m_nState == eChunkBody && m_nRemaining == 0))) {
        switch (m_nState) {
        case eAwaitSignature:
            if (n < sizeof(kChunkSignature)) {
                result = keep();
                n = 0;
                break;
            }
            if (std::memcmp(in, kChunkSignature, sizeof(kChunkSignature)) != 0) {
                m_Pending.clear();
                return eHttpInternalAbort;
            }
            consume(sizeof(kChunkSignature));
            m_nSizeGroups = 0;
            m_nState = eChunkSize;
            break;
        case eChunkSize:
        case eChunkKind: {
            BinMem view(const_cast<signed char*>(in), n, false);
            const DecStat st = m_nState == eChunkSize ? _CBDecodeInt(view, m_nRemaining, m_nSizeGroups)
                                                      : _CBDecodeInt(view, m_nKind, m_nKindGroups);
            consume(static_cast<uint32>(view.Tell()));
            if (st == eFailed) {
                result = eHttpInternalAbort; // a var-int longer than its type's longest form
            } else if (st == eDone && m_nState == eChunkSize) {
                m_nKindGroups = 0;
                m_nState = eChunkKind;
            } else if (st == eDone) {
                m_nState = eChunkBody;
                // Bytes a listener left in an earlier chunk (or request) never lead into this one.
                m_Carry.clear();
                if (m_nKind == 0) {
                    m_bChunkOpen = true;
                    m_pObserver->BeginChunk(ChunkCount(m_nRemaining));
                } else
                    m_Decoder.Reset();
            }
            break;
        }
        case eChunkBody: {
            uint32 k = m_nRemaining < n ? static_cast<uint32>(m_nRemaining) : n;
            const bool last = k == m_nRemaining;
            int32 r;
            if (m_nKind == 0) {
                r = Deliver(in, k);
            } else {
                r = m_Decoder.Decode(in, &k, last);
                if (k == 0 && r == 0) {
                    if (last) {
                        // The chunk ends where an LZMA header (or a following stream's) is
                        // still incomplete: no later byte can finish it.
                        result = eHttpInternalAbort;
                    } else {
                        result = keep();
                        n = 0;
                    }
                    break;
                }
            }
            consume(k);
            m_nRemaining -= k;
            if (m_nRemaining == 0) {
                if (m_nKind == 0 && r == 0)
                    r = FinishChunk();
                // A stream never spans chunks: one still open at its chunk's end (a header with
                // nothing behind it, say) is cut, and the next chunk must not begin inside it.
                if (m_nKind != 0 && r == 0 && m_bChunkOpen)
                    r = eHttpInternalAbort;
                m_nState = eAwaitSignature;
            }
            result = r;
            break;
        }
        }
    }
    if (fromPending)
        m_Pending.compact();
    return result;
}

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
    if (m_pPrivate)
        m_pPrivate->m_bChunked = header.GetEncoding().Compare("Chunked") == 0;
    HttpHeaderReceived(header);
}

int32 HttpEngineObserver::_HttpDataReceived(const signed char* data, uint32 count)
{
    // Without its state (refused at construction) the pipeline cannot tell a chunked body.
    return m_pPrivate ? m_pPrivate->Receive(data, count) : static_cast<int32>(eHttpNoMemory);
}

THttpFinishFlags HttpEngineObserver::_HttpRequestCompleted(int32 result, const char* message)
{
    if (m_pPrivate) {
        // No later byte can finish that framing: the body was cut, whatever the transfer says.
        // A body cut inside a chunk's bytes is the listener's to tell (it saw no EndChunk).
        if (result == 0 && m_pPrivate->CutInFraming())
            result = eHttpInternalAbort;
        m_pPrivate->Restart();
    }
    return _HttpRequestCompletedEx(result, message ? message : "");
}

THttpFinishFlags HttpEngineObserver::_HttpRequestCompleted(int32 result) { return _HttpRequestCompleted(result, ""); }

} // namespace pz
