// The translated strings on a resource of 300 ids and 60 languages against glibc's dgettext over
// .mo catalogs of the same strings (made by gettext's msgfmt): a lookup of every id in ns, and a
// change of the language in ms.
#include "support/BenchMain.h"

#include <DBTools/ProtoStrings.h>
#include <ResourceWriter/TranslationsWriter.h>

#include <benchmark/benchmark.h>

#include <libintl.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// This glibc counter is not declared by libintl.h, so it is declared here, with C linkage so that
// the name matches the library's symbol.
extern "C" int _nl_msg_cat_cntr;

namespace {

// Both lookup benchmarks go through all these ids in each iteration and report iterations times
// this number as items, so the item rate is per string, not per pass.
constexpr int kIds = 300;
// The position in this table is the language number used throughout: position 7 is "deu", whose
// catalog lies in folder "l7".
const char* const kCodes[] = {
    "ara", "aze", "bul", "cat", "ces", "cmd", "dan", "deu", "deu-AUT", "ell", "eng", "eng-AAA", "eng-AAB", "eng-AAC",
    "eng-AAD", "eng-JPN", "eng-THA", "eng-USA", "est", "fas", "fin", "fra", "fra-CAN", "heb", "hin", "hrv", "hun", "ind",
    "ind-AAA", "isl", "ita", "jpn", "kor", "lav", "lit", "msa", "msa-AAA", "nan", "nld", "nor", "pol", "por", "por-BRA",
    "ron", "rus", "slk", "slv", "spa", "spa-XAA", "sqi", "srp", "swe", "tam", "tgl", "tha", "tur", "ukr", "urd", "vie",
    "yue"};
constexpr int kLanguages = int(sizeof kCodes / sizeof kCodes[0]);

// Feeds both the resource and the .po files, so the two sides hold equal strings. The code in
// front makes each language's text differ. The text has no quotes or backslashes and so goes into
// a .po file unescaped.
std::string Text(int language, int n)
{
    return std::string(kCodes[language]) + ": the text of string " + std::to_string(n) + " as shown to the user";
}

// gettext looks up by string, so the number is spelled in decimal: the second id, 0x01000000 +
// 7919, becomes "s16785135".
std::string Msgid(uint32_t id) { return "s" + std::to_string(id); }

struct TData {
    // Stays empty until the folder exists; it also tells Data() that a build was already tried,
    // and main whether there is anything to remove.
    std::filesystem::path root;
    std::string resource;
    std::vector<uint32_t> ids;
    // Turns true only when each msgfmt run and the write of the resource succeeded.
    bool ok = false;
};

// The resource and one catalog per language ("l<k>/LC_MESSAGES/qorbench.mo") under a temporary
// folder.
TData& Data()
{
    static TData data;
    // A build that failed after making the folder is not repeated: later calls return the same
    // data with ok still false.
    if (!data.root.empty())
        return data;
    std::string tmpl = (std::filesystem::temp_directory_path() / "qorvane-strings-XXXXXX").string();
    // mkdtemp writes the final name over the six X's, so it needs the string's own writable
    // buffer.
    if (!mkdtemp(tmpl.data()))
        return data;
    data.root = tmpl;
    resourcewriter::TTranslations resource;
    for (int n = 0; n < kIds; ++n)
        resource.ids.push_back(0x01000000u + uint32_t(n) * 7919u);
    data.ids = resource.ids;
    bool ok = true;
    for (int l = 0; l < kLanguages; ++l) {
        resourcewriter::TTranslation t(kCodes[l], kCodes[l], {});
        const std::filesystem::path dir = data.root / ("l" + std::to_string(l)) / "LC_MESSAGES";
        std::filesystem::create_directories(dir);
        std::ofstream po(dir / "qorbench.po");
        // The entry with the empty msgid is the catalog's header; its charset tells gettext how
        // the texts are encoded.
        po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
        for (int n = 0; n < kIds; ++n) {
            t.strings.push_back(Text(l, n));
            po << "\nmsgid \"" << Msgid(resource.ids[size_t(n)]) << "\"\nmsgstr \"" << Text(l, n) << "\"\n";
        }
        // Closing flushes the text to disk before msgfmt, a separate process, reads it.
        po.close();
        resource.translations.push_back(t);
        const std::string command = "msgfmt -o '" + (dir / "qorbench.mo").string() + "' '" + (dir / "qorbench.po").string() + "'";
        // After one failure the && skips the remaining msgfmt runs, though the loop still writes
        // the other .po files.
        ok = ok && std::system(command.c_str()) == 0;
    }
    data.resource = (data.root / "Translations.proto").string();
    const std::string bytes = resourcewriter::WriteTranslations(resource);
    // The temporary stream closes the file at the end of this statement, before any reader can
    // open it.
    ok = ok && bool(std::ofstream(data.resource, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size())));
    data.ok = ok;
    return data;
}

// Points the string class at the generated resource; asking for the path builds the data if that
// has not happened yet.
class BenchStrings : public CProtoStrings {
public:
    bool GetResPath(pz::StringW& path) override { return path.SetString(Data().resource.c_str()); }
};

pz::TLanguageCode Code(int language) { return pz::TLanguageCode(kCodes[language], pz::TLanguageCode::eNormalizeResource); }

// The peer's language: LANGUAGE names the catalog folder; the counter drops the lookup caches.
void PeerLanguage(int language)
{
    setenv("LANGUAGE", ("l" + std::to_string(language)).c_str(), 1);
    // Without this step gettext could go on answering from lookups cached under the previous
    // language, as a changed environment variable alone does not invalidate them.
    ++_nl_msg_cat_cntr;
}

void OursGetString(benchmark::State& state)
{
    TData& data = Data();
    BenchStrings strings;
    if (!data.ok || !strings.SetCurrentLanguage(Code(7))) {
        state.SkipWithError("no resource");
        return;
    }
    uint64_t sum = 0;
    // Reading through each result makes the returned text part of the measured work, and the sum
    // keeps the compiler from dropping the calls.
    for (auto _ : state)
        for (uint32_t id : data.ids)
            sum += uint64_t(*strings.GetString(id, true));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kIds);
}

void PeerGetString(benchmark::State& state)
{
    TData& data = Data();
    if (!data.ok) {
        state.SkipWithError("no catalogs");
        return;
    }
    // Built ahead of the timed loop, so that formatting the ids is not charged to dgettext.
    std::vector<std::string> msgids;
    for (uint32_t id : data.ids)
        msgids.push_back(Msgid(id));
    PeerLanguage(7);
    // dgettext hands back the msgid itself when it finds no translation, so equal text means that
    // the catalog was not loaded.
    if (Msgid(data.ids[0]) == dgettext("qorbench", msgids[0].c_str())) {
        state.SkipWithError("dgettext found no catalog");
        return;
    }
    uint64_t sum = 0;
    for (auto _ : state)
        for (const std::string& msgid : msgids)
            sum += uint64_t(uint8_t(*dgettext("qorbench", msgid.c_str())));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kIds);
}

void OursSetLanguage(benchmark::State& state)
{
    BenchStrings strings;
    if (!Data().ok || !strings.SetCurrentLanguage(Code(0))) {
        state.SkipWithError("no resource");
        return;
    }
    int language = 0;
    for (auto _ : state) {
        // Starts from language 0, so the first pass selects 1 and 59 wraps to 0: each pass is a
        // real change.
        language = (language + 1) % kLanguages;
        if (!strings.SetCurrentLanguage(Code(language)))
            state.SkipWithError("language change failed");
        // One lookup follows each change, as on the peer's side, so work put off until the first
        // lookup is counted too.
        benchmark::DoNotOptimize(strings.GetString(Data().ids[0], true));
    }
}

void PeerSetLanguage(benchmark::State& state)
{
    TData& data = Data();
    if (!data.ok) {
        state.SkipWithError("no catalogs");
        return;
    }
    const std::string msgid = Msgid(data.ids[0]);
    int language = 0;
    for (auto _ : state) {
        language = (language + 1) % kLanguages;
        PeerLanguage(language);
        // Changing the variable loads nothing by itself; the catalog is looked for in this call.
        benchmark::DoNotOptimize(dgettext("qorbench", msgid.c_str()));
    }
}

void RegisterAll()
{
    // gettext ignores LANGUAGE in the plain "C" locale, so another locale must be set before the
    // first lookup.
    std::setlocale(LC_ALL, "C.UTF-8");
    bindtextdomain("qorbench", Data().root.c_str());
    benchmark::RegisterBenchmark("ProtoStrings/dgettext/GetString300", PeerGetString)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("ProtoStrings/dbtools/GetString300", OursGetString)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("ProtoStrings/dgettext/SetLanguage", PeerSetLanguage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ProtoStrings/dbtools/SetLanguage", OursSetLanguage)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    const int rc = qorbench::RunWithPlatform(argc, argv, "dgettext", "dbtools", RegisterAll, true);
    std::error_code ec;
    // Removal waits until the run is over, since the benchmarks read from this folder. The error
    // code overload keeps a failed removal from throwing, and the exit code stays that of the run.
    if (!Data().root.empty())
        std::filesystem::remove_all(Data().root, ec);
    return rc;
}
