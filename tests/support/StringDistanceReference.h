#pragma once
// Optimal string alignment written plainly, to set beside the engine's bounded distance:
// insertions and deletions 1, substitutions 2, transpositions of neighbours 1.
#include <algorithm>
#include <string>
#include <vector>

namespace qortest {

inline unsigned ReferenceStringDistance(const std::u16string& p, const std::u16string& q)
{
    const size_t m = p.size(), n = q.size();
    std::vector<std::vector<unsigned>> d(n + 1, std::vector<unsigned>(m + 1));
    for (size_t j = 0; j <= m; ++j)
        d[0][j] = unsigned(j);
    for (size_t i = 1; i <= n; ++i) {
        d[i][0] = unsigned(i);
        for (size_t j = 1; j <= m; ++j) {
            unsigned v = std::min({d[i - 1][j - 1] + (p[j - 1] == q[i - 1] ? 0u : 2u), d[i][j - 1] + 1, d[i - 1][j] + 1});
            if (i > 1 && j > 1 && p[j - 2] == q[i - 1] && p[j - 1] == q[i - 2])
                v = std::min(v, d[i - 2][j - 2] + 1);
            d[i][j] = v;
        }
    }
    return d[n][m];
}

} // namespace qortest
