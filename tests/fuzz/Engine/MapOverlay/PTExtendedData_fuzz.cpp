// Extended public transport data replies from outside bytes: the first byte seeds the sizes of
// the pieces in which the transfer hands the body over, the rest is the body. The downloader must
// end on any input, stop the transfer once the body is no JSON, and reach the same parameters in
// pieces as whole.
#include "support/FakeSdk.h"
#include "support/FuzzPlatform.h"

#include <Engine/ApiImpl/PTExtendedDataDownloader.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <algorithm>
#include <cstdint>

namespace {

class Completion : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override { heard = result; }
    int heard = 1;
};

struct Result {
    int32 abort = 0;
    int completion = 1;
    int parameters = 0;
};

Result Run(const uint8_t* body, size_t size, uint32_t seed)
{
    Result out;
    Completion listener;
    qorImpl::TParameterList list;
    {
        CPTExtendedDataDownloader downloader(list, &listener);
        for (size_t at = 0; at < size && out.abort == 0;) {
            size_t n = size - at;
            if (seed) {
                seed = seed * 1103515245u + 12345u;
                n = std::min<size_t>(n, 1 + (seed >> 16) % 24);
            }
            out.abort = downloader.HttpDataReceived(reinterpret_cast<const signed char*>(body + at), uint32(n));
            at += n;
        }
        downloader.HttpRequestCompleted(out.abort);
    }
    // The document reaches the list, and the completion the listener, at the API thread's tick.
    if (pz::MultiTimer* timer = pz::Platform::GetMainTimer(false))
        timer->TimerEvent();
    out.completion = listener.heard;
    out.parameters = list.GetCount();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 16384)
        return 0;
    qortest::ScopedFakeSdk sdk;
    const Result whole = Run(data + 1, size - 1, 0);
    const Result pieces = Run(data + 1, size - 1, data[0] | 1u);
    qorfuzz::Check(whole.abort == 0 || whole.abort == -6);
    qorfuzz::Check((whole.abort == 0) == (pieces.abort == 0));
    qorfuzz::Check(whole.completion == pieces.completion && whole.parameters == pieces.parameters);
    // A stopped transfer completes as failed and appends nothing.
    qorfuzz::Check(whole.abort == 0 || (whole.completion == -1 && whole.parameters == 0));
    return 0;
}
