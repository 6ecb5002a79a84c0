#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <API/StdString.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>

#include <gtest/gtest.h>
#include <memory>

namespace {

class SdkSettingsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pRegistry.reset(new qortest::ScopedRegistry());
        m_pSettings.reset(new qorImpl::CSdkSettings());
        m_pRegistry->m_pSettings = m_pSettings.get();
    }
    void TearDown() override
    {
        m_pSettings.reset();
        m_pRegistry.reset();
        qortest::PlatformTest::TearDown();
    }

    qortest::ScopedFakeSdk m_Sdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<qorImpl::CSdkSettings> m_pSettings;
};

TEST_F(SdkSettingsTest, NewSettingsStartFromDefaultsWhateverTheLastSdkSet)
{
    m_pSettings->SetUnitSystem(qor::EImperialUS);
    m_pSettings->SetDecimalSeparator(u',');
    m_pSettings->SetDigitGroupSeparator(u'.');
    ASSERT_EQ(m_pSettings->SetTilesMaxSpace(4096), 0);
    m_pSettings->SetDeviceName(qorImpl::CString("phone", -1));
    m_pSettings->SetDeviceModel(qorImpl::CString("x1", -1));

    m_pRegistry->m_pSettings = nullptr;
    m_pSettings.reset(new qorImpl::CSdkSettings());
    m_pRegistry->m_pSettings = m_pSettings.get();

    EXPECT_EQ(m_pSettings->GetUnitSystem(), qor::EMetric);
    EXPECT_EQ(m_pSettings->GetDecimalSeparator(), 0);
    EXPECT_EQ(m_pSettings->GetDigitGroupSeparator(), 0);
    EXPECT_EQ(m_pSettings->GetTilesMaxSpace(), 0);
    EXPECT_EQ(m_pSettings->GetDeviceName().GetLength(), 0);
    EXPECT_EQ(m_pSettings->GetDeviceModel().GetLength(), 0);
    EXPECT_EQ(qorImpl::SDK::GetOnlineServices(), m_pSettings->GetOnlineServices());
}

} // namespace
