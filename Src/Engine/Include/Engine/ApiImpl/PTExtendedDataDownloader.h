#pragma once
// The listener of one request for the extended data of a public transport stop or line: the
// reply's JSON document becomes parameters appended to the caller's list, and the caller's
// progress listener hears the completion. The pool owns it once the request is accepted.
#include <API/List.h>
#include <API/Parameter.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/JSON/JsonToVariant.h>

class CPTExtendedDataDownloader : public pz::HttpEngineObserver {
public:
    static constexpr uint32 kRequestType = 0x0700006B;

    // Holds a reference on out until it goes.
    CPTExtendedDataDownloader(qor::IList<qor::IParameter>& out, const qor::Listener<qor::IProgressListener>& listener);
    ~CPTExtendedDataDownloader() override;

    uint32 GetRequestType() const { return kRequestType; }
    // "pt_preview_data".
    pz::StringA GetRequestDetails() const override;
    // Notes the reply's status: the body of an error status is no data of the entity.
    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    // -6 once the body is no JSON document: the transfer stops there.
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    // Parameters from a document that parsed, then completion 0, or -1 for any failure (an
    // error status too).
    void HttpRequestCompleted(int32 result) override;

private:
    qor::IList<qor::IParameter>& m_out;
    qorImpl::SafeProgressListener m_notifier;
    pz::JsonToVariant m_parser;
    bool m_parseFailed = false;
    // -1 until a header with a status arrived.
    int32 m_status = -1;
};
