#pragma once
// NCFrustumClip: the view frustum of one camera view: eight corners, six outward planes and the
// extra separating planes of the box test, rebuilt from the camera pose at each projection update.
// Classifies points, spheres, tile enclosures and boxes, clips polylines, and intersects its edges
// with a plane. World coordinates in sphere radii; a point is inside when its distance to every
// plane is <= 0. The classification functions allocate nothing.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Plane.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

enum eFrustumIntersection : int {
    FrustumInside = 0,
    FrustumIntersects = 1,
    FrustumOutside = 2,
};

class NCFrustumClip : public pzAlloc {
public:
    enum TFaces : int {
        FaceNear = 0,
        FaceFar = 1,
        FaceLeft = 2,
        FaceRight = 3,
        FaceBottom = 4,
        FaceTop = 5,
    };

    // Half-angles in degrees between the view axis and each side plane; the four further values
    // are carried along and read by nobody.
    struct TFrustumData {
        double top = 0;
        double bottom = 0;
        double left = 0;
        double right = 0;
        double unused[4] = {0, 0, 0, 0};
    };

    // A plane with the vertex mask that picks a box's inner and outer corners for it.
    struct TSeparatingPlane {
        pz::Plane<double> plane;
        byte mask = 0;
    };

    NCFrustumClip();
    NCFrustumClip(const NCFrustumClip& other);
    NCFrustumClip& operator=(const NCFrustumClip& other);
    ~NCFrustumClip();

    // Stores the angles and computes the tangents; top and bottom both 0 give four tangents 0.
    void Init(const TFrustumData& data);
    // axes: the camera's right, up and backward vectors; rebuilds corners, planes, masks and the
    // separating planes.
    void Update(const pz::Vec3<double>* axes, const pz::Vec3<double>& position, double scale);

    void SetNearDistance(double nearDistance) { m_near = nearDistance; }
    void SetFarDistance(double farDistance) { m_far = farDistance; }
    double GetNearDistance() const { return m_near; }
    double GetFarDistance() const { return m_far; }
    const TFrustumData& GetFrustumData() const { return m_data; }
    // The tangents of the top, bottom, left and right half-angles.
    const double* GetTangents() const { return m_tangents; }
    // Near BL, BR, TL, TR, then far BL, BR, TL, TR.
    const pz::Vec3<double>* GetCorners() const { return m_corners; }
    const pz::Plane<double>& GetPlane(TFaces face) const { return m_planes[face]; }
    byte GetVertexMask(TFaces face) const { return m_masks[face]; }
    const pz::vector<TSeparatingPlane>& GetSeparatingPlanes() const { return m_separatingPlanes; }

    // True when the point is on the plane or on its negative side.
    static bool PlanePosition(const pz::Plane<double>& plane, const pz::Vec3<double>& p);
    bool CheckPointIsInside(const pz::Vec3<double>& p) const;
    // The first plane the sphere reaches decides.
    eFrustumIntersection GetSpherePositionToFrustum(const pz::Vec3<double>& centre, double radius) const;
    // Against the four side planes only: count 0 is outside, a negative count inside.
    eFrustumIntersection GetTileEnclosurePositionToFrustum(const pz::Vec3<double>* points, int count) const;
    // box: {minimum, maximum}.
    eFrustumIntersection GetAABoxPositionToFrustum(const pz::Vec3<double>* box) const;
    // The box corner innermost for the face's plane; 2 when even it is outside, else 0.
    int GetAABoxNearPointToFrustumPlane(const pz::Vec3<double>* box, TFaces face, pz::Vec3<double>& point) const;
    // The box corner outermost for the face's plane; 2 when it is outside, else 0.
    int GetAABoxFarPointToFrustumPlane(const pz::Vec3<double>* box, TFaces face, pz::Vec3<double>& point) const;

    // One clipping stage keeping the negative side: 1 when an edge crossed the plane, else 2.
    // out must hold count points plus one per crossing.
    int ClipAfterPlane(int plane, const pz::Vec3<double>* in, int count, pz::Vec3<double>* out, int& outCount,
                       bool closed) const;
    // Clips against all six planes; out must hold 3 * count points. 1 when something was cut, 2
    // when not (outCount 0 when nothing is left); 0 with outCount 0 when the buffer cannot be had
    // or a stage would need more than 3 * count points.
    int ClipPolyline(const pz::Vec3<double>* in, int count, pz::Vec3<double>* out, int& outCount, bool closed);

    // The plane against all 12 edges, exact duplicates dropped; points needs room for 12. True.
    bool IntersectionWithPlane(const pz::Plane<double>& plane, int& count, pz::Vec3<double>* points) const;
    // Against six edges, no duplicate check; points needs room for 6. True.
    bool FastIntersectionWithPlane(const pz::Plane<double>& plane, int& count, pz::Vec3<double>* points) const;
    // As above, each hit stored as (x, z) rounded half away from zero.
    bool FastIntersectionWithPlane(const pz::Plane<double>& plane, int& count, pz::Vec2<int>* points) const;
    // As above with x and z first clamped into the int range.
    bool FastIntersectionWithPlane_Precise(const pz::Plane<double>& plane, int& count, pz::Vec2<int>* points) const;

    // Whether the infinite line through origin along direction meets the closed rectangle; a zero
    // direction asks whether the origin lies in it.
    static bool RayIntersectsEnvelope(const pz::Vec2<int>& origin, const pz::Vec2<int>& direction,
                                      const pz::Envelope<int>& envelope);
    // The same test on the projections selected by bits 1 (x-z), 2 (x-y) and 4 (y-z) of a box
    // {minimum, maximum}; all selected must pass.
    static bool RayIntersectsBBox(const pz::Vec3<int>& origin, const pz::Vec3<int>& direction,
                                  const pz::Vec3<int>* box, int projections);
    // Points against left, right, bottom, top; writes one byte per plane into the four bytes at
    // perPlane: 1 none outside, 2 some, 3 all (and false at once).
    bool IntersectsPolygon(const pz::Vec3<double>* points, int count, eFrustumIntersection& perPlane) const;

private:
    static byte VertexMask(const pz::Vec3<double>& normal);
    static pz::Vec3<double> InnerVertex(const pz::Vec3<double>* box, byte mask);
    static pz::Vec3<double> OuterVertex(const pz::Vec3<double>* box, byte mask);
    // The most points a ClipAfterPlane stage over these points can write.
    int StageBound(int plane, const pz::Vec3<double>* in, int count, bool closed) const;
    void CopyClipBuffer(const NCFrustumClip& other);

    pz::Vec3<double> m_corners[8];
    pz::Plane<double> m_planes[6];
    byte m_masks[6] = {0, 0, 0, 0, 0, 0};
    pz::vector<TSeparatingPlane> m_separatingPlanes;
    TFrustumData m_data;
    // top, bottom, left, right; 0.4 in single precision until the first Init.
    double m_tangents[4];
    double m_near = 1e-4;
    double m_far = 100;
    pz::Vec3<double>* m_clipBuffer = nullptr;
    int m_clipBufferCapacity = 0;
};
