#pragma once
// Recording route and search objects for the SDK HTTP engine's tests, and the search inputs and
// bodies they share: the listeners' tests and the threaded loopback tests use the same ones.
#include <Engine/Navigation/RouteSys.h>
#include <Engine/SDK/SDKHttp.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include "support/SearchReplyWriter.h"
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructEncoder.h>

#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

// ---- Recording consumers --------------------------------------------------------------------

// What a route object heard; outlives the route so that a test can read it after the route went.
struct SDKRouteJournal {
    std::mutex m_Mutex;
    std::string m_Bytes;
    int m_nChunks = 0;
    std::vector<int> m_Finishes;
    bool m_bFinishedBeforeGone = false;
    std::atomic<bool> m_bGone{false};
    int m_nRejectFrom = INT_MAX; // the first chunk (counted from 1) refused

    std::vector<int> Finishes()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Finishes;
    }
};

class SDKRecordingRoute : public CRouteSys {
public:
    explicit SDKRecordingRoute(std::shared_ptr<SDKRouteJournal> journal) : m_pJournal(std::move(journal)) {}
    ~SDKRecordingRoute() override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->m_Mutex);
        m_pJournal->m_bFinishedBeforeGone = !m_pJournal->m_Finishes.empty();
        m_pJournal->m_bGone = true;
    }
    bool OnlineRouteResponseUpdated(const unsigned char* data, unsigned int size) override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->m_Mutex);
        if (++m_pJournal->m_nChunks >= m_pJournal->m_nRejectFrom)
            return false;
        m_pJournal->m_Bytes.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    void OnlineRouteResponseFinish(TAlgErrors error) override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->m_Mutex);
        m_pJournal->m_Finishes.push_back(error);
    }

private:
    std::shared_ptr<SDKRouteJournal> m_pJournal;
};

// A search object's calls as "data:<bytes>", "end" and "error:<n>".
class SDKRecordingSearch : public CAtomicSearchObj {
public:
    bool NewSearchOnlineData(const unsigned char* data, unsigned int size) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!data) {
            m_Journal.push_back("end");
            return true;
        }
        if (m_bReject)
            return false;
        m_Journal.push_back("data:" + std::string(reinterpret_cast<const char*>(data), size));
        return true;
    }
    void OnlineSearchError(int result) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Journal.push_back("error:" + std::to_string(result));
    }
    int GetLocationsCount() const override { return 0; }
    bool IsOnline() const override { return true; }
    void DoCustomUpdate() override {}
    std::vector<std::string> Journal()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Journal;
    }
    // The data calls joined, the other calls as they came.
    std::vector<std::string> Joined()
    {
        std::vector<std::string> out;
        for (const std::string& e : Journal()) {
            if (e.compare(0, 5, "data:") == 0 && !out.empty() && out.back().compare(0, 5, "data:") == 0)
                out.back() += e.substr(5);
            else
                out.push_back(e);
        }
        return out;
    }
    std::atomic<bool> m_bReject{false};

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Journal;
};

inline pz::shared_ptr<CRouteSys> SDKRoute(const std::shared_ptr<SDKRouteJournal>& journal)
{
    return pz::shared_ptr<CRouteSys>(pz::make_shared<SDKRecordingRoute>(journal));
}

class SDKCircleArea : public TSearchInput::ISearchArea {
public:
    uint32 GetType() const override { return 1; }
    bool Encode(pz::StructEncoder& e) const override { return e.encode(1, 7u) && e.encode(2, 9u); }
    const pz::Envelope<int>& GetEnvelope() const override { return m_envelope; }
    pz::Envelope<int> m_envelope;
};


inline std::string SDKBytes(const pz::BinMem& mem)
{
    return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), mem.GetSize());
}

inline std::string SDKSearchBody(const TSearchInput& input, uint32 mapVersion, bool* encoded = nullptr)
{
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>(0);
    const bool ok = http::SearchRequest::EncodeSearch(input, mapVersion, out);
    if (encoded)
        *encoded = ok;
    return SDKBytes(*out);
}


inline TSearchInput SDKFullSearchInput(uint32 type)
{
    TSearchInput input;
    input.m_type = type;
    input.m_detailLevels = 0x123;
    input.m_text = pz::StringW(u"q");
    input.m_refPosition = pz::Vec2<int>(5, 6);
    input.m_routeLinks.push_back(TSearchInput::TLink{});
    input.m_routeLinks.push_back(TSearchInput::TLink{});
    input.m_filter = 0x1AB;
    input.m_parentAdminId = 40;
    input.m_parentCountryIso = 41;
    input.m_parentLevel = 42;
    input.m_parentCountryId = 43;
    input.m_uiLanguage = pz::TLanguageCode::FromISO("en-US");
    input.m_mapLanguage = pz::TLanguageCode::FromISO("de-DE");
    input.m_area = pz::shared_ptr<TSearchInput::ISearchArea>(pz::make_shared<SDKCircleArea>());
    return input;
}

// ---- A search reply ------------------------------------------------------------------------

// A node-details or country-and-state reply: one result record named so (its stored name with the
// area in brackets, which a landmark made of it drops), at (1, 2).
inline std::string SDKNamedReply(const std::string& name)
{
    return SearchReplyWriter()
        .Item([&](pz::StructEncoder& e) {
            e.encode(1, 1);
            e.encode(2, 2);
            SearchReplyWriter::Text(e, 4, name + " [Springfield]");
        })
        .Bytes();
}

} // namespace qortest
