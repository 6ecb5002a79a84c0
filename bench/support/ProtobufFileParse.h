#pragma once
// The peer's side of the file-loading benchmarks: a message parsed by libprotobuf from one byte
// range of a file, read through a buffered stream as a loader of ours reads it.
#include <google/protobuf/io/zero_copy_stream_impl.h>
#include <google/protobuf/message.h>

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace qorbench {

// The length bytes at offset of the file at path into message; false when any step fails.
inline bool ParseFileRange(const std::string& path, int offset, int64_t length, google::protobuf::Message& message)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    bool ok = false;
    {
        google::protobuf::io::FileInputStream in(fd, 102400);
        if (in.Skip(offset)) {
            google::protobuf::io::LimitingInputStream body(&in, length);
            ok = message.ParseFromZeroCopyStream(&body);
        }
    }
    close(fd);
    return ok;
}

} // namespace qorbench
