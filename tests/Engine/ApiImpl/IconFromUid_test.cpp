#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <API/Icon.h>
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconService.h>
#include <Sphere/MapSchemeResource.h>
#include <support/StubMapScheme.h>

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace IconFromUid_test {

namespace {

using Journal = std::vector<std::string>;

class HeldIcons : public icon::Service {
public:
    // Follows the service's result codes: 0 for an icon that is there, -11 for one that is not.
    int HasIcon(int id) const override { return m_Held.count(static_cast<unsigned>(id)) ? 0 : -11; }
    std::set<unsigned> m_Held;
};

// Knows the POI category 5 and the brand 8 (with an icon); notes every question.
class NotingScheme : public qortest::StubScheme {
public:
    // The journal is borrowed from the fixture and must outlive the scheme.
    explicit NotingScheme(Journal* journal) : m_pJournal(journal) {}
    const mapcustomization::CLabelInfo& GetPoiLabelInfo(unsigned main) const override
    {
        m_pJournal->push_back("poi " + std::to_string(main));
        // Other categories get the stub's answer, which is how the unknown-category case comes
        // about.
        return main == 5 ? m_Known : StubScheme::GetPoiLabelInfo(main);
    }
    const mapcustomization::CLabelInfo& GetCityLabelInfo(unsigned main) const override
    {
        m_pJournal->push_back("city " + std::to_string(main));
        return StubScheme::GetCityLabelInfo(main);
    }
    const mapcustomization::CChainInfo& GetChainInfo(unsigned main) const override
    {
        m_pJournal->push_back("chain " + std::to_string(main));
        return main == 8 ? m_Brand : StubScheme::GetChainInfo(main);
    }
    const mapcustomization::CLabelInfo& GetDefPoiLabelInfo() const override
    {
        m_pJournal->push_back("default poi");
        return StubScheme::GetDefPoiLabelInfo();
    }

private:
    Journal* m_pJournal;
    qortest::StubLabelInfo m_Known;
    // Constructed with true so that this brand has an icon; other brands get the stub's chain info
    // and lead on to the default POI label.
    qortest::StubChainInfo m_Brand{true};
};

class SchemeResource : public mapcustomization::CMapSchemeResource {
public:
    explicit SchemeResource(Journal* journal) : m_Scheme(journal) {}
    const mapcustomization::CScheme& GetDefScheme() const override { return m_Scheme; }
    NotingScheme m_Scheme;
};

// Knows DEU only.
class Countries : public CCountryDataResource {
public:
    explicit Countries(Journal* journal) : m_pJournal(journal) {}
    CCountryData GetCountryDataByIso3Code(const TFixedSizeIso<3>& code) const override
    {
        m_pJournal->push_back(std::string("country ") + code.GetText());
        // An empty CCountryData for other codes is what sends the lookup on to the default flag.
        return std::string(code.GetText()) == "DEU" ? CCountryData(pz::make_shared<CCountryDataImpl>()) : CCountryData();
    }
    pz::Icon GetDefaultFlag() const override
    {
        m_pJournal->push_back("default flag");
        return pz::Icon();
    }
    Journal* m_pJournal;
};

// The kind starts at bit 27, the main number at bit 12, and the subcategory fills the bits below.
// Category(1, 5, 7) is 0x08005007. Nothing is masked, so main must stay below 32768 and sub below
// 4096 or they run into the next field.
constexpr unsigned Category(unsigned kind, unsigned main, unsigned sub) { return kind << 27 | main << 12 | sub; }
// Kind 3 with the letters in the low 24 bits, the first letter lowest: "DEU" gives 0x18554544. The
// array reference accepts three letters and the terminator, so a literal of another length does
// not compile.
constexpr unsigned Flag(const char (&code)[4])
{
    return 3u << 27 | unsigned(code[0]) | unsigned(code[1]) << 8 | unsigned(code[2]) << 16;
}

class IconFromUidTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pSdk.reset(new qortest::ScopedFakeSdk());
        m_pRegistry.reset(new qortest::ScopedRegistry());
        m_Icons.m_Held = {Category(0, 1, 2), Category(5, 3, 4)};
        // The registry gets a pointer to a member of the fixture, which is why TearDown resets the
        // registry while that member is still alive.
        m_pRegistry->Lend(m_pRegistry->m_pIconService, &m_Icons);
        // Captured by value as a plain pointer, so the callback does not depend on this local.
        Journal* journal = &m_Journal;
        mapcustomization::CMapSchemeResource::SetCreateCallback([journal]() {
            return pz::shared_ptr<mapcustomization::CMapSchemeResource>(pz::make_shared<SchemeResource>(journal));
        });
        // One object for the whole test: destroying a resource clears the callback.
        const pz::shared_ptr<CCountryDataResource> countries(pz::make_shared<Countries>(journal));
        // The callback's copy of the shared pointer keeps the object alive after SetUp returns.
        CCountryDataResource::SetCreateCallback([countries]() { return countries; });
    }
    void TearDown() override
    {
        // The callbacks go first, as they lead to objects that write to the journal; the rest is
        // undone in the reverse order of SetUp.
        mapcustomization::CMapSchemeResource::RemoveCreateCallback();
        CCountryDataResource::RemoveCreateCallback();
        m_pRegistry.reset();
        m_pSdk.reset();
        PlatformTest::TearDown();
    }

    Journal m_Journal;
    HeldIcons m_Icons;
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
};

TEST_F(IconFromUidTest, EachKindInBothModes)
{
    const struct {
        const char* what;
        unsigned id;
        unsigned uid; // 0: no icon in either mode
        // The questions expected in the real mode, in order; the two database kinds ask none,
        // because the icon service keeps no journal.
        Journal asked;
    } cases[] = {
        {"no icon", 0xFFFFFFFFu, 0, {}},
        {"kind 6", Category(6, 1, 2), 0, {}},
        {"kind 31", Category(31, 0, 0), 0, {}},
        {"database icon", Category(0, 1, 2), Category(0, 1, 2), {}},
        {"second database kind", Category(5, 3, 4), Category(5, 3, 4), {}},
        {"database lacks it", Category(0, 9, 9), 0, {}},
        {"known POI category", Category(1, 5, 7), Category(1, 5, 7), {"poi 5"}},
        {"unknown POI category: the default label", Category(1, 77, 3), Category(1, 77, 3), {"poi 77"}},
        {"city keeps no subcategory", Category(2, 12, 9), Category(2, 12, 0), {"city 12"}},
        {"known flag", Flag("DEU"), Flag("DEU"), {"country DEU"}},
        {"unknown flag: the default one", Flag("QQQ"), Flag("QQQ"), {"country QQQ", "default flag"}},
        {"brand with an icon", Category(4, 8, 6), Category(4, 8, 0), {"chain 8"}},
        {"brand without: the default POI label", Category(4, 9, 6), Category(4, 9, 0), {"chain 9", "default poi"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied per case, so the comparison below sees the questions of this uid alone.
        m_Journal.clear();
        qor::IIcon* test = qorImpl::SDK::CreateIconFromIconUid(c.id, true);
        // Test mode answers with the pointer value 1 for "would exist". It is a flag, not an
        // object, and must not be dereferenced or released.
        EXPECT_EQ(test, c.uid ? reinterpret_cast<qor::IIcon*>(1) : nullptr);
        EXPECT_TRUE(m_Journal.empty()) << "the test mode reads nothing of the image";

        qor::IIcon* icon = qorImpl::SDK::CreateIconFromIconUid(c.id, false);
        if (!c.uid) {
            EXPECT_EQ(icon, nullptr);
            continue;
        }
        ASSERT_NE(icon, nullptr);
        // The uid kept by the icon can differ from the one asked for: cities and brands lose the
        // subcategory, so Category(2, 12, 9) becomes Category(2, 12, 0).
        EXPECT_EQ(static_cast<unsigned>(icon->GetUid()), c.uid);
        // The caller receives the one reference and has to release it, as done below.
        EXPECT_EQ(icon->GetRefCount(), 1);
        EXPECT_EQ(m_Journal, c.asked);
        icon->Release();
    }
}

TEST_F(IconFromUidTest, MissingServicesMakeNoIcon)
{
    // SetUp has lent the icon service already; lending null replaces it for this test.
    m_pRegistry->Lend(m_pRegistry->m_pIconService, static_cast<icon::Service*>(nullptr));
    mapcustomization::CMapSchemeResource::RemoveCreateCallback();
    CCountryDataResource::RemoveCreateCallback();
    for (unsigned id : {Category(0, 1, 2), Category(1, 5, 7), Category(2, 1, 0), Flag("DEU"), Category(4, 8, 0)})
        for (bool testOnly : {true, false})
            EXPECT_EQ(qorImpl::SDK::CreateIconFromIconUid(id, testOnly), nullptr) << std::hex << id << " " << testOnly;
}

} // namespace

} // namespace IconFromUid_test
} // namespace
