#include "InfoDownloader.h"

#include <DataProvider/Cache/ProviderInfo.h>
#include <Platform/Serialization/StructEncoder.h>

namespace dp {
namespace online {

namespace infodownloader_detail {

// A reply without a single byte: an error page without body, or nothing at all.
constexpr int32 kEmptyReply = -11;

} // namespace infodownloader_detail

using namespace infodownloader_detail;

CInfoDownloader::CInfoDownloader(uint32 type, uint32 param, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer,
                                 pz::shared_ptr<IListener> listener)
    : CDownloader(type, param, std::move(transfer)), m_listener(std::move(listener)), m_body(pz::BinMem::kDefaultGranularity)
{
}

CInfoDownloader::~CInfoDownloader() = default;

bool CInfoDownloader::EncodeRequest(uint32 datasetTime, const pz::shared_ptr<pz::BinMem>& out) const
{
    if (!out)
        return false;
    const uint8 provider = GetGenericTileDataProviderId();
    const uint32 param = GetProviderParam();
    pz::StructEncoder encoder{pz::shared_ptr<pz::Stream>(out)};
    return encoder.begin() && encoder.encode(1, provider) && encoder.encode(2, param) &&
           encoder.encode(3, datasetTime) && encoder.end();
}

bool CInfoDownloader::Request(uint32 datasetTime)
{
    pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>();
    if (!EncodeRequest(datasetTime, body) || !body->SeekStart())
        return false;
    return MakeRequest(body, kInfoKind, reinterpret_cast<size_t>(this));
}

pz::StringA CInfoDownloader::GetRequestDetails() const
{
    const pz::StringA details = CDownloader::GetRequestDetails();
    return pz::StringA::FormatString("%s info", details.IsEmpty() ? "" : details.GetPtr());
}

pz::StringA CInfoDownloader::RelativeUrl() const { return pz::StringA(pz::OVERLAYS_INFO_URL); }

int32 CInfoDownloader::HttpDataReceived(const signed char* data, uint32 count)
{
    if (count > kMaxReplySize - static_cast<uint64>(m_body.GetSize()))
        return pz::eHttpNoMemory;
    return m_body.Write(data, count) == count ? 0 : pz::eHttpNoMemory;
}

void CInfoDownloader::HttpRequestCompleted(int32 error)
{
    if (!m_listener)
        return;
    if (error == 0) {
        // The reading the cache makes of the stored record, so that what is handed on is what
        // the cache can read again.
        TInfo info;
        if (DecodeInfo(m_body.GetBuffer(), static_cast<unsigned long>(m_body.GetSize()), info) && m_body.SeekStart()) {
            m_listener->OnInfoDownloaded(info.m_timestamp, info.m_validity, m_body, info.m_hashValidation);
            return;
        }
        error = m_body.GetSize() != 0 ? pz::eHttpInvalidInput : kEmptyReply;
    }
    m_listener->OnInfoDownloadFailed(error);
}

} // namespace online
} // namespace dp
