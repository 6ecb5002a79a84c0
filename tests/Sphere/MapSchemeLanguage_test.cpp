// Language selection and cloning of the map scheme resource: the order in which a block's strings
// fill the names, the choice of the record, the failures that change no name, and the clone that
// shares the file but not the records.
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Sphere/MapSchemeData.h>
#include <support/CaptureLog.h>
#include <support/MapSchemeFixture.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapSchemeLanguage_test {

using mapcustomization::CMapSchemeResource;
using TData = CMapSchemeResource::TData;
namespace msw = mapschemewriter;

constexpr uint32_t kNone = 0xFFFFFFFFu;
const char* const kErrorLine = "<DBTools><";
const char* const kErrorText = "> Error loading map scheme resource translations";
// Two schemes; POI category 10 with subcategories 11 and 12, POI category 20 without; two generic
// categories: 14 names and synonyms.
constexpr size_t kTargets = 14;

pz::TLanguageCode Code(const char* text) { return pz::TLanguageCode(text, pz::TLanguageCode::eNormalizeResource); }

// Each string carries its record's code and its own index, so a name such as "deu 3" shows both
// which record was chosen and which string landed there. A `strings` other than kTargets gives a
// block that is too short or too long for the targets.
msw::TLanguage Language(const std::string& code, size_t strings = kTargets)
{
    msw::TLanguage l;
    l.code = code;
    for (size_t k = 0; k < strings; ++k)
        l.strings.push_back(code + " " + std::to_string(k));
    return l;
}

// The counts here must stay in step with kTargets, and the order in step with Names. Passing an
// empty list still sets `translations`, so a test that wants no section has to reset it
// afterwards.
msw::TMapScheme Described(const std::vector<msw::TLanguage>& languages)
{
    msw::TMapScheme m;
    m.schemes.resize(2);
    m.schemes[0].id = std::string("day");
    m.schemes[1].id = std::string("night");
    m.poiCategories.push_back({10u, {11u, 12u}});
    m.poiCategories.push_back({20u, {}});
    m.genericCategories.push_back({kNone, {10}, 1000u});
    m.genericCategories.push_back({kNone, {20}, 1001u});
    m.translations = languages;
    return m;
}

std::string U8(const pz::StringW& s) { return pz::StringA(s).GetString(); }

// Every name target in block order.
std::vector<std::string> Names(const CMapSchemeResource& resource)
{
    // With the records from Described, the slots are 0 and 1 for the schemes, 2 to 7 for category
    // 10 and its two subcategories, 8 and 9 for category 20, and 10 to 13 for the two generic
    // categories. A category's own name and synonym come before those of its subcategories.
    std::vector<std::string> out;
    for (unsigned k = 0; k < resource.GetSchemeCount(); ++k)
        out.push_back(U8(resource.GetScheme(k).GetName()));
    for (unsigned k = 0; k < resource.GetPoiCategoriesCount(); ++k) {
        const mapcustomization::CPoiCategory& category = resource.GetPoiCategory(k);
        out.push_back(U8(category.GetName()));
        out.push_back(U8(category.GetSynonym()));
        for (unsigned s = 0; s < category.GetSubcategoriesCount(); ++s) {
            out.push_back(U8(category.GetSubcategory(s).GetName()));
            out.push_back(U8(category.GetSubcategory(s).GetSynonym()));
        }
    }
    for (unsigned k = 0; k < resource.GetGenericPoiCategoriesCount(); ++k) {
        out.push_back(U8(resource.GetGenericPoiCategory(k).GetName()));
        out.push_back(U8(resource.GetGenericPoiCategory(k).GetSynonym()));
    }
    return out;
}

// The result has kTargets entries whatever `strings` is. Expected("deu", 5) gives "deu 0" to "deu
// 4" and nine empty strings, while kTargets + 3 gives the same list as kTargets because the
// surplus strings have no slot.
std::vector<std::string> Expected(const std::string& code, size_t strings = kTargets)
{
    std::vector<std::string> out;
    for (size_t k = 0; k < kTargets; ++k)
        out.push_back(k < strings ? code + " " + std::to_string(k) : std::string());
    return out;
}

// Exactly one line, level E: "<DBTools><" + the function + kErrorText, nothing before or after.
testing::AssertionResult OneErrorLine(const qortest::ScopedCaptureLog& log)
{
    const std::vector<qortest::LogLine> lines = log.Matching(kErrorText);
    if (lines.size() != 1)
        return testing::AssertionFailure() << lines.size() << " error lines";
    const std::string message = qortest::LoggedMessage(lines[0]);
    const std::string head = kErrorLine, tail = kErrorText;
    // The size test is strict so that something must stand between head and tail, and it also
    // keeps the subtraction in the tail comparison from wrapping around.
    const bool framed = message.size() > head.size() + tail.size() && message.compare(0, head.size(), head) == 0 &&
                        message.compare(message.size() - tail.size(), tail.size(), tail) == 0;
    // The function name must begin before the tail does. When it is absent, find returns npos,
    // which is larger than any such position, so that case is rejected by the same comparison.
    if (lines[0].level != pz::Log::eError || !framed ||
        message.find("SelectLanguage", head.size()) >= message.size() - tail.size())
        return testing::AssertionFailure() << "level " << int(lines[0].level) << ": " << message;
    return testing::AssertionSuccess();
}

class MapSchemeLanguageTest : public qortest::MapSchemeFixture {
protected:
    // Tests call this repeatedly on one object, and each load starts again with empty names. The
    // result says nothing about the translations: a file with a broken section still loads, and
    // the error shows up at SelectLanguage.
    bool Load(const std::string& bytes) { return m_Resource->Init(SchemeFile(bytes).c_str()); }
    // The resource lives while the platform does: its blocks come from the platform's heap.
    void SetUp() override
    {
        qortest::MapSchemeFixture::SetUp();
        m_Resource = std::make_unique<CMapSchemeResource>();
    }
    void TearDown() override
    {
        m_Resource.reset();
        qortest::MapSchemeFixture::TearDown();
    }
    std::unique_ptr<CMapSchemeResource> m_Resource;
};

TEST_F(MapSchemeLanguageTest, StringsFillTheTargetsInOrder)
{
    const struct {
        size_t strings;
        const char* what;
    } cases[] = {{kTargets, "one per target"}, {5, "fewer: the rest empty"}, {kTargets + 3, "more: ignored"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Load(msw::WriteMapScheme(Described({Language("deu", c.strings), Language("fra")})))) << c.what;
        // Loading alone fills no name, so the names checked after this come from the selection.
        EXPECT_EQ(Names(*m_Resource), std::vector<std::string>(kTargets)) << c.what;
        ASSERT_TRUE(m_Resource->SelectLanguage(Code("deu"))) << c.what;
        EXPECT_EQ(Names(*m_Resource), Expected("deu", c.strings)) << c.what;
        // A second selection replaces every name.
        ASSERT_TRUE(m_Resource->SelectLanguage(Code("fra"))) << c.what;
        // In the case with five strings, slots 5 to 13 go from empty to filled here. In the
        // others, the old names have to be overwritten.
        EXPECT_EQ(Names(*m_Resource), Expected("fra")) << c.what;
    }
    // UTF-8 strings become UTF-16 names.
    msw::TLanguage utf8 = Language("deu");
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // \x9F escape.
    utf8.strings[0] = "Stra\xC3\x9F" "e";
    ASSERT_TRUE(Load(msw::WriteMapScheme(Described({utf8}))));
    ASSERT_TRUE(m_Resource->SelectLanguage(Code("deu")));
    EXPECT_EQ(m_Resource->GetScheme(0).GetName().Compare(u"Stra\u00DFe"), 0);
}

TEST_F(MapSchemeLanguageTest, TheEarliestOfEqualScoresAndTheLastRecordsHint)
{
    // A request that scores both records alike: English of an unknown country.
    const char* const request = "eng-ZZZ";
    // These two checks guard the premise of the test. The score must be above 0, since 0 means no
    // match, and it must be equal for both records, or the choice would not be a tie.
    ASSERT_GT(Code(request).MatchCostISO(Code("eng")), 0);
    ASSERT_EQ(Code(request).MatchCostISO(Code("eng")), Code(request).MatchCostISO(Code("eng-USA")));
    ASSERT_TRUE(Load(msw::WriteMapScheme(Described({Language("eng"), Language("eng-USA")}))));
    ASSERT_TRUE(m_Resource->SelectLanguage(Code(request)));
    // Had the later record won the tie, the names would read "eng-USA 0" and so on.
    EXPECT_EQ(Names(*m_Resource), Expected("eng"));
    // The scratch string is sized from the last record's hint, whichever record is chosen.
    std::vector<msw::TLanguage> hints = {Language("eng"), Language("deu")};
    // The chosen record "eng" carries the huge hint and the last record a tiny one, and selection
    // succeeds. The hint of 2 is also shorter than "eng 0", so a small hint does not cut strings
    // short.
    hints[0].lengthHint = 0x1000000u;
    hints[1].lengthHint = 2;
    ASSERT_TRUE(Load(msw::WriteMapScheme(Described(hints))));
    EXPECT_TRUE(m_Resource->SelectLanguage(Code("eng")));
    EXPECT_EQ(Names(*m_Resource), Expected("eng"));
    // The hints are now swapped. "eng" is still the best match and its own hint is small, yet
    // selection fails because the last record's hint is the one used.
    hints[0].lengthHint = 2;
    hints[1].lengthHint = 0x1000000u;
    ASSERT_TRUE(Load(msw::WriteMapScheme(Described(hints))));
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_Resource->SelectLanguage(Code("eng")));
    EXPECT_TRUE(OneErrorLine(log));
}

// Wraps the content as length-delimited field 5. The length is computed from the content, so the
// outer field stays well formed even when the content is damaged.
std::string Section(const std::string& content)
{
    std::string field;
    msw::AppendBytesField(field, 5, content);
    return field;
}

// A file whose translations section is content exactly.
std::string WithSection(const std::string& content)
{
    msw::TMapScheme m = Described({});
    // The section must come from `extra` alone, so the writer's own translations are switched off
    // first.
    m.translations.reset();
    m.extra = Section(content);
    return msw::WriteMapScheme(m);
}

// One record typed out: group key 03, code "eng" (field 1), a stored raw-deflate block of "a\0b\0"
// (field 2), length hint 1 (field 3), end-group key 04.
TEST_F(MapSchemeLanguageTest, ATypedSectionReadsAndWritesTheSameBytes)
{
    // A stored deflate block: 01 marks it final and uncompressed, 04 00 is the length 4 in
    // little-endian order, and FB FF is its complement. Five header bytes and four data bytes make
    // 9. The length is passed explicitly because the data holds zero bytes, which would end a C
    // string early.
    const std::string block("\x01\x04\x00\xFB\xFF" "a\0b\0", 9);
    // A key byte is the field number times 8 plus the wire type: 0A is field 1 with type 2, 12 is
    // field 2 with type 2, and 18 is field 3 with type 0. The group keys 03 and 04 are therefore
    // field 0 with types 3 and 4. The 09 after 12 is the block's size.
    const std::string section = std::string("\x03\x0A\x03" "eng" "\x12\x09", 8) + block + std::string("\x18\x01\x04", 3);
    msw::TLanguage eng;
    eng.code = "eng";
    eng.rawBlock = block;
    eng.lengthHint = 1;
    // Comparing the writer with hand-typed bytes matters because the other tests build their input
    // with it. Without this, a mistake shared by writer and reader could go unnoticed.
    EXPECT_EQ(msw::TranslationsSection({eng}), section);
    ASSERT_TRUE(Load(WithSection(section)));
    ASSERT_TRUE(m_Resource->SelectLanguage(Code("eng")));
    // The block holds two strings for 14 targets, so the remaining 12 names are empty.
    std::vector<std::string> expected(kTargets);
    expected[0] = "a";
    expected[1] = "b";
    EXPECT_EQ(Names(*m_Resource), expected);
    // The same block in zlib framing (78 01, adler32 after it) is not raw deflate.
    const std::string zlib = std::string("\x78\x01", 2) + block + std::string("\x02\x4C\x00\xC4", 4);
    ASSERT_TRUE(Load(WithSection(std::string("\x03\x0A\x03" "eng" "\x12\x0F", 8) + zlib + std::string("\x18\x01\x04", 3))));
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_Resource->SelectLanguage(Code("eng")));
    EXPECT_TRUE(OneErrorLine(log));
    EXPECT_EQ(Names(*m_Resource), std::vector<std::string>(kTargets));
}

TEST_F(MapSchemeLanguageTest, FailuresLogOneLineAndChangeNoName)
{
    // The cases below damage this valid section in two ways. Replacing its first byte with 0B
    // turns the start key into field 1 with type 3. Cutting it in half leaves an outer length that
    // matches, because WithSection computes it anew, so it is a field inside that runs past the
    // end.
    const std::string good = msw::TranslationsSection({Language("eng")});
    // The start and end keys are right, but field 1, the code, is written as a number instead of
    // as length-delimited bytes.
    std::string wrongWireType;
    msw::AppendKey(wrongWireType, 0, 3);
    msw::AppendVarintField(wrongWireType, 1, 7);
    msw::AppendKey(wrongWireType, 0, 4);
    msw::TMapScheme noSection = Described({});
    noSection.translations.reset();
    std::vector<msw::TLanguage> emptyBlock = {Language("eng")};
    emptyBlock[0].rawBlock = std::string();
    std::vector<msw::TLanguage> hugeHint = {Language("eng")};
    hugeHint[0].lengthHint = 0x1000000u;
    std::vector<msw::TLanguage> corrupt = {Language("eng")};
    // The low three bits of the first byte are all set, which means a final block of type 3.
    // Deflate reserves that type, so inflating fails at once.
    corrupt[0].rawBlock = std::string("\xFF\xFF\xFF", 3);
    // Zero bytes are empty strings: without a bound on the inflated size these would be taken.
    std::vector<msw::TLanguage> oversized = {Language("eng")};
    // The size is 16 * 1048576 + 1 = 16777217 bytes, one more than 16 MiB. Equal bytes deflate
    // very well, so the file itself stays small.
    oversized[0].rawBlock = msw::Deflate(std::string((16u << 20) + 1, '\0'));
    // With no hint to go by, the failure must come from the inflated size and not from sizing the
    // scratch string.
    oversized[0].lengthHint = 0;
    const std::string goodFile = msw::WriteMapScheme(Described({Language("eng")}));
    const struct {
        std::string file;
        const char* request;
        const char* what;
        // Run after loading, before the selection.
        std::function<void(const std::string& path)> damage;
    } cases[] = {
        {msw::WriteMapScheme(noSection), "eng", "no translations section", nullptr},
        {WithSection(std::string("\x0B") + good.substr(1)), "eng", "wrong start key", nullptr},
        {WithSection(wrongWireType), "eng", "a field of another wire type", nullptr},
        {WithSection(good.substr(0, good.size() / 2)), "eng", "a field past the section's end", nullptr},
        {goodFile, "qaa", "no record scores above 0", nullptr},
        {msw::WriteMapScheme(Described(emptyBlock)), "eng", "an empty block", nullptr},
        {msw::WriteMapScheme(Described(hugeHint)), "eng", "a hint beyond a string's capacity", nullptr},
        {msw::WriteMapScheme(Described(corrupt)), "eng", "a block that does not inflate", nullptr},
        {msw::WriteMapScheme(Described(oversized)), "eng", "a block beyond 16 MiB", nullptr},
        {goodFile, "eng", "a field past the section's end: the file cut short",
         [&goodFile](const std::string& path) { qortest::WriteText(path, goodFile.substr(0, goodFile.size() - 8)); }},
    };
    // The "qaa" case relies on this score being 0. If it were higher, the record would be chosen
    // and the case would test nothing.
    ASSERT_EQ(Code("qaa").MatchCostISO(Code("eng")), 0);
    for (const auto& c : cases) {
        // Loading has to succeed for each broken file, as the damage is meant to be found by the
        // selection.
        ASSERT_TRUE(Load(c.file)) << c.what;
        // The damage is done after loading because the section is read from the file again at
        // selection. Loading a file that was already cut would test another path.
        if (c.damage)
            c.damage(m_Dir / "MapScheme.proto");
        const std::vector<std::string> before = Names(*m_Resource);
        // Capturing starts after the load, so that the one line counted comes from the selection.
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_Resource->SelectLanguage(Code(c.request))) << c.what;
        EXPECT_TRUE(OneErrorLine(log)) << c.what;
        EXPECT_EQ(Names(*m_Resource), before) << c.what;
    }
    // A failure after a selection keeps its names.
    ASSERT_TRUE(Load(goodFile));
    ASSERT_TRUE(m_Resource->SelectLanguage(Code("eng")));
    EXPECT_FALSE(m_Resource->SelectLanguage(Code("qaa")));
    EXPECT_EQ(Names(*m_Resource), Expected("eng"));
}

// Drives the decoder's two steps by hand so that the file can change between them. In the table of
// failures above, the file is cut before the selection starts, so the choice already fails there
// and the block read is not reached.
TEST_F(MapSchemeLanguageTest, AChosenBlockCutFromTheFileIsNotRead)
{
    const std::string goodFile = msw::WriteMapScheme(Described({Language("eng")}));
    ASSERT_TRUE(Load(goodFile));
    ASSERT_TRUE(m_Resource->SelectLanguage(Code("eng")));
    // GetData gives const access, while the decoder writes names into the records and needs a
    // mutable reference.
    TData::TTranslationsDecoder decoder(const_cast<TData&>(*m_Resource->GetData()), Code("eng"));
    ASSERT_TRUE(decoder.Choose());
    // After the choice the file loses the block's last byte and all that follows.
    const int64 end = decoder.m_ChosenOffset + decoder.m_ChosenSize;
    ASSERT_LE(end, int64(goodFile.size()));
    qortest::WriteText(m_Dir / "MapScheme.proto", goodFile.substr(0, size_t(end - 1)));
    EXPECT_FALSE(decoder.Load());
    EXPECT_EQ(Names(*m_Resource), Expected("eng"));
}

class MapSchemeCloneTest : public qortest::MapSchemeFixture {};

TEST_F(MapSchemeCloneTest, TheCopyHasItsOwnRecordsAndNamesAndSharesTheFile)
{
    msw::TMapScheme m = Described({Language("deu"), Language("fra")});
    m.blobs = std::vector<std::string>{"ABC", "texture"};
    m.genericCategories[0].icon = msw::BlobReference(*m.blobs, 0);
    m.textures.push_back({std::string("t"), msw::BlobReference(*m.blobs, 1)});
    const pz::shared_ptr<CMapSchemeResource> source = LoadInstance(msw::WriteMapScheme(m));
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->SelectLanguage(Code("deu")));
    pz::shared_ptr<CMapSchemeResource> copy = source->Clone(Code("fra"));
    ASSERT_TRUE(copy);
    // The object, its data and its scheme array must each have a new address. The checks on ids
    // and sizes then show that the contents were really copied.
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(Names(*copy), Expected("fra"));
    EXPECT_EQ(Names(*source), Expected("deu"));
    const TData& from = *source->GetData();
    const TData& to = *copy->GetData();
    EXPECT_NE(&to, &from);
    // The file is compared by pointer: both objects hold the same open file. The copied section
    // offset and size let the clone find its own language in it.
    EXPECT_EQ(to.m_file.get(), from.m_file.get());
    EXPECT_EQ(to.m_Translations.m_offset, from.m_Translations.m_offset);
    EXPECT_EQ(to.m_Translations.m_size, from.m_Translations.m_size);
    ASSERT_EQ(to.m_Schemes.size(), 2u);
    EXPECT_NE(to.m_Schemes.data(), from.m_Schemes.data());
    EXPECT_STREQ(to.m_Schemes[1].m_Id.GetString(), "night");
    ASSERT_EQ(to.m_PoiCategories.size(), 2u);
    ASSERT_EQ(to.m_PoiCategories[0].m_Subcategories.size(), 2u);
    EXPECT_EQ(to.m_PoiCategories[0].m_Subcategories[1].m_Id, 12u);
    ASSERT_EQ(to.m_GenericCategories.size(), 2u);
    EXPECT_EQ(to.m_GenericCategories[1].m_MapPoiCategoryIds[0], 20u);
    ASSERT_EQ(to.m_Textures.size(), 1u);
    EXPECT_EQ(to.m_Textures[0].m_ImageRef, from.m_Textures[0].m_ImageRef);
    // The clone is not the instance; icons of either object's records read the one file.
    EXPECT_EQ(CMapSchemeResource::Instance(nullptr), source);
    const pz::Icon mine = copy->GetGenericPoiCategory(0).GetIcon();
    const pz::Icon theirs = source->GetGenericPoiCategory(0).GetIcon();
    EXPECT_EQ(mine.GetUuid(), theirs.GetUuid());
    EXPECT_TRUE(mine.IsValid());
    EXPECT_TRUE(theirs.IsValid());
    // Releasing the clone leaves the instance and the create callback in place.
    bool called = false;
    // The callback returns an empty pointer and records that it ran. If releasing the clone
    // cleared the instance, the next call would give this empty pointer instead of `source`; if it
    // cleared the callback, `called` would stay false at the end.
    CMapSchemeResource::SetCreateCallback([&called]() {
        called = true;
        return pz::shared_ptr<CMapSchemeResource>();
    });
    copy.reset();
    EXPECT_EQ(CMapSchemeResource::Instance(nullptr), source);
    EXPECT_EQ(Names(*source), Expected("deu"));
    // The local `source` still keeps the object alive, so the empty result that follows comes from
    // the cleared instance and the callback, not from the object's death.
    CMapSchemeResource::SetInstance(pz::shared_ptr<CMapSchemeResource>());
    EXPECT_FALSE(CMapSchemeResource::Instance(nullptr));
    EXPECT_TRUE(called);
}

TEST_F(MapSchemeCloneTest, ALanguageNoRecordMatchesGivesNothing)
{
    // A plain local object that is never made the instance can be cloned too. Clone selects the
    // language on the copy, so an unmatched code logs the selection error, yields an empty pointer
    // and leaves the source's names alone.
    CMapSchemeResource source;
    ASSERT_TRUE(source.Init(SchemeFile(msw::WriteMapScheme(Described({Language("deu")}))).c_str()));
    ASSERT_TRUE(source.SelectLanguage(Code("deu")));
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(source.Clone(Code("qaa")));
    EXPECT_TRUE(OneErrorLine(log));
    EXPECT_EQ(Names(source), Expected("deu"));
    // Nothing to copy from an object that has not loaded.
    EXPECT_FALSE(CMapSchemeResource().Clone(Code("deu")));
}

// Every list and string of a clone, in order: a copy that lost any of them differs.
std::vector<std::string> Content(const CMapSchemeResource& resource)
{
    // Starts from the names and adds ids and list sizes as tagged text. The tags keep equal
    // numbers from different lists apart, so a mismatch shows which list differs.
    std::vector<std::string> out = Names(resource);
    const TData& data = *resource.GetData();
    for (const TData::TScheme& scheme : data.m_Schemes) {
        out.push_back(scheme.m_Id.GetString());
        for (const auto* list : {&scheme.m_PoiLabelInfos, &scheme.m_CityLabelInfos})
            for (const TData::TLabelInfo& label : *list)
                out.push_back("label " + std::to_string(label.m_Id));
        for (const auto* list : {&scheme.m_ChainInfos, &scheme.m_SymbolInfos})
            for (const TData::TChainInfo& chain : *list)
                out.push_back("chain " + std::to_string(chain.m_Id));
    }
    for (const TData::TPoiCategory& category : data.m_PoiCategories) {
        out.push_back("poi " + std::to_string(category.m_Subcategories.size()));
        for (const TData::TPoiSubcategory& sub : category.m_Subcategories)
            out.push_back("sub " + std::to_string(sub.m_Id));
    }
    for (const TData::TGenericCategory& category : data.m_GenericCategories)
        for (unsigned short id : category.m_MapPoiCategoryIds)
            out.push_back("maps " + std::to_string(id));
    for (const TData::TTextureInfo& texture : data.m_Textures)
        out.push_back(texture.m_Id.GetString());
    return out;
}

// Each allocation of a clone refused in turn: the clone is whole or there is none.
TEST_F(MapSchemeCloneTest, ACopyShortOfMemoryGivesNothing)
{
    msw::TMapScheme m = Described({Language("deu"), Language("fra")});
    const auto label = [](uint32_t id) {
        msw::TLabel l;
        l.id = id;
        return l;
    };
    // Every list in both schemes gets an entry, since an empty list would need no memory and a
    // failure to copy it could not be seen.
    for (msw::TScheme& scheme : m.schemes) {
        scheme.pois = {label(1), label(2)};
        scheme.cities = {label(3)};
        scheme.chains = {msw::TChain{4u, kNone}};
        scheme.symbols = {msw::TChain{5u, kNone}};
    }
    m.blobs = std::vector<std::string>{"texture"};
    m.textures.push_back({std::string("t"), msw::BlobReference(*m.blobs, 0)});
    const pz::shared_ptr<CMapSchemeResource> source = LoadInstance(msw::WriteMapScheme(m));
    ASSERT_TRUE(source);
    // The source is set to the language the clones ask for, so one expected list serves for both.
    ASSERT_TRUE(source->SelectLanguage(Code("fra")));
    const std::vector<std::string> expected = Content(*source);
    unsigned whole = 0, refused = 0;
    // Pass k refuses the k-th allocation, and the loop ends on the first pass where nothing was
    // refused. If cloning took 30 allocations, passes 1 to 30 would each lose one and pass 31
    // would finish undisturbed.
    for (uint64 k = 1;; ++k) {
        qortest::ScopedCaptureLog log;
        pz::shared_ptr<CMapSchemeResource> copy;
        uint64 refusedNow = 0;
        {
            // The faults are confined to this block so that the comparison and the test's other
            // work run with a normal heap. The count has to be read before the guard goes out of
            // scope.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            copy = source->Clone(Code("fra"));
            refusedNow = faults.Refused();
        }
        // A refused allocation does not have to make the clone fail, but a clone that is returned
        // must be complete. A list silently left short would show up here.
        if (copy) {
            ++whole;
            EXPECT_EQ(Content(*copy), expected) << "allocation " << k;
        } else {
            ++refused;
        }
        if (refusedNow == 0) {
            EXPECT_TRUE(copy) << "allocation " << k;
            break;
        }
        // Bounds the loop in case refusals never stop.
        ASSERT_LT(k, 10000u);
    }
    // Guards against an empty success: more than ten passes must have ended without a clone, which
    // shows that the refusals really reached the copying. At least one whole clone is due from the
    // last pass.
    EXPECT_GT(refused, 10u);
    EXPECT_GE(whole, 1u);
    EXPECT_EQ(Content(*source), expected);
}

} // namespace MapSchemeLanguage_test
} // namespace
