// The countries resource of the installed ISO 3166 list (251 records, names in eleven languages)
// against libprotobuf parsing the same payload under Countries.proto, zlib inflating the names and
// the names blocks walked into std::strings: a whole load and a language change in ms, a lookup
// by code in ns. The peer keeps its records sorted by code and looks up with std::lower_bound.
//
// Where ours loses (about 3x on a language change, 2.5x to 3.7x on a load): a language change
// spends its time normalising every word (wcs_normalize), in the UTF-8 to UTF-16 round trip
// around it and in the allocations of each word (malloc/free and the allocation tracker); the set
// insertions cost both sides alike. A load adds the record pass, several times the peer's: the
// struct decoder pulls the records from the file in small reads, each taking the file's per-call
// lock (mutex, QIODevice).
#include "support/BenchMain.h"
#include "support/CVGWriter.h"

#include "Countries.pb.h"
#include <DBTools/CountryData.h>
#include <ResourceWriter/CountriesWriter.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Writes the resource once to a temporary file that both sides read. The path is set last, so an
// empty path means that some step failed; the destructor then has nothing to remove.
struct CountriesFile {
    std::string path;
    std::vector<std::string> codes;
    CountriesFile()
    {
        qortest::CvgWriter image;
        image.Size(16, 12).FillRect(0, 0, 16, 12, 0xFF0000);
        resourcewriter::TCountries r;
        std::string error;
        if (!resourcewriter::CountriesFromIsoCodes(
                {std::string(image.Decoded().begin(), image.Decoded().end())},
                {{"deu", "de"}, {"fra", "fr"}, {"spa", "es"}, {"ita", "it"}, {"nld", "nl"}, {"pol", "pl"},
                 {"por", "pt"}, {"rus", "ru"}, {"swe", "sv"}, {"tur", "tr"}},
                r, error))
            return;
        // Kept in the order of the written records, and used later as the lookup keys of both
        // sides.
        for (const auto& c : r.countries)
            codes.push_back(*c.iso3);
        // mkstemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/qor-countries-bench-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return;
        // Only the unique name is needed; the contents are written through a stream opened by that
        // name.
        close(fd);
        const std::string bytes = resourcewriter::WriteCountries(r);
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the path is published.
        std::ofstream(name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        path = name;
    }
    ~CountriesFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

// Built on first use and destroyed at program exit, which is when the temporary file goes away.
const CountriesFile& File()
{
    static CountriesFile file;
    return file;
}

pz::TLanguageCode Code(const char* text) { return pz::TLanguageCode(text, pz::TLanguageCode::eNormalizeResource); }

// ---- The peer ----

struct PeerCountries {
    qorbench::countries::Resource resource;
    std::vector<std::string> names;
    std::vector<std::set<std::string>> tokens;

    // The file is the four letters "cdrs" followed by one protobuf group. The group is read first,
    // because SelectLanguage takes the packed names and the number of countries from it.
    bool Load(const char* language)
    {
        std::ifstream in(File().path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Four bytes of letters and one for each of the group's two tags make six the smallest
        // possible size.
        if (bytes.size() < 6 || bytes.compare(0, 4, "cdrs") != 0)
            return false;
        google::protobuf::io::CodedInputStream stream(reinterpret_cast<const uint8_t*>(bytes.data()) + 4,
                                                      int(bytes.size() - 4));
        // A tag is the field number times 8 plus the wire type, so 3 opens and 4 closes a group of
        // field 0. The merge stops at a closing tag, and LastTagWas tells that apart from data
        // that simply ran out.
        if (stream.ReadTag() != 3 || !resource.MergePartialFromCodedStream(&stream) || !stream.LastTagWas(4))
            return false;
        return SelectLanguage(language);
    }

    // Inflates and walks the whole names data again on each call; nothing is kept from the
    // previous language. On failure it returns false, and names and tokens may be partly filled.
    bool SelectLanguage(const char* language)
    {
        const std::string& packed = resource.translations();
        // A first guess at the inflated size; the added 1024 keeps the buffer non-empty even for
        // empty input. 1,000 packed bytes start with 9,024.
        std::string inflated(packed.size() * 8 + 1024, '\0');
        z_stream z{};
        // Negative window bits mean raw deflate data, without the zlib header and checksum.
        if (inflateInit2(&z, -15) != Z_OK)
            return false;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        z.avail_in = uInt(packed.size());
        int status = Z_OK;
        // Runs until the stream ends or inflate reports an error. Input that is cut short also
        // ends it, because inflate returns an error once it can make no progress.
        while (status == Z_OK) {
            if (z.total_out == inflated.size())
                inflated.resize(inflated.size() * 2);
            // Set again on each pass, since a resize may have moved the buffer; total_out is the
            // place where writing goes on.
            z.next_out = reinterpret_cast<Bytef*>(&inflated[z.total_out]);
            z.avail_out = uInt(inflated.size() - z.total_out);
            status = inflate(&z, Z_NO_FLUSH);
        }
        inflated.resize(z.total_out);
        // Comes before the status check so that the failure path frees the inflate state as well.
        inflateEnd(&z);
        if (status != Z_STREAM_END)
            return false;
        // Names carry no country id: the k-th name in a block belongs to the k-th record, so this
        // count drives the walk.
        const size_t count = size_t(resource.country_size());
        names.assign(count, std::string());
        tokens.assign(count, std::set<std::string>());
        google::protobuf::io::CodedInputStream stream(reinterpret_cast<const uint8_t*>(inflated.data()),
                                                      int(inflated.size()));
        qorbench::countries::Language record;
        while (stream.ReadTag() == 3) {
            // The record object is reused, and a merge adds to what is already there.
            record.Clear();
            if (!record.MergePartialFromCodedStream(&stream) || !stream.LastTagWas(4))
                return false;
            // The loop doesn't stop at the wanted language. Words of all languages go into the
            // tokens, while only the wanted one fills names; an unknown language leaves the names
            // empty and still returns true.
            const bool taken = record.tag() == language;
            const std::string& block = record.names();
            size_t at = 0;
            for (size_t k = 0; k < count; ++k) {
                // An entry is the name, a zero byte, a count byte and that many variants. For
                // "Chad" the zero is at 4 and the count at 5, so the check also makes sure that a
                // byte follows the zero.
                const size_t end = block.find('\0', at);
                if (end == std::string::npos || end + 1 >= block.size())
                    return false;
                std::string name = block.substr(at, end - at);
                at = end + 1;
                const unsigned variants = static_cast<unsigned char>(block[at++]);
                for (unsigned v = 0; v < variants; ++v) {
                    // The search starts one byte in, because a variant's first byte may itself be
                    // zero: the bytes 00 41 00 are one variant, not two ends.
                    const size_t stop = block.find('\0', at + 1);
                    if (stop == std::string::npos)
                        return false;
                    at = stop + 1;
                }
                if (taken)
                    names[k] = name;
                size_t word = 0;
                // Splits at blanks, slashes and ampersands, taking runs of them as one gap:
                // "Trinidad & Tobago" gives "Trinidad" and "Tobago".
                while (word < name.size()) {
                    word = name.find_first_not_of(" /&", word);
                    if (word == std::string::npos)
                        break;
                    // The last word has no separator after it, so "not found" is cut back to the
                    // end of the name.
                    const size_t stop = std::min(name.find_first_of(" /&", word), name.size());
                    tokens[k].insert(name.substr(word, stop - word));
                    word = stop;
                }
            }
        }
        return true;
    }

    // Needs the records in ascending iso3 order. The result points into resource and is null for
    // an unknown code; lower_bound gives the first code not below the wanted one, hence the test
    // for equality.
    const qorbench::countries::Country* Find(const std::string& code) const
    {
        const auto& list = resource.country();
        const auto at = std::lower_bound(list.begin(), list.end(), code,
                                         [](const qorbench::countries::Country& c, const std::string& wanted) {
                                             return c.iso3() < wanted;
                                         });
        return at != list.end() && at->iso3() == code ? &*at : nullptr;
    }
};

// ---- Runs ----

void BM_Load_Peer(benchmark::State& state)
{
    for (auto _ : state) {
        PeerCountries peer;
        if (!peer.Load("deu")) {
            state.SkipWithError("peer load failed");
            return;
        }
        benchmark::DoNotOptimize(peer.names.data());
    }
}

// The instance is released at the end of each pass, so tearing it down is timed along with the
// load.
void BM_Load_Ours(benchmark::State& state)
{
    const pz::StringW path(File().path.c_str());
    for (auto _ : state) {
        pz::shared_ptr<CCountryDataResource> ours = CCountryDataResource::CreateInstance(path, Code("deu"), false);
        if (!ours) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(ours.get());
    }
}

void BM_SelectLanguage_Peer(benchmark::State& state)
{
    PeerCountries peer;
    if (!peer.Load("deu")) {
        state.SkipWithError("peer load failed");
        return;
    }
    int k = 0;
    // Loading chose "deu" and the first pass asks for "fra", so each call really changes the
    // language.
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.SelectLanguage(++k % 2 ? "fra" : "deu"));
}

void BM_SelectLanguage_Ours(benchmark::State& state)
{
    pz::shared_ptr<CCountryDataResource> ours =
        CCountryDataResource::CreateInstance(pz::StringW(File().path.c_str()), Code("deu"), false);
    if (!ours) {
        state.SkipWithError("load failed");
        return;
    }
    // Both codes are made beforehand, leaving only the change itself in the loop.
    const pz::TLanguageCode fra = Code("fra"), deu = Code("deu");
    int k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ours->SelectLanguage(++k % 2 ? fra : deu));
}

// Goes through the codes in record order, starting with the second and wrapping to the first.
void BM_LookupByCode_Peer(benchmark::State& state)
{
    PeerCountries peer;
    if (!peer.Load("deu")) {
        state.SkipWithError("peer load failed");
        return;
    }
    const std::vector<std::string>& codes = File().codes;
    size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.Find(codes[++k % codes.size()]));
}

void BM_LookupByCode_Ours(benchmark::State& state)
{
    pz::shared_ptr<CCountryDataResource> ours =
        CCountryDataResource::CreateInstance(pz::StringW(File().path.c_str()), Code("deu"), false);
    if (!ours) {
        state.SkipWithError("load failed");
        return;
    }
    // Converted to the resource's own code type ahead of the loop, so the lookup is timed without
    // the conversion.
    std::vector<TIso3> codes;
    for (const std::string& code : File().codes)
        codes.emplace_back(code.c_str());
    size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ours->GetCountryDataByIso3Code(codes[++k % codes.size()]));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", [] {
        benchmark::RegisterBenchmark("Countries/peer/Load", BM_Load_Peer)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Countries/ours/Load", BM_Load_Ours)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Countries/peer/SelectLanguage", BM_SelectLanguage_Peer)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Countries/ours/SelectLanguage", BM_SelectLanguage_Ours)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Countries/peer/LookupByCode", BM_LookupByCode_Peer);
        benchmark::RegisterBenchmark("Countries/ours/LookupByCode", BM_LookupByCode_Ours);
    }, true);
}
