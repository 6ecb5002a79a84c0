#pragma once
// Geometry of one quadtree tile on the globe: the textured grid over a height grid (with a skirt
// hanging under its border to hide cracks between tiles of different detail), the same grid at one
// height, the tile's outline and wireframe for the diagnostic drawings, and the height grid of a
// tile without elevation derived from an ancestor's. Pure computations on the calling thread.
//
// Height grid of division d: (d + 1) x (d + 1) int32 heights in 1/32 m, row after row; point
// (x, y) is element x + (d + 1) * y, x counted from the tile's left edge, y from its top value.
// Tile corners: {(left, top), (right, bottom)} in shifted units; right - left is the tile side.
// Textured vertex: x, y, z relative to the mesh centre, then s, t. Vertex (x, y) has index
// x * (d + 1) + y, transposed against the height grid. Indices are 16-bit, so a mesh has at most
// 65,536 vertices: a division of at most 253 with skirt, 255 without (not checked).
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class CSphere;
class CSphereDataCameraSpecific;
class CTileRender;
class IMesh3DCallback;

class CMeshCreator {
public:
    // The terrain grid: (d + 1)^2 vertices and 6d^2 indices, with the skirt flag 4d + 1 vertices
    // and 24d indices more unless the tile's height range gives a skirt depth of 0. level is the
    // quadtree level of the heights' tile. Division 0 leaves both arrays as they were; when an
    // array cannot be sized both are left empty. The callback (may be null) sees each grid vertex.
    static void MakeMesh3D(CSphere* sphere, pz::Vec2<int>* corners, int division, int32* heights,
                           pz::vector<float>& vVertices, pz::vector<unsigned short>& vIndices,
                           IMesh3DCallback* callback, bool bSkirt, pz::Vec3<double>* centre, int level);
    // The same grid with every vertex at one height (1/32 m), without skirt; a null centre is the
    // origin. Division 0 and a failed sizing as in MakeMesh3D.
    static void MakeMesh2D(CSphere* sphere, pz::Vec2<int>* corners, int division, pz::vector<float>& vVertices,
                           pz::vector<unsigned short>& vIndices, int height, pz::Vec3<double>* centre);
    // The closed outline on the elevated unit globe: 4d + 1 points of three floats into a buffer of
    // at least 3 (4d + 1) floats, first and last equal; count is the floats written (0 for d = 0).
    static void MakeMesh3D_Contour(CSphere* sphere, pz::Vec2<int>* corners, int division, int32* heights,
                                   float* points, int& count, pz::Vec3<double>* centre,
                                   CSphereDataCameraSpecific* unused, CTileRender* unusedTile);
    // The grid edges as lines: (d + 1)^2 points of three floats (x-major) and 12d^2 indices, both
    // triangles' edges per cell with the diagonal twice.
    static void MakeMesh3D_Wireframe(CSphere* sphere, pz::Vec2<int>* corners, int division, int32* heights,
                                     float* points, int& vertexCount, unsigned short* indices, int& indexCount,
                                     pz::Vec3<double>* centre, CSphereDataCameraSpecific* unused,
                                     CTileRender* unusedTile);
    // Fills (d + 1)^2 heights of tileId from its ancestor's grid: a block copy where the ancestor
    // division >> level difference is d, else a plane interpolation over the one ancestor cell that
    // holds the tile. A parent deeper than the tile is asserted and leaves the grid untouched.
    static void MakeFromParent(pz::shared_ptr<int[]> ancestorHeights, int ancestorDivision, int32* heights,
                               int division, uint64 tileId, uint64 ancestorId, IMesh3DCallback* callback);
};
