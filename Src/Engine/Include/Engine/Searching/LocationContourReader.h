#pragma once
// The reader of an online contour reply: it drives the contour reply decoder over the chunks as
// they arrive and hands the decoded parts and points over.
#include <Engine/Searching/SearchDecoder.h>

namespace pz {
class StructDecoder;
}

class CLocationContourReader {
public:
    CLocationContourReader() = default;
    ~CLocationContourReader();
    CLocationContourReader(const CLocationContourReader&) = delete;
    CLocationContourReader& operator=(const CLocationContourReader&) = delete;

    // The next chunk (the contour and the decoder made at the first); false when no decoder can
    // be made or the chunk cannot be decoded (logged). Null data checks the end of the reply:
    // true, logged when it was not whole; decoder and contour stay.
    bool Load(const uint8* data, uint32 size);
    // The service's error code; any above 40 reads as 5.
    uint32 GetError() const { return m_nError < 41 ? m_nError : 5; }
    // Appends the part ends, each raised by the last end parts held before, so that several
    // contours gather into one list as long as parts and points are filled together; nothing
    // before the first chunk. After a failed reply both hand out what was decoded.
    void FillResultedContourParts(pz::vector<uint32>& parts) const;
    void FillResultedContourPoints(pz::vector<pz::Vec2<int>>& points) const;
    // True while the bytes so far stop inside the reply's record: its contour is not whole.
    bool IsInsideReply() const;

private:
    pz::StructDecoder* m_pDecoder = nullptr; // owned
    TContour* m_pContour = nullptr;          // owned
    uint32 m_nError = 0;
};
