#pragma once
// The 10^6 names of five words that the index searchers' benchmarks search (a synthetic street, a
// city of libgeonames-common's catalogues, a street type, a district and a region), the FTS5
// table of the same names, their word lists, and the per-query report (p50, p99, candidates
// found, peak RSS).
#include "support/GeonamesNames.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qorbench {
namespace fivewords {

constexpr uint32_t kNames = 1000000;
constexpr uint32_t kWords = 5;
constexpr uint32_t kQueries = 200;
constexpr uint32_t kStreets = 50000, kCities = 2000, kDistricts = 200, kRegions = 20;

// City names of the geonames catalogues, then numbered ones on a machine without them.
inline std::vector<std::string> Cities()
{
    std::set<std::string> found;
    CityNames(found);
    std::vector<std::string> out(found.begin(), found.end());
    for (uint32_t i = 0; out.size() < kCities; ++i)
        out.push_back("city" + std::to_string(i));
    out.resize(kCities);
    return out;
}

inline std::string Syllables(uint32_t n, const char* tail)
{
    static const char* s[] = {"ka", "ro", "li", "ne", "ma", "su", "ter", "bo", "an", "vi",
                              "del", "gu", "hof", "pe", "ra", "sto", "wi", "zen", "ul", "mo"};
    std::string w;
    do {
        w += s[n % 20];
        n /= 20;
    } while (n);
    return w + tail;
}

// Name i's words in query order: street, city, type, district, region.
inline void NameWords(uint32_t i, const std::vector<std::string>& cities, std::string (&w)[kWords])
{
    static const char* types[] = {"strasse", "gasse", "weg", "ring", "allee", "platz", "damm"};
    w[0] = Syllables(i % kStreets, "er");
    w[1] = cities[(i * 31u) % kCities];
    w[2] = types[(i / kStreets) % 7];
    w[3] = Syllables((i * 17u) % kDistricts, "dorf");
    w[4] = Syllables(i % kRegions, "land");
}

// The names into an in-memory FTS5 table n(t) with rowid i + 1, and each word's sorted list of
// 1-based name indices (the names' hash indices); false when SQLite fails.
inline bool WriteNames(const std::vector<std::string>& cities, sqlite3*& db,
                       std::map<std::string, std::vector<uint32_t>>& postings)
{
    std::string w[kWords];
    if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE VIRTUAL TABLE n USING fts5(t); BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO n(rowid, t) VALUES (?, ?)", -1, &insert, nullptr) != SQLITE_OK)
        return false;
    for (uint32_t i = 0; i < kNames; ++i) {
        NameWords(i, cities, w);
        std::string text;
        for (uint32_t k = 0; k < kWords; ++k) {
            std::vector<uint32_t>& p = postings[w[k]];
            if (p.empty() || p.back() != i + 1)
                p.push_back(i + 1);
            text += (k ? " " : "") + w[k];
        }
        sqlite3_bind_int64(insert, 1, int64_t(i) + 1);
        sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            sqlite3_finalize(insert);
            return false;
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The words of the queried names, in query order.
inline std::vector<std::vector<std::string>> QueriedNames(const std::vector<std::string>& cities)
{
    std::vector<std::vector<std::string>> names;
    std::string w[kWords];
    for (uint32_t q = 0; q < kQueries; ++q) {
        NameWords((q * 7919u) % kNames, cities, w);
        names.emplace_back(w, w + kWords);
    }
    return names;
}

inline void Report(benchmark::State& state, std::vector<double>& us, uint64_t found, uint64_t queries)
{
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
    state.counters["found/query"] = queries ? double(found) / double(queries) : 0.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace fivewords
} // namespace qorbench
