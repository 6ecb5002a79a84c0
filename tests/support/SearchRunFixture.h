#pragma once
// A search run for each test, owned by a fake search object on a running platform, with the
// test's datasets kept until the run is released.
#include "support/FakeSearchDatasets.h"
#include "support/FakeSearchObj.h"
#include "support/PlatformFixture.h"
#include <Engine/Searching/Search.h>

#include <memory>
#include <vector>

namespace qortest {

class SearchRunTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_owner = std::make_unique<FakeSearchObj>("owner", nullptr);
        m_run = CSearch::Produce(m_owner.get());
        ASSERT_NE(m_run, nullptr);
    }
    void TearDown() override
    {
        CSearch::Release(m_run);
        m_datasets.clear();
        m_owner.reset();
        PlatformTest::TearDown();
    }

    std::unique_ptr<FakeSearchObj> m_owner;
    CSearch* m_run = nullptr;
    std::vector<std::unique_ptr<FakeSearchDataset>> m_datasets;
};

} // namespace qortest
