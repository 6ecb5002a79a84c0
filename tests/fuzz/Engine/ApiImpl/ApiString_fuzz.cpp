// Text from outside through the three API strings: bytes taken as UTF-8, UTF-16 or UTF-32, then
// assigned, appended, compared, searched, edited and converted on the standalone string (whose
// standard exceptions are its failure reports), the engine's heap string and its three-unit text.
//
// Input: [encoding] [a] [b] [c] text bytes; a, b and c are signed positions and counts; the text
// is cut in two halves, the string and a needle.
#include <API/StdString.h>
#include <Engine/ApiImpl/CString.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

struct FuzzText {
    std::string utf8;
    std::u16string utf16;
    std::u32string utf32;
};

FuzzText FuzzDecode(int encoding, const uint8_t* data, size_t size)
{
    FuzzText t;
    if (encoding == 0) {
        t.utf8.assign(reinterpret_cast<const char*>(data), size);
    } else if (encoding == 1) {
        for (size_t i = 0; i + 1 < size; i += 2)
            t.utf16.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    } else {
        for (size_t i = 0; i + 3 < size; i += 4)
            t.utf32.push_back(static_cast<char32_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16 |
                                                    static_cast<uint32_t>(data[i + 3]) << 24));
    }
    return t;
}

void FuzzAssign(qor::IString& s, int encoding, const FuzzText& t)
{
    if (encoding == 0)
        s.Assign(t.utf8.c_str(), static_cast<int>(t.utf8.size()));
    else if (encoding == 1)
        s.Assign(t.utf16.c_str(), static_cast<int>(t.utf16.size()));
    else
        s.Assign(t.utf32.c_str(), -1);
}

void FuzzAppend(qor::IString& s, int encoding, const FuzzText& t, bool front)
{
    if (encoding == 1) {
        if (front)
            s.PrependString(t.utf16.c_str(), -1);
        else
            s.AppendString(t.utf16.c_str(), static_cast<int>(t.utf16.size()));
    } else if (encoding == 0) {
        if (front)
            s.PrependString(t.utf8.c_str(), static_cast<int>(t.utf8.size()));
        else
            s.AppendString(t.utf8.c_str(), -1);
    }
}

// Every operation once, with the input's positions; results are only consumed. Each step stands
// alone, so that a standard exception of the standalone string skips only that step.
void FuzzExercise(qor::IString& s, const qor::IString& other, int encoding, const FuzzText& needle, int a, int b, int c)
{
    volatile long long sink = 0;
    const char16_t* n16 = needle.utf16.c_str();
    auto step = [](auto&& op) {
        try {
            op();
        } catch (const std::exception&) {
            // invalid_argument, out_of_range, range_error: the standalone string's reports
        }
    };
    step([&] { sink += s.CompareCaseInsensitive(other) + s.CompareCaseSensitive(other) + s.CompareCaseSensitive(n16); });
    step([&] { sink += s.CompareCaseSensitive(needle.utf8.c_str()); });
    step([&] { sink += s.FindString(n16, a) + s.FindString(static_cast<char16_t>(b), a); });
    step([&] { sink += s.FindStringReverse(n16, b) + s.FindStringReverse(static_cast<char16_t>(c), b); });
    step([&] { sink += s.FindSeparators(n16, c) + s.IsRightToLeft(); });
    step([&] { sink += static_cast<long long>(s.ConvertToString(a, b).size()); });
    step([&] { sink += static_cast<long long>(s.ConvertToString16(b, c).size()); });
    step([&] { sink += static_cast<long long>(s.ConvertToString32(c, a).size()); });
    step([&] { sink += s.ConvertToInt(a, c); });
    step([&] { sink += s.ConvertToLargeInt(b, a); });
    step([&] { sink += static_cast<long long>(s.ConvertToFloat(c, b) != 0.0); });
    step([&] { FuzzAppend(s, encoding, needle, a & 1); });
    step([&] { s.ConvertToUpper(a, b); });
    step([&] { s.ConvertToLower(b, c); });
    step([&] { s.InsertString(n16, b); });
    step([&] { s.ReplaceString(u"|", a, c); });
    step([&] { s.ReplaceInSet(n16, u'_'); });
    step([&] {
        if (needle.utf16.size() < 8)
            s.ReplaceAllString(n16, u"<>");
    });
    step([&] { s.Remove(c, a); });
    step([&] { s.TrimString(); });
    step([&] { s.FormatString(u"%d", a); });
    step([&] { s.Assign(other); });
    step([&] { s.TruncateString(b < 0 ? -b : b); });
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 4096)
        return 0;
    const int encoding = data[0] % 3;
    const int a = static_cast<int8_t>(data[1]), b = static_cast<int8_t>(data[2]), c = static_cast<int8_t>(data[3]);
    const size_t half = (size - 4) / 2;
    const FuzzText text = FuzzDecode(encoding, data + 4, half);
    const FuzzText needle = FuzzDecode(encoding, data + 4 + half, size - 4 - half);

    qorImpl::CString heap;
    qorImpl::CText<4> fixed;
    FuzzAssign(heap, encoding, text);
    FuzzAssign(fixed, encoding, text);
    if (fixed.GetLength() > 3)
        std::abort();
    // The heap string's own units must come back unchanged.
    const std::u16string units(heap.GetData(), static_cast<size_t>(heap.GetLength()));
    if (heap.ConvertToString16(0, -1) != units || heap.ConvertToString32(0, -1).size() > units.size())
        std::abort();

    qor::StdString standalone;
    try {
        FuzzAssign(standalone, encoding, text);
    } catch (const std::exception&) {
        standalone.Assign(units.c_str(), static_cast<int>(units.size()));
    }
    const qorImpl::CString other(needle.utf16.c_str(), -1);
    FuzzExercise(heap, other, encoding, needle, a, b, c);
    FuzzExercise(fixed, other, encoding, needle, a, b, c);
    if (fixed.GetLength() > 3)
        std::abort();
    FuzzExercise(standalone, other, encoding, needle, a, b, c);
    return 0;
}
