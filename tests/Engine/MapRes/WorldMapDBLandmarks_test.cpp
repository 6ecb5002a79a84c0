/*
 * These tests call the static functions of CWorldMapDB that turn map nodes, address points and
 * place names into landmarks, and compare the landmarks with expected texts. The fixture registers
 * a small map as the reader singleton, because most of the functions take no reader and look it up
 * there. A test adds names to that map, builds a node from the offsets it gets back and passes the
 * node to the function under test. Icons come from a scheme whose id lists the test fills, and the
 * search engine and online senders are replaced by recorders. The details parser is tested on its
 * own, without a map.
 */
#include <Engine/MapRes/WorldMapDB.h>

#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/MapRes/LandmarkDetails.h>
#include <Icon/IconImpl.h>
#include <MapWriter/AdminRecordWriter.h>
#include <Search/LocationEngine.h>
#include "support/PlatformFixture.h"
#include <Sphere/MapSchemeResource.h>
#include <support/StubMapScheme.h>

#include "support/AdminAreaCallLog.h"
#include "support/ApiThreadFixture.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/LandmarkMapSupport.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace WorldMapDBLandmarks_test {

using qortest::LandmarkTileReader;
using Fields = std::vector<std::string>;

// No length is passed to fromUtf16, so the text has to be zero-terminated and is compared up to
// its first zero unit.
std::string Utf8(const pz::StringW& text) { return QString::fromUtf16(text.GetString()).toStdString(); }
std::string Utf8(const qor::IString& text) { return QString::fromUtf16(text.GetData()).toStdString(); }
// The cast selects the IString overload. Without it the call would resolve to this same function
// and recurse without end.
std::string Utf8(const qorImpl::CString& text) { return Utf8(static_cast<const qor::IString&>(text)); }

// The contact fields as "type value name".
Fields Contacts(const qorImpl::CContactInfo& contact)
{
    // The fields keep their index order, so a comparison checks the order of the contacts as well
    // as their content. Type 0 with value "+1 555" and name "Phone" becomes "0 +1 555 Phone".
    Fields out;
    for (int i = 0; i < contact.GetFieldsCount(); ++i)
        out.push_back(std::to_string(contact.GetFieldType(i)) + " " + Utf8(contact.GetFieldValue(i)) + " " +
                      Utf8(contact.GetFieldName(i)));
    return out;
}
// An extra is a single "key = value" text. The list keeps the landmark's order, and the tests
// compare it as a whole, so an extra that is added, lost or moved makes them fail.
Fields Extras(const qorImpl::CLandmark& landmark)
{
    Fields out;
    for (const qor::String& e : landmark.GetExtraInfo().ToStd())
        out.push_back(Utf8(pz::StringW(e->GetData())));
    return out;
}
// An address field that was not filled reads as an empty string; the tests use that to check that
// a level is absent.
std::string Field(const qorImpl::CLandmark& landmark, qor::EAddressField field)
{
    return Utf8(landmark.GetAddress().GetFieldName(field));
}

// A scheme whose city, chain and point-of-interest infos have icons for the ids listed.
class IconScheme : public qortest::StubScheme {
public:
    // Points of interest and cities share the same two label infos and differ just in the id list
    // searched. The references point into this object, so they are good for as long as the scheme
    // lives.
    const mapcustomization::CLabelInfo& GetPoiLabelInfo(unsigned id) const override { return Info(m_Pois, id, m_Label); }
    const mapcustomization::CLabelInfo& GetCityLabelInfo(unsigned id) const override { return Info(m_Cities, id, m_Label); }
    const mapcustomization::CChainInfo& GetChainInfo(unsigned id) const override { return Info(m_Chains, id, m_Chain); }
    // The lists start empty, which means no icon for any id until a test fills them. They are
    // searched again on each call, so a test can change them after the scheme has been handed out.
    std::vector<unsigned short> m_Pois, m_Cities, m_Chains;

private:
    // Index 1 has an icon, index 0 has none.
    template <class T> const T& Info(const std::vector<unsigned short>& ids, unsigned id, const T (&infos)[2]) const
    {
        for (unsigned short listed : ids)
            if (listed == id)
                return infos[1];
        // An id that is not listed still gets a real info object, one without an icon, because the
        // interface returns a reference and cannot return nothing.
        return infos[0];
    }
    qortest::StubLabelInfo m_Label[2] = {qortest::StubLabelInfo(false), qortest::StubLabelInfo(true)};
    qortest::StubChainInfo m_Chain[2] = {qortest::StubChainInfo(false), qortest::StubChainInfo(true)};
};
// The resource hands out its own scheme by reference. A test that edits m_Scheme therefore changes
// what the code under test sees, with no need to register the resource again.
class IconSchemeResource : public mapcustomization::CMapSchemeResource {
public:
    const mapcustomization::CScheme& GetDefScheme() const override { return m_Scheme; }
    IconScheme m_Scheme;
};

// Sets up what a landmark is built from: the SDK, a map with translated texts, categories and
// countries, and the icon scheme. Three of these are registered globally or hold global state, so
// TearDown has to undo them in an order that leaves no registration pointing at a destroyed
// object.
class LandmarksTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        // The SDK frees the icons the landmarks give back.
        m_pSdk.reset(new qortest::ScopedFakeSdk());
        m_pMap.reset(new LandmarkTileReader());
        // A fatal failure here skips the test body, but TearDown still runs, so it has to cope
        // with members that were not set yet.
        ASSERT_TRUE(m_pMap->IsValid());
        DBReader::RegisterDBReaderSingleton(m_pMap->Shared());
        // The keys are the ids by which the code under test asks for translated texts. The
        // expected values in the tests come from these entries: "Near %s", for example, turns
        // "Near:Hofgarten" into "Near Hofgarten".
        auto& strings = m_pMap->Utils().m_Strings;
        strings[0xEC74F542] = u"Phone";
        strings[0xEBDC0370] = u"Email";
        strings[0x730F6243] = u"URL";
        strings[0x0144B097] = u"Near %s";
        strings[0x9C337313] = u"Cities";
        strings[0xD1B5A73A] = u"District/Community";
        // A node's modifier is the index of the category and its attribute the index of the
        // subcategory. Modifier 0 with attribute 2 gives "Food Bar"; subcategory 0 is empty, so
        // attribute 0 gives just "Food". "Fuel" has no subcategories at all.
        m_pMap->Utils().m_Categories = {{u"Food", {u"", u"Cafe", u"Bar"}}, {u"Fuel", {}}};
        // The country's code and name are separate entries under the same id. Both must use
        // kCountry, the id written into the administrative records, or the country fields would
        // stay without these texts.
        m_pMap->Utils().m_Countries[kCountry] = "AUT";
        m_pMap->Utils().m_CountryNames[kCountry] = u"Austria";
        m_pScheme = pz::make_shared<IconSchemeResource>();
        // This second pointer to the same object is captured by value, so the callback keeps the
        // scheme alive by itself. m_pScheme still refers to that object, which lets tests fill the
        // id lists later.
        pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = m_pScheme;
        mapcustomization::CMapSchemeResource::SetCreateCallback(
            mapcustomization::CMapSchemeResource::TCreateCallback([scheme]() { return scheme; }));
    }
    void TearDown() override
    {
        // The callback holds a reference to the scheme, so it has to go before resetting m_pScheme
        // can release the object.
        mapcustomization::CMapSchemeResource::RemoveCreateCallback();
        m_pScheme.reset();
        // Registering an empty pointer takes the map out of the singleton before the map itself is
        // destroyed.
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_pMap.reset();
        // The SDK goes after the map, in the reverse of SetUp's order. Landmarks that are locals
        // of a test are destroyed before TearDown starts, while the SDK can still free their
        // icons.
        m_pSdk.reset();
        ApiThreadTest::TearDown();
    }
    // A record of levels 1 (state) and 3 (city) of the test country.
    uint32 AdminWithStateAndCity()
    {
        // Index 0 of the arrays is level 1 and index 2 is level 3. Level 2 stays absent, so the
        // county of a landmark with this record is expected to be empty.
        mapwriter::TAdminRecordDesc d;
        d.countryId = kCountry;
        d.present[0] = d.present[2] = true;
        // The blanks around the name are there to be trimmed: the state is expected as "Tyrol".
        d.offsets[0] = m_pMap->AddName(u" Tyrol ");
        d.offsets[2] = m_pMap->AddName(u"Innsbruck");
        // Nodes carry a reference made from the record's offset, not the plain offset, so the
        // result of AddAdmin is converted before it is returned.
        return mapwriter::AdminRecordRef(m_pMap->AddAdmin(mapwriter::EncodeAdminRecord(d)));
    }

    static constexpr uint16 kCountry = 21;
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<LandmarkTileReader> m_pMap;
    pz::shared_ptr<IconSchemeResource> m_pScheme;
};

// The parser gets its labels as an argument, so these tests need just the platform and neither a
// map nor the SDK.
class LandmarkDetailsTest : public qortest::PlatformTest {
};

// Each rule of the details tokens, alone and together.
TEST_F(LandmarkDetailsTest, TokensByTheFirstRuleThatApplies)
{
    mapres::TDetailsLabels labels;
    labels.phone = u"Phone";
    labels.email = u"Email";
    labels.url = u"URL";
    labels.nearFormat = u"Near %s";
    // The same labels without a format for "Near:". The cases hold their labels by reference, so
    // both objects have to outlive the table.
    mapres::TDetailsLabels noNear = labels;
    noNear.nearFormat = u"";
    // In the first case "\r" splits the text into four tokens. "Tel:" and "Email:" become contacts
    // of types 0 and 1, "(12345)" is the postal code, and "<7>Main St, North" gives number 7 and
    // the street "Main St North". A comma leaves one space whether or not a blank follows it, as
    // "High St,5" shows by becoming "High St 5".
    const struct {
        const char* what;
        std::u16string text;
        const mapres::TDetailsLabels& labels;
        std::string postal, number, street;
        Fields contacts;
    } cases[] = {
        {"the four kinds", u"Tel:+1 555\rEmail:info\r(12345)\r<7>Main St, North", labels, "12345", "7", "Main St North",
         {"0 +1 555 Phone", "1 info Email"}},
        {"ext entries 3 and 4 taken, 5 dropped", u"Ext:3:x;4:y;5:z", labels, "", "", "", {"3 x Ext:", "4 y Ext:"}},
        {"ext without an entry taken falls through", u"Ext:5:z", labels, "", "", "Ext:5:z", {}},
        {"ext entries up to the token's end, with or without a last \";\"", u"Ext:3:x;\rExt:4:y", labels, "", "", "",
         {"3 x Ext:", "4 y Ext:"}},
        {"fax ignored", u"Fax:123", labels, "", "", "", {}},
        {"web", u"Web:x.org", labels, "", "", "", {"2 x.org URL"}},
        {"near", u"Near:Old Mill", labels, "", "", "Near Old Mill", {}},
        {"near without its format is a street", u"Near:Old Mill", noNear, "", "", "Near:Old Mill", {}},
        {"number after the street", u"High St,5 <12a>", labels, "", "12a", "High St 5", {}},
        {"runs of separators, the later token wins", u"\r\r(1)\r\r\r(2)\r", labels, "2", "", "", {}},
        {"an empty number and rest", u"<>", labels, "", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new result for each case, so that flags and contacts of the previous text cannot carry
        // over.
        mapres::TLandmarkDetails out;
        // The length is given in UTF-16 units, and the parser gets no other sign of where the text
        // ends than this count and what it finds in the text.
        mapres::ParseLandmarkDetails(c.text.data(), uint32(c.text.size()), c.labels, out);
        // A part that is absent and one that is present but empty both compare equal to "". The
        // case "<>" therefore checks the texts and not the flags.
        EXPECT_EQ(out.hasPostalCode ? Utf8(out.postalCode) : "", c.postal);
        EXPECT_EQ(out.hasStreetNumber ? Utf8(out.streetNumber) : "", c.number);
        EXPECT_EQ(out.hasStreetName ? Utf8(out.streetName) : "", c.street);
        Fields contacts;
        for (const auto& f : out.contacts)
            contacts.push_back(std::to_string(f.type) + " " + Utf8(f.value) + " " + Utf8(f.name));
        EXPECT_EQ(contacts, c.contacts);
    }
}

// A point of interest with three names, a wiki text and an administrative reference: everything
// the landmark gets, in the order the extras are listed.
TEST_F(LandmarksTest, PointOfInterestFromItsNamesWikiAdminAndDetails)
{
    // The first text is the native name and the second the English one. The landmark's own name is
    // the native one, while both appear among the extras.
    const int32 name = int32(m_pMap->AddName(u"Cafe Central", u"Cafe Zentral"));
    // Names hold at most 24 units here: the four tokens come in two.
    const int32 details = int32(m_pMap->AddName(u"Tel:+1 555\r(12345)"));
    // The second and third names of the node together form the details. The contacts expected
    // below therefore draw on both: the phone from the second name, the email from the third.
    const int32 street = int32(m_pMap->AddName(u"Email:info\r<7>Elm, N"));
    const uint32 wiki = m_pMap->AddName(u"Famous since 1876");
    DBReader::TDrawNode node = m_pMap->Node(11, {name, details, street}, int32(AdminWithStateAndCity()), wiki);
    // Modifier 0 and attribute 1 select "Food" and "Cafe", which gives the description "Food
    // Cafe". The same modifier is the landmark id and the id looked up for the icon, hence the 0
    // in m_Pois.
    node.m_uiModifier = 0;
    node.m_uiAttribute = 1;
    m_pScheme->m_Scheme.m_Pois = {0};

    qorImpl::CLandmark landmark;
    ASSERT_TRUE(CWorldMapDB::GetLandmarkFromNode(node, landmark));
    EXPECT_EQ(Utf8(landmark.GetName()), "Cafe Central");
    EXPECT_EQ(Extras(landmark), (Fields{"xq_wiki_info = Famous since 1876", "xq_wiki_native_name = Cafe Central",
                                         "xq_wiki_eng_name = Cafe Zentral"}));
    EXPECT_EQ(landmark.GetProviderId(), 3);
    EXPECT_EQ(landmark.GetLandmarkId(), 0);
    // The provider id 3 is found again in the store id, shifted up by 27 bits: 3 << 27 is
    // 402653184.
    EXPECT_EQ(landmark.GetLandmarkStoreId(), 3 << 27);
    EXPECT_EQ(Utf8(landmark.GetDescription()), "Food Cafe");
    // An icon's uid has its kind from bit 27 and the id within that kind from bit 12. A category
    // icon is kind 1, so id 0 gives 134217728.
    EXPECT_EQ(landmark.GetIcon().GetUid(), int(1u << 27 | 0u << 12));
    EXPECT_EQ(Contacts(landmark.GetContactInfo()), (Fields{"0 +1 555 Phone", "1 info Email"}));
    EXPECT_EQ(Field(landmark, qor::AF_PostalCode), "12345");
    EXPECT_EQ(Field(landmark, qor::AF_StreetNumber), "7");
    EXPECT_EQ(Field(landmark, qor::AF_StreetName), "Elm N");
    EXPECT_EQ(Field(landmark, qor::AF_Country), "Austria");
    EXPECT_EQ(Field(landmark, qor::AF_CountryCode), "AUT");
    EXPECT_EQ(Field(landmark, qor::AF_State), "Tyrol");
    EXPECT_EQ(Field(landmark, qor::AF_City), "Innsbruck");
    EXPECT_EQ(Field(landmark, qor::AF_County), "");
    // The map counts 3200000 units to a degree. The node's default position of 6400000, 3200000 is
    // therefore longitude 2.0 and latitude 1.0.
    EXPECT_DOUBLE_EQ(landmark.GetCoordinates().GetLongitude(), 2.0);
    EXPECT_DOUBLE_EQ(landmark.GetCoordinates().GetLatitude(), 1.0);
}

// The details text: a second name in brackets is left out, a third one is still appended.
TEST_F(LandmarksTest, BracketedSecondNameLeftOutThirdStillTaken)
{
    const int32 name = int32(m_pMap->AddName(u"Shop"));
    const int32 bracketed = int32(m_pMap->AddName(u"[Tel:1]"));
    const int32 third = int32(m_pMap->AddName(u"Tel:2"));
    // Two nodes differ in the third name alone. With two names nothing is left to parse; with
    // three, "Tel:2" is still read and gives a contact of type 0 with value "2".
    qorImpl::CLandmark two, three;
    ASSERT_TRUE(CWorldMapDB::GetLandmarkFromNode(m_pMap->Node(11, {name, bracketed}), two));
    ASSERT_TRUE(CWorldMapDB::GetLandmarkFromNode(m_pMap->Node(11, {name, bracketed, third}), three));
    EXPECT_EQ(Contacts(two.GetContactInfo()), Fields{});
    EXPECT_EQ(Contacts(three.GetContactInfo()), (Fields{"0 2 Phone"}));
}

// The web address's label and the "Near %s" format come from the translated texts.
TEST_F(LandmarksTest, WebAndNearTokensUseTheTranslatedTexts)
{
    const int32 name = int32(m_pMap->AddName(u"Biergarten"));
    const int32 web = int32(m_pMap->AddName(u"Web:x.org"));
    const int32 near = int32(m_pMap->AddName(u"Near:Hofgarten"));
    qorImpl::CLandmark landmark;
    ASSERT_TRUE(CWorldMapDB::GetLandmarkFromNode(m_pMap->Node(11, {name, web, near}), landmark));
    // The web address ends where its name ends, although neither name contains a separator. So the
    // two names must not run together when they are joined into one details text.
    EXPECT_EQ(Contacts(landmark.GetContactInfo()), (Fields{"2 x.org URL"}));
    EXPECT_EQ(Field(landmark, qor::AF_StreetName), "Near Hofgarten");
}

// A nameless point of interest takes its category text; a place has the places' description and
// store whatever its name.
TEST_F(LandmarksTest, CategoryTextAndPlaceDescription)
{
    // An empty name is still a name, so the node is accepted and its name is taken from the
    // category. A node with an empty list of names is refused instead.
    const int32 empty = int32(m_pMap->AddName(u""));
    const int32 named = int32(m_pMap->AddName(u"Linz"));
    // There are two categories, so modifier 2 is past the end and leaves both texts empty. "Food"
    // has three subcategories, so attribute 3 is past the end but keeps the category's own text.
    // For the place, modifier 1 would mean "Fuel", yet the description is the one for places.
    const struct {
        const char* what;
        uint16 type, modifier, attribute;
        int32 name;
        std::string expectName, description;
        int store;
    } cases[] = {
        {"category only", 11, 0, 0, empty, "Food", "Food", 3 << 27},
        {"with its subcategory", 12, 0, 2, empty, "Food Bar", "Food Bar", 3 << 27},
        {"subcategory past the count", 11, 0, 3, empty, "Food", "Food", 3 << 27},
        {"category past the count", 11, 2, 1, empty, "", "", 3 << 27},
        {"a name is kept", 11, 1, 0, named, "Linz", "Fuel", 3 << 27},
        {"a place", 3, 1, 0, named, "Linz", "Cities/District/Community", 4 << 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DBReader::TDrawNode node = m_pMap->Node(c.type, {c.name});
        node.m_uiModifier = c.modifier;
        node.m_uiAttribute = c.attribute;
        qorImpl::CLandmark landmark;
        ASSERT_TRUE(CWorldMapDB::GetLandmarkFromNode(node, landmark));
        EXPECT_EQ(Utf8(landmark.GetName()), c.expectName);
        EXPECT_EQ(Utf8(landmark.GetDescription()), c.description);
        EXPECT_EQ(landmark.GetLandmarkStoreId(), c.store);
        // The landmark id is the modifier as it stands, even where it is past the last category or
        // the node is a place.
        EXPECT_EQ(landmark.GetLandmarkId(), c.modifier);
    }
    // Without the first part of the description there is no "/".
    m_pMap->Utils().m_Strings[0x9C337313] = u"";
    qorImpl::CLandmark place;
    ASSERT_TRUE(CWorldMapDB::GetLandmarkFromNode(m_pMap->Node(2, {named}), place));
    // The slash still seen here belongs to the second text itself. The one that would join the two
    // parts is gone, and type 2 is treated as a place just as type 3 is.
    EXPECT_EQ(Utf8(place.GetDescription()), "District/Community");
}

TEST_F(LandmarksTest, NodeWithoutNamesLeavesTheLandmarkUntouched)
{
    qorImpl::CLandmark landmark;
    // A name set beforehand tells a landmark left alone from one that was cleared. The provider id
    // stays at -1, its value in a new landmark.
    landmark.SetName(qorImpl::CString(u"kept", -1));
    EXPECT_FALSE(CWorldMapDB::GetLandmarkFromNode(m_pMap->Node(11, {}), landmark));
    EXPECT_EQ(Utf8(landmark.GetName()), "kept");
    EXPECT_EQ(landmark.GetProviderId(), -1);
}

// Places take the city icon of their type; points of interest the chain icon before the category
// icon; no icon where the scheme has none.
TEST_F(LandmarksTest, IconOfPlacesChainsAndCategories)
{
    // One id per list: 3 is matched against the node's type, 40 against its chain and 7 against
    // its modifier.
    m_pScheme->m_Scheme.m_Cities = {3};
    m_pScheme->m_Scheme.m_Chains = {40};
    m_pScheme->m_Scheme.m_Pois = {7};
    // Type 3 has a city icon: 2 << 27 | 3 << 12 is 268447744. Type 4 has none and gets -1,
    // although its chain and modifier are both listed, because places do not fall back to those.
    // Type 11 with chain 40 takes the chain icon; with chain 41, which is not listed, it goes on
    // to modifier 7.
    const struct {
        uint16 type, chain, modifier;
        int uid;
    } cases[] = {
        {3, 40, 7, int(2u << 27 | 3u << 12)},  {4, 40, 7, -1},
        {11, 40, 7, int(4u << 27 | 40u << 12)}, {11, 41, 7, int(1u << 27 | 7u << 12)},
        {12, 41, 8, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.chain) + " " + std::to_string(c.modifier));
        // The node needs some name, since GetLandmarkFromNode refuses one without.
        DBReader::TDrawNode node = m_pMap->Node(c.type, {int32(m_pMap->AddName(u"x"))});
        node.m_uiChainID = c.chain;
        node.m_uiModifier = c.modifier;
        EXPECT_EQ(CWorldMapDB::GetPoiAndCityIcon(node).GetUid(), c.uid);
        qorImpl::CLandmark landmark;
        ASSERT_TRUE(CWorldMapDB::GetLandmarkFromNode(node, landmark));
        // The landmark must carry the same icon that the direct call returned, or -1 where there
        // is none.
        EXPECT_EQ(landmark.GetIcon().GetUid(), c.uid);
    }
}

// The contour record that a node names: its type, its points' box and its ids, after the map's
// version, all five before the wiki text and the names; a record without parts adds none of the five.
TEST_F(LandmarksTest, ContourEntriesFromTheReferencedRecord)
{
    mapwriter::TNodesSectionDesc section;
    section.hasFifth = true;
    mapwriter::TNodeRecordDesc plain;
    plain.type = 8;
    plain.x = 10;
    plain.y = 20;
    // This record announces a contour but has no parts, which is the case expected to add no
    // contour extras.
    plain.hasImportance = plain.hasContour = true;
    mapwriter::TNodeRecordDesc outlined = plain;
    // One part of two points. The deltas add up from the node's position: x goes to +1 and then
    // -1, y to -1 and then +2. The expected box is therefore x - 1 to x + 1 and y - 1 to y + 2.
    outlined.contour.partCounts = {2};
    outlined.contour.deltas = {{1, -1}, {-2, 3}};
    section.groups[0] = {plain, outlined};
    m_pMap->SetNodes(mapwriter::EncodeNodesSection(section));
    // The offsets follow the order of the records in the group: 0 is the plain record and 1 the
    // outlined one.
    const std::vector<uint32_t> offsets = mapwriter::NodeRecordOffsets(section);
    const int32 name = int32(m_pMap->AddName(u"Park"));
    const uint32 wiki = m_pMap->AddName(u"Old park");
    const uint32 tile = LandmarkTileReader::Tile();

    qorImpl::CLandmark landmark;
    ASSERT_TRUE(CWorldMapDB::GetLandmarkFromNode(m_pMap->Node(11, {name}, -1, wiki, offsets[1], tile), landmark));
    pz::Envelope<int> env;
    m_pMap->Reader().MapBaseValues()->GetTileEnvelope(tile, env);
    // A record's y counts from the tile's bottom edge and is subtracted, while the deltas of the
    // contour are added to the resulting y.
    const int x = env.left + 10, y = env.bottom - 20;
    char box[128];
    std::snprintf(box, sizeof box, "xq_display_box = %.5f %.5f %.5f %.5f", (x - 1) / 3200000.0, (y - 1) / 3200000.0,
                  (x + 1) / 3200000.0, (y + 2) / 3200000.0);
    // The tile id and the record's offset, four bytes each with the lowest byte first. Just the
    // lowest byte of the offset is filled in, so the expectation holds as long as the second
    // record starts below offset 256.
    const uint8_t ids[8] = {uint8_t(tile), uint8_t(tile >> 8), uint8_t(tile >> 16), uint8_t(tile >> 24),
                            uint8_t(offsets[1]), 0, 0, 0};
    const std::string base64 = QByteArray(reinterpret_cast<const char*>(ids), 8).toBase64().toStdString();
    // The contour count is the number of parts, 1, and not the number of points, 2. The name was
    // added with one text, so it serves as both the native and the English name.
    EXPECT_EQ(Extras(landmark),
              (Fields{"xq_n_contours = 1",
                      "xq_map_version = " + std::to_string(m_pMap->Reader().MapBaseValues()->MAP_VERSION),
                      "xq_obj_type = 8", box, "xq_contour_IDs = " + base64, "xq_wiki_info = Old park",
                      "xq_wiki_native_name = Park", "xq_wiki_eng_name = Park"}));

    qorImpl::CLandmark none;
    ASSERT_TRUE(CWorldMapDB::GetLandmarkFromNode(m_pMap->Node(11, {name}, -1, 0xFFFFFFFF, offsets[0], tile), none));
    EXPECT_EQ(Extras(none), (Fields{"xq_wiki_native_name = Park", "xq_wiki_eng_name = Park"}));
}

// Counts from the data that the section cannot hold size nothing; a geometry cut short inside
// the section is not decoded from whatever the buffer held after the bytes read.
TEST_F(LandmarksTest, ContourCountsCheckedAndPointsDecodedWithinTheBytesRead)
{
    const int32 name = int32(m_pMap->AddName(u"Lake"));
    const uint32 tile = LandmarkTileReader::Tile();
    mapwriter::TNodesSectionDesc section;
    section.hasFifth = true;
    mapwriter::TNodeRecordDesc r;
    r.type = 8;
    r.hasImportance = r.hasContour = true;
    r.contour.partCounts = {2};

    {
        SCOPED_TRACE("a million points in a few bytes");
        r.contour.deltas = {{1, 1}, {2, 2}};
        r.contour.pointCount = 1000000;
        section.groups[0] = {r};
        m_pMap->SetNodes(mapwriter::EncodeNodesSection(section));
        // Allocations of 1048576 bytes or more are refused from here to the end of the block. A
        // million points would pass that limit even at two bytes each. The guard starts after the
        // section is stored, so the test's own setup is not affected.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1u << 20));
        qorImpl::CLandmark landmark;
        ASSERT_TRUE(CWorldMapDB::GetLandmarkFromNode(
            m_pMap->Node(11, {name}, -1, 0xFFFFFFFF, mapwriter::NodeRecordOffsets(section)[0], tile), landmark));
        // Nothing refused means that no large buffer was even asked for. The count was rejected
        // before being used as a size, not after a failed allocation.
        EXPECT_EQ(faults.Refused(), 0u);
        EXPECT_EQ(Extras(landmark).size(), 2u); // the names only
    }
    {
        SCOPED_TRACE("the last varint cut");
        // The second point's dy (64: varint 0x80 0x01) loses its last byte with the section's end.
        r.contour.deltas = {{-65, 0}, {0, 64}};
        // The record is shared with the block above, so the false count set there has to be taken
        // back. Otherwise this case would stop at the count and not reach the points.
        r.contour.pointCount = -1;
        section.groups[0] = {r};
        std::vector<uint8_t> bytes = mapwriter::EncodeNodesSection(section);
        // Makes sure that the byte about to be removed is the end of the two-byte varint. After
        // the cut the section ends in 0x80, whose top bit announces a further byte.
        ASSERT_EQ(bytes.back(), 0x01);
        bytes.pop_back();
        m_pMap->SetNodes(bytes);
        // The reader's scratch buffers come back as they were freed: zeros would end the varint.
        {
            // Both buffers are filled with zeros and released at the end of this block, for the
            // next read to pick up. If decoding ran past the bytes read, 0x80 followed by 0x00
            // would be a complete varint of value 0 and a contour would appear among the extras.
            DBReader::TBufferPtr a(&m_pMap->Reader()), b(&m_pMap->Reader());
            ASSERT_TRUE(a.Allocate(4096) && b.Allocate(4096));
            std::memset(a.Get(), 0, 4096);
            std::memset(b.Get(), 0, 4096);
        }
        qorImpl::CLandmark landmark;
        // The offset is computed from the uncut section. It is still right, because the removed
        // byte lies behind the start of the record.
        ASSERT_TRUE(CWorldMapDB::GetLandmarkFromNode(
            m_pMap->Node(11, {name}, -1, 0xFFFFFFFF, mapwriter::NodeRecordOffsets(section)[0], tile), landmark));
        EXPECT_EQ(Extras(landmark).size(), 2u);
    }
}

// An upper-level node is replaced by its detailed node; a detailed tile that is not local gives
// nothing.
TEST_F(LandmarksTest, DetailedNodeOfAnUpperOne)
{
    const uint32 name = m_pMap->AddName(u"Alpenzoo");
    const int32 details = int32(m_pMap->AddName(u"Tel:0512"));
    mapwriter::TNodesSectionDesc section;
    section.hasFifth = true;
    mapwriter::TNodeRecordDesc r;
    r.type = 11;
    r.x = 30;
    r.y = 40;
    r.hasModifier = true;
    r.modifier = 7;
    // The stored record has the details as a second name. The upper node below has just the first,
    // so a phone contact in the result can come from nowhere but the detailed node.
    r.names = mapwriter::NameFields({name, uint32(details)});
    r.hasWiki = r.hasImportance = r.hasContour = true;
    section.groups[1] = {r};
    m_pMap->SetNodes(mapwriter::EncodeNodesSection(section));
    pz::Envelope<int> env;
    m_pMap->Reader().MapBaseValues()->GetTileEnvelope(LandmarkTileReader::Tile(), env);

    // Type, modifier, name and position agree with the stored record: x 30 from the tile's left
    // edge and y 40 from its bottom edge, as in the record.
    DBReader::TDrawNode upper = m_pMap->Node(11, {int32(name)});
    upper.m_bDetailed = false;
    upper.m_uiModifier = 7;
    upper.m_Pos = pz::Vec2<int>(env.left + 30, env.bottom - 40);
    qorImpl::CLandmark landmark;
    ASSERT_TRUE(CWorldMapDB::GetLandmarkFromDetailedNode(upper, landmark));
    EXPECT_EQ(Utf8(landmark.GetName()), "Alpenzoo");
    EXPECT_EQ(Contacts(landmark.GetContactInfo()), (Fields{"0 0512 Phone"})) << "the detailed node's details";

    upper.m_Pos = pz::Vec2<int>(env.right + 10, env.bottom - 40); // the neighbour tile, not stored
    qorImpl::CLandmark missing;
    EXPECT_FALSE(CWorldMapDB::GetLandmarkFromDetailedNode(upper, missing));
    EXPECT_TRUE(missing.GetName().IsEmpty());
}

// Address points: the house number as a number or a string, the street and the postal code in
// either form of the third name; nothing on a map without the search developments.
TEST_F(LandmarksTest, AddressPointNamesAndIds)
{
    // In an address point the first entry is not a plain name offset. An even value is twice the
    // house number, so 42 means 21. An odd value is a name offset shifted left by one with the
    // lowest bit set, which leads to "12b" here.
    const int32 elm = int32(m_pMap->AddName(u"Elm"));
    const int32 bracketed = int32(m_pMap->AddName(u"(99999)"));
    const int32 plain = int32(m_pMap->AddName(u"99999"));
    const int32 houseText = int32(m_pMap->AddName(u"12b"));
    const struct {
        const char* what;
        std::vector<int32> names;
        std::string name, number, street, postal;
    } cases[] = {
        {"an even first offset is the number", {42}, "<21>", "21", "", ""},
        {"an odd one a string", {houseText << 1 | 1}, "<12b>", "12b", "", ""},
        {"bracketed postal code", {42, elm, bracketed}, "<21> Elm (99999)", "21", "Elm", "99999"},
        {"plain postal code", {42, elm, plain}, "<21> Elm (99999)", "21", "Elm", "99999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qorImpl::CLandmark landmark;
        ASSERT_TRUE(CWorldMapDB::GetLandmarkFromAddrPoint(m_pMap->Node(20, c.names), landmark));
        EXPECT_EQ(Utf8(landmark.GetName()), c.name);
        EXPECT_EQ(Field(landmark, qor::AF_StreetNumber), c.number);
        EXPECT_EQ(Field(landmark, qor::AF_StreetName), c.street);
        EXPECT_EQ(Field(landmark, qor::AF_PostalCode), c.postal);
        EXPECT_EQ(landmark.GetIcon().GetUid(), 6067);
        // This value is 2 << 27, so it is built like the store ids of points of interest (3 << 27)
        // and places (4 << 27).
        EXPECT_EQ(landmark.GetLandmarkStoreId(), 0x10000000);
        EXPECT_EQ(landmark.GetLandmarkId(), 0x7FFFFFFF);
        EXPECT_DOUBLE_EQ(landmark.GetCoordinates().GetLatitude(), 1.0);
    }

    // A second map of another kind takes the fixture's place in the singleton for the last check.
    // The store id and icon uid of -1 show that the landmark was refused before anything was
    // written to it.
    LandmarkTileReader plainMap(qortest::eNodesPlain);
    ASSERT_TRUE(plainMap.IsValid());
    DBReader::RegisterDBReaderSingleton(plainMap.Shared());
    qorImpl::CLandmark untouched;
    EXPECT_FALSE(CWorldMapDB::GetLandmarkFromAddrPoint(plainMap.Node(20, {42}), untouched));
    EXPECT_EQ(untouched.GetLandmarkStoreId(), -1);
    EXPECT_EQ(untouched.GetIcon().GetUid(), -1);
    // plainMap is destroyed at the end of this body, before TearDown, so the singleton has to be
    // given back to the fixture's map first.
    DBReader::RegisterDBReaderSingleton(m_pMap->Shared());
}

// The six levels in their order, trimmed, each asked with its mask (and the string flag with the
// alternative mask, which changes no text); the first level that cannot be read ends the sequence.
TEST_F(LandmarksTest, AdminPartLevelsAndTheFirstFailure)
{
    mapwriter::TAdminRecordDesc levels;
    levels.countryId = kCountry;
    // The blanks are in front of one name and behind another, which checks trimming at either end.
    const char16_t* names[4] = {u"Tyrol", u" Innsbruck-Land", u"Innsbruck ", u"Igls"};
    for (int i = 0; i < 4; ++i) {
        levels.present[i] = true;
        levels.offsets[i] = m_pMap->AddName(names[i]);
    }
    const uint32 all = mapwriter::AdminRecordRef(m_pMap->AddAdmin(mapwriter::EncodeAdminRecord(levels)));
    for (bool alt : {false, true}) {
        SCOPED_TRACE(alt);
        // Made anew for each round, so the recorded masks belong to one call of GetAdminPart.
        qortest::ScopedAdminAreaCalls calls;
        qorImpl::CAddressInfo full;
        EXPECT_NE(CWorldMapDB::GetAdminPart(&m_pMap->Reader(), full, all, LandmarkTileReader::Tile(), alt), 0);
        std::vector<uint16_t> masks;
        // The masks are listed in the order in which they are asked for, which is not numeric:
        // 0x20 comes second. With the string flag the first two become 0x2001 and 0x2020.
        for (uint16_t mask : {0x01, 0x20, 0x02, 0x04, 0x08, 0x10})
            masks.push_back(uint16_t(mask | (alt ? 0x2000 : 0)));
        EXPECT_EQ(calls.Flags(), masks);
        EXPECT_EQ(Utf8(full.GetFieldName(qor::AF_Country)), "Austria");
        EXPECT_EQ(Utf8(full.GetFieldName(qor::AF_CountryCode)), "AUT");
        EXPECT_EQ(Utf8(full.GetFieldName(qor::AF_State)), "Tyrol");
        EXPECT_EQ(Utf8(full.GetFieldName(qor::AF_County)), "Innsbruck-Land");
        EXPECT_EQ(Utf8(full.GetFieldName(qor::AF_City)), "Innsbruck");
        EXPECT_EQ(Utf8(full.GetFieldName(qor::AF_Settlement)), "Igls");
    }

    // A level byte that announces more offsets than the data holds: the state cannot be read.
    mapwriter::TAdminRecordDesc broken;
    broken.countryId = kCountry;
    broken.present[0] = true;
    // The country comes from the record's country id and can still be read, but the state's
    // offsets cannot. The call then returns 0 with the country and its code already filled in, so
    // a result of 0 does not mean an empty address.
    broken.countOverride = 3;
    const uint32 ref = mapwriter::AdminRecordRef(m_pMap->AddAdmin(mapwriter::EncodeAdminRecord(broken)));
    qorImpl::CAddressInfo part;
    EXPECT_EQ(CWorldMapDB::GetAdminPart(&m_pMap->Reader(), part, ref, LandmarkTileReader::Tile(), false), 0);
    EXPECT_EQ(Utf8(part.GetFieldName(qor::AF_Country)), "Austria");
    EXPECT_EQ(Utf8(part.GetFieldName(qor::AF_CountryCode)), "AUT");
    EXPECT_TRUE(part.GetFieldName(qor::AF_State).IsEmpty());
}

// What the stand-in search engine was asked, and whether it finds the state.
struct TSearchAsked {
    uint32 type = 0;
    std::string text;
    pz::Vec2<int> pos;
    bool progress = false, find = false;
};
TSearchAsked g_Search;

// Answers at once: the results are complete when StartLocationsSearching returns. They live in the
// engine, so the pointer from GetSearchPoiResults is good just as long as the engine is.
class RecordingEngine : public CLocationEngine {
public:
    bool StartLocationsSearching(const TSearchInput& request, IProgress* progress, bool) override
    {
        g_Search.type = request.m_type;
        g_Search.text = Utf8(request.m_text);
        g_Search.pos = request.m_refPosition;
        g_Search.progress = progress != nullptr;
        if (g_Search.find) {
            TLocationData found;
            // The country in brackets is expected to be removed, leaving "Tyrol" as the landmark's
            // name.
            found.m_Name = pz::StringW(u"Tyrol [AUT]"); // a state, with its country
            found.m_kind = 100;
            found.m_Pos = pz::Vec2<int>(320000, 640000);
            m_Results.m_locations.push_back(found);
        }
        // The search reports success even with nothing found. A false result of the lookup then
        // comes from the empty result list, not from a failed start.
        return true;
    }
    CSearchResults* GetSearchPoiResults() override { return &m_Results; }
    CSearchResults m_Results;
};

// The country and state lookup: a type-9 request of the name at the position, the first result.
TEST_F(LandmarksTest, CountryAndStateLookupAsksTheSearchEngine)
{
    CLocationEngine::SetCreateCallback([]() -> CLocationEngine* { return new RecordingEngine(); });
    // Their base's Init holds the shared search worker, which must go before the platform stops.
    qortest::ReleaseBeforeEachPlatformStop(&CLocationEngine::CExecutionController::Release);
    for (bool find : {true, false}) {
        SCOPED_TRACE(find);
        g_Search = TSearchAsked();
        g_Search.find = find;
        qorImpl::CLandmark landmark;
        EXPECT_EQ(CWorldMapDB::GetLandmarkFromCountryAndStateData(pz::StringW(u"Tirol"), pz::Vec2<int>(5, 6), true, landmark),
                  find);
        EXPECT_EQ(g_Search.type, 9u);
        EXPECT_EQ(g_Search.text, "Tirol");
        EXPECT_EQ(g_Search.pos, pz::Vec2<int>(5, 6));
        EXPECT_FALSE(g_Search.progress);
        EXPECT_EQ(Utf8(landmark.GetName()), find ? "Tyrol" : "");
    }
    // Cleared once for both calls below, the one with an empty name and the one without a reader.
    // The type must still be 0 after both.
    g_Search = TSearchAsked();
    qorImpl::CLandmark landmark;
    EXPECT_FALSE(CWorldMapDB::GetLandmarkFromCountryAndStateData(pz::StringW(), pz::Vec2<int>(), false, landmark));
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    EXPECT_FALSE(CWorldMapDB::GetLandmarkFromCountryAndStateData(pz::StringW(u"Tirol"), pz::Vec2<int>(), false, landmark));
    EXPECT_EQ(g_Search.type, 0u); // no reader: no search
    // The callback is global and would otherwise hand this engine to later tests.
    CLocationEngine::RemoveCreateCallback();
}

// The online requests: the arguments in their order, the statistics of view type 0; false when
// the request cannot be sent or the node is already detailed.
TEST_F(LandmarksTest, OnlineRequestsPassTheirArgumentsInOrder)
{
    qortest::ScopedRegistry registry;
    // Two different languages, so that a swap shows.
    registry.m_UILanguage = pz::TLanguageCode("deu", pz::TLanguageCode::eNormalizeDefault);
    ASSERT_NE(registry.UseOnlineServices(), nullptr);
    registry.m_pSettings->SetStartupLanguage(pz::TLanguageCode("fra", pz::TLanguageCode::eNormalizeDefault));
    // Keeps the first three letters, so that the comparison depends on the language alone and not
    // on whatever follows it in the code's text.
    auto language = [](const pz::TLanguageCode& code) { return std::string(code.ToString().GetString()).substr(0, 3); };
    // The six service groups differ, so the group tells which slot was passed to the sender. Group
    // 1 is the object in slot 1.
    const unsigned groups[] = {31, 1, 2, 11, 8, 38};
    for (int i = 0; i < 6; ++i)
        registry.m_TransferStatistics[i] = pz::make_shared<qorImpl::TOffboardDataTransferStatistics>(groups[i]);
    // The senders below capture these locals by reference, so the senders are removed at the end
    // of the test, before the locals go out of scope.
    std::vector<std::string> sent;
    qorImpl::TOffboardDataTransferStatistics* statistics = nullptr;
    bool answer = true;
    CSDKHttpEngine::SetNodeDetailsSender(
        [&](const uint32& version, const pz::Vec2<int>& pos, const uint8& type, const uint16& category,
            const uint16& subcategory, const uint32& tileId, const uint32& nameRef, const pz::TLanguageCode& ui,
            const pz::TLanguageCode& map, pz::shared_ptr<qorImpl::CLandmark> landmark, uint64 tag,
            qorImpl::TOffboardDataTransferStatistics* stats, CSDKHttpEngine::TOperationObserver) {
            // The arguments are joined in the order of the parameters, so two swapped values
            // change the text. The landmark is recorded just as present or not.
            sent.push_back(std::to_string(version) + " " + std::to_string(pos.x) + "," + std::to_string(pos.y) + " " +
                           std::to_string(type) + " " + std::to_string(category) + " " + std::to_string(subcategory) +
                           " " + std::to_string(tileId) + " " + std::to_string(nameRef) + " " + language(ui) + " " +
                           language(map) + " " + std::to_string(landmark != nullptr) + " " + std::to_string(tag));
            statistics = stats;
            return answer;
        });
    CSDKHttpEngine::SetCountryAndStateSender(
        [&](const uint32& version, const pz::StringW& name, const pz::Vec2<int>& pos, const bool& flag,
            const pz::TLanguageCode& ui, const pz::TLanguageCode& map, pz::shared_ptr<qorImpl::CLandmark> landmark,
            uint64 tag, qorImpl::TOffboardDataTransferStatistics* stats, CSDKHttpEngine::TOperationObserver) {
            sent.push_back(std::to_string(version) + " " + Utf8(name) + " " + std::to_string(pos.x) + "," +
                           std::to_string(pos.y) + " " + std::to_string(flag) + " " + language(ui) + " " +
                           language(map) + " " + std::to_string(landmark != nullptr) + " " + std::to_string(tag));
            statistics = stats;
            return answer;
        });
    const std::string version = std::to_string(m_pMap->Reader().MapBaseValues()->MAP_VERSION);
    const int32 name = int32(m_pMap->AddName(u"Hut"));
    // The type is sent as a uint8, which keeps the low byte: 0x10B goes out as 0x0B, that is 11.
    // The modifier 17 is sent as the category and the attribute 4 as the subcategory.
    DBReader::TDrawNode upper = m_pMap->Node(0x10B, {name});
    upper.m_bDetailed = false;
    upper.m_uiModifier = 17;
    upper.m_uiAttribute = 4;
    const pz::shared_ptr<qorImpl::CLandmark> landmark = pz::make_shared<qorImpl::CLandmark>();
    const unsigned long tag = 77;
    EXPECT_TRUE(CWorldMapDB::RequestLandmarkFromDetailedNode(upper, tag, landmark, CSDKHttpEngine::TOperationObserver()));
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->GetServiceGroup(), 1u); // view type 0
    // A node without names is still sent. Its name reference is 0, while a real name is sent as
    // its offset plus 1, so offset 0 stays distinct from no name.
    DBReader::TDrawNode nameless = m_pMap->Node(11, {});
    nameless.m_bDetailed = false;
    EXPECT_TRUE(CWorldMapDB::RequestLandmarkFromDetailedNode(nameless, tag, landmark, CSDKHttpEngine::TOperationObserver()));
    // Cleared so that the next check proves that the second kind of request passed statistics too.
    statistics = nullptr;
    EXPECT_TRUE(CWorldMapDB::RequestLandmarkFromCountryAndStateData(pz::StringW(u"Tirol"), pz::Vec2<int>(9, 8), true, tag,
                                                                    landmark, CSDKHttpEngine::TOperationObserver()));
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->GetServiceGroup(), 1u);
    const std::string tile = std::to_string(LandmarkTileReader::Tile());
    EXPECT_EQ(sent,
              (Fields{version + " 6400000,3200000 11 17 4 " + tile + " " + std::to_string(name + 1) + " deu fra 1 77",
                      version + " 6400000,3200000 11 0 0 " + tile + " 0 deu fra 1 77",
                      version + " Tirol 9,8 1 deu fra 1 77"}));

    sent.clear();
    // This node is left detailed and the next request has an empty name. Both return false before
    // a sender is called, as the empty list shows.
    EXPECT_FALSE(CWorldMapDB::RequestLandmarkFromDetailedNode(m_pMap->Node(11, {name}), tag, landmark,
                                                              CSDKHttpEngine::TOperationObserver()));
    EXPECT_FALSE(CWorldMapDB::RequestLandmarkFromCountryAndStateData(pz::StringW(), pz::Vec2<int>(), true, tag, landmark,
                                                                     CSDKHttpEngine::TOperationObserver()));
    EXPECT_TRUE(sent.empty());
    // The sender now refuses, and its answer has to come back as the result of the request.
    answer = false;
    EXPECT_FALSE(CWorldMapDB::RequestLandmarkFromDetailedNode(upper, tag, landmark, CSDKHttpEngine::TOperationObserver()));
    CSDKHttpEngine::RemoveSenders();
}

} // namespace WorldMapDBLandmarks_test
} // namespace
