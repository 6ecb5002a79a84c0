/*
 * Catches fatal signals, appends a short text record to a file and then lets the earlier signal
 * action take over. The constructor prepares the path, Install claims the single global slot and
 * swaps the signal actions, and the destructor puts them back. On a signal, OnSignal finds the
 * installed object through that slot, writes the record, runs the callback and passes the signal
 * on. The object has to stay alive while it is installed, because the signal handler uses its path
 * and its saved actions.
 */
#include <Engine/SDK/CrashHandler.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sdk_internal {

namespace crash_handler_detail {

// The installed handler; the signal handler reads it, so it changes only outside a crash.
std::atomic<CCrashHandler*> g_Installed{nullptr};
// Set on entry to the handler: a fault while writing goes straight to the previous action.
volatile std::sig_atomic_t g_InHandler = 0;

// A separate stack lets the handler run even when the thread's own stack has overflowed. It is set
// per thread, so it serves the thread that calls Install.
constexpr std::size_t kAltStackSize = 64 * 1024;
constexpr char kRecordFile[] = "os_exceptions.txt";

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "SIGNAL";
    }
}

// A bounded writer over a caller's buffer: no heap, no locale, nothing that a signal may not call.
struct CrashText {
    char* out;
    // Counts the terminator as well: Put stops one byte short of it, so FormatRecord can always
    // end the text.
    std::size_t size;
    std::size_t used = 0;
    bool overflow = false;

    void Put(const char* text)
    {
        for (; *text; ++text) {
            if (used + 1 >= size) {
                overflow = true;
                return;
            }
            out[used++] = *text;
        }
    }
    // Digits come out lowest first and are then reversed; do-while makes 0 print as one digit. A
    // 64-bit value has at most 20 digits, so 24 bytes are enough.
    void Decimal(unsigned long value)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        char text[24];
        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        text[n] = 0;
        Put(text);
    }
    // Prints all 16 digits, highest first, so 0x1F becomes 0x000000000000001F.
    void Hex(unsigned long long value)
    {
        static const char kDigits[] = "0123456789ABCDEF";
        char text[2 + 16 + 1] = {'0', 'x'};
        for (int i = 0; i < 16; ++i)
            text[2 + i] = kDigits[(value >> (60 - 4 * i)) & 0xF];
        text[18] = 0;
        Put(text);
    }
};

} // namespace crash_handler_detail

CCrashHandler::CCrashHandler(const char* folder, TDumpCallback callback) : m_Callback(callback)
{
    const std::size_t length = folder ? std::strlen(folder) : 0;
    const bool slash = length != 0 && folder[length - 1] == '/';
    // sizeof includes the file name's terminator: "/data" needs 5 + 1 + 18 = 24 bytes.
    const std::size_t need = length + (slash ? 0 : 1) + sizeof crash_handler_detail::kRecordFile;
    if (length == 0 || need > sizeof m_Path)
        return; // m_Path stays empty: Install refuses
    std::memcpy(m_Path, folder, length);
    std::size_t at = length;
    if (!slash)
        m_Path[at++] = '/';
    std::memcpy(m_Path + at, crash_handler_detail::kRecordFile, sizeof crash_handler_detail::kRecordFile);
}

CCrashHandler::~CCrashHandler()
{
    if (m_bInstalled) {
        // The old actions return before the slot is cleared, so that a new signal does not reach
        // OnSignal and find it empty.
        for (int i = 0; i < kSignalCount; ++i)
            sigaction(kSignals[i], &m_Previous[i], nullptr);
        crash_handler_detail::g_Installed.store(nullptr);
        stack_t current = {};
        // Our stack is dropped only while it is still this thread's.
        if (m_pAltStack && sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_pAltStack) {
            stack_t previous = m_PreviousStack;
            // With no earlier stack to return to, a plain disabled entry takes ours out of use
            // before the block is freed.
            if (previous.ss_flags & SS_DISABLE)
                previous = stack_t{nullptr, SS_DISABLE, 0};
            sigaltstack(&previous, nullptr);
        }
    }
    if (m_pAltStack)
        pz::HeapFree(m_pAltStack);
}

bool CCrashHandler::Install()
{
    if (m_bInstalled)
        return true;
    CCrashHandler* none = nullptr;
    // The exchange succeeds only on an empty slot, so a second handler is refused while one is
    // installed.
    if (m_Path[0] == 0 || !crash_handler_detail::g_Installed.compare_exchange_strong(none, this))
        return false;
    if (!m_pAltStack)
        m_pAltStack = pz::MemMgr::Instance()->Malloc(crash_handler_detail::kAltStackSize);
    // Without the memory the installation still goes on; SA_ONSTACK then uses the thread's normal
    // stack.
    if (m_pAltStack) {
        stack_t stack = {};
        stack.ss_sp = m_pAltStack;
        stack.ss_size = crash_handler_detail::kAltStackSize;
        if (sigaltstack(&stack, &m_PreviousStack) != 0)
            m_PreviousStack.ss_flags = SS_DISABLE;
    }
    struct sigaction action = {};
    action.sa_sigaction = &CCrashHandler::OnSignal;
    // SA_NODEFER: a fault inside the handler comes back in, where it is passed on at once.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], &action, &m_Previous[i]) != 0) {
            // Undoes just the actions already replaced: a failure at i = 2 restores 1 and then 0.
            while (i-- > 0)
                sigaction(kSignals[i], &m_Previous[i], nullptr);
            crash_handler_detail::g_Installed.store(nullptr);
            return false;
        }
    }
    m_bInstalled = true;
    return true;
}

// Returns the length without the terminator, or 0 when the record does not fit, so a cut-off
// record is not written.
std::size_t CCrashHandler::FormatRecord(char* out, std::size_t size, int signal, const void* address,
                                        unsigned long thread)
{
    crash_handler_detail::CrashText text{out, size};
    text.Put("##################### Generic:");
    text.Put(crash_handler_detail::SignalName(signal));
    text.Put(" exception #####################\r\n");
    text.Put("signal=");
    text.Decimal(static_cast<unsigned long>(signal));
    text.Put(", address=");
    text.Hex(reinterpret_cast<unsigned long long>(address));
    text.Put(", thread=");
    text.Decimal(thread);
    text.Put("\r\n");
    if (text.overflow || size == 0)
        return 0;
    out[text.used] = 0;
    return text.used;
}

// Uses a stack buffer and direct system calls, because the heap and stdio may be unusable in a
// crashed process. O_APPEND keeps the earlier records.
bool CCrashHandler::WriteRecord(int signal, const void* address)
{
    char record[512];
    const unsigned long thread = static_cast<unsigned long>(syscall(SYS_gettid));
    const std::size_t length = FormatRecord(record, sizeof record, signal, address, thread);
    if (length == 0)
        return false;
    const int fd = open(m_Path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < length) {
        // write may take fewer bytes than asked, so the loop continues from done; an error or zero
        // ends it and the result is false.
        const ssize_t n = write(fd, record + done, length - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return done == length;
}

// Restores the action saved for this one signal before raising it; otherwise the raise would come
// straight back to OnSignal.
void CCrashHandler::PassOn(int signal)
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signal) {
            sigaction(signal, &m_Previous[i], nullptr);
            break;
        }
    }
    // Delivered at once (SA_NODEFER) or on return; a synchronous fault also repeats on return.
    raise(signal);
}

void CCrashHandler::OnSignal(int signal, siginfo_t* info, void*)
{
    CCrashHandler* self = crash_handler_detail::g_Installed.load();
    if (!self) {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    if (crash_handler_detail::g_InHandler) {
        self->PassOn(signal);
        return;
    }
    // Nothing here clears the flag, so any later signal goes directly to PassOn without a second
    // record.
    crash_handler_detail::g_InHandler = 1;
    // The record goes to disk before anything that is not async-signal-safe runs.
    const bool written = self->WriteRecord(signal, info ? info->si_addr : nullptr);
    if (self->m_Callback)
        self->m_Callback(written);
    self->PassOn(signal);
}

} // namespace sdk_internal
