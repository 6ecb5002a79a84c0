#pragma once
// The common base of the downloaders of online provider data: bound to one provider (its type and
// parameter, as the online caches name it), it knows the provider's name in transfer records, its
// generic tile data provider id, its service URL and the pool request type of its transfers, and
// hands a finished request body to the process-wide HTTP pool.
//
// Request type (s = the provider's online service id):
//   param <= 255:  s << 24 | param << 8 | kind
//   param >  255:  s << 24 | ((param << 1 | kind) & 0xFFFF)
// so parameters 2 and 256 of one type share a request type (0x0201 in the low bits for kind 1),
// and with it the pool's limit and cancellation; the caches' registrations rely on the layout.
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/String.h>

namespace dp {
namespace online {

class CDownloader : public pz::HttpEngineObserver {
public:
    // Request kinds: an info request and a tile request of the provider.
    static constexpr uint32 kInfoKind = 0;
    static constexpr uint32 kTileKind = 1;

    // Stores the three values; sends nothing.
    CDownloader(uint32 type, uint32 param, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer);
    ~CDownloader() override;

    // Nothing to do: the subclasses take the body.
    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    // The provider's name in transfer records ("elevation", "overlays_42" ...), empty when it has none.
    pz::StringA GetRequestDetails() const override;
    // The host's line for the online services' own URLs; none for a URL that an external service
    // registration gave (a style or the application may register any host). Decided when
    // MakeRequest took the URL, so it always matches the URL the request went to.
    pz::StringA Authorization() const override;

    // The id sent to the servers; 0 after an assertion for a type without one.
    uint8 GetGenericTileDataProviderId() const;
    // The service URL followed by RelativeUrl(); empty when the service URL is empty.
    pz::StringA GetUrl() const;
    // The same over the second URL of an external registration.
    pz::StringA GetUrlEx() const;
    static uint32 GetRequestType(uint32 type, uint32 param, uint32 kind);
    // Posts the body to GetUrl() under the request type of the kind, owned by the pool from then
    // on (deleted after its completion). False when the body is missing, the URL is empty or the
    // pool refuses: then nothing is queued, no callback comes, and the caller still owns it.
    bool MakeRequest(pz::shared_ptr<pz::BinMem> streamPtr, uint32 kind, size_t ownerTag);
    // The same to GetUrl() followed by urlTail, with the pool's auto-delete and network time-out
    // (0: the pool's default) as given: a downloader that deletes itself passes false.
    bool MakeRequest(pz::shared_ptr<pz::BinMem> streamPtr, uint32 kind, size_t ownerTag, const char* urlTail,
                     bool autoDelete, uint32 timeout);
    // The path behind the service URL.
    virtual pz::StringA RelativeUrl() const = 0;

    uint32 GetProviderType() const { return m_type; }
    uint32 GetProviderParam() const { return m_param; }

protected:
    const pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>& GetTransfer() const { return m_transfer; }

private:
    // registered, when given, tells whether the URL is an external registration's.
    pz::StringA ServiceUrl(bool first, bool* registered = nullptr) const;

    uint32 m_type;
    uint32 m_param;
    pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> m_transfer;
    bool m_sendToken = false;
};

} // namespace online
} // namespace dp
