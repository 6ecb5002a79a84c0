#pragma once
// City names of the search benchmarks: the translated strings of libgeonames-common's catalogues
// (each language's geonames.mo), as lower-case ASCII words.
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace qorbench {

// Lower-case ASCII letters of a UTF-8 name and spaces; names with anything else are passed over
// so that both sides index the same words.
inline bool AsciiWord(const std::string& in, std::string& out)
{
    out.clear();
    for (char c : in) {
        if (c >= 'A' && c <= 'Z')
            out += char(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z')
            out += c;
        else
            return false;
    }
    return out.size() >= 3 && out.size() <= 24;
}

// The translated strings of every geonames catalogue.
inline void CityNames(std::set<std::string>& keys)
{
    const char* root = "/usr/share/locale";
    DIR* dir = opendir(root);
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        const std::string path = std::string(root) + "/" + e->d_name + "/LC_MESSAGES/geonames.mo";
        std::ifstream f(path, std::ios::binary);
        if (!f)
            continue;
        const std::string d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (d.size() < 28)
            continue;
        uint32_t head[7];
        std::memcpy(head, d.data(), sizeof head);
        const uint32_t n = head[2], table = head[4];
        for (uint32_t i = 0; i < n && table + 8 * i + 8 <= d.size(); ++i) {
            uint32_t lo[2];
            std::memcpy(lo, d.data() + table + 8 * i, 8);
            if (uint64_t(lo[1]) + lo[0] > d.size())
                break;
            std::string w;
            if (AsciiWord(d.substr(lo[1], lo[0]), w))
                keys.insert(w);
        }
    }
    closedir(dir);
}

} // namespace qorbench
