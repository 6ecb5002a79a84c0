#include <Engine/Navigation/SpeakTurnsFormat.h>

#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>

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

// What the first pass learns of a format: where it ends, its '%' signs (the first kMarks of them
// remembered, so that the copy pass need not look for them again) and whether its conversions are
// those of the shape.
struct CSpeakTurnsFormat::TScan {
    static constexpr int kMarks = 8;
    const char16_t* begin;
    const char16_t* end;
    const char16_t* marks[kMarks];
    int nMarks;
    int pairs; // "%%"
};

bool CSpeakTurnsFormat::Scan(const char16_t* format, EShape shape, bool haveTexts, TScan& scan)
{
    const int wantTexts = shape == eOneText ? 1 : shape == eTwoTexts ? 2 : 0;
    const int wantNumbers = shape == eOneInteger ? 1 : 0;
    const char16_t* p = format ? format : u"";
    scan.begin = p;
    scan.nMarks = 0;
    scan.pairs = 0;
    int seenTexts = 0;
    int seenNumbers = 0;
    bool valid = true;
    // Prompt texts hold one or two '%' signs: the runs between them are skipped a block at a time.
    const char16_t* mark = pz::wcschrnul(p, u'%');
    for (; *mark; mark = pz::wcschrnul(p, u'%')) {
        // A '%' that ends the text is followed by the terminator: no conversion.
        const char16_t next = mark[1];
        if (next == u's')
            ++seenTexts;
        else if (next == u'd' || next == u'i')
            ++seenNumbers;
        else if (next == u'%')
            ++scan.pairs;
        else {
            valid = false;
            break;
        }
        if (scan.nMarks < TScan::kMarks)
            scan.marks[scan.nMarks] = mark;
        ++scan.nMarks;
        p = mark + 2;
    }
    if (!valid || seenTexts != wantTexts || seenNumbers != wantNumbers || (wantTexts && !haveTexts)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Prompt text dropped: its conversions are not %s", "SDK", PZ_FUNC_NAME, ShapeName(shape));
        return false;
    }
    // The search that found no further '%' stopped at the end.
    scan.end = mark;
    return true;
}

bool CSpeakTurnsFormat::Write(const TScan& scan, const TText* texts, int textCount, const char16_t* digits,
                              uint32 digitCount, pz::StringW& out)
{
    // Each conversion's two units give way to its value; "%%" keeps one.
    uint64 total = uint64(scan.end - scan.begin) - 2 * uint64(scan.nMarks) + uint64(scan.pairs) + digitCount;
    for (int t = 0; t < textCount; ++t)
        total += texts[t].length;
    // out is sized once and written in place.
    if (total > 0xFFFFFFu || !out.SetLength(uint32(total))) {
        out.Empty();
        return false;
    }
    char16_t* w = out.GetPtr();
    int text = 0;
    const char16_t* from = scan.begin;
    for (int k = 0; k < scan.nMarks; ++k) {
        const char16_t* mark = from;
        if (k < TScan::kMarks)
            mark = scan.marks[k];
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
    std::copy(from, scan.end, w);
    return true;
}

bool CSpeakTurnsFormat::FormatUnits(const char16_t* format, EShape shape, const TText* texts, int number,
                                    pz::StringW& out)
{
    TScan scan;
    if (!Scan(format, shape, texts != nullptr, scan)) {
        out.Empty();
        return false;
    }
    const int textCount = shape == eOneText ? 1 : shape == eTwoTexts ? 2 : 0;
    char16_t digits[12];
    const uint32 digitCount = shape == eOneInteger ? Digits(number, digits) : 0;
    return Write(scan, texts, textCount, digits, digitCount, out);
}

bool CSpeakTurnsFormat::FormatTextPair(const char16_t* format, const TText& first, const TText& second,
                                       pz::StringW& firstOut, pz::StringW& secondOut)
{
    TScan scan;
    return Scan(format, eOneText, true, scan) && Write(scan, &first, 1, nullptr, 0, firstOut) &&
           Write(scan, &second, 1, nullptr, 0, secondOut);
}
