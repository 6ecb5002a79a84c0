#pragma once
// Console output of Google Benchmark plus, at the end, the ratio of each of our runs to its peer.
// A run's name is split at '/': a run with a part equal to the peer's name and one with our name
// in that place, all else equal (the thread count too), form a pair, wherever the part stands
// ("walk/flat_map" and "walk/registry" pair as well as "a/std/b" and "a/pz/b").
// Each side is the median over the repetitions with their minimum and maximum beside it; the
// ratio is ours over the peer's medians, its range the extremes (ours' fastest over the peer's
// slowest, ours' slowest over the peer's fastest). Times are per iteration in real time (or manual
// time where a run sets it), each cell in its own unit, so that sides of different units pair.
// A peer written "floor:<name>" is no outside implementation but the project's own lower bound of
// the work (a cache hit beside the miss, one worker beside five): its rows say "floor". Runs that
// pair with nothing are listed after the tables, so that a name which does not pair shows.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qorbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // peer may name several peers, separated by commas; each is paired with ours.
    RatioReporter(const std::string& peers, std::string ours, FILE* table = stdout)
        : m_Ours(std::move(ours)), m_Table(table)
    {
        for (std::string::size_type start = 0;;) {
            const std::string::size_type comma = peers.find(',', start);
            std::string name = peers.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const bool floor = name.compare(0, 6, "floor:") == 0;
            m_Peers.push_back({floor ? name.substr(6) : name, floor});
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }

    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports) {
            if (run.error_occurred)
                continue;
            const std::string key = Key(run);
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Iteration)
                m_Series[key].samples.push_back(seconds);
            else if (run.aggregate_name == "median")
                m_Series[key].median = seconds;
        }
        ConsoleReporter::ReportRuns(reports);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::set<std::string> paired;
        for (const Peer& peer : m_Peers)
            PrintRatios(peer, paired);
        std::vector<std::string> alone;
        for (const auto& entry : m_Series)
            if (!paired.count(entry.first))
                alone.push_back(entry.first);
        if (!alone.empty()) {
            std::fprintf(m_Table, "\nruns without a pair:\n");
            for (const std::string& name : alone)
                std::fprintf(m_Table, "  %s\n", name.c_str());
        }
        std::fflush(m_Table);
    }

private:
    struct Peer {
        std::string name;
        bool floor;
    };
    // One run's times in seconds: its repetitions, and the median aggregate where only that came.
    struct Series {
        std::vector<double> samples;
        double median = -1;
    };
    struct Summary {
        double median, min, max;
        std::size_t count;
    };

    // The name without the settings that do not make the workload (minimum time, iteration and
    // repetition counts, the time kind), so that a peer run with other settings still pairs.
    static std::string Key(const Run& run)
    {
        std::string key = run.run_name.function_name;
        for (const std::string* part : {&run.run_name.args, &run.run_name.threads})
            if (!part->empty())
                key += "/" + *part;
        return key;
    }

    static std::vector<std::string> Split(const std::string& name)
    {
        std::vector<std::string> parts;
        for (std::string::size_type start = 0;;) {
            const std::string::size_type slash = name.find('/', start);
            parts.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos)
                return parts;
            start = slash + 1;
        }
    }

    // The parts joined with '/', leaving out the one at without.
    static std::string Join(const std::vector<std::string>& parts, std::size_t without)
    {
        std::string name;
        bool first = true;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i == without)
                continue;
            if (!first)
                name += '/';
            name += parts[i];
            first = false;
        }
        return name;
    }

    static bool Summarize(const Series& series, Summary& out)
    {
        std::vector<double> v = series.samples;
        if (v.empty()) {
            if (series.median < 0)
                return false;
            out = {series.median, series.median, series.median, 0};
            return true;
        }
        std::sort(v.begin(), v.end());
        const std::size_t mid = v.size() / 2;
        out.median = v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
        out.min = v.front();
        out.max = v.back();
        out.count = v.size();
        return true;
    }

    // "12.3 us [11.9-13.0]": the median in the unit that suits it, the range where there are
    // several repetitions.
    static std::string Cell(const Summary& s)
    {
        static const struct {
            double scale;
            const char* unit;
        } units[] = {{1e9, "ns"}, {1e6, "us"}, {1e3, "ms"}, {1, "s"}};
        std::size_t u = 0;
        while (u + 1 < sizeof units / sizeof units[0] && s.median * units[u].scale >= 1000)
            ++u;
        char text[96];
        const double k = units[u].scale;
        if (s.count > 1)
            std::snprintf(text, sizeof text, "%.4g %s [%.4g-%.4g]", s.median * k, units[u].unit, s.min * k, s.max * k);
        else
            std::snprintf(text, sizeof text, "%.4g %s", s.median * k, units[u].unit);
        return text;
    }

    void PrintRatios(const Peer& peer, std::set<std::string>& paired)
    {
        struct Row {
            std::string workload, peerCell, oursCell, ratio;
        };
        std::vector<Row> rows;
        std::size_t repetitions = 0;
        for (const auto& entry : m_Series) {
            std::vector<std::string> parts = Split(entry.first);
            const auto at = std::find(parts.begin(), parts.end(), peer.name);
            if (at == parts.end())
                continue;
            const std::size_t index = static_cast<std::size_t>(at - parts.begin());
            std::vector<std::string> ourParts = parts;
            ourParts[index] = m_Ours;
            const std::string oursName = Join(ourParts, ourParts.size());
            const auto found = m_Series.find(oursName);
            Summary p, o;
            if (found == m_Series.end() || !Summarize(entry.second, p) || !Summarize(found->second, o))
                continue;
            paired.insert(entry.first);
            paired.insert(oursName);
            repetitions = std::max({repetitions, p.count, o.count});
            char ratio[64] = "-";
            if (p.median > 0) {
                if (p.count > 1 || o.count > 1)
                    std::snprintf(ratio, sizeof ratio, "%.2f [%.2f-%.2f]", o.median / p.median, o.min / p.max,
                                  o.max / p.min);
                else
                    std::snprintf(ratio, sizeof ratio, "%.2f", o.median / p.median);
            }
            rows.push_back({Join(parts, index), Cell(p), Cell(o), std::string(ratio) + (peer.floor ? "  floor" : "")});
        }
        if (rows.empty())
            return;
        std::size_t w[3] = {30, peer.name.size(), m_Ours.size()};
        for (const Row& r : rows) {
            w[0] = std::max(w[0], r.workload.size());
            w[1] = std::max(w[1], r.peerCell.size());
            w[2] = std::max(w[2], r.oursCell.size());
        }
        const std::string spread =
            repetitions > 1 ? ", median [min-max] of " + std::to_string(repetitions) + " repetitions" : "";
        std::fprintf(m_Table, "\nreal time per iteration%s%s\n", spread.c_str(),
                     peer.floor ? ("; floor: " + peer.name + " is the project's own code, no outside peer").c_str() : "");
        std::fprintf(m_Table, "%-*s  %-*s  %-*s  %s\n", int(w[0]), "workload", int(w[1]), peer.name.c_str(), int(w[2]),
                     m_Ours.c_str(), "ratio");
        for (const Row& r : rows)
            std::fprintf(m_Table, "%-*s  %-*s  %-*s  %s\n", int(w[0]), r.workload.c_str(), int(w[1]), r.peerCell.c_str(),
                         int(w[2]), r.oursCell.c_str(), r.ratio.c_str());
    }

    std::vector<Peer> m_Peers;
    std::string m_Ours;
    FILE* m_Table;
    std::map<std::string, Series> m_Series;
};

} // namespace qorbench
