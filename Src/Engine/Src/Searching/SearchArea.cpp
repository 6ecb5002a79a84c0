// The four kinds of search area behind TSearchInput::ISearchArea, their producers, and their
// fields in the struct codec. Points travel as one packed number:
//
//   bit 63 ........ 32 | 31 ......... 0
//       y (32-bit pattern) | x (32-bit pattern)      a negative y packs to 2^63 or more
#include <Engine/Searching/AtomicSearchObj.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>

#include <climits>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

using ISearchArea = TSearchInput::ISearchArea;

uint64 PackPoint(int x, int y) { return uint64(uint32(x)) | uint64(uint32(y)) << 32; }
pz::Vec2<int> UnpackPoint(uint64 packed) { return pz::Vec2<int>(int32(uint32(packed)), int32(uint32(packed >> 32))); }

enum : uint32 { eRectangle = 0, eCircle = 1, ePolygon = 2, eTiles = 3 };

// Packed varints as one length-delimited field 1: collected in the encoder's scratch memory
// (emptied first), so that the byte count is known before it is written. Nothing for no values.
template <class It, class Pack> bool EncodePacked(pz::StructEncoder& encoder, It first, It last, Pack pack)
{
    if (first == last)
        return true;
    pz::BinMem& scratch = encoder.GetArrayMem();
    if (!scratch.SetSize(0))
        return false;
    {
        pz::_CBStream cursor(&scratch);
        for (; first != last; ++first)
            if (!pz::_CBEncodeInt(cursor, pack(*first)))
                return false;
        if (!cursor.rollback())
            return false;
    }
    return encoder.encode(1, static_cast<const pz::BinMem&>(scratch));
}

class TSearchInputArea_Rectangle final : public ISearchArea {
public:
    explicit TSearchInputArea_Rectangle(const pz::Envelope<int>& envelope) : m_envelope(envelope) {}
    uint32 GetType() const override { return eRectangle; }
    const pz::Envelope<int>& GetEnvelope() const override { return m_envelope; }
    bool Encode(pz::StructEncoder& encoder) const override
    {
        return encoder.encode(1, PackPoint(m_envelope.left, m_envelope.top)) &&
               encoder.encode(2, PackPoint(m_envelope.right, m_envelope.bottom));
    }

private:
    pz::Envelope<int> m_envelope;
};

class TSearchInputArea_Circle final : public ISearchArea {
public:
    TSearchInputArea_Circle(const pz::Vec2<int>& center, unsigned int radius) : m_center(center), m_radius(radius) {}
    uint32 GetType() const override { return eCircle; }
    // Worked out once, on first use: the request's thread and the search worker may both ask,
    // and a reference handed out must never see its four values rewritten.
    const pz::Envelope<int>& GetEnvelope() const override
    {
        std::call_once(m_envelopeOnce, [this] { m_envelope = ComputeEnvelope(); });
        return m_envelope;
    }
    pz::Vec2<int> GetCenter() const override { return m_center; }
    uint32 GetRadius() const override { return m_radius; }
    bool Encode(pz::StructEncoder& encoder) const override
    {
        return encoder.encode(1, PackPoint(m_center.x, m_center.y)) && encoder.encode(2, uint32(m_radius));
    }

private:
    // The square of half-side m_radius metres around the centre, in the local frame at the
    // centre's latitude (half-metre units), back in map units.
    pz::Envelope<int> ComputeEnvelope() const
    {
        CWGS84Utils frame;
        frame.Init(m_center.y, 0.0);
        const pz::Vec2<int> local = frame.TransformWGS84ToPixel(m_center);
        // Radii beyond a million kilometres do not fit the local frame: held at its edge.
        const double halfSide = std::trunc(m_radius * 2.0 + 0.5);
        const int d = halfSide >= double(INT_MAX) ? INT_MAX : int(halfSide);
        pz::Envelope<int> envelope;
        frame.TransformPixelToWGS84(pz::Envelope<int>(local, d, d), envelope);
        return envelope;
    }

    pz::Vec2<int> m_center;
    mutable pz::Envelope<int> m_envelope; // all 0 until first asked for
    unsigned int m_radius;
    mutable std::once_flag m_envelopeOnce;
};

class TSearchInputArea_Polygon final : public ISearchArea {
public:
    uint32 GetType() const override { return ePolygon; }
    const pz::Envelope<int>& GetEnvelope() const override { return m_envelope; }
    const pz::vector<pz::Vec2<int>>* GetContour() const override { return &m_contour; }
    bool Encode(pz::StructEncoder& encoder) const override
    {
        return EncodePacked(encoder, m_contour.begin(), m_contour.end(),
                            [](const pz::Vec2<int>& p) { return PackPoint(p.x, p.y); });
    }

    // Copies and closes the ring; false when memory cannot be had. No point is read from an
    // empty list: the contour stays empty and the envelope all 0.
    bool Assign(const pz::Vec2<int>* points, std::size_t count)
    {
        if (count == 0)
            return true;
        const pz::Vec2<int>& first = points[0];
        const pz::Vec2<int>& last = points[count - 1];
        const bool close = first.x != last.x || first.y != last.y;
        m_contour.reserve(count + (close ? 1 : 0));
        if (m_contour.capacity() < count + (close ? 1 : 0))
            return false;
        m_contour.insert(m_contour.end(), points, points + count);
        if (close)
            m_contour.push_back(first);
        m_envelope.Compute(m_contour.data(), unsigned(m_contour.size()));
        return true;
    }

private:
    pz::vector<pz::Vec2<int>> m_contour;
    pz::Envelope<int> m_envelope;
};

class TSearchInputArea_Tiles final : public ISearchArea {
public:
    explicit TSearchInputArea_Tiles(pz::vector<unsigned int>&& tiles) : m_tiles(std::move(tiles)) {}
    uint32 GetType() const override { return eTiles; }
    const pz::Envelope<int>& GetEnvelope() const override { return m_envelope; }
    const pz::vector<unsigned int>* GetCoveredTiles() const override { return &m_tiles; }
    bool Encode(pz::StructEncoder& encoder) const override
    {
        return EncodePacked(encoder, m_tiles.begin(), m_tiles.end(), [](unsigned int tile) { return tile; });
    }

private:
    pz::vector<unsigned int> m_tiles;
    pz::Envelope<int> m_envelope; // never computed
};

template <class T> pz::shared_ptr<ISearchArea> AsArea(pz::shared_ptr<T> made)
{
    return pz::shared_ptr<ISearchArea>(std::move(made));
}

pz::shared_ptr<ISearchArea> MakePolygon(const pz::Vec2<int>* points, std::size_t count)
{
    pz::shared_ptr<TSearchInputArea_Polygon> made = pz::make_shared<TSearchInputArea_Polygon>();
    if (!made || !made->Assign(points, count))
        return pz::shared_ptr<ISearchArea>();
    return AsArea(std::move(made));
}

} // namespace

pz::shared_ptr<ISearchArea> TSearchInput::ISearchArea::ProduceRectangleArea(const pz::Envelope<int>& envelope)
{
    return AsArea(pz::make_shared<TSearchInputArea_Rectangle>(envelope));
}

pz::shared_ptr<ISearchArea> TSearchInput::ISearchArea::ProduceCircleArea(const pz::Vec2<int>& center,
                                                                        unsigned int radius)
{
    return AsArea(pz::make_shared<TSearchInputArea_Circle>(center, radius));
}

pz::shared_ptr<ISearchArea> TSearchInput::ISearchArea::ProducePolygonArea(pz::vector<pz::Vec2<int>> points)
{
    // A list whose copy or growth failed is not the caller's list.
    if (points.is_alloc_failed())
        return pz::shared_ptr<ISearchArea>();
    return MakePolygon(points.data(), points.size());
}

pz::shared_ptr<ISearchArea> TSearchInput::ISearchArea::ProduceTilesArea(pz::vector<unsigned int> tiles)
{
    if (tiles.is_alloc_failed())
        return pz::shared_ptr<ISearchArea>();
    return AsArea(pz::make_shared<TSearchInputArea_Tiles>(std::move(tiles)));
}

TSearchInput::ISearchArea::TDecodeInfo* TSearchInput::ISearchArea::Decode(unsigned int type, pz::StructDecoder& decoder)
{
    TDecodeInfo* info = new TDecodeInfo;
    if (!info)
        return nullptr;
    bool ok = true;
    switch (type) {
    case eRectangle:
        ok = decoder.add(1, info->m_point1) && decoder.add(2, info->m_point2);
        break;
    case eCircle:
        ok = decoder.add(1, info->m_point1) && decoder.add(2, info->m_radius);
        break;
    case ePolygon:
        ok = decoder.add_array(1, info->m_points);
        break;
    case eTiles:
        ok = decoder.add_array(1, info->m_tiles);
        break;
    default:
        break;
    }
    // A field the decoder could not register would leave its value unread: no record then.
    if (!ok) {
        delete info;
        return nullptr;
    }
    return info;
}

pz::shared_ptr<ISearchArea> TSearchInput::ISearchArea::ProduceArea(unsigned int type, TDecodeInfo* info)
{
    pz::shared_ptr<ISearchArea> area;
    if (!info)
        return area;
    switch (type) {
    case eRectangle: {
        const pz::Vec2<int> a = UnpackPoint(info->m_point1), b = UnpackPoint(info->m_point2);
        area = ProduceRectangleArea(pz::Envelope<int>(a.x, a.y, b.x, b.y, false));
        break;
    }
    case eCircle:
        area = ProduceCircleArea(UnpackPoint(info->m_point1), uint32(info->m_radius));
        break;
    case ePolygon: {
        pz::vector<pz::Vec2<int>> points;
        points.reserve(info->m_points.size());
        if (points.capacity() < info->m_points.size())
            break;
        for (unsigned long packed : info->m_points)
            points.push_back(UnpackPoint(packed));
        area = MakePolygon(points.data(), points.size());
        break;
    }
    case eTiles:
        area = ProduceTilesArea(std::move(info->m_tiles));
        break;
    default:
        break;
    }
    delete info;
    return area;
}
