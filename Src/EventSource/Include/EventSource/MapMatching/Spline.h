#pragma once
// The two smoothers of a candidate's path: a uniform cubic B-spline over the path points as
// control points, and a cubic smoothing spline over arc length fitted to latitude and longitude
// separately (de Boor's SMOOTH with SETUPQ and CHOL1D). Both turn a path into dense points
// tagged with the link id and direction of the path segment each came from. Stateless: any thread
// may call them.
#include <EventSource/MapMatching/PathElement.h>

#include <Platform/STL/stl_vector.h>

#include <cstdint>

namespace esm {
namespace mm {

class BSpline {
public:
    BSpline() = delete;

    // Duplicates dropped (end marks not kept), gaps densified, then SmoothCore.
    static pz::vector<TLatLonEx> Smooth(pz::vector<TPathElement> points);
    // Seven samples per control segment, n + 2 segments with the end points repeated, so that the
    // curve starts exactly at the first point and ends exactly at the last; a run of equal samples
    // keeps its last one. Empty for fewer than two points.
    static pz::vector<TLatLonEx> SmoothCore(pz::vector<TPathElement>& points);
};

class SmoothSpline {
public:
    SmoothSpline() = delete;

    // One data point of a fit.
    struct TFunction {
        double m_x = 0;  // metres along the path from its first point
        double m_y = 0;  // latitude or longitude, radians
        double m_dy = 0; // standard deviation of m_y, radians of arc
    };
    // Working values of a fit per point; afterwards the cubic piece starting there: value, first,
    // second and third derivative.
    struct TFactors {
        double m_a = 0;
        double m_b = 0;
        double m_c = 0;
        double m_d = 0;
    };
    // How a fit ended: the secant steps taken, the smoothing parameter p it settled on (0: the
    // straight line) and whether it met the target within tolerance (false also when the straight
    // line met it without a step).
    struct TFitInfo {
        unsigned m_steps = 0;
        double m_p = 0;
        bool m_converged = false;
    };

    // A fit that has not met its target after this many secant steps keeps its last parameter.
    static constexpr unsigned kMaxSecantSteps = 100;

    // Duplicates dropped (end marks kept), gaps densified, both ends held nearly fixed, then one
    // point every 1.5 m along each segment. Empty for fewer than three points.
    static pz::vector<TLatLonEx> Smooth(pz::vector<TPathElement> points);
    static pz::vector<TLatLonEx> Smooth(pz::vector<TPathElement> points, TFitInfo* lat, TFitInfo* lon);

    // Fits one coordinate so that its weighted residual sum of squares comes to s and samples it
    // along the path's segments. Empty unless data holds one entry per point and at least three.
    static pz::vector<double> SmoothCore(const pz::vector<TPathElement>& points, const pz::vector<TFunction>& data,
                                         float s);
    static pz::vector<double> SmoothCore(const pz::vector<TPathElement>& points, const pz::vector<TFunction>& data,
                                         float s, TFitInfo* info);

    // The band matrices of the fit (rows of 7 per point) and the right-hand side Q^T y in m_d.
    static void SmoothCore_SetupQ(const pz::vector<TFunction>& data, pz::vector<TFactors>& factors,
                                  pz::vector<pz::vector<double>>& v);
    // Solves (6 (1 - p) Q^T D^2 Q + p R) u = Q^T y by the banded Cholesky factorisation: u in
    // m_c, Q u in m_a. Divisions by a zero pivot or a zero interval are skipped.
    static void SmoothCore_CholFact(double p, pz::vector<TFactors>& factors, pz::vector<pz::vector<double>>& v);

    // The link id and direction of every sample: those of the point starting its segment.
    static pz::vector<uint64_t> SmoothCore_AttachLinkIDs(const pz::vector<TPathElement>& points);
    static pz::vector<bool> SmoothCore_AttachDirections(const pz::vector<TPathElement>& points);
};

} // namespace mm
} // namespace esm
