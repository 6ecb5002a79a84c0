/*
 * Checks the crash handler from the text of its record to a real crash. Each crash runs in a
 * forked child that installs the handler and then raises a signal; the parent learns the outcome
 * from a pipe, the exit status and the record file. A last test checks that only one handler can
 * be installed at a time and that the earlier signal action returns.
 */
#include "Platform/IO/FileTestUtil.h"
#include <Engine/SDK/CrashHandler.h>
#include <Platform/Utils/Platform.h>

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace CrashHandler_test {

namespace {

using sdk_internal::CCrashHandler;

TEST(CrashRecord, HeaderLineWithSignalAddressAndThread)
{
    char out[256];
    const std::size_t n = CCrashHandler::FormatRecord(out, sizeof out, SIGSEGV, reinterpret_cast<void*>(0x1234), 77);
    EXPECT_EQ(std::string(out, n), "##################### Generic:SIGSEGV exception #####################\r\n"
                                   "signal=11, address=0x0000000000001234, thread=77\r\n");
    // A buffer too small for the record gives 0, not a shortened text.
    EXPECT_EQ(CCrashHandler::FormatRecord(out, 40, SIGABRT, nullptr, 1), 0u) << "a record that does not fit";
}

// The callback is a plain function without a context argument, so the descriptor has to be global.
// It is set only in the child.
int g_FlagPipe = -1;
// Runs while a signal is being handled, so it keeps to write, which POSIX allows there; stream
// output or allocation could deadlock. The result is dropped because nothing could be done about a
// failure.
void WriteFlag(bool success)
{
    const char flag = success ? '1' : '0';
    (void)!write(g_FlagPipe, &flag, 1);
}

// The crash happens in a child process: the test program lives on and reads what it left.
TEST(CrashHandler, TheRecordIsWrittenTheCallbackToldAndTheSignalPassedOn)
{
    const struct {
        int signal;
        void (*crash)();
    } cases[] = {
#if defined(__SANITIZE_ADDRESS__)
        // The undefined-behaviour checker would stop at a null store before the fault.
        {SIGSEGV, [] { raise(SIGSEGV); }},
#else
        {SIGSEGV, [] { *static_cast<volatile int*>(nullptr) = 1; }},
#endif
        {SIGABRT, [] { std::abort(); }},
        {SIGFPE, [] { raise(SIGFPE); }},
    };
    for (const auto& c : cases) {
        qortest::FileScratch dir;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit in every planned case, so it never returns into the test
        // runner or runs its exit handlers. Codes 90, 91 and 92 mean a failed platform start, a
        // failed install and a crash that did not end the process.
        if (child == 0) {
            close(fds[0]);
            g_FlagPipe = fds[1];
            if (!pz::Platform::Initialize(false))
                _exit(90);
            CCrashHandler handler((dir.path() + "/XQcrashlogs/").c_str(), &WriteFlag);
            if (mkdir((dir.path() + "/XQcrashlogs").c_str(), 0755) != 0 || !handler.Install())
                _exit(91);
            c.crash();
            _exit(92);
        }
        // The parent must close its copy of the write end. With it open, the read below would wait
        // forever if the child died without writing.
        close(fds[1]);
        int status = 0;
        // Waiting before reading cannot block the child, since its single byte fits in the pipe.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        char flag = 0;
        EXPECT_EQ(read(fds[0], &flag, 1), 1) << c.signal;
        close(fds[0]);
        EXPECT_EQ(flag, '1') << c.signal;
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's own handler, found at install, reports the fault and exits.
        const bool sanitizerTookIt = (c.signal == SIGSEGV || c.signal == SIGFPE) && WIFEXITED(status) &&
                                     WEXITSTATUS(status) != 0 && WEXITSTATUS(status) < 90;
#else
        const bool sanitizerTookIt = false;
#endif
        EXPECT_TRUE(sanitizerTookIt || (WIFSIGNALED(status) && WTERMSIG(status) == c.signal))
            << c.signal << " status " << status;
        const std::string record = qortest::ReadText(dir.path() + "/XQcrashlogs/os_exceptions.txt");
        const std::string name = c.signal == SIGSEGV ? "SIGSEGV" : c.signal == SIGABRT ? "SIGABRT" : "SIGFPE";
        // A search from the back limited to position 0 is a test for the beginning of the text. It
        // stops at "0x" because the address differs between runs.
        EXPECT_EQ(record.rfind("##################### Generic:" + name + " exception #####################\r\nsignal=" +
                                   std::to_string(c.signal) + ", address=0x",
                               0),
                  0u)
            << record;
        EXPECT_EQ(record.substr(record.size() - 2), "\r\n");
    }
}

TEST(CrashHandler, OneInstalledAtATimeAndTheOldActionsComeBack)
{
    ASSERT_TRUE(pz::Platform::Initialize(false));
    struct sigaction before = {};
    sigaction(SIGBUS, nullptr, &before);
    {
        CCrashHandler first("/tmp/qor-crash-test", nullptr);
        CCrashHandler second("/tmp/qor-crash-test", nullptr);
        ASSERT_TRUE(first.Install());
        // The second handler is refused while the first is installed.
        EXPECT_FALSE(second.Install());
        struct sigaction now = {};
        sigaction(SIGBUS, nullptr, &now);
        EXPECT_NE(reinterpret_cast<void*>(now.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
    }
    // Both handlers are destroyed by now, and SIGBUS, taken as a sample of the signals, must have
    // its former action again.
    struct sigaction after = {};
    sigaction(SIGBUS, nullptr, &after);
    EXPECT_EQ(reinterpret_cast<void*>(after.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
    pz::Platform::Uninitialize(false);
}

} // namespace

} // namespace CrashHandler_test
} // namespace
