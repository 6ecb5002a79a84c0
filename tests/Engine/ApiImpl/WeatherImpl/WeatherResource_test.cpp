/*
 * Writes small weather files to a scratch folder, loads them through CResource and compares what
 * comes out with what was written. Init reads the limits and the catalogue of parameters and
 * conditions, InitTranslations then adds the texts of one language, and GetCatalogue gives the
 * lookups that most checks go through. FillResourceData and GetAllConditions turn the same
 * catalogue into forecast records. Icons take another path: the catalogue holds a position, and
 * the icon source reads the bytes from the file itself, so the file has to stay in place after
 * Init.
 */
#include "support/SdkObjectTest.h"
#include "support/WeatherFiles.h"
#include <Engine/ApiImpl/WeatherResource.h>
#include <Icon/IconImpl.h>
#include <Platform/Utils/BlobData.h>
#include <ResourceWriter/WireBytes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace WeatherResource_test {

using qorImpl::weather::CResource;
using resourcewriter::TWeather;
using resourcewriter::TWeatherLanguage;

// The UTF-16 copy is made from pointer and length and gives the conversion a buffer that is sure
// to end in a zero.
std::string Text(const qor::String& s) { return qortest::U8(std::u16string(s->GetData(), size_t(s->GetLength())).c_str()); }
pz::TLanguageCode Language(const char* code) { return pz::TLanguageCode(code, pz::TLanguageCode::eNormalizeResource); }

// Two parameters, three conditions ("Rain showers" with a night icon of its own, "Fog" with a night
// offset written as 0, "Clear" without one) and three languages.
TWeather Fixture()
{
    TWeather w;
    // Three different numbers, so that limits read in the wrong order show up.
    w.days = 7, w.hours = 100, w.positions = 50;
    w.parameters = {"Temperature", "WindSpeed"};
    w.icons = qortest::WeatherIcons(3);
    // The numbers after the id are indexes into the icons, day then night, and -1 means no night
    // icon. "Fog" and "Clear" thus reach the same result by two routes: a zero offset and an
    // absent one both give the day icon.
    w.conditions = {{"Rain showers", 1, 2}, {"Fog", 2, -1, true}, {"Clear", 0, -1}};
    for (const char* code : {"eng", "fra-CAN", "deu-AUT"})
        w.languages.push_back(TWeatherLanguage{code, qortest::WeatherTexts(w, code), ""});
    return w;
}

class Weather : public qortest::SdkObjectTest {
protected:
    // Returns the full path for the resource to open. Calls with the same name go to the same
    // path, so a test that needs two files side by side has to name the second one.
    std::string Write(const TWeather& w, const std::string& name = "Weather.proto")
    {
        const std::string path = m_Scratch / name;
        qortest::WriteWeatherFile(path, w);
        return path;
    }
    static pz::StringW W(const std::string& s) { return pz::StringW(pz::StringA(s.c_str())); }
    // The bytes the icon source reads at a position of the file.
    static std::string IconAt(const std::string& path, uint32 position)
    {
        const qorImpl::weather::TWeatherIconBlobDataSource source(1, position, W(path));
        const pz::shared_ptr<pz::BlobData> blob = source.DoIconGetBlobData();
        // A failed read becomes a plain text, so callers compare one string whether they expect
        // icon bytes or a failure.
        if (!blob)
            return "<none>";
        EXPECT_EQ(blob->GetType(), pz::BlobData::eBlobCVG);
        // The size is passed along because the bytes are not text: a zero among them must not end
        // the string.
        return std::string(reinterpret_cast<const char*>(blob->GetData()), blob->GetSize());
    }
    qortest::FileScratch m_Scratch;
};

TEST_F(Weather, InitReadsTheLimitsAndBothCataloguesWithAbsoluteIconPositions)
{
    const TWeather w = Fixture();
    const std::string path = Write(w);
    CResource resource(W(path));
    ASSERT_TRUE(resource.Init());
    EXPECT_EQ(resource.GetMaxDays(), 7u);
    EXPECT_EQ(resource.GetMaxHours(), 100u);
    EXPECT_EQ(resource.GetMaxPositions(), 50u);
    const auto catalogue = resource.GetCatalogue();
    ASSERT_TRUE(catalogue);
    ASSERT_EQ(catalogue->Parameters().size(), 2u);
    EXPECT_EQ(catalogue->Parameters().find(W("WindSpeed"))->second.m_nIndex, 1);
    // No language has been loaded yet. Parameter texts are empty in that state, while a
    // condition's description falls back to its id, as the loop below expects.
    EXPECT_TRUE(catalogue->ParameterText(catalogue->Parameters().find(W("WindSpeed"))->second, 0).IsEmpty());
    // Day and night are indexes into the fixture's icons. "Rain showers" keeps its two icons, 1
    // and 2, while "Fog" (2, 2) and "Clear" (0, 0) repeat the day icon at night.
    const struct {
        const char* id;
        int index, day, night;
    } cases[] = {{"Rain showers", 0, 1, 2}, {"Fog", 1, 2, 2}, {"Clear", 2, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto found = catalogue->Conditions().find(W(c.id));
        ASSERT_NE(found, catalogue->Conditions().end());
        EXPECT_EQ(found->second.m_nIndex, c.index);
        EXPECT_EQ(qortest::U8(catalogue->Description(found->first, found->second).GetPtr()), c.id);
        // The position goes to the icon source as it is, with nothing added, so the bytes match
        // only if the catalogue counts from the start of the file.
        EXPECT_EQ(IconAt(path, found->second.m_nDayIcon), w.icons[size_t(c.day)]);
        EXPECT_EQ(IconAt(path, found->second.m_nNightIcon), w.icons[size_t(c.night)]);
    }
}

TEST_F(Weather, InitRefusesOtherTagsCutRecordsAndRepeatedIds)
{
    TWeather tag = Fixture();
    // Differs from the right tag in the last letter and has the same ten bytes, so whatever
    // follows sits where a good file has it and the tag alone is the reason to refuse.
    tag.tag = "xq_weathex";
    TWeather repeatedParameter = Fixture();
    repeatedParameter.parameters = {"Temperature", "Temperature"};
    TWeather repeatedCondition = Fixture();
    // The second "Fog" has another day icon than the first (0 against 2): the id alone makes it a
    // repeat.
    repeatedCondition.conditions.push_back({"Fog", 0, -1});
    const std::string whole = resourcewriter::WriteWeather(Fixture());
    // One byte missing at the end is enough to refuse a file. "tag only" is the ten bytes of the
    // tag with nothing behind them, and "short" stops after seven, inside the tag.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"tag", resourcewriter::WriteWeather(tag)},
        {"cut", whole.substr(0, whole.size() - 1)},
        {"tag only", "xq_weather"},
        {"short", "xq_weat"},
        {"parameter twice", resourcewriter::WriteWeather(repeatedParameter)},
        {"condition twice", resourcewriter::WriteWeather(repeatedCondition)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_Scratch / "bad.proto";
        qortest::WriteText(path, c.bytes);
        CResource resource(W(path));
        EXPECT_FALSE(resource.Init());
    }
    CResource missing(W(m_Scratch / "none.proto"));
    EXPECT_FALSE(missing.Init());
    // The unchanged fixture loads, which shows that the refusals above come from the damage and
    // not from the way the files are written.
    CResource good(W(Write(Fixture())));
    EXPECT_TRUE(good.Init());
}

TEST_F(Weather, TranslationsOfTheBestScoringEntryOnly)
{
    TWeather tie = Fixture();
    // Has the same code as the fixture's own "fra-CAN" entry and so the same score. Its texts
    // start with "later", which would show if the later entry won.
    tie.languages.push_back(TWeatherLanguage{"fra-CAN", qortest::WeatherTexts(tie, "later"), ""});
    TWeather none = Fixture();
    none.languages = {TWeatherLanguage{"jpn", qortest::WeatherTexts(none, "jpn"), ""}};
    // With no exact entry the language still matches: "deu-DEU" takes "deu-AUT" and "eng-GBR"
    // takes plain "eng". A file holding just "jpn" has nothing for "fra-CAN", so the call returns
    // false and the catalogue stays as Init left it.
    const struct {
        const char* name;
        TWeather file;
        const char* ui;
        bool ok;
        const char* tag; // texts expected, "" for none read
    } cases[] = {
        {"exact", Fixture(), "fra-CAN", true, "fra-CAN"},
        {"region", Fixture(), "deu-DEU", true, "deu-AUT"},
        {"english", Fixture(), "eng-GBR", true, "eng"},
        {"tie keeps the earlier", tie, "fra-CAN", true, "fra-CAN"},
        {"nothing scores", none, "fra-CAN", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CResource resource(W(Write(c.file)));
        ASSERT_TRUE(resource.Init());
        EXPECT_EQ(resource.InitTranslations(Language(c.ui)), c.ok);
        const auto catalogue = resource.GetCatalogue();
        const CResource::TParameter& wind = catalogue->Parameters().find(W("WindSpeed"))->second;
        const std::string tag = c.tag;
        // Text 0 of a parameter is its name and text 3 its unit in the US system.
        EXPECT_EQ(qortest::U8(catalogue->ParameterText(wind, 0).GetPtr()), tag.empty() ? "" : tag + " WindSpeed name");
        EXPECT_EQ(qortest::U8(catalogue->ParameterText(wind, 3).GetPtr()), tag.empty() ? "" : tag + " WindSpeed us");
        const auto fog = catalogue->Conditions().find(W("Fog"));
        // Where no texts were read the description is the id, not an empty string.
        EXPECT_EQ(qortest::U8(catalogue->Description(fog->first, fog->second).GetPtr()), tag.empty() ? "Fog" : tag + " Fog");
    }
}

TEST_F(Weather, ABlockEndingEarlyLeavesTheRestEmptyAndADamagedOneTheOldTexts)
{
    TWeather w = Fixture();
    // A parameter has four texts, so five are the four of "Temperature" and the first of
    // "WindSpeed". The descriptions come after the parameters and are all lost.
    w.languages[1].texts.resize(5); // the first parameter and WindSpeed's name
    TWeather damaged = Fixture();
    damaged.languages[0].rawBlock = std::string("\xFF\xFF\xFF\xFF", 4);
    const std::string path = Write(w);
    CResource resource(W(path));
    ASSERT_TRUE(resource.Init());
    ASSERT_TRUE(resource.InitTranslations(Language("fra-CAN")));
    auto catalogue = resource.GetCatalogue();
    const CResource::TParameter& wind = catalogue->Parameters().find(W("WindSpeed"))->second;
    EXPECT_EQ(qortest::U8(catalogue->ParameterText(wind, 0).GetPtr()), "fra-CAN WindSpeed name");
    EXPECT_TRUE(catalogue->ParameterText(wind, 1).IsEmpty());
    const auto clear = catalogue->Conditions().find(W("Clear"));
    // Once a language is loaded, a missing description stays empty. The fallback to the id holds
    // only while no texts have been read, so "Clear" is not expected here.
    EXPECT_TRUE(catalogue->Description(clear->first, clear->second).IsEmpty());

    // A language whose block does not inflate keeps the texts read before.
    const std::string bad = Write(damaged, "damaged.proto");
    CResource other(W(bad));
    ASSERT_TRUE(other.Init());
    // A good language goes first, so that the failing one after it has texts to leave in place.
    ASSERT_TRUE(other.InitTranslations(Language("deu-AUT")));
    EXPECT_FALSE(other.InitTranslations(Language("eng")));
    // Fetched after the failed change, so this is what the resource holds now and not a catalogue
    // kept from before.
    const auto kept = other.GetCatalogue();
    const auto fog = kept->Conditions().find(W("Fog"));
    EXPECT_EQ(qortest::U8(kept->Description(fog->first, fog->second).GetPtr()), "deu-AUT Fog");
}

// One resource through a run of language changes: each block is read afresh, whatever the size
// or the failure of the one before.
TEST_F(Weather, EachLanguageChangeReadsItsBlockAlone)
{
    TWeather w = Fixture();
    const std::string longTag(30000, 's'); // a block beyond the room kept between changes
    // The tag starts the texts checked below, so this block inflates to far more than those of the
    // other languages.
    w.languages.push_back(TWeatherLanguage{"spa", qortest::WeatherTexts(w, longTag), ""});
    // No texts, just four bytes that do not inflate: this language can be chosen but not read.
    w.languages.push_back(TWeatherLanguage{"ita", {}, std::string("\xFF\xFF\xFF\xFF", 4)});
    CResource resource(W(Write(w)));
    ASSERT_TRUE(resource.Init());
    // The order matters. A small block follows the large one, so leftovers of the longer texts
    // would show. The failing "ita" must leave "fra-CAN" in place and must not spoil the "deu-AUT"
    // after it. Then the large block comes again, with a small one behind it.
    const struct {
        const char* ui;
        bool ok;
        std::string tag; // the texts held afterwards
    } steps[] = {
        {"spa", true, longTag},         {"fra-CAN", true, "fra-CAN"}, {"ita", false, "fra-CAN"},
        {"deu-AUT", true, "deu-AUT"},   {"spa", true, longTag},       {"eng", true, "eng"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.ui);
        EXPECT_EQ(resource.InitTranslations(Language(step.ui)), step.ok);
        const auto catalogue = resource.GetCatalogue();
        const CResource::TParameter& wind = catalogue->Parameters().find(W("WindSpeed"))->second;
        EXPECT_EQ(qortest::U8(catalogue->ParameterText(wind, 0).GetPtr()), step.tag + " WindSpeed name");
        const auto clear = catalogue->Conditions().find(W("Clear"));
        EXPECT_EQ(qortest::U8(catalogue->Description(clear->first, clear->second).GetPtr()), step.tag + " Clear");
    }
}

// The texts of a block as the resource holds them, in UTF-8: ASCII ones widened in stretches
// whose zero bytes end texts anywhere, others converted one by one, malformed bytes dropped as
// the converter drops them.
TEST_F(Weather, TextsOfEveryKindComeOutWhole)
{
    // Eleven texts in the order of the catalogue: four for "Temperature", four for "WindSpeed" and
    // three descriptions. The degree texts are split into two literals because C and F are hex
    // digits, which the \x escape before them would otherwise take in.
    const std::vector<std::string> texts = {
        "Temperature of the air two metres above the ground", // across stretches
        "\xC2\xB0" "C",                                         // the stretch holds the previous text's end
        "",
        "\xC2\xB0" "F",
        "Windgeschwindigkeit gemessen in zehn Metern H\xC3\xB6he", // beyond ASCII after a stretch
        "km/h",
        "mph \xF0\x9F\x8C\xAC",                                 // a surrogate pair
        "m\xC3ph\x80",                                          // a cut sequence and a stray byte
        "Averses de pluie",                                     // sixteen bytes
        "Brouillard sur les hauteurs ce matin",
        "Clair",
    };
    std::vector<std::string> expected = texts;
    // Text 7 loses two bytes: \xC3 needs a continuation byte but meets a "p", and \x80 continues
    // nothing. The letters around them stay.
    expected[7] = "mph";
    // Builds a compressed block from the texts, with a zero byte after each. The last zero can be
    // left out, and extra bytes can follow the last text.
    const auto block = [&](size_t pad, bool lastEnded, const std::string& extra) {
        std::string plain;
        // The padding lengthens the first text instead of standing as one of its own, which would
        // move the texts behind it to the wrong parameters and conditions.
        for (size_t k = 0; k < texts.size(); ++k)
            plain += (k == 0 ? std::string(pad, 'x') : std::string()) + texts[k] + (k + 1 < texts.size() || lastEnded ? std::string(1, '\0') : "");
        return resourcewriter::wire::Deflated(plain + extra);
    };
    // The pads of 7, 3 and 11 bytes shift the later texts, so they meet the borders of the
    // stretches at other places. The extra string gives its length, 11, because a plain literal
    // would end at its first zero and lose "texts".
    const struct {
        const char* name;
        size_t pad; // bytes before the first text move the stretches over every text
        bool lastEnded;
        std::string extra;
    } cases[] = {
        {"as written", 0, true, ""},
        {"shifted", 7, true, ""},
        {"the last one unended", 3, false, ""},
        {"texts beyond the catalogue ignored", 11, true, std::string("more\0texts\0", 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWeather w = Fixture();
        // Replaces the block of entry 0, which is "eng", the language loaded below.
        w.languages[0].rawBlock = block(c.pad, c.lastEnded, c.extra);
        CResource resource(W(Write(w)));
        ASSERT_TRUE(resource.Init());
        ASSERT_TRUE(resource.InitTranslations(Language("eng")));
        const auto catalogue = resource.GetCatalogue();
        std::vector<std::string> got;
        // Reads the texts back in the order they were written, parameters first and then the
        // conditions as the file lists them, so that the two lists can be compared place by place.
        for (const char* id : {"Temperature", "WindSpeed"})
            for (int which = 0; which < 4; ++which)
                got.push_back(qortest::U8(catalogue->ParameterText(catalogue->Parameters().find(W(id))->second, which).GetPtr()));
        for (const char* id : {"Rain showers", "Fog", "Clear"}) {
            const auto found = catalogue->Conditions().find(W(id));
            got.push_back(qortest::U8(catalogue->Description(found->first, found->second).GetPtr()));
        }
        std::vector<std::string> want = expected;
        // The padding is part of the first text and has to come back with it.
        want[0] = std::string(c.pad, 'x') + want[0];
        EXPECT_EQ(got, want);
    }
}

// Many short texts, several ending in one stretch, with the last of the catalogue's texts and a
// text beyond ASCII at several places.
TEST_F(Weather, ManyShortTextsComeOutWhole)
{
    TWeather w;
    w.parameters = {"Temperature", "WindSpeed"};
    w.icons = qortest::WeatherIcons(1);
    for (int k = 0; k < 60; ++k)
        w.conditions.push_back({"C" + std::to_string(k), 0, -1});
    // Two parameters with four texts and sixty conditions with one make 68.
    const size_t count = 4 * w.parameters.size() + w.conditions.size();
    // A wide index equal to count matches no text, which leaves the block pure ASCII. In the last
    // case the first text has 63 letters, and with its zero byte it fills 64 bytes, so the wide
    // text starts at offset 64.
    const struct {
        const char* name;
        size_t wide;  // the text holding a byte beyond ASCII, count for none
        size_t first; // the first text's length
        size_t last;  // the last text's length
        std::string extra;
    } cases[] = {
        {"ascii", count, 0, 4, ""},
        {"ascii, texts beyond the catalogue", count, 0, 4, std::string("more\0texts\0", 11)},
        {"ascii, the last text over several stretches", count, 0, 200, ""},
        {"beyond ascii late", 50, 0, 4, ""},
        {"beyond ascii last", count - 1, 0, 4, ""},
        {"beyond ascii starting the second stretch", 1, 63, 4, ""},
    };
    char letter = 'a'; // each case its own letters: no text can pass on what an earlier case left
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        // The wide text is chosen before the lengths are looked at, so in "beyond ascii last" the
        // last length is not used. Other texts have k % 7 letters: text 7 is empty, text 8 has one
        // letter and text 13 has six. The letter moves on with k, so a text read into its
        // neighbour's place differs from it unless both are empty.
        for (size_t k = 0; k < count; ++k)
            texts.push_back(k == c.wide ? std::string("caf\xC3\xA9") : std::string(k == 0 ? c.first : k + 1 == count ? c.last : k % 7, char(letter + k % 20)));
        letter = char(letter + 1);
        std::string plain;
        // The zero is added as a character, since a literal "\0" would add nothing.
        for (const std::string& t : texts)
            plain += t + '\0';
        w.languages = {TWeatherLanguage{"eng", {}, resourcewriter::wire::Deflated(plain + c.extra)}};
        CResource resource(W(Write(w)));
        ASSERT_TRUE(resource.Init());
        ASSERT_TRUE(resource.InitTranslations(Language("eng")));
        const auto catalogue = resource.GetCatalogue();
        std::vector<std::string> got;
        for (const std::string& id : w.parameters)
            for (int which = 0; which < 4; ++which)
                got.push_back(qortest::U8(catalogue->ParameterText(catalogue->Parameters().find(W(id))->second, which).GetPtr()));
        for (const auto& condition : w.conditions) {
            const auto found = catalogue->Conditions().find(W(condition.id));
            got.push_back(qortest::U8(catalogue->Description(found->first, found->second).GetPtr()));
        }
        // Nothing here is malformed, so the texts must come back exactly as written.
        EXPECT_EQ(got, texts);
    }
}

// A parameter as it looks before the fill: type and value are set, name and unit are still empty.
qor::weather::Parameter Param(const char* type, double value)
{
    qor::weather::Parameter p;
    p.type = qor::String(type);
    p.value = value;
    return p;
}

TEST_F(Weather, FillCompletesConditionsAndParametersOfEveryRecord)
{
    const TWeather w = Fixture();
    const std::string path = Write(w);
    CResource resource(W(path));
    ASSERT_TRUE(resource.Init());
    ASSERT_TRUE(resource.InitTranslations(Language("eng")));

    qor::weather::Conditions night;
    night.type = qor::String("Rain showers");
    // Daylight 1 stands for day and 2 for night, the same values that GetAllConditions gives out.
    night.daylight = 2;
    night.params.get()->AppendItem(Param("WindSpeed", 12));
    night.params.get()->AppendItem(Param("Unknown", 1));
    qor::weather::Conditions unknown;
    // This type is not in the file. Its record has to stay in the forecast with an empty
    // description and an image that is not valid.
    unknown.type = qor::String("Volcano");
    unknown.daylight = 1;
    qor::weather::Conditions fog;
    fog.type = qor::String("Fog");
    fog.daylight = 2;
    // Another holder of the same parameter list keeps it as it was.
    const qor::List<qor::weather::Parameter> kept = night.params;
    qor::weather::LocationForecast location;
    for (const qor::weather::Conditions* c : {&night, &unknown, &fog})
        location.forecast.get()->AppendItem(*c);
    qor::List<qor::weather::LocationForecast> results;
    // The same location goes in twice, so the fill has to go past the first record and complete
    // both.
    results.get()->AppendItem(location);
    results.get()->AppendItem(location);
    resource.FillResourceData(*results.get(), qor::EImperialUS);

    for (int r = 0; r < 2; ++r) {
        const qor::IList<qor::weather::Conditions>& forecast = *results->GetItem(r)->forecast;
        ASSERT_EQ(forecast.GetCount(), 3);
        const qor::weather::Conditions& a = *forecast.GetItem(0);
        EXPECT_EQ(Text(a.description), "eng Rain showers");
        // The uid has two parts: the top five bits hold 11, and the 27 bits below them hold the
        // low bits of the hash of the condition's id.
        EXPECT_EQ(uint32(a.image->GetUid()) >> 27, 11u);
        EXPECT_EQ(uint32(a.image->GetUid()) & 0x7FFFFFF, W("Rain showers").HashCode() & 0x7FFFFFF);
        // The uuid is read through the concrete icon class, so the image has to be of that class
        // and not just any valid image.
        const auto* protofile = dynamic_cast<const icon::CProtofileIcon*>(a.image.getConst());
        ASSERT_NE(protofile, nullptr);
        EXPECT_EQ(protofile->GetUuid() >> 56, 40u);
        // The parameter of unknown type is kept. It ends up with an empty name and unit, while
        // "WindSpeed" gets its US unit and keeps its value of 12.
        ASSERT_EQ(a.params->GetCount(), 2);
        EXPECT_EQ(Text(a.params->GetItem(0)->name), "eng WindSpeed name");
        EXPECT_EQ(Text(a.params->GetItem(0)->unit), "eng WindSpeed us");
        EXPECT_DOUBLE_EQ(a.params->GetItem(0)->value, 12);
        EXPECT_EQ(Text(a.params->GetItem(1)->name), "");
        EXPECT_EQ(Text(a.params->GetItem(1)->unit), "");
        const qor::weather::Conditions& b = *forecast.GetItem(1);
        EXPECT_EQ(Text(b.description), "");
        EXPECT_FALSE(b.image->IsValid());
        EXPECT_EQ(Text(forecast.GetItem(2)->description), "eng Fog");
        EXPECT_TRUE(forecast.GetItem(2)->image->IsValid());
    }
    // The list held since before the fill still has no name in it, so the fill must not write into
    // a list that someone else holds.
    EXPECT_EQ(Text(kept->GetItem(0)->name), "");
}

TEST_F(Weather, AllConditionsByIdDayThenNight)
{
    const TWeather w = Fixture();
    CResource resource(W(Write(w)));
    ASSERT_TRUE(resource.Init());
    ASSERT_TRUE(resource.InitTranslations(Language("deu-AUT")));
    const qor::weather::LocationForecast all = resource.GetAllConditions();
    const qor::IList<qor::weather::Conditions>& list = *all.forecast;
    ASSERT_EQ(list.GetCount(), 6);
    // Sorted by id, which is the reverse of the fixture's order, so a list in file order would
    // fail.
    const char* ids[] = {"Clear", "Clear", "Fog", "Fog", "Rain showers", "Rain showers"};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const qor::weather::Conditions& c = *list.GetItem(k);
        EXPECT_EQ(Text(c.type), ids[k]);
        EXPECT_EQ(Text(c.description), std::string("deu-AUT ") + ids[k]);
        // Even places are day and odd ones night: k = 2 gives 1 and k = 3 gives 2.
        EXPECT_EQ(c.daylight, 1 + k % 2);
        EXPECT_EQ(c.params->GetCount(), 0);
        EXPECT_TRUE(c.image->IsValid());
    }
    const auto* clearNight = dynamic_cast<const icon::CProtofileIcon*>(list.GetItem(1)->image.getConst());
    const auto* clearDay = dynamic_cast<const icon::CProtofileIcon*>(list.GetItem(0)->image.getConst());
    ASSERT_TRUE(clearNight && clearDay);
    // The uid is made from the id's hash, as the fill test shows, so day and night of one
    // condition share it.
    EXPECT_EQ(clearNight->GetUid(), clearDay->GetUid());
}

TEST_F(Weather, IconReadsFailOnEveryMissingPiece)
{
    const TWeather w = Fixture();
    const std::string path = Write(w);
    CResource resource(W(path));
    ASSERT_TRUE(resource.Init());
    const uint32 at = resource.GetCatalogue()->Conditions().find(W("Clear"))->second.m_nDayIcon;
    // The same fixture as bytes, so the position just taken from the written file also fits the
    // cut copies made from it.
    const std::string whole = resourcewriter::WriteWeather(w);
    // "past the end" starts right behind the last byte. In "cut length" the byte \x80 announces
    // another length byte that never comes. "cut data" leaves three bytes from the icon's
    // position, length included, too few for the whole icon.
    const struct {
        const char* name;
        std::string bytes;
        uint32 position;
    } cases[] = {
        {"past the end", whole, uint32(whole.size())},
        {"cut length", whole.substr(0, at) + "\x80", at},
        {"cut data", whole.substr(0, at + 3), at},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cut = m_Scratch / "cut.proto";
        qortest::WriteText(cut, c.bytes);
        EXPECT_EQ(IconAt(cut, c.position), "<none>");
    }
    EXPECT_EQ(IconAt(m_Scratch / "none.proto", at), "<none>");
    // The same position in the whole file still gives the icon, so the failures above are due to
    // the cut files and the absent one.
    EXPECT_EQ(IconAt(path, at), w.icons[0]);
}

// The data tree's file: the shipped parameters in English and the shipped limits.
TEST_F(Weather, TheDataTreesFileHoldsTheShippedParametersInEnglish)
{
    const TWeather w = resourcewriter::EnglishWeather(qortest::WeatherIcons(2));
    CResource resource(W(Write(w)));
    ASSERT_TRUE(resource.Init());
    // The region is not in the file's English entry, which still has to be chosen.
    ASSERT_TRUE(resource.InitTranslations(Language("eng-USA")));
    EXPECT_EQ(resource.GetMaxDays(), 10u);
    EXPECT_EQ(resource.GetMaxHours(), 240u);
    EXPECT_EQ(resource.GetMaxPositions(), 200u);
    const auto catalogue = resource.GetCatalogue();
    EXPECT_EQ(catalogue->Parameters().size(), 17u);
    const CResource::TParameter& wind = catalogue->Parameters().find(W("WindSpeed"))->second;
    // The index counts from 0, so this is the tenth of the 17 parameters.
    EXPECT_EQ(wind.m_nIndex, 9);
    EXPECT_EQ(qortest::U8(catalogue->ParameterText(wind, 0).GetPtr()), "Wind speed");
    EXPECT_EQ(qortest::U8(catalogue->ParameterText(wind, 1).GetPtr()), "km/h");
    EXPECT_EQ(qortest::U8(catalogue->ParameterText(wind, 3).GetPtr()), "mph");
    EXPECT_EQ(qortest::U8(catalogue->ParameterText(catalogue->Parameters().find(W("Temperature"))->second, 3).GetPtr()),
              "\u00B0F");
    // An empty unit is the right answer here: "UV" is a parameter without one.
    EXPECT_TRUE(catalogue->ParameterText(catalogue->Parameters().find(W("UV"))->second, 1).IsEmpty());
    const auto rain = catalogue->Conditions().find(W("Rain showers"));
    EXPECT_EQ(qortest::U8(catalogue->Description(rain->first, rain->second).GetPtr()), "Rain showers");
}

} // namespace WeatherResource_test
} // namespace
