// The location tokenizer: cutting a state or country code out of a stored location name, and the
// splitting of a map result's packed text into address fields, contact fields and a description
// through the engine's address and contact list.
#include "Platform/IO/FileTestUtil.h"
#include "Search/LocationTokenizerCases.h"
#include "support/PlatformFixture.h"
#include "support/TranslationsResource.h"
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/ContactInfoImpl.h>
#include <Search/LocationTokenizer.h>

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace LocationTokenizer_test {

class StoredName : public qortest::PlatformTest {};

// The temporary StringA lives until the end of the return statement, so its characters are copied
// into the std::string before it goes.
std::string Utf8(const pz::StringWBase& s) { return pz::StringA(s).GetPtr(); }
std::string Utf8(const char16_t* s) { return QString::fromUtf16(s).toStdString(); }

TEST_F(StoredName, ExtractNameCutsTheCodeOfItsKind)
{
    // The 'f' row expects the outer spaces trimmed but " IL" left in the name, and the 'x' row
    // expects its bracket kept. In both, the code stays "-".
    const struct {
        const char16_t* name;
        uint8 kind;
        const char* outName;
        const char* outCode; // "-": untouched
    } cases[] = {
        {u"Springfield IL", 'd', "Springfield", "IL"},
        {u"Springfield ILL", 'd', "Springfield ILL", "-"},
        {u"  Springfield IL", 'd', "Springfield", "IL"},
        {u"Springfield IL [USA]", 'd', "Springfield IL", "-"}, // the cut leaves the space last
        {u"Springfield IL[USA]", 'd', "Springfield", "IL"},
        {u" IL", 'd', "IL", "-"},                              // a space at position 0
        {u"[x] Springfield IL", 'd', "[x] Springfield", "IL"}, // "[" at 0 cuts nothing
        {u"Main [DEU]", 'e', "Main", "DEU"},
        {u"Main [DEU; x]", 'e', "Main", "DEU"},
        {u"Main [DE", 'e', "Main", "DE"},
        {u"[DEU] Main", 'e', "[DEU] Main", "-"},
        {u" Main ", 'e', "Main", "-"},
        {u"Main [DEU]", 'x', "Main [DEU]", "-"},
        {u" Springfield IL ", 'f', "Springfield IL", "-"},
    };
    for (const auto& c : cases) {
        // ExtractName edits the name in place, so each row works on its own copy, and the failure
        // messages rebuild the text from c.name.
        pz::StringW name(c.name);
        // Starting from "-" rather than empty tells a code that was left alone from one that was
        // set to empty.
        pz::StringW code(u"-");
        LocationTokenizer().ExtractName(name, code, c.kind);
        EXPECT_EQ(Utf8(name), c.outName) << Utf8(pz::StringW(c.name)) << " kind " << char(c.kind);
        EXPECT_EQ(Utf8(code), c.outCode) << Utf8(pz::StringW(c.name)) << " kind " << char(c.kind);
    }
}

// Turns results into the same "field=text" and "type:value:name" notation as the case table, so
// that a row is checked by plain string comparison.
class PackedText : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The strings object is released before the base fixture is torn down, not later with the
        // members.
        m_pStrings.reset();
        qortest::PlatformTest::TearDown();
    }
    // The translated strings, in English, with the given nearby-street format.
    CProtoStrings* Strings(const std::string& nearFormat = "Near %s")
    {
        const std::string path = m_Scratch / "Translations.proto";
        qortest::WriteTranslationsFile(path, qortest::TokenizerTexts(nearFormat));
        // Replaces the object of any earlier call, so a pointer returned before is no longer
        // valid. The fixture keeps ownership.
        m_pStrings.reset(new qortest::FileProtoStrings(path));
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. "eng" has to match the translation id that TokenizerTexts writes.
        EXPECT_TRUE(m_pStrings->SetCurrentLanguage(pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource)));
        return m_pStrings.get();
    }

    // The non-empty address fields as "field=text" joined by "|".
    static std::string Fields(const qorImpl::CAddressInfo& address)
    {
        std::string out;
        // Goes by ascending field number, so expected texts must list fields in that order,
        // whatever their order in the packed text. A field set to empty looks the same as one
        // never set.
        for (int f = 0; f < qor::AF_FieldCount; ++f) {
            const std::string text = Utf8(address.GetFieldName(qor::EAddressField(f)).GetData());
            if (!text.empty())
                out += (out.empty() ? "" : "|") + std::to_string(f) + "=" + text;
        }
        return out;
    }
    // The contact fields as "type:value:name" joined by "|".
    static std::string Fields(const qorImpl::CContactInfo& contact)
    {
        std::string out;
        // Keeps the list's own order and also shows empty values: "3::Ext:" is type 3 with no
        // value and the name "Ext:". Order is therefore part of the check.
        for (int i = 0; i < contact.GetFieldsCount(); ++i)
            out += (i ? "|" : "") + std::to_string(int(contact.GetFieldType(i))) + ":" +
                   Utf8(contact.GetFieldValue(i).GetData()) + ":" + Utf8(contact.GetFieldName(i).GetData());
        return out;
    }

    // Declared before m_pStrings and so destroyed after it: the scratch folder outlives the object
    // that was opened on a file in it.
    qortest::FileScratch m_Scratch;
    std::unique_ptr<qortest::FileProtoStrings> m_pStrings;
};

// A contact list the result already had: field 0 is not a telephone.
void OldContacts(qorImpl::CContactInfo& contact)
{
    // The order matters: rows that expect only "1:old@:E" show the entry at index 0 dropped and
    // the one at index 1 kept, while kind 8 expects both.
    contact.AddField(qor::CIFT_Web, u"old-web", u"W");
    contact.AddField(qor::CIFT_Email, u"old@", u"E");
}

TEST_F(PackedText, TokenizeSplitsEachKindIntoItsFields)
{
    using namespace qortest;
    CProtoStrings* strings = Strings();
    for (const TPackedTextCase& c : PackedTextCases()) {
        qorImpl::CAddressInfo address;
        qorImpl::CContactInfo contact;
        // No row expects "stale", so every row, even those with no address fields such as kinds 8
        // and -1, also checks that old address content is cleared.
        address.SetFieldName(u"stale", qor::AF_BuildingName);
        if (c.flags & kPackedOldContacts)
            OldContacts(contact);
        pz::StringW description(u"stale");
        proxy::CAddress addressSink(address);
        proxy::CContact contactSink(contact);
        // Results are written through the two proxies but read back from address and contact
        // themselves.
        LocationTokenizer::Tokenize(pz::StringW(c.text), description, addressSink, contactSink, c.kind,
                                    (c.flags & kPackedNoStrings) ? nullptr : strings, (c.flags & kPackedForcePoi) != 0);
        const std::string row = "kind " + std::to_string(c.kind) + " " + Utf8(c.text);
        EXPECT_EQ(Fields(address), c.address) << row;
        EXPECT_EQ(Fields(contact), c.contact) << row;
        EXPECT_EQ(Utf8(description), c.description) << row;
    }
}

// The translated nearby-street text is data: only one "%s" and no other "%" makes it a pattern.
TEST_F(PackedText, NearbyStreetFillsOnlyASingleTextPlace)
{
    const struct {
        const char* format;
        const char* street;
    } cases[] = {
        {"Near %s", "Near Elm St"},    {"%s (nearby)", "Elm St (nearby)"}, {"Bei %s!", "Bei Elm St!"},
        {"Near", "Elm St"},           {"%s %s", "Elm St"},                {"%d %s", "Elm St"},
        {"%s %n", "Elm St"},          {"%s 100%", "Elm St"},              {"%%s", "Elm St"},
        {"", "Main St"},              // no format: the street line stays
    };
    for (const auto& c : cases) {
        // Each row writes and loads its own translations, and the pointer is good only until the
        // next call.
        CProtoStrings* strings = Strings(c.format);
        qorImpl::CAddressInfo address;
        qorImpl::CContactInfo contact;
        pz::StringW description;
        proxy::CAddress addressSink(address);
        proxy::CContact contactSink(contact);
        // The "Near:" line takes the place of "Main St" as the street: "Near %s" gives "Near Elm
        // St", and a rejected format such as "%s 100%" gives the bare "Elm St".
        LocationTokenizer::Tokenize(pz::StringW(u"Cafe\rMain St\rNear:Elm St"), description, addressSink, contactSink,
                                    3, strings, false);
        EXPECT_EQ(Utf8(address.GetFieldName(qor::AF_StreetName).GetData()), c.street) << c.format;
    }
}

TEST_F(PackedText, TokenizeSetKeepsEveryPieceAsItIs)
{
    // One separator makes two pieces, so ";" gives two empty tokens, yet an empty text gives none
    // rather than one empty token.
    const struct {
        const char16_t* text; // null: no text
        std::vector<std::string> tokens;
    } cases[] = {
        {u"a;;b", {"a", "", "b"}}, {u";", {"", ""}}, {u" a ; b", {" a ", " b"}}, {u"a", {"a"}},
        {u"", {}},                 {nullptr, {}},
    };
    for (const auto& c : cases) {
        pz::deque<pz::StringW> tokens;
        // A token already in the deque shows that new ones are appended. For "a;;b" the call
        // returns 3 while the deque holds 4.
        tokens.push_back(pz::StringW(u"kept"));
        const pz::StringW text(c.text);
        const int n = LocationTokenizer::TokenizeSet(c.text ? &text : nullptr, tokens, u";");
        const std::string row = c.text ? Utf8(c.text) : "null";
        EXPECT_EQ(n, int(c.tokens.size())) << row;
        // ASSERT, because the loop below indexes tokens by the expected count and would read past
        // the end of a shorter deque.
        ASSERT_EQ(tokens.size(), c.tokens.size() + 1) << row;
        EXPECT_EQ(Utf8(tokens[0]), "kept");
        for (size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ(Utf8(tokens[i + 1]), c.tokens[i]) << row << " token " << i;
    }
}

} // namespace LocationTokenizer_test
} // namespace
