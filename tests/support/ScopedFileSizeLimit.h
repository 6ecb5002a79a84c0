#pragma once
// Makes writes to regular files beyond `bytes` fail for the scope (EFBIG, as on a full disk),
// with SIGXFSZ ignored so that the process lives on. Unlike permissions this holds for root too.
#include <sys/resource.h>

#include <csignal>

namespace qortest {

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &m_Saved) != 0)
            return;
        m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = m_Saved;
        tight.rlim_cur = bytes;
        m_bSet = setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        if (m_bSet)
            setrlimit(RLIMIT_FSIZE, &m_Saved);
        if (m_OldHandler != SIG_ERR)
            std::signal(SIGXFSZ, m_OldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool IsSet() const { return m_bSet; }

private:
    rlimit m_Saved{};
    void (*m_OldHandler)(int) = SIG_ERR;
    bool m_bSet = false;
};

} // namespace qortest
