#include <Engine/SDK/ContourDecoder.h>
#include <Engine/SDK/SDKHttp.h>

#include "SDKHttpInternal.h"

#include <Engine/Searching/LocationContourReader.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>

namespace {

constexpr uint32 kContourKind = 4;

void LogSearchError(const char* message, const char* function)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA(message, "Search", function);
}

} // namespace

// ---- TContourDecoder ----------------------------------------------------------------------------

bool TContourDecoder::begin(bool&)
{
    m_pContour->m_Parts.clear();
    m_pContour->m_Points.clear();
    *m_pError = 0;
    if (!m_MapContour) {
        TContourDecoder* self = this;
        m_MapContour = [self](pz::StructDecoder& d, TContour& c) { return self->mapContour(d, c); };
        m_EndContour = [self](TContour& c) { return self->endContour(c); };
    }
    // A binding that could not get memory would leave the contour unread, the reply taken as
    // decoded.
    return m_MapContour && m_EndContour;
}

bool TContourDecoder::map(pz::StructDecoder& d)
{
    return d.add(1, pz::StructDecoder::PCastVal<uint32, TAlgErrors>(*m_pError)) &&
           d.add_struct<TContour>(5, *m_pContour, m_MapContour, m_EndContour);
}

bool TContourDecoder::mapContour(pz::StructDecoder& d, TContour&)
{
    // A later record's differences must not run on from an earlier one's; its sizes wait for its
    // end, so that a record cut or failed inside never leaves ends without points.
    m_Counts.clear();
    m_X.clear();
    m_Y.clear();
    return d.add_array(1, m_Counts) && d.add_array(2, m_X) && d.add_array(3, m_Y);
}

bool TContourDecoder::endContour(TContour& contour) { return AppendContour(contour, m_Counts, m_X, m_Y); }

// ---- CLocationContourReader ---------------------------------------------------------------------

CLocationContourReader::~CLocationContourReader()
{
    delete m_pContour;
    delete m_pDecoder;
}

bool CLocationContourReader::Load(const uint8* data, uint32 size)
{
    if (!data) {
        if (!m_pDecoder || m_pDecoder->state() != pz::StructDecoder::Finished)
            LogSearchError("<%s><%s> Err decoding contour search !!!", PZ_FUNC_NAME);
        return true;
    }
    if (!m_pContour)
        m_pContour = new TContour();
    if (!m_pDecoder) {
        // The decoder's record writes the error through a signed reference; the bits are the same.
        TAlgErrors& error = reinterpret_cast<TAlgErrors&>(m_nError);
        const pz::shared_ptr<TContourDecoder> record = pz::make_shared<TContourDecoder>(error, *m_pContour);
        m_pDecoder = record ? pz::StructDecoder::create(record) : nullptr;
        if (!m_pDecoder)
            return false;
    }
    // Bytes after the reply's end key start another message in whichever chunk they come.
    pz::BinMem in(const_cast<uint8*>(data), size, false);
    if (m_pDecoder->decode_all(in) == pz::eFailed) {
        LogSearchError("<%s><%s> Err decoding contour request !!!", PZ_FUNC_NAME);
        return false;
    }
    return true;
}

void CLocationContourReader::FillResultedContourParts(pz::vector<uint32>& parts) const
{
    if (!m_pContour)
        return;
    const uint32 shift = parts.empty() ? 0 : parts.back();
    for (const uint32 end : m_pContour->m_Parts)
        parts.push_back(shift + end);
}

void CLocationContourReader::FillResultedContourPoints(pz::vector<pz::Vec2<int>>& points) const
{
    if (m_pContour)
        points.insert(points.end(), m_pContour->m_Points.begin(), m_pContour->m_Points.end());
}

bool CLocationContourReader::IsInsideReply() const { return m_pDecoder && m_pDecoder->in_struct(); }

// ---- The request --------------------------------------------------------------------------------

bool http::EncodeContour(uint32 mapVersion, const pz::vector<uint32>& first, const pz::vector<uint32>& second,
                         const pz::vector<uint8>& flags, pz::shared_ptr<pz::BinMem> out)
{
    if (second.size() < first.size() || flags.size() < first.size())
        return false;
    pz::StructEncoder e(out);
    if (!e.begin() || !e.encode(2, mapVersion) || !e.encode(3, kContourKind))
        return false;
    // One child for every item: begin empties it and keeps its memory.
    pz::StructEncoder child{pz::shared_ptr<pz::Stream>()};
    child.m_parent = &e;
    child.m_field = 8;
    for (size_t i = 0; i < first.size(); ++i)
        if (!child.begin() || !child.encode(1, second[i]) || !child.encode(2, first[i]) ||
            !child.encode(3, static_cast<uint32>(flags[i])) || !child.end())
            return false;
    return e.end();
}

bool CSDKHttpEngine::SendContour(const uint32& mapVersion, const pz::vector<uint32>& first,
                                 const pz::vector<uint32>& second, const pz::vector<uint8>& flags,
                                 pz::vector<uint32>& parts, pz::vector<pz::Vec2<int>>& points, uint64 tag,
                                 qorImpl::TOffboardDataTransferStatistics* statistics,
                                 const TOperationObserver& observer)
{
    return http::internal::SendSearch(
        [&](pz::shared_ptr<pz::BinMem> body) { return http::EncodeContour(mapVersion, first, second, flags, body); },
        [&] { return new http::ContourListener(observer, parts, points); }, static_cast<size_t>(tag), statistics);
}

// ---- http::ContourListener ----------------------------------------------------------------------

namespace http {

int32 ContourListener::HttpDataReceived(const signed char* data, uint32 size)
{
    return m_Reader.Load(reinterpret_cast<const unsigned char*>(data), size) ? 0 : -6;
}

void ContourListener::HttpRequestCompleted(int32 result)
{
    // A reply cut inside its record holds part sizes not yet turned into ends: handed over, they
    // would name points that never came.
    if (result == 0 && m_Reader.IsInsideReply())
        result = -6;
    // A reply that carries an error is a failure, though its transfer succeeded.
    if (result == 0 && m_Reader.GetError() != 0)
        result = -15;
    if (result == 0) {
        m_Reader.FillResultedContourParts(m_Parts);
        m_Reader.FillResultedContourPoints(m_Points);
    }
    m_Observer.Complete(result);
}

} // namespace http
