// The city and point-of-interest icons of labels, looked up in the default map scheme: a chain's
// own icon before its category's, and each kind keeping its own picture.
#include <Sphere/Labels/CSymbolRenderer.h>

#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Sphere/MapScheme.h>
#include <Sphere/MapSchemeResource.h>
#include <support/MapSchemeFixture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace SymbolIcons_test {

namespace msw = mapschemewriter;

// Writes a small map scheme, loads it and keeps the loaded resource, so that a test can compare
// what the renderer finds with what the scheme itself holds. The renderer is never handed the
// resource: it has to reach the scheme through the instance loaded in SetUp.
class SymbolIcons : public qortest::MapSchemeFixture {
protected:
    void SetUp() override
    {
        MapSchemeFixture::SetUp();
        std::vector<std::string> blobs = {"POI", "CITY", "CHAIN"};
        msw::TMapScheme m;
        m.schemes.emplace_back();
        msw::TScheme& s = m.schemes.back();
        s.id = std::string("d");
        msw::TLabel poi;
        poi.id = 5;
        // The number is an index into blobs: 0 is "POI", 1 "CITY" and 2 "CHAIN". The same list
        // must go into m.blobs before writing, or the references point at nothing.
        poi.icon = msw::BlobReference(blobs, 0);
        s.pois.push_back(poi);
        msw::TLabel city;
        city.id = 2;
        city.icon = msw::BlobReference(blobs, 1);
        s.cities.push_back(city);
        msw::TChain chain;
        chain.id = 4;
        chain.icon = msw::BlobReference(blobs, 2);
        s.chains.push_back(chain);
        msw::TChain bare;
        bare.id = 7;
        // All bits set marks a chain that has no icon, which makes GetPoiIcon fall back to the
        // category.
        bare.icon = 0xFFFFFFFFu;
        s.chains.push_back(bare);
        m.blobs = blobs;
        m_file = msw::WriteMapScheme(m);
        m_resource = LoadInstance(m_file);
        ASSERT_TRUE(m_resource);
    }
    void TearDown() override
    {
        // The resource is let go before the base fixture is taken down.
        m_resource = pz::shared_ptr<mapcustomization::CMapSchemeResource>();
        MapSchemeFixture::TearDown();
    }
    const mapcustomization::CScheme& Scheme() { return m_resource->GetDefScheme(); }

    std::string m_file;
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_resource;
    CSymbolRenderer m_symbols;
};

TEST_F(SymbolIcons, ChainIconBeforeCategoryAndCityIcons)
{
    const uint64 poi = Scheme().GetPoiLabelInfo(5).GetIcon().GetUuid();
    const uint64 city = Scheme().GetCityLabelInfo(2).GetIcon().GetUuid();
    const uint64 chain = Scheme().GetChainInfo(4).GetIcon().GetUuid();
    // Without different pictures the comparisons below could pass with the wrong icon.
    ASSERT_NE(poi, chain);
    ASSERT_NE(poi, city);

    EXPECT_EQ(m_symbols.GetPoiIcon(4, 5, 9).GetUuid(), chain);
    EXPECT_EQ(m_symbols.GetPoiIcon(7, 5, 9).GetUuid(), poi); // a chain without an icon
    EXPECT_EQ(m_symbols.GetCityIcon(2).GetUuid(), city);
    // The category's attribute is part of the icon's identity.
    EXPECT_NE(m_symbols.GetPoiIcon(7, 5, 9).GetUid(), m_symbols.GetPoiIcon(7, 5, 8).GetUid());
}

} // namespace SymbolIcons_test
} // namespace
