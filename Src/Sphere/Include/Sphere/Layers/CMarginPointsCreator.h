#pragma once
// The band points of thick map lines (roads, outlines, polylines, turn arrows) from their integer
// centre lines: left and right margin points with mitred or bevelled joins, square end caps, one
// textured quad per segment and dash-pattern quads. Directions fall into 32 sectors of 11.25
// degrees by ratio tests and are looked up in two tables, so no point costs trigonometry.
// Longitude differences are shrunk by the cosine of the latitude under the camera and x offsets
// widened by its inverse, so that a band keeps its ground width in every direction.
// A width w stands for 32 w engine units to each side of the centre line.
// The bodies live in a source file of their own (CMarginPointsCreator.cpp), so that a test
// program can link its own.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

#include <atomic>

class CMarginPointsCreator : public pzAlloc {
public:
    // The cosine factor and its inverse as one computation sees them.
    struct TFactors {
        float cosFactor;
        float invCosFactor;
    };

    CMarginPointsCreator();
    ~CMarginPointsCreator();

    // Publishes the cosine of the latitude under the camera and its inverse as one word, so a
    // building thread never pairs a new factor with an old inverse. Must come before any
    // computation.
    void SetCosArcMedian(float c);
    float GetCosArcMedian() const;
    float GetInvCosArcMedian() const;
    // Both factors from one read.
    TFactors GetFactors() const;

    // Fills the tables again, as the constructor does.
    void ComputeSinCosTable();
    // cos and sin of the centre of each sector, counter-clockwise from +x with y north.
    const float* GetCosTable() const { return m_fCosTable; }
    const float* GetSinTable() const { return m_fSinTable; }

    // The sector 0 to 31 of (dx, dy); 0 for (0, 0).
    int GetArea32(int dx, int dy) const;

    // The normal of sector k for width w (left point p.x - N.x, p.y + N.y; right p.x + N.x,
    // p.y - N.y); along gets the offset one width forward along the sector's direction.
    pz::Vec2<int> GetVectorsTable(float w, int sector, pz::Vec2<int>& along) const;
    // The join offset J at a vertex between two sectors for width w (points p - J, p + J); for
    // a bevel the outgoing offset goes to *second, otherwise second is set to null.
    pz::Vec2<int> GetVectorsTable2D(float w, int sectorIn, int sectorOut, pz::Vec2<int>*& second) const;
    // The same for width 1, unrounded.
    pz::Vec2<float> ComputeValue2D(int sectorIn, int sectorOut, pz::Vec2<float>*& second) const;
    // (32 b / cosine factor, 32 a).
    pz::Vec2<float> ComputeValue(float a, float b) const;

    // Margin points at p0 of the segment p0 -> p1 and, unless noCaps, the corners of a square
    // cap one width behind p0.
    void ComputeRoadMarginsEnd(const pz::Vec2<int>& p0, const pz::Vec2<int>& p1, pz::Vec2<int>& backLeft,
                               pz::Vec2<int>& backRight, pz::Vec2<int>& left, pz::Vec2<int>& right, float w,
                               bool noCaps) const;
    // The same for two widths at once, from one sector.
    void ComputeRoadMarginsEnd2(const pz::Vec2<int>& p0, const pz::Vec2<int>& p1, pz::Vec2<int>& backLeft1,
                                pz::Vec2<int>& backRight1, pz::Vec2<int>& left1, pz::Vec2<int>& right1,
                                pz::Vec2<int>& backLeft2, pz::Vec2<int>& backRight2, pz::Vec2<int>& left2,
                                pz::Vec2<int>& right2, bool noCaps, float w1, float w2) const;
    // End variants whose sector is taken through the passed cosine factor. HW: a whole half
    // width, and back the centre-line point one width behind p0 when withBack. HW_HQ: width 1
    // when the first flag is set, else 0. HW2_HQ: width 1 for the first four outputs, 0 for the
    // last four.
    void ComputeRoadMarginsEndHW(const pz::Vec2<int>& p0, const pz::Vec2<int>& p1, pz::Vec2<int>& left,
                                 pz::Vec2<int>& back, pz::Vec2<int>& right, unsigned halfWidth, bool withBack,
                                 float cosFactor) const;
    void ComputeRoadMarginsEndHW_HQ(const pz::Vec2<int>& p0, const pz::Vec2<int>& p1, pz::Vec2<int>& backLeft,
                                    pz::Vec2<int>& backRight, pz::Vec2<int>& left, pz::Vec2<int>& right,
                                    bool unitWidth, bool noCaps, float cosFactor) const;
    void ComputeRoadMarginsEndHW2_HQ(const pz::Vec2<int>& p0, const pz::Vec2<int>& p1, pz::Vec2<int>& backLeft1,
                                     pz::Vec2<int>& backRight1, pz::Vec2<int>& left1, pz::Vec2<int>& right1,
                                     pz::Vec2<int>& backLeft2, pz::Vec2<int>& backRight2, pz::Vec2<int>& left2,
                                     pz::Vec2<int>& right2, bool noCaps, float cosFactor) const;

    // The triangle strip of a polyline's band for up to two widths (an output is active when
    // given with a width above 0); both active outputs get the same structure. Each output and
    // outValues need room for 4 n points. False with count 0 for fewer than two points; true
    // with count 0 when no output is active. outValues, when given with values, repeats
    // values[i] once per point made from points[i].
    bool ComputeMarginPoints(const pz::Vec2<int>* points, int n, int& count, float w1, pz::Vec2<int>* out1,
                             float w2, pz::Vec2<int>* out2, bool noCaps, const int* values, int* outValues) const;
    // One quad per segment (left start, right start, left end, right end) over whole width
    // units, its v running from 0 to a whole number of repeats, at least 1: 4 n - 4 points.
    void ComputeMarginPointsWithTexture(pz::Vec2<int>* points, int n, float w, int& count, pz::Vec2<int>* out,
                                        pz::Vec2<float>* tex, float repeat, float inset, bool) const;
    // Dash-pattern quads of half-width R (engine units) whose units of 2 R run on across vertices,
    // anchored at the line's last point; up to 8 n points, each quad drawn as (0, 1, 2), (2, 1, 3).
    void ComputeTexturedPath(pz::Vec2<int>* points, int n, float R, int& count, pz::Vec2<int>* out,
                             pz::Vec2<float>* tex, pz::Envelope<float> texRect) const;

private:
    int Sector(const pz::Vec2<int>& p, const pz::Vec2<int>& q, float cosFactor) const;
    void Normal(float w, int sector, const TFactors& f, pz::Vec2<int>& normal, pz::Vec2<int>* along) const;
    pz::Vec2<float> Join(int sectorIn, int sectorOut, const TFactors& f, pz::Vec2<float>*& second) const;
    void End(const pz::Vec2<int>& p0, int sector, const TFactors& f, float w, bool noCaps, pz::Vec2<int>& backLeft,
             pz::Vec2<int>& backRight, pz::Vec2<int>& left, pz::Vec2<int>& right) const;

    float m_fCosTable[32];
    float m_fSinTable[32];
    // The inverse in the low 32 bits, the factor in the high 32 bits.
    std::atomic<uint64> m_factors;
};
