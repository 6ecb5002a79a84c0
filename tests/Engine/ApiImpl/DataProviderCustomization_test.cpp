#include "support/ApiThreadFixture.h"
#include "support/FakeSdkServices.h"
#include <API/OpenGLContext.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Platform/Utils/System.h>

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace DataProviderCustomization_test {

namespace {

using sdk_internal::CDataProviderCustomization;

class MappedCategories : public qorImpl::CGenericCategoriesMapping {
public:
    int GetMappedCategory(int id) override { return id + 1000; }
};

class CountedStorage : public COnlineDataStorage {
public:
    explicit CountedStorage(int* cleanUps) : m_pCleanUps(cleanUps) {}
    void CleanUp() override { ++*m_pCleanUps; }
    const char16_t* GetStoragePath() const override { return u"/cache/online"; }
    int* m_pCleanUps;
};

class LayerView : public qorImpl::CMapView {
public:
    int ApplyMapStyleCustomLayer(unsigned int provider, unsigned int layer, const char16_t* name) override
    {
        m_Layers.push_back(std::to_string(provider) + ":" + std::to_string(layer) + ":" +
                           std::string(name, name + std::char_traits<char16_t>::length(name)));
        return 0;
    }
    std::vector<std::string> m_Layers;
};

class DataProviderCustomizationTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pRegistry.reset(new qortest::ScopedRegistry());
        m_pOnline = m_pRegistry->UseOnlineServices();
        const unsigned groups[] = {31, 1, 2, 11, 8, 38};
        for (int i = 0; i < 6; ++i)
            m_pRegistry->m_TransferStatistics[i] = pz::make_shared<qorImpl::TOffboardDataTransferStatistics>(groups[i]);
        m_Self = CDataProviderCustomization::Instance();
        ASSERT_TRUE(m_Self);
    }
    void TearDown() override
    {
        m_Self = pz::shared_ptr<CDataProviderCustomization>();
        CDataProviderCustomization::Release();
        m_pRegistry.reset();
        ApiThreadTest::TearDown();
    }
    // The service group of the statistics; 0 for none.
    unsigned Group(int id)
    {
        auto stats = m_Self->GetTransferStats(static_cast<pz::TServicesIDs>(id));
        return stats ? static_cast<qorImpl::TOffboardDataTransferStatistics&>(*stats).GetServiceGroup() : 0;
    }

    qortest::FakeOnlineServices* m_pOnline = nullptr;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    pz::shared_ptr<CDataProviderCustomization> m_Self;
};

TEST_F(DataProviderCustomizationTest, TransferStatisticsByService)
{
    const struct {
        int id;
        unsigned group;
    } cases[] = {{1, 1}, {2, 2}, {11, 11}, {15, 11}, {32, 38}, {40, 38}, {5, 0}, {0, 0}, {31, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Group(c.id), c.group) << "service " << c.id;
    EXPECT_EQ(m_Self->GetTransferStats(static_cast<pz::TServicesIDs>(15)).get(),
              m_Self->GetTransferStats(static_cast<pz::TServicesIDs>(11)).get());
    EXPECT_FALSE(qorImpl::SDK::GetDataTransferStatistics(static_cast<qor::EViewOnlineServiceType>(4)));
}

TEST_F(DataProviderCustomizationTest, ServiceAvailability)
{
    const struct {
        int id;
        std::set<int> online;
        bool connected;
        bool available;
    } cases[] = {
        {38, {2}, false, true},  {38, {38}, true, false}, {5, {5}, false, true},
        {5, {}, true, false},    {31, {31}, false, true}, {40, {40}, false, false},
        {40, {}, true, true},
    };
    for (const auto& c : cases) {
        m_pOnline->m_Online = c.online;
        m_pOnline->m_bConnected = c.connected;
        EXPECT_EQ(m_Self->IsServiceAvailable(static_cast<pz::TServicesIDs>(c.id)), c.available) << "service " << c.id;
    }
}

TEST_F(DataProviderCustomizationTest, RenderParametersWithoutAScreenAreNeutral)
{
    EXPECT_EQ(m_Self->GetIconScaleFactor(), 1.0);
    EXPECT_EQ(m_Self->GetFontModifiers(), nullptr);
    LayerView view;
    qorImpl::SDK::SetCurrentMapView(&view, false);
    EXPECT_EQ(m_Self->GetIconScaleFactor(), 1.0) << "a view that draws on no screen";
    EXPECT_EQ(m_Self->GetFontModifiers(), nullptr);
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
}

// A screen with a scaled, bold text setting; no GL behind it.
class ScaledScreen : public qorImpl::CScreen {
public:
    double GetIconsScaleFactor() const override { return 1.5; }
    const qor::FontModifiers* GetFontModifiers() const override { return &m_Modifiers; }
    qor::FontModifiers m_Modifiers{1.25f, true};
};

// A map view drawn on a screen through its canvas, as the map views are.
class ViewOnScreen : public LayerView {
public:
    explicit ViewOnScreen(qorImpl::CScreen* screen) { m_screen = screen; }
    ~ViewOnScreen() override { m_screen = nullptr; }
    void Release() override {}
};

TEST_F(DataProviderCustomizationTest, RenderParametersComeFromTheCurrentViewsScreen)
{
    ScaledScreen screen;
    ViewOnScreen view(&screen);
    qorImpl::SDK::SetCurrentMapView(&view, false);
    EXPECT_EQ(qorImpl::CScreen::GetScreenOf(&view), &screen);
    EXPECT_EQ(m_Self->GetIconScaleFactor(), 1.5);
    ASSERT_NE(m_Self->GetFontModifiers(), nullptr);
    EXPECT_EQ(m_Self->GetFontModifiers()->factor, 1.25f);
    EXPECT_TRUE(m_Self->GetFontModifiers()->bold);
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
}

TEST_F(DataProviderCustomizationTest, AnswersComeFromTheRegistrysServices)
{
    m_pOnline->m_Urls[11] = "https://tiles.example";
    EXPECT_EQ(std::string(m_Self->GetUrl(static_cast<pz::TServicesIDs>(11), false).GetPtr()), "https://tiles.example");
    EXPECT_TRUE(m_Self->GetUrl(static_cast<pz::TServicesIDs>(12), false).IsEmpty());

    EXPECT_EQ(m_Self->GetPoiMetaCategId(7), 0xFFFFFFFFu) << "the mapping made on demand has nothing to map yet";
    m_pRegistry->m_pGenericCategories.reset(new MappedCategories());
    EXPECT_EQ(m_Self->GetPoiMetaCategId(7), 1007u);

    EXPECT_EQ(m_Self->GetOnlineCacheStoragePath(), nullptr);
    m_Self->OutOfStorageSpace();
    int cleanUps = 0;
    m_pRegistry->m_pOnlineDataStorage.reset(new CountedStorage(&cleanUps));
    EXPECT_EQ(std::u16string(m_Self->GetOnlineCacheStoragePath()), u"/cache/online");
    m_Self->OutOfStorageSpace();
    EXPECT_EQ(cleanUps, 1);

    m_Self->OnNewDataProvider(1, 2, u"nothing to apply it to");
    LayerView view;
    qorImpl::SDK::SetCurrentMapView(&view, false);
    m_Self->OnNewDataProvider(3, 4, u"weather");
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
    EXPECT_EQ(view.m_Layers, std::vector<std::string>{"3:4:weather"});

    EXPECT_FALSE(m_Self->IsNativeLanguage()) << "no settings";
    qorImpl::CSdkSettings settings;
    m_pRegistry->Lend(m_pRegistry->m_pSettings, &settings);
    EXPECT_FALSE(m_Self->IsNativeLanguage());
    settings.SetMapLanguage(qor::ENativeLanguage);
    EXPECT_TRUE(m_Self->IsNativeLanguage());
    m_pRegistry->Lend(m_pRegistry->m_pSettings, static_cast<qorImpl::CSdkSettings*>(nullptr));
}

TEST_F(DataProviderCustomizationTest, OneInstanceSeenThroughEveryInterface)
{
    EXPECT_EQ(CDataProviderCustomization::Instance().get(), m_Self.get());
    EXPECT_EQ(dp::IExternalRenderParams::Instance().get(), static_cast<dp::IExternalRenderParams*>(m_Self.get()));
    EXPECT_EQ(dp::IExternalOnlineServicesLocator::Instance().get(),
              static_cast<dp::IExternalOnlineServicesLocator*>(m_Self.get()));
    EXPECT_EQ(dp::IDataProvidersListListener::Instance().get(),
              static_cast<dp::IDataProvidersListListener*>(m_Self.get()));
    const CDataProviderCustomization* old = m_Self.get();
    CDataProviderCustomization::Release();
    EXPECT_TRUE(m_Self) << "a holder keeps its instance";
    pz::shared_ptr<CDataProviderCustomization> next = CDataProviderCustomization::Instance();
    EXPECT_NE(next.get(), old);
}

// Render parameters with set answers for the size factors.
class SetRenderParams : public dp::IExternalRenderParams {
public:
    SetRenderParams(const qor::FontModifiers* font, double icon) : m_pFont(font), m_Icon(icon) {}
    unsigned int GetPoiMetaCategId(unsigned int) const override { return 0; }
    bool IsNativeLanguage() const override { return false; }
    const qor::FontModifiers* GetFontModifiers() const override { return m_pFont; }
    double GetIconScaleFactor() const override { return m_Icon; }
    const qor::FontModifiers* m_pFont;
    double m_Icon;
};

TEST(StyleSizeFactorsOf, FontFactorAndIconScaleEachOneWhenMissing)
{
    qor::FontModifiers font;
    font.factor = 1.5f;
    const SetRenderParams both(&font, 2.0);
    const SetRenderParams noFont(nullptr, 2.0);
    const struct {
        const char* name;
        const dp::IExternalRenderParams* params;
        double font;
        double icon;
    } cases[] = {
        {"font modifiers and icon scale", &both, 1.5, 2.0},
        {"no font modifiers", &noFont, 1.0, 2.0},
        {"no render parameters", nullptr, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        const TStyleSizeFactors got = sdk_internal::StyleSizeFactorsOf(c.params);
        EXPECT_EQ(got.m_font, c.font) << c.name;
        EXPECT_EQ(got.m_icon, c.icon) << c.name;
    }
}

class DataAcqTest : public DataProviderCustomizationTest {
protected:
    void SetUp() override
    {
        DataProviderCustomizationTest::SetUp();
        m_pOnline->m_Online = {9};
        m_pOnline->m_Urls[9] = "https://acq.example/in";
    }
};

TEST_F(DataAcqTest, UploadUrl)
{
    const struct {
        std::set<int> online;
        int network;
        bool respect;
        const char* url;
    } cases[] = {
        {{9}, 0, true, "https://acq.example/in/acq_up"},
        {{9}, 1, true, ""},
        {{9}, 1, false, "https://acq.example/in/acq_up"},
        {{10}, 0, false, ""},
    };
    sdk_internal::TDataAcq acq;
    for (const auto& c : cases) {
        m_pOnline->m_Online = c.online;
        m_pOnline->m_NetworkType = c.network;
        EXPECT_EQ(std::string(acq.GetUrl(c.respect).GetPtr()), c.url) << c.network << " " << c.respect;
    }
    m_pOnline->m_Online = {9};
    m_pOnline->m_Urls.clear();
    EXPECT_TRUE(acq.GetUrl(false).IsEmpty());
    m_pRegistry->UseOnlineServices(false);
    EXPECT_TRUE(acq.GetUrl(false).IsEmpty());
}

TEST_F(DataAcqTest, StoreUnderTheDataRoot)
{
    ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(u"/tmp/qor-res", false, u"/tmp/qor-data", false));
    sdk_internal::TDataAcq acq;
    pz::StringW folder(u"old");
    acq.GetStoreFolder(folder);
    EXPECT_EQ(std::u16string(folder.GetPtr()), u"/tmp/qor-data/Data/Acq") << "any root, writable or not";
    EXPECT_EQ(acq.GetStoreFolderMaxSize(), 104857600u);
    EXPECT_EQ(acq.GetServiceGroup(), 9u);
}

} // namespace

} // namespace DataProviderCustomization_test
} // namespace
