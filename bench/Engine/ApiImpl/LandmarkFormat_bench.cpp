// The one-line address (FormatAddress) and the waypoint name (GetFormattedWaypointName) of 10^5
// landmarks spread over the five address formats of the country data, beside fmt::format joining
// the same selected fields in the same order with ", ": the floor of the work, without the format
// language, the repeats, the trimming and the token tests. ns per call on each side.
#include "support/AddressFormatCountries.h"
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include "support/LandmarkTextStrings.h"
#include <Engine/ApiImpl/LandmarkFormat.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <QString>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qorImpl::CLandmark;
using qorImpl::CLandmarkFormat;
using qorImpl::CString;
using Field = qor::EAddressField;

constexpr int kRecords = 100000;

// The fields of each format in the order its tags name them; the Irish county only stands in for
// a settlement and a city that are both empty.
const std::vector<std::vector<Field>> kFormatOrder = {
    {qor::AF_StreetNumber, qor::AF_StreetName, qor::AF_Settlement, qor::AF_City, qor::AF_PostalCode, qor::AF_Country},
    {qor::AF_StreetName, qor::AF_StreetNumber, qor::AF_PostalCode, qor::AF_Settlement, qor::AF_City, qor::AF_Country},
    {qor::AF_PostalCode, qor::AF_StreetName, qor::AF_Settlement, qor::AF_City, qor::AF_Country},
    {qor::AF_StreetNumber, qor::AF_StreetName, qor::AF_Settlement, qor::AF_City, qor::AF_State, qor::AF_PostalCode,
     qor::AF_Country},
    {qor::AF_StreetName, qor::AF_StreetNumber, qor::AF_PostalCode, qor::AF_Settlement, qor::AF_City, qor::AF_County,
     qor::AF_Country},
};

// The peer's landmark: the same texts in UTF-8.
struct TPeerRecord {
    // Index into kFormatOrder and into the countries of TData, 0 to 4; both must list the formats
    // in the same order.
    int format = 0;
    std::string name;
    std::array<std::string, qor::AF_FieldCount> fields;
};

std::string Numbered(const char* text, int i) { return text + std::to_string(i); }

// Members are built in the order declared and destroyed in reverse. texts is made from *registry,
// so registry has to stand before it, and the landmarks are gone before the services are.
struct TData {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<qortest::ScopedLandmarkTexts> texts;
    std::unique_ptr<qortest::ScopedAddressFormats> countries;
    std::vector<CLandmark> landmarks;
    std::vector<TPeerRecord> peer;

    TData()
        : registry(std::make_unique<qortest::ScopedRegistry>()),
          texts(std::make_unique<qortest::ScopedLandmarkTexts>(*registry)),
          countries(std::make_unique<qortest::ScopedAddressFormats>()), landmarks(kRecords), peer(kRecords)
    {
        // Country() is asked only after this test. Without the list the constructor stops here and
        // leaves the landmarks and peer records blank.
        if (!countries->Loaded()) {
            std::fprintf(stderr, "no ISO 3166 list (iso-codes)\n");
            return;
        }
        for (int r = 0; r < kRecords; ++r) {
            TPeerRecord& p = peer[size_t(r)];
            p.format = r % 5;
            p.fields[qor::AF_CountryCode] = countries->Country(size_t(p.format)).iso3;
            p.fields[qor::AF_StreetName] = Numbered("High Street ", r % 1000);
            p.fields[qor::AF_StreetNumber] = std::to_string(1 + r % 200);
            p.fields[qor::AF_PostalCode] = Numbered("AB", r % 97);
            // The two periods give all four mixes of settlement and city: record 1 has only a
            // city, 3 has both, 21 only a settlement and 7 neither. The last mix is what brings
            // the county into play.
            if (r % 3 == 0)
                p.fields[qor::AF_Settlement] = Numbered("Hamlet ", r % 50);
            if (r % 7 != 0)
                p.fields[qor::AF_City] = Numbered("Town ", r % 300);
            p.fields[qor::AF_County] = "Shire";
            p.fields[qor::AF_State] = "ST";
            p.fields[qor::AF_Country] = "Land";
            // The names repeat parts of the address, so the fields above must be filled first.
            // Record 3 is named "<4>High Street 3", record 2 "Label; Town 2", and record 14, which
            // has no city, "Label; Shire".
            switch (r % 4) {
            case 0: break;
            case 1: p.name = Numbered("Cafe ", r); break;
            case 2: p.name = "Label; " + (p.fields[qor::AF_City].empty() ? std::string("Shire") : p.fields[qor::AF_City]); break;
            default: p.name = "<" + p.fields[qor::AF_StreetNumber] + ">" + p.fields[qor::AF_StreetName]; break;
            }
            CLandmark& l = landmarks[size_t(r)];
            l.SetName(CString(p.name.c_str(), int(p.name.size())));
            // The country code is copied along with the rest, although no row of kFormatOrder
            // shows it; the peer picks its row by the format index instead.
            for (int f = 0; f < qor::AF_FieldCount; ++f)
                if (!p.fields[size_t(f)].empty())
                    l.GetAddress().SetFieldName(p.fields[size_t(f)].c_str(), Field(f));
        }
    }
};

TData* g_data = nullptr;
TData& Data()
{
    // Made on the first call, which each benchmark places before its loop, so the 10^5 records are
    // not built on the clock.
    if (!g_data)
        g_data = new TData();
    return *g_data;
}
void DropData()
{
    delete g_data;
    g_data = nullptr;
}

// Call it after the loop, when state.iterations() is final. The counter divides the elapsed time
// by the number of calls: 10 iterations in 4.2 seconds are 10^6 calls and give 4.2 microseconds.
void PerCall(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
    // Seconds per call ("4.2u" is 4.2 microseconds).
    state.counters["per_call"] =
        benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- Ours ----

void FormatAddressOurs(benchmark::State& state)
{
    TData& d = Data();
    // One result string serves all the calls, so a call may find the text of the previous landmark
    // in it.
    CString out;
    for (auto _ : state)
        for (const CLandmark& l : d.landmarks) {
            CLandmarkFormat::FormatAddress(out, l.GetAddress(), nullptr, nullptr, nullptr);
            benchmark::DoNotOptimize(out.GetData());
        }
    PerCall(state);
}

void WaypointNameOurs(benchmark::State& state)
{
    TData& d = Data();
    CString out;
    for (auto _ : state)
        for (const CLandmark& l : d.landmarks) {
            CLandmarkFormat::GetFormattedWaypointName(l, out, false);
            benchmark::DoNotOptimize(out.GetData());
        }
    PerCall(state);
}

// ---- The peer ----

std::string JoinedPeer(const TPeerRecord& p, bool withName)
{
    // Views into p, so no text is copied before the join. The size covers the name and each field
    // once, which is enough as long as no row of kFormatOrder names a field twice.
    std::array<std::string_view, qor::AF_FieldCount + 1> shown;
    size_t n = 0;
    if (withName && !p.name.empty())
        shown[n++] = p.name;
    // A settlement or a city suppresses the county. Record 14 has neither and uses the last
    // format, so its address becomes "High Street 14, 15, AB14, Shire, Land".
    const bool place = !p.fields[qor::AF_Settlement].empty() || !p.fields[qor::AF_City].empty();
    for (const Field f : kFormatOrder[size_t(p.format)]) {
        if (f == qor::AF_County && place)
            continue;
        // The waypoint name shows a street only for a landmark without a name, and no country.
        if (withName && (f == qor::AF_Country || f == qor::AF_PostalCode ||
                         ((f == qor::AF_StreetName || f == qor::AF_StreetNumber) && !p.name.empty())))
            continue;
        // Empty fields are left out here, as the join would otherwise put two separators next to
        // each other. A county equal to part of the name stays: record 14 gives "Label; Shire,
        // Shire".
        if (!p.fields[size_t(f)].empty())
            shown[n++] = p.fields[size_t(f)];
    }
    // Joins the first n views and leaves the unused slots behind them alone; with n = 0 the result
    // is an empty string.
    return fmt::format("{}", fmt::join(shown.begin(), shown.begin() + long(n), ", "));
}

void FormatAddressPeer(benchmark::State& state)
{
    TData& d = Data();
    for (auto _ : state)
        for (const TPeerRecord& p : d.peer) {
            // A new string per call, so its allocation and release are part of the time measured.
            std::string out = JoinedPeer(p, false);
            benchmark::DoNotOptimize(out.data());
        }
    PerCall(state);
}

void WaypointNamePeer(benchmark::State& state)
{
    TData& d = Data();
    for (auto _ : state)
        for (const TPeerRecord& p : d.peer) {
            std::string out = JoinedPeer(p, true);
            benchmark::DoNotOptimize(out.data());
        }
    PerCall(state);
}

} // namespace

int main(int argc, char** argv)
{
    // The two labels are the endings of the benchmark names registered below, which pair up by the
    // part before the slash.
    return qorbench::RunWithPlatform(
        argc, argv, "fmt", "ours",
        [] {
            benchmark::RegisterBenchmark("FormatAddress/fmt", &FormatAddressPeer)->UseRealTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("FormatAddress/ours", &FormatAddressOurs)->UseRealTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("GetFormattedWaypointName/fmt", &WaypointNamePeer)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("GetFormattedWaypointName/ours", &WaypointNameOurs)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        },
        false, &DropData);
}
