#include <DataProvider/InfoToolRoadChoice.h>

#include <Platform/Math/Geometry2D.h>

namespace dp {

void CInfoToolRoadChoice::NearestRoad(const CLinkData& road)
{
    if (m_CandidateDistance < m_NearestDistance) {
        m_NearestDistance = m_CandidateDistance;
        m_NearestPoint = m_Candidate;
        m_pRoad = &road;
    }
}

void CInfoToolRoadChoice::BeginContinuation(const pz::Vec2<int>& tap, uint32 limit)
{
    m_Tap = tap;
    m_Limit = limit;
    m_ContinuationPoint = pz::Vec2<int>(0, 0);
    m_ContinuationDistance = kNoDistance;
}

void CInfoToolRoadChoice::ContinuingRoad(const CLinkData& road)
{
    const pz::Vec2<int>& n = m_NearestPoint;
    // Either arm of the angle at N would have no length.
    if (m_Tap == n || m_Candidate == n)
        return;
    const uint64 d = pz::Geometry2D<int>::Distance(m_Tap, m_Candidate);
    if (uint64(double(d) * 0.5 + 0.5) > m_Limit)
        return;
    const double sine = pz::Geometry2D<int>::PolyPointAngle_Sin(m_Tap, n, m_Candidate);
    if (!(sine >= -kMaxContinuationSine && sine <= kMaxContinuationSine))
        return;
    if (m_CandidateDistance < m_ContinuationDistance) {
        m_ContinuationDistance = m_CandidateDistance;
        m_ContinuationPoint = m_Candidate;
        m_pRoad = &road;
    }
}

} // namespace dp
