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

bool CSpeakTurnsFormat::FormatUnits(const char16_t* format, EShape shape, const TText* texts, int number,
                                    pz::StringW& out)
{
    const int wantTexts = shape == eOneText ? 1 : shape == eTwoTexts ? 2 : 0;
    const int wantNumbers = shape == eOneInteger ? 1 : 0;
    const char16_t* f = format ? format : u"";
    // First pass: count the conversions and measure the text; nothing is substituted unless the
    // conversions match exactly. The first '%' signs are remembered for the second pass (prompt
    // texts hold one or two), which then copies the runs between them without looking again.
    constexpr int kMarks = 8;
    const char16_t* marks[kMarks];
    int nMarks = 0;
    int pairs = 0; // "%%"
    int seenTexts = 0;
    int seenNumbers = 0;
    bool valid = true;
    const char16_t* p = f;
    for (; *p; ++p) {
        if (*p != u'%')
            continue;
        // A '%' that ends the text is followed by the terminator: no conversion.
        const char16_t next = p[1];
        if (next == u's')
            ++seenTexts;
        else if (next == u'd' || next == u'i')
            ++seenNumbers;
        else if (next == u'%')
            ++pairs;
        else {
            valid = false;
            break;
        }
        if (nMarks < kMarks)
            marks[nMarks] = p;
        ++nMarks;
        ++p;
    }
    if (!valid || seenTexts != wantTexts || seenNumbers != wantNumbers || (wantTexts && !texts)) {
        out.Empty();
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Prompt text dropped: its conversions are not %s", "SDK", PZ_FUNC_NAME, ShapeName(shape));
        return false;
    }
    const char16_t* const end = p;
    char16_t digits[12];
    const uint32 digitCount = wantNumbers ? Digits(number, digits) : 0;
    // Each conversion's two units give way to its value; "%%" keeps one.
    uint64 total = uint64(end - f) - 2 * uint64(nMarks) + uint64(pairs) + digitCount;
    for (int t = 0; t < wantTexts; ++t)
        total += texts[t].length;
    // out is sized once and written in place.
    if (total > 0xFFFFFFu || !out.SetLength(uint32(total))) {
        out.Empty();
        return false;
    }
    char16_t* w = out.GetPtr();
    int text = 0;
    const char16_t* from = f;
    for (int k = 0; k < nMarks; ++k) {
        const char16_t* mark = from;
        if (k < kMarks)
            mark = marks[k];
        else
            while (*mark != u'%')
                ++mark;
        // The run up to the conversion, as it is.
        w = std::copy(from, mark, w);
        const char16_t next = mark[1];
        from = mark + 2;
        if (next == u'%') {
            *w++ = u'%';
        } else if (next == u's') {
            w = std::copy(texts[text].units, texts[text].units + texts[text].length, w);
            ++text;
        } else {
            w = std::copy(digits, digits + digitCount, w);
        }
    }
    std::copy(from, end, w);
    return true;
}
