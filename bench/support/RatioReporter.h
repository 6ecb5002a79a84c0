#pragma once
// Console output of Google Benchmark plus, at the end, the ratio of each of our runs to its peer:
// runs named ".../<peer>/..." and ".../<ours>/..." with the rest of the name equal form a pair.
// With repetitions, each side is its median: the median aggregate when reported, else the median
// of the repetitions seen.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qorbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // peer may name several peers, separated by commas; each is paired with ours.
    RatioReporter(std::string peer, std::string ours) : m_Ours(std::move(ours))
    {
        for (std::string::size_type start = 0;;) {
            const std::string::size_type comma = peer.find(',', start);
            m_Peers.push_back(peer.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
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
            if (run.run_type == Run::RT_Iteration)
                m_Samples[run.run_name.str()].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")
                m_Medians[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(reports);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        m_Times = m_Medians;
        for (auto& entry : m_Samples) {
            if (m_Times.count(entry.first) || entry.second.empty())
                continue;
            std::vector<double>& v = entry.second;
            const std::size_t mid = v.size() / 2;
            std::nth_element(v.begin(), v.begin() + mid, v.end());
            double median = v[mid];
            if (v.size() % 2 == 0)
                median = (median + *std::max_element(v.begin(), v.begin() + mid)) / 2;
            m_Times[entry.first] = median;
        }
        for (const std::string& peer : m_Peers)
            PrintRatios(peer);
    }

private:
    void PrintRatios(const std::string& peerName)
    {
        std::printf("\n%-44s %12s %12s %8s\n", "workload (real time/iteration)", peerName.c_str(), m_Ours.c_str(),
                    "ratio");
        const std::string p = "/" + peerName + "/";
        const std::string o = "/" + m_Ours + "/";
        for (const auto& entry : m_Times) {
            std::string::size_type at = entry.first.find(p);
            if (at == std::string::npos)
                continue;
            std::string peer = entry.first;
            peer.replace(at, p.size(), o);
            auto found = m_Times.find(peer);
            if (found == m_Times.end() || entry.second <= 0)
                continue;
            std::string workload = entry.first;
            workload.replace(at, p.size(), "/");
            std::printf("%-44s %12.1f %12.1f %8.2f\n", workload.c_str(), entry.second, found->second,
                        found->second / entry.second);
        }
    }

    std::vector<std::string> m_Peers;
    std::string m_Ours;
    std::map<std::string, std::vector<double>> m_Samples;
    std::map<std::string, double> m_Medians;
    std::map<std::string, double> m_Times;
};

} // namespace qorbench
