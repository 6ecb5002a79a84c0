#pragma once
// Stand-in for the search services' contour reader until they land here: it drives the contour
// reply decoder over the chunks and hands the contour over. Its owner replaces the bodies here.
#include <Engine/SDK/ContourDecoder.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

class CLocationContourReader {
public:
    CLocationContourReader() = default;
    ~CLocationContourReader() { delete m_pDecoder; }
    CLocationContourReader(const CLocationContourReader&) = delete;
    CLocationContourReader& operator=(const CLocationContourReader&) = delete;

    // The next chunk; false when it cannot be decoded (logged).
    bool Load(const unsigned char* data, unsigned int size)
    {
        if (!m_pDecoder)
            m_pDecoder = pz::StructDecoder::create(m_State);
        pz::BinMem in(const_cast<unsigned char*>(data), size, false);
        if (!m_pDecoder || m_pDecoder->decode_all(in) == pz::eFailed) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Err decoding contour request !!!", "Search", PZ_FUNC_NAME);
            return false;
        }
        return true;
    }
    // Appends the cumulative part ends, each shifted by the last end already in parts, so that
    // several replies gather into one list.
    void FillResultedContourParts(pz::vector<unsigned int>& parts) const
    {
        const unsigned int shift = parts.empty() ? 0 : parts.back();
        for (const unsigned int end : m_Contour.m_Parts)
            parts.push_back(shift + end);
    }
    void FillResultedContourPoints(pz::vector<pz::Vec2<int>>& points) const
    {
        points.insert(points.end(), m_Contour.m_Points.begin(), m_Contour.m_Points.end());
    }
    TAlgErrors GetError() const { return m_Error; }
    // True while the bytes so far stop inside the reply's record: its contour is not whole.
    bool IsInsideReply() const { return m_pDecoder && m_pDecoder->in_struct(); }

private:
    TAlgErrors m_Error = 0;
    TContour m_Contour;
    TContourDecoder m_State{m_Error, m_Contour};
    pz::StructDecoder* m_pDecoder = nullptr;
};
