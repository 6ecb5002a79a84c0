// An info reply from outside bytes, through the info downloader's receive and completion as the
// pool's transfer thread makes them. Input:
//
//   seed (the sizes of the pieces the body arrives in) | body
//
// Every run ends with exactly one listener call; a record handed on is the whole body, byte for
// byte, from its first byte, with the values the cache's own reading finds in it; a failure is
// -11 for an empty body and -15 otherwise.
#include "support/FuzzPlatform.h"
#include "../../../Src/DataProvider/Src/InfoDownloader.h"

#include <DataProvider/Cache/ProviderInfo.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using dp::online::CInfoDownloader;

class CheckingListener : public CInfoDownloader::IListener {
public:
    void OnInfoDownloaded(dp::TDatasetTimestamp datasetTime, uint32 validSeconds, const pz::BinMem& info,
                          bool hashValidation) override
    {
        ++m_nCalls;
        pz::BinMem& record = const_cast<pz::BinMem&>(info);
        qorfuzz::Check(record.Tell() == 0);
        qorfuzz::Check(size_t(record.GetSize()) == m_nSize && m_nSize != 0);
        qorfuzz::Check(std::memcmp(record.GetBuffer(), m_pBody, m_nSize) == 0);
        dp::TInfo read;
        qorfuzz::Check(dp::DecodeInfo(m_pBody, static_cast<unsigned long>(m_nSize), read));
        qorfuzz::Check(read.m_timestamp == datasetTime && read.m_validity == validSeconds &&
                       read.m_hashValidation == hashValidation);
    }
    void OnInfoDownloadFailed(int error) override
    {
        ++m_nCalls;
        qorfuzz::Check(error == (m_nSize == 0 ? -11 : -15));
        dp::TInfo read;
        qorfuzz::Check(!dp::DecodeInfo(m_pBody, static_cast<unsigned long>(m_nSize), read));
    }

    const uint8_t* m_pBody = nullptr;
    size_t m_nSize = 0;
    int m_nCalls = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 1)
        return 0;
    auto listener = pz::make_shared<CheckingListener>();
    if (!listener)
        return 0;
    listener->m_pBody = data + 1;
    listener->m_nSize = size - 1;
    std::unique_ptr<CInfoDownloader> d(
        new CInfoDownloader(6, 3, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), listener));

    // Pieces of 1 to 64 bytes, their sizes drawn from the seed byte.
    uint32 state = data[0] * 2654435761u + 1;
    int32 result = 0;
    for (size_t at = 1; at < size && result == 0;) {
        state = state * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(1 + (state >> 16) % 64, size - at);
        result = d->_HttpDataReceived(reinterpret_cast<const signed char*>(data + at), uint32(n));
        at += n;
    }
    qorfuzz::Check(result == 0);
    d->_HttpRequestCompleted(0);
    qorfuzz::Check(listener->m_nCalls == 1);
    return 0;
}
