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

// ThreadSanitizer reads this at start-up (the fixture's object is linked into every test program).
// Qt is not built with it, so the hand-over inside Qt's own atomics goes unseen: a QFile keeps the
// per-thread record of the thread that made it, and when a stream reopened on a worker is closed
// on another thread after the worker ended, that record's wait condition dies there.
extern "C" const char* __tsan_default_suppressions()
{
    // The loopback test server's library is not built with it either; its own threads share
    // request buffers through synchronisation it cannot see.
    return "race:QWaitCondition::~QWaitCondition\n"
           "race:libcpp-httplib.so\n";
}
