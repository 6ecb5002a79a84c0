/*
 * Feeds hand-built benchmark runs to qorbench::RatioReporter and checks the closing tables it
 * prints. Repetition and Median build the runs, Tables passes them through a fresh reporter and
 * returns the closing text, and Row picks one workload's line out of it. The expected ratios are
 * our time divided by the peer's, so 2.00 means ours took twice as long. No benchmark is executed:
 * the times are fixed inputs, which is why exact figures can be expected.
 */
#include <support/RatioReporter.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace RatioReporter_test {

namespace {

using BenchRun = benchmark::BenchmarkReporter::Run;

// One repetition of name taking seconds per iteration, reported in unit.
BenchRun Repetition(const std::string& name, double seconds, benchmark::TimeUnit unit = benchmark::kNanosecond,
               const std::string& threads = "")
{
    // The library keeps the time summed over the iterations and divides it by their count when
    // reporting. With 10 iterations, 2e-3 seconds is stored as 0.02 and reads back as 2 ms.
    BenchRun run;
    run.run_name.function_name = name;
    run.run_name.threads = threads;
    run.run_type = BenchRun::RT_Iteration;
    run.iterations = 10;
    run.time_unit = unit;
    run.real_accumulated_time = seconds * 10;
    run.cpu_accumulated_time = seconds * 10;
    return run;
}

// Turns a plain repetition into the aggregate run the library emits for a median.
BenchRun Median(const std::string& name, double seconds)
{
    BenchRun run = Repetition(name, seconds);
    run.run_type = BenchRun::RT_Aggregate;
    run.aggregate_name = "median";
    // One iteration makes the accumulated time equal the time per iteration, so the real time is
    // set again without the factor of ten.
    run.iterations = 1;
    run.real_accumulated_time = seconds;
    return run;
}

// The closing tables of a reporter for peers and ours that was handed groups, one ReportRuns
// call each, as the library hands them.
std::string Tables(const std::string& peers, const std::string& ours, const std::vector<std::vector<BenchRun>>& groups)
{
    // open_memstream allocates and grows this buffer itself; the pointer and the size are only
    // valid after a flush or a close.
    char* text = nullptr;
    std::size_t size = 0;
    FILE* table = open_memstream(&text, &size);
    // Takes the library's usual console output, keeping it out of the text the tests search.
    std::ostringstream console;
    {
        // The inner scope ends the reporter's life before the stream it was given is closed.
        qorbench::RatioReporter reporter(peers, ours, table);
        reporter.SetOutputStream(&console);
        reporter.SetErrorStream(&console);
        for (const std::vector<BenchRun>& group : groups)
            reporter.ReportRuns(group);
        reporter.Finalize();
    }
    // Closing settles text and size, so it has to come before the copy; the buffer is then the
    // caller's to free.
    std::fclose(table);
    std::string out(text, size);
    std::free(text);
    return out;
}

// The line of the table that starts with the workload's name and a space.
std::string Row(const std::string& tables, const std::string& workload)
{
    std::istringstream lines(tables);
    // The space after the name stops "a" from matching a row for "a/b". The first match wins, and
    // a missing row gives "", in which a search for any figure fails.
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, workload.size() + 1, workload + " ") == 0)
            return line;
    return "";
}

} // namespace

// Repetitions arrive in their order; the last ones (1 ms and 3 ms) would make 3.00.
TEST(RatioReporterTest, PairsMediansWithTheirRangesNotTheLastRepetition)
{
    // Sorted, the peer's times are 1, 2, 5 ms and ours 3, 4, 9 ms. The medians give 4 / 2 = 2.00;
    // the range runs from our fastest over the peer's slowest, 3 / 5 = 0.60, to our slowest over
    // the peer's fastest, 9 / 1 = 9.00.
    const std::string out = Tables("std", "pz",
                                   {{Repetition("sort/std/1k", 2e-3), Repetition("sort/std/1k", 5e-3),
                                     Repetition("sort/std/1k", 1e-3)},
                                    {Repetition("sort/pz/1k", 4e-3), Repetition("sort/pz/1k", 9e-3),
                                     Repetition("sort/pz/1k", 3e-3)}});
    EXPECT_NE(out.find("median [min-max] of 3 repetitions"), std::string::npos) << out;
    const std::string row = Row(out, "sort/1k");
    EXPECT_NE(row.find("2 ms [1-5]"), std::string::npos) << out;
    EXPECT_NE(row.find("4 ms [3-9]"), std::string::npos) << out;
    EXPECT_NE(row.find("2.00 [0.60-9.00]"), std::string::npos) << out;
    EXPECT_EQ(out.find("without a pair"), std::string::npos) << out;
}

// The peer's middle values 2 and 4 us average to 3, so the ratio is 6 / 3 = 2.00, with a range
// from 6 / 8 = 0.75 to 6 / 1 = 6.00.
TEST(RatioReporterTest, EvenCountTakesTheMeanOfTheMiddleTwo)
{
    const std::string out =
        Tables("std", "pz",
               {{Repetition("a/std", 1e-6), Repetition("a/std", 2e-6), Repetition("a/std", 4e-6), Repetition("a/std", 8e-6)},
                {Repetition("a/pz", 6e-6), Repetition("a/pz", 6e-6)}});
    EXPECT_NE(Row(out, "a").find("3 us [1-8]"), std::string::npos) << out;
    EXPECT_NE(Row(out, "a").find("2.00 [0.75-6.00]"), std::string::npos) << out;
}

// With --benchmark_display_aggregates_only only the aggregates arrive: the median stands alone.
TEST(RatioReporterTest, MedianAggregateAloneGivesTheMedianWithoutARange)
{
    const std::string out = Tables("std", "pz", {{Median("a/std", 1e-6)}, {Median("a/pz", 5e-7)}});
    const std::string row = Row(out, "a");
    EXPECT_NE(row.find("0.50"), std::string::npos) << out;
    EXPECT_EQ(row.find('['), std::string::npos) << out;
}

// The time unit affects neither the ratio, 2.5e-3 / 1e-3 = 2.50, nor the printed unit: the side
// reported in nanoseconds is still shown as 2.5 ms.
TEST(RatioReporterTest, SidesOfDifferentUnitsPairInSeconds)
{
    const std::string out = Tables("qt", "ours",
                                   {{Repetition("frame/qt", 1e-3, benchmark::kMillisecond)},
                                    {Repetition("frame/ours", 2.5e-3, benchmark::kNanosecond)}});
    EXPECT_NE(Row(out, "frame").find("1 ms"), std::string::npos) << out;
    EXPECT_NE(Row(out, "frame").find("2.5 ms"), std::string::npos) << out;
    EXPECT_NE(Row(out, "frame").find("2.50"), std::string::npos) << out;
}

// One pairing case: a run name and thread suffix for each side, and the workload name their row
// should carry.
struct Naming {
    const char* peerRun;
    const char* oursRun;
    const char* peerThreads;
    const char* oursThreads;
    const char* workload; // nullptr: the two must not pair
};

TEST(RatioReporterTest, PairsByTheWholePartWhereverItStands)
{
    // A side's name counts only as a complete part between slashes, and what remains must be equal
    // on both sides. The thread suffix belongs to the workload: equal suffixes end up in the row's
    // name, while a suffix on one side alone prevents the pair.
    const Naming cases[] = {
        {"walk/flat_map", "walk/registry", "", "", "walk"},
        {"flat_map/walk", "registry/walk", "", "", "walk"},
        {"a/flat_map/b", "a/registry/b", "", "", "a/b"},
        {"a/flat_map/8threads", "a/registry/8threads", "threads:8", "threads:8", "a/8threads/threads:8"},
        {"walk/flat_map", "walk/registry", "", "threads:8", nullptr},
        {"walk/flat_maps", "walk/registry", "", "", nullptr},
        {"walk/flat_map/x", "walk/registry/y", "", "", nullptr},
        {"walkflat_map", "walkregistry", "", "", nullptr},
    };
    for (const Naming& c : cases) {
        const std::string out = Tables("flat_map", "registry",
                                       {{Repetition(c.peerRun, 1e-6, benchmark::kNanosecond, c.peerThreads)},
                                        {Repetition(c.oursRun, 3e-6, benchmark::kNanosecond, c.oursThreads)}});
        if (c.workload) {
            EXPECT_NE(Row(out, c.workload).find("3.00"), std::string::npos) << c.peerRun << "\n" << out;
            EXPECT_EQ(out.find("without a pair"), std::string::npos) << c.peerRun << "\n" << out;
        } else {
            // With nothing paired no ratio heading may appear, and the peer's run comes first in
            // the list of leftovers.
            EXPECT_EQ(out.find("ratio"), std::string::npos) << c.peerRun << "\n" << out;
            EXPECT_NE(out.find("without a pair:\n  " + std::string(c.peerRun) + "\n"), std::string::npos)
                << c.peerRun << "\n" << out;
        }
    }
}

// A peer run with its own iteration count or minimum time is the same workload.
TEST(RatioReporterTest, RunSettingsDoNotSplitAPair)
{
    // These settings sit in separate fields of the run name and, unlike the thread count, must not
    // become part of the workload's name.
    BenchRun peer = Repetition("prefs/unordered_map/10k", 1e-6);
    peer.run_name.iterations = "iterations:30";
    BenchRun ours = Repetition("prefs/view/10k", 4e-6);
    ours.run_name.min_time = "min_time:0.200";
    ours.run_name.time_type = "real_time";
    const std::string out = Tables("unordered_map", "view", {{peer}, {ours}});
    EXPECT_NE(Row(out, "prefs/10k").find("4.00"), std::string::npos) << out;
}

TEST(RatioReporterTest, SeveralPeersEachGetATableAndAFloorSaysSo)
{
    const std::string out =
        Tables("sqlite,floor:hit", "miss",
               {{Repetition("read/sqlite", 4e-6)}, {Repetition("read/hit", 1e-6)}, {Repetition("read/miss", 2e-6)}});
    // Both tables have a "read" row and Row returns the first, so the output is cut at the floor's
    // heading. Against sqlite the ratio is 2 / 4 = 0.50, against hit 2 / 1 = 2.00.
    const std::string::size_type second = out.find("floor: hit is the project's own code");
    ASSERT_NE(second, std::string::npos) << out;
    const std::string first = out.substr(0, second), floorTable = out.substr(second);
    EXPECT_NE(Row(first, "read").find("0.50"), std::string::npos) << out;
    EXPECT_EQ(Row(first, "read").find("floor"), std::string::npos) << out;
    EXPECT_NE(Row(floorTable, "read").find("2.00  floor"), std::string::npos) << out;
}

TEST(RatioReporterTest, FailedRunsAndRunsWithoutAPeerAreLeftOutAndListed)
{
    // The failed run drops out entirely, which leaves b/std without a partner. The expected list
    // has c/pz directly after b/std, so b/pz must not be listed between them.
    BenchRun failed = Repetition("b/pz", 1e-6);
    failed.error_occurred = true;
    const std::string out =
        Tables("std", "pz", {{Repetition("a/std", 1e-6)}, {Repetition("a/pz", 2e-6)}, {Repetition("b/std", 1e-6)},
                             {failed}, {Repetition("c/pz", 1e-6)}});
    EXPECT_NE(Row(out, "a").find("2.00"), std::string::npos) << out;
    EXPECT_EQ(Row(out, "b"), "") << out;
    EXPECT_NE(out.find("runs without a pair:\n  b/std\n  c/pz\n"), std::string::npos) << out;
}

} // namespace RatioReporter_test
} // namespace
