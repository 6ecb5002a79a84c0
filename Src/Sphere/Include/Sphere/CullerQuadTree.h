#pragma once
// One node of the tile culler's quadtrees and the values that every node of one culling pass
// shares. A node keeps its tile's id, envelope and world corners from pass to pass, so a tile's
// geometry is computed once; it decides per pass whether its tile is culled, drawn whole or split.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class Camera;
class C3DCameraView;
class CSphere;
class CSphereDataCameraSpecific;
class CTileRender;

// The globe's radius in world units: the lift of a terrain height assumes it.
constexpr double EARTH_RADIUS_OPENGL_UNITS = 1.0;

// One band of horizon mode, in the flat map plane (x = engine x times the cos-arc median, y =
// engine y): the band line A->B parallel to the screen's bottom edge, and the side lines C->A and
// B->D that widen the band diagonally outwards.
struct THorizonLine {
    pz::Vec2<double> A, B, C, D;
    double radius = 0;
};

struct ConstantProps {
    double viewedPitch = 0;
    // Longitude and latitude in radians; set only when the viewed pitch exceeds 10 degrees.
    const pz::Vec2<double>* pViewedPosition = nullptr;
    float zoomLevel = 0;
    // World units.
    float cameraAltitude = 0;
    Camera* pCamera = nullptr;
    C3DCameraView* pView = nullptr;
    CSphere* pSphere = nullptr;
    CSphereDataCameraSpecific* pViewState = nullptr;
    bool is3D = false;
    int32 tileSize = 0;
    int32 lastRowLevel3 = 0;
    // Index = level difference below trunc(zoom level).
    THorizonLine horizonLines[8];
    bool horizonValid = false;
    bool online = false;
};

class QuadTree : public pzAlloc {
public:
    QuadTree() = default;
    // Destroys the children in the order (2x + 1, 2y), (2x, 2y), (2x + 1, 2y + 1), (2x, 2y + 1).
    ~QuadTree();
    QuadTree(const QuadTree&) = delete;
    QuadTree& operator=(const QuadTree&) = delete;

    // Culls the node, adds its tile to tiles (raising zoomLevel to its level) or recurses into its
    // children. envelope, when given, is the tile's; otherwise it comes from the id.
    void Subdivide(uint64 id, pz::vector<pz::shared_ptr<CTileRender>>& tiles, int32& zoomLevel,
                   ConstantProps* pConstantProps, const pz::Envelope<int>* envelope);
    // Horizon mode: the tile lies beyond the band of its level, so it is drawn whole.
    bool IsAboveHorizonSegment(ConstantProps* pConstantProps) const;

    // An envelope's corners (left, top), (right, top), (left, bottom), (right, bottom) in the flat
    // map plane, each product with the cos-arc median c formed in single precision.
    static void GetFlatCorners(const pz::Envelope<int>& envelope, float c, pz::Vec2<double>* corners);
    // All four points lie on the given side of the directed line a->b (PointPositionToLine codes).
    static bool AllOnSide(const pz::Vec2<double>& a, const pz::Vec2<double>& b, const pz::Vec2<double>* points,
                          int side);

    bool IsInitialised() const { return m_bInitialised; }
    uint32 GetLevel() const { return m_level; }
    uint32 GetX() const { return m_x; }
    uint32 GetY() const { return m_y; }
    const pz::Envelope<int>& GetEnvelope() const { return m_envelope; }
    // (left, top), (right, top), (right, bottom), (left, bottom).
    const pz::Vec3<double>* GetCorners() const { return m_corners; }
    // Null when absent; k in the stored order (2x + 1, 2y), (2x, 2y), (2x, 2y + 1), (2x + 1, 2y + 1).
    const QuadTree* GetChild(int k) const { return m_children[k]; }

private:
    void InitNode(uint64 id, const pz::Envelope<int>* envelope, CSphere* sphere);
    bool FacesCamera(ConstantProps* pConstantProps) const;
    void DestroyChildren();
    void AddTile(uint64 id, pz::vector<pz::shared_ptr<CTileRender>>& tiles, int32& zoomLevel,
                 ConstantProps* pConstantProps, bool inside);
    // The level-14 rule, then the tile: a deep tile whose elevation is awaited is judged again.
    void AddAwaitingElevation(uint64 id, pz::vector<pz::shared_ptr<CTileRender>>& tiles, int32& zoomLevel,
                              ConstantProps* pConstantProps, bool inside, bool rangeKnown);
    void Split(pz::vector<pz::shared_ptr<CTileRender>>& tiles, int32& zoomLevel, ConstantProps* pConstantProps);
    // Screen mode once the node passed the culling tests.
    void JudgeOnScreen(uint64 id, pz::vector<pz::shared_ptr<CTileRender>>& tiles, int32& zoomLevel,
                       ConstantProps* pConstantProps, bool inside, int averageElevation, bool polar);

    QuadTree* m_children[4] = {};
    pz::Vec3<double> m_cornerSum;
    pz::Envelope<int> m_envelope;
    pz::Vec3<double> m_corners[4];
    uint32 m_x = 0xFFFFFFFF;
    uint32 m_y = 0xFFFFFFFF;
    uint32 m_level = 0xFFFFFFFF;
    bool m_bInitialised = false;
};
