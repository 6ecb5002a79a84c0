// Replies of the projection and three-word-address services from outside bytes: each kind's
// reader through its helper, and a request's completion (the reader, then the "error" of the
// body) as the transfer thread runs it. Input: [kind and status] body bytes; the low three bits
// of the first byte pick the target kind (7: the completion of a chain's internal step), bit 3
// asks for a status other than 200. Reading must end on any input, and a reader's answer is -4
// exactly for an empty body.
#include <Engine/ApiImpl/ProjectionImpl/HttpRequestProjection.h>
#include <Engine/ApiImpl/ProjectionImpl/Projections.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Utils/Platform.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class T> int Read(const uint8_t* data, size_t size)
{
    T target;
    qorImpl::ProjectionHelper<T> helper(target);
    pz::BinMem reply(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
    const int answer = helper.AssignProjection(reply);
    Check((answer == -4) == (size == 0));
    (void)target.IsEmpty();
    return answer;
}

template <class T> void Complete(const uint8_t* data, size_t size, bool ok, bool internal)
{
    T target;
    qorImpl::ProjectionHelper<T> helper(target);
    qorImpl::HttpRequestProjection request(qor::Listener<qor::IProgressListener>(),
                                           [&helper](pz::BinMem& reply) { return helper.AssignProjection(reply); });
    request.SetInternal(internal);
    request.HttpHeaderReceived(pz::HttpEngineHeader(ok ? "HTTP/1.1 200 OK\r\n\r\n" : "HTTP/1.1 502 Bad\r\n\r\n", false));
    Check(request.HttpDataReceived(reinterpret_cast<const signed char*>(data), static_cast<uint32>(size)) == 0);
    request.HttpRequestCompleted(0);
    Check(request.Completion().Get());
}

void All(int kind, const uint8_t* data, size_t size, bool ok)
{
    using namespace qorImpl;
    switch (kind) {
    case 0: Read<TBNGProjection>(data, size); Complete<TBNGProjection>(data, size, ok, false); break;
    case 1: Read<TLAMProjection>(data, size); Complete<TLAMProjection>(data, size, ok, false); break;
    case 2: Read<TUTMProjection>(data, size); Complete<TUTMProjection>(data, size, ok, false); break;
    case 3: Read<TMGRSProjection>(data, size); Complete<TMGRSProjection>(data, size, ok, false); break;
    case 4: Read<TGKProjection>(data, size); Complete<TGKProjection>(data, size, ok, false); break;
    case 5: Read<TWGS84Projection>(data, size); Complete<TWGS84Projection>(data, size, ok, false); break;
    case 6:
        Read<TWhatThreeWordsProjection>(data, size);
        Complete<TWhatThreeWordsProjection>(data, size, ok, false);
        break;
    default: Complete<TWGS84Projection>(data, size, ok, true); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    All(data[0] & 7, data + 1, size - 1, (data[0] & 8) == 0);
    // The completions posted to the API thread run (to no listener) before the next input.
    if (pz::MultiTimer* timer = pz::Platform::GetMainTimer(true))
        timer->TimerEvent();
    return 0;
}
