#pragma once
// What a layer receives while it renders one tile into the tile texture: the tile id and, made on
// the first request, the label-space grid over the texture (CTileTrolData), with which the
// one-way-arrow layer keeps its symbols apart within the tile.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Types.h>

class C3DCameraView;
class NCTROL;

class CTileTrolData : public pzAlloc {
public:
    // The view is not used. The grid is size x size pixels, cleared, at DPI 1.
    CTileTrolData(const pz::Envelope<int>& envelope, int size, C3DCameraView* view);
    ~CTileTrolData();
    CTileTrolData(const CTileTrolData&) = delete;
    CTileTrolData& operator=(const CTileTrolData&) = delete;

    NCTROL* GetTrol() const { return m_pTrol; }
    // left, top, right, bottom, width, height (engine units), then the texture width and height.
    const int64* GetTextureMap() const { return m_textureMap; }
    int32 GetTextureWidth() const { return m_textureWidth; }
    int32 GetTextureHeight() const { return m_textureHeight; }

    int64 m_first = -1;
    CTileTrolData* m_pNext = nullptr; // owned

private:
    int64 m_textureMap[6];
    int32 m_textureWidth;
    int32 m_textureHeight;
    uint16 m_flags = 0;
    NCTROL* m_pTrol = nullptr; // owned
};

class TRenderBufferData : public pzAlloc {
public:
    TRenderBufferData() = default;
    ~TRenderBufferData();
    TRenderBufferData(const TRenderBufferData&) = delete;
    TRenderBufferData& operator=(const TRenderBufferData&) = delete;

    // Made on the first call from the envelope of m_tileId and the size; the same record after.
    // Null when it cannot be made.
    CTileTrolData* GetTrolData(int size, C3DCameraView* view);

    uint64 m_tileId = ~uint64(0);
    CTileTrolData* m_pTrolData = nullptr; // owned
};
