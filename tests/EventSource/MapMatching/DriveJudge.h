#pragma once
// The judgement of a matching driver's drive: the true link expected away from the junctions.
#include "support/MatchDrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qortest {

struct TDriveScore {
    int all = 0, onTrue = 0, judged = 0, judgedOnTrue = 0;
};

// Every fix after the first 10 s lying more than `margin` metres from both ends of its true link
// is expected on that link; the whole drive's share is only counted.
inline TDriveScore JudgeAwayFromJunctions(esm::mm::MapDataHandler& h, const std::vector<TFix>& fixes,
                                          const std::vector<uint64>& matched, double hz, float margin)
{
    TDriveScore s;
    for (size_t i = 0; i < fixes.size() && i < matched.size(); ++i) {
        const bool hit = matched[i] == fixes[i].truth;
        ++s.all;
        s.onTrue += hit;
        const pz::shared_ptr<esm::mm::TLink> l = h.GetRawLink(fixes[i].truth);
        const float toJunction = std::min(fixes[i].pos.DistanceTo(l->m_points.front().toRad()),
                                          fixes[i].pos.DistanceTo(l->m_points.back().toRad()));
        if (double(i) / hz >= 10.0 && toJunction > margin) {
            ++s.judged;
            s.judgedOnTrue += hit;
            EXPECT_TRUE(hit) << "fix " << i << " at " << 1.0 + double(i) / hz << " s on link " << fixes[i].truth
                             << ", matched " << matched[i];
        }
    }
    return s;
}

} // namespace qortest
