#include <Engine/Navigation/SpeakTurnsFormat.h>

#include <Platform/IO/Log.h>

#include <string>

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

void AppendNumber(std::u16string& out, int number)
{
    const std::string digits = std::to_string(number);
    out.append(digits.begin(), digits.end());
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
    std::u16string result;
    result.reserve(length + 16);
    int text = 0;
    for (uint32 i = 0; i < length; ++i) {
        if (f[i] != u'%') {
            result.push_back(f[i]);
            continue;
        }
        const char16_t next = f[++i];
        if (next == u'%')
            result.push_back(u'%');
        else if (next == u's') {
            const pz::StringW& value = texts[text++];
            result.append(value.GetString(), value.GetLength());
        } else
            AppendNumber(result, number);
    }
    out.SetString(result.c_str(), uint32(result.size()));
    return true;
}
