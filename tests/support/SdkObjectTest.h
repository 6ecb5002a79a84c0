#pragma once
// A test over the SDK object itself, with a registry of its own: handles and lists made during
// the test copy their objects through its factories.
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <API/Shared.h>
#include <Engine/SDK/SDKObject.h>

#include <memory>

namespace qortest {

class SdkObjectTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pRegistry = std::make_unique<ScopedRegistry>();
        m_pSdk.reset(new qorImpl::CSdk());
        qor::SDKPtr = m_pSdk.get();
    }
    void TearDown() override
    {
        m_pSdk.reset();
        qor::SDKPtr = nullptr;
        m_pRegistry.reset();
        PlatformTest::TearDown();
    }
    qorImpl::CSdk& Sdk() { return *m_pSdk; }
    ScopedRegistry& Registry() { return *m_pRegistry; }
    // The SDK without a registry from here on.
    void DropRegistry() { m_pRegistry.reset(); }

private:
    std::unique_ptr<ScopedRegistry> m_pRegistry;
    std::unique_ptr<qorImpl::CSdk> m_pSdk;
};

} // namespace qortest
