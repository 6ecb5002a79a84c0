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
    void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
    // -6 once the body is no JSON document: the transfer stops there.
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    // Parameters from a document that parsed, then completion 0, or -1 for any failure.
    void HttpRequestCompleted(int32 result) override;

    // Reports the start, without progress.
    void NotifyStart() { m_notifier.NotifyStart(false); }

private:
    qor::IList<qor::IParameter>& m_out;
    qorImpl::SafeProgressListener m_notifier;
    pz::JsonToVariant m_parser;
    bool m_parseFailed = false;
};
