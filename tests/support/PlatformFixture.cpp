#include "support/PlatformFixture.h"
#include <Platform/Utils/Platform.h>

namespace qortest {

void PlatformTest::SetUp()
{
    ASSERT_TRUE(pz::Platform::Initialize(false));
}

void PlatformTest::TearDown()
{
    pz::MemMgr::SetFaultPlan(nullptr);
    pz::Platform::Uninitialize(false);
    ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
}

pz::MemMgr* PlatformTest::Mem() const
{
    return pz::Platform::GetPlatformData()->m_pMemMgr;
}

} // namespace qortest
