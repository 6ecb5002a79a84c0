#pragma once
// The screen mask symbol groups are built over: every pixel holds 0 or the head id of the group
// whose square covers it, so grouping a symbol costs one lookup instead of a pass over the groups.
#include <Platform/Graphics/SoftDrawContext.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace symbolgroups {

// Every pixel back to 0.
void Clear(pz::SoftDrawContext16& mask);

// The square of a group: side 2 x (iconSize / 2) centred on its screen point.
pz::Envelope<int> Square(pz::Vec2<int> point, int iconSize);

// The head id under square grown by margin on every side; 0 when the mask is free there (or the
// square lies wholly off the mask).
short Find(pz::SoftDrawContext16& mask, const pz::Envelope<int>& square, int margin);

// Marks square (without the margin) with a head id.
void Paint(pz::SoftDrawContext16& mask, const pz::Envelope<int>& square, short headId);

// Groups squares in order over a cleared mask: a square that finds no id starts a group with the
// next id after lastHeadId and is painted; one that finds an id joins that group. headOf[i] is the
// id of square i's group and isHead[i] whether it started it. Returns the last head id.
short GroupInOrder(pz::SoftDrawContext16& mask, const pz::vector<pz::Envelope<int>>& squares, int margin,
                   short lastHeadId, pz::vector<short>& headOf, pz::vector<bool>& isHead);

} // namespace symbolgroups
