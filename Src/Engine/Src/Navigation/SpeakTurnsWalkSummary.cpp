/*
 * Turns a distance in metres and a time in seconds into short texts for the spoken route summary.
 * The unit words are loaded first from the speech localization and handed to both text builders,
 * which empty their output and then append numbers and words to it.
 */
#include <Engine/Navigation/SpeakTurnsWalkSummary.h>

#include <API/LocalizationManager.h>
#include <Engine/ApiImpl/SDKImpl.h>

#include <cmath>
#include <cstdio>

// The speech localization's words: kilometers, meters, miles, yards, feet, hour, hours, minute,
// minutes, second, seconds.
const uint32 CSpeakTurnsWalkSummary::kWordIds[11] = {0x5C1B2A01, 0x5C1B2A02, 0x5C1B2A03, 0x5C1B2A04,
                                                     0x5C1B2A05, 0x5C1B2A06, 0x5C1B2A07, 0x5C1B2A08,
                                                     0x5C1B2A09, 0x5C1B2A0A, 0x5C1B2A0B};

namespace {

// "%d %s": the number in ASCII digits, a space, the word.
void Append(std::u16string& out, long number, const std::u16string& word)
{
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%ld", number);
    out.append(digits, digits + n);
    out.push_back(u' ');
    out.append(word);
}

// Large units: whole when one decimal adds nothing ("2"), else one decimal ("1.5"). The point is
// written here, not by printf, so that the process locale cannot turn it into a comma.
void AppendLarge(std::u16string& out, double value, const std::u16string& word)
{
    // Both roundings are compared: 1.96 gives 2 and 20 tenths, so "2"; 1.5 gives 2 but 15 tenths,
    // so "1.5".
    const long whole = std::lround(value);
    const long tenths = std::lround(value * 10);
    if (whole * 10 == tenths) {
        Append(out, whole, word);
        return;
    }
    char digits[32];
    const int n = std::snprintf(digits, sizeof digits, "%ld.%ld", tenths / 10, tenths % 10);
    out.append(digits, digits + n);
    out.push_back(u' ');
    out.append(word);
}

} // namespace

CSpeakTurnsWalkSummary::TWords CSpeakTurnsWalkSummary::LoadWords()
{
    TWords words;
    // The order must match kWordIds entry for entry, or a unit would be spoken with another one's
    // word.
    std::u16string* slots[11] = {&words.kilometers, &words.meters, &words.miles,   &words.yards,
                                 &words.feet,       &words.hour,   &words.hours,   &words.minute,
                                 &words.minutes,    &words.second, &words.seconds};
    qor::ILocalizationManager* strings = qorImpl::SDK::GetTTSLocalization();
    // Without a localization, or for an id without text, the word stays empty and the number
    // stands alone.
    for (int i = 0; strings && i < 11; ++i)
        if (const char16_t* text = strings->GetStringById(int(kWordIds[i]), true))
            slots[i]->assign(text);
    return words;
}

void CSpeakTurnsWalkSummary::DistanceText(uint32 distanceM, qor::EUnitSystem unit, const TWords& words,
                                          std::u16string& out)
{
    out.clear();
    const double d = double(distanceM);
    if (unit == qor::EImperialUK || unit == qor::EImperialUS) {
        const bool uk = unit == qor::EImperialUK;
        const double small = uk ? d * 1.0936 : d * 3.2808;
        // Rounding to tens would reach 1000 from 995 on, so the larger unit takes over there: 994
        // m gives "990" meters, 995 m gives "1" kilometers. In feet, 303 m gives 990 feet and 304
        // m gives 0.2 miles.
        if (small > 994.5)
            AppendLarge(out, d * 0.0006214, words.miles);
        else
            Append(out, std::lround(small / 10) * 10, uk ? words.yards : words.feet);
        return;
    }
    if (d > 994.5)
        AppendLarge(out, d / 1000, words.kilometers);
    else
        Append(out, std::lround(d / 10) * 10, words.meters);
}

void CSpeakTurnsWalkSummary::TimeText(uint32 timeS, const TWords& words, std::u16string& out)
{
    out.clear();
    const uint32 hours = timeS / 3600;
    if (hours > 0) {
        // Beside hours the leftover seconds are cut off: 3725 s gives 1 hour, 2 minutes. Whole
        // hours carry no minutes part.
        const uint32 minutes = timeS % 3600 / 60;
        Append(out, long(hours), hours == 1 ? words.hour : words.hours);
        if (minutes > 0) {
            out.append(u", ");
            Append(out, long(minutes), minutes == 1 ? words.minute : words.minutes);
        }
        return;
    }
    if (timeS >= 60) {
        // Below an hour the minutes are rounded, halves upwards: 89 s gives 1 minute, 90 s gives
        // 2.
        const uint32 minutes = timeS / 60 + (timeS % 60 > 29 ? 1 : 0);
        Append(out, long(minutes), minutes == 1 ? words.minute : words.minutes);
        return;
    }
    Append(out, long(timeS), timeS == 1 ? words.second : words.seconds);
}
