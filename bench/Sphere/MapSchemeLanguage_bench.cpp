// Selecting the language of a map scheme resource of the built-in's shape (60 languages of 801
// strings), beside zlib's uncompress of the same deflate stream (the file's chosen raw block, given
// zlib's frame) split at zero bytes with memchr into std::string targets.
//
// Ours takes about 6.7 times the peer, and does more per call: it decodes the translations section
// from the file (60 records, their blocks skipped, each language code normalised and scored) to
// choose the record, copies the chosen block from the file, reads each string through the stream
// (ReadUntil, which reads ahead in chunks and seeks back to the zero byte) and converts it from
// UTF-8 into its UTF-16 name. The per-call section decode and the per-string ReadUntil and
// conversion take most of the time; inflating is a small part.
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <QString>
#include <Sphere/MapSchemeData.h>
#include "support/BenchMain.h"
#include "support/ScratchFile.h"
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using mapcustomization::CMapSchemeResource;

const char* const kLanguage = "fra";

struct Fixture {
    qorbench::ScratchFile file;
    pz::shared_ptr<CMapSchemeResource> resource;
    std::string packed; // the peer's block: the file's chosen block, zlib-framed
    size_t plainSize = 0;
    size_t strings = 0;
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

bool Prepare()
{
    Fixture& f = Shared();
    const mapschemewriter::TMapScheme description = mapschemewriter::GenerateBuiltInShape(60);
    const std::string bytes = mapschemewriter::WriteMapScheme(description);
    if (!f.file.Write("qor-mapscheme-language-bench", bytes))
        return false;
    f.resource = pz::make_shared<CMapSchemeResource>();
    if (!f.resource || !f.resource->Init(QString::fromStdString(f.file.path()).toStdU16String().c_str()))
        return false;
    std::string plain;
    for (const mapschemewriter::TLanguage& language : *description.translations)
        if (language.code && *language.code == kLanguage) {
            for (const std::string& s : language.strings)
                plain += s + '\0';
            f.strings = language.strings.size();
        }
    // The block the resource chooses, as stored in the file, framed for zlib: header 78 01, the raw
    // deflate stream, the adler32 of the inflated bytes (big-endian).
    CMapSchemeResource::TData::TTranslationsDecoder decoder(
        const_cast<CMapSchemeResource::TData&>(*f.resource->GetData()),
        pz::TLanguageCode(kLanguage, pz::TLanguageCode::eNormalizeResource));
    if (plain.empty() || !decoder.Choose() || size_t(decoder.m_ChosenOffset) + decoder.m_ChosenSize > bytes.size())
        return false;
    const uLong adler =
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(plain.data()), uInt(plain.size()));
    f.packed = std::string("\x78\x01", 2) + bytes.substr(size_t(decoder.m_ChosenOffset), decoder.m_ChosenSize);
    for (int shift = 24; shift >= 0; shift -= 8)
        f.packed += char((adler >> shift) & 0xFF);
    f.plainSize = plain.size();
    return true;
}

void SelectWithZlib(benchmark::State& state)
{
    const Fixture& f = Shared();
    std::vector<std::string> targets(f.strings);
    std::vector<char> block(f.plainSize);
    for (auto _ : state) {
        uLongf size = uLongf(block.size());
        if (uncompress(reinterpret_cast<Bytef*>(block.data()), &size, reinterpret_cast<const Bytef*>(f.packed.data()),
                       uLong(f.packed.size())) != Z_OK)
            state.SkipWithError("uncompress");
        const char* at = block.data();
        const char* const end = at + size;
        for (std::string& target : targets) {
            const char* zero = at < end ? static_cast<const char*>(std::memchr(at, 0, size_t(end - at))) : nullptr;
            const char* stop = zero ? zero : end;
            target.assign(at, size_t(stop - at));
            at = zero ? zero + 1 : end;
        }
        benchmark::DoNotOptimize(targets.data());
    }
}

void SelectWithPz(benchmark::State& state)
{
    const pz::TLanguageCode language(kLanguage, pz::TLanguageCode::eNormalizeResource);
    for (auto _ : state)
        if (!Shared().resource->SelectLanguage(language))
            state.SkipWithError("SelectLanguage");
}

void Release() { Shared().resource.reset(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "zlib", "pz",
        [] {
            if (!Prepare()) {
                std::fprintf(stderr, "map scheme file not loaded\n");
                return;
            }
            benchmark::RegisterBenchmark("select/zlib/801strings", SelectWithZlib);
            benchmark::RegisterBenchmark("select/pz/801strings", SelectWithPz);
        },
        true, Release);
}
