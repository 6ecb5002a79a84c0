/*
 * Checks how CUrlTemplate fills placeholders in its three forms: provider, item and position. The
 * helpers of UrlTemplates set a template, prepare the URL and return it as UTF-8, while
 * CPreviewUrlParameters and CreateUrl are also tested directly. UrlTemplates runs without an SDK
 * and shows the fallback values; UrlTemplatesWithSdk adds a registry, so that language, units,
 * screen and map view can be changed. The application variant and the current map view are shared
 * state, which the fixtures put back in TearDown.
 */
#include "support/CaptureLog.h"
#include "support/CoreScreenSlot.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <API/Language.h>
#include <API/String.h>
#include <Engine/ApiImpl/LanguageImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/MapOverlay/SphereOverlaysMgr.h>
#include <Engine/SDK/UrlTemplate.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/System.h>

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace UrlTemplate_test {

using qorImpl::SDK;

// The returned std::string copies the characters before the temporary StringA is destroyed.
std::string Utf8(const pz::StringW& text) { return pz::StringA(text).GetString(); }
std::string Utf8(const char16_t* text) { return Utf8(pz::StringW(text)); }

// Width and height differ so that swapping the two window placeholders would be noticed.
const qor::SizeType<int> kSize{320, 240};

class UrlTemplates : public qortest::PlatformTest {
protected:
    // The SDK's own variant, as start-up stores it when the application names none.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // The variant outlives a single test, so the earlier value is kept and restored; otherwise
        // the test order could change what later tests see.
        m_nSavedVariant = pz::TAppVariant::GetAppVariant();
        pz::TAppVariant::SetAppVariant(pz::TAppVariant::kDefaultVariant);
    }
    void TearDown() override
    {
        pz::TAppVariant::SetAppVariant(m_nSavedVariant);
        qortest::PlatformTest::TearDown();
    }
    uint32 m_nSavedVariant = 0;

    // The expectations inside are non-fatal: when Set or PrepareUrl fails, the helper still
    // returns the text it has, and the caller's comparison fails as well.
    std::string Provider(const std::string& text, uint32 provider = 5, uint32 param = 6,
                         const pz::StringW& description = pz::StringW(u"d"))
    {
        CUrlTemplate t;
        EXPECT_TRUE(t.Set(pz::StringA(text.c_str())));
        pz::StringW out;
        EXPECT_TRUE(t.PrepareUrl(out, provider, param, description, kSize));
        return Utf8(out);
    }
    std::string Item(const std::string& text, uint64 id, const pz::StringW& label)
    {
        CUrlTemplate t;
        EXPECT_TRUE(t.Set(pz::StringA(text.c_str())));
        pz::StringW out;
        EXPECT_TRUE(t.PrepareUrl(out, id, label, kSize));
        return Utf8(out);
    }
    // Two doubles select the position overload of PrepareUrl, whereas Item passes an id and a
    // label.
    std::string Position(const std::string& text, double latitude, double longitude)
    {
        CUrlTemplate t;
        EXPECT_TRUE(t.Set(pz::StringA(text.c_str())));
        pz::StringW out;
        EXPECT_TRUE(t.PrepareUrl(out, latitude, longitude, kSize));
        return Utf8(out);
    }
};

// A registry whose settings the test changes.
class UrlTemplatesWithSdk : public UrlTemplates {
protected:
    void SetUp() override
    {
        UrlTemplates::SetUp();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use
        // GetSettings without checking for null. TearDown still runs.
        ASSERT_NE(m_pRegistry->UseOnlineServices(), nullptr);
        ASSERT_NE(SDK::GetSettings(), nullptr);
    }
    void TearDown() override
    {
        // The view is cleared while the registry still exists, and the base fixture, which the
        // registry was built upon, goes last.
        SDK::SetCurrentMapView(nullptr, false);
        m_pRegistry.reset();
        UrlTemplates::TearDown();
    }
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
};

TEST_F(UrlTemplates, ProviderFormWithoutAnSdk)
{
    EXPECT_EQ(Provider("https://p/x?a=1"), "https://p/x?a=1");
    const std::string all = "%%XQ_APP_VAR%%|%%XQ_LANG_CODE%%|%%XQ_SCRIPT_CODE%%|%%XQ_REGION_CODE%%|%%XQ_UNIT_SYSTEM%%|"
                            "%%XQ_DPI_X%%|%%XQ_DPI_Y%%|%%XQ_COLOR_SCHEME%%|%%XQ_MAP_LANGUAGE%%|%%XQ_INTENT%%|"
                            "XQ_USE24HOUR|%%XQ_WINDOW_WIDTH%%|%%XQ_WINDOW_HEIGHT%%|%%XQ_PROVIDER_ID%%|"
                            "%%XQ_PARAM_ID%%|%%XQ_DESCRIPTION%%";
    // The four empty places are language, script, region and unit system, which have no value
    // without an SDK. Resolution falls back to 96, the colour scheme to N and the map language to
    // automatic. The parameter id keeps its unsigned value 4294967295.
    EXPECT_EQ(Provider(all, 5, 4294967295u), "-1|||||96|96|N|automatic|desktoppellucor://|1|320|240|5|4294967295|d");
    // Each placeholder is replaced at its first occurrence only.
    EXPECT_EQ(Provider("%%XQ_PROVIDER_ID%%/%%XQ_PROVIDER_ID%%"), "5/%%XQ_PROVIDER_ID%%");
    // The 24-hour placeholder is written without percent signs, unlike the others.
    EXPECT_EQ(Provider("lang=%%XQ_LANG_CODE%%&h24=XQ_USE24HOUR"), "lang=&h24=1");
    // The item form's placeholders are not the provider form's.
    EXPECT_EQ(Provider("%%Q47_APP_VAR%%"), "%%Q47_APP_VAR%%");
}

TEST_F(UrlTemplates, DescriptionIsPercentEncodedAsUtf8)
{
    // The space becomes %20, and U+00E9 is first turned into its UTF-8 bytes C3 A9, each of which
    // is then escaped.
    EXPECT_EQ(Provider("q=%%XQ_DESCRIPTION%%", 1, 2, pz::StringW(u"a \u00e9")), "q=a%20%C3%A9");
}

TEST_F(UrlTemplates, SdkVersion)
{
    CPreviewUrlParameters p;
    EXPECT_EQ(Utf8(p.GetSdkVersion()), "7.1.9C0907E7");
    EXPECT_EQ(Utf8(p.GetApplicationVariant()), "-1");
}

TEST_F(UrlTemplates, ItemAndPositionForms)
{
    const std::string item = "%%Q47_ITEM_ID%%;%%Q47_ITEM_LABEL%%;%%Q47_INTENT%%;Q47_USE24HOUR";
    // The label is percent-encoded, but the intent is inserted as it is, with its colon and
    // slashes.
    EXPECT_EQ(Item(item, 42, pz::StringW(u"a b")), "42;a%20b;desktoppellucor://;1");
    // The id is written as a signed 64-bit number, so the largest unsigned value comes out as -1.
    EXPECT_EQ(Item(item, UINT64_MAX, pz::StringW()), "-1;;desktoppellucor://;1");
    // The position form has no intent: its placeholder stays.
    EXPECT_EQ(Position("%%Q47_LATITUDE%%,%%Q47_LONGITUDE%%,%%Q47_INTENT%%", 48.5, -2.25),
              "48.500000,-2.250000,%%Q47_INTENT%%");
}

TEST_F(UrlTemplatesWithSdk, DegreesKeepTheirPointUnderACommaDecimalLanguage)
{
    m_pRegistry->m_UILanguage = pz::TLanguageCode::FromISO("fr-FR");
    // The interface language does write a comma...
    pz::StringW local;
    // Proves the premise first: without a comma in this language the check on the degrees would
    // pass for no reason.
    ASSERT_TRUE(local.FormatL_(SDK::GetUILanguage(), u"%.6f", 1.5));
    ASSERT_EQ(Utf8(local), "1,500000");
    // ... the degrees do not.
    EXPECT_EQ(Position("%%Q47_LATITUDE%%", 1.5, 0), "1.500000");
}

TEST_F(UrlTemplatesWithSdk, SettingsValues)
{
    qorImpl::CSdkSettings* settings = SDK::GetSettings();
    CPreviewUrlParameters p;
    const struct {
        qor::EUnitSystem unit;
        const char* text;
        size_t assertions;
    } units[] = {{qor::EMetric, "metric", 0},
                 {qor::EImperialUK, "imperial-uk", 0},
                 {qor::EImperialUS, "imperial-us", 0},
                 {static_cast<qor::EUnitSystem>(7), "", 1}};
    for (const auto& c : units) {
        // A new capture for each unit, so assertions from an earlier round are not counted again.
        qortest::ScopedCaptureLog log;
        settings->SetUnitSystem(c.unit);
        EXPECT_EQ(Utf8(p.GetUnitSystem()), c.text);
        EXPECT_EQ(log.Matching("RUNTIME ASSERTION").size(), c.assertions) << c.text;
    }
    // The loop ended on the invalid value 7; a valid unit is set again before the remaining
    // checks.
    settings->SetUnitSystem(qor::EMetric);

    settings->SetMapLanguage(qor::ENativeLanguage);
    EXPECT_EQ(Utf8(p.GetMapLanguage()), "native");
    settings->SetMapLanguage(qor::EAutomaticLanguage);
    EXPECT_EQ(Utf8(p.GetMapLanguage()), "automatic");

    // The language's own codes, each in its place ("zho" is read as Mandarin).
    m_pRegistry->m_UILanguage = pz::TLanguageCode::FromISO("zho-TWN-Hant");
    EXPECT_EQ(Provider("%%XQ_LANG_CODE%%/%%XQ_SCRIPT_CODE%%/%%XQ_REGION_CODE%%"), "cmn/Hant/TWN");
    EXPECT_EQ(Utf8(p.GetScriptCode()), "Hant");
    EXPECT_EQ(Provider("lang=%%XQ_LANG_CODE%%&h24=XQ_USE24HOUR"), "lang=cmn&h24=1");
}

// Reports a resolution other than the fallback of 96, so the test can tell that the screen was
// asked.
class DenseScreen : public qorImpl::CScreen {
public:
    int GetDPI() const override { return 320; }
};

// Lets the test switch between day and night on a view that is already current.
class NightView : public qorImpl::CMapView {
public:
    bool m_bDay = false;
    bool IsDayStyle() const override { return m_bDay; }
};

TEST_F(UrlTemplatesWithSdk, ScreenAndMapView)
{
    // N is also the answer without a map view, so the night check alone proves little; the later
    // change to D shows that the view is really consulted.
    EXPECT_EQ(Provider("%%XQ_DPI_X%%/%%XQ_DPI_Y%%/%%XQ_COLOR_SCHEME%%"), "96/96/N");
    // The primary screen is the first one registered in the rendering core.
    DenseScreen screen;
    // Declared after the screen and therefore destroyed before it, so the slot never outlasts the
    // object it was given.
    qortest::CoreScreenSlot slot(&screen);
    ASSERT_TRUE(slot.Ok());
    ASSERT_EQ(SDK::GetPrimaryScreen(), &screen);
    NightView* view = new NightView();
    SDK::SetCurrentMapView(view, false);
    EXPECT_EQ(Provider("%%XQ_DPI_X%%/%%XQ_DPI_Y%%/%%XQ_COLOR_SCHEME%%"), "320/320/N");
    view->m_bDay = true;
    EXPECT_EQ(Provider("%%XQ_COLOR_SCHEME%%"), "D");
    // Must come before the delete, so that the SDK is not left with a pointer to a freed view.
    SDK::SetCurrentMapView(nullptr, false);
    // Without an SDK object Release only logs; the test frees the view itself.
    delete view;
}

TEST_F(UrlTemplates, EachFormSubstitutesInItsOrder)
{
    // An encoded value is searched by the later rows only: the bare 24-hour placeholder in a value
    // shows whether that value's row comes before the 24-hour row or after it.
    EXPECT_EQ(Item("%%Q47_ITEM_LABEL%%/Q47_USE24HOUR", 1, pz::StringW(u"Q47_USE24HOUR")), "1/Q47_USE24HOUR");
    // Here the 24-hour row runs first and finds only the template's own placeholder; the
    // description inserted afterwards is no longer searched for it.
    EXPECT_EQ(Provider("%%XQ_DESCRIPTION%%/XQ_USE24HOUR", 1, 2, pz::StringW(u"XQ_USE24HOUR")), "XQ_USE24HOUR/1");
}

TEST_F(UrlTemplates, ValueHoldingALaterPlaceholderIsSearchedAgain)
{
    // Encoding turns each percent sign into %25, so the inserted text no longer matches the
    // provider placeholder.
    EXPECT_EQ(Provider("%%XQ_DESCRIPTION%%", 1, 2, pz::StringW(u"%%XQ_PROVIDER_ID%%")), "%25%25XQ_PROVIDER_ID%25%25");
    // An encoded value is never a placeholder; a template's own later one still is.
    TUrlPlaceholders pairs;
    // Rows are applied in list order: "A" becomes "B" in the first and "B" becomes "C" in the
    // second. With the rows swapped the result would stay "B".
    pairs.push_back(pz::make_pair(pz::StringW(u"A"), pz::procedure<const char16_t*>([] { return u"B"; })));
    pairs.push_back(pz::make_pair(pz::StringW(u"B"), pz::procedure<const char16_t*>([] { return u"C"; })));
    pz::StringW out;
    EXPECT_TRUE(CreateUrl(out, pairs, pz::StringW(u"A")));
    EXPECT_EQ(Utf8(out), "C");
}

TEST_F(UrlTemplates, UnformattedNumberLeavesTheOutput)
{
    CUrlTemplate t;
    ASSERT_TRUE(t.Set(pz::StringA("%%Q47_ITEM_ID%%")));
    // Filled beforehand, so the test can see that a failed call leaves the caller's string alone
    // instead of clearing it or storing half a URL.
    pz::StringW out(u"kept");
    // Starts as true, so only a reported failure satisfies the check. The template is also set
    // before the faults begin, which leaves PrepareUrl as the one call that can fail.
    bool prepared = true;
    {
        // The number's text cannot be made.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        prepared = t.PrepareUrl(out, uint64(42), pz::StringW(), kSize);
    }
    EXPECT_FALSE(prepared);
    EXPECT_EQ(Utf8(out), "kept");
}

} // namespace UrlTemplate_test
} // namespace
