// Loading of the map scheme resource file: the writer's bytes for the format's example, the files
// that are rejected with the one message, the ones that are accepted, the list defaults, the end
// step's references and sorting, and the choice of a language record.
#include "Platform/IO/FileTestUtil.h"
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Sphere/MapSchemeData.h>
#include <support/CVGWriter.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <support/SpacedHex.h>
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapSchemeLoad_test {

using mapcustomization::CMapSchemeResource;
using TData = CMapSchemeResource::TData;
namespace msw = mapschemewriter;

// Here it stands for a reference that points at nothing; a generic category stored without an id
// reads back as this value as well.
constexpr uint32_t kNone = 0xFFFFFFFFu;
const char* const kErrorLine = "Error loading map scheme resource";

// Takes byte pairs separated by single blanks, so the index advances by three: two digits and the
// gap. The seven pairs of the golden tail are 20 characters, read at 0, 3 and so on up to 18. The
// bound i + 1 < size keeps the last pair, which has no blank after it, and makes an empty text
// give no bytes.
std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The format's smallest file: one scheme "d", every other value absent.
const char* const kGoldenTail = "03 0A 03 0A 01 64 04";

// The 12 id bytes, then the tail: 03 opens group 0, 0A 03 is field 1 with three bytes, inside it
// 0A 01 64 is field 1 with the one character "d", and 04 closes the group. That makes 19 bytes.
std::string Golden() { return std::string("xq_mapscheme") + FromHex(kGoldenTail); }

// The base most cases build on. A file without a scheme is rejected, so a case that expects some
// other cause of failure, or a success, needs this one scheme in it.
msw::TMapScheme OneScheme(const char* id = "d")
{
    msw::TMapScheme m;
    m.schemes.emplace_back();
    m.schemes.back().id = std::string(id);
    return m;
}

pz::TLanguageCode Code(const char* text) { return pz::TLanguageCode(text, pz::TLanguageCode::eNormalizeResource); }

class MapSchemeLoadTest : public qortest::PlatformTest {
protected:
    // Loads bytes written to a scratch file into m_Resource.
    bool Load(const std::string& bytes)
    {
        // The same path is written at each load and the same resource object is initialised again,
        // so a test that loads twice also checks that nothing of the earlier load shows in the
        // later one.
        const std::string path = m_Dir / "MapScheme.proto";
        qortest::WriteText(path, bytes);
        return m_Resource->Init(qortest::U16(path).c_str());
    }
    // The resource lives while the platform does: its blocks come from the platform's heap.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_Resource = std::make_unique<CMapSchemeResource>();
    }
    void TearDown() override
    {
        m_Resource.reset();
        qortest::PlatformTest::TearDown();
    }
    // Dereferences the pointer from GetData, which is null after a failed Init, so a test asserts
    // Load before it reads anything here. References taken from it belong to that load and should
    // be taken again after the next.
    const TData& Data() const { return *m_Resource->GetData(); }
    // Init fails with exactly one error line and leaves no data.
    void ExpectRejected(const std::string& bytes, const std::string& what)
    {
        // Capturing starts before the load and ends with this function, so the count below covers
        // this one case and not the errors of the cases before it.
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Load(bytes)) << what;
        EXPECT_EQ(m_Resource->GetData(), nullptr) << what;
        const std::vector<qortest::LogLine> lines = log.Matching(kErrorLine);
        // Fatal, because lines[0] is read next. It leaves only this helper; the loop in the
        // calling test goes on with its next case.
        ASSERT_EQ(lines.size(), 1u) << what;
        EXPECT_EQ(lines[0].level, pz::Log::eError) << what;
        // The function name between the brackets is left free.
        const std::string message = qortest::LoggedMessage(lines[0]);
        const std::string head = "<DBTools><", tail = std::string("> ") + kErrorLine;
        EXPECT_EQ(message.compare(0, head.size(), head), 0) << what << ": " << message;
        // The length is checked before the subtraction, which is unsigned and would wrap for a
        // message shorter than the tail. Requiring room for head and tail together also stops the
        // two from matching overlapping text.
        EXPECT_TRUE(message.size() >= head.size() + tail.size() &&
                    message.compare(message.size() - tail.size(), tail.size(), tail) == 0)
            << what << ": " << message;
    }

    qortest::FileScratch m_Dir;
    std::unique_ptr<CMapSchemeResource> m_Resource;
};

TEST_F(MapSchemeLoadTest, GoldenBothWays)
{
    // substr(12) drops the id, leaving the group with the scheme to be compared as text. The
    // writer is checked against the hand-written bytes first, so the later tests can rely on it to
    // produce their input.
    EXPECT_EQ(qortest::SpacedHex(msw::WriteMapScheme(OneScheme()).substr(12)), kGoldenTail);
    EXPECT_EQ(msw::WriteMapScheme(OneScheme()).size(), 19u);
    ASSERT_TRUE(Load(Golden()));
    ASSERT_EQ(Data().m_Schemes.size(), 1u);
    const TData::TScheme& s = Data().m_Schemes[0];
    EXPECT_STREQ(s.m_Id.GetString(), "d");
    // With no link record in the file the four factors read as 1.
    EXPECT_EQ(s.m_LinkInfo.m_TunnelFactorSet, 1.0f);
    EXPECT_EQ(s.m_LinkInfo.m_BridgeFactorSet, 1.0f);
    EXPECT_EQ(s.m_LinkInfo.m_TunnelFactorClear, 1.0f);
    EXPECT_EQ(s.m_LinkInfo.m_BridgeFactorClear, 1.0f);
    // Both default labels are absent from the file, so these are the built-in values: no icon, and
    // zero for the id, the sizes and the colours. The icon reference is the one field whose absent
    // value is not zero, since 0 is a usable reference.
    for (const TData::TLabelInfo* l : {&s.m_DefPoiLabelInfo, &s.m_DefCityLabelInfo}) {
        EXPECT_EQ(l->m_Id, 0u);
        EXPECT_EQ(l->m_IconRef, kNone);
        EXPECT_EQ(l->m_IconSize, 0.0f);
        EXPECT_EQ(l->m_TextColor, 0u);
        EXPECT_EQ(l->m_TextOuterColor, 0u);
        EXPECT_EQ(l->m_TextSize, 0.0f);
    }
    EXPECT_EQ(s.m_DefChainInfo.m_IconRef, kNone);
    EXPECT_TRUE(s.m_PoiLabelInfos.empty() && s.m_CityLabelInfos.empty() && s.m_ChainInfos.empty());
    EXPECT_TRUE(Data().m_PoiCategories.empty() && Data().m_Textures.empty());
    EXPECT_EQ(Data().m_Translations.m_size, 0u);
    // The file member is set after a successful load even though this file has no translations to
    // read later.
    EXPECT_TRUE(Data().m_file);
}

TEST_F(MapSchemeLoadTest, RejectedFilesLogOneErrorAndLeaveNoData)
{
    std::vector<std::pair<std::string, std::string>> cases;
    cases.push_back({"empty", ""});
    cases.push_back({"11 id bytes", Golden().substr(0, 11)});
    cases.push_back({"id only", Golden().substr(0, 12)});
    // Flips one bit in each id byte in turn. For a letter this only changes its case, 'x' 0x78
    // becoming 'X' 0x58, so the id has to match byte for byte and in every position.
    for (size_t k = 0; k < 12; ++k) {
        std::string bytes = Golden();
        bytes[k] ^= 0x20;
        cases.push_back({"id byte " + std::to_string(k), bytes});
    }
    // The same scheme record as in the golden file, but without the 03 and 04 around it: fields
    // directly after the id are not accepted.
    cases.push_back({"length-delimited top level", std::string("xq_mapscheme") + FromHex("0A 03 0A 01 64")});
    {
        // Categories and a texture with an image are present, so the absent scheme is what fails
        // this load.
        msw::TMapScheme m;
        m.poiCategories.push_back({1u, {}});
        m.textures.push_back({std::string("t"), 0u});
        cases.push_back({"no scheme", msw::WriteMapScheme(m)});
    }
    // Leaves out the image of the first, the middle and the last texture in turn, since a check of
    // only one end of the list would pass the others. For missing = 1 the images are 0, none, 0.
    for (size_t missing = 0; missing < 3; ++missing) {
        msw::TMapScheme m = OneScheme();
        for (size_t k = 0; k < 3; ++k)
            m.textures.push_back({std::string(1, char('a' + k)), k == missing ? std::nullopt : std::optional<uint32_t>(0)});
        m.blobs = std::vector<std::string>{"x"};
        cases.push_back({"texture " + std::to_string(missing) + " without image", msw::WriteMapScheme(m)});
    }
    {
        msw::TMapScheme m = OneScheme();
        // Field 2 with wire type 3 gives the key byte 2 * 8 + 3 = 0x13. Unknown fields are skipped
        // for other wire types, as the acceptance test shows, but a group inside a scheme is
        // refused.
        msw::AppendKey(m.schemes[0].extra, 2, 3);
        cases.push_back({"wire type 3 in a scheme", msw::WriteMapScheme(m)});
        m = OneScheme();
        // This key is the byte 04, the same one that closes the top-level group. Inside the
        // length-delimited scheme record it closes nothing.
        msw::AppendKey(m.schemes[0].extra, 0, 4);
        cases.push_back({"end-group key in a scheme", msw::WriteMapScheme(m)});
        m = OneScheme();
        // Field 1 of a scheme is known and length-delimited. A known field with the wrong wire
        // type fails the load; it is not skipped as an unknown one would be.
        msw::AppendVarintField(m.schemes[0].extra, 1, 7);
        cases.push_back({"scheme id as varint", msw::WriteMapScheme(m)});
        m = OneScheme();
        m.schemes[0].defPoi = msw::TLabel();
        m.schemes[0].defPoi->extra = std::string();
        // In a default label field 1 is the nested icon record, so a 32-bit float under that
        // number has the wrong wire type.
        msw::AppendFloatField(m.schemes[0].defPoi->extra, 1, 1.0f);
        cases.push_back({"icon sub-record as float", msw::WriteMapScheme(m)});
        m = OneScheme();
        msw::AppendVarintField(m.extra, 1, 1);
        cases.push_back({"top-level scheme as varint", msw::WriteMapScheme(m)});
    }
    // One top-level group per file: whatever follows it fails the load.
    cases.push_back({"a second group", Golden() + FromHex(kGoldenTail)});
    // 0x08 is a key for field 1 as a varint, placed after the closing 04, where nothing more may
    // follow.
    cases.push_back({"a stray byte", Golden() + "\x08"});
    for (const auto& c : cases)
        ExpectRejected(c.second, c.first);
}

TEST_F(MapSchemeLoadTest, CutAnywhereAfterTheIdFailsAndAGoodFileLoadsAgain)
{
    msw::TMapScheme m = msw::GenerateBuiltInShape(2);
    m.blobs->resize(4);
    const std::string file = msw::WriteMapScheme(m);
    ASSERT_TRUE(Load(file));
    // Starts at 13, one byte past the id, as the shorter prefixes are covered by the rejection
    // test. Within 200 bytes of either end each length is tried, between them every 97th. For a
    // file of 1000 bytes that is 13 to 200, then 297, 394 and so on to 879, then each length up to
    // 999, where only the end key is cut off.
    for (size_t cut = 13; cut < file.size(); cut += (cut < 200 || file.size() - cut < 200) ? 1 : 97) {
        ExpectRejected(file.substr(0, cut), "cut at " + std::to_string(cut));
        // A good file after a failed one.
        if (cut % 50 == 0) {
            // Reached for the tried lengths that are multiples of 50, so a good load comes between
            // failed ones as well as after the last.
            EXPECT_TRUE(Load(Golden()));
        }
    }
    EXPECT_TRUE(Load(Golden()));
    EXPECT_EQ(Data().m_Schemes.size(), 1u);
}

TEST_F(MapSchemeLoadTest, AcceptsMissingIconsUnknownFieldsAndRepeats)
{
    msw::TMapScheme m = OneScheme("first");
    msw::TScheme& s = m.schemes[0];
    msw::TLabel city;
    city.id = 3;
    city.textColor = 0xFF101010u;
    // Neither this city nor the chain below has an icon, and the scheme has no default labels, so
    // their references must come out as none while the stored colour is kept.
    s.cities.push_back(city);
    s.chains.push_back({9u, std::nullopt});
    s.link = msw::TLink{0.5f, std::nullopt, std::nullopt, std::nullopt};
    // Unknown fields of every skippable wire type, then repeats of known ones.
    msw::AppendBytesField(s.extra, 2, "skip");
    // 300 takes two bytes as a varint, AC 02, so skipping the field must follow the continuation
    // bit and not assume one byte.
    msw::AppendVarintField(s.extra, 9, 300);
    // Wire type 1 is a 64-bit value: the key alone is written here, and the eight bytes appended
    // next are its content. The skip has to pass over exactly those eight for the next key to be
    // found.
    msw::AppendKey(s.extra, 11, 1);
    s.extra += std::string(8, '\x11');
    msw::AppendFloatField(s.extra, 12, 2.0f);
    // Field 1 is the scheme's id, already written as "first". For a repeated single value the
    // later one replaces the earlier.
    msw::AppendBytesField(s.extra, 1, "second");
    std::string link;
    msw::AppendFloatField(link, 4, 0.25f);
    // A second link record holding only its field 4. A repeated record is merged field by field:
    // 0.5 stays from the first, 0.25 comes from this one, and a factor given in neither remains 1.
    msw::AppendBytesField(s.extra, 10, link);
    msw::TGenericCategory g;
    g.categories = {4, 5};
    g.id = 1000;
    m.genericCategories.push_back(g);
    ASSERT_TRUE(Load(msw::WriteMapScheme(m)));
    const TData::TScheme& t = Data().m_Schemes[0];
    EXPECT_STREQ(t.m_Id.GetString(), "second");
    EXPECT_EQ(t.m_CityLabelInfos[0].m_IconRef, kNone);
    EXPECT_EQ(t.m_CityLabelInfos[0].m_TextColor, 0xFF101010u);
    EXPECT_EQ(t.m_ChainInfos[0].m_IconRef, kNone);
    // The second link record merged into the first.
    EXPECT_EQ(t.m_LinkInfo.m_TunnelFactorSet, 0.5f);
    EXPECT_EQ(t.m_LinkInfo.m_BridgeFactorClear, 0.25f);
    EXPECT_EQ(t.m_LinkInfo.m_BridgeFactorSet, 1.0f);
    const TData::TGenericCategory& gc = Data().m_GenericCategories[0];
    EXPECT_EQ(gc.m_IconRef, kNone);
    EXPECT_EQ(gc.m_Id, 1000u);
    EXPECT_EQ(gc.m_MapPoiCategoryIds.size(), 2u);
}

TEST_F(MapSchemeLoadTest, PackedListsExtend)
{
    std::string body;
    {
        std::string packed;
        msw::AppendVarint(packed, 1);
        msw::AppendVarint(packed, 2);
        // Field 3 of a generic category holds the list of category ids as packed varints. It is
        // written twice, with 1 and 2 and then with 300, and the second occurrence must append,
        // giving 1, 2, 300. Replacing the list would leave 300 alone.
        msw::AppendBytesField(body, 3, packed);
        packed.clear();
        msw::AppendVarint(packed, 300);
        msw::AppendBytesField(body, 3, packed);
    }
    // The same category, hand-made with its list in two fields.
    msw::TMapScheme n = OneScheme();
    n.extra.clear();
    // Field 3 at the top level is one generic category. It goes in as raw bytes because its list
    // is split over two fields.
    msw::AppendBytesField(n.extra, 3, body);
    // A POI category and its subcategory without ids read as 0, unlike the generic one.
    n.poiCategories.push_back(msw::TPoiCategory{std::nullopt, {std::nullopt}});
    ASSERT_TRUE(Load(msw::WriteMapScheme(n)));
    ASSERT_EQ(Data().m_PoiCategories.size(), 1u);
    ASSERT_EQ(Data().m_PoiCategories[0].m_Subcategories.size(), 1u);
    EXPECT_EQ(Data().m_PoiCategories[0].m_Id, 0u);
    EXPECT_EQ(Data().m_PoiCategories[0].m_Subcategories[0].m_Id, 0u);
    const pz::vector<unsigned short>& ids = Data().m_GenericCategories[0].m_MapPoiCategoryIds;
    // Fatal, because the three elements are indexed next. The ids are held in 16 bits; 300 checks
    // that more than the low byte survives.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 300);
    EXPECT_EQ(Data().m_GenericCategories[0].m_Id, kNone);
}

TEST_F(MapSchemeLoadTest, ListElementsStartFromTheirDefaultAsDecodedSoFar)
{
    msw::TMapScheme m = OneScheme();
    msw::TScheme& s = m.schemes[0];
    msw::TLabel def;
    def.icon = 7;
    def.iconSize = 4.5f;
    def.textColor = 0xFF222222u;
    def.textOuterColor = 0x80FFFFFFu;
    def.textSize = 3.0f;
    s.defPoi = def;
    msw::TLabel onlyId;
    // Sets the id and nothing else, so the icon, sizes and colours expected for 42 can only come
    // from the default label.
    onlyId.id = 42;
    s.pois.push_back(onlyId);
    msw::TLabel ownColour;
    ownColour.id = 43;
    // One field of its own replaces just that field: the colour is this one, while the icon is
    // still the default's 7.
    ownColour.textColor = 0xFF0000FFu;
    s.pois.push_back(ownColour);
    // A city element before its default starts from the built-in defaults; one after, from it.
    std::string early, late, defCity;
    msw::AppendVarintField(early, 1, 1);
    // In the scheme, field 4 is a city element and field 3 the default city label. The order of
    // the bytes is element 1, default with icon 9, element 2, so the first keeps no icon and the
    // second gets 9. A default is copied when an element begins; it is not applied to the list
    // afterwards.
    msw::AppendBytesField(s.extra, 4, early);
    std::string icon;
    msw::AppendVarintField(icon, 1, 9);
    msw::AppendBytesField(defCity, 1, icon);
    msw::AppendBytesField(s.extra, 3, defCity);
    msw::AppendVarintField(late, 1, 2);
    msw::AppendBytesField(s.extra, 4, late);
    ASSERT_TRUE(Load(msw::WriteMapScheme(m)));
    const TData::TScheme& t = Data().m_Schemes[0];
    ASSERT_EQ(t.m_PoiLabelInfos.size(), 2u);
    const TData::TLabelInfo& a = t.m_PoiLabelInfos[0];
    EXPECT_EQ(a.m_Id, 42u);
    // The file has no blob section, so the end step adds 0 and the reference is still the 7 that
    // was written.
    EXPECT_EQ(a.m_IconRef, 7u);
    EXPECT_EQ(a.m_IconSize, 4.5f);
    EXPECT_EQ(a.m_TextColor, 0xFF222222u);
    EXPECT_EQ(a.m_TextOuterColor, 0x80FFFFFFu);
    EXPECT_EQ(a.m_TextSize, 3.0f);
    EXPECT_EQ(t.m_PoiLabelInfos[1].m_TextColor, 0xFF0000FFu);
    EXPECT_EQ(t.m_PoiLabelInfos[1].m_IconRef, 7u);
    ASSERT_EQ(t.m_CityLabelInfos.size(), 2u);
    EXPECT_EQ(t.m_CityLabelInfos[0].m_Id, 1u);
    EXPECT_EQ(t.m_CityLabelInfos[0].m_IconRef, kNone);
    EXPECT_EQ(t.m_CityLabelInfos[1].m_Id, 2u);
    EXPECT_EQ(t.m_CityLabelInfos[1].m_IconRef, 9u);
}

std::string VectorIcon()
{
    qortest::CvgWriter icon;
    icon.FillRect(0, 0, 16, 16, 0xFF336699u);
    const qortest::CvgWriter::Bytes bytes = icon.Image();
    return std::string(bytes.begin(), bytes.end());
}

std::string PngImage()
{
    QImage image(8, 4, QImage::Format_ARGB32);
    image.fill(QColor(200, 200, 200, 255));
    // Declared before the buffer that writes into it, so it outlives the buffer. The result is
    // copied with an explicit length because PNG data contains zero bytes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Blob references become file offsets: written relative to the blob section, read absolute.
TEST_F(MapSchemeLoadTest, EndStepRebasesAndSorts)
{
    // Without a blob section the base is 0, so references must come through unchanged; sorting
    // happens in both rounds.
    for (const bool withBlobs : {true, false}) {
        msw::TMapScheme m = OneScheme();
        msw::TScheme& s = m.schemes[0];
        msw::TLabel def;
        def.icon = 0;
        s.defPoi = def;
        s.defCity = msw::TLabel();
        s.defCity->icon = 0xFFFFFFF0u; // wraps modulo 2^32
        // Out of order, with 5 twice and an id with the top bit set. Expected is 1, 5, 5,
        // 0x80000000: compared as signed numbers the last would come first, and both records of 5
        // must stay.
        for (uint32_t id : {0x80000000u, 5u, 1u, 5u}) {
            msw::TLabel l;
            l.id = id;
            // Record 1 has an explicit "no icon" although the default label has one. It neither
            // inherits the default's icon nor has the base added, which would turn "none" into a
            // seemingly valid offset.
            l.icon = id == 1u ? kNone : 3u;
            s.pois.push_back(l);
            s.cities.push_back(l);
            s.chains.push_back({id, 3u});
            s.symbols.push_back({id, kNone});
        }
        // Categories and subcategories are not sorted: 9 stays ahead of 2, and 3 ahead of 1. The
        // translated strings are assigned by position, so a reordering here would give names to
        // the wrong records.
        m.poiCategories = {{9u, {3u, 1u}}, {2u, {}}};
        m.genericCategories.push_back({5u, {}, 1001u});
        m.genericCategories.push_back({kNone, {}, 1000u});
        // An icon in vector graphics and a texture image in PNG.
        const std::vector<std::string> blobs = {VectorIcon(), PngImage()};
        const uint32_t png = msw::BlobReference(blobs, 1);
        // Sorted by byte value, so "Zeta" comes first ('Z' is 0x5A, 'l' is 0x6C) and
        // "links_no_caps" precedes "links_round_caps". The image references have to move along
        // with their ids.
        m.textures = {{std::string("links_round_caps"), 2u}, {std::string("Zeta"), png}, {std::string("links_no_caps"), 0u}};
        if (withBlobs)
            m.blobs = blobs;
        const std::string file = msw::WriteMapScheme(m);
        ASSERT_TRUE(Load(file));
        // The blob section is written last: its content ends before the end key.
        const uint32_t base = withBlobs ? uint32_t(file.size() - 1 - msw::BlobReference(blobs, 2)) : 0u;
        const TData::TScheme& t = Data().m_Schemes[0];
        // The base is the file offset of the section's content. With a file of 500 bytes and 120
        // bytes of blobs it is 500 - 1 - 120 = 379: the blobs fill 379 to 498 and the end key is
        // at 499. Reference 0 thus becomes the base itself.
        EXPECT_EQ(t.m_DefPoiLabelInfo.m_IconRef, base);
        EXPECT_EQ(t.m_DefCityLabelInfo.m_IconRef, uint32_t(0xFFFFFFF0u + base));
        const std::vector<uint32_t> sorted = {1u, 5u, 5u, 0x80000000u};
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(t.m_PoiLabelInfos[k].m_Id, sorted[k]);
            EXPECT_EQ(t.m_CityLabelInfos[k].m_Id, sorted[k]);
            EXPECT_EQ(t.m_ChainInfos[k].m_Id, sorted[k]);
            EXPECT_EQ(t.m_SymbolInfos[k].m_Id, sorted[k]);
            EXPECT_EQ(t.m_PoiLabelInfos[k].m_IconRef, sorted[k] == 1u ? kNone : 3u + base);
            EXPECT_EQ(t.m_ChainInfos[k].m_IconRef, 3u + base);
            EXPECT_EQ(t.m_SymbolInfos[k].m_IconRef, kNone);
        }
        EXPECT_EQ(Data().m_PoiCategories[0].m_Id, 9u);
        EXPECT_EQ(Data().m_PoiCategories[0].m_Subcategories[0].m_Id, 3u);
        EXPECT_EQ(Data().m_PoiCategories[1].m_Id, 2u);
        EXPECT_EQ(Data().m_GenericCategories[0].m_Id, 1001u);
        EXPECT_EQ(Data().m_GenericCategories[0].m_IconRef, 5u + base);
        EXPECT_EQ(Data().m_GenericCategories[1].m_IconRef, kNone);
        ASSERT_EQ(Data().m_Textures.size(), 3u);
        EXPECT_STREQ(Data().m_Textures[0].m_Id.GetString(), "Zeta");
        EXPECT_STREQ(Data().m_Textures[1].m_Id.GetString(), "links_no_caps");
        EXPECT_STREQ(Data().m_Textures[2].m_Id.GetString(), "links_round_caps");
        EXPECT_EQ(Data().m_Textures[0].m_ImageRef, png + base);
        if (withBlobs) {
            // The references point at the blobs' length varints.
            std::string length;
            msw::AppendVarint(length, blobs[1].size());
            // A reference leads to the length varint with the blob's bytes right behind it.
            // Comparing both shows that the rebased offset is exact and not merely somewhere
            // inside the section.
            EXPECT_EQ(file.substr(Data().m_Textures[0].m_ImageRef, length.size() + blobs[1].size()), length + blobs[1]);
            length.clear();
            msw::AppendVarint(length, blobs[0].size());
            EXPECT_EQ(file.substr(t.m_DefPoiLabelInfo.m_IconRef, length.size() + blobs[0].size()), length + blobs[0]);
        }
    }
}

// A file of the built-in's shape, written and loaded: counts and the section's place.
TEST_F(MapSchemeLoadTest, BuiltInShapeLoads)
{
    const std::string file = msw::WriteMapScheme(msw::GenerateBuiltInShape());
    ASSERT_TRUE(Load(file));
    ASSERT_EQ(Data().m_Schemes.size(), 1u);
    const TData::TScheme& s = Data().m_Schemes[0];
    EXPECT_EQ(s.m_CityLabelInfos.size(), 8u);
    EXPECT_EQ(s.m_PoiLabelInfos.size(), 275u);
    EXPECT_EQ(s.m_ChainInfos.size(), 13u);
    EXPECT_EQ(s.m_SymbolInfos.size(), 25u);
    EXPECT_EQ(Data().m_PoiCategories.size(), 275u);
    // A single category holds 103 subcategories, so the position in the list is checked together
    // with the nested count.
    EXPECT_EQ(Data().m_PoiCategories[126].m_Subcategories.size(), 103u);
    EXPECT_EQ(Data().m_GenericCategories.size(), 22u);
    EXPECT_EQ(Data().m_Textures.size(), 6u);
    EXPECT_GT(Data().m_Translations.m_size, 0u);
    // The offset is widened before the addition, as a 32-bit sum could wrap and pass. The end lies
    // strictly inside the file because at least the group's end key follows.
    EXPECT_LT(uint64_t(Data().m_Translations.m_offset) + Data().m_Translations.m_size, file.size());
}

// The writer's round trip over the built-in's shape: the description written, loaded by the
// engine, and read back by the writer gives the same JSON; so does the golden file.
TEST_F(MapSchemeLoadTest, WriterRoundTripOfTheBuiltInShape)
{
    const std::string json = msw::MapSchemeToJson(msw::GenerateBuiltInShape());
    msw::TMapScheme description;
    std::string error;
    ASSERT_TRUE(msw::MapSchemeFromJson(json, description, error)) << error;
    const std::string file = msw::WriteMapScheme(description);
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(Data().m_PoiCategories.size(), 275u);
    std::string dumped;
    ASSERT_TRUE(msw::DumpMapScheme(file, dumped, error)) << error;
    // Equal text means that nothing was lost or reordered on the way from JSON through the
    // description and the bytes back to JSON.
    EXPECT_EQ(dumped, json);
    ASSERT_TRUE(msw::DumpMapScheme(Golden(), dumped, error)) << error;
    EXPECT_EQ(dumped, R"({"genericCategories":[],"poiCategories":[],"schemes":[{"chains":[],"cities":[],"id":"d",)"
                      R"("pois":[],"symbols":[]}],"textures":[]})");
    // The writer's reader refuses what its tables do not hold.
    msw::TMapScheme odd = OneScheme();
    // The engine skips an unknown field 9 in a scheme, as the acceptance test shows, but the dump
    // fails on it: a dump that dropped the field would no longer describe the file.
    msw::AppendVarintField(odd.schemes[0].extra, 9, 1);
    EXPECT_FALSE(msw::DumpMapScheme(msw::WriteMapScheme(odd), dumped, error));
    EXPECT_FALSE(msw::DumpMapScheme(file.substr(0, file.size() / 2), dumped, error));
}

// The language records of a section, each block one distinct text per string.
msw::TMapScheme WithLanguages(const std::vector<std::string>& codes)
{
    msw::TMapScheme m = OneScheme();
    // One category with one subcategory, and one generic category, besides the scheme. That is why
    // each language has seven strings: the scheme's name, then a name and a synonym for each of
    // the three.
    m.poiCategories.push_back({0u, {1u}});
    m.genericCategories.push_back({kNone, {}, 1000u});
    std::vector<msw::TLanguage> languages;
    for (const std::string& code : codes) {
        msw::TLanguage l;
        l.code = code;
        l.strings = {code + " scheme", code + " cat", code + " syn", code + " sub", code + " subsyn", code + " gen",
                     code + " gensyn"};
        languages.push_back(l);
    }
    m.translations = languages;
    return m;
}

// The temporary narrow string lives until the end of the return statement, and the characters are
// copied into the result before that.
std::string U8(const pz::StringW& s) { return pz::StringA(s).GetString(); }

class MapSchemeTranslationsTest : public MapSchemeLoadTest {
protected:
    // The scheme name after choosing and loading for the request; "<none>" when nothing is chosen.
    std::string Chosen(const char* request)
    {
        // The decoder writes the names into the loaded data, which the accessor hands out as
        // const. The names change in place, so a later call on the same data replaces those of an
        // earlier one.
        TData& data = const_cast<TData&>(Data());
        TData::TTranslationsDecoder decoder(data, Code(request));
        // Choosing comes first, since it selects the record whose block Load then decodes. Load is
        // not called when no record was chosen.
        if (!decoder.Choose())
            return "<none>";
        EXPECT_TRUE(decoder.Load());
        return U8(data.m_Schemes[0].m_Name);
    }
};

TEST_F(MapSchemeTranslationsTest, HighestScoreWinsAndTheEarliestOfEqualScores)
{
    ASSERT_TRUE(Load(msw::WriteMapScheme(WithLanguages({"deu", "eng", "eng-USA", "fra"}))));
    EXPECT_EQ(Chosen("fra"), "fra scheme");
    // "eng" and "eng-USA" are records of their own, which an English request scores apart.
    EXPECT_EQ(Chosen("eng-USA"), "eng-USA scheme");
    EXPECT_EQ(Chosen("eng"), "eng scheme");
    // Records that score alike: the earliest is taken.
    msw::TMapScheme twice = WithLanguages({"deu", "eng", "eng"});
    (*twice.translations)[2].strings[0] = "later";
    ASSERT_TRUE(Load(msw::WriteMapScheme(twice)));
    // Records 1 and 2 have the same code. The text "later" belongs to record 2 and must not
    // appear, so an equal score does not replace the choice already made.
    EXPECT_EQ(Chosen("eng"), "eng scheme");
    (*twice.translations)[1].strings[0] = "earlier";
    ASSERT_TRUE(Load(msw::WriteMapScheme(twice)));
    EXPECT_EQ(Chosen("eng"), "earlier");
    // Nobody scores above 0.
    ASSERT_EQ(Code("qaa").MatchCostISO(Code("deu")), 0);
    ASSERT_TRUE(Load(msw::WriteMapScheme(WithLanguages({"deu"}))));
    // A score has to be above 0 to count. The only record scores exactly 0 here, so nothing is
    // chosen, not even as a last resort.
    EXPECT_EQ(Chosen("qaa"), "<none>");
}

// The expected order goes depth first: scheme, category name and synonym, its subcategory's name
// and synonym, then the generic category. Each text is different, so a shift by one position
// shows.
TEST_F(MapSchemeTranslationsTest, StringsFollowTheRecordOrder)
{
    ASSERT_TRUE(Load(msw::WriteMapScheme(WithLanguages({"eng"}))));
    ASSERT_EQ(Chosen("eng"), "eng scheme");
    EXPECT_EQ(U8(Data().m_PoiCategories[0].m_Name), "eng cat");
    EXPECT_EQ(U8(Data().m_PoiCategories[0].m_Synonym), "eng syn");
    EXPECT_EQ(U8(Data().m_PoiCategories[0].m_Subcategories[0].m_Name), "eng sub");
    EXPECT_EQ(U8(Data().m_PoiCategories[0].m_Subcategories[0].m_Synonym), "eng subsyn");
    EXPECT_EQ(U8(Data().m_GenericCategories[0].m_Name), "eng gen");
    EXPECT_EQ(U8(Data().m_GenericCategories[0].m_Synonym), "eng gensyn");
    // A short block leaves the remaining names empty.
    msw::TMapScheme m = WithLanguages({"eng"});
    (*m.translations)[0].strings.resize(2);
    ASSERT_TRUE(Load(msw::WriteMapScheme(m)));
    ASSERT_EQ(Chosen("eng"), "eng scheme");
    // Only two strings are left in the block, which cover the scheme's name and the category's
    // name. Running out of strings is not an error: the load succeeds and the synonyms read as
    // empty.
    EXPECT_EQ(U8(Data().m_PoiCategories[0].m_Name), "eng cat");
    EXPECT_EQ(U8(Data().m_PoiCategories[0].m_Synonym), "");
    EXPECT_EQ(U8(Data().m_GenericCategories[0].m_Synonym), "");
}

TEST_F(MapSchemeTranslationsTest, TheLengthHintIsTheLastRecords)
{
    msw::TMapScheme m = WithLanguages({"eng", "deu"});
    (*m.translations)[0].lengthHint = 1000;
    (*m.translations)[1].lengthHint = 3;
    ASSERT_TRUE(Load(msw::WriteMapScheme(m)));
    TData& data = const_cast<TData&>(Data());
    TData::TTranslationsDecoder decoder(data, Code("eng"));
    ASSERT_TRUE(decoder.Choose());
    // The chosen record is the first, whose own hint is 1000, yet the value is 3 from the last
    // record. The hint thus serves only as a size estimate: "eng scheme" has ten characters and is
    // read whole below.
    EXPECT_EQ(decoder.m_LengthHint, 3u);
    // Strings longer than a wrong hint are still read whole.
    ASSERT_TRUE(decoder.Load());
    EXPECT_EQ(U8(data.m_Schemes[0].m_Name), "eng scheme");
}

TEST_F(MapSchemeTranslationsTest, SectionsThatChooseNothing)
{
    // No section, an empty one, a corrupt block.
    msw::TMapScheme none = OneScheme();
    ASSERT_TRUE(Load(msw::WriteMapScheme(none)));
    EXPECT_EQ(Chosen("eng"), "<none>");
    msw::TMapScheme corrupt = WithLanguages({"eng"});
    (*corrupt.translations)[0].rawBlock = std::string("\xFF\xFF\xFF", 3);
    ASSERT_TRUE(Load(msw::WriteMapScheme(corrupt)));
    TData& data = const_cast<TData&>(Data());
    TData::TTranslationsDecoder decoder(data, Code("eng"));
    // Choosing succeeds although the block is corrupt, as the record itself can be read. The
    // damage only shows when Load decodes the block, so callers have to check both results.
    ASSERT_TRUE(decoder.Choose());
    EXPECT_FALSE(decoder.Load());
}

} // namespace MapSchemeLoad_test
} // namespace
