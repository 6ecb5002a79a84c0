#pragma once
// The cases of an observer list walked by a notice while one of three observers, a, b and c in
// registration order, takes itself or another off the list as it hears the notice: who heard that
// notice, and who hears the next one. Each observer still registered hears a notice once.
#include <string>
#include <vector>

namespace qortest {

struct LeavingObserverCase {
    int remover;  // 0 for a, 1 for b, 2 for c
    int removed;
    std::vector<std::string> first;
    std::vector<std::string> second;
};

inline const std::vector<LeavingObserverCase>& LeavingObserverCases()
{
    static const std::vector<LeavingObserverCase> cases = {
        {0, 0, {"a", "b", "c"}, {"b", "c"}}, {1, 1, {"a", "b", "c"}, {"a", "c"}},
        {2, 2, {"a", "b", "c"}, {"a", "b"}}, {0, 1, {"a", "c"}, {"a", "c"}},
        {0, 2, {"a", "b"}, {"a", "b"}},      {1, 0, {"a", "b", "c"}, {"b", "c"}},
        {2, 0, {"a", "b", "c"}, {"b", "c"}}, {1, 2, {"a", "b"}, {"a", "b"}},
    };
    return cases;
}

} // namespace qortest
