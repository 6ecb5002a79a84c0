// Extended public transport data: the reply parsed as it arrives, turned into parameters at the
// end.
#include <Engine/ApiImpl/PTExtendedDataDownloader.h>

#include <Engine/ApiImpl/ParametersImpl.h>
#include <Platform/IO/Log.h>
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

void CPTExtendedDataDownloader::HttpRequestCompleted(int32 result)
{
    bool ok = result == 0 && !m_parseFailed && !IsErrorStatus(m_status);
    if (ok) {
        pz::StringA error;
        const pz::Variant document = m_parser.Finish(error);
        // What the conversion could not take is left out; the transfer itself succeeded.
        auto* list = dynamic_cast<qorImpl::TParameterList*>(&m_out);
        if (document.GetList()) {
            if (list)
                qorImpl::CParameter::VariantListToParameterList(*document.GetList(), *list);
        } else if (document.GetMap()) {
            if (list)
                qorImpl::CParameter::VariantMapToParameterList(*document.GetMap(), *list);
        } else {
            // A body cut inside the document, or none at all: no data is no success.
            LogParseFailure(__func__, error);
            ok = false;
        }
    }
    m_notifier.NotifyComplete(ok ? 0 : -1, qor::String());
}
