/*
 * Assigns squares on a 16-bit mask to groups: a square that, grown by the margin, meets a painted
 * id takes that id, and a free one can be painted as a new head.
 */
#include <Sphere/Labels/SymbolGroupMask.h>

namespace symbolgroups {

void Clear(pz::SoftDrawContext16& mask) { mask.AddRectangle(nullptr, 0); }

pz::Envelope<int> Square(pz::Vec2<int> point, int iconSize)
{
    // Integer division: size 25 gives 12, so the square spans 24.
    const int half = iconSize / 2;
    return pz::Envelope<int>(point.x - half, point.y - half, point.x + half, point.y + half, false);
}

short Find(pz::SoftDrawContext16& mask, const pz::Envelope<int>& square, int margin)
{
    const pz::Envelope<int> grown(square.left - margin, square.top - margin, square.right + margin,
                                  square.bottom + margin, false);
    short id = 0;
    return mask.CheckIntersection(&grown, id) ? id : short(0);
}

void Paint(pz::SoftDrawContext16& mask, const pz::Envelope<int>& square, short headId)
{
    mask.AddRectangle(&square, headId);
}

// Order decides, since only heads are painted. If B meets A and C meets only B, B joins A and C
// becomes a head: from a lastHeadId of 0, headOf is 1, 1, 2. The mask is not cleared here, so
// lastHeadId has to be the highest id already painted for new ids to be distinct.
short GroupInOrder(pz::SoftDrawContext16& mask, const pz::vector<pz::Envelope<int>>& squares, int margin,
                   short lastHeadId, pz::vector<short>& headOf, pz::vector<bool>& isHead)
{
    headOf.assign(squares.size(), 0);
    isHead.assign(squares.size(), false);
    for (std::size_t i = 0; i < squares.size(); ++i) {
        const short found = Find(mask, squares[i], margin);
        if (found) {
            headOf[i] = found;
            continue;
        }
        headOf[i] = ++lastHeadId;
        isHead[i] = true;
        Paint(mask, squares[i], lastHeadId);
    }
    return lastHeadId;
}

} // namespace symbolgroups
