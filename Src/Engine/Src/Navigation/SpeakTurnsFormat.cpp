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
    const int wantTexts = shape == eOneText ? 1 : shape == eTwoTexts ? 2 : 0;
    const int wantNumbers = shape == eOneInteger ? 1 : 0;
    // First pass: count the conversions; nothing is substituted unless they match exactly.
    const char16_t* f = format.GetString();
    const uint32 length = format.GetLength();
    int seenTexts = 0;
    int seenNumbers = 0;
    bool valid = true;
    for (uint32 i = 0; valid && i < length; ++i) {
        if (f[i] != u'%')
            continue;
        const char16_t next = i + 1 < length ? f[i + 1] : u'\0';
        if (next == u's')
            ++seenTexts;
        else if (next == u'd' || next == u'i')
            ++seenNumbers;
        else if (next != u'%')
            valid = false;
        ++i;
    }
    out.SetString(u"");
    if (!valid || seenTexts != wantTexts || seenNumbers != wantNumbers || (wantTexts && !texts)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Prompt text dropped: its conversions are not %s", "SDK", PZ_FUNC_NAME, ShapeName(shape));
        return false;
    }
    char16_t digits[12];
    const uint32 digitCount = wantNumbers ? Digits(number, digits) : 0;
    // Second pass: the exact length, so that out is sized once and written in place.
    uint64 total = 0;
    for (uint32 i = 0, text = 0; i < length; ++i) {
        if (f[i] != u'%') {
            ++total;
            continue;
        }
        const char16_t next = f[++i];
        total += next == u'%' ? 1 : next == u's' ? texts[text++].GetLength() : digitCount;
    }
    if (total > 0xFFFFFFu || !out.SetLength(uint32(total)))
        return false;
    char16_t* w = out.GetPtr();
    int text = 0;
    for (uint32 i = 0; i < length; ++i) {
        if (f[i] != u'%') {
            *w++ = f[i];
            continue;
        }
        const char16_t next = f[++i];
        if (next == u'%')
            *w++ = u'%';
        else if (next == u's') {
            const pz::StringW& value = texts[text++];
            const uint32 n = value.GetLength();
            std::copy(value.GetString(), value.GetString() + n, w);
            w += n;
        } else
            w = std::copy(digits, digits + digitCount, w);
    }
    return true;
}
