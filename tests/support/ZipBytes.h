#pragma once
// Zip archives as bytes, written with minizip's own writer (never with the code under test), for
// the readers' tests, fuzz seeds and benchmarks.
#include <minizip/zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace qortest {

struct ZipEntry {
    std::string name;
    std::string data;
    bool stored = false; // no compression: the data bytes stand in the archive as they are
};

// The archive of the entries in order; empty when minizip fails.
inline std::string ZipBytes(const std::vector<ZipEntry>& entries)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/qor-zipbytes-XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0)
        return {};
    close(fd);
    bool ok = false;
    if (zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE)) {
        ok = true;
        for (const ZipEntry& e : entries) {
            zip_fileinfo fi;
            std::memset(&fi, 0, sizeof fi);
            fi.tmz_date.tm_year = 2020;
            fi.tmz_date.tm_mday = 1;
            fi.external_fa = 0x20;
            ok = ok &&
                 zipOpenNewFileInZip(z, e.name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, e.stored ? 0 : Z_DEFLATED,
                                     e.stored ? 0 : Z_DEFAULT_COMPRESSION) == ZIP_OK &&
                 (e.data.empty() ||
                  zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK) &&
                 zipCloseFileInZip(z) == ZIP_OK;
        }
        ok = zipClose(z, nullptr) == ZIP_OK && ok;
    }
    std::string bytes;
    if (ok) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        bytes = all.str();
    }
    std::remove(path.c_str());
    return bytes;
}

} // namespace qortest
