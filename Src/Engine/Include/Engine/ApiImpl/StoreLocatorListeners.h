#pragma once
// The HTTP listeners of the store locator's four requests. Each decodes its reply chunk by chunk
// on the transfer thread with a resumable struct decoder over its reply object; the creation's
// completion wakes the caller waiting for it, the queries' completions report through the
// application's progress listener on the API thread.
#include <API/StoreLocationResult.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/StoreLocatorReplies.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Strings/DString.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace qorImpl {

// A message of the service as the API's text; bytes that are not UTF-8 do not stop it.
qor::String ReplyText(const pz::StringA& text);

// Status, reply decoding and details text common to the four listeners.
class CStoreLocatorListenerBase : public pz::HttpEngineObserver {
public:
    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    // -21 (which stops the transfer) once the decoder rejects the reply.
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    pz::StringA GetRequestDetails() const override { return pz::StringA(m_details); }

    // The request's result: code when the status was 200 and the reply was whole, else -21.
    int32 FinalCode(int32 code) const;
    int32 Status() const { return m_status; }

protected:
    explicit CStoreLocatorListenerBase(const char* details) : m_details(details) {}
    // Made by the derived listener over its reply, which the base outlives.
    void SetDecoder(pz::StructDecoder* decoder) { m_decoder.reset(decoder); }
    // Reports a failed query at the error level (format holds the code and the message).
    static void LogFailure(const char* format, const char* function, int32 code, const pz::StringA& message);

private:
    const char* m_details;
    std::unique_ptr<pz::StructDecoder> m_decoder;
    int32 m_status = 200;
    // Inside a record when the body ended: the reply was cut short.
    bool m_partial = false;
    bool m_failed = false;
};

// Creation: the caller waits on the slot until the completion fills it.
class CStoreCreationListener : public CStoreLocatorListenerBase {
public:
    static constexpr int32 kPending = 0x7FFFFFFF;
    CStoreCreationListener();
    // A time-out is the service's failure too: -21.
    void HttpRequestCompleted(int32 code) override;
    // Blocks until the completion; its final code.
    int32 Wait();
    const pz::StringA& Message() const { return m_reply.m_Text; }

private:
    CStoreCreationReply m_reply;
    std::recursive_mutex m_lock;
    std::condition_variable_any m_woken;
    int32 m_result = kPending;
};

// A query in areas: the locations go to the application's result at completion.
class CStoreAreasListener : public CStoreLocatorListenerBase {
public:
    CStoreAreasListener(qor::StoreLocationList result, const qor::Listener<qor::IProgressListener>& listener);
    void HttpRequestCompleted(int32 code) override;

private:
    qor::StoreLocationList m_result;
    SafeProgressListener m_progress;
    CStoreAreasReply m_reply;
};

// Details of known stores: the reply's records go to the result's locations in order.
class CStoreInfoListener : public CStoreLocatorListenerBase {
public:
    CStoreInfoListener(qor::StoreLocationList result, const qor::Listener<qor::IProgressListener>& listener);
    void HttpRequestCompleted(int32 code) override;

private:
    qor::StoreLocationList m_result;
    SafeProgressListener m_progress;
    // Stands in for a missing result, so that the reply has a list to fill.
    TStoreLocations m_spare;
    CStoreQueryReply m_reply;
};

// Configuration: the languages are appended to the application's vector.
class CStoreConfigListener : public CStoreLocatorListenerBase {
public:
    CStoreConfigListener(qor::StoreLocationConfigurationPtr configuration,
                         const qor::Listener<qor::IProgressListener>& listener);
    void HttpRequestCompleted(int32 code) override;

private:
    qor::StoreLocationConfigurationPtr m_configuration;
    SafeProgressListener m_progress;
    TStoreLanguages m_spare;
    CStoreConfigurationReply m_reply;
};

} // namespace qorImpl
