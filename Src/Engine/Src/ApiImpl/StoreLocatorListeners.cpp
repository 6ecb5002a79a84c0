/*
 * Receives the HTTP replies of the store locator requests and turns them into results. The status
 * arrives first and is kept, each piece of body is fed to the decoder that the concrete listener
 * set up over its own reply, and completion merges transfer code, status and decoder state through
 * FinalCode. The creation listener hands its code to a thread blocked in Wait; the query listeners
 * log a failure and notify the application's progress listener.
 */
#include <Engine/ApiImpl/StoreLocatorListeners.h>

#include <Engine/ApiImpl/CString.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HttpEngineHeader.h>

#include <utility>

namespace qorImpl {

namespace {

constexpr int32 kHttpOk = 200;

} // namespace

qor::String ReplyText(const pz::StringA& text)
{
    // The service's bytes need not be valid UTF-8: the engine's string takes them as they come,
    // where the API's standalone string would refuse them by throwing.
    const CString own(text.GetPtr() ? text.GetPtr() : "", -1);
    return qor::String(own.GetData() ? own.GetData() : u"", own.GetLength());
}

void CStoreLocatorListenerBase::HttpHeaderReceived(const pz::HttpEngineHeader& header)
{
    m_status = header.GetStatusCode();
}

// Returns 0 to go on and the abort code to stop the transfer. A record may be split over several
// calls: the decoder carries its state from one call to the next, and once it has failed all
// further data is refused.
int32 CStoreLocatorListenerBase::HttpDataReceived(const signed char* data, uint32 count)
{
    if (!m_decoder || m_failed)
        return pz::eHttpInternalAbort;
    pz::BinMem in(const_cast<signed char*>(data), count, false);
    // The query by id answers one record per location, back to back: decode them all.
    for (;;) {
        const pz::DecStat step = m_decoder->decode(in);
        if (step == pz::eFailed) {
            m_failed = true;
            return pz::eHttpInternalAbort;
        }
        if (step == pz::eNeedMore) {
            // Running out of input is normal between records but not inside one. FinalCode uses
            // the flag to tell a finished body from one cut short.
            m_partial = m_decoder->in_struct();
            return 0;
        }
        m_partial = false;
        if (in.Tell() >= static_cast<long>(count))
            return 0;
    }
}

// A status other than 200 overrides the transfer's own code, even a successful one. With status
// 200, a transfer error is passed on unchanged.
int32 CStoreLocatorListenerBase::FinalCode(int32 code) const
{
    if (m_status != kHttpOk)
        return pz::eHttpInternalAbort;
    // A body that ended inside a record is no reply, whatever the transfer said.
    if (code == 0 && (m_partial || m_failed))
        return pz::eHttpInternalAbort;
    return code;
}

// The format must take a string, a string, an int and a string, in that order, because the
// arguments are passed as varargs.
void CStoreLocatorListenerBase::LogFailure(const char* format, const char* function, int32 code,
                                           const pz::StringA& message)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA(format, "SDK", function, int(code), message.GetPtr() ? message.GetPtr() : "");
}

CStoreCreationListener::CStoreCreationListener() : CStoreLocatorListenerBase("Store locator creation")
{
    // Done in the body because the base class is built before m_reply, so the reply does not exist
    // yet while the base constructor runs.
    SetDecoder(pz::StructDecoder::create(m_reply));
}

void CStoreCreationListener::HttpRequestCompleted(int32 code)
{
    int32 final = FinalCode(code);
    if (final == pz::eHttpTimeout)
        final = pz::eHttpInternalAbort;
    // The result is set under the lock that Wait holds while it tests it, so the wake-up cannot
    // fall between the test and the sleep.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_result = final;
    m_woken.notify_all();
}

// The predicate covers a completion that came before the call as well as spurious wake-ups. There
// is no time limit, so the completion has to come from another thread.
int32 CStoreCreationListener::Wait()
{
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    m_woken.wait(hold, [this] { return m_result != kPending; });
    return m_result;
}

CStoreAreasListener::CStoreAreasListener(qor::StoreLocationList result,
                                         const qor::Listener<qor::IProgressListener>& listener)
    : CStoreLocatorListenerBase("Store locator query"), m_result(std::move(result)), m_progress(listener)
{
    SetDecoder(pz::StructDecoder::create(m_reply));
}

void CStoreAreasListener::HttpRequestCompleted(int32 code)
{
    const int32 final = FinalCode(code);
    if (m_result) {
        // The list was emptied when the query began: what arrived is the answer.
        m_result->locations.swap(m_reply.m_Locations);
        m_result->value = m_reply.m_Value;
    }
    if (final != 0)
        LogFailure("<%s><%s> Store locator failed: %d ( %s )", PZ_FUNC_NAME, final, m_reply.m_Text);
    // Notified last, so the list is already filled when the application hears of the end.
    m_progress.NotifyComplete(final, ReplyText(m_reply.m_Text), false);
}

// The reply decodes straight into the caller's locations, or into m_spare without a list. Its
// initialiser reads m_result, and members are built in declaration order, so the class must
// declare m_result before m_reply.
CStoreInfoListener::CStoreInfoListener(qor::StoreLocationList result,
                                       const qor::Listener<qor::IProgressListener>& listener)
    : CStoreLocatorListenerBase("Store locator info query"), m_result(std::move(result)), m_progress(listener),
      m_reply(m_result ? m_result->locations : m_spare)
{
    SetDecoder(pz::StructDecoder::create(m_reply));
}

void CStoreInfoListener::HttpRequestCompleted(int32 code)
{
    const int32 final = FinalCode(code);
    if (final != 0)
        LogFailure("<%s><%s> Store locator failed: %d ( %s )", PZ_FUNC_NAME, final, m_reply.m_Text);
    m_progress.NotifyComplete(final, ReplyText(m_reply.m_Text), false);
}

// As in the info listener, decoding writes directly into the caller's configuration, so a reply
// that fails midway may leave it partly filled.
CStoreConfigListener::CStoreConfigListener(qor::StoreLocationConfigurationPtr configuration,
                                           const qor::Listener<qor::IProgressListener>& listener)
    : CStoreLocatorListenerBase("Store locator config query"), m_configuration(std::move(configuration)),
      m_progress(listener), m_reply(m_configuration ? *m_configuration : m_spare)
{
    SetDecoder(pz::StructDecoder::create(m_reply));
}

void CStoreConfigListener::HttpRequestCompleted(int32 code)
{
    const int32 final = FinalCode(code);
    if (final != 0)
        LogFailure("<%s><%s> Store locator config failed: %d ( %s )", PZ_FUNC_NAME, final, m_reply.m_Text);
    m_progress.NotifyComplete(final, ReplyText(m_reply.m_Text), false);
}

} // namespace qorImpl
