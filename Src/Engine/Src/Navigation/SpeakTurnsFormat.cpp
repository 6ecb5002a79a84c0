#include <Engine/Navigation/SpeakTurnsFormat.h>

#include <Platform/IO/Log.h>

#include <algorithm>

namespace {

const char* ShapeName(CSpeakTurnsFormat::EShape shape)
{
    switch (shape) {
    case CSpeakTurnsFormat::eOneText:
        return "one %s";
    case CSpeakTurnsFormat::eTwoTexts:
        return "two %s";
    default:
        return "one integer";
    }
}

// The decimal digits of number into digits (room for any int); their count.
uint32 Digits(int number, char16_t* digits)
{
    char16_t reversed[12];
    uint32 n = 0;
    // Through the unsigned magnitude: the most negative int has no positive twin.
    uint32 magnitude = number < 0 ? 0u - uint32(number) : uint32(number);
    do {
        reversed[n++] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    uint32 length = 0;
    if (number < 0)
        digits[length++] = u'-';
    while (n > 0)
        digits[length++] = reversed[--n];
    return length;
}

} // namespace

bool CSpeakTurnsFormat::Format(const pz::StringW& format, EShape shape, const pz::StringW* texts, int number,
                               pz::StringW& out)
{
    TText args[2] = {};
    for (int i = 0; texts && i < (shape == eOneText ? 1 : shape == eTwoTexts ? 2 : 0); ++i)
        args[i] = {texts[i].GetString(), texts[i].GetLength()};
    return FormatUnits(format, shape, texts ? args : nullptr, number, out);
}

bool CSpeakTurnsFormat::FormatUnits(const pz::StringW& format, EShape shape, const TText* texts, int number,
                                    pz::StringW& out)
{
    const int wantTexts = shape == eOneText ? 1 : shape == eTwoTexts ? 2 : 0;
    const int wantNumbers = shape == eOneInteger ? 1 : 0;
    // First pass: count the conversions and the units copied as they are; nothing is
    // substituted unless the conversions match exactly.
    const char16_t* f = format.GetString();
    const uint32 length = format.GetLength();
    int seenTexts = 0;
    int seenNumbers = 0;
    uint64 total = 0;
    bool valid = true;
    for (uint32 i = 0; valid && i < length; ++i) {
        if (f[i] != u'%') {
            ++total;
            continue;
        }
        const char16_t next = i + 1 < length ? f[i + 1] : u'\0';
        if (next == u's')
            ++seenTexts;
        else if (next == u'd' || next == u'i')
            ++seenNumbers;
        else if (next == u'%')
            ++total;
        else
            valid = false;
        ++i;
    }
    if (!valid || seenTexts != wantTexts || seenNumbers != wantNumbers || (wantTexts && !texts)) {
        out.Empty();
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Prompt text dropped: its conversions are not %s", "SDK", PZ_FUNC_NAME, ShapeName(shape));
        return false;
    }
    char16_t digits[12];
    const uint32 digitCount = wantNumbers ? Digits(number, digits) : 0;
    for (int t = 0; t < wantTexts; ++t)
        total += texts[t].length;
    total += digitCount;
    // out is sized once and written in place.
    if (total > 0xFFFFFFu || !out.SetLength(uint32(total))) {
        out.Empty();
        return false;
    }
    char16_t* w = out.GetPtr();
    int text = 0;
    for (uint32 i = 0; i < length;) {
        // The run up to the next conversion, as it is.
        const uint32 from = i;
        while (i < length && f[i] != u'%')
            ++i;
        w = std::copy(f + from, f + i, w);
        if (i >= length)
            break;
        const char16_t next = f[i + 1];
        i += 2;
        if (next == u'%') {
            *w++ = u'%';
        } else if (next == u's') {
            w = std::copy(texts[text].units, texts[text].units + texts[text].length, w);
            ++text;
        } else {
            w = std::copy(digits, digits + digitCount, w);
        }
    }
    return true;
}
