// The location tokenizer: cutting a state or country code out of a stored location name, and the
// splitting of a map result's packed text into address fields, contact fields and a description
// through the engine's address and contact list.
#include "Platform/IO/FileTestUtil.h"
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

std::string Utf8(const pz::StringWBase& s) { return pz::StringA(s).GetPtr(); }
std::string Utf8(const char16_t* s) { return QString::fromUtf16(s).toStdString(); }

TEST_F(StoredName, ExtractNameCutsTheCodeOfItsKind)
{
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
        pz::StringW name(c.name);
        pz::StringW code(u"-");
        LocationTokenizer().ExtractName(name, code, c.kind);
        EXPECT_EQ(Utf8(name), c.outName) << Utf8(pz::StringW(c.name)) << " kind " << char(c.kind);
        EXPECT_EQ(Utf8(code), c.outCode) << Utf8(pz::StringW(c.name)) << " kind " << char(c.kind);
    }
}

// The English texts the tokenizer asks for; the nearby-street format is the test's.
resourcewriter::TTranslations TokenizerTexts(const std::string& nearFormat)
{
    std::vector<std::pair<uint32_t, std::string>> texts = {
        {976152151u, "Roads"},   {2620617491u, "Cities"},  {3518342970u, "District/Community"},
        {960545418u, "Areas"},   {195855870u, "Country/Region"}, {1986451125u, "State/Province"},
        {3967087938u, "Phone"},  {1930388035u, "URL"},     {3957064560u, "Email"},
        {21278871u, nearFormat},
    };
    std::sort(texts.begin(), texts.end());
    resourcewriter::TTranslations r;
    resourcewriter::TTranslation eng{"eng", "English - British", {}};
    for (const auto& t : texts) {
        r.ids.push_back(t.first);
        eng.strings.push_back(t.second);
    }
    r.translations = {eng};
    return r;
}

class PackedText : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_pStrings.reset();
        qortest::PlatformTest::TearDown();
    }
    // The translated strings, in English, with the given nearby-street format.
    CProtoStrings* Strings(const std::string& nearFormat = "Near %s")
    {
        const std::string path = m_Scratch / "Translations.proto";
        qortest::WriteTranslationsFile(path, TokenizerTexts(nearFormat));
        m_pStrings.reset(new qortest::FileProtoStrings(path));
        EXPECT_TRUE(m_pStrings->SetCurrentLanguage(pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource)));
        return m_pStrings.get();
    }

    // The non-empty address fields as "field=text" joined by "|".
    static std::string Fields(const qorImpl::CAddressInfo& address)
    {
        std::string out;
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
        for (int i = 0; i < contact.GetFieldsCount(); ++i)
            out += (i ? "|" : "") + std::to_string(int(contact.GetFieldType(i))) + ":" +
                   Utf8(contact.GetFieldValue(i).GetData()) + ":" + Utf8(contact.GetFieldName(i).GetData());
        return out;
    }

    qortest::FileScratch m_Scratch;
    std::unique_ptr<qortest::FileProtoStrings> m_pStrings;
};

// A contact list the result already had: field 0 is not a telephone.
void OldContacts(qorImpl::CContactInfo& contact)
{
    contact.AddField(qor::CIFT_Web, u"old-web", u"W");
    contact.AddField(qor::CIFT_Email, u"old@", u"E");
}

TEST_F(PackedText, TokenizeSplitsEachKindIntoItsFields)
{
    enum { kNoStrings = 1, kOldContacts = 2, kForcePoi = 4 };
    const struct {
        int kind;
        int flags;
        const char16_t* text;
        const char* address;
        const char* contact;
        const char* description;
    } cases[] = {
        // Streets: the brace block skipped, the number, the street before "[", the list.
        {0, kOldContacts, u"{d}<12>Main St [a;b]", "5=Main St|6=12|8=a|9=b", "1:old@:E", "Roads"},
        {0, kNoStrings, u"  <7>Elm\r(123) ", "5=Elm|6=7|7=123", "", ""},
        {0, 0, u"<>x", "5=<>x", "", "Roads"},                 // ">" counts from index 2 only
        {0, 0, u"<12", "5=<12", "", "Roads"},                 // without ">" the "<" stays
        {0, 0, u"{x}<", "5=<", "", "Roads"},                  // "<" as the last character
        {0, 0, u"{ab>}<c", "5=}<c", "", "Roads"},             // ">" before the "<": no number
        {0, 0, u"{", "5={", "", "Roads"},                     // a lone "{"
        {0, 0, u"Main\r(12", "5=Main", "", "Roads"},          // "(" without ")"
        {0, 0, u"Main (12)", "5=Main (12)", "", "Roads"},     // looked for after the street only
        {0, 0, u"Elm ]x[y", "5=Elm ]x", "", "Roads"},         // "]" before "["
        {0, 0, u"Elm [a]x(1", "5=Elm|9=a", "", "Roads"},
        {0, 0, u"Elm [a](9)", "5=Elm|7=9|9=a", "", "Roads"},
        {0, 0, u"Elm [a](", "5=Elm|9=a", "", "Roads"},
        // The list: 1 to 7 items, two as settlement and city.
        {0, 0, u"S[a]", "5=S|9=a", "", "Roads"},
        {0, 0, u"S[a;b;c]", "5=S|9=a|10=b|11=c", "", "Roads"},
        {0, 0, u"S[a;b;c;d]", "5=S|8=a|9=b|10=c|11=d", "", "Roads"},
        {0, 0, u"S[a;b;c;d;e]", "5=S|9=a|10=b|11=c|13=d|14=e", "", "Roads"},
        {0, 0, u"S[a;b;c;d; e ; f ]", "5=S|8=a|9=b|10=c|11=d|13=e|14=f", "", "Roads"},
        {0, 0, u"S[a;b;c;d;e;f;g]", "5=S|13=f|14=g", "", "Roads"},
        {0, 0, u"S[;b]", "5=S|9=b", "", "Roads"},
        // Postal areas: the code from index 0, the list only when not empty.
        {2, kOldContacts, u"{b}12345[x;y]", "7={b}12345|8=x|9=y", "1:old@:E", "Areas"},
        {2, 0, u"12345", "7=12345", "", "Areas"},
        {2, 0, u"[a]", "9=a", "", "Areas"},
        {2, 0, u"123[a", "7=123", "", "Areas"},
        {2, 0, u"123[]", "7=123", "", "Areas"},
        {2, 0, u"{", "7={", "", "Areas"},
        // Cities, countries, states, counties: two items are city and county.
        {1, kOldContacts, u"Springfield [Sangamon;Illinois]", "9=Sangamon|10=Illinois", "1:old@:E",
         "Cities/District/Community"},
        {1, 0, u"Springfield [;Sangamon]", "9=Springfield|10=Sangamon", "", "Cities/District/Community"},
        {1, kNoStrings, u"Springfield [a]", "9=a", "", ""},
        {6, 0, u"Springfield", "", "", "State/Province"},
        {5, 0, u"[a;b]", "", "", "Country/Region"},           // "[" is looked for from index 1
        {1, 0, u"A [b", "", "", "Cities/District/Community"},
        {7, 0, u"{z}Cork[x]", "9=x", "", "County"},
        {7, 0, u"{z}Cork[]", "9=Cork", "", "County"},
        {5, 0, u"{", "", "", "Country/Region"},
        {1, kForcePoi | kOldContacts, u"Paris [a;b]\rMain St\rfree", "5=Main St|8=a|9=b", "1:old@:E",
         "Cities/District/Community"},
        {7, kForcePoi | kNoStrings, u"Cork\rMain\rTel:1", "5=Main", "0:1:Phone", ""},
        {8, kOldContacts, u"Main St [a]", "", "2:old-web:W|1:old@:E", ""},
        {-1, 0, u"Main St [a]", "", "", ""},
        // Points of interest.
        {3, 0,
         u"Cafe [s;c;co;st;Country; cc ]\r<7> Main St\r(75001)\rTel:+33 1,ext 2\rWeb:www.x\rEmail:a@x\r"
         u"Ext:3:x;5:y;4:z\rFree line\rmore\rlines",
         "5=Main St|6=7|7=75001|8=s|9=c|10=co|11=st|13=Country|14=cc",
         "0:+33 1:Phone|2:www.x:URL|1:a@x:Email|3:x:Ext:|4:z:Ext:", "Free line more\rlines"},
        {4, 0, u"Cafe\rMain St <7>\rfree", "5=Main St|6=7", "", "free"},
        {3, 0, u"Cafe\r<7>\rfree", "6=7", "", "free"},                // "<7>" alone: no street
        {3, 0, u"Cafe\r(75001) Main St\rx", "7=75001", "", " Main St x"}, // cuts the street
        {3, 0, u"Cafe\rMain St\r(75001)", "5=Main St", "", ""},      // no CR after ")"
        {3, 0, u"Cafe\rMain St\r(75001)\rfree", "5=Main St|7=75001", "", "free"},
        {3, 0, u"Cafe\rMain (x) St\rfree", "5=Main (x) St", "", "free"}, // "(" not at a line start
        {3, 0, u"Cafe\rMain\r(750", "5=Main", "", "0"},              // "(" without ")"
        {3, 0, u"Cafe\r<7> Main St <2>\r(75001)\rfree", "1=2|5=Main St <2>|6=7|7=75001", "", "free"},
        {3, 0, u"Cafe\r<7> Main St <2>\rfree", "5=Main St <2>|6=7", "", " Main St <2> free"},
        {3, 0, u"Cafe\rMain\r<", "5=Main", "", ""},                  // "<" as the last character
        {3, 0, u"Cafe ]x[\rMain", "", "", "Main"},                  // "]" before "["
        {3, kOldContacts, u"{", "", "1:old@:E", ""},                // a lone "{"
        {3, 0, u"{d}[a]\rMain", "9=a", "", "Main"},
        {3, kOldContacts, u"Tel:123\rMain St\rTel:456", "5=Main St", "1:old@:E", "Tel:456"},
        {3, kOldContacts, u"Cafe\rMain\rTel:1,2\rfree", "5=Main", "0:1:Phone|1:old@:E", "free"},
        {3, 0, u"Cafe\rMain\rTel:\r555\rfree", "5=Main", "0:\r555:Phone", "free"},
        {3, kOldContacts, u"Cafe\rMain\rTel:", "5=Main", "1:old@:E", ""}, // a keyword at the very end
        {3, 0, u"Cafe [a]\rTel:1\rMain St\rfree", "9=a", "0:1:Phone", "Main St free"},
        {3, 0, u"Cafe\rMain\rEmail:a@x\rWeb:w", "5=Main", "2:w:URL|1:a@x:Email", "Web:w"},
        {3, 0, u"Cafe\rMain\rExt:3x;4:a:b;:c;04:d;3:", "5=Main", "4:a:b:Ext:|4:d:Ext:|3::Ext:", ""},
        {3, 0, u"Cafe\rMain\rWeb:", "5=Main", "", ""},
        {3, 0, u"Cafe\rMain St\rNear:Elm St", "5=Near Elm St", "", ""},
        {3, kNoStrings, u"Cafe\rMain St\rNear:Elm St\rTel:1\rWeb:w\rEmail:e", "5=Main St",
         "0:1:Phone|2:w:URL|1:e:Email", "Tel:1 Web:w\rEmail:e"}, // the free text follows the last keyword looked for
    };
    CProtoStrings* strings = Strings();
    for (const auto& c : cases) {
        qorImpl::CAddressInfo address;
        qorImpl::CContactInfo contact;
        address.SetFieldName(u"stale", qor::AF_BuildingName);
        if (c.flags & kOldContacts)
            OldContacts(contact);
        pz::StringW description(u"stale");
        proxy::CAddress addressSink(address);
        proxy::CContact contactSink(contact);
        LocationTokenizer::Tokenize(pz::StringW(c.text), description, addressSink, contactSink, c.kind,
                                    (c.flags & kNoStrings) ? nullptr : strings, (c.flags & kForcePoi) != 0);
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
        CProtoStrings* strings = Strings(c.format);
        qorImpl::CAddressInfo address;
        qorImpl::CContactInfo contact;
        pz::StringW description;
        proxy::CAddress addressSink(address);
        proxy::CContact contactSink(contact);
        LocationTokenizer::Tokenize(pz::StringW(u"Cafe\rMain St\rNear:Elm St"), description, addressSink, contactSink,
                                    3, strings, false);
        EXPECT_EQ(Utf8(address.GetFieldName(qor::AF_StreetName).GetData()), c.street) << c.format;
    }
}

TEST_F(PackedText, TokenizeSetKeepsEveryPieceAsItIs)
{
    const struct {
        const char16_t* text; // null: no text
        std::vector<std::string> tokens;
    } cases[] = {
        {u"a;;b", {"a", "", "b"}}, {u";", {"", ""}}, {u" a ; b", {" a ", " b"}}, {u"a", {"a"}},
        {u"", {}},                 {nullptr, {}},
    };
    for (const auto& c : cases) {
        pz::deque<pz::StringW> tokens;
        tokens.push_back(pz::StringW(u"kept"));
        const pz::StringW text(c.text);
        const int n = LocationTokenizer::TokenizeSet(c.text ? &text : nullptr, tokens, u";");
        const std::string row = c.text ? Utf8(c.text) : "null";
        EXPECT_EQ(n, int(c.tokens.size())) << row;
        ASSERT_EQ(tokens.size(), c.tokens.size() + 1) << row;
        EXPECT_EQ(Utf8(tokens[0]), "kept");
        for (size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ(Utf8(tokens[i + 1]), c.tokens[i]) << row << " token " << i;
    }
}

} // namespace LocationTokenizer_test
} // namespace
