// The foundation's text routines beside ICU's and the standard library's on the same 1 MB of
// mixed-script text: UTF-8 to UTF-16, search normalisation (against ICU case folding), the
// simple compares (against ICU's case-insensitive compare) and the string hash (against
// std::hash). The summary at the end gives the ratio of each pair.
#include "support/BenchMain.h"
#include <Platform/Strings/Normalize.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Strings/String.h>
#include <Platform/Strings/Utf.h>
#include <Platform/Utils/Platform.h>
#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// About 1 MB of UTF-8 in lines of words from several scripts.
const std::string& Utf8Text()
{
    // Built by the lambda on the first call and kept for the whole run. The benchmarks that use it
    // fetch it before their timed loop, so building it costs no measured time.
    static const std::string text = [] {
        const char* words[] = {"Müller",   "Straße", "São Paulo", "Москва",  "Αθήνα",   "القاهرة",
                               "東京都",   "서울",   "Kraków",    "Ålesund", "Zürich",  "Ñandú",
                               "İstanbul", "Ελλάδα", "Lüdenscheidt", "Hauptbahnhof", "Rue de Rivoli"};
        std::string out;
        // The size is checked only between words, so the text ends with a whole word and its
        // separator, at or a few bytes past 1,048,576.
        for (unsigned i = 0; out.size() < (1u << 20); ++i) {
            out += words[i % (sizeof words / sizeof *words)];
            out += (i % 9 == 8) ? '\n' : ' ';
        }
        return out;
    }();
    return text;
}

const std::u16string& Utf16Text()
{
    static const std::u16string text = [] {
        const std::string& src = Utf8Text();
        // One unit per source byte is always enough: UTF-8 sequences of 1, 2, 3 and 4 bytes become
        // 1, 1, 1 and 2 units. The extra unit leaves room for the terminating zero.
        std::u16string out(src.size() + 1, u'\0');
        int32_t n = 0;
        UErrorCode err = U_ZERO_ERROR;
        u_strFromUTF8(&out[0], static_cast<int32_t>(out.size()), &n, src.data(), static_cast<int32_t>(src.size()), &err);
        // ICU reports the length without the terminator, so this cuts off the unused tail.
        out.resize(static_cast<size_t>(n));
        return out;
    }();
    return text;
}

// The text cut into lines, for compares and hashes of many short strings.
const std::vector<std::u16string>& Lines()
{
    static const std::vector<std::u16string> lines = [] {
        std::vector<std::u16string> out;
        const std::u16string& t = Utf16Text();
        size_t start = 0;
        // Only a newline closes a line, so words after the last one are dropped: "ab\ncd" would
        // give just "ab".
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i] == u'\n') {
                out.push_back(t.substr(start, i - start));
                start = i + 1;
            }
        return out;
    }();
    return lines;
}

void Utf8To16Pz(benchmark::State& state)
{
    const std::string& src = Utf8Text();
    std::vector<char16_t> dst(src.size() + 1);
    for (auto _ : state) {
        int n = pz::utf8_to_utf16(src.data(), static_cast<int>(src.size()), dst.data(), static_cast<int>(dst.size()), true);
        benchmark::DoNotOptimize(n);
    }
    // Counted in UTF-8 input bytes, as in the ICU run, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}

void Utf8To16Icu(benchmark::State& state)
{
    const std::string& src = Utf8Text();
    std::vector<char16_t> dst(src.size() + 1);
    for (auto _ : state) {
        int32_t n = 0;
        UErrorCode err = U_ZERO_ERROR;
        u_strFromUTF8(dst.data(), static_cast<int32_t>(dst.size()), &n, src.data(), static_cast<int32_t>(src.size()), &err);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}

void NormalizePz(benchmark::State& state)
{
    const std::u16string& src = Utf16Text();
    std::u16string work;
    for (auto _ : state) {
        // The normaliser writes into the buffer it is given, so each pass needs a fresh copy;
        // otherwise later passes would get text that is already normalised. The copy is part of
        // the measured time.
        work = src;
        pz::wcs_normalize(&work[0], false);
        benchmark::DoNotOptimize(work.data());
    }
    // Two bytes per UTF-16 unit.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size() * 2));
}

void NormalizeIcu(benchmark::State& state)
{
    const std::u16string& src = Utf16Text();
    std::u16string work;
    // Full case folding can lengthen text: "Straße" has 6 units and folds to "strasse" with 7.
    // Hence a target larger than the source.
    std::vector<char16_t> dst(src.size() * 2 + 1);
    for (auto _ : state) {
        work = src; // the same copy as the peer makes
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = u_strFoldCase(dst.data(), static_cast<int32_t>(dst.size()), work.data(),
                                  static_cast<int32_t>(work.size()), U_FOLD_CASE_DEFAULT, &err);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size() * 2));
}

// Each line against the next one and against itself, so that equal and unequal pairs both count.
template <class Cmp> void CompareLines(benchmark::State& state, Cmp cmp)
{
    const auto& lines = Lines();
    for (auto _ : state) {
        int sum = 0;
        // Written as i + 1 < size because size - 1 would wrap around on an empty list.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            sum += cmp(lines[i].c_str(), lines[i + 1].c_str()) + cmp(lines[i].c_str(), lines[i].c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size() * 2));
}

void ComparePz(benchmark::State& state)
{
    CompareLines(state, [](const char16_t* a, const char16_t* b) { return pz::wcscmp_nocase_simple(a, b); });
}

void CompareIcu(benchmark::State& state)
{
    // The lambda fixes the folding option, which gives ICU's function the two-argument form
    // CompareLines calls.
    CompareLines(state, [](const char16_t* a, const char16_t* b) { return u_strcasecmp(a, b, U_FOLD_CASE_DEFAULT); });
}

void HashPz(benchmark::State& state)
{
    // The strings are constructed ahead of the loop, so the timing covers HashCode and the
    // summing, not the conversion.
    std::vector<pz::StringW> lines;
    for (const auto& l : Lines())
        lines.emplace_back(l.c_str());
    for (auto _ : state) {
        // Unsigned, so the sum may wrap without undefined behaviour; it exists to keep the hashes
        // in use.
        unsigned sum = 0;
        for (const auto& l : lines)
            sum += l.HashCode();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

void HashStd(benchmark::State& state)
{
    const auto& lines = Lines();
    std::hash<std::u16string_view> hash;
    for (auto _ : state) {
        size_t sum = 0;
        // The view refers to the line's own characters, so nothing is copied before hashing.
        for (const auto& l : lines)
            sum += hash(std::u16string_view(l));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "pz", [] {
        // Peers are named ".../peer/..." and ".../pz/..." so that the reporter pairs them.
        benchmark::RegisterBenchmark("utf8to16/peer/icu", &Utf8To16Icu);
        // The name must equal its peer's except for the middle part, so rename both together.
        benchmark::RegisterBenchmark("utf8to16/pz/icu", &Utf8To16Pz);
        benchmark::RegisterBenchmark("normalize/peer/icu-foldcase", &NormalizeIcu);
        benchmark::RegisterBenchmark("normalize/pz/icu-foldcase", &NormalizePz);
        benchmark::RegisterBenchmark("compare-simple/peer/icu-strcasecmp", &CompareIcu);
        benchmark::RegisterBenchmark("compare-simple/pz/icu-strcasecmp", &ComparePz);
        benchmark::RegisterBenchmark("hash/peer/std-hash", &HashStd);
        benchmark::RegisterBenchmark("hash/pz/std-hash", &HashPz);
    });
}
