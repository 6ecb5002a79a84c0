#include <Engine/SDK/NodeDetailsReader.h>
#include <Engine/SDK/SDKHttp.h>

#include "SDKHttpInternal.h"

#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/Searching/SearchModelHelper.h>
#include <Search/LocationEngine.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>

namespace {

constexpr uint32 kNodeDetailsKind = 8;
// The landmark gets every detail the record holds.
constexpr uint32 kAllDetails = 255;

void LogDecodingError(const char* message, const char* function)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA(message, "Search", function);
}

} // namespace

// ---- CNodeDetailsReader -------------------------------------------------------------------------

bool CNodeDetailsReader::Load(const unsigned char* data, unsigned int size)
{
    if (!data) {
        if (!m_pDecoder || m_pDecoder->state() != pz::StructDecoder::Finished)
            LogDecodingError("<%s><%s> Error decoding node details !!!", PZ_FUNC_NAME);
        delete m_pDecoder;
        m_pDecoder = nullptr;
        return true;
    }
    if (!m_pResults)
        m_pResults = new pz::deque<TLocationData>();
    if (!m_pContour)
        m_pContour = new TContour();
    if (!m_pDecoder) {
        m_pResults->clear();
        m_pContour->m_Parts.clear();
        m_pContour->m_Points.clear();
        m_Error = 0;
        m_Hint = kDefaultHint;
        m_pDecoder = CLocationEngine::CreateSearchDecoder(*m_pResults, *m_pContour, m_Error, m_Hint);
        if (!m_pDecoder) {
            LogDecodingError("<%s><%s> Error creating node details decoder !!!", PZ_FUNC_NAME);
            return false;
        }
    }
    pz::BinMem in(const_cast<unsigned char*>(data), size, false);
    if (m_pDecoder->decode_all(in) == pz::eFailed) {
        LogDecodingError("<%s><%s> Error decoding node details !!!", PZ_FUNC_NAME);
        return false;
    }
    return true;
}

bool CNodeDetailsReader::GetRequestedNodeDetails(TLocationData* out) const
{
    if (!out || m_Error != 0 || !m_pResults || m_pResults->empty())
        return false;
    out->Reset();
    *out = m_pResults->front();
    return true;
}

void CNodeDetailsReader::Reset(bool deleteDecoder)
{
    if (deleteDecoder) {
        delete m_pDecoder;
        m_pDecoder = nullptr;
    }
    if (m_pDecoder) {
        // A kept decoder writes through references to these: emptied, not freed.
        m_pResults->clear();
        m_pContour->m_Parts.clear();
        m_pContour->m_Points.clear();
    } else {
        delete m_pResults;
        m_pResults = nullptr;
        delete m_pContour;
        m_pContour = nullptr;
    }
    m_Error = 0;
    m_Hint = kDefaultHint;
}

// ---- The request --------------------------------------------------------------------------------

bool http::EncodeNodeDetails(uint32 mapVersion, const pz::Vec2<int>& position, uint8 value8, uint16 valueA,
                             uint16 valueB, uint32 value32A, uint32 value32B,
                             const pz::TLanguageCode& interfaceLanguage, const pz::TLanguageCode& mapLanguage,
                             pz::shared_ptr<pz::BinMem> out)
{
    pz::StructEncoder e(out);
    return e.begin() && e.encode(2, mapVersion) && e.encode(3, kNodeDetailsKind) &&
           internal::EncodePosition(e, position) && e.encode(12, static_cast<uint32>(value8)) &&
           e.encode(13, static_cast<uint32>(valueA)) && e.encode(14, static_cast<uint32>(valueB)) &&
           e.encode(15, value32A) && e.encode(16, value32B) && e.encode(17, 2u * valueB) &&
           internal::EncodeLanguages(e, interfaceLanguage, mapLanguage) && e.end();
}

bool CSDKHttpEngine::SendNodeDetails(const uint32& mapVersion, const pz::Vec2<int>& position, const uint8& value8,
                                     const uint16& valueA, const uint16& valueB, const uint32& value32A,
                                     const uint32& value32B, const pz::TLanguageCode& interfaceLanguage,
                                     const pz::TLanguageCode& mapLanguage,
                                     pz::shared_ptr<qorImpl::CLandmark> landmark, uint64 tag,
                                     qorImpl::TOffboardDataTransferStatistics* statistics,
                                     const TOperationObserver& observer)
{
    return http::internal::SendSearch(
        [&](pz::shared_ptr<pz::BinMem> body) {
            return http::EncodeNodeDetails(mapVersion, position, value8, valueA, valueB, value32A, value32B,
                                           interfaceLanguage, mapLanguage, body);
        },
        [&] { return new http::NodeDetailsListener(observer, landmark); }, static_cast<size_t>(tag), statistics);
}

// ---- http::NodeDetailsListener ------------------------------------------------------------------

namespace http {

int32 NodeDetailsListener::HttpDataReceived(const signed char* data, uint32 size)
{
    return m_Reader.Load(reinterpret_cast<const unsigned char*>(data), size) ? 0 : -6;
}

void NodeDetailsListener::HttpRequestCompleted(int32 result)
{
    if (result == 0) {
        m_Reader.Load(nullptr, 0);
        TLocationData record;
        if (!m_pLandmark || !m_Reader.GetRequestedNodeDetails(&record)) {
            result = -15;
        } else {
            CSearchResults::ItemPOI item;
            item.m_pLocation = &record;
            CSearchModelHelper helper;
            helper.Initialize();
            helper.FillLandmarkFromPOI(item, m_pLandmark.get(), kAllDetails);
        }
    }
    m_Observer.Complete(result);
}

} // namespace http
