// pz::PReadAll: a positional read of a descriptor that goes on after short reads and signals.
#pragma once
#include <Platform/Types.h>

#include <cerrno>
#include <unistd.h>

namespace pz {

// n bytes at offset of fd into dst, as many as the file has there; stops at the first error or
// at the end. Returns the bytes read. Leaves the descriptor's own position alone.
inline unsigned long PReadAll(int fd, void* dst, unsigned long n, uint64 offset)
{
    unsigned char* out = static_cast<unsigned char*>(dst);
    unsigned long done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, out + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<unsigned long>(got);
    }
    return done;
}

} // namespace pz
