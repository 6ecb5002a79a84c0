// The weather resource writer.
#include <ResourceWriter/WeatherWriter.h>

#include <ResourceWriter/WireBytes.h>

#include <algorithm>

namespace resourcewriter {

namespace {

using wire::Bytes;
using wire::Deflated;
using wire::Key;
using wire::Varint;

// An empty text still adds its zero, which keeps the later texts at their positions.
std::string Plain(const TWeatherLanguage& language)
{
    std::string plain;
    for (const std::string& text : language.texts) {
        plain += text;
        plain += '\0';
    }
    return plain;
}

} // namespace

std::string WriteWeather(const TWeather& resource)
{
    // Icon entries first: the conditions name their offsets within field 5's content.
    std::string icons;
    std::vector<uint64_t> iconOffsets;
    for (const std::string& cvg : resource.icons) {
        // Taken before the entry is appended, so the offset points at the entry's length prefix.
        // After a first icon of 200 bytes, whose prefix takes two, the second starts at 202.
        iconOffsets.push_back(icons.size());
        Varint(icons, cvg.size());
        icons += cvg;
    }
    // An index outside the list gives 0, which is also the offset of the first icon.
    auto offset = [&iconOffsets](int index) -> uint64_t {
        return index >= 0 && size_t(index) < iconOffsets.size() ? iconOffsets[size_t(index)] : 0;
    };

    std::string body;
    body += char(0x03);
    std::string limits;
    Key(limits, 1, 0);
    Varint(limits, resource.days);
    Key(limits, 2, 0);
    Varint(limits, resource.hours);
    Key(limits, 3, 0);
    Varint(limits, resource.positions);
    Bytes(body, 1, limits);
    for (const std::string& id : resource.parameters) {
        std::string parameter;
        Bytes(parameter, 1, id);
        Bytes(body, 2, parameter);
    }
    for (const TWeatherCondition& c : resource.conditions) {
        std::string condition;
        Bytes(condition, 1, c.id);
        Key(condition, 2, 0);
        Varint(condition, offset(c.dayIcon));
        // A negative night icon normally leaves field 3 out; writeNightZero makes it an explicit 0
        // instead.
        if (c.nightIcon >= 0 || c.writeNightZero) {
            Key(condition, 3, 0);
            Varint(condition, c.nightIcon >= 0 ? offset(c.nightIcon) : 0);
        }
        Bytes(body, 3, condition);
    }
    std::string translations;
    uint64_t longest = 0;
    for (const TWeatherLanguage& language : resource.languages) {
        for (const std::string& text : language.texts)
            longest = std::max<uint64_t>(longest, text.size());
        translations += char(0x03);
        Bytes(translations, 1, language.code);
        // A given raw block is written as it stands, in place of the language's texts. Otherwise
        // the texts are deflated whatever size results, unlike the strings of a translation.
        Bytes(translations, 2, language.rawBlock.empty() ? Deflated(Plain(language)) : language.rawBlock);
        Key(translations, 3, 0);
        Varint(translations, longest);
        translations += char(0x04);
    }
    // All languages share one field 4: their framed records are joined end to end, not written as
    // a field each.
    Bytes(body, 4, translations);
    Bytes(body, 5, icons);
    body += char(0x04);
    return resource.tag + body;
}

// The order matters: EnglishWeather lists its texts row by row in this same order, so a parameter
// added or moved here needs the same change there.
std::vector<std::string> ShippedWeatherParameters()
{
    return {"Temperature", "PrecipitationProbability", "Pressure", "DewPoint", "Cloudiness", "Humidity",
            "Precipitation", "TemperatureLow", "TemperatureHigh", "WindSpeed", "WindDirection", "UV",
            "Visibility", "FeelsLike", "AirQuality", "Sunset", "Sunrise"};
}

// The texts form one flat list: 17 parameters with four texts each fill indexes 0 to 67, and the
// condition names follow in the order of the conditions. "Rain showers", the fifth condition, is
// therefore text 72.
TWeather EnglishWeather(const std::vector<std::string>& icons)
{
    // The literals are split before C and F because both are hex digits and would otherwise be
    // read as part of the \xB0 escape.
    const std::string degC = "\xC2\xB0" "C", degF = "\xC2\xB0" "F", deg = "\xC2\xB0";
    // Name, metric, imperial UK, imperial US for each shipped parameter.
    const std::vector<std::vector<std::string>> texts = {
        {"Temperature", degC, degC, degF},
        {"Probability of Precipitation", "%", "%", "%"},
        {"Pressure", "mb", "mb", "in"},
        {"Dew point", degC, degC, degF},
        {"Cloudiness", "%", "%", "%"},
        {"Humidity", "%", "%", "%"},
        {"Precipitation", "mm", "mm", "in"},
        {"Low", degC, degC, degF},
        {"High", degC, degC, degF},
        {"Wind speed", "km/h", "mph", "mph"},
        {"Wind direction", deg, deg, deg},
        {"UV Index", "", "", ""},
        {"Visibility", "km", "miles", "miles"},
        {"Feels like", degC, degC, degF},
        {"Air Quality", "", "", ""},
        {"Sunset", "", "", ""},
        {"Sunrise", "", "", ""},
    };
    TWeather w;
    w.parameters = ShippedWeatherParameters();
    w.icons = icons;
    // With fewer than eight icons the higher indexes fall back to the last one: given three icons,
    // snow uses index 2. An empty list makes each of these indexes -1, which the writer turns into
    // offset 0 for the day icon.
    const int last = int(icons.size()) - 1;
    auto icon = [last](int k) { return std::min(k, last); };
    w.conditions = {{"Clear", icon(0), icon(1)},       {"Cloudy", icon(2), -1},     {"Drizzle", icon(3), -1},
                    {"Light rain", icon(3), -1},       {"Rain showers", icon(4), icon(5)},
                    {"Thunderstorms", icon(6), -1},    {"Snow", icon(7), -1}};
    TWeatherLanguage english;
    english.code = "eng";
    for (const auto& p : texts)
        english.texts.insert(english.texts.end(), p.begin(), p.end());
    for (const TWeatherCondition& c : w.conditions)
        english.texts.push_back(c.id);
    w.languages = {english};
    return w;
}

} // namespace resourcewriter
