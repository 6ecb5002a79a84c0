// Any bytes as an area node: byte 0 picks the outline step and margin, the rest is a node record
// with its contour bytes, at offset 1 of the node tile's nodes section. Whatever the counts and
// points say, the contour box, the surfaces, the outline boxes and their trim end in success or a
// failure, never read past the tile or size anything from counts the bytes cannot hold; the trim
// leaves the union or at most 16 cells inside it.
#include "support/FuzzPlatform.h"
#include "support/LocationRecordsTestSupport.h"

#include <Search/SSearchMaps.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using qorfuzz::Check;

namespace {

// Outlines of more points than this would make millions of pieces at the smallest step.
constexpr size_t kMaxOutlinePoints = 256;

// One map for the process, never destroyed at exit (its storage scope would be undone after the
// reader's own statics are gone).
qortest::LocationRecordsMap* Map()
{
    static qortest::LocationRecordsMap* map = nullptr;
    if (!map) {
        auto* made = new qortest::LocationRecordsMap(qortest::ELocRecordForm::eCompact);
        if (!made->IsValid())
            return nullptr;
        map = made;
    }
    return map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    qortest::LocationRecordsMap* map = Map();
    if (!map)
        return 0;
    std::vector<uint8_t> nodes(1, 0); // a counts header no read uses
    nodes.insert(nodes.end(), data + 1, data + size);
    map->SetNodeBytes(nodes);
    if (!map->Publish())
        return 0;
    const uint32 tile = qortest::LocationRecordsMap::NodeTile();
    CDBTools* tools = &map->Tools();

    pz::Envelope<int> box, largest;
    int64 s1 = 0, s2 = 0;
    if (CSSearchMaps::CalculateContourSurface(1, tile, tools, box, largest, s1, s2))
        Check(s1 == s2);
    int64 g1 = 0, g2 = 0;
    CSSearchMaps::GetContourSurface(1, tile, tools, g1, g2);

    pz::vector<uint32> ends;
    pz::vector<pz::Vec2<int>> points;
    if (!CSSearchMaps::FillContourInfo(tools, 1, 1, tile, ends, points) || points.size() > kMaxOutlinePoints)
        return 0;
    const int32 step = 2000 + int32(data[0] & 0x0F) * 1000 - (data[0] & 0x80 ? 4000 : 0); // some at 0 or below
    const int32 margin = int32(data[0] >> 4 & 0x07);
    pz::vector<pz::Envelope<int>> boxes;
    int64 length = 0, area = 0;
    if (!CSSearchMaps::CalculateContourSurface(1, tile, tools, boxes, length, area, margin, step))
        return 0;
    Check(length >= 0);
    if (boxes.size() < 2)
        return 0;
    pz::Envelope<int> all = boxes[0];
    for (const pz::Envelope<int>& b : boxes) {
        all.left = std::min(all.left, b.left), all.right = std::max(all.right, b.right);
        all.bottom = std::min(all.bottom, b.bottom), all.top = std::max(all.top, b.top);
    }
    Check(CSSearchMaps::TrimBBoxes(boxes));
    Check(!boxes.empty() && boxes.size() <= 16);
    for (const pz::Envelope<int>& b : boxes)
        Check(b.left >= all.left && b.right <= all.right && b.bottom >= all.bottom && b.top <= all.top);
    return 0;
}
