#pragma once
// Distinct random words of 3 to 10 letters a..z in byte order: the keys of the location-index
// benchmarks. The generator goes on from where the words leave it.
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qorbench {

inline std::vector<std::string> RandomWords(std::mt19937& gen, size_t count)
{
    std::uniform_int_distribution<int> length(3, 10), letter('a', 'z');
    std::set<std::string> unique;
    while (unique.size() < count) {
        std::string k;
        for (int n = length(gen); n > 0; --n)
            k += char(letter(gen));
        unique.insert(k);
    }
    return std::vector<std::string>(unique.begin(), unique.end());
}

} // namespace qorbench
