// A store-locator reply from outside bytes, through the receive pipeline into one of the four
// request listeners. Input:
//
//   split (pieces of 1 + split % 64 bytes) | reply (bits 0-1 the header kind, bits 2-3 the
//   request: creation, query in areas, details, configuration; bit 4 a transfer error at
//   completion) | chunk ...      chunk: control (bit 0 compressed) | u16 length | bytes
//
// Each chunk is framed as the chunked content frames it. A run must complete, answer 0 only for
// a 200 reply that decoded whole, and keep the details' list at the size the request had.
#include "support/ChunkedReplyInput.h"
#include "support/FakeSdk.h"
#include "support/FuzzPlatform.h"

#include <Engine/ApiImpl/StoreLocatorListeners.h>

#include <memory>
#include <string>

namespace {

// The kinds whose header is not 200.
bool Failing(uint8_t kind)
{
    return kind == 2 || kind == 3;
}

template <class L> int32 Run(L& listener, uint8_t kind, const std::string& body, size_t split, bool transferError)
{
    qorfuzz::SendReplyHeader(listener, kind);
    const int32 fed = kind == 2 ? 0 : qorfuzz::FeedInPieces(listener, body, split);
    const int32 code = fed != 0 ? fed : transferError ? pz::eHttpReceiveFailed : 0;
    const int32 final = listener.FinalCode(code);
    qorfuzz::Check(final != 0 || !Failing(kind));
    qorfuzz::Check(fed == 0 || final != 0);
    listener._HttpRequestCompleted(code);
    return final;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (qorfuzz::StartPlatform(), true);
    if (!started || size < 2)
        return 0;
    const size_t split = 1 + data[0] % 64;
    const uint8_t kind = data[1] % 4;
    const uint8_t request = (data[1] >> 2) % 4;
    const bool transferError = (data[1] & 16) != 0;
    const std::string body = qorfuzz::ChunkedBody(data, size, 2, [](uint8_t, const uint8_t*, size_t) {});
    // The replies' texts become the SDK's strings, as they do in the running SDK.
    qortest::ScopedFakeSdk sdk;

    switch (request) {
    case 0: {
        qorImpl::CStoreCreationListener listener;
        const int32 final = Run(listener, kind, body, split, transferError);
        qorfuzz::Check(listener.Wait() == final);
        break;
    }
    case 1: {
        auto result = std::make_shared<qor::StoreLocationResult>();
        qorImpl::CStoreAreasListener listener(result, {});
        Run(listener, kind, body, split, transferError);
        break;
    }
    case 2: {
        auto result = std::make_shared<qor::StoreLocationResult>();
        result->locations.resize(2);
        qorImpl::CStoreInfoListener listener(result, {});
        Run(listener, kind, body, split, transferError);
        qorfuzz::Check(result->locations.size() == 2);
        break;
    }
    default: {
        auto languages = std::make_shared<std::vector<qor::StoreLocationLang>>();
        qorImpl::CStoreConfigListener listener(languages, {});
        Run(listener, kind, body, split, transferError);
        break;
    }
    }
    return 0;
}
