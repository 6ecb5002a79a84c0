#pragma once
// The fuzzy search tests' fixture: a location-index map, its loaded gram directory and the
// searches' working vectors.
#include <DBTools/DBTools.h>
#include <DBTools/FuzzyRange.h>

#include "support/FuzzyIndexTestSupport.h"
#include "support/LocationIndexTestSupport.h"
#include "support/PlatformFixture.h"

#include <memory>
#include <vector>

namespace qortest {

// A fixture's map, its loaded directory and the searches' working vectors, all given back before
// the platform goes (the vectors hold platform memory).
class FuzzyIndexTest : public PlatformTest {
protected:
    void TearDown() override
    {
        m_Map.reset();
        m_Counters.truncate(0);
        m_SplitCounters.truncate(0);
        m_Candidates.truncate(0);
        PlatformTest::TearDown();
    }

    std::unique_ptr<LocationIndexMap> m_Map;
    std::vector<unsigned int> m_Directory;
    CDBTools::TFuzzyMap m_Counters;
    pz::vector<unsigned char> m_SplitCounters;
    CDBTools::TFuzzyObj m_Candidates;
};

} // namespace qortest
