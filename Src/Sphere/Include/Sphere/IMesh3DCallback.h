#pragma once
// What the owner of a tile mesh learns while the mesh creator works: every grid vertex the moment
// it is made, and every height grid derived from an ancestor's. Both do nothing by default; the
// slot order (vertex first, derived grid second) is part of the interface.
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/Types.h>

class IMesh3DCallback {
public:
    // One grid vertex (never a skirt vertex) at its absolute world position, not centre-relative.
    virtual void MeshCallback(pz::Vec3<float>& position, int x, int y, int division)
    {
        (void)position;
        (void)x;
        (void)y;
        (void)division;
    }
    // The grid derived for tileId from ancestorId's, (division + 1)^2 heights; called once at the end.
    virtual void MeshCallbackParent(uint64 tileId, uint64 ancestorId, int32* heights, int division)
    {
        (void)tileId;
        (void)ancestorId;
        (void)heights;
        (void)division;
    }

protected:
    // Not deleted through this interface: a virtual destructor would take the first slot.
    ~IMesh3DCallback() = default;
};
