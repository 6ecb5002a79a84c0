#pragma once
// Bytes of recording files for the readers' and writer's tests: whole files read and written,
// the little-endian int64 of lengths and trailers, hex for the recording writer tool's lists, one
// encoded entry, and a file in the test folder that goes with its object.
#include <Platform/IO/MemStream.h>
#include <Platform/KeyValue/KeyValEncoder.h>
#include <Platform/Strings/DString.h>
#include <Platform/Utils/VariantType.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace qortest {

inline std::string LittleU64(uint64_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 8);
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes as the hex of a raw-record or blob statement.
inline std::string HexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// One key/value entry as the recording writer encodes it.
inline std::string EncodedEntry(const char* key, const pz::Variant& value)
{
    pz::BinMem mem;
    pz::KeyValEncoder(mem).Encode(pz::StringA(key), value);
    return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), static_cast<std::size_t>(mem.GetSize()));
}

// A file in the test folder that goes with the object; its path also as the readers take it.
class TempRecordingFile {
public:
    explicit TempRecordingFile(const std::string& extension = "xq")
        : m_path(NextPath(extension))
    {
    }
    ~TempRecordingFile() { std::remove(m_path.c_str()); }
    TempRecordingFile(const TempRecordingFile&) = delete;
    TempRecordingFile& operator=(const TempRecordingFile&) = delete;

    const TempRecordingFile& Write(const std::string& bytes) const
    {
        WriteFileBytes(m_path, bytes);
        return *this;
    }
    std::string Read() const { return ReadFileBytes(m_path); }
    const std::string& Path() const { return m_path; }
    // Made on each call: the object may live longer than the platform's heap (a fixture member).
    pz::StringW Wide() const { return pz::StringW(pz::StringA(m_path.c_str())); }

private:
    static std::string NextPath(const std::string& extension)
    {
        static int s_count = 0;
        const char* folder = std::getenv("TMPDIR");
        const std::string base = folder && *folder ? std::string(folder) + "/" : std::string("/tmp/");
        return base + "recording_" + std::to_string(::getpid()) + "_" + std::to_string(++s_count) + "." +
               extension;
    }

    std::string m_path;
};

} // namespace qortest
