#pragma once
// A running platform with a fake SDK installed for each test; the SDK (and the default instances
// it cleans up) goes before the platform does.
#include "support/EngineStatics.h"
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"

#include <memory>

namespace qortest {

class FakeSdkTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_Sdk = std::make_unique<ScopedFakeSdk>();
    }
    void TearDown() override
    {
        m_Sdk.reset();
        PlatformTest::TearDown();
    }
    FakeSdk& Sdk() { return m_Sdk->sdk(); }

    std::unique_ptr<ScopedFakeSdk> m_Sdk;
};

} // namespace qortest
