#pragma once
// A store's writer in a child process that dies by SIGKILL: either at a moment the test picks at
// random, or just before its n-th change to the files of one folder. A change is a write(),
// pwrite64(), sendfile(), ftruncate(), unlink(), rename() or renameat2() that reaches the C
// library for a file under the folder: the program that links KilledWriter.cpp stands in for
// those calls, so Qt's files (its copies go by sendfile), the platform's own calls and SQLite's
// are all seen, and the code under test knows nothing of it. Paths are compared as given
// (absolute, under the folder as the test names it) and as the kernel names open files.
//
// The writer runs numbered steps; after each committed step it reports the step's number down a
// pipe. What the test reads back after the kill must hold every reported step, and the step under
// way either done or not.
#include <functional>
#include <random>
#include <string>
#include <sys/types.h>

namespace qortest {

class KilledWriter {
public:
    // Step i of the writer: true when it committed.
    using TStep = std::function<bool(int)>;

    // A new empty folder for the store's files, in memory where /dev/shm is: the kills end the
    // process, not the machine, so what the kernel holds is what counts, and syncs cost nothing.
    static std::string NewFolder(const char* prefix);
    // The changes that run() makes to the files under folder, run in this process.
    static long CountChanges(const std::string& folder, const std::function<void()>& run);

    // Starts a writer over steps from, from + 1, ... up to (not including) to, or endless with
    // to < 0. With killAt > 0 it kills itself before its killAt-th change under folder, counted
    // from the fork. A step that fails ends it with status 2.
    KilledWriter(const std::string& folder, long killAt, int from, int to, const TStep& step);
    ~KilledWriter();
    KilledWriter(const KilledWriter&) = delete;
    KilledWriter& operator=(const KilledWriter&) = delete;

    bool Started() const { return m_Pid > 0; }
    // Waits for its first report, then a random while of up to maxMicros, and kills it. False
    // when nothing was reported within a minute (the writer is killed all the same).
    bool KillSoonAfterItsFirstStep(std::mt19937& random, unsigned maxMicros);
    // Waits for its end: the number of the first step it did not report (from when none was).
    int Reap();
    // After Reap: ended by SIGKILL.
    bool Killed() const;

    // Rounds of endless writers over steps from `from` on, each killed at a random moment up to
    // window microseconds after its first report and each going on from the step after the one
    // it was killed in. After each kill check(next, done) reads the folder back (steps next to
    // done - 1 were reported, done was under way) and answers a problem, empty when the store is
    // sound; after a problem restart() brings the folder back to a sound state. The number of
    // rounds with a problem; first gets the first of them.
    static int KillAtRandom(const std::string& folder, int rounds, int from, unsigned window, unsigned seed,
                            const TStep& step, const std::function<std::string(int, int)>& check,
                            const std::function<void()>& restart, std::string& first);
    int Status() const { return m_Status; }

private:
    pid_t m_Pid = -1;
    int m_Report = -1;
    int m_From = 0;
    int m_Status = 0;
};

} // namespace qortest
