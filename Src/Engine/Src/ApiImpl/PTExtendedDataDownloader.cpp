// Extended public transport data: the reply parsed as it arrives on the transfer's thread, turned
// into parameters at the end on the API thread, where the application reads them.
#include <Engine/ApiImpl/PTExtendedDataDownloader.h>

#include <Engine/ApiImpl/ParametersImpl.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Internet/HttpEngineHeader.h>

namespace {

void LogParseFailure(const char* function, const pz::StringA& error)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA_("<%s><%s> jsonToVariant parse failure, yajl err: `%s`", "SDK", function,
               error.GetString() ? error.GetString() : "");
}

// A reply whose status is known and not 2xx carries an error page, not the entity's data.
bool IsErrorStatus(int32 status) { return status > 0 && (status < 200 || status > 299); }

} // namespace

CPTExtendedDataDownloader::CPTExtendedDataDownloader(qor::IList<qor::IParameter>& out,
                                                     const qor::Listener<qor::IProgressListener>& listener)
    : m_out(out), m_notifier(listener)
{
    // The list must outlive the reply, which arrives after the caller has returned.
    m_out.AddRef();
}

CPTExtendedDataDownloader::~CPTExtendedDataDownloader() { m_out.Release(); }

pz::StringA CPTExtendedDataDownloader::GetRequestDetails() const { return pz::StringA("pt_preview_data"); }

void CPTExtendedDataDownloader::HttpHeaderReceived(const pz::HttpEngineHeader& header)
{
    m_status = header.GetStatusCode();
}

int32 CPTExtendedDataDownloader::HttpDataReceived(const signed char* data, uint32 count)
{
    if (m_parseFailed)
        return pz::eHttpReadWriteError;
    // An error page is neither parsed nor logged as bad JSON: the completion fails on the status.
    if (IsErrorStatus(m_status))
        return 0;
    pz::StringA error;
    if (count != 0 && !m_parser.Parse(reinterpret_cast<const unsigned char*>(data), count, error)) {
        m_parseFailed = true;
        LogParseFailure(__func__, error);
        return pz::eHttpReadWriteError;
    }
    return 0;
}

namespace {

// What the API thread needs of a finished download once the downloader, owned by the transfer,
// may be gone: the parsed document, a reference on the application's list and the notifier.
struct TPTPreviewCompletion {
    TPTPreviewCompletion(qor::IList<qor::IParameter>& out, const qorImpl::SafeProgressListener& notifier)
        : m_out(out), m_notifier(notifier)
    {
        m_out.AddRef();
    }
    ~TPTPreviewCompletion() { m_out.Release(); }
    TPTPreviewCompletion(const TPTPreviewCompletion&) = delete;
    TPTPreviewCompletion& operator=(const TPTPreviewCompletion&) = delete;

    // On the API thread: the application reads the list there, so it is only written there.
    void Deliver()
    {
        if (m_ok) {
            auto* list = dynamic_cast<qorImpl::TParameterList*>(&m_out);
            if (list && m_document.GetList())
                qorImpl::CParameter::VariantListToParameterList(*m_document.GetList(), *list);
            else if (list && m_document.GetMap())
                qorImpl::CParameter::VariantMapToParameterList(*m_document.GetMap(), *list);
        }
        m_notifier.NotifyComplete(m_ok ? 0 : -1, qor::String());
    }

    qor::IList<qor::IParameter>& m_out;
    qorImpl::SafeProgressListener m_notifier;
    pz::Variant m_document;
    bool m_ok = false;
};

} // namespace

void CPTExtendedDataDownloader::HttpRequestCompleted(int32 result)
{
    bool ok = result == 0 && !m_parseFailed && !IsErrorStatus(m_status);
    pz::Variant document;
    if (ok) {
        pz::StringA error;
        document = m_parser.Finish(error);
        // A body cut inside the document, or none at all: no data is no success.
        if (!document.GetList() && !document.GetMap()) {
            LogParseFailure(__func__, error);
            ok = false;
        }
    }
    const pz::shared_ptr<TPTPreviewCompletion> completion = pz::make_shared<TPTPreviewCompletion>(m_out, m_notifier);
    if (!completion) {
        m_notifier.NotifyComplete(-1, qor::String());
        return;
    }
    completion->m_document = std::move(document);
    completion->m_ok = ok;
    // This notifier is spent: the completion is the copy's, once.
    m_notifier = qorImpl::SafeProgressListener(qor::Listener<qor::IProgressListener>());
    if (qorImpl::IsApiThread() ||
        !pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(pz::procedure<void>([completion]() { completion->Deliver(); }), nullptr),
                                   nullptr, __FILE__, __LINE__))
        // Already on the API thread, or no main timer to carry it there (no API thread runs).
        completion->Deliver();
}
