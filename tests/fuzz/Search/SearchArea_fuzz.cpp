// Any bytes as a search area's own fields: byte 0 picks the area type (0 rectangle, 1 circle,
// 2 polygon, 3 tile list, 4 none), the rest is decoded as that type's fields and produced. An area
// that comes out is encoded again, and those bytes decode to an area with the same fields.
#include "support/FuzzPlatform.h"
#include "support/SearchAreaCodec.h"

#include <string>

namespace {

using qortest::TArea;

bool SameEnvelope(const pz::Envelope<int>& a, const pz::Envelope<int>& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameFields(const TSearchInput::ISearchArea& a, const TSearchInput::ISearchArea& b)
{
    if (a.GetType() != b.GetType() || a.GetRadius() != b.GetRadius() || !SameEnvelope(a.GetEnvelope(), b.GetEnvelope()))
        return false;
    const pz::Vec2<int> ca = a.GetCenter(), cb = b.GetCenter();
    if (ca.x != cb.x || ca.y != cb.y)
        return false;
    const pz::vector<pz::Vec2<int>>*pa = a.GetContour(), *pb = b.GetContour();
    if (!pa != !pb || (pa && pa->size() != pb->size()))
        return false;
    for (std::size_t i = 0; pa && i < pa->size(); ++i)
        if ((*pa)[i].x != (*pb)[i].x || (*pa)[i].y != (*pb)[i].y)
            return false;
    const pz::vector<unsigned int>*ta = a.GetCoveredTiles(), *tb = b.GetCoveredTiles();
    if (!ta != !tb || (ta && ta->size() != tb->size()))
        return false;
    for (std::size_t i = 0; ta && i < ta->size(); ++i)
        if ((*ta)[i] != (*tb)[i])
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned int type = data[0] % 5;
    const std::string fields(reinterpret_cast<const char*>(data + 1), size - 1);
    bool decoded = false;
    const TArea area = qortest::DecodeArea(type, fields, &decoded);
    qorfuzz::Check(!area || decoded);
    if (type == 4)
        qorfuzz::Check(!area);
    if (!area)
        return 0;
    qorfuzz::Check(area->GetType() == type);
    bool encoded = false;
    const std::string bytes = qortest::AreaBytes(*area, &encoded);
    qorfuzz::Check(encoded);
    const TArea again = qortest::DecodeArea(type, bytes, &decoded);
    qorfuzz::Check(decoded && again && SameFields(*area, *again));
    qorfuzz::Check(qortest::AreaBytes(*again) == bytes);
    return 0;
}
