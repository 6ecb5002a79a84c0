#pragma once
// Leaves only `spare` file descriptors free for the scope, so that opens beyond them fail as in a
// process that ran out of them. Unlike permissions this holds for root too.
#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

namespace qortest {

class ScopedNoFreeDescriptors {
public:
    explicit ScopedNoFreeDescriptors(int spare = 0)
    {
        if (getrlimit(RLIMIT_NOFILE, &m_Saved) != 0)
            return;
        const int lowest = open("/dev/null", O_RDONLY);
        if (lowest < 0)
            return;
        close(lowest);
        rlimit tight = m_Saved;
        tight.rlim_cur = rlim_t(lowest + spare);
        m_bSet = setrlimit(RLIMIT_NOFILE, &tight) == 0;
    }
    ~ScopedNoFreeDescriptors()
    {
        if (m_bSet)
            setrlimit(RLIMIT_NOFILE, &m_Saved);
    }
    ScopedNoFreeDescriptors(const ScopedNoFreeDescriptors&) = delete;
    ScopedNoFreeDescriptors& operator=(const ScopedNoFreeDescriptors&) = delete;
    bool IsSet() const { return m_bSet; }

private:
    rlimit m_Saved{};
    bool m_bSet = false;
};

} // namespace qortest
