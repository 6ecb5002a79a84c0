#include <EventSource/MapMatching/CandidatesList.h>

namespace esm {
namespace mm {

// Candidates are not yet made from the map here: the first match keeps the list as it is and
// the inflation extends nothing, so that the update cycle works on the candidates it was given.

bool CandidatesList::FirstMatch(const TLatLon&, datatypes::ETransportMode, float, float)
{
    return !m_candidates.empty();
}

void CandidatesList::Inflate(const TLatLon&, const datatypes::ETransportMode&, int) {}

} // namespace mm
} // namespace esm
